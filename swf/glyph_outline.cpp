#include "swf/glyph_outline.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <stdexcept>

#include "platform/damaged_error.h"
#include "swf/swf_bits.h"
#include "swf/swf_format.h"
#include "swf/swf_tags.h"

namespace morva {

namespace {

constexpr size_t kPolygonHeaderSize = 16;
constexpr size_t kCurveHeaderSize = 4;
constexpr size_t kPointSize = 8;

// A height of 0 asks the font service for its default character height; the
// EM scale must then use that same height instead of dividing by zero.
constexpr int kDefaultEmPixels = 16;

// NumBits of an edge record is 4 bits wide and holds the field width minus 2.
constexpr int kMaxEdgeFieldBits = 15 + 2;
// The largest delta magnitude a piece of a split edge may have.
constexpr int64_t kMaxEdgeDelta = (int64_t{1} << (kMaxEdgeFieldBits - 1)) - 1;
// MoveBits is 5 bits wide.
constexpr int kMaxMoveFieldBits = 31;

constexpr int kStyleChangeFlagBits = 6;

uint32_t LoadU32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}
uint16_t LoadU16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

// Signed bit count of a value that may lie beyond 32 bits.
int SignedBits(int64_t v) {
  if (v < INT32_MIN || v > INT32_MAX) return 64;
  return SwfBitCount(static_cast<int32_t>(v), true);
}

// Shape records are built bit by bit into a zero-filled buffer that grows as
// needed: the number of records is only known once they are written (each
// contour adds a style change and a closing edge, and long edges are split).
class RecordBits {
 public:
  void Put(uint32_t value, int count) {
    if (bytes_.size() < index_ + 5) bytes_.resize(std::max(index_ + 5, bytes_.size() * 2), 0);
    uint8_t* base = bytes_.data();
    index_ = static_cast<size_t>(SwfPutBits(value, count, base + index_, bitOffset_) - base);
  }
  void PutSigned(int64_t value, int count) { Put(static_cast<uint32_t>(static_cast<int32_t>(value)), count); }
  void PutFlag(bool on) { Put(on ? 1u : 0u, 1); }

  // The bytes written, the last one padded with zero bits.
  std::vector<uint8_t> Finish() {
    bytes_.resize(index_ + (bitOffset_ != 0 ? 1 : 0));
    return std::move(bytes_);
  }

 private:
  std::vector<uint8_t> bytes_;
  size_t index_ = 0;
  int bitOffset_ = 0;
};

void PutStraightEdge(RecordBits& out, int64_t dx, int64_t dy) {
  const int w = std::max({3, SignedBits(dx), SignedBits(dy)});
  if (w > kMaxEdgeFieldBits) {
    // Too long for one record: equal pieces whose ends are taken from the
    // whole edge, so the pieces add up to it exactly.
    const int64_t longest = std::max(std::llabs(dx), std::llabs(dy));
    const int64_t pieces = (longest + kMaxEdgeDelta - 1) / kMaxEdgeDelta;
    int64_t doneX = 0;
    int64_t doneY = 0;
    for (int64_t j = 1; j <= pieces; ++j) {
      const int64_t toX = dx * j / pieces;
      const int64_t toY = dy * j / pieces;
      PutStraightEdge(out, toX - doneX, toY - doneY);
      doneX = toX;
      doneY = toY;
    }
    return;
  }
  out.Put(1, 1);  // TypeFlag: edge
  out.Put(1, 1);  // StraightFlag
  out.Put(static_cast<uint32_t>(w - 2), 4);
  if (dy == 0) {
    // Also the form of a zero-length edge.
    out.Put(0, 1);  // GeneralLineFlag
    out.Put(0, 1);  // VertLineFlag
    out.PutSigned(dx, w);
  } else if (dx == 0) {
    out.Put(0, 1);
    out.Put(1, 1);
    out.PutSigned(dy, w);
  } else {
    out.Put(1, 1);
    out.PutSigned(dx, w);
    out.PutSigned(dy, w);
  }
}

// A quadratic edge: control minus current point, anchor minus control.
void PutCurvedEdge(RecordBits& out, int64_t cdx, int64_t cdy, int64_t adx, int64_t ady) {
  const int w = std::max({3, SignedBits(cdx), SignedBits(cdy), SignedBits(adx), SignedBits(ady)});
  if (w > kMaxEdgeFieldBits) {
    // Too long for one record: the two halves of the curve (split at its
    // middle), each with half the reach, until every piece fits.
    const int64_t ax = cdx + adx;
    const int64_t ay = cdy + ady;
    const int64_t c1x = cdx / 2, c1y = cdy / 2;
    const int64_t mx = (2 * cdx + ax) / 4, my = (2 * cdy + ay) / 4;
    const int64_t c2x = (cdx + ax) / 2, c2y = (cdy + ay) / 2;
    PutCurvedEdge(out, c1x, c1y, mx - c1x, my - c1y);
    PutCurvedEdge(out, c2x - mx, c2y - my, ax - c2x, ay - c2y);
    return;
  }
  out.Put(1, 1);  // TypeFlag: edge
  out.Put(0, 1);  // StraightFlag: curved
  out.Put(static_cast<uint32_t>(w - 2), 4);
  out.PutSigned(cdx, w);
  out.PutSigned(cdy, w);
  out.PutSigned(adx, w);
  out.PutSigned(ady, w);
}

// Output coordinates of a 16.16 point at scale s: X = trunc(s px), Y = trunc(-s py).
struct OutPoint {
  int64_t x = 0;
  int64_t y = 0;
};

OutPoint Scaled(PointFx p, double s) {
  const double px = p.x / 65536.0;
  const double py = p.y / 65536.0;
  return {static_cast<int64_t>(std::trunc(s * px)), static_cast<int64_t>(std::trunc(-s * py))};
}

// A 16.16 coordinate a + (b - a) * num / den, the product truncated toward zero.
int32_t Interpolate(int32_t a, int32_t b, int num, int den) {
  const int64_t step = (static_cast<int64_t>(b) - a) * num / den;
  return static_cast<int32_t>(a + step);
}

PointFx Interpolate(PointFx a, PointFx b, int num, int den) {
  return {Interpolate(a.x, b.x, num, den), Interpolate(a.y, b.y, num, den)};
}

}  // namespace

// ---- CGlyphCurve -------------------------------------------------------------

CGlyphCurve::CGlyphCurve(std::span<const uint8_t> record) {
  if (record.size() < kCurveHeaderSize) ThrowDamaged();
  const uint16_t count = LoadU16(record.data() + 2);
  if (record.size() != kCurveHeaderSize + kPointSize * count) ThrowDamaged();
  record_.assign(record.begin(), record.end());
}

uint16_t CGlyphCurve::GetType() const { return LoadU16(record_.data()); }

uint16_t CGlyphCurve::GetPointCount() const { return LoadU16(record_.data() + 2); }

PointFx CGlyphCurve::GetPoint(size_t index) const {
  if (index >= GetPointCount()) throw std::out_of_range("glyph curve point");
  const uint8_t* p = record_.data() + kCurveHeaderSize + kPointSize * index;
  return {static_cast<int32_t>(LoadU32(p)), static_cast<int32_t>(LoadU32(p + 4))};
}

// ---- CGlyphOutline -----------------------------------------------------------

struct CGlyphOutline::Scale {
  double s = 1.0;
  int fillBits = 1;
  int lineBits = 0;
  // Style bits of the first contour's style change.
  bool firstLineStyle = false;
  bool firstFillStyle1 = false;
  // Added to every move (edges are deltas and do not see it).
  int64_t originX = 0;
  int64_t originY = 0;
};

CGlyphOutline::CGlyphOutline(uint32_t code, const GlyphMetrics* metrics, int32_t fontHeight, const uint8_t* buffer,
                             size_t size)
    : code_(code), fontHeight_(fontHeight), metrics_(metrics != nullptr ? *metrics : GlyphMetrics{}) {
  if (size == 0) return;
  if (buffer == nullptr) ThrowDamaged();
  const std::span<const uint8_t> bytes(buffer, size);
  size_t pos = 0;
  while (pos < size) {
    if (size - pos < kPolygonHeaderSize) ThrowDamaged();
    const uint8_t* header = bytes.data() + pos;
    const uint32_t recordSize = LoadU32(header);
    const uint32_t type = LoadU32(header + 4);
    const PointFx start{static_cast<int32_t>(LoadU32(header + 8)), static_cast<int32_t>(LoadU32(header + 12))};
    if (type != TT_POLYGON_TYPE || recordSize < kPolygonHeaderSize || recordSize > size - pos) ThrowDamaged();

    CGlyphPolygon polygon(recordSize, type, start);
    const size_t end = pos + recordSize;
    size_t at = pos + kPolygonHeaderSize;
    while (at < end) {
      if (end - at < kCurveHeaderSize) ThrowDamaged();
      const uint16_t curveType = LoadU16(bytes.data() + at);
      const uint16_t count = LoadU16(bytes.data() + at + 2);
      // Native outlines hold only these two run types; a spline run needs at
      // least its control point and its end.
      if (curveType != TT_PRIM_LINE && curveType != TT_PRIM_QSPLINE) ThrowDamaged();
      if (count == 0 || (curveType == TT_PRIM_QSPLINE && count < 2)) ThrowDamaged();
      const size_t curveSize = kCurveHeaderSize + kPointSize * count;
      if (curveSize > end - at) ThrowDamaged();
      polygon.AddCurve(CGlyphCurve(bytes.subspan(at, curveSize)));
      at += curveSize;
    }
    polygons_.push_back(std::move(polygon));
    pos = end;
  }
}

int CGlyphOutline::WriteShapeRecords(int advance, int cellHeight, int flags) {
  Scale scale;
  scale.s = swf::kTwipsPerPixel;
  scale.fillBits = 1;
  scale.lineBits = 1;
  scale.firstLineStyle = (flags & kGlyphShapeOutline) != 0;
  scale.firstFillStyle1 = (flags & kGlyphShapeFill) != 0;
  // The shape's origin is the centre of the glyph cell.
  scale.originX = -static_cast<int64_t>(std::trunc(scale.s * advance * 0.5));
  scale.originY = static_cast<int64_t>(std::trunc(scale.s * cellHeight * 0.5));
  return Prepare(scale);
}

int CGlyphOutline::WriteFontGlyphRecords() {
  Scale scale;
  const double height = fontHeight_ == 0 ? kDefaultEmPixels : std::fabs(static_cast<double>(fontHeight_));
  scale.s = kSwfEmSquare / height;
  scale.fillBits = 1;
  scale.lineBits = 0;
  scale.firstLineStyle = true;
  scale.firstFillStyle1 = true;
  return Prepare(scale);
}

int CGlyphOutline::Prepare(const Scale& scale) {
  RecordBits out;
  out.Put(static_cast<uint32_t>(scale.fillBits), 4);
  out.Put(static_cast<uint32_t>(scale.lineBits), 4);

  bool first = true;
  for (const CGlyphPolygon& polygon : polygons_) {
    const OutPoint start = Scaled(polygon.GetStart(), scale.s);
    const int64_t moveX = start.x + scale.originX;
    const int64_t moveY = start.y + scale.originY;
    const int moveBits = std::max(SignedBits(moveX), SignedBits(moveY));
    if (moveBits > kMaxMoveFieldBits) throw SwfOutputError(kMsgSwfRecordTooLarge);

    const bool lineStyle = first && scale.firstLineStyle;
    const bool fillStyle1 = first && scale.firstFillStyle1;
    out.Put(0, 1);  // TypeFlag: non-edge
    out.Put(0, 1);  // StateNewStyles
    out.PutFlag(lineStyle);
    out.PutFlag(fillStyle1);
    out.Put(0, 1);  // StateFillStyle0
    out.Put(1, 1);  // StateMoveTo
    out.Put(static_cast<uint32_t>(moveBits), 5);
    out.PutSigned(moveX, moveBits);
    out.PutSigned(moveY, moveBits);
    if (fillStyle1) out.Put(1, scale.fillBits);
    if (lineStyle && scale.lineBits > 0) out.Put(1, scale.lineBits);

    OutPoint current = start;
    for (const CGlyphCurve& curve : polygon.GetCurves()) {
      const size_t n = curve.GetPointCount();
      if (curve.GetType() == TT_PRIM_LINE) {
        for (size_t i = 0; i < n; ++i) {
          const OutPoint p = Scaled(curve.GetPoint(i), scale.s);
          PutStraightEdge(out, p.x - current.x, p.y - current.y);
          current = p;
        }
        continue;
      }
      // Between two successive control points lies an implied on-curve point
      // at their midpoint (taken before scaling); the last point is on the curve.
      for (size_t i = 0; i + 1 < n; ++i) {
        const PointFx q = curve.GetPoint(i);
        const PointFx next = curve.GetPoint(i + 1);
        PointFx anchorFx = next;
        if (i + 2 < n) {
          anchorFx = {static_cast<int32_t>((static_cast<int64_t>(q.x) + next.x) / 2),
                      static_cast<int32_t>((static_cast<int64_t>(q.y) + next.y) / 2)};
        }
        const OutPoint control = Scaled(q, scale.s);
        const OutPoint anchor = Scaled(anchorFx, scale.s);
        PutCurvedEdge(out, control.x - current.x, control.y - current.y, anchor.x - control.x,
                      anchor.y - control.y);
        current = anchor;
      }
    }
    // Always closed explicitly, even when the contour already ends at its start.
    PutStraightEdge(out, start.x - current.x, start.y - current.y);
    first = false;
  }
  out.Put(0, kStyleChangeFlagBits);  // end record
  records_ = out.Finish();
  return static_cast<int>(records_.size());
}

void CGlyphOutline::WriteRecords(Archive& ar) const { ar.writer().WriteBytes(std::span<const uint8_t>(records_)); }

void CGlyphOutline::Draw(GlyphPathSink& sink, int x, int y) const {
  const int64_t h = metrics_.gmBlackBoxY;
  // Pixels are truncated toward zero; device y runs down from the top of the ink box.
  auto device = [&](PointFx p) {
    return POINT{static_cast<int32_t>(x + p.x / 65536), static_cast<int32_t>(h + y - p.y / 65536)};
  };

  std::vector<POINT> points;
  for (const CGlyphPolygon& polygon : polygons_) {
    sink.MoveTo(device(polygon.GetStart()));
    PointFx current = polygon.GetStart();
    for (const CGlyphCurve& curve : polygon.GetCurves()) {
      const size_t n = curve.GetPointCount();
      points.clear();
      if (curve.GetType() == TT_PRIM_LINE) {
        for (size_t i = 0; i < n; ++i) points.push_back(device(curve.GetPoint(i)));
        sink.PolylineTo(points);
        current = curve.GetPoint(n - 1);
        continue;
      }
      // The exact cubic form of the quadratic run: each piece between implied
      // midpoints gets its control point raised by two thirds.
      points.push_back(device(Interpolate(current, curve.GetPoint(0), 2, 3)));
      for (size_t i = 1; i + 1 < n; ++i) {
        const PointFx a = curve.GetPoint(i - 1);
        const PointFx b = curve.GetPoint(i);
        points.push_back(device(Interpolate(a, b, 1, 6)));
        points.push_back(device(Interpolate(a, b, 1, 2)));
        points.push_back(device(Interpolate(a, b, 5, 6)));
      }
      const PointFx beforeLast = curve.GetPoint(n - 2);
      const PointFx last = curve.GetPoint(n - 1);
      points.push_back(device(Interpolate(beforeLast, last, 1, 3)));
      points.push_back(device(last));
      sink.PolyBezierTo(points);
      current = last;
    }
    sink.LineTo(device(polygon.GetStart()));
  }
}

}  // namespace morva
