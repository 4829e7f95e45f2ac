#pragma once
// Glyph outlines as closed contours of straight runs and quadratic spline
// runs, their native byte form, and the approximation of cubic curves.

#include <cstdint>
#include <utility>
#include <vector>

namespace morva {

// Outlines as closed contours of straight runs and quadratic spline runs,
// points in 16.16 fixed-point pixels, y up, relative to the glyph origin.
inline constexpr uint32_t TT_POLYGON_TYPE = 24;
inline constexpr uint16_t TT_PRIM_LINE = 1;
inline constexpr uint16_t TT_PRIM_QSPLINE = 2;

struct PointFx {
  int32_t x = 0;
  int32_t y = 0;
  bool operator==(const PointFx&) const = default;
};

// A line run: each point is the end of one straight edge. A spline run of n
// points: all but the last are off-curve control points, the last is on the
// curve, and between two successive control points lies an implied on-curve
// point at their midpoint (the TrueType rule).
struct GlyphCurve {
  uint16_t type = TT_PRIM_LINE;
  std::vector<PointFx> points;
};

// A contour starts at `start` and runs through its curves; the closing edge
// from the last point back to `start` is implied.
struct GlyphContour {
  PointFx start;
  std::vector<GlyphCurve> curves;
};

// The byte form of the native outline: per contour a 16-byte header (u32 byte
// size of the contour record, u32 TT_POLYGON_TYPE, start x, start y), then per
// curve u16 type, u16 point count and the points (x, y as 32-bit 16.16).
std::vector<uint8_t> EncodeNativeOutline(const std::vector<GlyphContour>& contours);

// Approximates the cubic Bezier p0-p1-p2-p3 by quadratic pieces whose distance
// from the cubic stays within `tolerance` (same units as the points); appends
// (control, end) pairs to `out`. Exposed for tests.
struct PointF {
  double x = 0;
  double y = 0;
};
void CubicToQuadratics(PointF p0, PointF p1, PointF p2, PointF p3, double tolerance,
                       std::vector<std::pair<PointF, PointF>>& out);

}  // namespace morva
