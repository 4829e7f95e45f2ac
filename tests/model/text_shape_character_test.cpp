// Text and shape characters with a fake font: layout tables, drawing with
// exact pixels and regions, both document forms with every cut, profile
// defaults, SWF definitions, and TEXT and SHAPE layers drawn in a timeline.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "model/character_library.h"
#include "model/layer.h"
#include "model/shape_character.h"
#include "model/text_character.h"
#include "model/timeline.h"
#include "platform/cp932.h"
#include "platform/damaged_error.h"
#include "platform/profile.h"
#include "swf/swf_definitions.h"

namespace morva {
namespace {

using Bytes = std::vector<uint8_t>;
constexpr COLORREF kWhite = RGB(255, 255, 255);
// A CP932 double-byte code as one number: lead byte 0x82 in the high half, trail byte 0xA0 in the
// low half. The text "\x82\xa0" has to come out of the layout as this single code.
constexpr uint32_t kHiraganaA = 0x82A0;  // あ

// Builds a 16.16 fixed-point pair in which one pixel is 65536, so Px(3, 1) holds {196608, 65536}.
PointFx Px(int x, int y) { return PointFx{x * 65536, y * 65536}; }

// Metrics follow the record's height h = |lfHeight|: ascent 4h/5, descent
// h/5, external leading 2. Every glyph is a solid square of side 4 (6 for
// 'S') whose ink box's top-left corner is at (0, side) from the origin, under
// any matrix; the matrices asked for are recorded.
class FakeFont final : public Font {
 public:
  explicit FakeFont(const LogFont& lf) : lf_(lf) {}
  const LogFont& logfont() const override { return lf_; }
  // The descent is what the ascent leaves, so the two add up to the height even where 4h/5 is cut:
  // height 27 gives 21 and 6. Height 20 gives 16 and 4, and the leading of 2 makes the line step
  // 22.
  TextMetric GetTextMetrics() const override {
    const int32_t h = lf_.lfHeight < 0 ? -lf_.lfHeight : lf_.lfHeight;
    TextMetric tm;
    tm.tmHeight = h;
    tm.tmAscent = h * 4 / 5;
    tm.tmDescent = h - tm.tmAscent;
    tm.tmExternalLeading = 2;
    return tm;
  }
  // Codes outside the table advance by 5; the lone lead byte 0x82 in the layout cases relies on
  // that. A, B and C widths are 1, w - 2 and 1, so they sum to w. An advance below 2 would wrap in
  // the unsigned cast; 'O' with 2 is the smallest that works.
  AbcWidths GetCharABCWidths(uint32_t code) override {
    static const std::map<uint32_t, int32_t> advances = {
        {'A', 10}, {'B', 12}, {'C', 8}, {'O', 2}, {'S', 45}, {kHiraganaA, 20}};
    const auto it = advances.find(code);
    const int32_t w = it == advances.end() ? 5 : it->second;
    return AbcWidths{1, static_cast<uint32_t>(w - 2), 1};
  }
  // The matrix is recorded before the format is checked, so a refused request is recorded as well.
  // The matrix has no effect on the bitmap returned.
  std::optional<GlyphBitmap> GetGlyphBitmap(uint32_t code, GlyphFormat format, const Mat2& m) override {
    asked->push_back(m);
    if (format != GlyphFormat::kBitmap) return std::nullopt;
    const uint32_t side = Side(code);
    GlyphBitmap g;
    g.metrics.gmBlackBoxX = side;
    g.metrics.gmBlackBoxY = side;
    g.metrics.gmptGlyphOrigin = POINT{0, static_cast<int32_t>(side)};
    // Rows are padded to a multiple of four bytes. Sides 4 and 6 both give a pitch of 4: (4 + 31)
    // >> 3 and (6 + 31) >> 3 are each 4.
    g.pitch = ((side + 31) >> 3) & ~3u;
    g.bits.assign(g.pitch * side, 0);
    for (uint32_t y = 0; y < side; ++y) {
      // The leftmost pixel is the top bit of its byte: a row of side 4 becomes 0xF0 and a row of
      // side 6 becomes 0xFC.
      for (uint32_t x = 0; x < side; ++x) g.bits[y * g.pitch + x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
    }
    return g;
  }
  // Corners are pixel positions, not outer edges, so x ends at s - 1 and y starts at 1. For 'S'
  // the path is (0,1), (5,1), (5,6), (0,6). A one-pixel pen along it then stays inside the 6 x 6
  // ink box.
  std::optional<GlyphOutline> GetGlyphOutline(uint32_t code, const Mat2& m) override {
    asked->push_back(m);
    const int s = static_cast<int>(Side(code));
    GlyphOutline out;
    out.metrics.gmBlackBoxX = out.metrics.gmBlackBoxY = static_cast<uint32_t>(s);
    out.metrics.gmptGlyphOrigin = POINT{0, s};
    out.metrics.gmCellIncX = static_cast<int16_t>(GetCharABCWidths(code).Advance());
    // Runs along the border pixels of the ink box.
    GlyphContour c;
    c.start = Px(0, 1);
    c.curves.push_back(GlyphCurve{TT_PRIM_LINE, {Px(s - 1, 1), Px(s - 1, s), Px(0, s)}});
    out.contours.push_back(c);
    return out;
  }
  char32_t CodeToUnicode(uint32_t code) const override { return code; }

  // Not owned. It points at the service's list and is used without a null check, so it must be set
  // before the first glyph is asked for, and the service must outlive any use of the font.
  std::vector<Mat2>* asked = nullptr;

 private:
  static uint32_t Side(uint32_t code) { return code == 'S' ? 6 : 4; }
  LogFont lf_;
};

// Installed for each test; a face named "none" cannot be made.
class FakeService final : public FontService {
 public:
  std::shared_ptr<Font> CreateFont(const LogFont& lf) override {
    // A null font is how the tests reach the path where a character has nothing to measure with.
    // IsFontAvailable refuses the same face, so the two answers agree.
    if (lf.FaceName() == "none") return nullptr;
    auto f = std::make_shared<FakeFont>(lf);
    // Fonts made by one service share one list, so asked.back() is the latest request whichever
    // font received it.
    f->asked = &asked;
    return f;
  }
  bool IsFontAvailable(const LogFont& lf) override { return lf.FaceName() != "none"; }
  std::vector<std::string> EnumSymbolFaces() override { return {}; }
  std::vector<Mat2> asked;
};

// Each test gets a new fixture object, hence an empty profile and an empty list of matrices.
// Characters must be created after SetUp has run, because their constructor reads the profile for
// its defaults.
class CharacterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetFontService(&fonts_);
    // The earlier profile is kept so that TearDown can put it back before profile_ is destroyed.
    // The font service is reset to null instead.
    previous_ = SetProfile(&profile_);
  }
  void TearDown() override {
    SetProfile(previous_);
    SetFontService(nullptr);
  }
  // Fields other than height and face keep the defaults of LogFont. The sign of the height is
  // passed on as given.
  static LogFont Face(const std::string& face, int32_t height) {
    LogFont lf;
    lf.lfHeight = height;
    lf.SetFaceName(face);
    return lf;
  }
  FakeService fonts_;
  MemoryProfile profile_;
  IProfile* previous_ = nullptr;
};

// One laid-out code with its unpacked position; y is the baseline, not the top of the glyph. The
// defaulted comparison lets whole layouts be compared as vectors.
struct Placed {
  uint32_t code;
  int32_t x;
  int32_t y;
  bool operator==(const Placed&) const = default;
};

// Each position is one packed value holding both coordinates, split here by PositionX and
// PositionY. Positions are indexed by the code's index, so the text must hold as many positions as
// codes.
std::vector<Placed> Layout(const CTextCharacter& t) {
  std::vector<Placed> out;
  for (size_t i = 0; i < t.GetCodes().size(); ++i) {
    out.push_back({t.GetCodes()[i], CTextCharacter::PositionX(t.GetPositions()[i]),
                   CTextCharacter::PositionY(t.GetPositions()[i])});
  }
  return out;
}

// ---- Layout -------------------------------------------------------------

TEST_F(CharacterTest, LayoutTable) {
  // Font height 20: ascent 16, descent 4, line height 22.
  struct Case {
    const char* name;
    std::string face;
    std::string text;
    int32_t alignment, letter, line;
    // Line-end codes keep their place in the list but add no width: in "AB\r\nC" both 13 and 10
    // stand at x = 22, the end of the first line.
    std::vector<Placed> placed;
    // The last line counts without leading, so two lines are 22 + 20 = 42 high. A trailing line
    // feed opens a second line and also gives 42, while an empty text is only as high as the
    // ascent, 16.
    SIZE size;
    // Half the size, cut to whole pixels: 33 x 64 gives (16, 32) and 11 x 20 gives (5, 10).
    POINT reg;
  };
  // Alignment works against the widest line: "C" is 8 wide under a line of 22, so it starts at (22
  // - 8) / 2 = 7 when centred and at 14 when set right. In the last case the 22 x 42 block turns
  // about its centre, which shifts positions by -11 + 21 = 10 in x and 11 - 21 = -10 in y.
  const std::vector<Case> cases = {
      {"cr lf", "f", "AB\r\nC", 0, 0, 0,
       {{'A', 0, 16}, {'B', 10, 16}, {13, 22, 16}, {10, 22, 16}, {'C', 0, 38}}, {22, 42}, {11, 21}},
      {"centre", "f", "AB\r\nC", 1, 0, 0,
       {{'A', 0, 16}, {'B', 10, 16}, {13, 22, 16}, {10, 22, 16}, {'C', 7, 38}}, {22, 42}, {11, 21}},
      {"right", "f", "C\nAB", 2, 0, 0, {{'C', 14, 16}, {10, 22, 16}, {'A', 0, 38}, {'B', 10, 38}}, {22, 42}, {11, 21}},
      {"spacings", "f", "AB\nC", 0, 50, 100,
       {{'A', 0, 16}, {'B', 15, 16}, {10, 33, 16}, {'C', 0, 60}}, {33, 64}, {16, 32}},
      {"negative spacing", "f", "AB", 0, -50, 0, {{'A', 0, 16}, {'B', 5, 16}}, {11, 20}, {5, 10}},
      {"double byte", "f", "\x82\xa0" "A", 0, 0, 0, {{kHiraganaA, 0, 16}, {'A', 20, 16}}, {30, 20}, {15, 10}},
      {"lone lead byte", "f", "A\x82", 0, 0, 0, {{'A', 0, 16}, {0x82, 10, 16}}, {15, 20}, {7, 10}},
      {"trailing lf", "f", "A\n", 0, 0, 0, {{'A', 0, 16}, {10, 10, 16}}, {10, 42}, {5, 21}},
      {"empty", "f", "", 0, 0, 0, {}, {0, 16}, {0, 8}},
      // Laid out as 22 x 20, then turned: x - 11 + 10, y + 11 - 10.
      {"vertical", "@f", "AB", 0, 0, 0, {{'A', -1, 17}, {'B', 9, 17}}, {20, 22}, {10, 11}},
      {"vertical two lines", "@f", "AB\nC", 1, 0, 0,
       {{'A', 10, 6}, {'B', 20, 6}, {10, 32, 6}, {'C', 17, 28}}, {42, 22}, {21, 11}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CTextCharacter t;
    t.SetFont(Face(c.face, 20));
    t.SetAlignment(c.alignment);
    t.SetLetterSpacing(c.letter);
    t.SetLineSpacing(c.line);
    t.SetText(c.text);
    EXPECT_EQ(Layout(t), c.placed);
    EXPECT_EQ(t.GetSize().cx, c.size.cx);
    EXPECT_EQ(t.GetSize().cy, c.size.cy);
    EXPECT_EQ(t.GetRegistrationPoint().x, c.reg.x);
    EXPECT_EQ(t.GetRegistrationPoint().y, c.reg.y);
    // The codes must turn back into the bytes they came from, including a double-byte code split
    // into its two bytes and a lead byte that stood alone.
    EXPECT_EQ(t.GetCodeString(), c.text);
  }
}

// The first SetText fills the object, so the empty result at the end shows that a failed font
// clears old codes and sizes. The height is then 0, unlike an empty text with a working font,
// which keeps its ascent.
TEST_F(CharacterTest, TextWithoutAFontIsLeftEmpty) {
  CTextCharacter t;
  t.SetFont(Face("f", 20));
  t.SetText("AB");
  ASSERT_EQ(t.GetCodes().size(), 2u);
  t.SetFont(Face("none", 20));
  t.SetText("AB");
  EXPECT_TRUE(t.GetCodes().empty());
  EXPECT_EQ(t.GetSize().cx, 0);
  EXPECT_EQ(t.GetSize().cy, 0);
}

// The defaults are read when a text is constructed, so each stage changes the profile first and
// then creates a new object: nothing stored, a font record one byte short, and a complete record.
TEST_F(CharacterTest, NewTextsTakeFontAndColourFromTheProfile) {
  {
    CTextCharacter t;
    EXPECT_EQ(t.GetFont(), DefaultTextFont());
    EXPECT_EQ(t.GetFont().lfHeight, -27);
    EXPECT_EQ(Cp932ToUtf8(t.GetFont().FaceName()), "ＭＳ Ｐゴシック");
    EXPECT_EQ(t.GetColor(), 0u);
    EXPECT_EQ(t.GetEditorWidth(), 400);
  }
  const LogFont stored = Face("stored", -33);
  const auto bytes = LogFontBytes(stored);
  Bytes record(bytes.begin(), bytes.end());
  // A value of another length is ignored.
  profile_.WriteBinary(kSectionSettings, kProfileTextFont, Bytes(record.begin(), record.end() - 1));
  // The colour is a separate entry, so it is taken up even though the font record beside it has
  // the wrong length and is ignored.
  profile_.WriteInt(kSectionSettings, kProfileTextColor, static_cast<int32_t>(RGB(1, 2, 3)));
  {
    CTextCharacter t;
    EXPECT_EQ(t.GetFont(), DefaultTextFont());
    EXPECT_EQ(t.GetColor(), RGB(1, 2, 3));
  }
  profile_.WriteBinary(kSectionSettings, kProfileTextFont, record);
  CTextCharacter t;
  EXPECT_EQ(t.GetFont(), stored);
}

// ---- Text drawing ------------------------------------------------------

Dib White(int w, int h) {
  Dib d(w, h);
  d.Fill(kWhite);
  return d;
}

// Copies the block so that two pictures can be compared as a whole with ==, instead of sampling
// single pixels.
Bytes Pixels(const Dib& d) { return Bytes(d.block().begin(), d.block().end()); }

// Right and bottom edges are exclusive, as in other RECTs, so RECT{39, 32, 43, 36} stands for 4 x
// 4 pixels.
Region Boxes(std::initializer_list<RECT> rects) {
  Region r;
  for (const RECT& rc : rects) r.Union(Region(rc));
  return r;
}

TEST_F(CharacterTest, TextDrawsItsGlyphsAtTheirPositions) {
  CTextCharacter t;
  t.SetFont(Face("f", 20));
  t.SetColor(RGB(200, 100, 0));
  t.SetText("AB");  // 22 x 20, registration (11, 10)
  Dib dib = White(120, 80);
  CFrameXForm xf;
  xf.x = 50;
  xf.y = 30;
  t.Draw(dib, xf);
  // Origins (50 - 11, 30 + 6) and (50 - 1, 36); 4 x 4 ink above them.
  const Region expected = Boxes({RECT{39, 32, 43, 36}, RECT{49, 32, 53, 36}});
  EXPECT_EQ(t.GetRegion(), expected);
  EXPECT_EQ(dib.GetPixel(39, 32), RGB(200, 100, 0));
  // The first glyph covers columns 39 to 42, so column 43 is the first one in the gap before 'B'
  // and must keep the background.
  EXPECT_EQ(dib.GetPixel(43, 32), kWhite);
  // Horizontal text at normal scale and without rotation asks the font for plain glyphs.
  EXPECT_EQ(fonts_.asked.back(), Mat2::Identity());

  // Colour change and half opacity: R = 200 * 0.5, G = 100 + 10.
  xf.mulRed = 0.5f;
  xf.addGreen = 10;
  xf.alpha = 128;
  Dib half = White(120, 80);
  t.Draw(half, xf);
  EXPECT_EQ(t.GetRegion(), expected);
  // At alpha 128 the white background contributes 127 to each channel. The text colour, now (100,
  // 110, 0), adds 50, 55 and 0, which gives (177, 182, 127). The region does not change, because
  // it depends on the glyph shapes and not on colour or opacity.
  EXPECT_EQ(half.GetPixel(40, 33), RGB(127 + 50, 127 + 55, 127));
}

TEST_F(CharacterTest, TextDrawsNothingWhenInvisible) {
  CTextCharacter t;
  t.SetFont(Face("f", 20));
  t.SetText("AB");
  Dib first = White(80, 60);
  CFrameXForm xf;
  xf.x = 30;
  xf.y = 30;
  t.Draw(first, xf);
  ASSERT_FALSE(t.GetRegion().IsEmpty());
  // Each entry switches off one thing in an otherwise visible transform. The lambdas capture
  // nothing, which lets them convert to plain function pointers.
  const std::vector<std::pair<const char*, void (*)(CFrameXForm&)>> cases = {
      {"alpha 0", [](CFrameXForm& f) { f.alpha = 0; }},
      {"hidden", [](CFrameXForm& f) { f.hidden = 1; }},
      {"x scale 0", [](CFrameXForm& f) { f.scaleX = 0; }},
      {"y scale 0", [](CFrameXForm& f) { f.scaleY = 0; }},
  };
  for (const auto& [name, change] : cases) {
    SCOPED_TRACE(name);
    CFrameXForm off = xf;
    change(off);
    Dib dib = White(80, 60);
    // Drawing visibly first gives the text a region again. Without this step the region would
    // still be empty from the previous case, and the check would not show that the invisible draw
    // clears it.
    t.Draw(first, xf);
    t.Draw(dib, off);
    EXPECT_TRUE(t.GetRegion().IsEmpty());
    EXPECT_EQ(Pixels(dib), Pixels(White(80, 60)));
  }
}

TEST_F(CharacterTest, OverlappingGlyphsAreBlendedOnce) {
  CTextCharacter t;
  t.SetFont(Face("f", 20));
  t.SetColor(RGB(0, 0, 0));
  t.SetText("OO");  // advance 2: the 4-pixel glyphs overlap by 2
  Dib dib = White(40, 40);
  CFrameXForm xf;
  xf.x = 10;
  xf.y = 10;
  xf.alpha = 128;
  t.Draw(dib, xf);
  const RECT box = t.GetRegion().BoundingBox();
  // The second glyph starts 2 pixels after the first and is 4 wide, so the row spans 2 + 4 = 6
  // pixels.
  ASSERT_EQ(box.right - box.left, 6);
  const COLORREF once = RGB(127, 127, 127);
  // White under half-opaque black becomes 127. Blending the glyphs one after the other would
  // darken the two shared columns again, to about 63.
  for (int x = box.left; x < box.right; ++x) EXPECT_EQ(dib.GetPixel(x, box.top), once) << x;
}

TEST_F(CharacterTest, VerticalTextIsTurnedAQuarterTurn) {
  CTextCharacter t;
  t.SetFont(Face("@f", 20));
  t.SetText("A");
  Dib dib = White(60, 60);
  CFrameXForm xf;
  xf.x = 30;
  xf.y = 30;
  t.Draw(dib, xf);
  // The font is asked for glyphs turned a quarter turn clockwise on the
  // stage; the single-precision degree factor leaves sin just below 1.
  EXPECT_EQ(fonts_.asked.back(), (Mat2{0, -0xFFFF, 0xFFFF, 0}));
  // 4 x 4 = 16 pixels. The fake font ignores the matrix, so this checks only that the glyph is
  // drawn whole; the turn itself is checked through the matrix asked for.
  EXPECT_EQ(t.GetRegion().PixelCount(), 16);
}

TEST_F(CharacterTest, BuildRegionBlendsAndCutsToBothPictures) {
  CTextCharacter t;
  MonoBitmap glyphs(8, 4);
  // All bits are in row 1: a run of three columns, then two single ones. The glyph bitmap is 8
  // wide and the picture 6, so column 7 has nowhere to go.
  for (int x : {0, 1, 2, 5, 7}) glyphs.Set(x, 1);
  Dib dib = White(6, 4);
  t.BuildRegion(dib.bits(), &dib.header(), glyphs, RGB(10, 20, 30), 256, RECT{-5, -5, 100, 100});
  // Column 7 lies outside the 6-pixel picture; runs end at the cut edge.
  EXPECT_EQ(t.GetRegion(), Boxes({RECT{0, 1, 3, 2}, RECT{5, 1, 6, 2}}));
  EXPECT_EQ(dib.GetPixel(5, 1), RGB(10, 20, 30));
  EXPECT_EQ(dib.GetPixel(3, 1), kWhite);
  // A rectangle with left equal to right holds no pixels. The region from the call before must be
  // replaced by an empty one, not kept.
  t.BuildRegion(dib.bits(), &dib.header(), glyphs, RGB(0, 0, 0), 256, RECT{3, 0, 3, 4});
  EXPECT_TRUE(t.GetRegion().IsEmpty());
}

// ---- Shape ---------------------------------------------------------------

TEST_F(CharacterTest, ShapeMeasuresItsGlyph) {
  CShapeCharacter s;
  EXPECT_EQ(s.GetFont(), DefaultShapeFont());
  EXPECT_EQ(Cp932ToUtf8(s.GetFont().FaceName()), "ＭＳ 明朝");
  s.SetGlyph('S');  // advance 45, height 100
  EXPECT_EQ(s.GetCode(), uint32_t{'S'});
  EXPECT_EQ(s.GetSize().cx, 45);
  EXPECT_EQ(s.GetSize().cy, 100);
  EXPECT_EQ(s.GetRegistrationPoint().x, 22);
  EXPECT_EQ(s.GetRegistrationPoint().y, 50);
  EXPECT_EQ(s.GetAscent(), 80);
  // The bounds are relative to the registration point: left is -22, from 45 / 2 cut to 22, and
  // bottom is 100 - 50 = 50.
  const RECT b = s.GetBounds();
  EXPECT_EQ(b.left, -22);
  EXPECT_EQ(b.bottom, 50);

  // The shape still holds 'S' from above, so code 0 and width 0 show that SetGlyph clears the old
  // glyph when no font can be made.
  s.SetFont(Face("none", -100));
  s.SetGlyph('S');
  EXPECT_EQ(s.GetCode(), 0u);
  EXPECT_EQ(s.GetSize().cx, 0);
}

TEST_F(CharacterTest, ShapePenWidthAndSwitches) {
  CShapeCharacter s;
  s.SetLineWidth(3);
  struct Case {
    // The pen follows the larger scale without its sign, in thousandths, and is cut to whole
    // pixels. With line width 3, 2000 gives 6, -1500 gives 4.5 and so 4, and 200 gives 0.6 and so
    // 0.
    int32_t sx, sy;
    int pen;
  } cases[] = {{2000, 500, 6}, {1000, 1000, 3}, {-1500, 100, 4}, {100, 200, 0}};
  for (const Case& c : cases) {
    CFrameXForm xf;
    xf.scaleX = c.sx;
    xf.scaleY = c.sy;
    EXPECT_EQ(s.GetPenWidth(xf), c.pen) << c.sx << " " << c.sy;
  }
  // Outline is bit 1 and fill is bit 2. A new shape has both on, and switching the line off leaves
  // 2.
  EXPECT_EQ(s.GetStyleFlags(), 3);
  s.SetLineOn(false);
  EXPECT_EQ(s.GetStyleFlags(), 2);
  s.SetName("sh");
  s.SetGlyph('S');
  // With the outline off, the line colour is reported as transparent instead of as RGB values.
  EXPECT_EQ(s.GetPropertyText(),
            "名　前: sh\r\n種　類: シェープ\r\nサイズ: 幅　 = 45\r\n　　　  高さ = 100(pixel)\r\n"
            "塗つぶし: R=255 G=0 B=0\r\n線の色: 透明\r\n");
}

TEST_F(CharacterTest, ShapeDrawsFillAndOutline) {
  CShapeCharacter s;
  s.SetGlyph('S');
  CFrameXForm xf;
  xf.x = 100;
  xf.y = 60;
  // Origin (-22 + 100, 30 + 60); the 6 x 6 ink above it.
  const Region box(RECT{78, 84, 84, 90});
  // The edge is sampled at the corner (78, 84), the inside at (80, 86). With both switches on the
  // corner shows the line colour, so the outline lies over the fill.
  struct Case {
    bool line, fill;
    COLORREF edge, inside;
  } cases[] = {
      {true, true, CShapeCharacter::kDefaultLineColor, CShapeCharacter::kDefaultFillColor},
      {false, true, CShapeCharacter::kDefaultFillColor, CShapeCharacter::kDefaultFillColor},
      {true, false, CShapeCharacter::kDefaultLineColor, kWhite},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.line << c.fill);
    s.SetLineOn(c.line);
    s.SetFillOn(c.fill);
    Dib dib = White(200, 120);
    s.Draw(dib, xf);
    EXPECT_EQ(dib.GetPixel(78, 84), c.edge);
    EXPECT_EQ(dib.GetPixel(80, 86), c.inside);
    EXPECT_EQ(dib.GetPixel(84, 86), kWhite);
    if (c.fill) {
      EXPECT_EQ(s.GetRegion(), box);
    } else {
      // Outline alone covers a ring one pixel thick: 6 x 6 less the inner 4 x 4 is 36 - 16 = 20
      // pixels.
      EXPECT_EQ(s.GetRegion().PixelCount(), 20);
    }
  }
  xf.scaleY = 0;
  Dib dib = White(200, 120);
  s.Draw(dib, xf);
  EXPECT_TRUE(s.GetRegion().IsEmpty());
  EXPECT_EQ(Pixels(dib), Pixels(White(200, 120)));
}

// ---- Document forms ----------------------------------------------------

template <typename T>
Bytes Store(T& c) {
  Archive ar;
  c.Serialize(ar);
  return ar.TakeBytes();
}

// Objects are compared by the bytes they store, so the helper needs nothing from T but a default
// constructor and Serialize. The cuts run from no bytes at all to one byte short; each must throw
// and leave the stored form as it was.
template <typename T>
void ExpectRoundTripAndEveryCutRefused(T& original) {
  const Bytes bytes = Store(original);
  T copy;
  Archive in(bytes);
  copy.Serialize(in);
  EXPECT_EQ(Store(copy), bytes);
  const Bytes before = Store(copy);
  for (size_t cut = 0; cut < bytes.size(); ++cut) {
    Archive part(std::span<const uint8_t>(bytes.data(), cut));
    EXPECT_THROW(copy.Serialize(part), DamagedError) << cut;
    EXPECT_EQ(Store(copy), before) << cut;
  }
}

TEST_F(CharacterTest, DocumentFormsRoundTripAndRefuseEveryCut) {
  CTextCharacter t;
  t.SetName("\x83\x65\x83\x4c\x83\x58\x83\x67");  // テキスト
  t.SetFont(Face("@f", 20));
  t.SetAlignment(1);
  t.SetLetterSpacing(-20);
  t.SetLineSpacing(30);
  t.SetColor(RGB(1, 2, 3));
  t.SetEditorWidth(321);
  t.SetText("\x82\xa0" "AB\r\nC");
  ExpectRoundTripAndEveryCutRefused(t);

  CShapeCharacter s;
  s.SetName("shape");
  s.SetLineWidth(7);
  s.SetFillOn(false);
  s.SetFillColor(RGB(9, 8, 7));
  s.SetGlyph('S');
  ExpectRoundTripAndEveryCutRefused(s);

  // Through the library, so the factory makes both kinds.
  CCharacterLibrary lib;
  // The library takes ownership of what is added, so it is given copies of the two characters
  // built above.
  auto t2 = std::make_unique<CTextCharacter>();
  t2->CopyFrom(t);
  auto s2 = std::make_unique<CShapeCharacter>();
  s2->CopyFrom(s);
  lib.Add(std::move(t2));
  lib.Add(std::move(s2));
  Archive out;
  lib.Serialize(out);
  const Bytes libBytes = out.TakeBytes();
  CCharacterLibrary loaded;
  Archive in(libBytes);
  loaded.Serialize(in);
  Archive again;
  loaded.Serialize(again);
  EXPECT_EQ(again.TakeBytes(), libBytes);
}

TEST_F(CharacterTest, TextWithCodesAndPositionsOfDifferentCountsIsRefused) {
  CTextCharacter t;
  t.SetFont(Face("f", 20));
  t.SetText("AB");
  // The damaged record is made from a valid one: the code list stays at two entries while the
  // position list drops to one.
  Bytes bytes = Store(t);
  // The positions' u16 count follows the code count and the two codes.
  const Bytes codes = {2, 0, 0, 0, 'A', 0, 0, 0, 'B', 0, 0, 0};
  const auto at = std::search(bytes.begin(), bytes.end(), codes.begin(), codes.end());
  ASSERT_NE(at, bytes.end());
  const size_t positions = static_cast<size_t>(at - bytes.begin()) + codes.size();
  ASSERT_EQ(bytes[positions], 2);
  // The count is lowered and one four-byte position is removed with it, so the bytes after the
  // list stay aligned. The loader then meets a readable record whose only error is that the two
  // counts differ.
  bytes[positions] = 1;
  bytes.erase(bytes.begin() + static_cast<std::ptrdiff_t>(positions) + 2,
              bytes.begin() + static_cast<std::ptrdiff_t>(positions) + 6);
  CTextCharacter loaded;
  const Bytes before = Store(loaded);
  Archive in(bytes);
  EXPECT_THROW(loaded.Serialize(in), DamagedError);
  EXPECT_EQ(Store(loaded), before);
}

TEST_F(CharacterTest, TextPropertyTextAndCopy) {
  CTextCharacter t;
  t.SetName("txt");
  t.SetFont(Face("f", -20));
  t.SetColor(RGB(1, 2, 3));
  t.SetText("AB\r\nC");
  // The font height of -20 is shown without its sign, and the count of 5 includes the carriage
  // return and the line feed.
  EXPECT_EQ(t.GetPropertyText(),
            "名　前: txt\r\n種　類: テキスト\r\nサイズ: 幅　 = 22\r\n　　　  高さ = 42(pixel)\r\n"
            "書　体: f\r\n　　　  サイズ = 20(pixel)\r\n文字数: 5\r\n表示色: R=1 G=2 B=3\r\n");
  CTextCharacter other;
  other.SetFont(Face("f", 20));
  other.SetText("C");
  // The copy replaces the text; it never doubles it.
  other.CopyFrom(t);
  EXPECT_EQ(other.GetCodeString(), "AB\r\nC");
  EXPECT_EQ(other.GetPositions(), t.GetPositions());
}

// ---- SWF -----------------------------------------------------------------

TEST_F(CharacterTest, SwfDefinitions) {
  CShapeCharacter s;
  s.SetGlyph('S');
  Archive shape;
  EXPECT_EQ(s.WriteSwfShape(7, shape), 1);
  const Bytes sb = shape.TakeBytes();
  // A SWF tag starts with a 16-bit word, its type in the upper ten bits. In the long form a 32-bit
  // length follows, so the character id is at bytes 6 and 7 and at least 8 bytes are needed before
  // they are read.
  ASSERT_GE(sb.size(), 8u);
  EXPECT_EQ((sb[0] | sb[1] << 8) >> 6, 2);  // DefineShape
  EXPECT_EQ(sb[6] | sb[7] << 8, 7);

  CTextCharacter t;
  t.SetFont(Face("f", 20));
  t.SetText("AB");
  Archive none;
  // A null font tag and a tag for another face are both refused. Both attempts share one archive,
  // which must still be empty afterwards.
  EXPECT_FALSE(t.WriteSwfText(9, nullptr, none));
  CSwfDefineFont2Tag other(Face("g", 20));
  EXPECT_FALSE(t.WriteSwfText(9, &other, none));
  EXPECT_TRUE(none.bytes().empty());
  CSwfDefineFont2Tag font(t.GetFont());
  // The tag gets the glyphs of this very text and an id of its own before the text definition is
  // written against it.
  font.AddTextGlyphs(t.GetCodeString());
  font.id = 3;
  Archive text;
  EXPECT_TRUE(t.WriteSwfText(9, &font, text));
  const Bytes tb = text.TakeBytes();
  ASSERT_GE(tb.size(), 8u);
  EXPECT_EQ((tb[0] | tb[1] << 8) >> 6, 11);  // DefineText
  EXPECT_EQ(tb[6] | tb[7] << 8, 9);
}

// ---- Layers in a timeline -------------------------------------------------

TEST_F(CharacterTest, TextAndShapeLayersDrawInATimeline) {
  CCharacterLibrary lib;
  auto text = std::make_unique<CTextCharacter>();
  text->SetFont(Face("f", 20));
  text->SetColor(RGB(0, 0, 255));
  text->SetText("AB");
  auto shape = std::make_unique<CShapeCharacter>();
  // Without an outline the sampled pixel can only have the fill colour.
  shape->SetLineOn(false);
  shape->SetGlyph('S');
  const int32_t textId = lib.Add(std::move(text));
  const int32_t shapeId = lib.Add(std::move(shape));
  CTimeline scene;
  scene.SetLibrary(&lib);
  // Adds one layer with a single key at frame 0. Positions 50, 30 and 100, 60 are those of the
  // drawing tests above, so pixels (40, 33) and (80, 86) again fall inside the 'A' and the 'S'.
  auto place = [&](int32_t id, int x, int y) {
    auto layer = std::make_unique<CLayer>();
    layer->SetCharacterId(id);
    CFrameXForm at;
    at.x = x;
    at.y = y;
    layer->AddKeyFrame(&at, 0, kNoGuideParam);
    scene.InsertLayer(std::move(layer));
  };
  place(textId, 50, 30);
  place(shapeId, 100, 60);
  Dib dib = White(200, 120);
  scene.SetCurrentFrame(0);
  scene.DrawFrame(dib, 1000, false, false);
  EXPECT_EQ(dib.GetPixel(40, 33), RGB(0, 0, 255));
  EXPECT_EQ(dib.GetPixel(80, 86), CShapeCharacter::kDefaultFillColor);
  EXPECT_TRUE(scene.GetRegion().Contains(40, 33));
  EXPECT_TRUE(scene.GetRegion().Contains(80, 86));
  EXPECT_GE(scene.LayerFromPoint(80, 86), 0);
  EXPECT_GE(scene.LayerFromPoint(40, 33), 0);
  EXPECT_NE(scene.LayerFromPoint(80, 86), scene.LayerFromPoint(40, 33));
  // A negative index means that no layer was drawn at the point; layer numbers themselves start at
  // 0.
  EXPECT_LT(scene.LayerFromPoint(150, 10), 0);
}

}  // namespace
}  // namespace morva
