#pragma once
// The timeline of the layered-motion builder: one row per layer of the
// layered motion with its clip over a frame ruler. Clips and their ends are
// dragged along the frames, layers are dragged between rows by their names
// (Ctrl copies), renamed in place, and edited by the layer commands: insert
// from the library, new pose and motion layers, edit in their builders,
// properties, delete, copy and paste. Every change of the current frame and
// every edit is reported to the builder.

#include <QWidget>

#include <functional>
#include <memory>

#include "platform/messages.h"

class QAction;
class QMenu;
class QMimeData;
class QScrollBar;

namespace morva {

class CInplaceNameEdit;
class CLayeredMotion;
class CMascotAction;
class CMascotCharacter;

inline constexpr uint32_t ID_MLAYER_INSERT_FROM_LIBRARY = 32797;
inline constexpr uint32_t ID_MLAYER_DELETE = 32798;
inline constexpr uint32_t ID_MLAYER_EDIT = 32799;
inline constexpr uint32_t ID_MLAYER_PROPERTIES = 32801;
inline constexpr uint32_t ID_MLAYER_NEW_POSE = 32802;
inline constexpr uint32_t ID_MLAYER_NEW_MOTION = 32803;
inline constexpr uint32_t ID_MLAYER_COPY = 32805;
inline constexpr uint32_t ID_MLAYER_PASTE = 32806;
inline constexpr uint32_t ID_MLAYER_COPY_POSE = 32809;
inline constexpr uint32_t ID_MLAYER_COPY_LAYER = 32810;

inline constexpr const char* kMsgConfirmDeleteLayer = "' %1 'レイヤーを削除します。よろしいですか？";

class CMotionLayerTimeline : public QWidget, public IMessageTarget {
  Q_OBJECT

 public:
  static constexpr int kNameWidth = 120;
  static constexpr int kRowHeight = 20;
  static constexpr int kColumn = 7;
  static constexpr int kRoomPastEnd = 240;
  static constexpr int kMaxScroll = 32767;

  // Hit codes.
  enum Hit { kHitName = 0, kHitNameColumn, kHitStart, kHitBody, kHitEnd, kHitRow, kHitRuler, kHitRulerOutside, kHitNone };
  // Drag modes share the codes (none = kHitNone).

  explicit CMotionLayerTimeline(QWidget* parent = nullptr, MsgHandle builder = 0);
  ~CMotionLayerTimeline() override;

  void SetBuilder(MsgHandle builder) { builder_ = builder; }
  CLayeredMotion* m_pMotion = nullptr;
  CMascotCharacter* m_pCharacter = nullptr;

  void RecalcScrollBars(bool redraw);
  int GetCurrentFrame() const { return current_; }
  void SetCurrentFrame(int frame, bool repaint);
  bool EnsureCurrentFrameVisible(bool repaint);
  void EnsureLayerVisible(int layer);
  int selected_layer() const { return selected_; }
  void SelectLayer(int layer);
  bool name_active() const { return name_active_; }
  int hpos() const;
  int vpos() const;
  QScrollBar* hbar() const { return hbar_; }
  QScrollBar* vbar() const { return vbar_; }

  int HitTest(QPoint p) const;
  int LayerFromPoint(int y) const;
  // Client points of a frame cell in a layer's row (the ruler for layer -1).
  QPoint CellCenter(int layer, int frame) const;
  QPoint NameCenter(int layer) const;
  QString TipTextAt(QPoint p) const;

  // Commands.
  void Run(uint32_t id);
  bool IsEnabled(uint32_t id) const;
  QMenu* PrepareContextMenu(QPoint p);

  bool MoveLayer(int source, int target);
  bool CopyLayerTo(int source, int target);
  // The drop of a dragged layer at a client point, moving or copying.
  bool DropLayer(int source, QPoint p, bool copy);

  // Asks the Yes/No question; a message box unless replaced (tests).
  void SetQuestionAsker(std::function<bool(const QString&)> ask) { ask_ = std::move(ask); }
  CInplaceNameEdit& name_edit() { return *name_edit_; }

  LRESULT OnMessage(uint32_t msg, WPARAM w, LPARAM l) override;
  MsgHandle handle() const { return handle_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  bool event(QEvent* event) override;

 private:
  int Length() const;
  int LayerCount() const;
  int FrameAreaRight() const;
  void Press(QPoint p, bool left);
  void NotifyCurrent();
  void Redraw();
  void PlaceNewLayer(const CMascotAction& action, int start, int end, int offset);
  void InsertFromLibrary();
  void NewPoseLayer();
  void NewMotionLayer();
  void EditLayer();
  void Properties();
  void DeleteLayer();
  void CopyLayer();
  void CopyCurrentPose();
  void Paste();
  void BeginLayerDrag(bool was_selected);

  MsgHandle handle_ = 0;
  MsgHandle builder_ = 0;
  int current_ = 0;
  int selected_ = -1;
  bool name_active_ = false;
  int drag_mode_ = kHitNone;
  bool capturing_ = false;
  // A press on a name cell: where it was and whether the layer was selected before.
  bool name_pressed_ = false;
  bool name_was_selected_ = false;
  QPoint press_pos_;
  QScrollBar* hbar_ = nullptr;
  QScrollBar* vbar_ = nullptr;
  QMenu* menu_ = nullptr;
  std::unique_ptr<CInplaceNameEdit> name_edit_;
  std::function<bool(const QString&)> ask_;
};

}  // namespace morva
