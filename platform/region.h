#pragma once
// A set of pixels kept as runs: for each pixel row the half-open column
// ranges it covers. Hit tests, drawn-pixel areas and the wizard's masks all
// use it; it knows nothing of a window system.
//
// Invariant: runs are sorted by row, then by left edge; within one row runs
// neither overlap nor touch (touching runs are merged), and no run is empty.
// Two regions holding the same pixels therefore compare equal.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/geometry.h"

namespace morva {

class Region {
 public:
  struct Run {
    int32_t y = 0;
    int32_t left = 0;   // first pixel
    int32_t right = 0;  // one past the last pixel
    friend bool operator==(const Run&, const Run&) = default;
  };

  Region() = default;
  // Every pixel of the rectangle (none when it is empty).
  explicit Region(const RECT& rect);

  // Shapes are sampled at pixel centres: pixel (x, y) belongs to a shape
  // when the point (x + 0.5, y + 0.5) lies inside it (on the border counts
  // as inside for the ellipse; a polygon's edges follow the half-open rule
  // of scan conversion, so two polygons sharing an edge never share a pixel).
  //
  // The ellipse inscribed in `box`; empty for an empty box. A 2 x 2 box
  // gives its four pixels.
  static Region Ellipse(const RECT& box);
  // The polygon through `points` (closed implicitly), filled by the nonzero
  // winding rule; empty for fewer than three points.
  static Region Polygon(std::span<const POINT> points);

  bool IsEmpty() const { return runs_.empty(); }
  void Clear() { runs_.clear(); }
  const std::vector<Run>& runs() const { return runs_; }
  size_t RunCount() const { return runs_.size(); }
  // Number of pixels covered.
  int64_t PixelCount() const;

  // Adds the pixels left..right-1 of row y. Runs added in scan order (rows
  // top to bottom, left to right within a row) are appended in constant
  // time; any other order is merged in.
  void AddRun(int32_t y, int32_t left, int32_t right);

  // This region becomes the union of itself and `other`.
  void Union(const Region& other);
  static Region Union(const Region& a, const Region& b);

  // Set operations; the static forms return a new region.
  void Intersect(const Region& other);
  void Subtract(const Region& other);
  void Xor(const Region& other);
  static Region Intersect(const Region& a, const Region& b);
  static Region Subtract(const Region& a, const Region& b);
  static Region Xor(const Region& a, const Region& b);

  // The pixels reachable from (x, y) by steps to the left, right, up or
  // down without leaving the region (a flood fill bounded by everything
  // outside it); empty when (x, y) is not in the region.
  Region ConnectedPiece(int32_t x, int32_t y) const;

  bool Contains(int32_t x, int32_t y) const;
  bool Contains(POINT p) const { return Contains(p.x, p.y); }

  // The smallest rectangle holding every pixel; empty for an empty region.
  RECT BoundingBox() const;

  void Offset(int32_t dx, int32_t dy);

  friend bool operator==(const Region&, const Region&) = default;

 private:
  std::vector<Run> runs_;
};

}  // namespace morva
