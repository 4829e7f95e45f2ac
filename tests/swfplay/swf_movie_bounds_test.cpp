// What a movie holds once loaded stays in proportion to its file, whatever
// its records claim; a movie the machine has no memory for is refused
// cleanly, never taking the program down; and work that many objects of a
// frame share (a morph at one ratio, a picture under one colour transform)
// is made and charged once a frame. Bounded by the heap and by the frame
// meter's units, never the clock.

#include <gtest/gtest.h>
#include <malloc.h>
#include <sys/resource.h>

#include <QImage>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <variant>
#include <vector>

#include "swf_fixtures.h"
#include "swf_text_fixtures.h"
#include "swfplay/swf_movie.h"
#include "swfplay/swf_player.h"

namespace morva::swfplay {
namespace {

using namespace swftest;

size_t HeapInUse() {
  const struct mallinfo2 m = mallinfo2();
  return m.uordblks + m.hblkhd;
}

// DefineText `id` in font 1, red, 40 px high at (1000, 1400), whose glyph
// records are `records` copies of `record` after a first record that sets
// the style and holds one glyph; glyph indexes and advances take
// `glyph_bits` and `advance_bits`.
std::vector<uint8_t> RepeatedGlyphText(uint16_t id, int glyph_bits, int advance_bits, int records,
                                       const std::vector<uint8_t>& record) {
  BitWriter w;
  w.U16(id);
  Rect(w, 0, 11000, 0, 8000);
  WriteMatrix(w, Matrix{});
  w.U8(static_cast<uint8_t>(glyph_bits));
  w.U8(static_cast<uint8_t>(advance_bits));
  w.U8(0x8F);
  w.U16(1);
  w.Rgb(220, 0, 0);
  w.U16(1000);
  w.U16(1400);
  w.U16(800);
  w.U8(1);
  w.UB(0, glyph_bits);
  w.SB(0, advance_bits);
  w.Align();
  for (int i = 0; i < records; ++i) w.Bytes(record);
  w.U8(0);
  return Tag(11, w.bytes(), true);
}

std::vector<uint8_t> TextMovie(const std::vector<uint8_t>& text_tag) {
  return Movie(550, 400, 1,
               {Background(255, 255, 255), DefineFont2Tag(1), text_tag,
                PlaceObject2(Place{1, false, 2, Matrix{}, std::nullopt, std::nullopt}), ShowFrame()},
               true);
}

// Zero-bit glyph records: each byte 0x7F claims 127 glyphs that take no
// bits, 16 bytes each once read: 2,000 times the byte.
std::vector<uint8_t> BitlessGlyphMovie(int records) { return TextMovie(RepeatedGlyphText(2, 0, 0, records, {0x7F})); }

struct HeldCase {
  const char* name;
  std::vector<uint8_t> file;
  size_t glyphs_kept;  // in all runs of the text
};

// Held is measured against the uncompressed movie, the bytes the records
// are read from. The 100,000 zero-bit records held 200 MB before; the
// one-glyph records (two bytes each) a run each, 60 times their bytes.
constexpr size_t kHeldPerFileByte = 8;

TEST(MovieBoundsTest, GlyphRecordsHoldASmallMultipleOfTheirBytes) {
  std::vector<uint8_t> one_glyph;  // a record of one glyph, index 1, advance 8
  {
    BitWriter r;
    r.U8(0x01);
    r.UB(1, 4);
    r.SB(8, 5);
    r.Align();
    one_glyph = r.bytes();
  }
  const HeldCase cases[] = {
      {"bitless_glyphs", BitlessGlyphMovie(100000), 1},
      {"one_glyph_records", TextMovie(RepeatedGlyphText(2, 4, 5, 100000, one_glyph)), 100001},
  };
  for (const HeldCase& c : cases) {
    SCOPED_TRACE(c.name);
    const size_t uncompressed = c.file.size() < 8 ? 0 : c.file[4] | c.file[5] << 8 | c.file[6] << 16 | c.file[7] << 24;
    const size_t before = HeapInUse();
    std::shared_ptr<SwfMovie> movie = SwfMovie::Load(c.file);
    const size_t held = HeapInUse() - before;
    const auto* text = std::get_if<SwfText>(movie->FindCharacter(2));
    ASSERT_NE(text, nullptr);
    size_t glyphs = 0;
    for (const SwfTextRun& run : text->runs) glyphs += run.glyphs.size();
    EXPECT_EQ(glyphs, c.glyphs_kept);
#if !defined(__SANITIZE_ADDRESS__)  // the sanitizer's allocator keeps its own books
    EXPECT_LT(held, kHeldPerFileByte * uncompressed + (1u << 20)) << "file " << uncompressed << " bytes";
#endif
  }
}

// The claim is cut to what the bytes hold, and the loaded movie says so
// (the tag, where it is, what was claimed and what kept); the glyph still
// draws, once, where every copy would have.
TEST(MovieBoundsTest, BitlessGlyphRecordsAreCutWithANote) {
  const std::vector<uint8_t> file = BitlessGlyphMovie(1000);
  const std::shared_ptr<SwfMovie> movie = SwfMovie::Load(file);
  ASSERT_EQ(movie->notes().size(), 1u);
  const std::string& note = movie->notes()[0];
  EXPECT_NE(note.find("DefineText at byte "), std::string::npos) << note;
  EXPECT_NE(note.find("127001 glyphs that take no bits"), std::string::npos) << note;
  EXPECT_NE(note.find("1 kept"), std::string::npos) << note;

  // A text whose glyphs take bits is read whole, with nothing to say.
  const std::shared_ptr<SwfMovie> plain = SwfMovie::Load(TextMovie(DefineTextTag(2, 1, Matrix{})));
  EXPECT_TRUE(plain->notes().empty());

  SwfPlayer player;
  ASSERT_TRUE(player.LoadMovie(file)) << player.error();
  const QImage image = player.RenderImage(550, 400);
  // The glyph is the font's full square, 40 px from (50, 30) to (90, 70).
  EXPECT_EQ(image.pixel(70, 50), qRgb(220, 0, 0));
  EXPECT_EQ(image.pixel(20, 50), qRgb(255, 255, 255));
}

// Under a gigabyte of address space a movie whose records claim 4 GB
// loads (cut to what its bytes hold) and draws; the child's exit tells.
TEST(MovieBoundsTest, HostileRecordsLoadUnderAGigabyteOfAddressSpace) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer reserves more address space than the limit";
#else
  const std::vector<uint8_t> file = BitlessGlyphMovie(2000000);  // 254 million glyphs claimed
  const auto load_limited = [&] {
    const rlimit limit{size_t{1} << 30, size_t{1} << 30};
    setrlimit(RLIMIT_AS, &limit);
    SwfPlayer player;
    if (!player.LoadMovie(file)) std::_Exit(2);
    player.RenderImage(550, 400);
    player.Tick();
    player.RenderImage(1920, 1080);
    std::_Exit(0);
  };
  EXPECT_EXIT(load_limited(), ::testing::ExitedWithCode(0), "");
#endif
}

// The same when the memory runs out in a later frame: a second frame that
// places a thousand fields, each given a text of a megabyte, as the timeline
// moves on. The movie stops where it is, or plays on, and the player stays.
TEST(MovieBoundsTest, AFrameNeedingMoreMemoryThanThereIsNeverAborts) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer reserves more address space than the limit";
#else
  std::vector<std::vector<uint8_t>> tags{Background(255, 255, 255)};
  EditText field;
  field.id = 1;
  field.text = std::string(1u << 20, 'w');
  tags.push_back(DefineEditText(field));
  tags.push_back(ShowFrame());
  for (uint16_t i = 1; i <= 1000; ++i) {
    tags.push_back(PlaceObject2(Place{i, false, 1, Matrix::Translate(0, i), std::nullopt, std::nullopt}));
  }
  tags.push_back(ShowFrame());
  const std::vector<uint8_t> file = Movie(550, 400, 2, tags, true);
  const auto play_limited = [&] {
    const rlimit limit{size_t{1} << 30, size_t{1} << 30};
    setrlimit(RLIMIT_AS, &limit);
    SwfPlayer player;
    if (!player.LoadMovie(file)) std::_Exit(2);
    player.RenderImage(550, 400);
    for (int i = 0; i < 3; ++i) {
      player.Tick();
      player.RenderImage(550, 400);
    }
    std::_Exit(0);
  };
  EXPECT_EXIT(play_limited(), ::testing::ExitedWithCode(0), "");
#endif
}

// ----- work shared once a frame --------------------------------------------

// A morph of `edges` short edges in a zigzag (both forms the same, so every
// ratio draws alike), and `copies` instances of it in a row, at one ratio or
// each at its own.
std::vector<uint8_t> ZigzagMorphMovie(int edges, int copies, bool one_ratio) {
  BitWriter w;
  w.U16(1);
  Rect(w, 0, 2000, 0, 400);
  Rect(w, 0, 2000, 0, 400);
  BitWriter rest;
  rest.U8(1);
  rest.U8(0x00);
  rest.Bytes({30, 90, 200, 255});
  rest.Bytes({30, 90, 200, 255});
  rest.U8(0);  // no lines
  const auto zigzag = [edges](int fill_bits) {
    ShapeBuilder s(fill_bits, 0);
    if (fill_bits > 0) {
      s.Style(std::nullopt, 1u, std::nullopt, {{0, 0}});
    } else {
      s.MoveTo(0, 0);
    }
    // Teeth one twip wide, then down, back and up to close the area.
    const int teeth = edges - 3;
    for (int i = 0; i < teeth; ++i) s.Line(1, (i % 2) ? -100 : 100);
    const int y = (teeth % 2) ? 100 : 0;
    s.Line(0, 400 - y).Line(-teeth, 0).Line(0, -400);
    return s;
  };
  ShapeBuilder start = zigzag(1);
  const auto start_bytes = start.Finish();
  rest.Bytes(start_bytes);
  ShapeBuilder end = zigzag(0);
  const auto end_bytes = end.Finish();
  w.U32(static_cast<uint32_t>(rest.bytes().size()));
  w.Bytes(rest.bytes());
  w.Bytes(end_bytes);
  std::vector<std::vector<uint8_t>> tags{Background(255, 255, 255), Tag(46, w.bytes(), true)};
  for (int i = 0; i < copies; ++i) {
    tags.push_back(
        PlaceObject2Ex(PlaceRatio{static_cast<uint16_t>(i + 1), false, 1, Matrix::Translate(100, 200 + 500 * i),
                                  static_cast<uint16_t>(one_ratio ? 1000 : 1000 + i), std::nullopt, std::nullopt}));
  }
  tags.push_back(ShowFrame());
  return Movie(550, 400, 1, tags);
}

// A 128 x 128 picture tiled over a strip, `copies` times, each under a
// colour transform that changes its colours: all the same one, or each its
// own.
std::vector<uint8_t> TintedPictureMovie(int copies, bool one_tint) {
  std::vector<uint8_t> rgb(128 * 128 * 3);
  for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = static_cast<uint8_t>(i * 7 / 3);
  std::vector<std::vector<uint8_t>> tags{Background(255, 255, 255), DefineBitsJpeg(1, EncodeJpeg(128, 128, rgb))};
  ShapeBuilder s(1, 0);
  s.Style(std::nullopt, 1u, std::nullopt, {{0, 0}}).Line(4000, 0).Line(0, 300).Line(-4000, 0).Line(0, -300);
  tags.push_back(
      Tag(2, DefineShape(2, 0, 4000, 0, 300, {Fill{0x40, 0, 0, 0, 1, Matrix::Scale(20)}}, {}, s.Finish()), true));
  for (int i = 0; i < copies; ++i) {
    const int32_t shift = one_tint ? 10 : 10 + i;
    tags.push_back(PlaceObject2(Place{static_cast<uint16_t>(i + 1), false, 2, Matrix::Translate(200, 200 + 320 * i),
                                      Cxform{200, 256, 256, 256, shift, 0, 0, 0}, std::nullopt}));
  }
  tags.push_back(ShowFrame());
  return Movie(550, 400, 1, tags);
}

struct SharedCase {
  const char* name;
  std::vector<uint8_t> shared, distinct;  // the same objects, sharing their work or not
  int copies;
  double made_units;  // what making the shared work once is priced at, at least
};

// The frames differ only in whether the objects share their morph or
// picture, so the units between them are the makings saved: each one made
// once for the frame is charged once, and each made for itself is charged.
TEST(MovieBoundsTest, SharedWorkIsMadeAndChargedOnceAFrame) {
  constexpr int kCopies = 8;
  const SharedCase cases[] = {
      // 2,000 edges at 250 units each.
      {"morph_at_one_ratio", ZigzagMorphMovie(2000, kCopies, true), ZigzagMorphMovie(2000, kCopies, false), kCopies,
       2000 * 200.0},
      // 128 x 128 pixels at 6 units each.
      {"picture_under_one_tint", TintedPictureMovie(kCopies, true), TintedPictureMovie(kCopies, false), kCopies,
       128 * 128 * 5.0},
  };
  for (const SharedCase& c : cases) {
    SCOPED_TRACE(c.name);
    double units[2] = {0, 0};
    const std::vector<uint8_t>* files[2] = {&c.shared, &c.distinct};
    for (int i = 0; i < 2; ++i) {
      SwfPlayer player;
      ASSERT_TRUE(player.LoadMovie(*files[i])) << player.error();
      player.RenderImage(550, 400);
      ASSERT_FALSE(player.last_draw_figures().stopped);
      units[i] = player.last_draw_figures().used;
      // A redraw, with whatever the first kept, charges the same.
      player.RenderImage(550, 400);
      EXPECT_EQ(player.last_draw_figures().used, units[i]);
    }
    EXPECT_GT(units[1] - units[0], (c.copies - 1) * c.made_units);
    EXPECT_LT(units[1] - units[0], (c.copies - 1) * c.made_units * 2);
  }
}

}  // namespace
}  // namespace morva::swfplay
