// A frame is drawn from one list of commands made by one walk of the
// display: what cannot show is left out before the budget is shared, so a
// small plain shape after content that cannot show (or heavy content) is
// drawn right; the count of outlines and the still frame's signature come
// from the same list; and the same display draws the same picture whatever
// the caches hold.

#include <gtest/gtest.h>

#include <QImage>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "swf_fixture_writer.h"
#include "swf_meter_movies.h"
#include "swf_outline_movies.h"
#include "swf_text_fixtures.h"
#include "swfplay/swf_player.h"

namespace morva::swfplay {
namespace {

using namespace morva::swftest;

// A red disc (character `id`) of radius `r` twips around (x, y), in eight
// curves.
std::vector<uint8_t> DiscShape(uint16_t id, int32_t x, int32_t y, int32_t r) {
  ShapeBuilder s(1, 0);
  s.Style(std::nullopt, 1u, std::nullopt, {{x + r, y}});
  CircleLap(s, r);
  return DefineShape(id, x - r, x + r, y - r, y + r, {Fill{0, 255, 0, 0, 0, Matrix{}}}, {}, s.Finish());
}

// The heavy shape (character 1) placed `copies` times through `matrix` and
// `cxform`, then the red disc (character 2) over them.
std::vector<uint8_t> DiscAfterMovie(const std::vector<uint8_t>& heavy, int copies, const Matrix& matrix,
                                    const std::optional<Cxform>& cxform) {
  std::vector<std::vector<uint8_t>> tags{Background(255, 255, 255), Tag(2, heavy),
                                         Tag(2, DiscShape(2, 5500, 4000, 3000))};
  for (int i = 0; i < copies; ++i) {
    tags.push_back(PlaceObject2(Place{static_cast<uint16_t>(i + 1), false, 1, matrix, cxform, std::nullopt}));
  }
  tags.push_back(
      PlaceObject2(Place{static_cast<uint16_t>(copies + 1), false, 2, Matrix{}, std::nullopt, std::nullopt}));
  tags.push_back(ShowFrame());
  return Movie(550, 400, 1, tags);
}

int MostChannelDifference(const QImage& a, const QImage& b) {
  int most = 0;
  for (int y = 0; y < a.height(); ++y) {
    for (int x = 0; x < a.width(); ++x) {
      const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
      most =
          std::max({most, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)), std::abs(qBlue(p) - qBlue(q))});
    }
  }
  return most;
}

// Thousands of heavy outlines that cannot show (no alpha after their
// colours, or far off the view) are left out before the budget is shared:
// the red disc after them is drawn as it is alone, and it is the frame's
// only outline. (Once each was planned, the disc got a thousandth of the
// budget and came out a polygon.)
TEST(SwfDrawListTest, APlainShapeAfterContentThatCannotShowIsDrawnAsAlone) {
  const std::vector<uint8_t> heavy = UprightBoxesShape(8, 401);
  const struct {
    const char* name;
    Matrix matrix;
    std::optional<Cxform> cxform;
  } cases[] = {
      {"no_alpha", Matrix{}, Cxform{256, 256, 256, 0, 0, 0, 0, 0}},
      {"no_alpha_by_offset", Matrix{}, Cxform{256, 256, 256, 256, 0, 0, 0, -255}},
      {"off_the_view", Matrix::Translate(400000, 0), std::nullopt},
      {"above_the_view", Matrix::Translate(0, -200000), std::nullopt},
  };
  SwfPlayer alone;
  ASSERT_TRUE(alone.LoadMovie(DiscAfterMovie(heavy, 0, Matrix{}, std::nullopt)));
  for (const auto& c : cases) {
    SwfPlayer player;
    ASSERT_TRUE(player.LoadMovie(DiscAfterMovie(heavy, 3000, c.matrix, c.cxform))) << c.name;
    for (const auto& [w, h] : {std::pair{550, 400}, std::pair{1920, 1080}}) {
      SCOPED_TRACE(std::string(c.name) + " " + std::to_string(w));
      const QImage image = player.RenderImage(w, h);
      const SwfPlayer::DrawFigures f = player.last_draw_figures();
      EXPECT_FALSE(f.stopped);
      EXPECT_EQ(f.items, 1u);
      EXPECT_LE(MostChannelDifference(image, alone.RenderImage(w, h)), 1);
    }
  }
}

// After outlines costing several budgets, the red disc is still drawn
// whole and round: its interior red, its rim where the disc alone has it.
TEST(SwfDrawListTest, APlainShapeAfterHeavyContentIsDrawnRight) {
  SwfPlayer player, alone;
  ASSERT_TRUE(player.LoadMovie(DiscAfterMovie(UprightBoxesShape(8, 401), 40, Matrix::Translate(0, 0), std::nullopt)));
  ASSERT_TRUE(alone.LoadMovie(DiscAfterMovie(UprightBoxesShape(8, 401), 0, Matrix{}, std::nullopt)));
  const QImage image = player.RenderImage(550, 400);
  EXPECT_GT(player.last_draw_figures().coarsest_block, 1) << "the frame should need lower precision";
  const QImage single = alone.RenderImage(550, 400);
  int red = 0, differing = 0;
  for (int y = 0; y < 400; ++y) {
    for (int x = 0; x < 550; ++x) {
      if (single.pixel(x, y) != qRgb(255, 0, 0)) continue;
      ++red;
      differing += image.pixel(x, y) != qRgb(255, 0, 0) ? 1 : 0;
    }
  }
  EXPECT_GT(red, 10000);
  EXPECT_EQ(differing, 0);
}

// Texts whose glyphs have nothing to draw (a height of 0 flattens them) are
// left out: the disc after them is the frame's only outline, drawn as
// alone.
TEST(SwfDrawListTest, TextWithNothingToDrawIsLeftOut) {
  const auto movie = [](int copies) {
    std::vector<std::vector<uint8_t>> tags{Background(255, 255, 255), DeviceFontWithCodes(1), DeviceTextAW(3, 1, 0),
                                           Tag(2, DiscShape(2, 5500, 4000, 3000))};
    for (int i = 0; i < copies; ++i) {
      tags.push_back(PlaceObject2(Place{static_cast<uint16_t>(i + 1), false, 3,
                                        Matrix::Translate(i % 50 * 200, i / 50 * 700), std::nullopt, std::nullopt}));
    }
    tags.push_back(
        PlaceObject2(Place{static_cast<uint16_t>(copies + 1), false, 2, Matrix{}, std::nullopt, std::nullopt}));
    tags.push_back(ShowFrame());
    return Movie(550, 400, 1, tags);
  };
  SwfPlayer player, alone;
  ASSERT_TRUE(player.LoadMovie(movie(500)));
  ASSERT_TRUE(alone.LoadMovie(movie(0)));
  const QImage image = player.RenderImage(550, 400);
  EXPECT_EQ(player.last_draw_figures().items, 1u);
  EXPECT_LE(MostChannelDifference(image, alone.RenderImage(550, 400)), 1);
}

// The count of outlines is the list's: a shape's parts that show, and
// nothing for copies that cannot. The signature is the list's too: moving
// an object that cannot show leaves the picture, and the signature, as
// they were, while moving one that shows changes both.
TEST(SwfDrawListTest, TheCountAndTheSignatureComeFromTheList) {
  const std::vector<uint8_t> heavy = StageBoxShape();
  std::vector<std::vector<uint8_t>> tags{Background(255, 255, 255), Tag(2, heavy),
                                         Tag(2, DiscShape(2, 5500, 4000, 1000))};
  tags.push_back(PlaceObject2(Place{1, false, 1, Matrix::Translate(300000, 0), std::nullopt, std::nullopt}));
  tags.push_back(PlaceObject2(Place{2, false, 1, Matrix{}, Cxform{256, 256, 256, 0, 0, 0, 0, 0}, std::nullopt}));
  tags.push_back(PlaceObject2(Place{3, false, 2, Matrix{}, std::nullopt, std::nullopt}));
  tags.push_back(ShowFrame());
  // Frame 2: the far copy moves further off; frame 3: the disc moves.
  tags.push_back(PlaceObject2(Place{1, true, std::nullopt, Matrix::Translate(400000, 0), std::nullopt, std::nullopt}));
  tags.push_back(ShowFrame());
  tags.push_back(PlaceObject2(Place{3, true, std::nullopt, Matrix::Translate(400, 0), std::nullopt, std::nullopt}));
  tags.push_back(ShowFrame());
  SwfPlayer player;
  ASSERT_TRUE(player.LoadMovie(Movie(550, 400, 3, tags)));
  const SwfDisplaySignature first = player.DisplaySignature(550, 400);
  const QImage first_image = player.RenderImage(550, 400);
  EXPECT_EQ(player.last_draw_figures().items, 1u);
  EXPECT_TRUE(first.Matches(player.DisplaySignature(550, 400)));
  player.Tick();
  const SwfDisplaySignature second = player.DisplaySignature(550, 400);
  EXPECT_TRUE(first.Matches(second));
  EXPECT_EQ(player.RenderImage(550, 400), first_image);
  player.Tick();
  EXPECT_FALSE(second.Matches(player.DisplaySignature(550, 400)));
  EXPECT_NE(player.RenderImage(550, 400), first_image);
  EXPECT_EQ(player.last_draw_figures().items, 1u);
}

// A frame over its budget draws the same picture the first time, again,
// and in a player whose caches hold nothing yet.
TEST(SwfDrawListTest, TheSameDisplayDrawsTheSamePictureWhateverCachesHold) {
  const struct {
    const char* name;
    std::vector<uint8_t> movie;
  } cases[] = {
      {"heavy_outlines", DiscAfterMovie(UprightBoxesShape(8, 401), 40, Matrix{}, std::nullopt)},
      {"device_text", HugeDeviceTextMovie()},
      {"dense_star", DenseStarMovie(1001)},
  };
  for (const auto& c : cases) {
    for (const auto& [w, h] : {std::pair{550, 400}, std::pair{1920, 1080}}) {
      SCOPED_TRACE(std::string(c.name) + " " + std::to_string(w));
      SwfPlayer player, fresh;
      ASSERT_TRUE(player.LoadMovie(c.movie));
      ASSERT_TRUE(fresh.LoadMovie(c.movie));
      const QImage first = player.RenderImage(w, h);
      const QImage again = player.RenderImage(w, h);
      EXPECT_EQ(first, again);
      EXPECT_EQ(first, fresh.RenderImage(w, h));
    }
  }
}

// A grid of distinct stars past the frame's budget, each of thousands of
// points: every star is drawn, coarser but still a star (its ink near the
// full-precision star's on each side of its centre, the corners of its box
// blank), none a solid block, none half of one and none left out. Two ways
// of writing such a star: spikes as closed pieces of their own (one fill,
// the pieces' shared sides cancelling), and one outline zig-zagging across
// the star between opposite points, turning a little each time, filled by
// parity (a coarse form reading every second point of it was a half disc).
TEST(SwfDrawListTest, AGridOfManyPointStarsPastTheBudgetDrawsEveryStarAsAStar) {
  constexpr int kSide = 20, kPoints = 2000;
  const auto spikes = [](ShapeBuilder& star, double turn) {
    std::vector<std::pair<int32_t, int32_t>> at;
    for (int i = 0; i < kPoints; ++i) {
      const double r = i % 2 == 0 ? 140 : 60;
      const double a = turn + 2 * M_PI * i / kPoints;
      at.emplace_back(static_cast<int32_t>(std::lround(r * std::cos(a))),
                      static_cast<int32_t>(std::lround(r * std::sin(a))));
    }
    // A piece a point: the centre, this point and the next.
    for (int i = 0; i < kPoints; ++i) {
      const auto& from = at[static_cast<size_t>(i)];
      const auto& to = at[static_cast<size_t>((i + 1) % kPoints)];
      star.MoveTo(0, 0);
      star.Line(from.first, from.second);
      star.Line(to.first - from.first, to.second - from.second);
      star.Line(-to.first, -to.second);
    }
  };
  // Three times the points: enough that a star's share reads only some.
  const auto chords = [](ShapeBuilder& star, double turn) {
    constexpr int kChordPoints = 3 * kPoints;
    std::vector<std::pair<int32_t, int32_t>> at;
    for (int i = 0; i < kChordPoints; ++i) {
      const double a = turn + M_PI * i / kChordPoints + (i % 2 == 0 ? 0 : M_PI);
      at.emplace_back(static_cast<int32_t>(std::lround(140 * std::cos(a))),
                      static_cast<int32_t>(std::lround(140 * std::sin(a))));
    }
    star.MoveTo(at[0].first, at[0].second);
    for (int i = 1; i <= kChordPoints; ++i) {
      const auto& from = at[static_cast<size_t>(i - 1)];
      const auto& to = at[static_cast<size_t>(i % kChordPoints)];
      star.Line(to.first - from.first, to.second - from.second);
    }
  };
  const struct {
    const char* name;
    std::function<void(ShapeBuilder&, double)> write;
  } kinds[] = {{"spikes", spikes}, {"chords", chords}};
  for (const auto& kind : kinds) {
    SCOPED_TRACE(kind.name);
    std::vector<std::vector<uint8_t>> tags{Background(255, 255, 255)};
    for (int k = 0; k < kSide * kSide; ++k) {
      ShapeBuilder star(1, 0);
      star.Style(std::nullopt, 1u, std::nullopt, std::nullopt);
      kind.write(star, 0.001 * k);  // each star its own
      const auto id = static_cast<uint16_t>(k + 1);
      tags.push_back(
          Tag(2, DefineShape(id, -150, 150, -150, 150,
                             {Fill{0, static_cast<uint8_t>(40 + k % 150), 0, 160, 0, Matrix{}}}, {}, star.Finish())));
      const auto x = static_cast<int32_t>(std::lround((k % kSide + 0.5) * 11000.0 / kSide));
      const int32_t y = (k / kSide) * 400 + 200;
      tags.push_back(PlaceObject2(Place{id, false, id, Matrix::Translate(x, y), std::nullopt, std::nullopt}));
    }
    tags.push_back(ShowFrame());
    const std::vector<uint8_t> movie = Movie(550, 400, 1, tags);
    SwfPlayer full, metered;
    ASSERT_TRUE(full.LoadMovie(movie));
    ASSERT_TRUE(metered.LoadMovie(movie));
    full.SetUnmeteredDrawing(true);
    const QImage whole = full.RenderImage(550, 400);
    ASSERT_GT(full.last_draw_figures().used, 150e6) << "the grid should cost more than a frame's budget";
    const QImage image = metered.RenderImage(550, 400);
    // Pixels not white in rows `top` to `bottom` of a star's box.
    const auto ink = [](const QImage& im, int cx, int cy, int top, int bottom) {
      int n = 0;
      for (int y = cy + top; y <= cy + bottom; ++y) {
        for (int x = cx - 9; x <= cx + 9; ++x) n += im.pixel(x, y) != qRgb(255, 255, 255) ? 1 : 0;
      }
      return n;
    };
    for (int k = 0; k < kSide * kSide; ++k) {
      const int cx = static_cast<int>(std::floor((k % kSide + 0.5) * 550.0 / kSide));
      const int cy = (k / kSide) * 20 + 10;
      SCOPED_TRACE("star " + std::to_string(k));
      const int drawn = ink(image, cx, cy, -9, 9), right = ink(whole, cx, cy, -9, 9);
      EXPECT_GT(drawn, right / 2);
      EXPECT_LT(drawn, right * 3 / 2);
      EXPECT_GT(ink(image, cx, cy, -9, -2), ink(whole, cx, cy, -9, -2) / 2) << "above its centre";
      EXPECT_GT(ink(image, cx, cy, 2, 9), ink(whole, cx, cy, 2, 9) / 2) << "below its centre";
      for (const auto& [dx, dy] : {std::pair{-7, -7}, std::pair{7, -7}, std::pair{-7, 7}, std::pair{7, 7}}) {
        EXPECT_EQ(image.pixel(cx + dx, cy + dy), qRgb(255, 255, 255));
      }
    }
  }
}

}  // namespace
}  // namespace morva::swfplay
