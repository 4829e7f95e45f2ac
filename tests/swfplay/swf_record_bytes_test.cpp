// What a loaded movie holds, and the work of loading it, stay a small
// multiple of the bytes of its records, whatever kind of record a movie is
// made of: small files once held hundreds of times their bytes (a frame
// 155 bytes, a glyph a path object) or worked over shared data again for
// each record that used it. Bounded by the heap the movie holds and by the
// loading thread's processor time, never the wall clock.

#include <gtest/gtest.h>
#include <malloc.h>
#include <zlib.h>

#include <QImage>
#include <QPainterPath>

#include <cstdint>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "support/cpu_clock.h"
#include "swf_record_movies.h"
#include "swfplay/swf_movie.h"
#include "swfplay/swf_player.h"
#include "swfplay/swf_reader.h"

namespace morva::swfplay {
namespace {

using morva_test::kSlowdown;
using morva_test::ThreadCpuTimer;

size_t HeapInUse() {
  const struct mallinfo2 m = mallinfo2();
  return m.uordblks + m.hblkhd;
}

// The movie's bytes once inflated.
size_t InflatedBytes(const std::vector<uint8_t>& file) { return ReadSwfFileData(file).data.size(); }

std::vector<uint8_t> ReadData(const std::string& name) {
  std::ifstream in(std::string(MORVA_TEST_DATA_DIR) + "/swf/" + name, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct RecordCase {
  const char* kind;
  std::function<std::vector<uint8_t>()> movie;
  // What the loaded movie may hold beside its inflated bytes, for each of
  // them, and the processor time loading may take for each.
  double held_per_byte;
  double ns_per_byte;
  // What the loaded movie must show it read.
  std::function<void(const SwfMovie&)> check;
  // The most working room reading one of its shapes may take, for each
  // inflated byte (0: not bounded).
  double room_per_byte = 0;
};

TEST(SwfRecordBytesTest, EachKindOfRecordHoldsAndCostsASmallMultipleOfItsBytes) {
  // Loading measured 4 to 10 ns a byte, 50 for the one-bit text (its
  // glyphs are read a bit at a time): each bound is over 4 times that. The
  // held bytes are what the movie keeps beside its inflated bytes.
  const RecordCase cases[] = {
      // Two bytes a ShowFrame: a frame that holds nothing once took 155.
      {"show_frames_in_a_sprite", [] { return swftest::ManyShowFramesMovie(400000, true); }, 4, 100,
       [](const SwfMovie& m) {
         const auto* sprite = std::get_if<SwfSprite>(m.FindCharacter(1));
         ASSERT_NE(sprite, nullptr);
         EXPECT_EQ(sprite->timeline.frames.size(), 400000u);
         EXPECT_TRUE(sprite->timeline.frames[399999].commands.empty());
       }},
      {"show_frames_on_the_root", [] { return swftest::ManyShowFramesMovie(400000, false); }, 4, 100,
       [](const SwfMovie& m) { EXPECT_EQ(m.root().frames.size(), 400000u); }},
      // Four bytes a RemoveObject2, eight a move: a command once took 240
      // bytes, and a frame that holds one 150 more.
      {"commands_a_frame_each", [] { return swftest::ManyCommandsMovie(200000, 1); }, 4, 200,
       [](const SwfMovie& m) {
         EXPECT_EQ(m.root().frames.size(), 200000u);
         ASSERT_EQ(m.root().frames[199999].commands.size(), 1u);
         EXPECT_EQ(m.root().frames[199999].commands[0].kind, SwfFrameCommand::Kind::kRemove);
         EXPECT_EQ(m.root().frames[199999].commands[0].place.depth, 7);
       }},
      {"commands_many_a_frame", [] { return swftest::ManyCommandsMovie(100, 4000); }, 4, 200,
       [](const SwfMovie& m) {
         ASSERT_EQ(m.root().frames[99].commands.size(), 4000u);
         const SwfFrameCommand move = m.root().frames[99].commands[3999];
         EXPECT_TRUE(move.place.move);
         ASSERT_TRUE(move.place.matrix.has_value());
         EXPECT_EQ(move.place.matrix->tx, 3999 % 50);
       }},
      // A bit a glyph, all at one place: a glyph once held 16 bytes.
      {"text_one_bit_glyphs", [] { return swftest::OneBitTextMovie(50000); }, 4, 200,
       [](const SwfMovie& m) {
         const auto* text = std::get_if<SwfText>(m.FindCharacter(2));
         ASSERT_NE(text, nullptr);
         ASSERT_EQ(text->runs.size(), 1u);
         EXPECT_EQ(text->runs[0].glyphs.size(), 2u);  // glyphs 0 and 1 at the one place
       }},
      // About nine bytes a glyph and its offset: a glyph once held a path
      // of several hundred bytes.
      {"font_glyphs", [] { return swftest::ManyGlyphFontsMovie(40, 5000); }, 4, 100,
       [](const SwfMovie& m) {
         const SwfFont* font = m.FindFont(40);
         ASSERT_NE(font, nullptr);
         EXPECT_EQ(font->glyph_count(), 5000u);
         EXPECT_TRUE(font->HasOutlines());
       }},
      // 2 MB of tables shared by 300 pictures: each picture once copied and
      // searched them all.
      {"shared_jpeg_tables", [] { return swftest::SharedJpegTablesMovie(2u << 20, 300); }, 1, 20,
       [](const SwfMovie& m) {
         for (const uint16_t id : {1, 300}) {
           const SwfBitmap* picture = m.FindBitmap(id);
           ASSERT_NE(picture, nullptr) << id;
           EXPECT_EQ(picture->image.size(), QSize(16, 8)) << id;
           // Left half red, right half blue, as the tables decode them.
           EXPECT_GT(qRed(picture->image.pixel(2, 4)), 200) << id;
           EXPECT_GT(qBlue(picture->image.pixel(13, 4)), 200) << id;
         }
       }},
      // A style change and a twip's edge after it, a million times, back
      // and forth: about 2.3 bytes an edge. Each change once kept a run of
      // 16 bytes, in a list grown by doubling, beside the edge's point and
      // number: the room measured 27.9 bytes a byte, now 22.4, most of it
      // joining the edges. The shape holds each edge as an outline of its
      // own, a move, a line and a close: 7 bytes a byte.
      {"shape_style_changes", [] { return swftest::ManyStyleChangesMovie(1000000, swftest::StyleChanges::kEdgeEach); },
       6, 200,
       [](const SwfMovie& m) {
         const auto* shape = std::get_if<SwfShape>(m.FindCharacter(1));
         ASSERT_NE(shape, nullptr);
         ASSERT_EQ(shape->parts.size(), 2u);
         EXPECT_EQ(shape->parts[0].fill.color.r, 255);
         EXPECT_EQ(shape->parts[1].fill.color.b, 255);
         EXPECT_EQ(shape->parts[0].bounds, QRectF(0, 0, 2, 0));
       },
       24},
      // The same changes each with a move of the pen: two points an edge.
      // The room measured 23.3 bytes a byte, now 20.4.
      {"shape_style_changes_with_moves",
       [] { return swftest::ManyStyleChangesMovie(400000, swftest::StyleChanges::kMoveAndEdge); }, 6, 200,
       [](const SwfMovie& m) {
         const auto* shape = std::get_if<SwfShape>(m.FindCharacter(1));
         ASSERT_NE(shape, nullptr);
         ASSERT_EQ(shape->parts.size(), 2u);
         EXPECT_EQ(shape->parts[1].bounds, QRectF(0, 20, 20, 0));  // each edge drawn again over the one before
       },
       22},
  };
  for (const RecordCase& c : cases) {
    SCOPED_TRACE(c.kind);
    const std::vector<uint8_t> file = c.movie();
    const size_t bytes = InflatedBytes(file);
    const size_t before = HeapInUse();
    TakeShapeRoomPeak();
    const ThreadCpuTimer timer;
    std::shared_ptr<SwfMovie> movie = SwfMovie::Load(file);
    const double load_ms = timer.ElapsedMs();
    const size_t held = HeapInUse() - before;
    const size_t room = TakeShapeRoomPeak();
    c.check(*movie);
    if (c.room_per_byte > 0) {
      EXPECT_LT(static_cast<double>(room), c.room_per_byte * static_cast<double>(bytes) + (1 << 20))
          << "inflated " << bytes << " bytes";
    }
    // The inflated file is held as it is, and what was read from it.
#if !defined(__SANITIZE_ADDRESS__)  // the sanitizer's allocator keeps its own books
    EXPECT_LT(static_cast<double>(held), (1 + c.held_per_byte) * static_cast<double>(bytes) + (1 << 20))
        << "inflated " << bytes << " bytes";
#endif
    EXPECT_LT(load_ms, c.ns_per_byte * static_cast<double>(bytes) / 1e6 * kSlowdown + 50 * kSlowdown)
        << "inflated " << bytes << " bytes";
  }
}

// A font's glyphs are made into paths when drawn, from their records: the
// same outline the records give, and a glyph of no edges draws nothing.
TEST(SwfRecordBytesTest, GlyphPathsAreMadeFromTheKeptRecords) {
  const auto movie = SwfMovie::Load(swftest::TextMovie());
  const SwfFont* font = movie->FindFont(1);
  ASSERT_NE(font, nullptr);
  ASSERT_EQ(font->glyph_count(), 2u);
  QPainterPath square;
  square.setFillRule(Qt::OddEvenFill);
  square.addRect(QRectF(0, -1024, 1024, 1024));
  const QPainterPath made = font->GlyphPath(0);
  EXPECT_EQ(made.controlPointRect(), QRectF(0, -1024, 1024, 1024));
  EXPECT_TRUE(made.contains(QPointF(512, -512)));
  EXPECT_FALSE(made.contains(QPointF(512, 10)));
  const SwfGlyphSummary summary = font->GlyphSummary(1);
  EXPECT_EQ(summary.box, font->GlyphPath(1).controlPointRect());
  EXPECT_GT(summary.elements, 0);
  EXPECT_TRUE(font->GlyphPath(2).isEmpty());  // past the glyphs
  // Copies of a glyph share the path made first: a text of many copies
  // once made a path for each, 7 GB for a masked text.
#if !defined(__SANITIZE_ADDRESS__)
  {
    std::vector<QPainterPath> copies;
    copies.reserve(10000);
    const size_t before = HeapInUse();
    for (int i = 0; i < 10000; ++i) copies.push_back(font->GlyphPath(i % 2));
    EXPECT_LT(HeapInUse() - before, size_t{100} << 10);  // a path of its own each: over 2 MB
  }
#endif
  EXPECT_EQ(&font->KeptGlyphPath(1), &font->KeptGlyphPath(1));
  EXPECT_LE(font->GlyphPathBytes(0), 256 + 200 * font->GlyphRecordBytes(0));

  // And the text shows them.
  SwfPlayer player;
  ASSERT_TRUE(player.LoadMovie(swftest::TextMovie())) << player.error();
  const QImage frame = player.RenderImage(120, 160);
  int inked = 0;
  for (int y = 0; y < frame.height(); ++y) {
    for (int x = 0; x < frame.width(); ++x) inked += qBlue(frame.pixel(x, y)) > 200 && qRed(frame.pixel(x, y)) < 100;
  }
  EXPECT_GT(inked, 50);
}

// Damage in a glyph's records refuses the movie when it loads, as it did
// when every glyph was made into a path then.
TEST(SwfRecordBytesTest, DamagedGlyphRecordsRefuseTheFont) {
  std::vector<uint8_t> font = swftest::TinyGlyphsFont(1, 3);
  // The second glyph's first byte: its style-change record becomes a
  // new-styles record, which no glyph may bring.
  const size_t table = 6 + 2 + 1 + 1 + 1 + 1 + 2;  // header, id, flags, language, name, count
  const size_t second = table + (size_t{font[table + 2]} | size_t{font[table + 3]} << 8);
  font[second] = 0x10;      // fill bits 1, line bits 0
  font[second + 1] = 0x7C;  // a style change with every flag, new styles among them
  uint16_t id = 0;
  EXPECT_THROW(ParseDefineFont2(std::span<const uint8_t>(font).subspan(6), &id), DamagedError);
}

// Movies that took the player over as a new user found them: a 41 KB file
// whose 39 MB JPEGTables 300 tiny pictures share (157 s), and a 2 KB file
// of a million ShowFrames in a sprite (175 MB).
TEST(SwfRecordBytesTest, FoundMoviesLoadInTimeAndRoomInProportion) {
  struct Case {
    const char* file;
    double held_mb;  // beside the inflated file, and the shapes' room (about as large, as soon as a shape comes)
    double load_ms;
  } cases[] = {
      // Measured 280 ms (inflating 39 MB the most of it); 157 s when each
      // picture copied and searched the tables.
      {"jpegtables_39MB_x300_defbits.swf", 8, 1200},
      // Measured 11 ms and 6 MB beside the file; 1.5 s and 175 MB before.
      {"sprite_showframes_1M.swf", 16, 400},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const std::vector<uint8_t> file = ReadData(c.file);
    ASSERT_FALSE(file.empty());
    const size_t bytes = InflatedBytes(file);
    const size_t before = HeapInUse();
    const ThreadCpuTimer timer;
    const std::shared_ptr<SwfMovie> movie = SwfMovie::Load(file);
    const double load_ms = timer.ElapsedMs();
    const size_t held = HeapInUse() - before;
#if !defined(__SANITIZE_ADDRESS__)
    EXPECT_LT(static_cast<double>(held), 2.0 * static_cast<double>(bytes) + c.held_mb * (1 << 20))
        << "inflated " << bytes;
#endif
    EXPECT_LT(load_ms, c.load_ms * kSlowdown);
    // And it plays.
    SwfPlayer player;
    ASSERT_TRUE(player.LoadMovie(file)) << player.error();
    player.Tick();
  }
}

// A refusal names its cause: too large once inflated (with the limit), more
// memory than the player allows, and the format message only for what is
// not a movie.
TEST(SwfRecordBytesTest, RefusalsNameTheirCause) {
  SwfLimits small;
  small.max_inflated_bytes = 1u << 20;
  // A movie of one long tag of zeros, 3 MB once inflated.
  const std::vector<uint8_t> big_tag = swftest::Tag(777, std::vector<uint8_t>(3u << 20, 0), true);
  const std::vector<uint8_t> fine = swftest::Movie(10, 10, 1, {swftest::ShowFrame()});
  std::vector<uint8_t> cut(fine.begin(), fine.begin() + 10);
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    std::string message;
    bool located;  // the log says where damage was met
  } cases[] = {
      {"not_a_movie", {'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0, 0, 0}, kMsgUnexpectedFormat, true},
      {"cut_short", cut, kMsgUnexpectedFormat, true},
      {"too_large_once_inflated", swftest::Movie(10, 10, 1, {big_tag}, true),
       SwfTooLargeMessage(small.max_inflated_bytes), false},
      {"too_large_plain", swftest::Movie(10, 10, 1, {big_tag}, false), SwfTooLargeMessage(small.max_inflated_bytes),
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SwfPlayer player;
    player.SetLimits(small);
    EXPECT_FALSE(player.LoadMovie(c.bytes));
    EXPECT_EQ(player.error(), c.message);
    EXPECT_EQ(!player.error_where().empty(), c.located) << player.error_where();
  }
  EXPECT_NE(SwfTooLargeMessage(small.max_inflated_bytes).find("1 MB"), std::string::npos);
  EXPECT_NE(SwfTooLargeMessage(64u << 20).find("64 MB"), std::string::npos);

  // The kinds the loader and the player's memory account throw.
  const auto refusal_of = [](auto&& thrower) {
    try {
      thrower();
    } catch (const DamagedError& e) {
      return std::make_pair(RefusalOf(e), std::string(e.what()));
    }
    return std::make_pair(SwfRefusal::kNotMovie, std::string());
  };
  EXPECT_EQ(refusal_of([] { ThrowMovieNeedsMoreMemory(); }),
            std::make_pair(SwfRefusal::kOutOfMemory, std::string(kMsgMovieNeedsMoreMemory)));
  EXPECT_EQ(refusal_of([] { ThrowMovieTooLarge(1u << 20); }),
            std::make_pair(SwfRefusal::kTooLarge, SwfTooLargeMessage(1u << 20)));
  EXPECT_EQ(refusal_of([] { ThrowDamaged(); }),
            std::make_pair(SwfRefusal::kNotMovie, std::string(kMsgUnexpectedFormat)));
}

// Inflating stops at the limit: a stream that would give 1 GB is refused
// after the limit's bytes, not after all of them.
TEST(SwfRecordBytesTest, InflatingStopsAtTheLimit) {
  SwfLimits small;
  small.max_inflated_bytes = 1u << 20;
  // 1 GB of zeros: a block of a megabyte of them, whose copies all read
  // back zeros after the first, repeated (the check at the end is never
  // reached).
  std::vector<uint8_t> file{'C', 'W', 'S', 5, 0, 0, 0, 0x40};
  {
    z_stream zs{};
    ASSERT_EQ(deflateInit(&zs, 1), Z_OK);
    std::vector<uint8_t> zeros(1u << 20, 0), out(1u << 20);
    const auto block = [&](int flush) {
      zs.next_in = zeros.data();
      zs.avail_in = static_cast<uInt>(zeros.size());
      zs.next_out = out.data();
      zs.avail_out = static_cast<uInt>(out.size());
      deflate(&zs, flush);
      return std::vector<uint8_t>(out.begin(), out.end() - zs.avail_out);
    };
    const std::vector<uint8_t> first = block(Z_SYNC_FLUSH), next = block(Z_SYNC_FLUSH);
    file.insert(file.end(), first.begin(), first.end());
    for (int i = 1; i < 1024; ++i) file.insert(file.end(), next.begin(), next.end());
    deflateEnd(&zs);
  }
  const ThreadCpuTimer timer;
  SwfPlayer player;
  player.SetLimits(small);
  EXPECT_FALSE(player.LoadMovie(file));
  EXPECT_EQ(player.error(), SwfTooLargeMessage(small.max_inflated_bytes));
  // Measured 0.6 ms; inflating all of it takes about 400 ms.
  EXPECT_LT(timer.ElapsedMs(), 40 * kSlowdown);
}

}  // namespace
}  // namespace morva::swfplay
