#pragma once
// The frame strip of the motion builder: a ruler of frame numbers and a band
// with the motion's key poses as dots joined by arrows, with a scroll bar.
// It edits the motion's keys and frames in place (clicks, key drags, the
// context menu, keys and the pose clipboard) and reports every change of the
// current frame to its builder.

#include <QWidget>

#include "platform/messages.h"

class QAction;
class QMenu;
class QScrollBar;

namespace morva {

class CMascotCharacter;
class CMascotMotion;

// Strip commands (also the ids of its menu items).
inline constexpr uint32_t ID_STRIP_DELETE = 32775;
inline constexpr uint32_t ID_STRIP_INSERT_FRAMES = 32779;
inline constexpr uint32_t ID_STRIP_DELETE_FRAMES = 32780;
inline constexpr uint32_t ID_STRIP_INSERT_FROM_LIBRARY = 32781;
inline constexpr uint32_t ID_STRIP_MAKE_KEY = 32783;
inline constexpr uint32_t ID_STRIP_EDIT_KEY = 32784;
inline constexpr uint32_t ID_STRIP_ADD_KEY_PAST_END = 32785;
inline constexpr uint32_t ID_STRIP_COPY = 32805;
inline constexpr uint32_t ID_STRIP_PASTE = 32806;
inline constexpr uint32_t ID_STRIP_INSERT_ONE_FRAME = 32807;

class CMotionFrameStrip : public QWidget, public IMessageTarget {
  Q_OBJECT

 public:
  static constexpr int kColumn = 7;      // pixels per frame
  static constexpr int kBandHeight = 20;  // ruler and key band
  static constexpr int kRoomPastEnd = 240;

  // `builder` receives UWM_CURRENT_FRAME_CHANGED and UWM_GET_MOTION_LIBRARY.
  explicit CMotionFrameStrip(QWidget* parent = nullptr, MsgHandle builder = 0);
  ~CMotionFrameStrip() override;

  void SetBuilder(MsgHandle builder) { builder_ = builder; }
  CMascotMotion* m_pMotion = nullptr;
  CMascotCharacter* m_pCharacter = nullptr;

  void UpdateScrollRange(bool redraw);
  int GetCurrentFrame() const { return current_; }
  void SetCurrentFrame(int frame, bool repaint);
  // Scrolls the current frame into view; false when it was in view already.
  bool ScrollToCurrentFrame(bool repaint);
  int selected_frame() const { return selected_; }
  int first_frame() const;  // the scroll position
  QScrollBar* scroll_bar() const { return bar_; }

  // The frame whose column holds client x.
  int FrameAt(int x) const;
  // The left edge of a frame's column in client coordinates.
  int ColumnX(int frame) const { return (frame - first_frame()) * kColumn; }
  // The hover text at a client point ("" outside the bands).
  QString TipTextAt(QPoint p) const;

  // Commands.
  void Run(uint32_t id);
  bool IsEnabled(uint32_t id) const;
  // The context menu for a client point (null when none applies there);
  // selects and makes current as a right click does.
  QMenu* PrepareContextMenu(QPoint p);

  LRESULT OnMessage(uint32_t msg, WPARAM w, LPARAM l) override;
  MsgHandle handle() const { return handle_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  bool event(QEvent* event) override;

 private:
  void NotifyCurrent();
  void Redraw();
  void EditKey(int key);
  void MakeKey();
  void AddKeyPastEnd();
  void InsertFromLibrary();
  void InsertFrames();
  void InsertOneFrame();
  void Delete();
  void DeleteFrames();
  void Copy();
  void Paste();

  MsgHandle handle_ = 0;
  MsgHandle builder_ = 0;
  int current_ = 0;
  int selected_ = -1;
  int dragged_ = -1;
  bool capturing_ = false;
  QScrollBar* bar_ = nullptr;
  QMenu* menu_ = nullptr;
};

}  // namespace morva
