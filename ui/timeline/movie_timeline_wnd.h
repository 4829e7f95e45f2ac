#pragma once
// The grid in which the user edits one timeline: a ruler of frame numbers
// along the top, a 120-pixel column of row names on the left, and for each
// layer a band of 20-pixel rows (main row, motion guide, mascot motion rows)
// with one cell per frame. The window never owns its timeline; the selection
// (current layer, selected row, selected and current frame) lives in the
// model. Every edit tells the stage, marks the document modified and takes
// one undo snapshot of the timeline.
//
// The button timeline is the same window with 70-pixel cells for the four
// button states and a few rules of its own (CButtonTimelineWnd).

#include <QElapsedTimer>
#include <QPoint>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/geometry.h"
#include "platform/messages.h"
#include "ui/controls/inplace_name_edit.h"
#include "ui/timeline/timeline_tool_tip.h"

class QMenu;
class QScrollBar;
class QToolButton;

namespace morva {

class CLayer;
class CLayeredMotion;
class CTimeline;
class CTimelineDropTarget;
struct TimelineDropInfo;

// Command ids of the timeline windows.
inline constexpr uint32_t ID_TL_INSERT_KEYFRAME = 32781;
inline constexpr uint32_t ID_TL_DELETE_KEYFRAME = 32775;
inline constexpr uint32_t ID_TL_DELETE = 32818;
inline constexpr uint32_t ID_TL_INSERT_GUIDE = 32820;
inline constexpr uint32_t ID_TL_NEW_POSE_ROW = 32802;
inline constexpr uint32_t ID_TL_NEW_MOTION_ROW = 32803;
inline constexpr uint32_t ID_TL_NEW_LAYERED_ROW = 32832;
inline constexpr uint32_t ID_TL_PROPERTIES = 32801;
inline constexpr uint32_t ID_TL_KEYFRAME_PROPERTIES = 32841;
inline constexpr uint32_t ID_TL_INSERT_ACTION_LAYER = 32857;
inline constexpr uint32_t ID_TL_SWITCH_CHARACTER = 32876;
inline constexpr uint32_t ID_TL_SHOW_HIDE = 32890;
inline constexpr uint32_t ID_TL_EDIT_LOCK = 32889;
inline constexpr uint32_t ID_TL_COPY_FRAME = 32891;
inline constexpr uint32_t ID_TL_PASTE_FRAME = 32892;
inline constexpr uint32_t ID_TL_COPY = 57634;
inline constexpr uint32_t ID_TL_PASTE = 57637;
inline constexpr uint32_t ID_TL_EDIT_MOTION_ROW = 32799;
inline constexpr uint32_t ID_TL_RENAME = 32915;
inline constexpr uint32_t ID_TL_ADD_LABEL = 32873;
inline constexpr uint32_t ID_TL_DELETE_LABEL = 32874;

// Hit codes of the window (see HitTest).
enum TimelineHit : int {
  kHitNone = 0,
  kHitRulerLabel = 1,
  kHitRuler = 2,
  kHitRulerName = 3,
  kHitBelowRows = 4,
  kHitMainName = 5,
  kHitMainBetween = 6,
  kHitMainKey = 7,
  kHitMainOutside = 8,
  kHitGuideName = 9,
  kHitGuideInside = 10,
  kHitGuideEnd = 11,
  kHitGuideOutside = 12,
  kHitMotionName = 13,
  kHitMotionStart = 14,
  kHitMotionInside = 15,
  kHitMotionEnd = 16,
  kHitMotionOutside = 17,
};

// Context menu popups by position.
enum TimelinePopup : int {
  kPopupMainFrame = 0,
  kPopupMainKeyframe = 1,
  kPopupMainLayerName = 2,
  kPopupGuideLayerName = 3,
  kPopupMotionLayerName = 4,
  kPopupInvalid = 5,
  kPopupRuler = 6,
};

class CMovieTimelineWnd : public QWidget, public IMessageTarget {
  Q_OBJECT

 public:
  static constexpr int kNameWidth = 120;
  static constexpr int kRulerHeight = 20;
  static constexpr int kRowHeight = 20;
  static constexpr int kButtonWidth = 22;
  static constexpr int kButtonHeight = 18;
  static constexpr int kHScrollLeft = 110;
  // The rests of a mouse drag after the window scrolled itself.
  static constexpr int kFrameScrollPauseMs = 100;
  static constexpr int kRowScrollPauseMs = 200;
  // Timing of the drags over the window.
  static constexpr qint64 kDragStepMs = 100;
  static constexpr qint64 kDragRestartMs = 2000;

  explicit CMovieTimelineWnd(QWidget* parent = nullptr);
  ~CMovieTimelineWnd() override;

  void SetTimeline(CTimeline* timeline) { timeline_ = timeline; }
  // The button timeline's window answers true.
  virtual bool IsButtonTimeline() const { return false; }
  CTimeline* timeline() const { return timeline_; }
  // Called after every completed edit (the document is then modified).
  void SetModifiedCallback(std::function<void()> f) { on_modified_ = std::move(f); }
  // The Yes/No question before a deletion; a message box unless replaced.
  void SetConfirm(std::function<bool(const QString&)> f) { confirm_ = std::move(f); }

  // ---- Geometry and scrolling
  int cell_width() const { return cell_width_; }
  int first_frame() const;   // horizontal position
  int first_row() const;     // vertical position
  QScrollBar* hbar() const { return hbar_; }
  QScrollBar* vbar() const { return vbar_; }
  QToolButton* button(int i) const { return buttons_[static_cast<size_t>(i)]; }
  int FrameAreaRight() const;
  int RowAreaBottom() const;
  void UpdateScrollRanges(bool redraw);
  void ScrollToCurrentLayer(bool redraw);
  void ScrollToFrame(int mode, bool useSelected);
  // The frame under x (never below -1) and the horizontal autoscroll direction.
  int FrameFromPoint(QPoint p, int* direction = nullptr) const;
  int HitTest(QPoint p, int* layer, bool select);
  // Vertical autoscroll direction for dropping, with the layer and row code.
  int DropHitTest(QPoint p, int* layer, int* row) const;
  // The row number of the current layer's selected row over all layers.
  int CurrentGlobalRow() const;

  // ---- Mouse
  void SelectAt(QPoint p, bool allowDrag, bool select);
  int drag_mode() const { return drag_mode_; }
  QString ToolTipTextAt(QPoint p);
  // The tip of the frame area and of the bottom buttons.
  CTimelineToolTip& tool_tip() { return tool_tip_; }
  // Builds the context menu for a point (selecting as a right click does).
  std::unique_ptr<QMenu> CreateContextMenu(QPoint p);

  // ---- Commands
  bool IsCommandEnabled(uint32_t id) const;
  QString CommandText(uint32_t id) const;
  void OnCommand(uint32_t id);
  CInplaceNameEdit& inplace_edit() { return inplace_; }
  // The frame label dialog runner; the real dialog unless replaced. It gets
  // (frame, name, largest frame, editing) and returns false on cancel.
  using LabelDialogRunner = std::function<bool(int& frame, std::string& name, int largest, bool editing)>;
  void SetLabelDialogRunner(LabelDialogRunner f) { label_dialog_ = std::move(f); }
  // Replaces the dialog of a mascot motion row's range and offset; returns
  // whether it changed the row.
  using MotionRowPropertiesRunner = std::function<bool(CLayeredMotion& rows, int row)>;
  void SetMotionRowPropertiesRunner(MotionRowPropertiesRunner f) { motion_row_properties_ = std::move(f); }

  // ---- Messages
  LRESULT OnMessage(uint32_t msg, WPARAM w, LPARAM l) override;
  MsgHandle handle() const { return target_.handle(); }
  CTimelineDropTarget* drop_target() const { return drop_target_; }

  // ---- Drag payloads of rows, as the window starts them.
  static QByteArray RowDragPayload(uint32_t value);
  // Runs a row drag; a hook for tests, which cannot run the desktop's drag loop.
  using DragRunner = std::function<bool(uint32_t format, uint32_t value)>;
  void SetDragRunner(DragRunner f) { drag_runner_ = std::move(f); }

 signals:
  void timelineEdited();

 protected:
  void paintEvent(QPaintEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void wheelEvent(QWheelEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void contextMenuEvent(QContextMenuEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void focusInEvent(QFocusEvent* e) override;
  void focusOutEvent(QFocusEvent* e) override;
  bool event(QEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;
  void leaveEvent(QEvent* e) override;

  // What the button timeline changes.
  virtual void DrawRuler(QPainter& p, const QRect& rect);
  virtual int RulerHit(QPoint p) const;
  virtual QString FrameToolTip(int code, int layer, int frame) const;

  CTimeline* timeline_ = nullptr;
  int cell_width_ = 7;

 private:
  // Going to frame f: the stage shows it.
  void GoToFrame(int frame);
  void TellView() const;
  // Marks the document modified and takes the undo snapshot.
  void CompleteEdit();
  void Redraw() { update(); }
  void SetHPos(int pos);
  void SetVPos(int pos);
  void Layout();
  void EndRename();
  void BeginRename();
  void StartRowDrag(int code, int layer);
  void FinishRowPress(QPoint p);
  void UpdateButtons();
  void ShowContextMenu(QPoint local, QPoint global);

  // Commands (timeline_commands.cpp).
  void OnInsertKeyFrame();
  void OnDeleteKeyFrame();
  void OnDelete();
  void OnInsertGuide();
  void OnNewMotionRow(int type);
  void OnProperties();
  void OnInsertActionLayer();
  void OnSwitchCharacter();
  void OnShowHide();
  void OnEditLock();
  void OnCopyFrame();
  void OnPasteFrame();
  void OnCopy();
  void OnPaste();
  void OnEditMotionRow();
  void OnAddLabel();
  void OnDeleteLabel();
  LRESULT OnInplaceQuery(RECT* rect, std::string* text);
  LRESULT OnInplaceCommit(int item, const std::string* text);

  // Drag and drop (timeline_drag_drop.cpp).
  LRESULT OnDragOverRow(uint32_t msg, WPARAM keys, QPoint p);
  LRESULT OnDragOverLibrary(uint32_t msg, QPoint p);
  LRESULT OnDropMainLayer(const TimelineDropInfo& info);
  LRESULT OnDropGuideLayer(const TimelineDropInfo& info);
  LRESULT OnDropMotionLayer(const TimelineDropInfo& info);
  LRESULT OnDropCharacter(int32_t id, QPoint p);
  LRESULT OnDropAction(int index, QPoint p);
  LRESULT OnDropShape(const uint8_t* record, QPoint p);
  // The target of a row drop and of autoscroll over rows.
  int DropTargetLayer(QPoint p, int direction, int hitLayer);
  void AfterLibraryDrop();

  ScopedMessageTarget target_;
  QScrollBar* hbar_ = nullptr;
  QScrollBar* vbar_ = nullptr;
  std::array<QToolButton*, 5> buttons_{};
  CInplaceNameEdit inplace_;
  CTimelineDropTarget* drop_target_ = nullptr;
  std::function<void()> on_modified_;
  std::function<bool(const QString&)> confirm_;
  LabelDialogRunner label_dialog_;
  MotionRowPropertiesRunner motion_row_properties_;
  DragRunner drag_runner_;
  int bar_ = 16;
  int drag_mode_ = 0;
  bool changed_during_drag_ = false;
  bool captured_ = false;
  int pending_layer_ = -1;
  int pending_row_ = -1;
  CTimelineToolTip tool_tip_{this};
  // A press on a row name waits for the pointer to move before it drags.
  struct RowPress {
    int code = 0;
    int layer = -1;
    QPoint pos;
    QElapsedTimer held;
  };
  std::optional<RowPress> row_press_;
  // Drag-over pacing: autoscroll and selection under the pointer.
  QElapsedTimer scroll_tick_;
  QElapsedTimer select_tick_;
  // Pacing of a mouse drag (a key, a range, a label, the ruler): after the
  // window scrolled itself the drag rests 100 ms (frames) or 200 ms (rows),
  // so it runs off the edge at a pace a person can follow. Moves that come
  // in meanwhile are held, and the last of them runs when the rest is over.
  void PauseDrag(int ms);
  void DragTo(QPoint pt);
  QElapsedTimer drag_pause_started_;
  int drag_pause_ms_ = 0;
  QTimer drag_pause_timer_;
  std::optional<QPoint> held_move_;
};

}  // namespace morva
