// The engine's own filler draws every outline whole, however many edges
// crowd a band of rows, however many outlines stack on one pixel, however
// far its edges reach, and in work and memory bounded by the edges plus the
// picture. Bounded by the drawing thread's processor time.

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "support/cpu_clock.h"
#include "swfplay/swf_coverage_sweep.h"
#include "swfplay/swf_outline_raster.h"

namespace morva::swfplay {
namespace {

using morva_test::kFrameBudgetMs;
// The frames past the budget below are held to it in the meter's units (an
// outline past its share is drawn more coarsely, and the meter is not spent),
// which hold on any machine. Their processor time catches work the meter is
// not charged for: at most 553 ms here (1920 x 1080, whose budget is about
// 550 units); 4x margin.
constexpr double kHeavyFrameMs = 12 * kFrameBudgetMs;

// `path` filled black on white through `t`, by the engine's own filler (as
// the one outline of a frame metered by `meter`, or of none) or by the raster
// engine.
QImage Fill(const QPainterPath& path, QSize size, bool own, const QTransform& t = QTransform(),
            FrameMeter* meter = nullptr) {
  QImage image(size, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::white);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setTransform(t);
  if (own) {
    FrameMeter unlimited = FrameMeter::Unlimited();
    EXPECT_TRUE(RasterFillPath(p, path, QBrush(Qt::black), meter != nullptr ? *meter : unlimited));
  } else {
    p.fillPath(path, Qt::black);
  }
  return image;
}

int Level(const QImage& image, int x, int y) { return qGreen(image.pixel(x, y)); }

int LargestDifference(const QImage& a, const QImage& b) {
  int largest = 0;
  for (int y = 0; y < a.height(); ++y) {
    for (int x = 0; x < a.width(); ++x) largest = std::max(largest, std::abs(Level(a, x, y) - Level(b, x, y)));
  }
  return largest;
}

// `slivers` slivers `width` pixels wide, each slanting 500 pixels right from
// row `top` to row `bottom`, packed into stripes 24 pixels wide every 48
// pixels from x = -600 (so they fill the rows of a 1920-pixel picture): a
// picture of solid stripes and gaps, which an outline drawn faintly or on
// blocks near the stripes' width smears to grey.
void AddSlantedStripes(QPainterPath& path, int slivers, double width, double top, double bottom) {
  constexpr int kStripes = 53;
  for (int i = 0; i < slivers; ++i) {
    const int64_t at = int64_t{i} * kStripes;
    const double x =
        -600 + 48.0 * static_cast<double>(at / slivers) + 24.0 * static_cast<double>(at % slivers) / slivers;
    path.moveTo(x, top);
    path.lineTo(x + 500, bottom);
    path.lineTo(x + 500 + width, bottom);
    path.lineTo(x + width, top);
    path.closeSubpath();
  }
}

// Rows `top` .. `bottom` - 1 of `image`, an outline drawn within a frame's
// budget, against `exact`, the same outline filled whole: an outline drawn
// faintly, on coarse blocks or not at all differs from it on many pixels.
void ExpectNearTheExactPicture(const QImage& image, const QImage& exact, int top, int bottom) {
  double difference = 0;
  int pixels = 0, far = 0;
  for (int y = top; y < bottom; ++y) {
    for (int x = 0; x < image.width(); ++x) {
      const int d = std::abs(Level(image, x, y) - Level(exact, x, y));
      difference += d;
      far += d > 64 ? 1 : 0;
      ++pixels;
    }
  }
  // Blocks of a few pixels blur the stripes' sides: some 25 levels on
  // average, a tenth of the pixels past a quarter of the range. Blocks as
  // wide as a stripe and its gap leave half of them grey.
  EXPECT_LT(difference / pixels, 48) << "rows " << top << " to " << bottom << ": mean difference";
  EXPECT_LT(far, pixels / 4) << "rows " << top << " to " << bottom << ": pixels more than 64 levels off";
}

// A band of 2,501 slivers across a wide picture holds millions of cells in
// a few rows; the column down the left side of the same outline is drawn to
// the bottom all the same (it once stopped below the band).
TEST(SwfCoverageSweepTest, DenseBandLeavesTheRowsBelowItDrawn) {
  QPainterPath path;
  path.setFillRule(Qt::WindingFill);
  for (int i = 0; i < 2501; ++i) {
    path.moveTo(0, 500);
    path.lineTo(2000, 517);
    path.lineTo(2000, 517.3);
    path.closeSubpath();
  }
  path.addRect(0, 0, 4, 1000);
  const QImage image = Fill(path, QSize(2000, 1000), true);
  int undrawn = 0;
  for (int y = 0; y < 1000; ++y) undrawn += Level(image, 1, y) != 0 ? 1 : 0;
  EXPECT_EQ(undrawn, 0);
  EXPECT_EQ(Level(image, 1000, 508), 0);
  EXPECT_EQ(Level(image, 1000, 300), 255);
}

// Tens of thousands of outlines stacked on the same pixels wind them that
// many times; the sums stay exact (they once overflowed and left most of
// the pixels blank).
TEST(SwfCoverageSweepTest, OutlinesStackedTensOfThousandsDeepWindExactly) {
  const struct {
    const char* name;
    int forward, backward;
    Qt::FillRule rule;
    int inside;  // level inside the square
  } cases[] = {
      {"winding_32768", 32768, 0, Qt::WindingFill, 0},
      {"winding_65536", 65536, 0, Qt::WindingFill, 0},
      {"winding_cancelled", 20000, 20000, Qt::WindingFill, 255},
      {"odd_32769", 32769, 0, Qt::OddEvenFill, 0},
      {"even_32768", 32768, 0, Qt::OddEvenFill, 255},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QPainterPath path;
    path.setFillRule(c.rule);
    for (int i = 0; i < c.forward; ++i) path.addRect(10.5, 10.5, 10, 10);
    for (int i = 0; i < c.backward; ++i) {
      path.moveTo(10.5, 10.5);
      path.lineTo(10.5, 20.5);
      path.lineTo(20.5, 20.5);
      path.lineTo(20.5, 10.5);
      path.closeSubpath();
    }
    const QImage image = Fill(path, QSize(32, 32), true);
    int wrong = 0;
    for (int y = 11; y < 20; ++y) {
      for (int x = 11; x < 20; ++x) wrong += Level(image, x, y) != c.inside ? 1 : 0;
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(Level(image, 5, 15), 255);
    EXPECT_EQ(Level(image, 25, 15), 255);
  }
}

// 12,500 boxes a twentieth of a pixel wide, each crossing every row: the
// work grows with the edges times the rows they cross, and the memory with
// the edges plus one strip of the picture (it once grew with the edges
// times the strips, to seconds and hundreds of megabytes).
TEST(SwfCoverageSweepTest, TallSliversCostTheirCellsAndHoldLittle) {
  QPainterPath path;
  path.setFillRule(Qt::WindingFill);
  constexpr int kBoxes = 12500;
  for (int i = 0; i < kBoxes; ++i) path.addRect(10 + 530.0 * i / kBoxes, -5, 0.05, 560);
  morva_test::ThreadCpuTimer timer;
  FrameMeter meter(550, 550);
  meter.PlanItems(1);
  const QImage image = Fill(path, QSize(550, 550), true, QTransform(), &meter);
  // Measured 32 ms here; the frame's goal is over 4x that.
  EXPECT_LT(timer.ElapsedMs(), kFrameBudgetMs);
  EXPECT_EQ(meter.coarsest_block(), 1);
  EXPECT_FALSE(meter.Spent());
  // Some fifty bytes for each of the 50,000 edges and half a megabyte for a
  // strip of the picture.
  EXPECT_LT(meter.peak_bytes(), 4u << 20);
  // The boxes overlap: every column between the first and the last is
  // covered, none outside.
  int wrong = 0;
  for (int y = 0; y < 550; y += 7) {
    for (int x = 0; x < 550; ++x) {
      const int want = x >= 11 && x < 540 ? 0 : x < 9 || x > 541 ? 255 : -1;
      if (want >= 0) wrong += Level(image, x, y) != want ? 1 : 0;
    }
  }
  EXPECT_EQ(wrong, 0);
}

// Rays reaching 1e11 pixels past a small picture fill it as the same rays
// reaching just past it do.
TEST(SwfCoverageSweepTest, RaysReachingFarFillAsRaysReachingNear) {
  const auto rays = [](double reach) {
    QPainterPath path;
    constexpr int kRays = 2000;
    for (int i = 0; i < kRays; ++i) {
      const double a0 = 2 * M_PI * i / kRays, a1 = 2 * M_PI * (i + 0.5) / kRays;
      path.moveTo(50, 50);
      path.lineTo(50 + reach * std::cos(a0), 50 + reach * std::sin(a0));
      path.lineTo(50 + reach * std::cos(a1), 50 + reach * std::sin(a1));
      path.closeSubpath();
    }
    return path;
  };
  const QImage near = Fill(rays(1000), QSize(100, 100), true);
  const QImage far = Fill(rays(1e11), QSize(100, 100), true);
  EXPECT_LE(LargestDifference(far, near), 8);
  // Near the picture's sides many rays cross each pixel, covering half of
  // it.
  int half = 0;
  for (int x = 0; x < 100; ++x) half += std::abs(Level(near, x, 0) - 128) < 24 ? 1 : 0;
  EXPECT_GT(half, 90);
}

// Half a million edges each crossing the whole of a 1920 x 1080 picture would
// pass through billions of cells: the outline is drawn more coarsely within
// a frame's hard limit, and still shows what the exact filling shows.
TEST(SwfCoverageSweepTest, OutlinesPastTheBudgetAreDrawnCoarselyInTime) {
  QPainterPath path;
  path.setFillRule(Qt::WindingFill);
  AddSlantedStripes(path, 125000, 0.02, -1, 1081);
  morva_test::ThreadCpuTimer timer;
  FrameMeter meter(1920, 1080);
  meter.PlanItems(1);
  const QImage image = Fill(path, QSize(1920, 1080), true, QTransform(), &meter);
  EXPECT_LT(timer.ElapsedMs(), kHeavyFrameMs);
  EXPECT_GT(meter.coarsest_block(), 1);
  EXPECT_FALSE(meter.Spent());
  const QImage exact = Fill(path, QSize(1920, 1080), true);
  for (int band = 0; band < 6; ++band) ExpectNearTheExactPicture(image, exact, 180 * band, 180 * band + 180);
}

// Several such outlines in one frame share the frame's budget evenly: the
// last is drawn about as finely as the first (once, the first was exact and
// every later one faded to coarse blocks), the frame stays within the hard
// limit, and none of them is left out.
TEST(SwfCoverageSweepTest, AFrameOfManyHeavyOutlinesStaysInTimeAndShowsThemAll) {
  constexpr int kOutlines = 6;
  constexpr int kSlivers = 40000;
  std::vector<QPainterPath> paths(kOutlines);
  for (int k = 0; k < kOutlines; ++k) {
    paths[static_cast<size_t>(k)].setFillRule(Qt::WindingFill);
    AddSlantedStripes(paths[static_cast<size_t>(k)], kSlivers, 0.3, 180 * k - 1, 180 * k + 181);
  }
  QImage image(1920, 1080, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::white);
  std::vector<int> blocks;
  morva_test::ThreadCpuTimer timer;
  FrameMeter meter(1920, 1080);
  meter.PlanItems(kOutlines);
  {
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    for (const QPainterPath& path : paths) {
      ASSERT_TRUE(RasterFillPath(p, path, QBrush(Qt::black), meter));
      blocks.push_back(meter.coarsest_block());
    }
  }
  EXPECT_LT(timer.ElapsedMs(), kHeavyFrameMs);
  EXPECT_FALSE(meter.Spent());
  EXPECT_GT(blocks.front(), 1);
  EXPECT_LE(blocks.back(), 2 * blocks.front());
  // Each outline's band of rows, against the same outlines filled exactly.
  QImage exact(image.size(), QImage::Format_ARGB32_Premultiplied);
  exact.fill(Qt::white);
  {
    QPainter p(&exact);
    p.setRenderHint(QPainter::Antialiasing);
    FrameMeter unlimited = FrameMeter::Unlimited();
    for (const QPainterPath& path : paths) ASSERT_TRUE(RasterFillPath(p, path, QBrush(Qt::black), unlimited));
  }
  for (int k = 0; k < kOutlines; ++k) ExpectNearTheExactPicture(image, exact, 180 * k, 180 * k + 180);
}

// Outlines reaching past each side of the picture, by either fill rule, and
// pictures far wider than they are tall, fill as the raster engine fills
// them, to a few levels of its rounding.
TEST(SwfCoverageSweepTest, OutlinesPastThePicturesSidesFillAsTheRasterEngine) {
  struct Case {
    const char* name;
    QPainterPath path;
    QSize size;
  };
  std::vector<Case> cases;
  {
    QPainterPath p;  // a slanted band leaving the picture right and left
    p.moveTo(-300, 3.2);
    p.lineTo(900, 30.7);
    p.lineTo(900, 41.1);
    p.lineTo(-300, 12.9);
    p.closeSubpath();
    cases.push_back({"band_across", p, QSize(60, 45)});
  }
  {
    QPainterPath p;  // a star reaching past the right side, both rules
    for (int i = 0; i < 5; ++i) {
      const double a = 4 * M_PI * i / 5;
      const QPointF q(45 + 40 * std::cos(a), 22 + 30 * std::sin(a));
      if (i == 0) {
        p.moveTo(q);
      } else {
        p.lineTo(q);
      }
    }
    p.closeSubpath();
    cases.push_back({"star_winding", p, QSize(60, 45)});
    p.setFillRule(Qt::OddEvenFill);
    cases.push_back({"star_odd_even", p, QSize(60, 45)});
  }
  {
    QPainterPath p;  // a wedge across a picture 20,000 pixels wide
    p.moveTo(-10, 0.3);
    p.lineTo(20010, 2.6);
    p.lineTo(20010, 3.9);
    p.lineTo(7000, 3.95);
    p.closeSubpath();
    cases.push_back({"wide_picture", p, QSize(20000, 4)});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_LE(LargestDifference(Fill(c.path, c.size, true), Fill(c.path, c.size, false)), 4);
  }
}

// Turning the filler off lasts as long as its scope and reaches no other
// thread: a test that stops early, or one running beside it, keeps it on.
TEST(SwfCoverageSweepTest, TheFillerIsTurnedOffOnlyWithinItsScopeAndThread) {
  ASSERT_TRUE(OwnRasterizerEnabled());
  {
    const ScopedOwnRasterizer off(false);
    EXPECT_FALSE(OwnRasterizerEnabled());
    bool elsewhere = false;
    std::thread([&] { elsewhere = OwnRasterizerEnabled(); }).join();
    EXPECT_TRUE(elsewhere);
    {
      const ScopedOwnRasterizer on(true);
      EXPECT_TRUE(OwnRasterizerEnabled());
    }
    EXPECT_FALSE(OwnRasterizerEnabled());
    QPainterPath box;
    box.addRect(2, 2, 4, 4);
    QImage image(8, 8, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&image);
    FrameMeter unlimited = FrameMeter::Unlimited();
    EXPECT_FALSE(RasterFillPath(p, box, QBrush(Qt::black), unlimited));
  }
  EXPECT_TRUE(OwnRasterizerEnabled());
}

}  // namespace
}  // namespace morva::swfplay
