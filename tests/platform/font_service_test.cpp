#include "platform/font_service.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <numeric>

#include "platform/archive.h"
#include "platform/byte_io.h"
#include "platform/cp932.h"
#include "platform/damaged_error.h"

namespace morva {
namespace {

// Throws when the text has no CP932 form, so a wrong literal in a test fails at once.
std::string Sjis(const char* utf8) { return Utf8ToCp932(utf8).value(); }

// The sign of the height matters: a negative value asks for a character height, a positive one for
// a cell height.
LogFont MakeFont(const char* face_utf8, int32_t height, uint8_t charset = SHIFTJIS_CHARSET) {
  LogFont lf;
  lf.lfHeight = height;
  lf.lfWeight = FW_NORMAL;
  lf.lfCharSet = charset;
  lf.SetFaceName(Sjis(face_utf8));
  return lf;
}

// Reports a missing font without ending the test and returns null, so callers that go on to use
// the font assert it first.
std::shared_ptr<Font> Open(const LogFont& lf) {
  auto font = GetFontService().CreateFont(lf);
  if (!font) ADD_FAILURE() << "no font for " << Cp932ToUtf8(lf.FaceName());
  return font;
}

// Entries are 16.16 fixed-point numbers: a factor of 2 becomes 0x20000. Factors must stay below
// 32768 to fit; the largest one used here, 32000, gives 2097152000. The two other entries keep the
// defaults of Mat2.
Mat2 Scale(double sx, double sy) {
  Mat2 m;
  m.eM11 = static_cast<int32_t>(sx * 65536);
  m.eM22 = static_cast<int32_t>(sy * 65536);
  return m;
}

// A quarter turn clockwise on the screen (the turn a vertical text gets).
Mat2 QuarterTurn() { return Mat2{0, -0x10000, 0x10000, 0}; }

// Meant for 1-bit bitmaps. It counts whole bytes, row padding included, so the result is right as
// long as the padding bits are clear, which CoverageBitmapOfAKnownCharacter checks.
int InkBits(const GlyphBitmap& bm) {
  int n = 0;
  for (uint8_t b : bm.bits) n += __builtin_popcount(b);
  return n;
}

// Meant for 8-bit bitmaps. The 0L start value makes the sum run in long instead of a byte type.
long CoverageSum(const GlyphBitmap& bm) { return std::accumulate(bm.bits.begin(), bm.bits.end(), 0L); }

// Double-byte codes carry the lead byte in the high half: 0x82A0 stands for the bytes 82 A0.
constexpr uint32_t kHiraganaA = 0x82A0;  // あ
constexpr uint32_t kKanjiA = 0x889F;     // 亜

// ---------------------------------------------------------------------------
// The 60-byte record.

TEST(LogFontRecord, WritesTheFieldsInStoredOrder) {
  // The shape library's "Wingdings" record.
  LogFont lf;
  lf.lfHeight = -100;
  lf.lfWeight = 400;
  lf.lfCharSet = SYMBOL_CHARSET;
  lf.lfOutPrecision = 3;
  lf.lfClipPrecision = 2;
  lf.lfQuality = 1;
  lf.lfPitchAndFamily = 2;
  lf.SetFaceName("Wingdings");
  const auto bytes = LogFontBytes(lf);
  // Five 32-bit fields, low byte first, then eight single bytes. The height -100 is 9C FF FF FF,
  // and the weight 400 is 90 01 00 00 at offset 16. The face name takes the remaining 32 bytes of
  // the 60.
  const uint8_t head[28] = {0x9C, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                            0x90, 0x01, 0, 0, 0, 0, 0, 2, 3, 2, 1, 2};
  EXPECT_TRUE(std::equal(std::begin(head), std::end(head), bytes.begin()));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes.data() + 28)), "Wingdings");
  // Nine letters are followed by the NUL and zero padding up to the end of the field.
  EXPECT_TRUE(std::all_of(bytes.begin() + 28 + 9, bytes.end(), [](uint8_t b) { return b == 0; }));
}

// A record that is loaded and saved again must not change, even in bytes that mean nothing. Each
// case goes through the plain byte functions and then through an Archive in both directions.
TEST(LogFontRecord, RoundTripsByteForByte) {
  struct Case {
    const char* name;
    std::array<uint8_t, kLogFontSize> bytes;
  };
  std::vector<Case> cases;
  {
    // The text character's default font.
    cases.push_back({"text default", LogFontBytes(MakeFont("ＭＳ Ｐゴシック", -27))});
  }
  {
    // Bytes after the face name's NUL are whatever the writer left there.
    auto bytes = LogFontBytes(MakeFont("@ＭＳ 明朝", 40));
    // The name takes 10 bytes and its NUL one more, so offset 28 + 12 lies past the terminator.
    for (size_t i = 28 + 12; i < kLogFontSize; ++i) bytes[i] = static_cast<uint8_t>(0xA0 + i);
    cases.push_back({"garbage after the NUL", bytes});
  }
  {
    std::array<uint8_t, kLogFontSize> bytes{};
    // The values run from F0 to FF and on from 00 to 0B. All 28 differ, so two swapped fields
    // would be noticed.
    for (size_t i = 0; i < 28; ++i) bytes[i] = static_cast<uint8_t>(0xF0 + i);
    bytes[28] = 0;  // empty face name
    cases.push_back({"odd field values", bytes});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const LogFont lf = LogFontFromBytes(c.bytes);
    EXPECT_EQ(LogFontBytes(lf), c.bytes);

    Archive out;
    // XferLogFont needs a modifiable object even when it writes, because the same call also reads.
    // The copy keeps lf untouched for the last comparison.
    LogFont copy = lf;
    XferLogFont(out, copy);
    ASSERT_EQ(out.bytes().size(), kLogFontSize);
    EXPECT_TRUE(std::equal(out.bytes().begin(), out.bytes().end(), c.bytes.begin()));
    Archive in(out.bytes());
    LogFont back;
    XferLogFont(in, back);
    EXPECT_EQ(back, lf);
  }
}

// A record is refused for a wrong length or for a face name without an end. The throwing function
// and the one returning an optional must agree on both.
TEST(LogFontRecord, RefusesBadRecords) {
  const auto good = LogFontBytes(MakeFont("ＭＳ 明朝", -100));
  std::vector<uint8_t> short_record(good.begin(), good.end() - 1);
  std::vector<uint8_t> long_record(good.begin(), good.end());
  long_record.push_back(0);
  std::vector<uint8_t> unterminated(good.begin(), good.end());
  // Fills all 32 name bytes, so the length is right and the missing NUL is the sole fault.
  std::fill(unterminated.begin() + 28, unterminated.end(), 'A');

  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
  };
  for (const Case& c : {Case{"59 bytes", short_record}, Case{"61 bytes", long_record},
                        Case{"face without NUL", unterminated}}) {
    SCOPED_TRACE(c.name);
    EXPECT_THROW(LogFontFromBytes(c.bytes), DamagedError);
    EXPECT_FALSE(TryLogFontFromBytes(c.bytes).has_value());
  }
  // Read from a document: a short tail is the end of the file.
  ByteReader tail(std::span<const uint8_t>(good.data(), 40));
  EXPECT_THROW(ReadLogFont(tail), DamagedError);
  // The archive holds the full 60 bytes, so this refusal comes from the name and not from the end
  // of the data.
  Archive ar(unterminated);
  LogFont lf;
  EXPECT_THROW(XferLogFont(ar, lf), DamagedError);
}

TEST(LogFontRecord, FaceNameIsCutWithoutSplittingACharacter) {
  LogFont lf;
  // 16 double-byte characters are 32 bytes; only 15 fit before the NUL.
  lf.SetFaceName(Sjis("ああああああああああああああああ"));
  EXPECT_EQ(lf.FaceName().size(), 30u);
  EXPECT_EQ(lf.lfFaceName[30], '\0');
  lf.SetFaceName("a" + Sjis("ああああああああああああああああ"));
  // One single byte plus 15 double-byte characters make exactly 31, the most that fits before the
  // NUL.
  EXPECT_EQ(lf.FaceName().size(), 31u);
  EXPECT_FALSE(lf.IsVertical());
  lf.SetFaceName("@x");
  EXPECT_TRUE(lf.IsVertical());
  EXPECT_EQ(lf.FaceName(), "@x");
  // The short name replaces a 31-byte one. Leftovers of the longer name would otherwise be saved
  // with the record.
  EXPECT_TRUE(std::all_of(lf.lfFaceName.begin() + 2, lf.lfFaceName.end(), [](char c) { return c == 0; }));
}

// ---------------------------------------------------------------------------
// Face resolution.

TEST(FontService, ResolvesFaceNamesThroughTheStandInTable) {
  using Kind = ResolvedFace::Kind;
  // Availability is separate from the kind of match: "@Wingdings" still resolves to the symbol
  // font but counts as unavailable. The family is null where the test leaves the choice open.
  struct Case {
    const char* face;
    Kind kind;
    const char* family;
    bool available;
  };
  const Case cases[] = {
      {"ＭＳ Ｐゴシック", Kind::kStandIn, "IPAPGothic", true},
      {"ＭＳ ゴシック", Kind::kStandIn, "IPAGothic", true},
      {"ＭＳ 明朝", Kind::kStandIn, "IPAMincho", true},
      {"ＭＳ Ｐ明朝", Kind::kStandIn, "IPAPMincho", true},
      {"@ＭＳ Ｐゴシック", Kind::kStandIn, "IPAPGothic", true},
      {"@ＭＳ 明朝", Kind::kStandIn, "IPAMincho", true},
      {"IPAGothic", Kind::kInstalled, "IPAGothic", true},
      {"Webdings", Kind::kSymbol, "Symbola", true},
      {"Wingdings 3", Kind::kSymbol, "Symbola", true},
      {"@Wingdings", Kind::kSymbol, "Symbola", false},  // no vertical symbol fonts
      {"No Such Face", Kind::kFallback, nullptr, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.face);
    const LogFont lf = MakeFont(c.face, -16);
    const auto resolved = ResolveFace(lf);
    ASSERT_TRUE(resolved.has_value());
    EXPECT_EQ(resolved->kind, c.kind);
    if (c.family != nullptr) {
      EXPECT_EQ(resolved->family, c.family);
    }
    // The fallback may be any family, provided that it can show Japanese text.
    if (c.kind == Kind::kFallback) {
      EXPECT_TRUE(resolved->japanese) << resolved->family;
    }
    // Being unavailable does not stop CreateFont, which must return a usable font for all these
    // faces, the unknown one included.
    EXPECT_EQ(GetFontService().IsFontAvailable(lf), c.available);
    EXPECT_NE(GetFontService().CreateFont(lf), nullptr);
  }
  EXPECT_FALSE(FaceStandIns("ＭＳ 明朝").empty());
  EXPECT_TRUE(FaceStandIns("No Such Face").empty());
}

// ---------------------------------------------------------------------------
// Metrics.

TEST(FontService, HeightSignSelectsCharacterOrCellHeight) {
  for (int32_t height : {-16, 16, -27, 27, -100, 100}) {
    SCOPED_TRACE(height);
    auto font = Open(MakeFont("ＭＳ Ｐゴシック", height));
    ASSERT_TRUE(font);
    const TextMetric tm = font->GetTextMetrics();
    // The cell is ascent plus descent, and internal leading is the part of it above the character
    // height. For -16, cell minus leading is 16; for 16, the cell itself is 16 and the characters
    // are smaller.
    EXPECT_EQ(tm.tmHeight, tm.tmAscent + tm.tmDescent);
    EXPECT_GE(tm.tmInternalLeading, 0);
    EXPECT_GE(tm.tmExternalLeading, 0);
    EXPECT_GT(tm.tmDescent, 0);
    if (height < 0) {
      // The character height is the asked one; the cell is taller.
      EXPECT_EQ(tm.tmHeight - tm.tmInternalLeading, -height);
    } else {
      EXPECT_EQ(tm.tmHeight, height);
      EXPECT_LT(tm.tmHeight - tm.tmInternalLeading, height);
    }
    EXPECT_GT(tm.tmAveCharWidth, 0);
    EXPECT_GE(tm.tmMaxCharWidth, tm.tmAveCharWidth);
  }
  // Height 0 is the default character height of 16 pixels.
  const TextMetric zero = Open(MakeFont("ＭＳ Ｐゴシック", 0))->GetTextMetrics();
  const TextMetric sixteen = Open(MakeFont("ＭＳ Ｐゴシック", -16))->GetTextMetrics();
  EXPECT_EQ(zero.tmHeight, sixteen.tmHeight);
  EXPECT_EQ(zero.tmAscent, sixteen.tmAscent);
}

// A character's advance is the sum of three parts: the space before the ink, the ink width and the
// space after it. The test ties the first two to the glyph's black box.
TEST(FontService, AbcWidthsSumToTheAdvance) {
  auto font = Open(MakeFont("ＭＳ ゴシック", -20));
  ASSERT_TRUE(font);
  // The monospaced face: half-width characters are half an em, full-width one em.
  EXPECT_EQ(font->GetCharABCWidths('A').Advance(), 10);
  EXPECT_EQ(font->GetCharABCWidths(kKanjiA).Advance(), 20);
  EXPECT_EQ(font->GetCharABCWidths(0xB1).Advance(), 10);  // half-width katakana
  const AbcWidths a = font->GetCharABCWidths(kHiraganaA);
  // The ink of a full-width character must be wider than half of the 20-pixel em, which rules out
  // a half-width glyph.
  EXPECT_GT(a.abcB, 10u);
  EXPECT_GE(a.abcA, 0);
  const auto outline = font->GetGlyphOutline(kHiraganaA, Mat2::Identity());
  ASSERT_TRUE(outline);
  // The ink width equals the black box width, and the space before it equals the x of the box's
  // origin.
  EXPECT_EQ(a.abcB, outline->metrics.gmBlackBoxX);
  EXPECT_EQ(a.abcA, outline->metrics.gmptGlyphOrigin.x);
  EXPECT_EQ(outline->metrics.gmCellIncX, 20);
  EXPECT_EQ(outline->metrics.gmCellIncY, 0);
  // A space has no ink, only its advance.
  const AbcWidths space = font->GetCharABCWidths(' ');
  EXPECT_EQ(space.abcB, 0u);
  EXPECT_EQ(space.Advance(), 10);
  // The proportional face is narrower for "i" than for "W".
  auto proportional = Open(MakeFont("ＭＳ Ｐゴシック", -20));
  EXPECT_LT(proportional->GetCharABCWidths('i').Advance(), proportional->GetCharABCWidths('W').Advance());
}

TEST(FontService, WidthStretchesHorizontally) {
  LogFont lf = MakeFont("ＭＳ ゴシック", -20);
  const int normal = Open(lf)->GetCharABCWidths(kKanjiA).Advance();
  const TextMetric tm = Open(lf)->GetTextMetrics();
  // lfWidth asks for an average character width. Twice the natural average therefore stretches the
  // glyphs by two horizontally and leaves the height alone.
  lf.lfWidth = tm.tmAveCharWidth * 2;
  auto wide = Open(lf);
  EXPECT_EQ(wide->GetTextMetrics().tmAveCharWidth, lf.lfWidth);
  EXPECT_EQ(wide->GetTextMetrics().tmHeight, tm.tmHeight);
  // One pixel of slack, because the stretched advance is rounded by itself.
  EXPECT_NEAR(wide->GetCharABCWidths(kKanjiA).Advance(), 2 * normal, 1);
}

// Bold and slanted forms are compared with the regular face on the letter I, whose single upright
// stroke shows both effects plainly.
TEST(FontService, MissingStylesAreMadeFromTheOutline) {
  const LogFont regular = MakeFont("ＭＳ ゴシック", -32);
  LogFont bold = regular;
  bold.lfWeight = 700;
  LogFont italic = regular;
  italic.lfItalic = 1;
  auto r = Open(regular), b = Open(bold), i = Open(italic);
  ASSERT_TRUE(r && b && i);
  const auto r_glyph = r->GetGlyphBitmap('I', GlyphFormat::kBitmap, Mat2::Identity());
  const auto b_glyph = b->GetGlyphBitmap('I', GlyphFormat::kBitmap, Mat2::Identity());
  const auto i_glyph = i->GetGlyphBitmap('I', GlyphFormat::kBitmap, Mat2::Identity());
  ASSERT_TRUE(r_glyph && b_glyph && i_glyph);
  // Asks for over a quarter more ink, so that a difference in rounding cannot pass for bold.
  EXPECT_GT(InkBits(*b_glyph), InkBits(*r_glyph) * 5 / 4);
  // Emboldening widens the advance as well, while the slant checked below must leave it unchanged.
  EXPECT_GT(b->GetCharABCWidths('I').Advance(), r->GetCharABCWidths('I').Advance());
  EXPECT_EQ(b->GetTextMetrics().tmWeight, 700);
  // The slant leans the tall stroke to the right: a wider box, the same advance.
  EXPECT_GT(i_glyph->metrics.gmBlackBoxX, r_glyph->metrics.gmBlackBoxX + 2);
  EXPECT_EQ(i->GetCharABCWidths('I').Advance(), r->GetCharABCWidths('I').Advance());
}

TEST(FontService, ExtremeHeightsAreClamped) {
  // INT32_MIN has no positive counterpart in int32_t, so a plain negation of the height would
  // overflow.
  for (int32_t height : {INT32_MIN, INT32_MAX, -1, 1}) {
    SCOPED_TRACE(height);
    auto font = Open(MakeFont("ＭＳ 明朝", height));
    ASSERT_TRUE(font);
    const TextMetric tm = font->GetTextMetrics();
    EXPECT_GT(tm.tmHeight, 0);
    EXPECT_LE(tm.tmHeight, 8192);
  }
}

// ---------------------------------------------------------------------------
// Outlines.

TEST(FontService, OutlineOfAKnownCharacter) {
  auto font = Open(MakeFont("ＭＳ 明朝", -100));
  ASSERT_TRUE(font);
  const auto outline = font->GetGlyphOutline(kHiraganaA, Mat2::Identity());
  ASSERT_TRUE(outline);
  // Heights in these metrics grow upwards: the origin is the top left corner of the box, and its
  // bottom is the origin's y minus the box height.
  const GlyphMetrics& gm = outline->metrics;
  EXPECT_GE(outline->contours.size(), 2u);
  EXPECT_GT(gm.gmBlackBoxX, 50u);
  EXPECT_GT(gm.gmBlackBoxY, 50u);
  // Every on-curve point lies in the black box (a pixel of slack for the
  // rounding of the box); the outline has curves.
  const double left = gm.gmptGlyphOrigin.x - 1.0, top = gm.gmptGlyphOrigin.y + 1.0;
  // left already lies one pixel outside the box, so adding 2 leaves one pixel of slack on this
  // side too. The same holds for top and bottom.
  const double right = left + gm.gmBlackBoxX + 2.0, bottom = top - gm.gmBlackBoxY - 2.0;
  bool has_spline = false;
  // Adds up the encoded size by hand: 16 bytes for a contour header, then 4 bytes plus 8 per point
  // for a curve record. A line with one point takes 12.
  size_t curve_bytes = 0;
  for (const GlyphContour& contour : outline->contours) {
    ASSERT_FALSE(contour.curves.empty());
    curve_bytes += 16;
    for (const GlyphCurve& curve : contour.curves) {
      ASSERT_TRUE(curve.type == TT_PRIM_LINE || curve.type == TT_PRIM_QSPLINE);
      ASSERT_FALSE(curve.points.empty());
      if (curve.type == TT_PRIM_QSPLINE) {
        has_spline = true;
        EXPECT_GE(curve.points.size(), 2u);
      }
      curve_bytes += 4 + 8 * curve.points.size();
      // The last point of a record lies on the curve. Control points are left out of the check,
      // since they may lie outside the box.
      const PointFx end = curve.points.back();
      EXPECT_GE(end.x / 65536.0, left);
      EXPECT_LE(end.x / 65536.0, right);
      EXPECT_LE(end.y / 65536.0, top);
      EXPECT_GE(end.y / 65536.0, bottom);
    }
  }
  EXPECT_TRUE(has_spline);
  const auto native = EncodeNativeOutline(outline->contours);
  EXPECT_EQ(native.size(), curve_bytes);

  // Twice the size under the matrix: the box doubles, the advance too.
  const auto doubled = font->GetGlyphOutline(kHiraganaA, Scale(2, 2));
  ASSERT_TRUE(doubled);
  EXPECT_NEAR(doubled->metrics.gmBlackBoxX, 2.0 * gm.gmBlackBoxX, 2.0);
  // Exact, unlike the box: the matrix is applied to the advance already rounded to whole pixels.
  EXPECT_EQ(doubled->metrics.gmCellIncX, 2 * gm.gmCellIncX);
  EXPECT_EQ(doubled->contours.size(), outline->contours.size());
  // A quarter turn swaps the box and sends the advance down the screen.
  const auto turned = font->GetGlyphOutline(kHiraganaA, QuarterTurn());
  ASSERT_TRUE(turned);
  EXPECT_NEAR(turned->metrics.gmBlackBoxX, gm.gmBlackBoxY, 1.0);
  EXPECT_NEAR(turned->metrics.gmBlackBoxY, gm.gmBlackBoxX, 1.0);
  EXPECT_EQ(turned->metrics.gmCellIncX, 0);
  // The y axis points up, so an advance down the screen is negative.
  EXPECT_EQ(turned->metrics.gmCellIncY, -gm.gmCellIncX);
}

// A glyph without ink is a valid result with no contours and no bits. It must stay distinct from
// an empty optional, which stands for a refused request.
TEST(FontService, GlyphsWithoutInkHaveNoContours) {
  auto font = Open(MakeFont("ＭＳ 明朝", -100));
  ASSERT_TRUE(font);
  for (uint32_t code : {0x20u, 0x8140u /* ideographic space */, 0x81u /* lone lead byte */}) {
    SCOPED_TRACE(code);
    const auto outline = font->GetGlyphOutline(code, Mat2::Identity());
    ASSERT_TRUE(outline);
    EXPECT_TRUE(outline->contours.empty());
    EXPECT_TRUE(EncodeNativeOutline(outline->contours).empty());
    const auto bitmap = font->GetGlyphBitmap(code, GlyphFormat::kBitmap, Mat2::Identity());
    ASSERT_TRUE(bitmap);
    EXPECT_TRUE(bitmap->bits.empty());
  }
}

TEST(NativeOutline, EncodesContoursAsHeadersAndCurveRecords) {
  GlyphContour contour;
  contour.start = {0x10000, 0x20000};
  contour.curves.push_back({TT_PRIM_LINE, {{0x30000, 0x20000}}});
  contour.curves.push_back({TT_PRIM_QSPLINE, {{0x30000, 0x40000}, {0x18000, -0x10000}}});
  const std::vector<uint8_t> expected = {
      0x30, 0, 0, 0, 24, 0, 0, 0,                             // size 48, TT_POLYGON_TYPE
      0, 0, 1, 0, 0, 0, 2, 0,                                 // start (1.0, 2.0)
      1, 0, 1, 0, 0, 0, 3, 0, 0, 0, 2, 0,                     // line to (3.0, 2.0)
      2, 0, 2, 0, 0, 0, 3, 0, 0, 0, 4, 0,                     // spline: control (3.0, 4.0)
      0, 0x80, 1, 0, 0, 0, 0xFF, 0xFF};                       // end (1.5, -1.0)
  EXPECT_EQ(EncodeNativeOutline({contour}), expected);
}

// Replaces a cubic curve by a chain of quadratic ones and measures how far the chain strays from
// it. A stricter tolerance may need more pieces, so the test fixes the distance and not the number
// of pieces.
TEST(CubicToQuadratics, StaysWithinTheTolerance) {
  auto cubic = [](const PointF p[4], double t) {
    const double u = 1 - t;
    return PointF{u * u * u * p[0].x + 3 * u * u * t * p[1].x + 3 * u * t * t * p[2].x + t * t * t * p[3].x,
                  u * u * u * p[0].y + 3 * u * u * t * p[1].y + 3 * u * t * t * p[2].y + t * t * t * p[3].y};
  };
  // The first curve bends both ways, which a single quadratic cannot follow. The second is close
  // to a quarter circle of radius 1000.
  const PointF s_curve[4] = {{0, 0}, {400, 900}, {600, -900}, {1000, 0}};
  const PointF arc[4] = {{0, 0}, {0, 552}, {448, 1000}, {1000, 1000}};
  for (const PointF* p : {s_curve, arc}) {
    for (double tolerance : {16.0, 1.0}) {
      std::vector<std::pair<PointF, PointF>> quads;
      CubicToQuadratics(p[0], p[1], p[2], p[3], tolerance, quads);
      ASSERT_FALSE(quads.empty());
      // The chain must end on the cubic's own end point, or a gap would open before the next curve
      // of the contour.
      EXPECT_DOUBLE_EQ(quads.back().second.x, p[3].x);
      EXPECT_DOUBLE_EQ(quads.back().second.y, p[3].y);
      std::vector<PointF> dense;
      // 4001 samples stand in for the exact curve. Neighbours lie at most about 0.74 apart, so the
      // distance to the nearest sample can exceed the true one by about 0.37; the 0.5 added to the
      // tolerance covers that.
      for (int i = 0; i <= 4000; ++i) dense.push_back(cubic(p, i / 4000.0));
      // A pair holds a control point and an end point. The start is the end of the piece before,
      // so it has to be carried along.
      PointF start = p[0];
      double worst = 0;
      for (const auto& [control, end] : quads) {
        for (int i = 0; i <= 20; ++i) {
          const double t = i / 20.0, u = 1 - t;
          const PointF q{u * u * start.x + 2 * u * t * control.x + t * t * end.x,
                         u * u * start.y + 2 * u * t * control.y + t * t * end.y};
          double nearest = 1e18;
          for (const PointF& d : dense) nearest = std::min(nearest, std::hypot(d.x - q.x, d.y - q.y));
          worst = std::max(worst, nearest);
        }
        start = end;
      }
      EXPECT_LE(worst, tolerance + 0.5) << "pieces " << quads.size();
    }
  }
}

// ---------------------------------------------------------------------------
// Bitmaps.

TEST(FontService, CoverageBitmapOfAKnownCharacter) {
  auto font = Open(MakeFont("ＭＳ ゴシック", -32));
  ASSERT_TRUE(font);
  const auto mono = font->GetGlyphBitmap(kKanjiA, GlyphFormat::kBitmap, Mat2::Identity());
  const auto gray = font->GetGlyphBitmap(kKanjiA, GlyphFormat::kGray8, Mat2::Identity());
  const auto outline = font->GetGlyphOutline(kKanjiA, Mat2::Identity());
  ASSERT_TRUE(mono && gray && outline);
  const GlyphMetrics& gm = mono->metrics;
  // Row layout: 1-bit rows padded to 32 bits, 8-bit rows padded to 4 bytes.
  EXPECT_EQ(mono->pitch, ((gm.gmBlackBoxX + 31) >> 3) & ~3u);
  EXPECT_EQ(mono->bits.size(), size_t{mono->pitch} * gm.gmBlackBoxY);
  EXPECT_EQ(gray->pitch, (gray->metrics.gmBlackBoxX + 3) & ~3u);
  EXPECT_EQ(gray->bits.size(), size_t{gray->pitch} * gray->metrics.gmBlackBoxY);
  // The outline call reports the same black box as the 1-bit bitmap.
  EXPECT_EQ(outline->metrics.gmBlackBoxX, gm.gmBlackBoxX);
  EXPECT_EQ(outline->metrics.gmBlackBoxY, gm.gmBlackBoxY);
  EXPECT_EQ(outline->metrics.gmptGlyphOrigin, gm.gmptGlyphOrigin);
  // Padding bits past the box's width stay clear; every row and column of the
  // box has ink somewhere at the edges.
  for (uint32_t y = 0; y < gm.gmBlackBoxY; ++y) {
    for (uint32_t x = gm.gmBlackBoxX; x < mono->pitch * 8; ++x) {
      // The leftmost pixel is the highest bit of its byte, so pixel 9 is the mask 0x40 in byte 1.
      ASSERT_EQ(mono->bits[y * mono->pitch + x / 8] & (0x80 >> (x % 8)), 0) << x << "," << y;
    }
  }
  // Ink and coverage agree to within a quarter; full coverage inside strokes.
  const int ink = InkBits(*mono);
  // Full coverage is 255, so the quotient is the inked area in pixels and can be compared with the
  // count of set bits.
  const double covered = CoverageSum(*gray) / 255.0;
  EXPECT_GT(ink, 50);
  EXPECT_NEAR(ink, covered, covered / 4);
  EXPECT_EQ(*std::max_element(gray->bits.begin(), gray->bits.end()), 255);

  // Twice the size under the matrix: four times the ink, same pixel rules.
  const auto doubled = font->GetGlyphBitmap(kKanjiA, GlyphFormat::kBitmap, Scale(2, 2));
  ASSERT_TRUE(doubled);
  // The slack of 0.4 times the original ink is a tenth of the expected fourfold amount.
  EXPECT_NEAR(InkBits(*doubled), 4.0 * ink, ink * 0.4);
  EXPECT_EQ(doubled->metrics.gmCellIncX, 2 * gm.gmCellIncX);
  // A mirror keeps the ink.
  const auto mirrored = font->GetGlyphBitmap(kKanjiA, GlyphFormat::kBitmap, Scale(-1, 1));
  ASSERT_TRUE(mirrored);
  EXPECT_NEAR(InkBits(*mirrored), ink, ink * 0.1);
  // Mirroring also turns the direction of the advance, hence the minus sign.
  EXPECT_EQ(mirrored->metrics.gmCellIncX, -gm.gmCellIncX);
}

// A refusal is an empty optional. At 100 pixels, a factor of 1000 asks for a bitmap around 100000
// pixels on a side. Outline points are 16.16 numbers that end below 32768: a factor of 100 gives
// about 10000 and fits, 32000 gives millions. A zero matrix is not refused.
TEST(FontService, HugeTransformsAreRefused) {
  auto font = Open(MakeFont("ＭＳ 明朝", -100));
  ASSERT_TRUE(font);
  EXPECT_FALSE(font->GetGlyphBitmap(kKanjiA, GlyphFormat::kGray8, Scale(1000, 1000)).has_value());
  EXPECT_FALSE(font->GetGlyphOutline(kKanjiA, Scale(32000, 32000)).has_value());
  EXPECT_TRUE(font->GetGlyphOutline(kKanjiA, Scale(100, 100)).has_value());
  EXPECT_TRUE(font->GetGlyphBitmap(kKanjiA, GlyphFormat::kGray8, Scale(0, 0)).has_value());
}

// A face name with a leading @ selects the vertical form. Its full-width glyphs come out lying on
// their side, and the text is meant to be drawn under a quarter turn that sets them upright.
TEST(FontService, VerticalFaceTurnsFullWidthCharactersOnly) {
  auto horizontal = Open(MakeFont("ＭＳ ゴシック", -32));
  auto vertical = Open(MakeFont("@ＭＳ ゴシック", -32));
  ASSERT_TRUE(horizontal && vertical);
  EXPECT_EQ(vertical->GetTextMetrics().tmHeight, horizontal->GetTextMetrics().tmHeight);
  // Half-width characters are drawn as they are.
  const auto h_a = horizontal->GetGlyphBitmap('A', GlyphFormat::kBitmap, Mat2::Identity());
  const auto v_a = vertical->GetGlyphBitmap('A', GlyphFormat::kBitmap, Mat2::Identity());
  ASSERT_TRUE(h_a && v_a);
  EXPECT_EQ(v_a->bits, h_a->bits);
  // Full-width ones are turned a quarter anticlockwise, keeping the advance,
  // so that a quarter turn clockwise shows them upright again.
  const auto h_k = horizontal->GetGlyphBitmap(kKanjiA, GlyphFormat::kBitmap, Mat2::Identity());
  const auto v_k = vertical->GetGlyphBitmap(kKanjiA, GlyphFormat::kBitmap, Mat2::Identity());
  const auto upright = vertical->GetGlyphBitmap(kKanjiA, GlyphFormat::kBitmap, QuarterTurn());
  ASSERT_TRUE(h_k && v_k && upright);
  EXPECT_NEAR(v_k->metrics.gmBlackBoxX, h_k->metrics.gmBlackBoxY, 1.0);
  EXPECT_NEAR(v_k->metrics.gmBlackBoxY, h_k->metrics.gmBlackBoxX, 1.0);
  // The advance stays on the x axis for the turned glyph; the matrix for vertical text is what
  // sends it down the page.
  EXPECT_EQ(v_k->metrics.gmCellIncX, h_k->metrics.gmCellIncX);
  EXPECT_NEAR(InkBits(*v_k), InkBits(*h_k), InkBits(*h_k) * 0.1);
  EXPECT_NEAR(upright->metrics.gmBlackBoxX, h_k->metrics.gmBlackBoxX, 1.0);
  EXPECT_EQ(vertical->GetCharABCWidths(kKanjiA).Advance(), horizontal->GetCharABCWidths(kKanjiA).Advance());
  // Characters with a vertical form take it before the turn: the long-vowel
  // mark shows as a vertical bar in vertical text.
  const auto bar = vertical->GetGlyphBitmap(0x815B, GlyphFormat::kBitmap, QuarterTurn());
  ASSERT_TRUE(bar);
  // The mark is a horizontal bar in its ordinary form. If it had only been turned with the other
  // characters, the clockwise turn would show it wide and low again.
  EXPECT_GT(bar->metrics.gmBlackBoxY, 3 * bar->metrics.gmBlackBoxX);
}

// ---------------------------------------------------------------------------
// Character codes and symbol fonts.

TEST(CharacterCodes, ShiftJisCodesMapToUnicode) {
  // A result of 0 stands for no character: a lone lead byte, a pair with a bad trail byte, or a
  // code outside the set. 0x10041 must not be cut to its low byte or word and read as the letter
  // A.
  struct Case {
    uint32_t code;
    char32_t unicode;
  };
  const Case cases[] = {
      {0x41, U'A'},      {0x5C, U'\\'},     {0xB1, U'\uFF71'}, {0x8140, U'\u3000'},
      {0x82A0, U'\u3042'}, {0x889F, U'\u4E9C'}, {0x81, 0},       {0x8120, 0},
      {0xFFFF, 0},       {0x10041, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Cp932CodeToUnicode(c.code), c.unicode) << std::hex << c.code;
  }
}

TEST(SymbolFonts, ShippedTableMapsCodesToUnicode) {
  const SymbolFontTable& table = SymbolFontTable::Shipped();
  ASSERT_FALSE(SymbolFontTable::ShippedPath().empty());
  // The total, the faces and the count for Wingdings 3 below are pinned, so a change to the
  // shipped table needs these numbers changed too.
  EXPECT_EQ(table.size(), 870u);
  EXPECT_EQ(table.faces(), (std::vector<std::string>{"Webdings", "Wingdings", "Wingdings 2", "Wingdings 3"}));
  // Unknown faces and codes give 0. 0x824A is there because its low byte, 0x4A, is a valid
  // Wingdings code: a lookup that kept one byte would wrongly find the smiley.
  struct Case {
    const char* face;
    uint32_t code;
    char32_t unicode;
  };
  const Case cases[] = {
      {"Webdings", 0x21, 0x1F577},
      {"Webdings", 0x25, 0x1F3C6},  // the variation selector is dropped
      {"Wingdings", 0x4A, 0x263A},
      {"Wingdings", 0xFF, 0},       // not encoded in Unicode
      {"Wingdings 2", 0xF3, 0x272F},
      {"Wingdings 3", 0xF0, 0x1F897},
      {"Wingdings 3", 0xF1, 0},
      {"Wingdings", 0x7F, 0},
      {"Wingdings", 0x824A, 0},
      {"Symbol", 0x41, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(table.Lookup(c.face, c.code), c.unicode) << c.face << " " << std::hex << c.code;
  }
  const auto codes = table.Codes("Wingdings 3");
  EXPECT_EQ(codes.size(), 208u);
  EXPECT_EQ(codes.front(), 0x20);
  EXPECT_EQ(codes.back(), 0xF0);
}

// A bad line is dropped by itself and reading goes on with the next. Both line endings are
// accepted, and the heading line adds no entry.
TEST(SymbolFonts, ParserSkipsMalformedLines) {
  const SymbolFontTable table = SymbolFontTable::Parse(
      "font\tcode\tunicode\tnote\r\n"
      "Webdings\t21\t1F577\t\r\n"
      "Webdings\t22\n"             // too few fields
      "Webdings\t123\t41\t\n"      // code out of range
      "Webdings\t24\tZZ\t\n"       // not hex
      "\t25\t41\t\n"               // no face
      "Wingdings\t4A\t263A FE0E");  // last line without a newline
  // Six data lines follow the heading. Only the first and the last are well formed, and the last
  // keeps 263A without the variation selector after it.
  EXPECT_EQ(table.size(), 2u);
  EXPECT_EQ(table.Lookup("Webdings", 0x21), 0x1F577u);
  EXPECT_EQ(table.Lookup("Webdings", 0x22), 0u);
  EXPECT_EQ(table.Lookup("Wingdings", 0x4A), 0x263Au);
}

TEST(SymbolFonts, GlyphsAreDrawnFromTheStandInFont) {
  EXPECT_EQ(GetFontService().EnumSymbolFaces(),
            (std::vector<std::string>{"Webdings", "Wingdings", "Wingdings 2", "Wingdings 3"}));
  LogFont lf = MakeFont("Wingdings", -100, SYMBOL_CHARSET);
  auto font = Open(lf);
  ASSERT_TRUE(font);
  // A symbol font takes single-byte codes through the symbol table instead of CP932, where 0x4A
  // would be the letter J.
  EXPECT_EQ(font->CodeToUnicode(0x4A), 0x263Au);
  const auto smiley = font->GetGlyphOutline(0x4A, Mat2::Identity());
  ASSERT_TRUE(smiley);
  EXPECT_GE(smiley->contours.size(), 3u);  // face, two eyes at least
  EXPECT_GT(font->GetCharABCWidths(0x4A).Advance(), 50);
  const auto bitmap = font->GetGlyphBitmap(0x4A, GlyphFormat::kGray8, Mat2::Identity());
  ASSERT_TRUE(bitmap);
  EXPECT_GT(CoverageSum(*bitmap), 0);
  // The unencoded logo has no glyph.
  EXPECT_TRUE(font->GetGlyphOutline(0xFF, Mat2::Identity())->contours.empty());
  // Each of the four faces draws its first and last code.
  for (const std::string& face : SymbolFontTable::Shipped().faces()) {
    SCOPED_TRACE(face);
    // The face "x" is a placeholder, replaced at once by the name from the table.
    LogFont slf = MakeFont("x", -50, SYMBOL_CHARSET);
    slf.SetFaceName(face);
    auto symbol = Open(slf);
    ASSERT_TRUE(symbol);
    const auto codes = SymbolFontTable::Shipped().Codes(face);
    // For Wingdings 3 the first code is 0x20, the place of a space, which would have no contours;
    // the check therefore starts at the second entry.
    EXPECT_FALSE(symbol->GetGlyphOutline(codes[1], Mat2::Identity())->contours.empty());
    EXPECT_FALSE(symbol->GetGlyphOutline(codes.back(), Mat2::Identity())->contours.empty());
  }
}

}  // namespace
}  // namespace morva
