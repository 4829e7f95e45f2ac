/*
 * Rasterises lines, polygons and ellipses one pixel at a time into a borrowed DIB. Every shape
 * ends in Pixel, which drops coordinates outside the picture, so the shape code may run over its
 * edges. Polygon tests pixel centres for the fill and then lays its edges on top with Line, while
 * Ellipse settles both colours in one walk over its box.
 */
#include "model/dib_painter.h"

#include <algorithm>
#include <cstdlib>

namespace morva {

void DibPainter::Pixel(int x, int y, COLORREF c) {
  if (x < 0 || y < 0 || x >= dib_.width() || y >= dib_.height()) return;
  dib_.SetPixel(x, y, c);
}

void DibPainter::Line(POINT a, POINT b, COLORREF c, bool dotted) {
  // A line reaching far outside the picture (a huge instance) is first cut
  // to the picture's surroundings, so its walk stays short.
  const int64_t w = dib_.width(), h = dib_.height();
  auto far = [&](POINT p) { return p.x < -1 || p.y < -1 || p.x > w || p.y > h; };
  if (far(a) || far(b)) {
    double t0 = 0.0, t1 = 1.0;
    const double ax = a.x, ay = a.y, ddx = static_cast<double>(b.x) - a.x, ddy = static_cast<double>(b.y) - a.y;
    const double p[4] = {-ddx, ddx, -ddy, ddy};
    // Each p, q pair is one border (left, right, top, bottom) of the picture widened by one pixel;
    // q / p is where along the line, from 0 to 1, it crosses. With w = 100, a line from (-101, 50)
    // to (99, 50) gives -100 / -200 = 0.5 for the left border, so it starts at x = -1.
    const double q[4] = {ax + 1, static_cast<double>(w) - ax, ay + 1, static_cast<double>(h) - ay};
    for (int i = 0; i < 4; ++i) {
      if (p[i] == 0) {
        // The line runs parallel to this border: outside it nothing is visible, inside it the
        // border sets no limit and must not be divided by.
        if (q[i] < 0) return;
        continue;
      }
      const double r = q[i] / p[i];
      if (p[i] < 0) {
        t0 = std::max(t0, r);
      } else {
        t1 = std::min(t1, r);
      }
    }
    // The line leaves one border before it enters another, so it misses the picture.
    if (t0 > t1) return;
    const POINT na{static_cast<int>(ax + t0 * ddx), static_cast<int>(ay + t0 * ddy)};
    const POINT nb{static_cast<int>(ax + t1 * ddx), static_cast<int>(ay + t1 * ddy)};
    a = na;
    b = nb;
  }
  int64_t x = a.x, y = a.y;
  const int64_t dx = std::llabs(static_cast<int64_t>(b.x) - a.x);
  // dy is kept negative so that one error term serves all slopes. From (0, 0) to (4, 2), err
  // starts at 4 - 2 = 2 and the walk visits (0,0), (1,1), (2,1), (3,2), (4,2).
  const int64_t dy = -std::llabs(static_cast<int64_t>(b.y) - a.y);
  const int sx = a.x < b.x ? 1 : -1;
  const int sy = a.y < b.y ? 1 : -1;
  int64_t err = dx + dy;
  bool on = true;
  for (;;) {
    if (on || !dotted) Pixel(static_cast<int>(x), static_cast<int>(y), c);
    on = !on;
    if (x == b.x && y == b.y) break;
    const int64_t e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      x += sx;
    }
    if (e2 <= dx) {
      err += dx;
      y += sy;
    }
  }
}

bool DibPainter::PolygonContains(std::span<const POINT> points, int x, int y) {
  const double px = x + 0.5;
  const double py = y + 0.5;
  bool inside = false;
  const size_t n = points.size();
  for (size_t i = 0, j = n - 1; i < n; j = i++) {
    const double xi = points[i].x, yi = points[i].y, xj = points[j].x, yj = points[j].y;
    // Vertices are whole numbers and py ends in .5, so the test row never passes through a vertex.
    // A horizontal edge fails the first condition, which keeps the division away from zero.
    if ((yi > py) != (yj > py) && px < (xj - xi) * (py - yi) / (yj - yi) + xi) inside = !inside;
  }
  return inside;
}

bool DibPainter::EllipseContains(const RECT& box, int x, int y) {
  if (!box.Contains(POINT{x, y})) return false;
  const double rx = box.Width() / 2.0;
  const double ry = box.Height() / 2.0;
  if (rx <= 0 || ry <= 0) return false;
  // Offsets are scaled so the ellipse becomes a unit circle. In a 4 by 4 box at the origin, pixel
  // (0, 0) gives 0.5625 + 0.5625 and is outside; (1, 0) gives 0.0625 + 0.5625 and is inside.
  const double u = (x + 0.5 - (box.left + rx)) / rx;
  const double v = (y + 0.5 - (box.top + ry)) / ry;
  return u * u + v * v <= 1.0;
}

void DibPainter::Polygon(std::span<const POINT> points, COLORREF outline, COLORREF fill) {
  if (points.empty()) return;
  int left = points[0].x, right = points[0].x, top = points[0].y, bottom = points[0].y;
  for (const POINT& p : points) {
    left = std::min(left, p.x);
    right = std::max(right, p.x);
    top = std::min(top, p.y);
    bottom = std::max(bottom, p.y);
  }
  // Limiting the box to the picture keeps a huge polygon from testing pixels that cannot show.
  left = std::max(left, 0);
  top = std::max(top, 0);
  right = std::min(right, dib_.width() - 1);
  bottom = std::min(bottom, dib_.height() - 1);
  for (int y = top; y <= bottom; ++y) {
    for (int x = left; x <= right; ++x) {
      if (PolygonContains(points, x, y)) Pixel(x, y, fill);
    }
  }
  // Edges come after the fill so they overwrite it; the modulo joins the last point to the first.
  for (size_t i = 0; i < points.size(); ++i) Line(points[i], points[(i + 1) % points.size()], outline);
}

void DibPainter::Ellipse(const RECT& box, COLORREF outline, COLORREF fill) {
  ForEachEllipsePixel(box, [&](int x, int y, bool edge) { Pixel(x, y, edge ? outline : fill); });
}

}  // namespace morva
