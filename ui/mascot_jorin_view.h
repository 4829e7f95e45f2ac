#pragma once
// The stage view: the frame's central widget and the active view of the
// private messages. The stage is a preview canvas holding the current edit
// target's current frame at the zoom, inside a light grey surround that the
// scroll bars move the stage about in. Tools and playback join later.

#include <QWidget>

#include "platform/geometry.h"
#include "platform/messages.h"
#include "ui/preview_canvas.h"

class QPainter;
class QScrollBar;

namespace morva {

class CMascotJorinDoc;
class CTimeline;

class CMascotJorinView : public QWidget, public IMessageTarget {
  Q_OBJECT

 public:
  static constexpr int kDefaultZoom = 1000;  // per mille
  static constexpr int kMinZoom = 250;
  static constexpr int kMaxZoom = 2000;
  static constexpr int kStageId = 456;
  // Both scroll bars run over this range either side of 0.
  static constexpr int kScrollExtent = 1024;

  explicit CMascotJorinView(QWidget* parent = nullptr);
  ~CMascotJorinView() override;

  LRESULT OnMessage(uint32_t msg, WPARAM w, LPARAM l) override;
  MsgHandle handle() const { return target_.handle(); }

  // The document whose modified flag the stage changes.
  void SetDocument(CMascotJorinDoc* doc) { doc_ = doc; }

  // After every New and Open: select tool at 100 %, the stage centred, sized
  // and coloured for the movie, the current edit target shown, a new
  // clipboard-format suffix, and the frame told the document is loaded.
  void OnInitialUpdate();
  // Offered every command before the main frame; true when handled.
  bool OnCommand(uint32_t id);
  // A zoom command id, or -1 to apply the zoom the wheel has just set.
  void SetZoom(int id);
  // The zoom that fits a movie of w x h into a client area of cw x ch with a
  // 5-pixel margin on each side, within 250..2000.
  static int FitZoom(int cw, int ch, int w, int h);

  int zoom() const { return m_nZoom; }
  int tool() const { return m_nTool; }
  int stage_width() const { return stage_width_; }
  int stage_height() const { return stage_height_; }
  COLORREF stage_color() const { return m_wndStage.background_color(); }
  CTimeline* timeline() const { return m_pTimeline; }
  CPreviewCanvas& stage() { return m_wndStage; }
  // The area the stage is shown in, without the scroll bars.
  QSize ClientSize() const;
  QScrollBar* horizontal_bar() const { return hbar_; }
  QScrollBar* vertical_bar() const { return vbar_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;

 private:
  // Clears the stage DIB and draws the current frame of the timeline into it
  // (tracked, so the tools' hit tests see this frame) with its selection.
  void Render();
  // Repaints the view and the stage now.
  void Redraw();
  // Sizes the stage window for the movie at the zoom and puts its centre at
  // minus the scroll positions.
  void PlaceStage();
  void SetScrollPages();
  void DrawOverlay(QPainter& painter);

  ScopedMessageTarget target_;
  CMascotJorinDoc* doc_ = nullptr;
  CTimeline* m_pTimeline = nullptr;
  int m_nTool = 0;
  CPreviewCanvas m_wndStage;
  int m_nZoom = kDefaultZoom;
  QScrollBar* hbar_ = nullptr;
  QScrollBar* vbar_ = nullptr;
  int stage_width_ = 550;
  int stage_height_ = 400;
  int wheel_rest_ = 0;
};

}  // namespace morva
