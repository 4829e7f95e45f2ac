#pragma once
// The stage's mouse tools. The stage view hands each tool the mouse events
// of the stage window in stage-window coordinates (zoomed stage pixels) and
// asks it for the cursor; a tool edits the current layer of the edited
// timeline through the model and tells the view what to redraw through
// IStageToolHost.

#include <QPoint>
#include <QString>
#include <Qt>

#include <cstdint>

#include "platform/messages.h"

class QPainter;

namespace morva {

class CTextCharacter;
class CTimeline;

// Cursors the tools choose: the program's own pictures by resource number,
// and the system's sizing and other cursors.
enum StageCursor : int {
  kCursorDefault = 0,
  kCursorArrow = 1,
  kCursorNo = 2,
  kCursorIBeam = 3,
  kCursorSizeNWSE = 4,
  kCursorSizeNS = 5,
  kCursorSizeNESW = 6,
  kCursorSizeWE = 7,
  kCursorMove = 1008,
  kCursorMoveShift = 1210,
  kCursorMoveCtrl = 1211,
  kCursorMoveShiftCtrl = 1212,
  kCursorRotate = 1007,
  kCursorSkew = 186,
  kCursorGuideNew = 1206,
  kCursorGuideAnchor = 1207,
  kCursorGuideControl = 1208,
  kCursorGuidePath = 182,
  kCursorGuideElsewhere = 183,
  kCursorNoText = 1209,
};

// Mouse events as the stage window reports them.
enum StageMouseEvent : int { kStageMouseMove = 0, kStageMouseDown = 1, kStageMouseUp = 2 };

// Tool numbers of the view.
enum StageToolId : int { kToolSelect = 0, kToolGuide = 1, kToolText = 2 };

class IStageToolHost {
 public:
  virtual ~IStageToolHost() = default;
  virtual CTimeline* ToolTimeline() const = 0;
  virtual int ToolZoom() const = 0;
  virtual void ToolMarkModified() = 0;
  // Renders the current frame into the stage and repaints the view now.
  virtual void ToolRenderAndRedraw() = 0;
  // Repaints the view and the stage (the overlay of the tools included).
  virtual void ToolRedraw() = 0;
  virtual void ToolSendToTimelineBar(uint32_t msg, WPARAM w, LPARAM l) = 0;
  virtual void ToolSetTool(int tool) = 0;
  virtual void ToolSetCursor(int cursor) = 0;
  virtual void ToolShowTip(const QString& text) = 0;
  virtual Qt::KeyboardModifiers ToolModifiers() const = 0;
  // Information box (OK) and question (Yes/No) with the given caption.
  virtual void ToolMessage(const char* text, const char* caption) = 0;
  virtual bool ToolAskYesNo(const char* text, const char* caption) = 0;
  // Where the cursor is now, in stage-window coordinates.
  virtual QPoint ToolCursorPos() const = 0;
  virtual bool ToolHasCapture() const = 0;
  // Stage-window point to view client point.
  virtual QPoint ToolStageToView(QPoint p) const = 0;
  // Runs the text editor on a TEXT character; 1 when it was confirmed, 0
  // when cancelled. Without a text editor the text tool is unavailable.
  virtual bool ToolCanEditText() const = 0;
  virtual int ToolEditText(CTextCharacter& text) = 0;
  // Adds a layer for a library character at a view client point.
  virtual void ToolDropCharacter(int32_t id, QPoint viewPoint) = 0;
};

class CStageTool {
 public:
  explicit CStageTool(IStageToolHost& host) : host_(host) {}
  virtual ~CStageTool() = default;
  CStageTool(const CStageTool&) = delete;
  CStageTool& operator=(const CStageTool&) = delete;

  virtual void OnMouse(int event, QPoint p) = 0;
  // Chooses the cursor for the point; false leaves the default one.
  virtual bool SetToolCursor(QPoint p) = 0;
  // What the tool draws over the stage while it works (stroke, box).
  virtual void DrawFeedback(QPainter&) const {}
  // The view's 300 ms timer.
  virtual void OnTimer() {}

 protected:
  IStageToolHost& host_;
  CTimeline* timeline() const { return host_.ToolTimeline(); }
  // The base transform's position in movie pixels.
  QPoint BasePosition() const;
  // The base position at the zoom, in stage-window pixels.
  QPoint ZoomedBase() const;
  // UWM_SCROLL_TO_CURRENT_LAYER (1, 0) to the timeline panel.
  void ScrollTimelineToLayer() { host_.ToolSendToTimelineBar(UWM_SCROLL_TO_CURRENT_LAYER, 1, 0); }
};

// How far the pointer may wander from where the button went down while the
// press is still a click: a hand holding the mouse still moves it a pixel
// or two. Stage-window pixels, along each axis.
inline constexpr int kClickSlop = 2;
inline bool IsClickSlop(QPoint offset) {
  return offset.x() >= -kClickSlop && offset.x() <= kClickSlop && offset.y() >= -kClickSlop && offset.y() <= kClickSlop;
}

// The move cursor for the modifiers held: Shift moves along one axis, Ctrl
// moves the whole motion.
int ModifierCursor(Qt::KeyboardModifiers modifiers);
bool IsModifierCursor(int cursor);

}  // namespace morva
