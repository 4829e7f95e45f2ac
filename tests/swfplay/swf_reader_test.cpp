#include <gtest/gtest.h>

#include <algorithm>

#include "swf_fixture_writer.h"
#include "swfplay/swf_movie.h"
#include "swfplay/swf_reader.h"

namespace morva::swfplay {
namespace {

using namespace morva::swftest;

TEST(SwfBitReaderTest, ReadsFieldsMostSignificantBitFirst) {
  const uint8_t bytes[] = {0b10110011, 0b01000000, 0xFF, 0xFF, 0xFF, 0xFF};
  SwfBitReader r(bytes);
  EXPECT_EQ(r.ReadUB(3), 0b101u);
  EXPECT_EQ(r.ReadSB(5), -13);  // 10011
  EXPECT_EQ(r.ReadSB(0), 0);
  EXPECT_EQ(r.ReadUB(2), 0b01u);
  r.Align();
  EXPECT_EQ(r.ReadUB(32), 0xFFFFFFFFu);  // glyph indexes may use all 32 bits
  EXPECT_THROW(r.ReadUB(1), DamagedError);
}

TEST(SwfBitReaderTest, RecordsRoundTripThroughTheFixtureWriter) {
  BitWriter w;
  Rect(w, -200, 11000, 0, 8000);
  WriteMatrix(w, Matrix{1.5, 0.25, -0.25, 0.5, -300, 7000});
  WriteCxform(w, Cxform{128, 256, -256, 200, 10, -255, 510, 0});
  SwfBitReader r(w.bytes());
  const SwfRect rect = r.ReadRect();
  EXPECT_EQ(rect.xmin, -200);
  EXPECT_EQ(rect.xmax, 11000);
  EXPECT_EQ(rect.ymax, 8000);
  const SwfMatrix m = r.ReadMatrix();
  EXPECT_DOUBLE_EQ(m.a, 1.5);
  EXPECT_DOUBLE_EQ(m.b, 0.25);
  EXPECT_DOUBLE_EQ(m.c, -0.25);
  EXPECT_DOUBLE_EQ(m.d, 0.5);
  EXPECT_EQ(m.tx, -300);
  EXPECT_EQ(m.ty, 7000);
  const SwfCxform cx = r.ReadCxform(true);
  EXPECT_EQ(cx.rm, 128);
  EXPECT_EQ(cx.bm, -256);
  EXPECT_EQ(cx.am, 200);
  EXPECT_EQ(cx.ga, -255);
  EXPECT_EQ(cx.ba, 510);
  EXPECT_TRUE(r.AtEnd());
}

TEST(SwfReaderTest, ReadsHeaderOfPlainAndCompressedFiles) {
  for (bool compress : {false, true}) {
    const auto bytes = Movie(550, 400, 3, {Background(1, 2, 3), ShowFrame()}, compress, 5, 0x0C80);
    const SwfFile f = ReadSwfFile(bytes);
    EXPECT_EQ(f.header.compressed, compress);
    EXPECT_EQ(f.header.version, 5);
    EXPECT_EQ(f.header.frame_rect.xmax, 11000);
    EXPECT_EQ(f.header.frame_rect.ymax, 8000);
    EXPECT_EQ(f.header.frame_rate, 0x0C80);
    EXPECT_EQ(f.header.frame_count, 3);
    ASSERT_EQ(f.tags.size(), 2u);
    EXPECT_EQ(f.tags[0].code, kTagSetBackgroundColor);
    EXPECT_EQ(f.tags[0].body.size(), 3u);
  }
}

TEST(SwfReaderTest, LongTagsUnknownTagsAndTrailingBytes) {
  auto bytes = Movie(10, 10, 1,
                     {Tag(kTagSetBackgroundColor, {9, 8, 7}, true),  // long form of a short tag
                      Tag(777, std::vector<uint8_t>(100, 0xAB)),     // unknown: skipped by length
                      ShowFrame()});
  bytes.insert(bytes.end(), {0xDE, 0xAD, 0xBE, 0xEF});  // after the declared length
  const auto movie = SwfMovie::Load(bytes);
  EXPECT_EQ(movie->background(), (SwfRgba{9, 8, 7, 255}));
  EXPECT_EQ(movie->root().frames.size(), 1u);
}

TEST(SwfReaderTest, RefusesDamagedHeaders) {
  const auto good = Movie(10, 10, 1, {ShowFrame()});
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
  };
  std::vector<Case> cases;
  auto lower = good;
  lower[0] = 'f';
  cases.push_back({"lower-case magic", lower});
  cases.push_back({"seven bytes", std::vector<uint8_t>(good.begin(), good.begin() + 7)});
  cases.push_back({"stage rectangle cut", std::vector<uint8_t>(good.begin(), good.begin() + 9)});
  for (const auto& c : cases) {
    EXPECT_THROW(ReadSwfFile(c.bytes), DamagedError) << c.name;
  }
}

TEST(SwfReaderTest, DeclaredLengthAndEndAreNotReliedOn) {
  // Players read the tags there are: a length claiming more or fewer bytes,
  // or a stream that stops after its last tag without End, still plays.
  const auto good = Movie(10, 10, 1, {Background(1, 2, 3), ShowFrame()});
  std::vector<std::pair<const char*, std::vector<uint8_t>>> cases;
  auto longer = good;
  longer[4] += 1;
  cases.push_back({"declared length past the end", longer});
  auto tiny = good;
  tiny[4] = 4;
  tiny[5] = tiny[6] = tiny[7] = 0;
  cases.push_back({"declared length under the header", tiny});
  auto no_end = good;
  no_end.resize(no_end.size() - 4);  // End and the padding gone
  no_end[4] = static_cast<uint8_t>(no_end.size());
  cases.push_back({"no End tag", no_end});
  for (const auto& [name, bytes] : cases) {
    SwfFile file;
    ASSERT_NO_THROW(file = ReadSwfFile(bytes)) << name;
    ASSERT_EQ(file.tags.size(), 2u) << name;
    EXPECT_EQ(file.tags[0].code, kTagSetBackgroundColor) << name;
    EXPECT_EQ(file.header.file_length, uint32_t{bytes[4]} | uint32_t{bytes[5]} << 8) << name << ": kept as declared";
  }
}

TEST(SwfReaderTest, CompressedBodyIsInflatedOnlyUpToTheLimit) {
  // A tag of 1 MiB of zeros compresses to a few KiB.
  const auto bytes = Movie(10, 10, 1, {Tag(777, std::vector<uint8_t>(1 << 20, 0)), ShowFrame()}, true);
  EXPECT_LT(bytes.size(), 8000u);
  SwfLimits small;
  small.max_inflated_bytes = 512 * 1024;
  EXPECT_THROW(ReadSwfFile(bytes, small), DamagedError);
  EXPECT_NO_THROW(ReadSwfFile(bytes));

  // The limit holds whatever length the header declares.
  auto lying = bytes;
  lying[4] = 100;
  lying[5] = lying[6] = lying[7] = 0;
  EXPECT_THROW(ReadSwfFile(lying, small), DamagedError);
  EXPECT_EQ(ReadSwfFile(lying).tags.size(), 2u);
}

TEST(SwfReaderTest, InflatedBytesAreTheStreamsWhateverTheLengthDeclares) {
  // 300 KiB of varied bytes compress to far less; the same movie stored
  // uncompressed gives the bytes expected.
  std::vector<uint8_t> body(300 * 1024);
  for (size_t i = 0; i < body.size(); ++i) body[i] = static_cast<uint8_t>((i * 7919) >> 5);
  const auto plain = Movie(10, 10, 1, {Tag(777, body), ShowFrame()});
  const auto packed = Movie(10, 10, 1, {Tag(777, body), ShowFrame()}, true);
  const auto declare = [&packed](uint32_t length) {
    auto bytes = packed;
    for (int k = 0; k < 4; ++k) bytes[4 + k] = static_cast<uint8_t>(length >> (8 * k));
    return bytes;
  };
  const auto real = static_cast<uint32_t>(plain.size());
  const std::pair<const char*, uint32_t> lengths[] = {
      {"as declared", real}, {"a third", real / 3}, {"fifty times", real * 50}, {"4 GiB", 0xFFFFFFFFu}};
  for (const auto& [name, length] : lengths) {
    SCOPED_TRACE(name);
    const SwfFile file = ReadSwfFile(declare(length));
    EXPECT_TRUE(std::equal(file.data.begin() + 8, file.data.end(), plain.begin() + 8, plain.end()));
    // No room is held for what the length only claims.
    EXPECT_LE(file.data.capacity(), file.data.size() + file.data.size() / 4 + 65536);
  }
  // The limit is on the inflated body: met exactly it holds, a byte under
  // it refuses.
  SwfLimits exact;
  exact.max_inflated_bytes = plain.size() - 8;
  EXPECT_NO_THROW(ReadSwfFile(packed, exact));
  exact.max_inflated_bytes -= 1;
  EXPECT_THROW(ReadSwfFile(packed, exact), DamagedError);
}

TEST(SwfReaderTest, PlaceObject2FieldsAsTheWriterEmitsThem) {
  Place p;
  p.depth = 7;
  p.id = 12;
  p.matrix = Matrix::Rotate(90, 1.0, 2000, -400);
  p.cxform = Cxform{256, 256, 256, 128, 0, 0, 0, 0};
  p.name = "\x83\x7B\x83\x5E\x83\x93";  // Shift-JIS name kept as bytes
  const auto tag = PlaceObject2(p);
  const SwfPlace place = ParsePlaceObject2(std::span<const uint8_t>(tag).subspan(2));
  EXPECT_EQ(place.depth, 7);
  EXPECT_FALSE(place.move);
  EXPECT_EQ(place.char_id, 12);
  ASSERT_TRUE(place.matrix);
  EXPECT_NEAR(place.matrix->b, 1.0, 1e-4);
  EXPECT_EQ(place.matrix->tx, 2000);
  EXPECT_EQ(place.cxform->am, 128);
  EXPECT_EQ(place.name, p.name);
}

}  // namespace
}  // namespace morva::swfplay
