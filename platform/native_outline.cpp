#include "platform/native_outline.h"

#include <cmath>

#include "platform/byte_io.h"

namespace morva {

std::vector<uint8_t> EncodeNativeOutline(const std::vector<GlyphContour>& contours) {
  ByteWriter out;
  for (const GlyphContour& contour : contours) {
    uint32_t size = 16;
    for (const GlyphCurve& curve : contour.curves) size += 4 + 8 * static_cast<uint32_t>(curve.points.size());
    out.WriteU32(size);
    out.WriteU32(TT_POLYGON_TYPE);
    out.WriteI32(contour.start.x);
    out.WriteI32(contour.start.y);
    for (const GlyphCurve& curve : contour.curves) {
      out.WriteU16(curve.type);
      out.WriteU16(static_cast<uint16_t>(curve.points.size()));
      for (const PointFx& p : curve.points) {
        out.WriteI32(p.x);
        out.WriteI32(p.y);
      }
    }
  }
  return out.TakeBytes();
}

namespace {

void CubicToQuadraticsRec(PointF p0, PointF p1, PointF p2, PointF p3, double tolerance, int depth,
                          std::vector<std::pair<PointF, PointF>>& out) {
  // One quadratic with control (3(p1 + p2) - (p0 + p3)) / 4 stays within
  // |p3 - 3 p2 + 3 p1 - p0| * sqrt(3) / 36 of the cubic.
  const double dx = p3.x - 3 * p2.x + 3 * p1.x - p0.x;
  const double dy = p3.y - 3 * p2.y + 3 * p1.y - p0.y;
  const double error = std::sqrt(dx * dx + dy * dy) * std::sqrt(3.0) / 36.0;
  if (error <= tolerance || depth >= 16) {
    const PointF control{(3 * (p1.x + p2.x) - (p0.x + p3.x)) / 4, (3 * (p1.y + p2.y) - (p0.y + p3.y)) / 4};
    out.emplace_back(control, p3);
    return;
  }
  auto mid = [](PointF a, PointF b) { return PointF{(a.x + b.x) / 2, (a.y + b.y) / 2}; };
  const PointF a = mid(p0, p1), b = mid(p1, p2), c = mid(p2, p3);
  const PointF ab = mid(a, b), bc = mid(b, c);
  const PointF m = mid(ab, bc);
  CubicToQuadraticsRec(p0, a, ab, m, tolerance, depth + 1, out);
  CubicToQuadraticsRec(m, bc, c, p3, tolerance, depth + 1, out);
}

}  // namespace

void CubicToQuadratics(PointF p0, PointF p1, PointF p2, PointF p3, double tolerance,
                       std::vector<std::pair<PointF, PointF>>& out) {
  CubicToQuadraticsRec(p0, p1, p2, p3, tolerance, 0, out);
}

}  // namespace morva
