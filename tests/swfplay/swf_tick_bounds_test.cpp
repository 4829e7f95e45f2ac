// What one tick may cost, whatever the movie: the frame's walk lists no more
// outlines than the frame could draw, masks keep only what adds to them,
// loads into levels share the tick's script budget and arrive a few a tick,
// frame commands stop where the budget does, a still one-frame movie rests,
// and the still frame's signature is the list drawn.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/test_data.h"
#include "swf_fixtures.h"
#include "swf_movie_folder.h"
#include "swfplay/swf_player.h"

namespace morva::swfplay {
namespace {

using namespace morva::swftest;

TEST(SwfTickBoundsTest, LevelLoadsShareTheTicksBudgetAndArriveAFewATick) {
  // Sixteen loadMovieNum of a movie whose first frame loops until the
  // script clock stops it: one tick pays for one script budget, not one per
  // level, and the rest arrive in the ticks after it.
  MovieFolder folder;
  const std::string root = folder.Write("m02.swf", morva_test::ReadTestFile("swf/m02_levels_16_spin.swf"));
  folder.Write("c_spin.swf", morva_test::ReadTestFile("swf/c_spin.swf"));
  SwfPlayer player;
  ASSERT_TRUE(player.LoadMovieFile(root));
  player.Tick();
  const size_t levels = player.Levels().size() - 1;
  EXPECT_GE(levels, 1u);
  EXPECT_LE(levels, 4u) << "levels loaded in one tick";
  EXPECT_TRUE(player.HasPendingLoad());
}

TEST(SwfTickBoundsTest, FrameCommandsStopWhereTheScriptBudgetDoes) {
  // 2,000 frames, each placing a box and taking the last one away.
  std::vector<std::vector<uint8_t>> tags{BoxShape(1, 255, 0, 0)};
  constexpr int kFrames = 2000;
  for (int f = 0; f < kFrames; ++f) {
    if (f > 0) tags.push_back(RemoveObject2(static_cast<uint16_t>(f)));
    tags.push_back(PlaceObject2(Place{static_cast<uint16_t>(f + 1), false, 1, Matrix{}, std::nullopt, std::nullopt}));
    tags.push_back(ShowFrame());
  }
  const std::vector<uint8_t> movie = Movie(100, 100, kFrames, tags);
  struct Case {
    const char* name;
    int steps;       // the budget's steps for the goto back
    bool goes_back;  // whether the goto back to frame 0 happens
  } const cases[] = {{"a budget that pays for the rewind", 200000, true}, {"a budget too small for it", 100, false}};
  for (const Case& c : cases) {
    SwfLimits limits;
    limits.max_actions_per_frame = c.steps;
    SwfPlayer player;
    player.SetLimits(limits);
    ASSERT_TRUE(player.LoadMovie(movie)) << c.name;
    // Going forward stops where the budget does, on a frame it finished.
    player.GotoFrame(kFrames - 1);
    EXPECT_EQ(player.CurrentFrame() == kFrames - 1, c.goes_back) << c.name;
    EXPECT_GT(player.CurrentFrame(), 0) << c.name;
    // A rewind the budget cannot pay for leaves the timeline where it is.
    player.SetLimits(SwfLimits{});
    player.GotoFrame(kFrames - 1);
    ASSERT_EQ(player.CurrentFrame(), kFrames - 1) << c.name;
    player.SetLimits(limits);
    player.GotoFrame(0);
    EXPECT_EQ(player.CurrentFrame() == 0, c.goes_back) << c.name;
  }
}

TEST(SwfTickBoundsTest, APlayingOneFrameMovieRests) {
  const std::vector<uint8_t> movie = Movie(
      100, 100, 1,
      {BoxShape(1, 0, 0, 255), PlaceObject2(Place{1, false, 1, Matrix{}, std::nullopt, std::nullopt}), ShowFrame()});
  SwfPlayer player;
  ASSERT_TRUE(player.LoadMovie(movie));
  EXPECT_TRUE(player.IsPlaying());
  EXPECT_FALSE(player.NeedsTicks());
}

TEST(SwfTickBoundsTest, AFrameListsNoMoreOutlinesThanItCanDraw) {
  // One shape of 255 fills placed 19,000 times over the whole view: the
  // frame lists the outlines drawn last, as many as its budget could ever
  // draw a few times over, and draws them.
  const std::vector<uint8_t> movie = morva_test::ReadTestFile("swf/many_parts_19000.swf");
  SwfPlayer player;
  ASSERT_TRUE(player.LoadMovie(movie));
  for (const auto& [w, h] : {std::pair{550, 400}, std::pair{1920, 1080}}) {
    const QImage image = player.RenderImage(w, h);
    const auto figures = player.last_draw_figures();
    EXPECT_GT(figures.items, 0u) << w;
    EXPECT_LE(static_cast<double>(figures.items), 4 * figures.budget / work::kOutline + 256) << w;
  }
}

TEST(SwfTickBoundsTest, MaskGlyphsPlacedAgainAddNothing) {
  // A text mask of hundreds of thousands of one-bit glyphs that all lie at
  // one place: the mask keeps one outline of each, and the frame is drawn
  // well within its budget.
  const std::vector<uint8_t> movie = morva_test::ReadTestFile("swf/one_bit_mask_30000.swf");
  SwfPlayer player;
  ASSERT_TRUE(player.LoadMovie(movie));
  player.RenderImage(1920, 1080);
  const auto figures = player.last_draw_figures();
  EXPECT_FALSE(figures.stopped);
  EXPECT_LT(figures.used, figures.budget / 10);
}

TEST(SwfTickBoundsTest, TheDrawnSignatureIsTheListDrawn) {
  SwfPlayer player;
  ASSERT_TRUE(player.LoadMovie(ShapeMovie()));
  QImage image(200, 150, QImage::Format_ARGB32_Premultiplied);
  player.Render(image);
  EXPECT_TRUE(player.drawn_signature().Matches(player.DisplaySignature(200, 150)));
  EXPECT_FALSE(player.drawn_signature().Matches(player.DisplaySignature(201, 150)));
  player.GotoFrame(player.TotalFrames() - 1);
  QImage other(100, 100, QImage::Format_ARGB32_Premultiplied);
  player.Render(other);
  EXPECT_FALSE(player.drawn_signature().Matches(player.DisplaySignature(200, 150)));
}

}  // namespace
}  // namespace morva::swfplay
