// A frame's drawing is bounded by one meter whatever the movie holds: heavy
// outlines share the budget evenly and stay recognisable, a frame made to
// outrun it stops and the movie plays on, lines laid over themselves cost
// what they cover, aliased drawing costs no more than smooth, and no frame
// takes the process down when memory runs short. Movies are built here;
// costs are the drawing thread's processor time.

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <QImage>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "script_assembler.h"
#include "script_test_support.h"
#include "support/cpu_clock.h"
#include "swf_fixture_writer.h"
#include "swf_meter_movies.h"
#include "swf_outline_movies.h"
#include "swfplay/swf_player.h"

namespace morva::swfplay {
namespace {

using morva_test::kSlowdown;
using morva_test::LeastCpuMs;
using morva_test::ThreadCpuTimer;
using namespace morva::swftest;

SwfPlayer::DrawFigures Draw(SwfPlayer& player, int w, int h, QImage* out = nullptr) {
  const QImage image = player.RenderImage(w, h);
  if (out != nullptr) *out = image;
  return player.last_draw_figures();
}

int Grey(const QImage& image, int x, int y) { return qGreen(image.pixel(x, y)); }

// However the work of a frame is made (outlines by the thousand, each under
// any share an outline once got; pixels blended over and over), the frame
// costs about its budget, and charges what it costs.
TEST(SwfFrameMeterTest, EveryKindOfWorkIsBoundedByTheFramesBudget) {
  const struct {
    const char* name;
    std::vector<uint8_t> movie;
  } cases[] = {
      {"small_outlines", CopiesMovie(UprightLinesShape(150, 2), 2000, 2)},
      {"overdraw", CopiesMovie(StageBoxShape(), 3000, 0, Cxform{256, 256, 256, 40, 0, 0, 0, 0})},
  };
  for (const auto& c : cases) {
    SwfPlayer player;
    ASSERT_TRUE(player.LoadMovie(c.movie)) << c.name;
    for (const auto& [w, h] : {std::pair{550, 400}, std::pair{1920, 1080}}) {
      SCOPED_TRACE(std::string(c.name) + " " + std::to_string(w));
      // The meter's units are what the budget holds the frame to, on any
      // machine. The processor time only catches work the meter is not
      // charged for: the overdraw, the dearer case, took 182 ms at 550 x 400
      // and 875 ms at 1920 x 1080 here; 4x margin.
      const double goal_ms = (w > 1000 ? 3500 : 750) * kSlowdown;
      const ThreadCpuTimer timer;
      const SwfPlayer::DrawFigures f = Draw(player, w, h);
      EXPECT_LT(timer.ElapsedMs(), goal_ms);
      EXPECT_LE(f.used, f.budget * 1.05);
    }
  }
}

// Thirty outlines of upright one-pixel boxes, each laid hundreds of times
// over, cost several budgets at full precision: every outline is drawn a
// little coarser along its lines, none left faint while others get full
// precision (once the first were exact and the last blurred into grey).
TEST(SwfFrameMeterTest, PrecisionIsLoweredEvenlyAndKeepsEveryOutlineSharp) {
  constexpr int kOutlines = 30, kColumns = 8;
  SwfPlayer player;
  ASSERT_TRUE(player.LoadMovie(CopiesMovie(UprightBoxesShape(kColumns, 401), kOutlines, 18 * 20)));
  QImage image;
  const SwfPlayer::DrawFigures f = Draw(player, 550, 400, &image);
  EXPECT_FALSE(f.stopped);
  EXPECT_GT(f.coarsest_block, 1) << "the frame should need lower precision";
  for (int k = 0; k < kOutlines; ++k) {
    int sharp = 0, samples = 0;
    for (int y = 5; y < 400; y += 10) {
      for (int c = 0; c < kColumns; ++c) {
        const int x = k * 18 + 2 * c;
        sharp += Grey(image, x, y) < 64 && Grey(image, x + 1, y) > 192 ? 1 : 0;
        ++samples;
      }
    }
    EXPECT_GE(sharp, samples * 9 / 10) << "outline " << k;
  }
}

// A frame made to outrun its budget stops and shows what it drew; the movie
// plays on, and the next frame gets a budget of its own.
TEST(SwfFrameMeterTest, AFrameOutrunningItsBudgetStopsAndTheMoviePlaysOn) {
  std::vector<std::vector<uint8_t>> boxes;
  std::vector<std::vector<uint8_t>> sprite_tags;
  // Translucent boxes over the whole stage, so many that even drawn at the
  // least scale their set-up alone outruns the budget.
  for (int i = 0; i < 20000; ++i) {
    sprite_tags.push_back(PlaceObject2(
        Place{static_cast<uint16_t>(i + 1), false, 1, Matrix{}, Cxform{256, 256, 256, 40, 0, 0, 0, 0}, std::nullopt}));
  }
  sprite_tags.push_back(ShowFrame());
  ShapeBuilder red(1, 0);
  red.Style(std::nullopt, 1u, std::nullopt, std::nullopt);
  red.Box(1000, 1000, 2000, 2000);
  const std::vector<uint8_t> movie =
      Movie(550, 400, 2,
            {Background(255, 255, 255), Tag(2, StageBoxShape()),
             Tag(2, DefineShape(3, 1000, 3000, 1000, 3000, {Fill{0, 255, 0, 0, 0, Matrix{}}}, {}, red.Finish())),
             DefineSprite(2, 1, sprite_tags), PlaceObject2(Place{1, false, 2, Matrix{}, std::nullopt, std::nullopt}),
             DoAction(ScriptAssembler::Assemble("push \"first\"; trace")), ShowFrame(), RemoveObject2(1),
             PlaceObject2(Place{2, false, 3, Matrix{}, std::nullopt, std::nullopt}),
             DoAction(ScriptAssembler::Assemble("push \"second\"; trace")), ShowFrame()});
  TraceHost host;
  SwfPlayer player;
  player.SetHost(&host);
  ASSERT_TRUE(player.LoadMovie(movie));
  const ThreadCpuTimer timer;
  const SwfPlayer::DrawFigures first = Draw(player, 550, 400);
  // The frame stops where its budget ends, in the meter's units; measured
  // 184 ms of processor time here (3,086 ms in the sanitizer build), bounded
  // with over 4x margin.
  EXPECT_LT(timer.ElapsedMs(), 900 * kSlowdown);
  EXPECT_LE(first.used, first.budget * 1.05);
  EXPECT_TRUE(first.stopped);
  player.Tick();
  EXPECT_EQ(JoinLines(host.lines), "first|second");
  QImage image;
  const SwfPlayer::DrawFigures second = Draw(player, 550, 400, &image);
  EXPECT_FALSE(second.stopped);
  EXPECT_LT(second.used, second.budget / 10);
  EXPECT_EQ(image.pixel(100, 100), qRgb(255, 0, 0));
  EXPECT_EQ(image.pixel(400, 300), qRgb(255, 255, 255));
}

// A circle stroked round thousands of times, and a line turning back on
// itself tens of thousands of times, draw what they cover once, in about
// what drawing it once costs.
TEST(SwfFrameMeterTest, RetracedAndReversingLinesCostWhatTheyCover) {
  const struct {
    const char* name;
    std::vector<uint8_t> once, many;
  } cases[] = {
      {"retraced_circle", OneShapeMovie(RetracedCircleShape(1, 400)), OneShapeMovie(RetracedCircleShape(2000, 400))},
      {"reversals", OneShapeMovie(ReversalsShape(2, 400)), OneShapeMovie(ReversalsShape(20000, 400))},
  };
  for (const auto& c : cases) {
    SwfPlayer once, many;
    ASSERT_TRUE(once.LoadMovie(c.once));
    ASSERT_TRUE(many.LoadMovie(c.many));
    for (const auto& [w, h] : {std::pair{550, 400}, std::pair{1920, 1080}}) {
      SCOPED_TRACE(std::string(c.name) + " " + std::to_string(w));
      QImage image;
      const double ms = LeastCpuMs(2, [&] { Draw(many, w, h, &image); });
      // Within the frame's budget in the meter's units (not stopped), and in
      // processor time: the retraced circle, the dearer case, took 271 ms at
      // 550 x 400 and 387 ms at 1920 x 1080 here; 4x margin.
      EXPECT_LT(ms, (w > 1000 ? 1600 : 1100) * kSlowdown);
      EXPECT_FALSE(many.last_draw_figures().stopped);
      // Whatever the many steps leave uncovered, the line does cover.
      if (c.name == std::string("retraced_circle")) {
        const QImage single = once.RenderImage(w, h);
        int differing = 0;
        for (int y = 0; y < h; ++y) {
          for (int x = 0; x < w; ++x) differing += std::abs(Grey(image, x, y) - Grey(single, x, y)) > 2 ? 1 : 0;
        }
        EXPECT_EQ(differing, 0);
      }
    }
  }
}

// Without antialiasing an outline is filled through the same budgeted path:
// each pixel wholly in or out, at no more cost than smooth.
TEST(SwfFrameMeterTest, AliasedDrawingCostsNoMoreThanSmooth) {
  SwfPlayer player;
  ASSERT_TRUE(player.LoadMovie(DenseStarMovie(1001)));
  for (const auto& [w, h] : {std::pair{550, 400}, std::pair{1920, 1080}}) {
    SCOPED_TRACE(w);
    player.SetQuality(SwfQuality::kHigh);
    const double smooth_ms = LeastCpuMs(3, [&] { player.RenderImage(w, h); });
    const double smooth_units = player.last_draw_figures().used;
    player.SetQuality(SwfQuality::kLow);
    QImage image;
    const double rough_ms = LeastCpuMs(3, [&] { Draw(player, w, h, &image); });
    // In the meter's units, which do not depend on the machine, aliased
    // drawing is charged no more than smooth. In processor time, against
    // the smooth drawing measured in the same run (the least of three runs
    // of each): 24 ms against 24 ms at 1920 x 1080 here, bounded at twice.
    EXPECT_LE(player.last_draw_figures().used, smooth_units * 1.05);
    EXPECT_LT(rough_ms, 2 * smooth_ms + 10 * kSlowdown);
    EXPECT_FALSE(player.last_draw_figures().stopped);
    int between = 0, ink = 0;
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        const QRgb p = image.pixel(x, y);
        ink += p != qRgb(255, 255, 255) ? 1 : 0;
        between += p != qRgb(255, 255, 255) && p != qRgb(200, 30, 30) ? 1 : 0;
      }
    }
    EXPECT_GT(ink, w * h / 10);
    EXPECT_EQ(between, 0);
  }
}

// Under a gigabyte of address space (a small machine, or a limit set on the
// player) a line of 200,000 steps with a wide pen, each turning nearly back,
// and a circle stroked round 20,000 times draw without taking the process
// down: scratch past the frame's bytes stops the frame instead.
TEST(SwfFrameMeterTest, NoFrameAbortsUnderAGigabyteOfAddressSpace) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer reserves more address space than the limit";
#else
  const std::vector<uint8_t> movies[] = {OneShapeMovie(ReversalsShape(200000, 1260)),
                                         OneShapeMovie(RetracedCircleShape(20000, 400))};
  for (const auto& movie : movies) {
    const auto draw_limited = [&] {
      const rlimit limit{size_t{1} << 30, size_t{1} << 30};
      setrlimit(RLIMIT_AS, &limit);
      SwfPlayer player;
      if (!player.LoadMovie(movie)) std::_Exit(2);
      player.RenderImage(1920, 1080);
      player.RenderImage(550, 400);
      std::_Exit(0);
    };
    EXPECT_EXIT(draw_limited(), ::testing::ExitedWithCode(0), "");
  }
#endif
}

}  // namespace
}  // namespace morva::swfplay

namespace morva::swfplay {
namespace {

TEST(SwfFrameMeterTest, ScratchIsPaidAsTheFramesPeakGrows) {
  // Bytes let go and taken again are the same pages: a step holding its
  // scratch per outline pays for it once a frame, and what the frame pays
  // follows from what it holds alone.
  FrameMeter meter(550, 400);
  ASSERT_TRUE(meter.Hold(1000));
  meter.Free(1000);
  ASSERT_TRUE(meter.Hold(1000));
  EXPECT_EQ(meter.units_of(WorkKind::kScratch), 1000 * work::kScratchByte);
  ASSERT_TRUE(meter.Hold(500));
  EXPECT_EQ(meter.units_of(WorkKind::kScratch), 1500 * work::kScratchByte);
  EXPECT_EQ(meter.peak_bytes(), 1500u);
}

TEST(SwfFrameMeterTest, AnOutlineSplitIntoPartsSharesItEvenly) {
  // A text's glyphs (a mask's outlines) each get an even part of what is
  // left of its share as they begin: the first cannot take it all.
  FrameMeter meter(550, 400);
  meter.PlanCosts({meter.budget() * 4});
  meter.BeginItem(meter.budget() * 4);
  const double whole = meter.Share();
  meter.SplitItem(4);
  EXPECT_NEAR(meter.Share(), whole / 4, whole * 1e-9);
  meter.ItemDone();
  EXPECT_NEAR(meter.Share(), whole / 3, whole * 1e-9);
  // A new outline is whole again.
  meter.BeginItem(1);
  meter.ItemDone();
  EXPECT_GT(meter.Share(), 0);
}

TEST(SwfFrameMeterTest, AFramePlannedSlowerHasLessToPlanWithTheSameDeadline) {
  FrameMeter meter(550, 400), slower(550, 400);
  slower.PlanSlower(2);
  EXPECT_DOUBLE_EQ(slower.budget(), meter.budget() / 2);
  EXPECT_DOUBLE_EQ(slower.PlanRoom(), meter.PlanRoom() / 2);
  // Never faster than the prices say.
  FrameMeter same(550, 400);
  same.PlanSlower(0.5);
  EXPECT_DOUBLE_EQ(same.budget(), meter.budget());
  EXPECT_EQ(meter.clock_ratio(), 1);
}

}  // namespace
}  // namespace morva::swfplay
