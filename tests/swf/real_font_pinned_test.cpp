// Pins what the installed IPA Gothic font gives the program for a few
// characters, horizontally and vertically: advances, ink, outline contours
// and SWF edge records, coverage sums, and the glyphs a font definition
// collects. The font comes with the Debian package the set-up installs, so a
// change here means our font handling changed (or the package did).
#include <gtest/gtest.h>

#include <numeric>
#include <string>

#include "platform/cp932.h"
#include "platform/font_service.h"
#include "swf/glyph_outline.h"
#include "swf/swf_definitions.h"

namespace morva {
namespace {

LogFont Face(const char* face_utf8, int32_t height) {
  LogFont lf;
  lf.lfHeight = height;
  lf.lfWeight = 400;
  lf.lfCharSet = 128;  // Shift-JIS
  lf.SetFaceName(*Utf8ToCp932(face_utf8));
  return lf;
}

uint32_t Code(const char* utf8) {
  const std::string s = *Utf8ToCp932(utf8);
  return s.size() == 2 ? (uint32_t(uint8_t(s[0])) << 8) | uint8_t(s[1]) : uint8_t(s[0]);
}

struct Pinned {
  const char* face;
  const char* ch;
  int32_t advance;
  uint32_t ink_width;
  uint32_t ink_height;
  size_t contours;
  int font_record_bytes;
  uint64_t coverage_sum;
};

class RealFont : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!GetFontService().IsFontAvailable(Face("IPAGothic", -32))) GTEST_SKIP() << "IPAGothic is not installed";
  }
};

TEST_F(RealFont, GlyphsOfIpaGothicArePinned) {
  const Pinned cases[] = {
      // face, character, advance, ink w, ink h, contours, edge record bytes, coverage sum
      {"ＭＳ ゴシック", "A", 16, 14, 22, 2, 41, 30898},
      {"ＭＳ ゴシック", "あ", 32, 26, 26, 3, 215, 58395},
      {"ＭＳ ゴシック", "漢", 32, 29, 30, 7, 203, 81953},
      // Vertical: full-width glyphs turn a quarter; the long vowel mark takes
      // its vertical form first, so it lies flat again after the turn.
      {"@ＭＳ ゴシック", "あ", 32, 26, 26, 3, 215, 58398},
      {"@ＭＳ ゴシック", "ー", 32, 26, 2, 1, 15, 17076},
  };
  for (const Pinned& c : cases) {
    SCOPED_TRACE(std::string(c.face) + " " + c.ch);
    auto font = GetFontService().CreateFont(Face(c.face, -32));
    ASSERT_NE(font, nullptr);
    const uint32_t code = Code(c.ch);
    const AbcWidths abc = font->GetCharABCWidths(code);
    const auto outline = font->GetGlyphOutline(code, Mat2::Identity());
    ASSERT_TRUE(outline.has_value());
    const auto gray = font->GetGlyphBitmap(code, GlyphFormat::kGray8, Mat2::Identity());
    ASSERT_TRUE(gray.has_value());
    const uint64_t sum = std::accumulate(gray->bits.begin(), gray->bits.end(), uint64_t{0});
    const std::vector<uint8_t> native = EncodeNativeOutline(outline->contours);
    CGlyphOutline glyph(code, &outline->metrics, -32, native.data(), native.size());
    const int record_bytes = glyph.WriteFontGlyphRecords();
    EXPECT_EQ(abc.Advance(), c.advance);
    EXPECT_EQ(outline->metrics.gmBlackBoxX, c.ink_width);
    EXPECT_EQ(outline->metrics.gmBlackBoxY, c.ink_height);
    EXPECT_EQ(outline->contours.size(), c.contours);
    EXPECT_EQ(record_bytes, c.font_record_bytes);
    EXPECT_EQ(sum, c.coverage_sum);
  }
}

TEST_F(RealFont, FontDefinitionCollectsEachGlyphOnce) {
  CSwfDefineFont2Tag horizontal(Face("ＭＳ ゴシック", -32));
  horizontal.AddTextGlyphs(*Utf8ToCp932("あいあ漢字 AA\r\n字"));
  std::vector<uint32_t> codes;
  // あ い 漢 字, the blank (an empty glyph that still advances) and A; line
  // ends take none.
  EXPECT_EQ(horizontal.GetGlyphCodes(codes), 6);
  CSwfDefineFont2Tag vertical(Face("@ＭＳ ゴシック", -32));
  vertical.AddTextGlyphs(*Utf8ToCp932("ーあー"));
  EXPECT_EQ(vertical.GetGlyphCount(), 2);
}

// A text of 80 lines of 20 px, as tall as a 2880 px stage holds (over 32,767
// twips), is published: its lines sit within half its height either side of
// the centre, which the 16-bit y offsets of the text records hold.
TEST_F(RealFont, TallTextIsPublished) {
  const LogFont lf = Face("ＭＳ ゴシック", -20);
  std::string text;
  for (int i = 0; i < 80; ++i) text += *Utf8ToCp932("あいう\r\n");
  text += *Utf8ToCp932("あいう");
  CSwfDefineFont2Tag font(lf);
  font.AddTextGlyphs(text);
  std::vector<uint32_t> codes;
  font.GetGlyphCodes(codes);
  CSwfDefineTextTag tag;
  ASSERT_EQ(tag.Build(1, lf, codes, 0, text, kTextAlignLeft, 0, 0), 1);
  const int height = tag.bounds.ymax - tag.bounds.ymin;
  EXPECT_GT(height, 32767);
  EXPECT_LE(height, 65534);
  EXPECT_EQ(tag.bounds.ymin, -(height / 2));
}

}  // namespace
}  // namespace morva
