// Text and fields on the frame's meter: each kind of their work charges in
// proportion to how much of it there is, glyph records that draw nothing
// cost nothing and take no share of the budget, a redraw is priced as the
// first drawing, and fields showing one text keep it once.

#include <gtest/gtest.h>
#include <malloc.h>

#include <QImage>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "support/cpu_clock.h"
#include "swf_meter_movies.h"
#include "swf_text_fixtures.h"
#include "swfplay/swf_player.h"

namespace morva::swfplay {
namespace {

using namespace morva::swftest;

constexpr uint16_t kWordWrap = 0x4000, kMultiline = 0x2000, kReadOnly = 0x0800, kBorder = 0x0008;

// A red disc of radius 1500 twips around (5500, 4000), in eight curves.
std::vector<uint8_t> Disc(uint16_t id) {
  ShapeBuilder s(1, 0);
  constexpr int32_t r = 1500;
  s.Style(std::nullopt, 1u, std::nullopt, {{5500 + r, 4000}});
  CircleLap(s, r);
  return Tag(2, DefineShape(id, 0, 11000, 0, 8000, {Fill{0, 255, 0, 0, 0, Matrix{}}}, {}, s.Finish()));
}

// A 550 x 400 movie of `tags`, each character placed once in order (ids
// from `placed`), on white.
std::vector<uint8_t> Stage(std::vector<std::vector<uint8_t>> tags, const std::vector<uint16_t>& placed) {
  tags.insert(tags.begin(), Background(255, 255, 255));
  uint16_t depth = 1;
  for (uint16_t id : placed) {
    tags.push_back(PlaceObject2(Place{depth++, false, id, Matrix{}, std::nullopt, std::nullopt}));
  }
  tags.push_back(ShowFrame());
  return Movie(550, 400, 1, tags);
}

// `n` bordered fields without text, 60 x 40 pixels each, side by side in
// rows, tinted half transparent.
std::vector<uint8_t> BorderedFields(int n) {
  EditText e;
  e.id = 1;
  e.xmin = 0;
  e.xmax = 1200;
  e.ymin = 0;
  e.ymax = 800;
  e.flags = kBorder | kReadOnly;
  std::vector<std::vector<uint8_t>> tags{Background(255, 255, 255), DefineEditText(e)};
  for (int i = 0; i < n; ++i) {
    const Matrix at = Matrix::Translate((i % 9) * 1200, (i / 9 % 10) * 800);
    tags.push_back(PlaceObject2(
        Place{static_cast<uint16_t>(i + 1), false, 1, at, Cxform{256, 200, 200, 128, 0, 0, 0, 0}, std::nullopt}));
  }
  tags.push_back(ShowFrame());
  return Movie(550, 400, 1, tags);
}

// One field the size of the stage in the layout font, whose text is `n`
// words "ab " wrapped over as many lines as they need: all of them show.
std::vector<uint8_t> LongField(int n) {
  std::string text;
  for (int i = 0; i < n; ++i) text += "ab ";
  EditText e = TwoLineField(2, kMultiline | kWordWrap, text);
  e.xmax = 11000;
  e.ymax = 8000;
  return Stage({LayoutFont2(1), DefineEditText(e)}, {2});
}

double UsedDrawing(const std::vector<uint8_t>& movie, int redraws = 0) {
  SwfPlayer player;
  EXPECT_TRUE(player.LoadMovie(movie)) << player.error();
  player.RenderImage(550, 400);
  for (int i = 0; i < redraws; ++i) player.RenderImage(550, 400);
  return player.last_draw_figures().used;
}

TEST(SwfTextMeterTest, EachKindOfTextWorkChargesInProportionToItsAmount) {
  struct Row {
    const char* name;
    std::function<std::vector<uint8_t>(int)> movie;
    int n;
    // What the work costs the meter per piece at least; 0: the pieces draw
    // nothing and cost about nothing.
    double least_each;
  } rows[] = {
      {"grounds and frames of bordered fields", BorderedFields, 40, 60 * 40 * 0.5},
      // A frame lays out the lines a field shows: both texts here show whole.
      {"laid-out characters of a field", LongField, 60, 3 * 50},
      {"outline glyphs drawn",
       [](int n) {
         return Stage({LayoutFont2(1), GlyphText(2, 1, 200, std::vector<uint32_t>(n, 0))}, {2});
       },
       400, 1000},
      {"glyphs of the system's font made and drawn",
       [](int n) {
         return Stage({DeviceFont(1, Kanji(n)), GlyphText(2, 1, 300,
                                                          [&] {
                                                            std::vector<uint32_t> all(n);
                                                            for (int i = 0; i < n; ++i)
                                                              all[i] = static_cast<uint32_t>(i);
                                                            return all;
                                                          }())},
                      {2});
       },
       200, 10000},
      {"glyph records of an empty glyph",
       [](int n) {
         return Stage({LayoutFont2(1), GlyphText(2, 1, 300, std::vector<uint32_t>(n, 2)), BoxShape(3, 0, 0, 255)},
                      {2, 3});
       },
       20000, 0},
      {"glyph records in a font the movie lacks",
       [](int n) {
         return Stage({GlyphText(2, 9, 300, std::vector<uint32_t>(n, 0)), BoxShape(3, 0, 0, 255)}, {2, 3});
       },
       20000, 0},
      {"glyph records no height high",
       [](int n) {
         return Stage({LayoutFont2(1), GlyphText(2, 1, 0, std::vector<uint32_t>(n, 0)), BoxShape(3, 0, 0, 255)},
                      {2, 3});
       },
       20000, 0},
  };
  for (const Row& row : rows) {
    // A redraw is what every frame but the first of a still movie costs.
    const double none = UsedDrawing(row.movie(0), 1);
    const double one = UsedDrawing(row.movie(row.n), 1) - none;
    const double two = UsedDrawing(row.movie(2 * row.n), 1) - none;
    if (row.least_each == 0) {
      EXPECT_LT(std::abs(two), 1000) << row.name << ": " << two << " units for " << 2 * row.n;
      EXPECT_LT(std::abs(one), 1000) << row.name << ": " << one << " units for " << row.n;
      continue;
    }
    EXPECT_GT(one, row.n * row.least_each) << row.name;
    EXPECT_NEAR(two / std::max(one, 1.0), 2.0, 0.25) << row.name << ": " << one << " then " << two;
  }
}

// A text the system's font draws costs a frame the same whether its glyphs
// are made in it or were kept from an earlier one: the first drawing of a
// still frame (the one a player keeps) is the picture every redraw gives,
// also when the budget ends inside the text.
TEST(SwfTextMeterTest, TheFirstDrawingOfDeviceTextIsTheRedraw) {
  // 40 characters written over and over at 100 pixels: pictures of them
  // made in the first drawing (one for each quarter pixel they stand on),
  // drawn from the store after; with 6,000 the budget ends inside the text.
  for (const int n : {60, 6000}) {
    std::vector<uint32_t> written(n);
    for (int i = 0; i < n; ++i) written[i] = static_cast<uint32_t>(i % 40);
    const auto movie = Stage({DeviceFont(1, Kanji(40)), GlyphText(2, 1, 2000, written, 7)}, {2});
    SwfPlayer player;
    ASSERT_TRUE(player.LoadMovie(movie)) << player.error();
    const QImage first = player.RenderImage(550, 400);
    const auto first_figures = player.last_draw_figures();
    const QImage again = player.RenderImage(550, 400);
    const auto again_figures = player.last_draw_figures();
    EXPECT_EQ(first_figures.used, again_figures.used) << n;
    EXPECT_EQ(first_figures.stopped, again_figures.stopped) << n;
    EXPECT_TRUE(first == again) << n << " characters";
    EXPECT_EQ(first_figures.stopped, n > 1000) << n;
  }
}

// Glyph records that draw nothing (a font the movie lacks, runs no height
// high, empty glyphs) take no share of the frame's budget: a disc drawn
// after a great many of them is the disc drawn alone.
TEST(SwfTextMeterTest, AShapeAfterGlyphsThatDrawNothingIsDrawnAsAlone) {
  const std::vector<uint32_t> many(60000, 0);
  const std::vector<uint32_t> many_empty(60000, 2);
  const QImage alone = [&] {
    SwfPlayer player;
    EXPECT_TRUE(player.LoadMovie(Stage({Disc(3)}, {3})));
    return player.RenderImage(550, 400);
  }();
  struct Case {
    const char* name;
    std::vector<std::vector<uint8_t>> tags;
  } cases[] = {
      {"a font the movie lacks", {GlyphText(2, 9, 300, many), Disc(3)}},
      {"runs no height high", {LayoutFont2(1), GlyphText(2, 1, 0, many), Disc(3)}},
      {"empty glyphs", {LayoutFont2(1), GlyphText(2, 1, 300, many_empty), Disc(3)}},
  };
  for (const Case& c : cases) {
    // Ten copies of the text before the disc.
    std::vector<uint16_t> placed(10, 2);
    placed.push_back(3);
    SwfPlayer player;
    ASSERT_TRUE(player.LoadMovie(Stage(c.tags, placed))) << c.name;
    const QImage image = player.RenderImage(550, 400);
    EXPECT_TRUE(image == alone) << c.name;
    EXPECT_FALSE(player.last_draw_figures().stopped) << c.name;
  }
}

// A text of the system's font shrunk to nothing on the device makes none
// of its glyphs: 3,000 distinct kanji drawn into one pixel made each glyph,
// 0.3 to 0.7 s, and charged none; now about 1 ms (RelWithDebInfo).
TEST(SwfTextMeterTest, DeviceTextShrunkToNothingMakesNoGlyph) {
  std::vector<uint32_t> indices(3000);
  for (size_t i = 0; i < indices.size(); ++i) indices[i] = static_cast<uint32_t>(i);
  SwfPlayer player;
  ASSERT_TRUE(player.LoadMovie(Stage({DeviceFont(1, Kanji(indices.size())), GlyphText(2, 1, 300, indices)}, {2})));
  const morva_test::ThreadCpuTimer timer;
  player.RenderImage(1, 1);
  EXPECT_LT(timer.ElapsedMs(), 60 * morva_test::kSlowdown);
}

// Heap in use now, as the allocator counts it.
size_t HeapInUse() { return mallinfo2().uordblks; }

// Fields placed many times over keep their definition's text once, and
// share one layout of it: the heap grows by about one copy, not one a field.
TEST(SwfTextMeterTest, FieldsShowingOneTextKeepItOnce) {
  constexpr int kFields = 50;
  constexpr size_t kTextBytes = 100 << 10;
  std::string text;
  while (text.size() < kTextBytes) text += "ab ba ";
  const EditText e = TwoLineField(2, kMultiline | 0x4000, text);
  std::vector<std::vector<uint8_t>> tags{Background(255, 255, 255), LayoutFont2(1), DefineEditText(e)};
  for (int i = 0; i < kFields; ++i) {
    tags.push_back(PlaceObject2(
        Place{static_cast<uint16_t>(i + 1), false, 2, Matrix::Translate(i * 20, 0), std::nullopt, std::nullopt}));
  }
  tags.push_back(ShowFrame());
  const auto movie = Movie(550, 400, 1, tags);
  const size_t before = HeapInUse();
  SwfPlayer player;
  ASSERT_TRUE(player.LoadMovie(movie)) << player.error();
  player.RenderImage(64, 48);
  player.Tick();
  player.RenderImage(64, 48);
  const size_t grown = HeapInUse() - std::min(HeapInUse(), before);
  // One copy of the text is 100 KB and its layout about 7 MB; a layout a
  // field would be 350 MB.
  EXPECT_LT(grown, size_t{24} << 20) << grown;
}

}  // namespace
}  // namespace morva::swfplay
