#include "swf/glyph_outline.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "platform/damaged_error.h"
#include "platform/font_service.h"

namespace morva {
namespace {

using Bytes = std::vector<uint8_t>;

int32_t Fx(double pixels) { return static_cast<int32_t>(pixels * 65536.0); }
PointFx Pt(double x, double y) { return {Fx(x), Fx(y)}; }

GlyphCurve Lines(std::vector<PointFx> points) { return {TT_PRIM_LINE, std::move(points)}; }
GlyphCurve Spline(std::vector<PointFx> points) { return {TT_PRIM_QSPLINE, std::move(points)}; }

CGlyphOutline Outline(const std::vector<GlyphContour>& contours, int32_t fontHeight = -16,
                      const GlyphMetrics* metrics = nullptr) {
  const Bytes native = EncodeNativeOutline(contours);
  return CGlyphOutline(0x41, metrics, fontHeight, native.empty() ? nullptr : native.data(), native.size());
}

// Expected records, written field by field (value, width) and packed here,
// most significant bit first, so the goldens do not depend on the writer's
// own bit packing.
class Fields {
 public:
  Fields& U(uint32_t v, int n) { return Add(v, n); }
  Fields& S(int32_t v, int n) { return Add(static_cast<uint32_t>(v), n); }
  // A style change record: TypeFlag 0, StateNewStyles 0, then the four bits.
  Fields& Style(bool line, bool fill1, int moveBits, int32_t x, int32_t y) {
    U(0, 1).U(0, 1).U(line, 1).U(fill1, 1).U(0, 1).U(1, 1);
    return U(moveBits, 5).S(x, moveBits).S(y, moveBits);
  }
  Fields& Horizontal(int w, int32_t dx) { return U(1, 1).U(1, 1).U(w - 2, 4).U(0, 1).U(0, 1).S(dx, w); }
  Fields& Vertical(int w, int32_t dy) { return U(1, 1).U(1, 1).U(w - 2, 4).U(0, 1).U(1, 1).S(dy, w); }
  Fields& General(int w, int32_t dx, int32_t dy) { return U(1, 1).U(1, 1).U(w - 2, 4).U(1, 1).S(dx, w).S(dy, w); }
  Fields& Curve(int w, int32_t cdx, int32_t cdy, int32_t adx, int32_t ady) {
    return U(1, 1).U(0, 1).U(w - 2, 4).S(cdx, w).S(cdy, w).S(adx, w).S(ady, w);
  }
  Fields& End() { return U(0, 6); }

  Bytes Pack() const {
    Bytes out;
    int used = 0;
    for (const auto& [value, width] : fields_) {
      for (int i = width - 1; i >= 0; --i) {
        if (used % 8 == 0) out.push_back(0);
        if ((value >> i) & 1u) out.back() |= static_cast<uint8_t>(0x80u >> (used % 8));
        ++used;
      }
    }
    return out;
  }

 private:
  Fields& Add(uint32_t v, int n) {
    fields_.emplace_back(n == 32 ? v : (v & ((1u << n) - 1)), n);
    return *this;
  }
  std::vector<std::pair<uint32_t, int>> fields_;
};

// ---- A reader of the shape records, to check what was written parses back.

struct ParsedEdge {
  bool straight = true;
  int numBits = 0;
  int64_t dx = 0, dy = 0;                    // straight
  int64_t cdx = 0, cdy = 0, adx = 0, ady = 0;  // curved
  int64_t EndX() const { return straight ? dx : cdx + adx; }
  int64_t EndY() const { return straight ? dy : cdy + ady; }
};

struct ParsedContour {
  int styleFlags = 0;  // StateLineStyle, StateFillStyle1, StateFillStyle0, StateMoveTo
  int32_t moveX = 0, moveY = 0;
  int fillStyle1 = -1, lineStyle = -1;
  std::vector<ParsedEdge> edges;
};

struct ParsedShape {
  int fillBits = 0, lineBits = 0;
  std::vector<ParsedContour> contours;
};

class BitReader {
 public:
  explicit BitReader(std::span<const uint8_t> bytes) : bytes_(bytes) {}
  uint32_t U(int n) {
    if (bit_ + n > bytes_.size() * 8) throw std::out_of_range("records end early");
    uint32_t v = 0;
    for (int i = 0; i < n; ++i, ++bit_) v = (v << 1) | ((bytes_[bit_ / 8] >> (7 - bit_ % 8)) & 1u);
    return v;
  }
  int32_t S(int n) {
    const uint32_t v = U(n);
    if (n == 0 || n == 32) return static_cast<int32_t>(v);
    return (v >> (n - 1)) & 1u ? static_cast<int32_t>(v | ~((1u << n) - 1)) : static_cast<int32_t>(v);
  }
  size_t bit() const { return bit_; }

 private:
  std::span<const uint8_t> bytes_;
  size_t bit_ = 0;
};

ParsedShape ParseShapeRecords(std::span<const uint8_t> bytes) {
  BitReader in(bytes);
  ParsedShape shape;
  shape.fillBits = static_cast<int>(in.U(4));
  shape.lineBits = static_cast<int>(in.U(4));
  for (;;) {
    if (in.U(1) == 0) {
      const uint32_t flags = in.U(5);
      if (flags == 0) break;
      EXPECT_EQ(flags & 0x10, 0u) << "no new styles inside glyph records";
      EXPECT_NE(flags & 0x01, 0u) << "every contour starts with a move";
      ParsedContour c;
      c.styleFlags = static_cast<int>(flags & 0x0F);
      const int moveBits = static_cast<int>(in.U(5));
      c.moveX = in.S(moveBits);
      c.moveY = in.S(moveBits);
      if (flags & 0x02) in.U(shape.fillBits);
      if (flags & 0x04) c.fillStyle1 = static_cast<int>(in.U(shape.fillBits));
      if (flags & 0x08) c.lineStyle = static_cast<int>(in.U(shape.lineBits));
      shape.contours.push_back(c);
      continue;
    }
    if (shape.contours.empty()) throw std::runtime_error("edge before the first move");
    ParsedEdge e;
    e.straight = in.U(1) == 1;
    e.numBits = static_cast<int>(in.U(4));
    const int w = e.numBits + 2;
    if (e.straight) {
      if (in.U(1) == 1) {
        e.dx = in.S(w);
        e.dy = in.S(w);
      } else if (in.U(1) == 1) {
        e.dy = in.S(w);
      } else {
        e.dx = in.S(w);
      }
    } else {
      e.cdx = in.S(w);
      e.cdy = in.S(w);
      e.adx = in.S(w);
      e.ady = in.S(w);
    }
    shape.contours.back().edges.push_back(e);
  }
  // The records fill their bytes up to the padding, which is zero.
  EXPECT_EQ((in.bit() + 7) / 8, bytes.size());
  while (in.bit() % 8 != 0) EXPECT_EQ(in.U(1), 0u);
  return shape;
}

// Each contour's edges lead back to its move point.
void ExpectClosed(const ParsedShape& shape) {
  for (size_t i = 0; i < shape.contours.size(); ++i) {
    int64_t x = 0, y = 0;
    for (const ParsedEdge& e : shape.contours[i].edges) {
      x += e.EndX();
      y += e.EndY();
    }
    EXPECT_EQ(x, 0) << "contour " << i;
    EXPECT_EQ(y, 0) << "contour " << i;
  }
}

// ---- Golden records for hand-built outlines -----------------------------------

const std::vector<GlyphContour> kSquare = {
    {Pt(0, 0), {Lines({Pt(1, 0), Pt(1, 1), Pt(0, 1), Pt(0, 0)})}},
};
// One spline run of three points (one implied midpoint), then the closing edge.
const std::vector<GlyphContour> kCurved = {
    {Pt(0, 0), {Spline({Pt(2, 4), Pt(6, 4), Pt(8, 0)})}},
};
const std::vector<GlyphContour> kTwoContours = {
    {Pt(0, 0), {Lines({Pt(1, 0), Pt(0, 1)})}},
    {Pt(2, -1), {Lines({Pt(3, -1)})}},
};

enum class Scale { kEm, kTwips };

struct GoldenCase {
  const char* name;
  std::vector<GlyphContour> contours;
  Scale scale;
  int32_t fontHeight;  // EM scale
  int advance, cellHeight, flags;  // twips scale
  Bytes expected;
};

std::vector<GoldenCase> GoldenCases() {
  return {
      {"EmptyEm", {}, Scale::kEm, -16, 0, 0, 0, {0x10, 0x00}},
      {"EmptyTwips", {}, Scale::kTwips, -16, 20, 16, 3, {0x11, 0x00}},
      {"EmptyTwipsNoStyles", {}, Scale::kTwips, -16, 20, 16, 0, {0x11, 0x00}},
      // ΔX = 1 needs three bits (NumBits 1); the closing edge likewise.
      {"UnitLineEm",
       {{Pt(0, 0), {Lines({Pt(1, 0)})}}},
       Scale::kEm,
       -1024,
       0,
       0,
       0,
       {0x10, 0x34, 0x41, 0xC4, 0x38, 0x9C, 0x00}},
      // Scale 64; the square ends at its start, so the closing edge has length 0.
      {"SquareEm", kSquare, Scale::kEm, -16, 0, 0, 0,
       Fields()
           .U(1, 4).U(0, 4)
           .Style(true, true, 2, 0, 0).U(1, 1)
           .Horizontal(8, 64).Vertical(7, -64).Horizontal(7, -64).Vertical(8, 64)
           .Horizontal(3, 0)
           .End().Pack()},
      // A height of 0 is the font's default EM of 16 pixels: the same bytes.
      {"SquareEmHeightZero", kSquare, Scale::kEm, 0, 0, 0, 0,
       Fields()
           .U(1, 4).U(0, 4)
           .Style(true, true, 2, 0, 0).U(1, 1)
           .Horizontal(8, 64).Vertical(7, -64).Horizontal(7, -64).Vertical(8, 64)
           .Horizontal(3, 0)
           .End().Pack()},
      {"SquareTwipsFillOnly", kSquare, Scale::kTwips, -16, 1, 1, kGlyphShapeFill,
       Fields()
           .U(1, 4).U(1, 4)
           .Style(false, true, 5, -10, 10).U(1, 1)
           .Horizontal(6, 20).Vertical(6, -20).Horizontal(6, -20).Vertical(6, 20)
           .Horizontal(3, 0)
           .End().Pack()},
      {"CurvedEm", kCurved, Scale::kEm, -1024, 0, 0, 0,
       Fields()
           .U(1, 4).U(0, 4)
           .Style(true, true, 2, 0, 0).U(1, 1)
           .Curve(3, 2, -4, 2, 0)
           .Curve(4, 2, 0, 2, 4)
           .Horizontal(4, -8)
           .End().Pack()},
      // Advance 20 and cell 16 put the origin at the cell's centre: (-200, 160).
      {"TwoContoursTwips", kTwoContours, Scale::kTwips, -16, 20, 16, kGlyphShapeFill | kGlyphShapeOutline,
       Fields()
           .U(1, 4).U(1, 4)
           .Style(true, true, 9, -200, 160).U(1, 1).U(1, 1)
           .Horizontal(6, 20).General(6, -20, -20).Vertical(6, 20)
           .Style(false, false, 9, -160, 180)
           .Horizontal(6, 20).Horizontal(6, -20)
           .End().Pack()},
      {"TwoContoursEm", kTwoContours, Scale::kEm, -16, 0, 0, 0,
       Fields()
           .U(1, 4).U(0, 4)
           .Style(true, true, 2, 0, 0).U(1, 1)
           .Horizontal(8, 64).General(7, -64, -64).Vertical(8, 64)
           .Style(false, false, 9, 128, 64)
           .Horizontal(8, 64).Horizontal(7, -64)
           .End().Pack()},
  };
}

TEST(GlyphOutlineTest, PreparesGoldenRecords) {
  for (GoldenCase& c : GoldenCases()) {
    SCOPED_TRACE(c.name);
    CGlyphOutline outline = Outline(c.contours, c.fontHeight);
    const int length = c.scale == Scale::kEm ? outline.WriteFontGlyphRecords()
                                             : outline.WriteShapeRecords(c.advance, c.cellHeight, c.flags);
    const auto records = outline.GetRecords();
    EXPECT_EQ(Bytes(records.begin(), records.end()), c.expected);
    EXPECT_EQ(length, static_cast<int>(c.expected.size()));
    Archive ar;
    outline.WriteRecords(ar);
    EXPECT_EQ(ar.bytes(), c.expected);
    ExpectClosed(ParseShapeRecords(records));
  }
}

TEST(GlyphOutlineTest, EachPreparationReplacesTheLast) {
  CGlyphOutline outline = Outline(kSquare);
  outline.WriteShapeRecords(1, 1, 3);
  const Bytes twips(outline.GetRecords().begin(), outline.GetRecords().end());
  const int em = outline.WriteFontGlyphRecords();
  EXPECT_EQ(outline.GetRecordsLength(), em);
  EXPECT_EQ(outline.GetRecords()[0], 0x10);
  EXPECT_EQ(twips[0], 0x11);
}

TEST(GlyphOutlineTest, MovesFollowScaleAndOrigin) {
  struct Case {
    const char* name;
    int32_t fontHeight;
    PointFx start;
    int32_t moveX, moveY;
  };
  const Case cases[] = {
      // Scale 1024 / 16 = 64: six pixels above the baseline is Y = -384.
      {"SixAboveBaseline", -16, Pt(0, 6), 0, -384},
      {"PositiveHeight", 16, Pt(0, 6), 0, -384},
      {"HeightZeroIsDefaultEm", 0, Pt(0, 6), 0, -384},
      // Conversions truncate toward zero on both sides of the axes.
      {"TruncatesTowardZero", -10, Pt(-0.75, 1.5), -76, -153},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CGlyphOutline outline = Outline({{c.start, {Lines({Pt(0, 0)})}}}, c.fontHeight);
    outline.WriteFontGlyphRecords();
    const ParsedShape shape = ParseShapeRecords(outline.GetRecords());
    ASSERT_EQ(shape.contours.size(), 1u);
    EXPECT_EQ(shape.contours[0].moveX, c.moveX);
    EXPECT_EQ(shape.contours[0].moveY, c.moveY);
  }
}

// Deltas beyond the 17 bits an edge field can take are written as several
// edges that add up to the whole; the work buffer grows with them.
TEST(GlyphOutlineTest, SplitsEdgesTooLongForTheirField) {
  const std::vector<GlyphContour> contours = {
      {Pt(0, 0), {Lines({Pt(4000, 0), Pt(4000, -9000)})}},
      {Pt(0, 0), {Spline({Pt(5000, 5000), Pt(10000, 0)})}},
  };
  CGlyphOutline outline = Outline(contours);
  const int length = outline.WriteShapeRecords(0, 0, 3);
  const ParsedShape shape = ParseShapeRecords(outline.GetRecords());
  EXPECT_EQ(length, outline.GetRecordsLength());
  ASSERT_EQ(shape.contours.size(), 2u);
  ExpectClosed(shape);
  for (const ParsedContour& c : shape.contours) {
    for (const ParsedEdge& e : c.edges) EXPECT_LE(e.numBits, 15);
  }
  // 80000 twips across: two pieces of 40000.
  EXPECT_EQ(shape.contours[0].edges[0].dx, 40000);
  EXPECT_EQ(shape.contours[0].edges[1].dx, 40000);
  // The curve is split into halves until it fits, still ending where it did.
  int64_t x = 0, y = 0;
  size_t curves = 0;
  for (const ParsedEdge& e : shape.contours[1].edges) {
    if (e.straight) break;
    ++curves;
    x += e.EndX();
    y += e.EndY();
  }
  EXPECT_GT(curves, 1u);
  EXPECT_EQ(x, 200000);
  EXPECT_EQ(y, 0);
}

// Small contours far from the origin need far more bytes per edge than a
// fixed per-edge estimate gives.
TEST(GlyphOutlineTest, ManyTinyContoursWithLargeCoordinates) {
  std::vector<GlyphContour> contours;
  for (int i = 0; i < 200; ++i) {
    contours.push_back({Pt(30 - i * 0.25, -30), {Lines({Pt(-30, 30 - i * 0.25)})}});
  }
  CGlyphOutline outline = Outline(contours, -1);
  const int length = outline.WriteFontGlyphRecords();
  const ParsedShape shape = ParseShapeRecords(outline.GetRecords());
  EXPECT_EQ(length, outline.GetRecordsLength());
  EXPECT_EQ(shape.contours.size(), 200u);
  ExpectClosed(shape);
}

// ---- Drawing --------------------------------------------------------------------

struct PathCall {
  char kind;  // M, L, P (polyline), B (bezier)
  std::vector<POINT> points;
  bool operator==(const PathCall&) const = default;
};

void PrintTo(const PathCall& c, std::ostream* os) {
  *os << c.kind;
  for (const POINT& p : c.points) *os << " (" << p.x << "," << p.y << ")";
}

class RecordingSink : public GlyphPathSink {
 public:
  void MoveTo(POINT p) override { calls.push_back({'M', {p}}); }
  void LineTo(POINT p) override { calls.push_back({'L', {p}}); }
  void PolylineTo(std::span<const POINT> pts) override { calls.push_back({'P', {pts.begin(), pts.end()}}); }
  void PolyBezierTo(std::span<const POINT> pts) override { calls.push_back({'B', {pts.begin(), pts.end()}}); }
  std::vector<PathCall> calls;
};

TEST(GlyphOutlineTest, DrawsPathsWithExactCubics) {
  GlyphMetrics metrics;
  metrics.gmBlackBoxY = 10;
  struct Case {
    const char* name;
    std::vector<GlyphContour> contours;
    std::vector<PathCall> expected;
  };
  // Device point of (px, py) at (100, 50): (100 + trunc(px), 10 + 50 - trunc(py)).
  const Case cases[] = {
      {"LineRun",
       {{Pt(1.5, 2.75), {Lines({Pt(3, 2.75), Pt(-1.5, -2.5)})}}},
       {{'M', {{101, 58}}}, {'P', {{103, 58}, {99, 62}}}, {'L', {{101, 58}}}}},
      // Two points: one quadratic, one cubic of three points.
      {"TwoPointSpline",
       {{Pt(0, 0), {Spline({Pt(3, 6), Pt(6, 0)})}}},
       {{'M', {{100, 60}}}, {'B', {{102, 56}, {104, 56}, {106, 60}}}, {'L', {{100, 60}}}}},
      // Three points: the inner point gives the 1/6, 1/2 and 5/6 points.
      {"ThreePointSpline",
       {{Pt(0, 0), {Lines({Pt(0, 12)}), Spline({Pt(12, 12), Pt(24, 0), Pt(24, -12)})}}},
       {{'M', {{100, 60}}},
        {'P', {{100, 48}}},
        {'B', {{108, 48}, {114, 50}, {118, 54}, {122, 58}, {124, 64}, {124, 72}}},
        {'L', {{100, 60}}}}},
      {"Empty", {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CGlyphOutline outline = Outline(c.contours, -16, &metrics);
    RecordingSink sink;
    outline.Draw(sink, 100, 50);
    EXPECT_EQ(sink.calls, c.expected);
  }
}

// ---- Bad native buffers -----------------------------------------------------------

Bytes Le32(uint32_t v) { return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)}; }
Bytes Le16(uint16_t v) { return {uint8_t(v), uint8_t(v >> 8)}; }
Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}
Bytes Header(uint32_t size, uint32_t type = TT_POLYGON_TYPE) { return Cat({Le32(size), Le32(type), Le32(0), Le32(0)}); }
Bytes CurveHead(uint16_t type, uint16_t count) { return Cat({Le16(type), Le16(count)}); }
Bytes Points(int n) { return Bytes(8 * n, 0); }

TEST(GlyphOutlineTest, RefusesDamagedNativeBuffers) {
  struct Case {
    const char* name;
    Bytes bytes;
  };
  const Case cases[] = {
      {"ShortHeader", Bytes(15, 0)},
      {"RecordSizeBelowHeader", Header(15)},
      {"RecordSizePastEnd", Cat({Header(36), CurveHead(TT_PRIM_LINE, 1), Points(1)})},
      {"WrongPolygonType", Cat({Header(28, 25), CurveHead(TT_PRIM_LINE, 1), Points(1)})},
      {"UnknownRunType", Cat({Header(28), CurveHead(3, 1), Points(1)})},
      {"RunWithoutPoints", Cat({Header(20), CurveHead(TT_PRIM_LINE, 0)})},
      {"SplineOfOnePoint", Cat({Header(28), CurveHead(TT_PRIM_QSPLINE, 1), Points(1)})},
      {"RunPastItsContour", Cat({Header(28), CurveHead(TT_PRIM_LINE, 2), Points(2)})},
      {"HalfARunHeader", Cat({Header(30), CurveHead(TT_PRIM_LINE, 1), Points(1), Bytes(2, 0)})},
      {"TrailingBytes", Cat({Header(16), Bytes(3, 0)})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each buffer is its own allocation of exactly its size, so a read past
    // it is caught by the address sanitizer.
    EXPECT_THROW(CGlyphOutline(1, nullptr, -16, c.bytes.data(), c.bytes.size()), DamagedError);
  }
  EXPECT_THROW(CGlyphOutline(1, nullptr, -16, nullptr, 8), DamagedError);
}

TEST(GlyphOutlineTest, RefusesEveryTruncationBetweenContours) {
  const Bytes full = EncodeNativeOutline(kTwoContours);
  const size_t firstEnd = 16 + 4 + 16;  // header, run header, two points
  ASSERT_GT(full.size(), firstEnd);
  for (size_t n = 1; n < full.size(); ++n) {
    SCOPED_TRACE(n);
    const Bytes prefix(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(n));
    if (n == firstEnd) {
      EXPECT_EQ(CGlyphOutline(1, nullptr, -16, prefix.data(), n).GetPolygons().size(), 1u);
    } else {
      EXPECT_THROW(CGlyphOutline(1, nullptr, -16, prefix.data(), n), DamagedError);
    }
  }
  EXPECT_EQ(CGlyphOutline(1, nullptr, -16, full.data(), full.size()).GetPolygons().size(), 2u);
}

// ---- A real glyph ------------------------------------------------------------------

TEST(GlyphOutlineTest, RealGlyphsParseBackAndClose) {
  LogFont lf;
  lf.lfHeight = -32;
  lf.lfWeight = FW_NORMAL;
  lf.lfCharSet = SHIFTJIS_CHARSET;
  lf.SetFaceName("IPAGothic");
  const auto face = ResolveFace(lf);
  if (!face || face->family != "IPAGothic") GTEST_SKIP() << "IPAGothic is not installed";
  auto font = GetFontService().CreateFont(lf);
  ASSERT_NE(font, nullptr);

  // 'B' (straight and curved runs, two holes), 'あ' and '亜' in Shift-JIS.
  for (uint32_t code : {0x42u, 0x82A0u, 0x889Fu}) {
    SCOPED_TRACE(code);
    const auto glyph = font->GetGlyphOutline(code, Mat2::Identity());
    ASSERT_TRUE(glyph.has_value());
    ASSERT_FALSE(glyph->contours.empty());
    const Bytes native = EncodeNativeOutline(glyph->contours);
    CGlyphOutline outline(code, &glyph->metrics, lf.lfHeight, native.data(), native.size());
    ASSERT_EQ(outline.GetPolygons().size(), glyph->contours.size());

    size_t expectedEdges = 0;
    for (const GlyphContour& c : glyph->contours) {
      for (const GlyphCurve& run : c.curves) {
        expectedEdges += run.type == TT_PRIM_LINE ? run.points.size() : run.points.size() - 1;
      }
      ++expectedEdges;  // the closing edge
    }

    const AbcWidths abc = font->GetCharABCWidths(code);
    const TextMetric tm = font->GetTextMetrics();
    for (Scale scale : {Scale::kEm, Scale::kTwips}) {
      const int length = scale == Scale::kEm
                             ? outline.WriteFontGlyphRecords()
                             : outline.WriteShapeRecords(abc.Advance(), tm.tmAscent - tm.tmDescent, 3);
      ASSERT_EQ(length, outline.GetRecordsLength());
      const ParsedShape shape = ParseShapeRecords(outline.GetRecords());
      EXPECT_EQ(shape.fillBits, 1);
      EXPECT_EQ(shape.lineBits, scale == Scale::kEm ? 0 : 1);
      ASSERT_EQ(shape.contours.size(), glyph->contours.size());
      EXPECT_EQ(shape.contours[0].fillStyle1, 1);
      size_t edges = 0;
      for (const ParsedContour& c : shape.contours) edges += c.edges.size();
      EXPECT_EQ(edges, expectedEdges);
      ExpectClosed(shape);
      if (scale == Scale::kEm) {
        // On the EM square (1024 / 32 = 32 units a pixel) from the glyph origin.
        for (size_t i = 0; i < shape.contours.size(); ++i) {
          EXPECT_EQ(shape.contours[i].moveX, static_cast<int32_t>(std::trunc(32.0 * glyph->contours[i].start.x / 65536.0)));
          EXPECT_EQ(shape.contours[i].moveY, static_cast<int32_t>(std::trunc(-32.0 * glyph->contours[i].start.y / 65536.0)));
        }
      }
    }

    RecordingSink sink;
    outline.Draw(sink, 0, 0);
    size_t moves = 0;
    for (const PathCall& call : sink.calls) moves += call.kind == 'M';
    EXPECT_EQ(moves, glyph->contours.size());
    EXPECT_EQ(sink.calls.back().kind, 'L');
  }
}

}  // namespace
}  // namespace morva
