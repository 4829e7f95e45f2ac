// Every kind of work the rasterizers do is charged where it is done: twice
// the work charges twice the units of its kind, so a price left out fails
// its row. And work whose price is missing altogether still stops a frame,
// on the processor clock, while the next frame draws.

#include <gtest/gtest.h>

#include <QImage>

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "support/cpu_clock.h"
#include "swf_fixture_writer.h"
#include "swf_meter_movies.h"
#include "swf_outline_movies.h"
#include "swf_price_cases.h"
#include "swfplay/swf_draw_list.h"
#include "swfplay/swf_frame_meter.h"
#include "swfplay/swf_player.h"

namespace morva::swfplay {
namespace {

using namespace morva::swftest;

double UnitsOf(const PriceCase& c, int n) {
  FrameMeter meter = FrameMeter::Unlimited();
  c.make(n)(meter);
  return meter.units_of(c.kind);
}

TEST(SwfMeterPricesTest, EachKindOfWorkChargesInProportionToIt) {
  for (const PriceCase& c : PriceCases()) {
    SCOPED_TRACE(c.name);
    const double once = UnitsOf(c, c.n), twice = UnitsOf(c, 2 * c.n);
    if (once <= 0) {
      ADD_FAILURE() << "the work is not charged";
      continue;
    }
    EXPECT_GT(twice / once, 1.7);
    EXPECT_LT(twice / once, 2.3);
  }
}

// A frame of heavy work (3,000 stage-sized boxes blended over one another at
// 1920 x 1080, about 4 s whole) with no price in units: the clock stops it
// near its budget's time, and with prices back the next frame draws.
TEST(SwfMeterPricesTest, WorkWithoutAPriceStopsOnTheClockAndTheNextFrameDraws) {
  SwfPlayer player;
  ASSERT_TRUE(player.LoadMovie(CopiesMovie(StageBoxShape(), 3000, 0, Cxform{256, 256, 256, 40, 0, 0, 0, 0})));
  {
    const ScopedUnpricedFrames unpriced;
    const ScopedClockMargin margin(FrameMeter::kClockMargin);
    const morva_test::ThreadCpuTimer timer;
    player.RenderImage(1920, 1080);
    const SwfPlayer::DrawFigures f = player.last_draw_figures();
    EXPECT_TRUE(f.out_of_time);
    EXPECT_TRUE(f.stopped);
    // The budget at this size is 0.55 s of work, and the clock allows 1.3
    // times that; the frame took about 0.72 s where this was measured.
    EXPECT_LT(timer.ElapsedMs(), 4 * 720 * morva_test::kSlowdown);
  }
  const QImage next = player.RenderImage(550, 400);
  const SwfPlayer::DrawFigures f = player.last_draw_figures();
  EXPECT_FALSE(f.out_of_time);
  // The boxes' grey shows: the frame drew.
  EXPECT_LT(qRed(next.pixel(275, 200)), 250);
}

// One line of `steps` steps up and down across the stage's middle rows,
// moving right from its left side to its right a little at each step.
std::vector<uint8_t> ZigzagShape(int steps) {
  ShapeBuilder s(0, 1);
  s.Style(std::nullopt, std::nullopt, 1u, {{100, 2000}});
  int64_t moved = 0;
  for (int i = 0; i < steps; ++i) {
    const int64_t to = int64_t{10800} * (i + 1) / steps;
    s.Line(static_cast<int32_t>(to - moved), i % 2 ? -4000 : 4000);
    moved = to;
  }
  return DefineShape(1, 0, 11000, 0, 8000, {}, {LineStyle{20, 0, 0, 0}}, s.Finish());
}

bool DarkNear(const QImage& image, int x, int y, int radius) {
  for (int dy = -radius; dy <= radius; ++dy) {
    for (int dx = -radius; dx <= radius; ++dx) {
      if (qGreen(image.pixel(x + dx, y + dy)) < 128) return true;
    }
  }
  return false;
}

// A line far past its share of the frame is followed more coarsely, and
// drawn to its end: once, it was cut at part of its share (its last part
// missing) or, past a few hundred thousand points, not drawn at all.
TEST(SwfMeterPricesTest, LinesPastTheirShareAreDrawnWhole) {
  const struct {
    const char* name;
    std::vector<uint8_t> shape;
    // Pixels the line passes near its end, and near its start.
    int end_x, end_y, start_x, start_y;
  } cases[] = {
      {"zigzag_128k", ZigzagShape(128000), 538, 200, 7, 200},
      {"zigzag_300k", ZigzagShape(300000), 538, 200, 7, 200},
      {"circle_20000_laps", RetracedCircleShape(20000, 400), 425, 200, 125, 200},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SwfPlayer player;
    ASSERT_TRUE(player.LoadMovie(OneShapeMovie(c.shape)));
    const QImage image = player.RenderImage(550, 400);
    const SwfPlayer::DrawFigures f = player.last_draw_figures();
    EXPECT_FALSE(f.stopped) << f.used << " " << f.out_of_time << " " << f.peak_scratch_bytes << " " << f.coarsest_block;
    EXPECT_TRUE(DarkNear(image, c.start_x, c.start_y, 3));
    EXPECT_TRUE(DarkNear(image, c.end_x, c.end_y, 3));
  }
}

// One contour of `steps` line steps around a circle over most of the
// picture.
std::shared_ptr<SwfShape> CircleOutline(int steps) {
  auto shape = std::make_shared<SwfShape>();
  shape->outlines.MoveTo(QPointF(455, 200));
  for (int i = 1; i <= steps; ++i) {
    const double a = 2 * M_PI * i / steps;
    shape->outlines.LineTo(QPointF(275 + 180 * std::cos(a), 200 + 180 * std::sin(a)));
  }
  shape->outlines.Close();
  SwfShapePart part;
  part.end_step = static_cast<uint32_t>(shape->outlines.steps.size());
  shape->parts.push_back(part);
  return shape;
}

// An outline made to fit a share pays for what fitting it does: every step
// looked at, every point read, every pass that chooses the points kept. Once,
// an outline of a million steps fitted to a small share read only a few of
// its points and charged those alone, while it walked them all (some
// milliseconds for a hundred units), and the passes were not charged at all:
// heavy outlines past their share took several times their units.
TEST(SwfMeterPricesTest, AnOutlineMadeToFitPaysForTheFitting) {
  const struct {
    const char* name;
    std::shared_ptr<SwfShape> shape;
    double share;
  } cases[] = {
      {"one_contour_of_a_million_steps", CircleOutline(1000000), 1000},
      {"heavy_circle_on_a_fair_share", CircleOutline(300000), 2e6},
      {"twenty_thousand_small_squares", swftest::price_detail::SquaresShape(20000, 8), 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const SwfShapePart& part = c.shape->parts.front();
    const double elements = static_cast<double>(part.end_step);
    // Once to warm what fitting keeps for the thread, then measured.
    {
      FrameMeter warm = FrameMeter::Unlimited();
      FittedPath(*c.shape, part, QTransform(), elements, c.share, warm);
    }
    FrameMeter meter = FrameMeter::Unlimited();
    const morva_test::ThreadCpuTimer timer;
    const QPainterPath path = FittedPath(*c.shape, part, QTransform(), elements, c.share, meter);
    const double ms = timer.ElapsedMs();
    EXPECT_FALSE(path.isEmpty());
    EXPECT_GT(meter.units_of(WorkKind::kFitPoint), 0);
    // Units are about nanoseconds where the prices were measured: the three
    // cases took 0.31, 1.0 and 4.2 ms there for 0.50, 1.26 and 4.46 M units
    // (at most 1.05 ns a unit); the bound allows 4 ns a unit, and a tenth of
    // a millisecond whatever the units.
    EXPECT_LT(ms, 4 * (meter.used() / 1e6 + 0.1) * morva_test::kSlowdown) << meter.used();
  }
}

}  // namespace
}  // namespace morva::swfplay
