#pragma once
// Draws the stage's selection outline and handles straight into the 24-bit
// stage DIB: one-pixel lines (solid or dotted), filled and outlined polygons
// and ellipses. Everything is clipped to the picture; coordinates are
// top-down pixels.

#include <span>

#include "platform/dib.h"
#include "platform/geometry.h"

namespace morva {

class DibPainter {
 public:
  explicit DibPainter(Dib& dib) : dib_(dib) {}

  void Pixel(int x, int y, COLORREF c);
  // Both end points included; a dotted line draws every other pixel.
  void Line(POINT a, POINT b, COLORREF c, bool dotted = false);
  // Interior pixels (centres inside, even-odd rule) in `fill`, then the edges.
  void Polygon(std::span<const POINT> points, COLORREF outline, COLORREF fill);
  // The ellipse inscribed in the box (right and bottom excluded).
  void Ellipse(const RECT& box, COLORREF outline, COLORREF fill);

  // Whether the pixel centre (x + 0.5, y + 0.5) is inside the polygon under
  // the even-odd rule; shared with the hit tests so they agree with the picture.
  static bool PolygonContains(std::span<const POINT> points, int x, int y);
  static bool EllipseContains(const RECT& box, int x, int y);
  // Calls f(x, y, edge) for every pixel of the ellipse inscribed in the box;
  // a pixel with a neighbour outside the ellipse is on its edge.
  template <typename F>
  static void ForEachEllipsePixel(const RECT& box, F&& f) {
    for (int y = box.top; y < box.bottom; ++y) {
      for (int x = box.left; x < box.right; ++x) {
        if (!EllipseContains(box, x, y)) continue;
        const bool edge = !EllipseContains(box, x - 1, y) || !EllipseContains(box, x + 1, y) ||
                          !EllipseContains(box, x, y - 1) || !EllipseContains(box, x, y + 1);
        f(x, y, edge);
      }
    }
  }

 private:
  Dib& dib_;
};

}  // namespace morva
