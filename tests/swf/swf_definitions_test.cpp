/*
 * Writes SWF picture, shape, font and text tags to bytes and reads them back with small parsers
 * kept here, so that a wrong bit width, offset or length shows as a mismatch. A test fills a tag
 * first, by encoding a picture, setting a rectangle, adding glyphs or building a text, then writes
 * it and takes the bytes apart, starting with the record header. Some tests instead compare the
 * output with bytes spelled out in full, which also pins padding and field order. Font and text
 * tests run on a fake font installed through the global font service, whose fixed metrics let
 * positions be worked out by hand in twips, 20 to the pixel. The last groups of font and text
 * tests push sizes past the 16-bit fields and expect an exception.
 */
#include "swf/swf_definitions.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "platform/image_file.h"
#include "platform/muldiv.h"
#include "swf/publish_options.h"
#include "swf/swf_format.h"

namespace morva {
namespace {

using Bytes = std::vector<uint8_t>;

// ---- Helpers ---------------------------------------------------------------

struct Header {
  uint16_t code = 0;
  uint32_t length = 0;
  size_t size = 0;  // bytes of the header itself
};

// Splits the little-endian word into a code in the top 10 bits and a length in the low 6. A length
// of 0x3F means that the real one follows in 32 bits: BF 00 gives the word 0x00BF, so code 2 and a
// long header. Reading through at() turns a truncated record into an exception instead of a stray
// read.
Header ParseHeader(const Bytes& b) {
  Header h;
  const uint16_t word = static_cast<uint16_t>(b.at(0) | (b.at(1) << 8));
  h.code = static_cast<uint16_t>(word >> 6);
  h.length = word & 0x3F;
  h.size = 2;
  if (h.length == 0x3F) {
    h.length = static_cast<uint32_t>(b.at(2) | (b.at(3) << 8) | (b.at(4) << 16) | (b.at(5) << 24));
    h.size = 6;
  }
  return h;
}

uint16_t U16(const Bytes& b, size_t at) { return static_cast<uint16_t>(b.at(at) | (b.at(at + 1) << 8)); }
uint32_t U32(const Bytes& b, size_t at) { return U16(b, at) | (static_cast<uint32_t>(U16(b, at + 2)) << 16); }

// Reads bit fields most significant bit first.
class BitReader {
 public:
  // The position counts bits, not bytes. The reader keeps a reference to the bytes, so they must
  // outlive it.
  BitReader(const Bytes& b, size_t at) : b_(b), pos_(at * 8) {}
  uint32_t U(int n) {
    uint32_t v = 0;
    for (int i = 0; i < n; ++i, ++pos_) v = (v << 1) | ((b_.at(pos_ / 8) >> (7 - pos_ % 8)) & 1);
    return v;
  }
  int32_t S(int n) {
    // Zero-width fields are legal and mean 0; without this line the sign test below would shift by
    // -1.
    if (n == 0) return 0;
    const uint32_t v = U(n);
    // Extends the sign by setting the bits above the field: the 6-bit value 111100 is 60 unsigned
    // and becomes -4. A full 32-bit value needs no extension, and shifting by 32 would be
    // undefined.
    if (n < 32 && (v & (1u << (n - 1)))) return static_cast<int32_t>(v | ~((1u << n) - 1));
    return static_cast<int32_t>(v);
  }
  // The fields come in the order xmin, xmax, ymin, ymax, all as wide as the leading 5 bits say.
  // The reader is left in the middle of a byte, so callers align before they read whole bytes.
  SwfRect Rect() {
    SwfRect r;
    r.nbits = static_cast<int>(U(5));
    r.xmin = S(r.nbits);
    r.xmax = S(r.nbits);
    r.ymin = S(r.nbits);
    r.ymax = S(r.nbits);
    return r;
  }
  // Rounds up to the next byte boundary and stays put when already on one: bit 9 goes to 16, bit
  // 16 stays.
  void Align() { pos_ = (pos_ + 7) / 8 * 8; }
  // Rounds down, so it names the next unread byte only after Align.
  size_t BytePos() const { return pos_ / 8; }

 private:
  const Bytes& b_;
  size_t pos_;
};

// The 16 spare bytes let a stream that unpacks to somewhat more than expected come back whole, so
// that the caller's comparison shows the surplus instead of zlib reporting a full buffer.
Bytes Inflate(const Bytes& packed, size_t size) {
  Bytes out(size + 16, 0);
  uLongf outLength = static_cast<uLongf>(out.size());
  EXPECT_EQ(uncompress(out.data(), &outLength, packed.data(), static_cast<uLong>(packed.size())), Z_OK);
  out.resize(outLength);
  return out;
}

// ---- A tiny fake font ------------------------------------------------------

// Em 16 px: ascent 13, descent 3, external leading 2, average width 8.
// 'a' and 'b' and the double-byte 0x82A0 have a square outline; a space and
// unknown codes have none. Advances: 'a' 16 px, 'W' 10 px, others 8 px.
class FakeFont : public Font {
 public:
  explicit FakeFont(const LogFont& lf) : lf_(lf) {}
  const LogFont& logfont() const override { return lf_; }
  TextMetric GetTextMetrics() const override {
    TextMetric tm;
    tm.tmHeight = 16;
    tm.tmAscent = 13;
    tm.tmDescent = 3;
    tm.tmExternalLeading = 2;
    tm.tmAveCharWidth = 8;
    tm.tmMaxCharWidth = 16;
    return tm;
  }
  // The three widths add up to the advance: 1 + 14 + 1 = 16 px for 'a', which is 320 twips in the
  // text tests.
  AbcWidths GetCharABCWidths(uint32_t code) override {
    if (code == 'a') return {1, 14, 1};
    if (code == 'W') return {0, 10, 0};
    return {0, 8, 0};
  }
  std::optional<GlyphBitmap> GetGlyphBitmap(uint32_t, GlyphFormat, const Mat2&) override { return GlyphBitmap{}; }
  std::optional<GlyphOutline> GetGlyphOutline(uint32_t code, const Mat2&) override {
    GlyphOutline outline;
    // No ink is reported as an outline without contours, not as a missing optional, so code that
    // tests the contours takes a different path from code that tests for failure.
    if (code != 'a' && code != 'b' && code != 0x82A0 && !(allInk && code > 0xFF)) return outline;
    GlyphContour c;
    c.start = {0, 0};
    GlyphCurve line;
    line.type = TT_PRIM_LINE;
    // Coordinates are 16.16 fixed point, so the square of 'a' is 4 px wide and that of 'b' 2 px.
    // The different sizes give the two glyphs different records.
    const int32_t side = (code == 'b' ? 2 : 4) << 16;  // double-byte codes as 'a'
    // Three points after the start make a square; the side back to the start is left implied.
    line.points = {{side, 0}, {side, side}, {0, side}};
    c.curves.push_back(line);
    outline.contours.push_back(c);
    return outline;
  }
  char32_t CodeToUnicode(uint32_t code) const override { return code; }

  // Static because the fonts are created inside the tags through the service, where a test cannot
  // reach them. It outlives a single test, so whoever sets it has to clear it again.
  static inline bool allInk = false;  // every double-byte code gets the square of 'a'

 private:
  LogFont lf_;
};

class FakeFontService : public FontService {
 public:
  std::shared_ptr<Font> CreateFont(const LogFont& lf) override { return std::make_shared<FakeFont>(lf); }
  bool IsFontAvailable(const LogFont&) override { return true; }
  std::vector<std::string> EnumSymbolFaces() override { return {}; }
};

class FontTagsTest : public ::testing::Test {
 protected:
  // The fixture owns the service and lends out its address; TearDown withdraws the pointer before
  // the member is destroyed.
  void SetUp() override { SetFontService(&service_); }
  void TearDown() override { SetFontService(nullptr); }

  static LogFont Face(const char* face = "Fake", uint8_t charset = SHIFTJIS_CHARSET) {
    LogFont lf;
    // A negative height asks for an em of 16 px rather than a cell of that height, in line with
    // the fake metrics.
    lf.lfHeight = -16;
    lf.lfCharSet = charset;
    lf.SetFaceName(face);
    return lf;
  }

  FakeFontService service_;
};

Bytes WriteTag(CSwfTag& tag) {
  Archive ar;
  tag.Write(ar);
  return ar.TakeBytes();
}

// ---- DefineBitsJPEG2 / 3 ---------------------------------------------------

Dib GreyPicture(int w, int h, std::vector<uint8_t> greysTopDown) {
  Dib dib(w, h);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const uint8_t g = greysTopDown.at(static_cast<size_t>(y * w + x));
      dib.SetPixel(x, y, RGB(g, g, g));
    }
  }
  return dib;
}

void ExpectGrey(const Dib& dib, int x, int y, int grey) {
  const COLORREF c = dib.GetPixel(x, y);
  // JPEG is lossy even at quality 100, so a channel may be off by a few levels.
  EXPECT_NEAR(GetRValue(c), grey, 6) << x << "," << y;
  EXPECT_NEAR(GetGValue(c), grey, 6) << x << "," << y;
  EXPECT_NEAR(GetBValue(c), grey, 6) << x << "," << y;
}

TEST(DefineBitsJpegTest, PictureWithoutMaskIsJpeg2) {
  CSwfDefineBitsJpegTag tag;
  ASSERT_EQ(tag.Encode(GreyPicture(2, 1, {40, 200}), AlphaMask(), 100), 1);
  tag.id = 7;
  const Bytes b = WriteTag(tag);
  const Header h = ParseHeader(b);
  EXPECT_EQ(h.code, swf::kTagDefineBitsJpeg2);
  // The body is the two-byte id followed directly by the JPEG data. The sizes are asserted first
  // because the slice below relies on them.
  ASSERT_EQ(h.length, tag.GetJpeg().size() + 2);
  ASSERT_EQ(b.size(), h.size + h.length);
  EXPECT_EQ(U16(b, h.size), 7);
  const Bytes jpeg(b.begin() + static_cast<long>(h.size) + 2, b.end());
  EXPECT_EQ(jpeg, tag.GetJpeg());
  const ImageFile image = ImageFile::Decode(jpeg, ImageLoadMode::kPlain);
  ASSERT_EQ(image.width(), 2);
  ASSERT_EQ(image.height(), 1);
  ExpectGrey(image.ToDib24(), 0, 0, 40);
  ExpectGrey(image.ToDib24(), 1, 0, 200);
}

// With a mask the body holds the id (2 bytes), the JPEG length (4 bytes), the JPEG and then the
// zlib-packed alpha plane, hence the 6 extra bytes. The four alpha values all differ, so a plane
// stored bottom-up or by columns would not match.
TEST(DefineBitsJpegTest, MaskPremultipliesAndStoresTheAlphaPlaneTopDown) {
  // Top row: alpha 0 and 128; bottom row: 255 and 64.
  const Dib dib = GreyPicture(2, 2, {200, 200, 100, 150});
  AlphaMask mask(2, 2);
  mask.RowTopDown(0)[0] = 0;
  mask.RowTopDown(0)[1] = 128;
  mask.RowTopDown(1)[0] = 255;
  mask.RowTopDown(1)[1] = 64;

  CSwfDefineBitsJpegTag tag;
  ASSERT_EQ(tag.Encode(dib, mask, 100), 1);
  tag.id = 3;
  const Bytes b = WriteTag(tag);
  const Header h = ParseHeader(b);
  EXPECT_EQ(h.code, swf::kTagDefineBitsJpeg3);
  ASSERT_EQ(b.size(), h.size + h.length);
  EXPECT_EQ(U16(b, h.size), 3);
  const uint32_t jpegLength = U32(b, h.size + 2);
  ASSERT_EQ(jpegLength, tag.GetJpeg().size());
  EXPECT_EQ(h.length, jpegLength + tag.GetAlpha().size() + 6);

  const size_t jpegAt = h.size + 6;
  const Bytes jpeg(b.begin() + static_cast<long>(jpegAt), b.begin() + static_cast<long>(jpegAt + jpegLength));
  const ImageFile image = ImageFile::Decode(jpeg, ImageLoadMode::kPlain);
  ExpectGrey(image.ToDib24(), 0, 0, 0);                        // alpha 0 holds no colour
  ExpectGrey(image.ToDib24(), 1, 0, MulDiv(200, 128, 255));    // 100
  ExpectGrey(image.ToDib24(), 0, 1, 100);                      // opaque
  ExpectGrey(image.ToDib24(), 1, 1, MulDiv(150, 64, 255));     // 38

  const Bytes alpha(b.begin() + static_cast<long>(jpegAt + jpegLength), b.end());
  EXPECT_EQ(Inflate(alpha, 4), (Bytes{0, 128, 255, 64}));
}

TEST(DefineBitsJpegTest, JointOverTheSameSkinShowsNoArc) {
  // A mascot's head as the image wizard cuts it from a photo: skin all over
  // the picture, and the neck's round end cut out of its bottom with the
  // wizard's soft edge (alpha falling by about 36 a pixel), so the clear cut
  // still holds the photo's skin. Encoded at the publisher's usual quality:
  // where JPEG carries the clear pixels' skin into the soft edge, the edge
  // holds more light than its alpha allows and shows as a bright arc.
  constexpr int kSide = 64;
  constexpr double kNeck = 12.0;  // radius of the cut, centred on the bottom edge
  const COLORREF skin = RGB(150, 90, 40);
  Dib dib(kSide, kSide);
  dib.Fill(skin);
  AlphaMask mask(kSide, kSide);
  for (int y = 0; y < kSide; ++y) {
    for (int x = 0; x < kSide; ++x) {
      // Measures from pixel centres, hence the 0.5, to a circle centred in the middle of the
      // bottom edge.
      const double out = std::hypot(x + 0.5 - kSide / 2.0, y + 0.5 - kSide) - kNeck;  // > 0 outside the cut
      // Alpha is 128 on the arc itself, reaches 255 about 3.5 px outside it and 0 about 3.6 px
      // inside, so the ramp is roughly 7 px wide.
      mask.RowTopDown(y)[x] = static_cast<uint8_t>(std::clamp(128.0 + 36.0 * out, 0.0, 255.0));
    }
  }
  CSwfDefineBitsJpegTag tag;
  ASSERT_EQ(tag.Encode(dib, mask, SwfPublishOptions{}.jpegQuality), 1);
  const Dib decoded = ImageFile::Decode(tag.GetJpeg(), ImageLoadMode::kPlain).ToDib24();
  // Drawn over the neck, which has the same skin, as a player draws it
  // (colours above their alpha are cut to it), the joint must vanish but for
  // the little that JPEG at that quality moves a colour.
  constexpr int kNoise = 12;
  // Keeps just the worst channel and its place, so a bad joint gives one readable failure rather
  // than thousands.
  int worst = 0;
  std::string where;
  for (int y = 0; y < kSide; ++y) {
    for (int x = 0; x < kSide; ++x) {
      const COLORREF c = decoded.GetPixel(x, y);
      const int a = mask.RowTopDown(y)[x];
      const int stored[3] = {GetRValue(c), GetGValue(c), GetBValue(c)};
      const int behind[3] = {GetRValue(skin), GetGValue(skin), GetBValue(skin)};
      for (int k = 0; k < 3; ++k) {
        // Stored colours are already multiplied by alpha, so they are added to the background's
        // remaining share without scaling. With alpha 128 and red 150, an exact picture stores 75,
        // the background adds MulDiv(150, 127, 255) = 75, and the sum is 150 again. A stored value
        // above alpha is cut, which limits how bright the seam can get but does not hide it.
        const int shown = std::min(stored[k], a) + MulDiv(behind[k], 255 - a, 255);
        if (std::abs(shown - behind[k]) > worst) {
          worst = std::abs(shown - behind[k]);
          where = std::to_string(x) + "," + std::to_string(y) + " alpha " + std::to_string(a);
        }
      }
    }
  }
  EXPECT_LE(worst, kNoise) << "the joint shows " << worst << " off the skin at " << where;
}

TEST(DefineBitsJpegTest, TinyMaskedPictureStillEncodes) {
  // A one-byte plane compresses to more than it holds; it must not be lost.
  CSwfDefineBitsJpegTag tag;
  ASSERT_EQ(tag.Encode(GreyPicture(1, 1, {90}), AlphaMask(1, 1, 77), 80), 1);
  EXPECT_EQ(tag.GetCode(), swf::kTagDefineBitsJpeg3);
  EXPECT_EQ(Inflate(tag.GetAlpha(), 1), Bytes{77});
}

TEST(DefineBitsJpegTest, RefusesWhatCannotBeEncoded) {
  CSwfDefineBitsJpegTag tag;
  EXPECT_EQ(tag.Encode(Dib(), AlphaMask(), 80), 0);
  EXPECT_EQ(tag.Encode(GreyPicture(2, 1, {1, 2}), AlphaMask(1, 1), 80), 0);  // mask of another size
  // After a refused Encode the tag writes nothing at all, not even a header.
  EXPECT_TRUE(WriteTag(tag).empty());
}

// ---- Bitmap rectangle shape ------------------------------------------------

struct ShapeEdges {
  SwfRect bounds;
  int moveX = 0;
  int moveY = 0;
  std::vector<std::pair<int, int>> edges;  // dx, dy
  // Runs parallel to edges: numBits[i] is the width field that was read with edges[i].
  std::vector<int> numBits;
  size_t end = 0;  // byte after the records
};

// Reads a bitmap rectangle shape body back.
ShapeEdges ReadBitmapShape(const Bytes& body) {
  // Takes the body without its record header and starts at byte 2, past the id. Besides collecting
  // the edges it checks the fixed parts on the way, so a caller also tests the fill styles and
  // flags by calling it.
  ShapeEdges s;
  BitReader r(body, 2);
  s.bounds = r.Rect();
  r.Align();
  size_t at = r.BytePos();
  EXPECT_EQ(body.at(at), 2);  // fill styles
  BitReader fills(body, at + 1);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(fills.U(8), 0x41u);
    fills.U(16);
    EXPECT_EQ(fills.U(1), 1u);
    const int n = static_cast<int>(fills.U(5));
    // The scale is 20.0 in 16.16 fixed point: a bitmap pixel covers 20 twips.
    EXPECT_EQ(fills.S(n), 20 * 65536);
    EXPECT_EQ(fills.S(n), 20 * 65536);
    EXPECT_EQ(fills.U(1), 0u);
    const int t = static_cast<int>(fills.U(5));
    // The first fill is a placeholder left at the origin. The second is the real picture and is
    // moved to the top left corner of the bounds, so that it stays inside the rectangle wherever
    // the registration point lies.
    EXPECT_EQ(fills.S(t), i == 0 ? 0 : s.bounds.xmin);
    EXPECT_EQ(fills.S(t), i == 0 ? 0 : s.bounds.ymin);
    fills.Align();
  }
  at = fills.BytePos();
  EXPECT_EQ(body.at(at), 0);
  // The high half gives the fill index 2 bits and the low half gives the line index none; the
  // record reading below depends on both.
  EXPECT_EQ(body.at(at + 1), 0x20);
  BitReader rec(body, at + 2);
  // Reads a style change record, 000101: the two set bits announce a first fill style and a move.
  // The move comes first, then the 2-bit fill index, which must be 2, the bitmap and not the
  // placeholder.
  EXPECT_EQ(rec.U(6), 0x05u);
  const int moveBits = static_cast<int>(rec.U(5));
  s.moveX = rec.S(moveBits);
  s.moveY = rec.S(moveBits);
  EXPECT_EQ(rec.U(2), 2u);
  // A leading 1 bit marks an edge. The end record is six zero bits: the loop consumes the first,
  // and the other five are checked after it.
  while (rec.U(1) == 1) {
    EXPECT_EQ(rec.U(1), 1u);
    const int nb = static_cast<int>(rec.U(4));
    s.numBits.push_back(nb);
    EXPECT_EQ(rec.U(1), 0u);
    const bool vertical = rec.U(1) == 1;
    // The 4-bit width is stored 2 below the true one, so a field is 2 to 17 bits wide.
    const int d = rec.S(nb + 2);
    s.edges.emplace_back(vertical ? 0 : d, vertical ? d : 0);
  }
  EXPECT_EQ(rec.U(5), 0u);
  rec.Align();
  s.end = rec.BytePos();
  return s;
}

TEST(BitmapShapeTest, SmallRectangleGoldenBytes) {
  CSwfDefineShapeTag shape;
  shape.id = 2;
  // Returns the bytes taken by the bounds: 5 + 4 * 6 = 29 bits, rounded up to 4. The value 20
  // needs 5 bits and a sign bit.
  EXPECT_EQ(shape.SetBitmapRect(0, 0, 1, 1, 1), 4);  // nbits 6: 0..20 twips
  Archive ar;
  shape.Write(ar);
  // The header has the long form although 42 would fit in the short one; the tests that cut the
  // body off at byte 6 count on that.
  const Bytes expected = {
      0xBF, 0x00, 0x2A, 0x00, 0x00, 0x00,                          // DefineShape, long header, 42
      0x02, 0x00,                                                  // id
      0x30, 0x0A, 0x00, 0xA0,                                      // RECT 0..20 x 0..20
      0x02,                                                        // two fills
      0x41, 0xFF, 0xFF, 0xD9, 0x40, 0x00, 0x05, 0x00, 0x00, 0x00,  // placeholder, scale 20
      0x41, 0x01, 0x00, 0xD9, 0x40, 0x00, 0x05, 0x00, 0x00, 0x06, 0x00, 0x00,  // bitmap 1 at (0, 0)
      0x00, 0x20,                                                  // no lines; 2 fill bits
      0x14, 0xCA, 0x29, 0x68, 0x59, 0xA3, 0x66, 0x82, 0x9A, 0x2A, 0x00,  // move, 4 edges, end
  };
  EXPECT_EQ(ar.bytes(), expected);
}

TEST(BitmapShapeTest, RegistrationPointAtOriginAndLengthFormula) {
  CSwfDefineShapeTag shape;
  shape.id = 9;
  // The first pair is the registration point in pixels, which becomes the origin of the shape:
  // left is -50 * 20 = -1000 and right is (100 - 50) * 20 = 1000.
  const int boundsBytes = shape.SetBitmapRect(50, 25, 100, 50, 4);
  EXPECT_EQ(shape.bounds.xmin, -1000);
  EXPECT_EQ(shape.bounds.xmax, 1000);
  EXPECT_EQ(shape.bounds.ymin, -500);
  EXPECT_EQ(shape.bounds.ymax, 500);
  Archive ar;
  shape.Write(ar);
  const Bytes b = ar.TakeBytes();
  const Header h = ParseHeader(b);
  EXPECT_EQ(h.code, swf::kTagDefineShape);
  ASSERT_EQ(b.size(), h.size + h.length);
  const int nbits = shape.bounds.nbits;
  const int u = SwfBitCount(2000, true);
  // The 25 fixed bytes are the id (2), the fill count (1), the placeholder (10), the bitmap fill
  // up to its translation (10) and the line count and bit widths (2). The 51 bits are 13 for the
  // style change, 8 for each of four edges and 6 for the end. With 11-bit bounds and 12-bit edges
  // this gives 7 + 25 + 3 + 16 = 51 bytes.
  EXPECT_EQ(h.length, static_cast<uint32_t>(boundsBytes + 25 + (2 * nbits + 7) / 8 + (51 + 2 * nbits + 4 * u + 7) / 8));
  EXPECT_EQ(shape.GetBodySize(), h.length);

  const Bytes body(b.begin() + 6, b.end());
  const ShapeEdges s = ReadBitmapShape(body);
  EXPECT_EQ(s.end, body.size());
  EXPECT_EQ(s.moveX, 1000);
  EXPECT_EQ(s.moveY, 500);
  // Starts at the bottom right corner and runs left, up, right and down, so the deltas add up to
  // zero and the outline closes.
  EXPECT_EQ(s.edges, (std::vector<std::pair<int, int>>{{-2000, 0}, {0, -1000}, {2000, 0}, {0, 1000}}));
}

// An edge field has at most 17 signed bits and so reaches 65535 twips. The 200000 twips across
// need at least four pieces per long side, whose sum has to bring the pen back exactly to its
// start.
TEST(BitmapShapeTest, EdgesTooLongForTheirFieldAreSplit) {
  CSwfDefineShapeTag shape;
  shape.SetBitmapRect(0, 0, 10000, 3, 1);  // 200000 twips across
  Archive ar;
  shape.Write(ar);
  const Bytes b = ar.TakeBytes();
  const Header h = ParseHeader(b);
  ASSERT_EQ(b.size(), h.size + h.length);
  const Bytes body(b.begin() + 6, b.end());
  const ShapeEdges s = ReadBitmapShape(body);
  EXPECT_EQ(s.end, body.size());
  int x = s.moveX;
  int y = s.moveY;
  for (size_t i = 0; i < s.edges.size(); ++i) {
    EXPECT_LE(s.numBits[i], 15);
    x += s.edges[i].first;
    y += s.edges[i].second;
  }
  EXPECT_GT(s.edges.size(), 4u);
  EXPECT_EQ(x, 200000);  // back at the start
  EXPECT_EQ(y, 60);
}

// ---- DefineFont2 -----------------------------------------------------------

struct Font2 {
  uint16_t id = 0;
  uint8_t flags = 0;
  std::string name;
  // Counted from the start of the offset table, with one entry more than there are glyphs: the
  // last tells where the final shape ends and the code table begins.
  std::vector<uint32_t> offsets;
  std::vector<Bytes> shapes;
  std::vector<uint32_t> codes;
};

Font2 ReadFont2(const Bytes& b) {
  const Header h = ParseHeader(b);
  EXPECT_EQ(h.code, swf::kTagDefineFont2);
  EXPECT_EQ(h.size, 6u);
  EXPECT_EQ(b.size(), h.size + h.length);
  Font2 f;
  size_t at = h.size;
  f.id = U16(b, at);
  f.flags = b.at(at + 2);
  EXPECT_EQ(b.at(at + 3), 0);  // language
  const size_t nameLength = b.at(at + 4);
  f.name.assign(b.begin() + static_cast<long>(at + 5), b.begin() + static_cast<long>(at + 5 + nameLength));
  at += 5 + nameLength;
  const size_t count = U16(b, at);
  at += 2;
  // Flag 0x08 makes the offsets 32 bits wide, and 0x04 below makes the codes 16 bits wide. The two
  // are independent, so each is tested on its own.
  const bool wideOffsets = (f.flags & 0x08) != 0;
  const size_t table = at;
  for (size_t i = 0; i <= count; ++i) {
    f.offsets.push_back(wideOffsets ? U32(b, at) : U16(b, at));
    at += wideOffsets ? 4 : 2;
  }
  for (size_t i = 0; i < count; ++i) {
    f.shapes.emplace_back(b.begin() + static_cast<long>(table + f.offsets[i]),
                          b.begin() + static_cast<long>(table + f.offsets[i + 1]));
  }
  at = table + f.offsets.back();
  for (size_t i = 0; i < count; ++i) {
    if (f.flags & 0x04) {
      f.codes.push_back(U16(b, at));
      at += 2;
    } else {
      f.codes.push_back(b.at(at++));
    }
  }
  // The code table ends the record, so any error in the offsets or in the count shows up here.
  EXPECT_EQ(at, b.size());
  return f;
}

TEST_F(FontTagsTest, Font2OfTwoLettersGoldenBytes) {
  CSwfDefineFont2Tag tag(Face("Fk"));
  // Added in the order b, a, yet written in ascending code order, as the expected bytes show.
  tag.AddTextGlyphs("ba");
  tag.id = 1;
  const Bytes b = WriteTag(tag);

  // The glyph records as the outline itself prepares them.
  auto glyphRecords = [](uint32_t code) {
    FakeFont font(Face());
    const std::optional<GlyphOutline> outline = font.GetGlyphOutline(code, Mat2::Identity());
    const Bytes native = EncodeNativeOutline(outline->contours);
    CGlyphOutline glyph(code, &outline->metrics, -16, native.data(), native.size());
    glyph.WriteFontGlyphRecords();
    return Bytes(glyph.GetRecords().begin(), glyph.GetRecords().end());
  };
  const Bytes a = glyphRecords('a');
  const Bytes bb = glyphRecords('b');
  // Counts 7 bytes up to the end of the two-letter name, 2 for the glyph count, both shapes, three
  // 16-bit offsets and two one-byte codes. The expected bytes spell out only the low byte of each
  // size, so the body has to stay below 256 bytes.
  const size_t body = 7 + 2 + a.size() + bb.size() + 3 * 2 + 2;
  Bytes expected = {0x3F, 0x0C, static_cast<uint8_t>(body), 0, 0, 0,  // DefineFont2, long header
                    0x01, 0x00,                                          // id
                    0x40, 0x00,                                          // Shift-JIS; language
                    0x02, 'F', 'k', 0x02, 0x00,                          // name, two glyphs
                    0x06, 0x00, static_cast<uint8_t>(6 + a.size()), 0x00,
                    static_cast<uint8_t>(6 + a.size() + bb.size()), 0x00};
  expected.insert(expected.end(), a.begin(), a.end());
  expected.insert(expected.end(), bb.begin(), bb.end());
  expected.push_back(0x61);
  expected.push_back(0x62);
  EXPECT_EQ(b, expected);
  std::vector<uint32_t> codes;
  EXPECT_EQ(tag.GetGlyphCodes(codes), 2);
  EXPECT_EQ(codes, (std::vector<uint32_t>{0x61, 0x62}));
}

TEST_F(FontTagsTest, Font2CodesAndFlags) {
  struct Case {
    const char* name;
    const char* text;
    uint8_t charset;
    uint8_t flags;
    std::vector<uint32_t> codes;
  };
  // Flag 0x40 stands for Shift-JIS, 0x10 for ANSI and 0x04 for wide codes, which a single
  // double-byte character turns on for all glyphs. That literal is split before its last letter
  // because 'a' would otherwise be read as part of the hex escape.
  const Case cases[] = {
      {"empty", "", SHIFTJIS_CHARSET, 0x40, {}},
      {"ansi", "a", ANSI_CHARSET, 0x10, {0x61}},
      {"line breaks skipped", "a\r\nb", SHIFTJIS_CHARSET, 0x40, {0x61, 0x62}},
      {"space kept", "a b", SHIFTJIS_CHARSET, 0x40, {0x20, 0x61, 0x62}},
      {"duplicates once", "abab", SHIFTJIS_CHARSET, 0x40, {0x61, 0x62}},
      {"double-byte turns on wide codes", "b\x82\xA0" "a", SHIFTJIS_CHARSET, 0x44, {0x61, 0x62, 0x82A0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CSwfDefineFont2Tag tag(Face("Fake", c.charset));
    tag.AddTextGlyphs(c.text);
    const Bytes b = WriteTag(tag);
    const Font2 f = ReadFont2(b);
    EXPECT_EQ(f.flags, c.flags);
    EXPECT_EQ(f.codes, c.codes);
    // The first shape follows the table directly. Even an empty font has one offset, with the
    // value 2.
    EXPECT_EQ(f.offsets.front(), (c.codes.size() + 1) * 2);
    EXPECT_EQ(ParseHeader(b).length, tag.GetBodySize());
  }
}

TEST_F(FontTagsTest, OffsetsWidenWhenTheTableWouldPushThemPast16Bits) {
  // Must be set before the first glyph is added: otherwise 0x8140 has no outline and AddGlyph
  // leaves it out.
  FakeFont::allInk = true;
  CSwfDefineFont2Tag probe(Face());
  probe.AddGlyph(0x8140);
  // Takes off everything around the single shape: 7 fixed bytes, the 4 letters of the name, two
  // 16-bit offsets and one two-byte code.
  const size_t glyphSize = probe.GetBodySize() - (7 + 4 + 2 * 2 + 2);  // shapes alone
  // Just enough glyphs that the shapes fit 16 bits but the last offset,
  // which also counts the offset table, does not.
  const size_t count = 0xFFFF / glyphSize;
  ASSERT_GT(count * glyphSize + (count + 1) * 2, 0xFFFFu);
  std::string text;
  // Walks Shift-JIS lead and trail bytes in ascending order, leaving out 0x7F, which is no trail
  // byte. The 31 leads with 188 trails each give at most 5828 characters, so count must not exceed
  // that.
  for (unsigned lead = 0x81; lead <= 0x9F && text.size() < 2 * count; ++lead) {
    for (unsigned trail = 0x40; trail <= 0xFC && text.size() < 2 * count; ++trail) {
      if (trail == 0x7F) continue;
      text += static_cast<char>(lead);
      text += static_cast<char>(trail);
    }
  }
  CSwfDefineFont2Tag tag(Face());
  tag.AddTextGlyphs(text);
  // Cleared before the next ASSERT, which leaves the test when it fails and would pass the setting
  // on to later tests. The outlines have been fetched by then, since writing the tag still yields
  // full shapes.
  FakeFont::allInk = false;
  ASSERT_EQ(static_cast<size_t>(tag.GetGlyphCount()), count);
  const Font2 f = ReadFont2(WriteTag(tag));
  EXPECT_EQ(f.flags, 0x40 | 0x08 | 0x04);
  EXPECT_EQ(f.offsets.front(), (count + 1) * 4);
  EXPECT_EQ(f.offsets.back(), (count + 1) * 4 + count * glyphSize);
  // The text is in ascending order, so its last character is also the last code. The casts keep
  // bytes above 0x7F from turning negative.
  EXPECT_EQ(f.codes.back(), static_cast<uint32_t>(static_cast<uint8_t>(text[text.size() - 2]) << 8 |
                                                  static_cast<uint8_t>(text.back())));
}

TEST_F(FontTagsTest, GlyphsWithoutOutlineAreContourless) {
  CSwfDefineFont2Tag tag(Face());
  tag.AddGlyph(' ');  // no outline: not added on its own
  EXPECT_EQ(tag.GetGlyphCount(), 0);
  // Text needs the space for its advance, so adding text keeps a glyph that AddGlyph drops.
  tag.AddTextGlyphs(" ");
  const Font2 f = ReadFont2(WriteTag(tag));
  ASSERT_EQ(f.shapes.size(), 1u);
  // One fill bit and no line bits, followed by the end record's zero bits.
  EXPECT_EQ(f.shapes[0], (Bytes{0x10, 0x00}));
}

TEST_F(FontTagsTest, GlyphShapeBoundsStylesAndLength) {
  CSwfDefineFont2Tag tag(Face());
  tag.AddGlyph('a');  // 16 px advance
  tag.id = 5;
  const size_t length = tag.GetGlyphShapeSize(2, RGB(1, 2, 3), RGB(4, 5, 6), kGlyphShapeOutline | kGlyphShapeFill);
  Archive ar;
  tag.WriteGlyphShape(ar, 2, RGB(1, 2, 3), RGB(4, 5, 6), kGlyphShapeOutline | kGlyphShapeFill);
  const Bytes b = ar.TakeBytes();
  EXPECT_EQ(b.at(0), 0xBF);
  EXPECT_EQ(b.at(1), 0x00);
  const Header h = ParseHeader(b);
  EXPECT_EQ(h.length, length);
  ASSERT_EQ(b.size(), h.size + h.length);
  EXPECT_EQ(U16(b, 6), 5);
  BitReader r(b, 8);
  const SwfRect rect = r.Rect();
  EXPECT_EQ(rect.xmin, -360);
  EXPECT_EQ(rect.xmax, 360);
  EXPECT_EQ(rect.ymin, -360);
  EXPECT_EQ(rect.ymax, 360);
  r.Align();
  const size_t at = r.BytePos();
  // One solid fill in the second colour, then one line style 40 twips wide (2 px) in the first
  // colour. Swapping the colour arguments would show here.
  EXPECT_EQ(Bytes(b.begin() + static_cast<long>(at), b.begin() + static_cast<long>(at + 11)),
            (Bytes{0x01, 0x00, 4, 5, 6, 0x01, 40, 0x00, 1, 2, 3}));
  EXPECT_EQ(b.at(at + 11), 0x11);  // one fill bit, one line bit
}

// A shape read from a document may carry any line width or font height: one
// whose bounds or outline width cannot be written is refused with the
// output-limit message, and none may overflow on the way.
TEST_F(FontTagsTest, GlyphShapeBeyondItsFieldsIsRefused) {
  struct Case {
    const char* name;
    int lineWidth;
    int32_t height;
    int flags;
    bool fits;
  };
  // An outline width is stored in twips in 16 bits: 3276 * 20 = 65520 fits and 3277 * 20 = 65540
  // does not. The huge width is refused even without an outline, and times 20 it leaves 32 bits.
  // INT32_MIN has no positive counterpart in 32 bits, so simply negating it would overflow.
  const Case cases[] = {
      {"widest outline", 3276, -16, kGlyphShapeOutline | kGlyphShapeFill, true},
      {"outline past 16 bits", 3277, -16, kGlyphShapeOutline, false},
      {"negative outline", -1, -16, kGlyphShapeOutline, false},
      {"huge width, fill only", 822083585, -16, kGlyphShapeFill, false},
      {"most negative height", 1, INT32_MIN, kGlyphShapeFill, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LogFont lf = Face();
    lf.lfHeight = c.height;
    CSwfDefineFont2Tag tag(lf);
    tag.AddGlyph('a');
    Archive ar;
    if (c.fits) {
      tag.WriteGlyphShape(ar, c.lineWidth, 0, 0, c.flags);
      const Bytes b = ar.TakeBytes();
      EXPECT_EQ(b.size(), ParseHeader(b).size + ParseHeader(b).length);
    } else {
      // Caught by hand because the message matters as well as the type; an exception of another
      // type escapes and fails the test.
      try {
        tag.WriteGlyphShape(ar, c.lineWidth, 0, 0, c.flags);
        ADD_FAILURE() << "written";
      } catch (const SwfOutputError& e) {
        EXPECT_STREQ(e.what(), kMsgSwfRecordTooLarge);
      }
    }
  }
}

TEST_F(FontTagsTest, GlyphShapeWithoutGlyphIsEmpty) {
  CSwfDefineFont2Tag tag(Face());
  tag.AddGlyph(' ');
  Archive ar;
  tag.WriteGlyphShape(ar, 0, 0, RGB(9, 9, 9), kGlyphShapeFill);
  const Bytes b = ar.TakeBytes();
  const Header h = ParseHeader(b);
  ASSERT_EQ(b.size(), h.size + h.length);
  // Without a glyph the shape keeps its bit widths and goes straight to the end record.
  EXPECT_EQ(Bytes(b.end() - 2, b.end()), (Bytes{0x11, 0x00}));
}

// ---- DefineText ------------------------------------------------------------

TEST(SwfSplitTextLinesTest, Cases) {
  struct Case {
    const char* text;
    std::vector<std::string> lines;
  };
  // A break is a line feed together with all carriage returns directly before it; a carriage
  // return elsewhere stays in the line. A final CR LF leaves an empty last line, while a final
  // bare LF does not.
  const Case cases[] = {
      {"", {}},
      {"abc", {"abc"}},
      {"abc\r\n", {"abc", ""}},
      {"abc\n", {"abc"}},
      {"a\r\r\nb", {"a", "b"}},
      {"a\nb\r\nc", {"a", "b", "c"}},
      {"a\rb", {"a\rb"}},
  };
  for (const Case& c : cases) EXPECT_EQ(SwfSplitTextLines(c.text), c.lines) << c.text;
}

struct TextRecordRead {
  uint8_t flags = 0;
  uint16_t fontId = 0;
  int x = 0;
  int y = 0;
  int height = 0;
  // Pairs of glyph index and advance in twips.
  std::vector<std::pair<uint32_t, int>> glyphs;
};

struct TextRead {
  SwfRect bounds;
  // Kept as raw bytes, so that a test can check the widths of the fields as well as their values.
  Bytes matrix;
  int glyphBits = 0;
  int advanceBits = 0;
  std::vector<TextRecordRead> records;
};

TextRead ReadText(const Bytes& b) {
  const Header h = ParseHeader(b);
  EXPECT_EQ(h.code, swf::kTagDefineText);
  EXPECT_EQ(h.size, 6u);
  EXPECT_EQ(b.size(), h.size + h.length);
  TextRead t;
  BitReader r(b, 8);
  t.bounds = r.Rect();
  r.Align();
  const size_t matrixAt = r.BytePos();
  if (r.U(1)) {
    const int n = static_cast<int>(r.U(5));
    // Skips both scale values in one call; the result is unused, so losing bits beyond 32 does not
    // matter.
    r.U(2 * n);
  }
  if (r.U(1)) {
    const int n = static_cast<int>(r.U(5));
    r.S(n);
    r.S(n);
  }
  const int tn = static_cast<int>(r.U(5));
  r.S(tn);
  r.S(tn);
  r.Align();
  size_t at = r.BytePos();
  t.matrix.assign(b.begin() + static_cast<long>(matrixAt), b.begin() + static_cast<long>(at));
  t.glyphBits = b.at(at++);
  t.advanceBits = b.at(at++);
  // A zero flags byte ends the records, which works because the first byte of a record has its top
  // bit set.
  while (b.at(at) != 0) {
    TextRecordRead rec;
    rec.flags = b.at(at++);
    // Flag 0x08 covers two fields that do not stand together: the font id comes first and the
    // height after the colour and both offsets. The order of these lines is the order in the
    // record.
    if (rec.flags & 0x08) rec.fontId = U16(b, at), at += 2;
    if (rec.flags & 0x04) at += 3;
    if (rec.flags & 0x01) rec.x = static_cast<int16_t>(U16(b, at)), at += 2;
    if (rec.flags & 0x02) rec.y = static_cast<int16_t>(U16(b, at)), at += 2;
    if (rec.flags & 0x08) rec.height = U16(b, at), at += 2;
    const int count = b.at(at++);
    BitReader g(b, at);
    for (int i = 0; i < count; ++i) {
      // Read in a statement of its own because C++ does not fix the order in which arguments are
      // evaluated, and the index has to be read before the advance.
      const uint32_t index = g.U(t.glyphBits);
      rec.glyphs.emplace_back(index, g.S(t.advanceBits));
    }
    g.Align();
    at = g.BytePos();
    t.records.push_back(rec);
  }
  EXPECT_EQ(at + 1, b.size());
  return t;
}

TEST_F(FontTagsTest, TextGoldenBytes) {
  CSwfDefineTextTag tag;
  // Glyph indices are positions in the code list, so 'a' is 0 and 'b' is 1. A line is 13 + 3 + 2 =
  // 18 px high, or 360 twips, and the text is centred on the origin.
  ASSERT_EQ(tag.Build(1, Face(), {0x61, 0x62}, RGB(0x10, 0x20, 0x30), "ab", kTextAlignLeft, 0, 0), 1);
  tag.id = 4;
  const Bytes b = WriteTag(tag);
  // Width 320 + 160 = 480 twips, height 360 twips; box widened by 160 each side.
  const Bytes expected = {
      0xFF, 0x02, 0x1C, 0x00, 0x00, 0x00,  // DefineText, long header, 28
      0x04, 0x00,                          // id
      0x54, 0xE0, 0xC8, 0x69, 0x85, 0xA0,  // RECT nbits 10: -400, 400, -180, 180
      0x00,                                // identity matrix
      0x01, 0x0A,                          // glyph bits 1, advance bits 10
      0x8F, 0x01, 0x00, 0x10, 0x20, 0x30,  // record: font 1, colour
      0x10, 0xFF, 0x50, 0x00, 0x40, 0x01,  // x -240, y 20 * 13 - 180 = 80, height 320
      0x02, 0x28, 0x12, 0x80,              // a (0, 320), b (1, 160)
      0x00,
  };
  EXPECT_EQ(b, expected);
}

TEST_F(FontTagsTest, TextLayout) {
  CSwfDefineTextTag tag;
  // "abc\r\n": two lines, the empty one without a record; c is missing from
  // the codes, a lone CR likewise.
  ASSERT_EQ(tag.Build(1, Face(), {0x61, 0x62}, 0, "aW\rc\r\nb\r\n", kTextAlignRight, 0, 50), 1);
  const TextRead t = ReadText(WriteTag(tag));
  EXPECT_EQ(t.glyphBits, 32);  // the missing index, -1, counts 32 bits; 0xFFFF is stored
  EXPECT_EQ(t.advanceBits, 10);  // 320 twips
  ASSERT_EQ(t.records.size(), 2u);
  // Characters missing from the codes still take up their advance, so the line is 320 + 200 + 160
  // + 160 = 840 twips wide and starts at -420.
  EXPECT_EQ(t.records[0].glyphs,
            (std::vector<std::pair<uint32_t, int>>{{0, 320}, {0xFFFF, 200}, {0xFFFF, 160}, {0xFFFF, 160}}));
  // Three lines of 18 px, pitch 27: total 20 * (54 + 9 * 2) = 1440 twips.
  EXPECT_EQ(t.records[0].y, 20 * 13 - 720);
  // The second line lies one pitch lower: 18 px plus 50 percent is 27 px.
  EXPECT_EQ(t.records[1].y, 20 * (27 + 13) - 720);
  EXPECT_EQ(t.records[0].x, -420);
  EXPECT_EQ(t.records[1].x, -420 + 840 - 160);  // right aligned
  EXPECT_EQ(t.bounds.ymin, -720);
  EXPECT_EQ(t.bounds.xmin, -420 - 160);
  EXPECT_EQ(tag.GetBodySize(), ParseHeader(WriteTag(tag)).length);
}

TEST_F(FontTagsTest, TextAdvanceBitsAndCentring) {
  CSwfDefineTextTag tag;
  ASSERT_EQ(tag.Build(1, Face(), {'W', 'b'}, 0, "W\nbb", kTextAlignCentre, 0, 0), 1);
  const TextRead t = ReadText(WriteTag(tag));
  // 200 needs 8 bits and a sign bit. The indices are unsigned, so two glyphs need a single bit.
  EXPECT_EQ(t.advanceBits, 9);  // widest advance 200 twips
  EXPECT_EQ(t.glyphBits, 1);
  ASSERT_EQ(t.records.size(), 2u);
  EXPECT_EQ(t.records[1].x, -160);
  // The wider line sets the left edge at -160; the 200-twip line is moved in by half of the 120
  // left over and starts at -100.
  EXPECT_EQ(t.records[0].x, -160 + (320 - 200) / 2);
}

TEST_F(FontTagsTest, VerticalFaceTurnsTheText) {
  CSwfDefineTextTag across;
  ASSERT_EQ(across.Build(1, Face("Fake"), {0x61}, 0, "aa", kTextAlignLeft, 0, 0), 1);
  CSwfDefineTextTag down;
  ASSERT_EQ(down.Build(1, Face("@Fake"), {0x61}, 0, "aa", kTextAlignLeft, 0, 0), 1);
  // An '@' before the face name turns the text a quarter, taking (x, y) to (-y, x). Both extents
  // are symmetric about the origin, so the bounds simply change places: -180 to 180 across and
  // -480 to 480 down.
  EXPECT_EQ(down.bounds.xmin, across.bounds.ymin);
  EXPECT_EQ(down.bounds.xmax, across.bounds.ymax);
  EXPECT_EQ(down.bounds.ymin, across.bounds.xmin);
  EXPECT_EQ(down.bounds.ymax, across.bounds.xmax);
  const TextRead t = ReadText(WriteTag(down));
  // Scale 0, 0 and skews 1.0, -1.0 in 18 bits; no translation.
  BitReader m(t.matrix, 0);
  EXPECT_EQ(m.U(1), 1u);
  // 65536, which is 1.0, needs 17 bits and a sign bit. The zero scales are written out because an
  // absent scale would mean 1.0.
  EXPECT_EQ(m.U(5), 18u);
  EXPECT_EQ(m.S(18), 0);
  EXPECT_EQ(m.S(18), 0);
  EXPECT_EQ(m.U(1), 1u);
  EXPECT_EQ(m.U(5), 18u);
  EXPECT_EQ(m.S(18), 65536);
  EXPECT_EQ(m.S(18), -65536);
  EXPECT_EQ(m.U(5), 0u);
}

TEST_F(FontTagsTest, LongLineContinuesInFurtherRecords) {
  CSwfDefineTextTag tag;
  // Letters drawn at half their advance, so that 600 of them still fit the
  // 16-bit offsets of a text record.
  const std::string line(600, 'b');
  ASSERT_EQ(tag.Build(1, Face(), {'b'}, 0, line, kTextAlignLeft, -50, 0), 1);
  const Bytes b = WriteTag(tag);
  const TextRead t = ReadText(b);
  // The glyph count of a record is one byte, so 600 letters split into 255, 255 and 90.
  ASSERT_EQ(t.records.size(), 3u);
  EXPECT_EQ(t.records[0].flags, 0x8F);
  EXPECT_EQ(t.records[0].glyphs.size(), 255u);
  // A continuation carries no font, colour or offset and goes on from where the previous record
  // left the pen.
  EXPECT_EQ(t.records[1].flags, 0x80);
  EXPECT_EQ(t.records[1].glyphs.size(), 255u);
  EXPECT_EQ(t.records[2].glyphs.size(), 90u);
  EXPECT_EQ(ParseHeader(b).length, tag.GetBodySize());
}

TEST_F(FontTagsTest, EmptyTextHasNoRecords) {
  CSwfDefineTextTag tag;
  ASSERT_EQ(tag.Build(1, Face(), {}, 0, "", kTextAlignLeft, 0, 0), 1);
  const Bytes b = WriteTag(tag);
  EXPECT_TRUE(ReadText(b).records.empty());
  // Empty text gets empty bounds, without the 160-twip margin that other texts have on each side.
  EXPECT_EQ(tag.bounds.xmin, 0);
  EXPECT_EQ(tag.bounds.ymax, 0);
}

}  // namespace
}  // namespace morva

namespace morva {
namespace {

// Texts whose layout cannot fit the 16-bit fields of a text record are
// refused with the output-limit message; none may overflow on the way.
TEST_F(FontTagsTest, TextBeyondTheRecordFieldsIsRefused) {
  struct Case {
    const char* name;
    std::string text;
    int characterSpacing;
    int lineSpacing;
    bool fits;
  };
  // Lines of 18 px are 360 twips each: a text of up to 65,534 twips fits,
  // its lines lying within half of that either side of the centre.
  const auto lines = [](int n) {
    // Joins n lines with n - 1 breaks and none at the end, which would count as one more line.
    std::string text;
    for (int i = 1; i < n; ++i) text += "a\r\n";
    return text + "a";
  };
  // Offsets are signed 16-bit values measured from the centre: 182 lines reach 65520 / 2 = 32760,
  // which fits, while 183 reach 32940, past 32767. The 300 letters in the last case are already
  // 96000 twips wide before any spacing.
  const Case cases[] = {
      {"ordinary", "ab\r\nab", 0, 0, true},
      {"tight negative spacing", "ab\r\nab", -50, -50, true},
      {"huge line spacing", "a\r\na", 0, 2000000000, false},
      {"most negative line spacing", "a\r\na", 0, INT_MIN, false},
      {"huge character spacing", "ab", 2000000000, 0, false},
      {"100 lines, 36,000 twips", lines(100), 0, 0, true},
      {"182 lines, 65,520 twips", lines(182), 0, 0, true},
      {"183 lines, 65,880 twips", lines(183), 0, 0, false},
      {"lines far past the field", lines(2000), 0, 0, false},
      {"one line wider than the field", std::string(300, 'a'), 500, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CSwfDefineTextTag tag;
    if (c.fits) {
      EXPECT_EQ(tag.Build(1, Face(), {0x61, 0x62}, 0, c.text, kTextAlignLeft, c.characterSpacing, c.lineSpacing), 1);
    } else {
      // Text that does not fit is reported by an exception, not by a return value of 0.
      EXPECT_THROW(tag.Build(1, Face(), {0x61, 0x62}, 0, c.text, kTextAlignLeft, c.characterSpacing, c.lineSpacing),
                   SwfOutputError);
    }
  }
}

}  // namespace
}  // namespace morva
