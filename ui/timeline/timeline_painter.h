#pragma once
// The timeline windows' drawing surface over a QPainter, their icon strip
// and their font.

#include <QFont>
#include <QPainter>
#include <QPixmap>

#include <vector>

#include "model/timeline_canvas.h"

namespace morva {

QColor ToQColor(COLORREF c);

// "ＭＳ Ｐゴシック" 9 point, or the installed Japanese sans serif that stands
// for it; 12 pixels high whatever the screen's resolution, so rows and
// pictures look the same everywhere.
QFont TimelineFont();

// The 17 pictures of the timeline windows (layer kinds, states, buttons),
// 16 x 16, drawn once per run.
const std::vector<QPixmap>& TimelineImages();

class QtTimelineCanvas : public ITimelineCanvas {
 public:
  explicit QtTimelineCanvas(QPainter& p) : p_(p) {}
  void FillRect(const RECT& r, COLORREF color) override;
  void Rectangle(const RECT& r, std::optional<COLORREF> pen, std::optional<COLORREF> brush) override;
  void KeyMark(const RECT& r, COLORREF pen, COLORREF brush, bool cross) override;
  void Line(int x1, int y1, int x2, int y2, COLORREF pen) override;
  void Text(const RECT& r, std::string_view cp932, COLORREF color) override;
  void Image(int image, int x, int y) override;

 private:
  QPainter& p_;
};

}  // namespace morva
