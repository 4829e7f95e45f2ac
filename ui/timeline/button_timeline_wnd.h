#pragma once
// The timeline of a BUTTON character: the movie timeline window with one
// 70-pixel cell for each of the button's four states (UP, OVER, DOWN, HIT),
// a ruler of state titles, no frame labels, and an action layer whose one
// key stays on the UP frame.

#include "ui/timeline/movie_timeline_wnd.h"

namespace morva {

class CButtonTimelineWnd : public CMovieTimelineWnd {
  Q_OBJECT

 public:
  explicit CButtonTimelineWnd(QWidget* parent = nullptr);
  bool IsButtonTimeline() const override { return true; }

 protected:
  void DrawRuler(QPainter& p, const QRect& rect) override;
  int RulerHit(QPoint p) const override;
  QString FrameToolTip(int code, int layer, int frame) const override;
};

}  // namespace morva
