#pragma once
// The select tool: picks instances on the stage and drags the handles of
// the current layer's selection to move, scale, rotate and skew the
// keyframe at the current frame. One drag is one undo step.

#include <QPoint>
#include <QString>

#include <cstdint>
#include <vector>

#include "model/frame_xform.h"
#include "ui/stage/stage_tool.h"

namespace morva {

// A turn from the direction of `a` to that of `b` in degrees, kept within
// half a turn of what is shown: `shown` is the angle drawn last and `base`
// the angle at the button-down.
double TurnAngle(double ax, double ay, double bx, double by, double shown, double base);

class CStageSelectTool : public CStageTool {
 public:
  explicit CStageSelectTool(IStageToolHost& host) : CStageTool(host) {}

  void OnMouse(int event, QPoint p) override;
  bool SetToolCursor(QPoint p) override;
  void OnTimer() override;

  // The tooltip text of the handle under the point, and the cursor for it.
  QString HandleTipText(QPoint p, int& cursor) const;
  // Shows the handle tip; a different non-empty text first clears the
  // shown one, so the tip pops up afresh.
  void SetHandleTip(const QString& text);
  const QString& tip() const { return tip_; }
  int drag_type() const { return drag_type_; }
  int cursor() const { return cursor_; }

 private:
  void OnDown(QPoint p);
  void OnMove(QPoint p);
  void OnUp();
  void Move(QPoint p);
  void Scale(QPoint p);
  void Rotate(QPoint p);
  void Skew(QPoint p);
  void TakeDragStart(QPoint p);
  void SetCursorId(int cursor);

  int drag_type_ = 0;
  QPoint down_;
  CFrameXForm start_;
  std::vector<uint32_t> saved_keys_;
  // The timeline as it stood when the drag began.
  std::vector<uint8_t> before_;
  bool moved_ = false;
  QPoint guide_offset_;
  QString tip_;
  int cursor_ = kCursorDefault;
};

}  // namespace morva
