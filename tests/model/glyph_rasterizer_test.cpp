#include "model/glyph_rasterizer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "platform/cp932.h"
#include "support/cpu_clock.h"

namespace morva {
namespace {

constexpr COLORREF kBack = RGB(255, 255, 255);
constexpr COLORREF kFill = RGB(200, 10, 20);   // 'F'
constexpr COLORREF kLine = RGB(30, 150, 40);   // 'L'

// Quarter turn anticlockwise in glyph space (y up).
constexpr Mat2 kQuarterTurn{0, 0x10000, -0x10000, 0};

PointFx Fx(double x, double y) {
  return PointFx{static_cast<int32_t>(std::lround(x * 65536)), static_cast<int32_t>(std::lround(y * 65536))};
}

GlyphContour Polygon(std::vector<PointFx> points) {
  GlyphContour c;
  c.start = points.front();
  c.curves.push_back(GlyphCurve{TT_PRIM_LINE, std::vector<PointFx>(points.begin() + 1, points.end())});
  return c;
}

// A glyph drawn by hand: its 1-bit ink as rows of '#' and '.', the top-left
// corner of its ink box relative to the origin (y up), and its outline.
struct FakeGlyph {
  std::vector<std::string> rows;
  int origin_x = 0;
  int origin_y = 0;
  std::vector<GlyphContour> contours;
};

class FakeFont final : public Font {
 public:
  void Add(uint32_t code, FakeGlyph g, const Mat2& m = Mat2::Identity()) { glyphs_[{code, Key(m)}] = std::move(g); }

  const LogFont& logfont() const override { return lf_; }
  TextMetric GetTextMetrics() const override { return {}; }
  AbcWidths GetCharABCWidths(uint32_t) override { return {}; }
  std::optional<GlyphBitmap> GetGlyphBitmap(uint32_t code, GlyphFormat format, const Mat2& m) override {
    asked.push_back(m);
    if (format != GlyphFormat::kBitmap) return std::nullopt;
    GlyphBitmap out;
    const FakeGlyph* g = Find(code, m);
    out.metrics = Metrics(g);
    out.pitch = ((out.metrics.gmBlackBoxX + 31) >> 3) & ~3u;
    if (g == nullptr || g->rows.empty()) return out;
    out.bits.assign(out.pitch * out.metrics.gmBlackBoxY, 0);
    for (size_t y = 0; y < g->rows.size(); ++y) {
      for (size_t x = 0; x < g->rows[y].size(); ++x) {
        if (g->rows[y][x] == '#') out.bits[y * out.pitch + x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
      }
    }
    return out;
  }
  std::optional<GlyphOutline> GetGlyphOutline(uint32_t code, const Mat2& m) override {
    asked.push_back(m);
    const FakeGlyph* g = Find(code, m);
    GlyphOutline out;
    out.metrics = Metrics(g);
    if (g != nullptr) out.contours = g->contours;
    return out;
  }
  char32_t CodeToUnicode(uint32_t code) const override { return code; }

  std::vector<Mat2> asked;

 private:
  using MatKey = std::tuple<int32_t, int32_t, int32_t, int32_t>;
  static MatKey Key(const Mat2& m) { return {m.eM11, m.eM12, m.eM21, m.eM22}; }
  const FakeGlyph* Find(uint32_t code, const Mat2& m) const {
    auto it = glyphs_.find({code, Key(m)});
    return it == glyphs_.end() ? nullptr : &it->second;
  }
  static GlyphMetrics Metrics(const FakeGlyph* g) {
    GlyphMetrics gm;
    gm.gmBlackBoxX = 1;  // what a glyph without ink reports
    gm.gmBlackBoxY = 1;
    if (g != nullptr && !g->rows.empty()) {
      gm.gmBlackBoxX = static_cast<uint32_t>(g->rows[0].size());
      gm.gmBlackBoxY = static_cast<uint32_t>(g->rows.size());
      gm.gmptGlyphOrigin = POINT{g->origin_x, g->origin_y};
    }
    return gm;
  }

  LogFont lf_;
  std::map<std::pair<uint32_t, MatKey>, FakeGlyph> glyphs_;
};

// 'A': a small letter, no outline.
FakeGlyph LetterA() { return {{".##.", "#..#", "####", "#..#"}, 1, 3, {}}; }

// 'B': a 6 x 6 block whose outline runs along the border pixels of its box.
FakeGlyph Block() {
  return {std::vector<std::string>(6, "######"), 0, 6, {Polygon({Fx(0, 1), Fx(5, 1), Fx(5, 6), Fx(0, 6)})}};
}

FakeFont MakeFont() {
  FakeFont f;
  f.Add('A', LetterA());
  // The same letter as the font gives it under a quarter turn: its own ink
  // and its own box.
  f.Add('A', {{"##.", "..#", "###", "..#"}, -3, 1, {}}, kQuarterTurn);
  f.Add('B', Block());
  // Outline points between whole pixels are cut toward zero, also below 0.
  f.Add('C', {std::vector<std::string>(6, "######"),
              0,
              6,
              {Polygon({Fx(0.9, 1.5), Fx(5.99, 1.2), Fx(5.5, 6.7), Fx(-0.7, 6.0)})}});
  // Spline runs whose control points lie on the box border trace the same
  // square as 'B'.
  GlyphContour curved;
  curved.start = Fx(0, 1);
  curved.curves = {GlyphCurve{TT_PRIM_QSPLINE, {Fx(2, 1), Fx(4, 1), Fx(5, 1)}},
                   GlyphCurve{TT_PRIM_LINE, {Fx(5, 6)}},
                   GlyphCurve{TT_PRIM_QSPLINE, {Fx(2, 6), Fx(0, 6)}}};
  f.Add('D', {std::vector<std::string>(6, "######"), 0, 6, {curved}});
  f.Add('P', {{"#"}, 0, 1, {}});
  // Ink but no outline.
  f.Add('N', {{"##"}, 0, 1, {}});
  return f;
}

// The DIB as text: '.' background, 'F' fill, 'L' line, '?' anything else.
std::vector<std::string> Picture(const Dib& d) {
  std::vector<std::string> rows;
  for (int y = 0; y < d.height(); ++y) {
    std::string row;
    for (int x = 0; x < d.width(); ++x) {
      const COLORREF c = d.GetPixel(x, y);
      row += c == kBack ? '.' : c == kFill ? 'F' : c == kLine ? 'L' : '?';
    }
    rows.push_back(row);
  }
  return rows;
}

std::vector<std::string> Picture(const MonoBitmap& m) {
  std::vector<std::string> rows;
  for (int y = 0; y < m.height(); ++y) {
    std::string row;
    for (int x = 0; x < m.width(); ++x) row += m.Test(x, y) ? '#' : '.';
    rows.push_back(row);
  }
  return rows;
}

// The pixels that differ from `before`, as a region.
Region Changed(const Dib& before, const Dib& after) {
  Region r;
  for (int y = 0; y < after.height(); ++y) {
    for (int x = 0; x < after.width(); ++x) {
      if (before.GetPixel(x, y) != after.GetPixel(x, y)) r.AddRun(y, x, x + 1);
    }
  }
  return r;
}

struct ShapeCase {
  const char* name;
  uint32_t code;
  int x, y;
  int fill, outline, line_width;
  Mat2 matrix;
  std::vector<std::string> expected;
};

void CheckShapeCase(const ShapeCase& c) {
  SCOPED_TRACE(c.name);
  FakeFont font = MakeFont();
  const int w = static_cast<int>(c.expected[0].size()), h = static_cast<int>(c.expected.size());
  Dib dib(w, h);
  dib.Fill(kBack);
  const Dib before = dib;
  CGlyphRasterizer r(GlyphDC{&font}, &c.matrix, c.line_width, kLine, kFill, c.fill, c.outline, 256);
  EXPECT_EQ(r.Render(dib.bits(), &dib.header(), c.code, c.x, c.y), 1);
  EXPECT_EQ(Picture(dib), c.expected);
  // The coverage is exactly the drawn pixels.
  EXPECT_EQ(r.coverage(), Changed(before, dib));
  for (const Mat2& m : font.asked) EXPECT_EQ(m, c.matrix);
}

TEST(CGlyphRasterizer, FillPlacesTheInkBoxAtTheOriginAndClipsToTheDib) {
  const ShapeCase cases[] = {
      {"inside", 'A', 2, 4, 1, 0, 1, Mat2{},
       {"........", "....FF..", "...F..F.", "...FFFF.", "...F..F.", "........"}},
      {"past the top-left corner", 'A', -2, 2, 1, 0, 1, Mat2{},
       {"..F.....", "FFF.....", "..F.....", "........", "........", "........"}},
      {"past the bottom-right corner", 'A', 5, 7, 1, 0, 1, Mat2{},
       {"........", "........", "........", "........", ".......F", "......F."}},
      {"wholly outside", 'A', 20, 4, 1, 0, 1, Mat2{},
       {"........", "........", "........", "........", "........", "........"}},
      {"turned: the glyph and box the font gives for the matrix", 'A', 4, 2, 1, 0, 1, kQuarterTurn,
       {"........", ".FF.....", "...F....", ".FFF....", "...F....", "........"}},
  };
  for (const auto& c : cases) CheckShapeCase(c);
}

TEST(CGlyphRasterizer, OutlineStrokesOverTheFill) {
  const std::vector<std::string> pen1 = {
      "..........", "..........", "..........", "...LLLLLL.", "...LFFFFL.", "...LFFFFL.",
      "...LFFFFL.", "...LFFFFL.", "...LLLLLL.", "..........", "..........", ".........."};
  const std::vector<std::string> pen1_no_fill = {
      "..........", "..........", "..........", "...LLLLLL.", "...L....L.", "...L....L.",
      "...L....L.", "...L....L.", "...LLLLLL.", "..........", "..........", ".........."};
  const ShapeCase cases[] = {
      {"pen 1", 'B', 3, 9, 1, 1, 1, Mat2{}, pen1},
      {"pen 0 draws one pixel wide", 'B', 3, 9, 1, 1, 0, Mat2{}, pen1},
      {"a negative pen acts as 0", 'B', 3, 9, 1, 1, -5, Mat2{}, pen1},
      {"outline only", 'B', 3, 9, 0, 1, 1, Mat2{}, pen1_no_fill},
      {"fractional points cut toward zero", 'C', 3, 9, 0, 1, 1, Mat2{}, pen1_no_fill},
      {"spline runs", 'D', 3, 9, 0, 1, 1, Mat2{}, pen1_no_fill},
      {"pen 2",
       'B',
       3,
       9,
       1,
       1,
       2,
       Mat2{},
       {"..........", "..........", "..LLLLLLL.", "..LLLLLLL.", "..LLFFFLL.", "..LLFFFLL.", "..LLFFFLL.",
        "..LLLLLLL.", "..LLLLLLL.", "..........", "..........", ".........."}},
      {"pen 3",
       'B',
       3,
       9,
       1,
       1,
       3,
       Mat2{},
       {"..........", "..........", "..LLLLLLLL", "..LLLLLLLL", "..LLLLLLLL", "..LLLFFLLL", "..LLLFFLLL",
        "..LLLLLLLL", "..LLLLLLLL", "..LLLLLLLL", "..........", ".........."}},
      {"pen 2 past the left edge",
       'B',
       -4,
       6,
       1,
       1,
       2,
       Mat2{},
       {"LL........", "LL........", "LL........", "LL........", "LL........", "LL........", "..........",
        "..........", "..........", "..........", "..........", ".........."}},
  };
  for (const auto& c : cases) CheckShapeCase(c);
}

TEST(CGlyphRasterizer, OpacityBlendsEachChannel) {
  struct Case {
    int alpha;
    COLORREF back, color, expected;
  } cases[] = {
      {128, RGB(255, 255, 255), RGB(0, 0, 0), RGB(127, 127, 127)},
      {64, RGB(10, 20, 30), RGB(200, 100, 50), RGB(57, 40, 34)},
      // 255 is already a blend: the colour loses a little.
      {255, RGB(0, 0, 0), RGB(255, 255, 255), RGB(254, 254, 254)},
      {256, RGB(9, 9, 9), RGB(1, 2, 3), RGB(1, 2, 3)},
      {300, RGB(9, 9, 9), RGB(1, 2, 3), RGB(1, 2, 3)},
      {0, RGB(9, 8, 7), RGB(1, 2, 3), RGB(9, 8, 7)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.alpha);
    for (int outline : {0, 1}) {
      FakeFont font = MakeFont();
      font.Add('P', {{"#"}, 0, 1, {Polygon({Fx(0, 1), Fx(0, 1)})}});
      Dib dib(3, 3);
      dib.Fill(c.back);
      const Mat2 m;
      CGlyphRasterizer r(GlyphDC{&font}, &m, 1, c.color, c.color, 1, outline, c.alpha);
      ASSERT_EQ(r.Render(dib.bits(), &dib.header(), 'P', 1, 2), 1);
      EXPECT_EQ(dib.GetPixel(1, 1), c.expected);
      EXPECT_EQ(dib.GetPixel(0, 1), c.back);
      // Drawn at any opacity, the pixel belongs to the coverage.
      EXPECT_EQ(r.coverage(), Region(RECT{1, 1, 2, 2}));
    }
  }
}

TEST(CGlyphRasterizer, RefusalsLeaveTheDibAndAnEmptyCoverage) {
  FakeFont font = MakeFont();
  Dib dib(8, 8);
  dib.Fill(kBack);
  const Mat2 m;
  CGlyphRasterizer r(GlyphDC{&font}, &m, 1, kLine, kFill, 1, 1, 256);
  ASSERT_EQ(r.Render(dib.bits(), &dib.header(), 'B', 0, 7), 1);
  ASSERT_FALSE(r.coverage().IsEmpty());
  const Dib drawn = dib;

  EXPECT_EQ(r.Render(dib.bits(), &dib.header(), 'Z', 0, 7), 0) << "a code the font lacks";
  EXPECT_TRUE(r.coverage().IsEmpty());
  EXPECT_EQ(r.Render(dib.bits(), &dib.header(), 'N', 0, 7), 0) << "ink without an outline";
  EXPECT_TRUE(r.coverage().IsEmpty());

  BITMAPINFOHEADER h32 = dib.header();
  h32.biBitCount = 32;
  EXPECT_EQ(r.Render(dib.bits(), &h32, 'B', 0, 7), 0);
  EXPECT_EQ(r.Render(nullptr, &dib.header(), 'B', 0, 7), 0);

  CGlyphRasterizer huge(GlyphDC{&font}, &m, 1 << 30, kLine, kFill, 1, 1, 256);
  EXPECT_EQ(huge.Render(dib.bits(), &dib.header(), 'B', 0, 7), 0) << "a pen too wide to stroke";
  EXPECT_TRUE(huge.coverage().IsEmpty());

  CGlyphRasterizer none(GlyphDC{&font}, &m, 1, kLine, kFill, 0, 0, 256);
  EXPECT_EQ(none.Render(dib.bits(), &dib.header(), 'B', 0, 7), 1) << "neither fill nor outline";
  EXPECT_TRUE(none.coverage().IsEmpty());

  // A space: no ink, nothing drawn, also in text mode.
  FakeFont spaced = MakeFont();
  spaced.Add(' ', {{}, 0, 0, {}});
  CGlyphRasterizer fill_only(GlyphDC{&spaced}, &m, 1, kLine, kFill, 1, 0, 256);
  EXPECT_EQ(fill_only.Render(dib.bits(), &dib.header(), ' ', 0, 7), 0);
  MonoBitmap mono(8, 8);
  CGlyphRasterizer text(GlyphDC{&spaced, &mono}, &m, kFill, 256);
  RECT out{};
  EXPECT_EQ(text.RenderText(RECT{0, 0, 8, 8}, ' ', 0, 7, &out), 0);
  EXPECT_EQ(mono.CountSet(), 0);

  EXPECT_EQ(dib, drawn);
}

TEST(CGlyphRasterizer, TextModeOrsTheWholeInkBoxAndReportsItCutToTheClip) {
  struct Case {
    const char* name;
    RECT clip;
    int x, y;
    int result;
    RECT drawn;
    std::vector<std::string> expected;
  } cases[] = {
      {"inside", {0, 0, 10, 6}, 2, 4, 1, {3, 1, 7, 5},
       {"..........", "....##....", "...#..#...", "...####...", "...#..#...", ".........."}},
      {"the clip's corner is the origin's frame", {2, 1, 9, 6}, 0, 3, 1, {3, 1, 7, 5},
       {"..........", "....##....", "...#..#...", "...####...", "...#..#...", ".........."}},
      {"past the clip the box is still written", {0, 0, 5, 3}, 2, 4, 1, {3, 1, 5, 3},
       {"..........", "....##....", "...#..#...", "...####...", "...#..#...", ".........."}},
      {"missing the clip draws nothing", {0, 0, 3, 6}, 2, 4, 0, {},
       {"..........", "..........", "..........", "..........", "..........", ".........."}},
      {"past the bitmap's corner", {0, 0, 10, 6}, -2, 2, 1, {0, 0, 3, 3},
       {"..#.......", "###.......", "..#.......", "..........", "..........", ".........."}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeFont font = MakeFont();
    MonoBitmap mono(10, 6);
    const Mat2 m;
    CGlyphRasterizer r(GlyphDC{&font, &mono}, &m, kFill, 128);
    EXPECT_EQ(r.outline(), 0);
    EXPECT_EQ(r.fill(), 1);
    EXPECT_EQ(r.fillColor(), kFill);
    EXPECT_EQ(r.alpha(), 128);
    RECT drawn{};
    EXPECT_EQ(r.RenderText(c.clip, 'A', c.x, c.y, &drawn), c.result);
    EXPECT_EQ(drawn, c.drawn);
    EXPECT_EQ(Picture(mono), c.expected);
  }
}

TEST(CGlyphRasterizer, TextModeKeepsBitsAlreadySetAndUsesTheMatrix) {
  FakeFont font = MakeFont();
  MonoBitmap mono(10, 6);
  CGlyphRasterizer plain(GlyphDC{&font, &mono}, nullptr, kFill, 256);
  RECT drawn{};
  // No matrix means the identity.
  ASSERT_EQ(plain.RenderText(RECT{0, 0, 10, 6}, 'A', 2, 4, &drawn), 1);
  const Mat2 turn = kQuarterTurn;
  CGlyphRasterizer turned(GlyphDC{&font, &mono}, &turn, kFill, 256);
  ASSERT_EQ(turned.RenderText(RECT{0, 0, 10, 6}, 'A', 9, 2, &drawn), 1);
  EXPECT_EQ(drawn, (RECT{6, 1, 9, 5}));
  EXPECT_EQ(Picture(mono),
            (std::vector<std::string>{"..........", "....####..", "...#..#.#.", "...######.", "...#..#.#.",
                                      ".........."}));
}

TEST(CGlyphRasterizer, CreateGlyphBitmapPadsRowsToWholeWords) {
  const uint8_t rows[8] = {};
  struct Case {
    uint16_t width;
    int32_t bm_width, bm_width_bytes;
  } cases[] = {{1, 32, 4}, {32, 32, 4}, {33, 64, 8}, {100, 128, 16}};
  for (const auto& c : cases) {
    const MonoBitmapInfo info = CGlyphRasterizer::CreateGlyphBitmap(rows, c.width, 2);
    EXPECT_EQ(info.bmWidth, c.bm_width) << c.width;
    EXPECT_EQ(info.bmWidthBytes, c.bm_width_bytes) << c.width;
    EXPECT_EQ(info.bmHeight, 2);
    EXPECT_EQ(info.bmPlanes, 1);
    EXPECT_EQ(info.bmBitsPixel, 1);
    EXPECT_EQ(info.bmBits, rows);
  }
}

TEST(StrokePolyline, PenWidthCoversThatManyPixelsAcrossALine) {
  struct Case {
    int pen;
    std::vector<std::string> expected;
  } cases[] = {
      {1, {"........", "........", "........", "..####..", "........", "........", "........"}},
      {2, {"........", "........", ".#####..", ".#####..", "........", "........", "........"}},
      {3, {"........", "........", ".######.", ".######.", ".######.", "........", "........"}},
      {4, {"........", ".#####..", "#######.", "#######.", ".#####..", "........", "........"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pen);
    MonoBitmap m(8, 7);
    const PointF line[] = {{2, 3}, {5, 3}};
    StrokePolyline(m, line, c.pen);
    EXPECT_EQ(Picture(m), c.expected);
  }
}

TEST(StrokePolyline, ThinDiagonalIsConnected) {
  MonoBitmap m(6, 4);
  const PointF line[] = {{0, 0}, {5, 3}};
  StrokePolyline(m, line, 1);
  EXPECT_EQ(Picture(m), (std::vector<std::string>{"#.....", ".##...", "...##.", ".....#"}));
}

// The pen as it has always been applied: every pixel of the map whose
// centre lies within half the pen of some segment.
MonoBitmap StrokeEverywhere(int w, int h, const std::vector<PointF>& points, int pen) {
  MonoBitmap m(w, h);
  const double r = pen / 2.0, centre = pen % 2 == 0 ? 0.5 : 0.0;
  for (size_t i = 0; i < points.size(); ++i) {
    const PointF a = points[i == 0 ? 0 : i - 1], b = points[i];
    const double vx = b.x - a.x, vy = b.y - a.y, len2 = vx * vx + vy * vy;
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        const double px = x + centre - a.x, py = y + centre - a.y;
        const double t = std::clamp(len2 > 0 ? (px * vx + py * vy) / len2 : 0, 0.0, 1.0);
        const double ex = px - t * vx, ey = py - t * vy;
        if (ex * ex + ey * ey < r * r) m.Set(x, y);
      }
    }
  }
  return m;
}

// Wide pens search each row only across the segment's own span, and only
// inside the clip: the pixels are exactly those of the whole-box search.
TEST(StrokePolyline, WidePensSetExactlyThePixelsOfTheWholeBoxSearch) {
  uint32_t seed = 7;
  auto next = [&](int range) {
    seed = seed * 1664525u + 1013904223u;
    return static_cast<double>((seed >> 8) % static_cast<uint32_t>(range * 64)) / 64.0 - range / 4.0;
  };
  for (int run = 0; run < 200; ++run) {
    SCOPED_TRACE(run);
    const int pen = 2 + run % 23;
    std::vector<PointF> points(1 + run % 5);
    for (PointF& p : points) p = PointF{next(60), next(50)};
    if (run % 7 == 0) points.push_back(PointF{points.back().x, points.back().y + 13});  // vertical
    if (run % 11 == 0) points.push_back(PointF{points.back().x + 9, points.back().y});  // horizontal
    const MonoBitmap want = StrokeEverywhere(48, 40, points, pen);
    MonoBitmap got(48, 40);
    StrokePolyline(got, points, pen);
    ASSERT_EQ(Picture(got), Picture(want));
    const RECT clip{5, 7, 30, 21};
    MonoBitmap clipped(48, 40);
    StrokePolyline(clipped, points, pen, &clip);
    for (int y = 0; y < 40; ++y) {
      for (int x = 0; x < 48; ++x) {
        const bool inside = x >= clip.left && x < clip.right && y >= clip.top && y < clip.bottom;
        ASSERT_EQ(clipped.Test(x, y), inside && want.Test(x, y)) << x << "," << y;
      }
    }
  }
}

// A fuzzed shape: a glyph outlined with a pen of thousands of pixels on a
// small picture. Only what can reach the picture is stroked.
TEST(CGlyphRasterizer, AWidePenCostsOnlyWhatReachesThePicture) {
  LogFont lf;
  lf.lfHeight = -60;
  lf.lfWeight = FW_NORMAL;
  lf.lfCharSet = SHIFTJIS_CHARSET;
  lf.SetFaceName(Utf8ToCp932("ＭＳ 明朝").value());
  std::shared_ptr<Font> font = GetFontService().CreateFont(lf);
  ASSERT_NE(font, nullptr);
  const Mat2 m = Mat2::Identity();
  const uint32_t code = 0x88A4;  // 愛
  Dib dib(64, 64);
  dib.Fill(kBack);
  const morva_test::ThreadCpuTimer cpu;
  CGlyphRasterizer r(GlyphDC{font.get()}, &m, 3900, kLine, kFill, 1, 1, 256);
  ASSERT_EQ(r.Render(dib.bits(), &dib.header(), code, 10, 50), 1);
  const double ms = cpu.ElapsedMs();
  // The pen covers the whole picture.
  EXPECT_EQ(r.coverage().PixelCount(), 64 * 64);
  EXPECT_EQ(dib.GetPixel(0, 0), kLine);
  // Processor time: measured 53 ms here; over 4x margin.
  EXPECT_LT(ms, 3000);
}

// One real glyph from an installed Japanese font, turned and stroked.
TEST(CGlyphRasterizer, RealGlyphDrawsOnlyInsideItsBoxAndCoversWhatItDraws) {
  LogFont lf;
  lf.lfHeight = -40;
  lf.lfWeight = FW_NORMAL;
  lf.lfCharSet = SHIFTJIS_CHARSET;
  lf.SetFaceName(Utf8ToCp932("ＭＳ 明朝").value());
  std::shared_ptr<Font> font = GetFontService().CreateFont(lf);
  ASSERT_NE(font, nullptr);
  const double a = 30 * 0.017453292519943295;
  Mat2 m;
  m.eM11 = static_cast<int32_t>(std::cos(-a) * 65536);
  m.eM12 = static_cast<int32_t>(std::sin(-a) * 65536);
  m.eM21 = static_cast<int32_t>(-std::sin(-a) * 65536);
  m.eM22 = static_cast<int32_t>(std::cos(-a) * 65536);
  const uint32_t code = 0x88A4;  // 愛

  const std::optional<GlyphBitmap> ink = font->GetGlyphBitmap(code, GlyphFormat::kBitmap, m);
  ASSERT_TRUE(ink.has_value());
  ASSERT_FALSE(ink->bits.empty());
  const GlyphMetrics& gm = ink->metrics;
  int64_t ink_pixels = 0;
  for (uint32_t y = 0; y < gm.gmBlackBoxY; ++y) {
    for (uint32_t x = 0; x < gm.gmBlackBoxX; ++x) ink_pixels += (ink->bits[y * ink->pitch + x / 8] >> (7 - x % 8)) & 1;
  }

  const int ox = 30, oy = 50, pen = 2;
  for (int outline : {0, 1}) {
    SCOPED_TRACE(outline);
    Dib dib(100, 100);
    dib.Fill(kBack);
    const Dib before = dib;
    CGlyphRasterizer r(GlyphDC{font.get()}, &m, pen, kLine, kFill, 1, outline, 256);
    ASSERT_EQ(r.Render(dib.bits(), &dib.header(), code, ox, oy), 1);
    const Region changed = Changed(before, dib);
    EXPECT_EQ(r.coverage(), changed);
    const int grow = outline ? pen : 0;
    const RECT box{ox + gm.gmptGlyphOrigin.x - grow, oy - gm.gmptGlyphOrigin.y - grow,
                   ox + gm.gmptGlyphOrigin.x + static_cast<int32_t>(gm.gmBlackBoxX) + grow + (outline ? 1 : 0),
                   oy - gm.gmptGlyphOrigin.y + static_cast<int32_t>(gm.gmBlackBoxY) + grow + (outline ? 1 : 0)};
    const RECT bound = changed.BoundingBox();
    EXPECT_GE(bound.left, box.left);
    EXPECT_GE(bound.top, box.top);
    EXPECT_LE(bound.right, box.right);
    EXPECT_LE(bound.bottom, box.bottom);
    int64_t fill_pixels = 0, line_pixels = 0;
    for (int y = 0; y < dib.height(); ++y) {
      for (int x = 0; x < dib.width(); ++x) {
        fill_pixels += dib.GetPixel(x, y) == kFill;
        line_pixels += dib.GetPixel(x, y) == kLine;
      }
    }
    if (outline) {
      // The stroke hides part of the ink and adds pixels around it.
      EXPECT_GT(line_pixels, 0);
      EXPECT_LT(fill_pixels, ink_pixels);
      EXPECT_GT(changed.PixelCount(), ink_pixels);
    } else {
      EXPECT_EQ(fill_pixels, ink_pixels);
      EXPECT_EQ(changed.PixelCount(), ink_pixels);
    }
  }
}

}  // namespace
}  // namespace morva
