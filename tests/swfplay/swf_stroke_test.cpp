// Lines: drawn at any width a movie gives, dense lines in time, and the
// outline of a round pen as a close reference draws it.

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "golden.h"
#include "support/cpu_clock.h"
#include "support/segment_distance.h"
#include "support/test_data.h"
#include "swf_fixture_writer.h"
#include "swfplay/swf_player.h"
#include "swfplay/swf_stroke_outline.h"

namespace morva::swfplay {
namespace {

using namespace morva::swftest;
using morva_test::kFrameBudgetMs;

using morva_test::ReadTestFile;

// One shape of lines `width` twips wide in black, drawn by `draw` from
// `start`, placed through `m` on a white 550 x 400 stage.
template <typename Draw>
std::vector<uint8_t> LineMovie(uint16_t width, std::pair<int32_t, int32_t> start, const Matrix& m, Draw draw) {
  std::vector<std::vector<uint8_t>> tags{Background(255, 255, 255)};
  ShapeBuilder s(0, 1);
  s.Style(std::nullopt, std::nullopt, 1u, {start});
  draw(s);
  tags.push_back(Tag(2, DefineShape(1, -20000, 20000, -20000, 20000, {}, {{width, 0, 0, 0}}, s.Finish())));
  tags.push_back(PlaceObject2(Place{1, false, 1, m, std::nullopt, std::nullopt}));
  tags.push_back(ShowFrame());
  return Movie(550, 400, 1, tags);
}

// Rows of column `x` at least half covered by ink.
int InkRows(const QImage& image, int x) {
  int rows = 0;
  for (int y = 0; y < image.height(); ++y) rows += qGreen(image.pixel(x, y)) < 128 ? 1 : 0;
  return rows;
}

// Widths past what a QPen takes (32,767 twips and less) are drawn too, as
// tall as they are wide: a straight line placed at a hundredth of its size.
TEST(SwfStrokeTest, LinesOfEveryWidthAreDrawnAsWideAsTheyAre) {
  for (const uint16_t width : {uint16_t{32767}, uint16_t{32768}, uint16_t{40000}, uint16_t{65535}}) {
    SCOPED_TRACE(width);
    const std::vector<uint8_t> movie =
        LineMovie(width, {-900000, 0}, Matrix::Scale(0.01, 5500, 4000), [](ShapeBuilder& s) {
          for (int i = 0; i < 30; ++i) s.Line(60000, 0);
        });
    SwfPlayer player;
    ASSERT_TRUE(player.LoadMovie(movie)) << player.error();
    const QImage image = player.RenderImage(550, 400);
    // The matrix holds the scale as a fraction of 65,536.
    const double scale = std::round(0.01 * 65536) / 65536;
    const double height = width * scale / 20;
    EXPECT_NEAR(InkRows(image, 275), height, 1.0);
    EXPECT_EQ(Pixel(image, 275, 200), 0u);
  }
  // As a report found them: lines 32,767, 32,768 and 65,535 twips wide at a
  // hundredth of their size, one above the other.
  const std::vector<uint8_t> reported = ReadTestFile("swf/pen-width-limit.swf");
  ASSERT_EQ(reported.size(), 235u);
  SwfPlayer player;
  ASSERT_TRUE(player.LoadMovie(reported)) << player.error();
  const QImage image = player.RenderImage(550, 400);
  int bands = 0, last = 255;
  for (int y = 0; y < 400; ++y) {
    const int g = qGray(image.pixel(275, y));
    bands += g < 128 && last >= 128 ? 1 : 0;
    last = g;
  }
  EXPECT_EQ(bands, 3);
}

// A zigzag of `strokes` thin lines across a disc of the stage, each turning
// back at the disc's edge a little further round.
std::vector<uint8_t> ZigzagMovie(int strokes) {
  return LineMovie(20, {9300, 4000}, Matrix{}, [&](ShapeBuilder& s) {
    int32_t x = 9300, y = 4000;
    for (int i = 1; i <= strokes; ++i) {
      const double a = 2 * M_PI * i / strokes;
      const int32_t nx = static_cast<int32_t>(std::lround(5500 + (i % 2 ? -3800 : 3800) * std::cos(a)));
      const int32_t ny = static_cast<int32_t>(std::lround(4000 + (i % 2 ? -3800 : 3800) * std::sin(a)));
      s.Line(nx - x, ny - y);
      x = nx;
      y = ny;
    }
  });
}

// `loops` small closed triangles, laid over one another a few pixels apart.
std::vector<uint8_t> LoopsMovie(int loops) {
  return LineMovie(30, {0, 0}, Matrix{}, [&](ShapeBuilder& s) {
    for (int i = 0; i < loops; ++i) {
      s.MoveTo(2000 + (i % 128) * 50, 1000 + (i / 128 % 64) * 80);
      s.Line(600, 0).Line(-300, 500).Line(-300, -500);
    }
  });
}

// A star of `points` thin lines (points odd), each running across a circle.
std::vector<uint8_t> StrokedStarMovie(int points) {
  const auto at = [&](int i) {
    const double a = 2 * M_PI * static_cast<double>(static_cast<int64_t>(i) * (points / 2) % points) / points;
    return std::pair<int32_t, int32_t>(static_cast<int32_t>(std::lround(5500 + 3800 * std::cos(a))),
                                       static_cast<int32_t>(std::lround(4000 + 3800 * std::sin(a))));
  };
  return LineMovie(20, at(0), Matrix{}, [&](ShapeBuilder& s) {
    auto [x, y] = at(0);
    for (int i = 1; i <= points; ++i) {
      const auto [nx, ny] = at(i % points);
      s.Line(nx - x, ny - y);
      x = nx;
      y = ny;
    }
  });
}

// Dense lines draw within a frame's goal at the stage's size and within the
// hard limit at 1920 x 1080.
TEST(SwfStrokeTest, DenseLinesDrawInTime) {
  const std::vector<std::pair<const char*, std::vector<uint8_t>>> movies{
      {"zigzag_12000", ZigzagMovie(12000)},
      {"loops_16384", LoopsMovie(16384)},
      {"star_2001", StrokedStarMovie(2001)},
  };
  for (const auto& [name, movie] : movies) {
    SCOPED_TRACE(name);
    SwfPlayer player;
    ASSERT_TRUE(player.LoadMovie(movie)) << player.error();
    for (const auto& [w, h, budget] :
         {std::tuple{550, 400, kFrameBudgetMs}, std::tuple{1920, 1080, 5 * kFrameBudgetMs}}) {
      QImage image;
      EXPECT_LT(morva_test::LeastCpuMs(3, [&] { image = player.RenderImage(w, h); }), budget) << w << " x " << h;
      EXPECT_EQ(Pixel(image, w / 2, h / 2) == 0xFFFFFFu, false) << "nothing drawn";
    }
  }
}

// The outlines of dense lines (the paths of the movies above, larger) are
// made in a part of a frame's goal and hold a few elements for each step of
// the line, at the stage's size and at 1920 x 1080.
TEST(SwfStrokeTest, DenseLineOutlinesAreMadeInTimeAndSmall) {
  QPainterPath zigzag;
  zigzag.moveTo(9300, 4000);
  for (int i = 1; i <= 20000; ++i) {
    const double a = 2 * M_PI * i / 20000, r = i % 2 ? -3800 : 3800;
    zigzag.lineTo(std::round(5500 + r * std::cos(a)), std::round(4000 + r * std::sin(a)));
  }
  QPainterPath loops;
  for (int i = 0; i < 32768; ++i) {
    const double x = 2000 + (i % 128) * 50, y = 1000 + (i / 128 % 64) * 80;
    loops.moveTo(x, y);
    loops.lineTo(x + 600, y);
    loops.lineTo(x + 300, y + 500);
    loops.lineTo(x, y);
  }
  QPainterPath star;
  constexpr int kPoints = 50001;
  for (int i = 0; i <= kPoints; ++i) {
    const double a =
        2 * M_PI * static_cast<double>(static_cast<int64_t>(i % kPoints) * (kPoints / 2) % kPoints) / kPoints;
    const QPointF q(std::round(5500 + 3800 * std::cos(a)), std::round(4000 + 3800 * std::sin(a)));
    if (i == 0) {
      star.moveTo(q);
    } else {
      star.lineTo(q);
    }
  }
  const struct {
    const char* name;
    const QPainterPath& path;
    double width;
    int steps;
  } cases[] = {{"zigzag", zigzag, 20, 20000}, {"loops", loops, 30, 3 * 32768}, {"star", star, 20, kPoints}};
  for (const auto& c : cases) {
    for (const auto& [w, h] : {std::pair{550, 400}, std::pair{1920, 1080}}) {
      SCOPED_TRACE(std::string(c.name) + " " + std::to_string(w));
      const QTransform t = QTransform::fromScale(w / 11000.0, w / 11000.0);
      QPainterPath outline;
      EXPECT_LT(morva_test::LeastCpuMs(
                    3,
                    [&] {
                      FrameMeter meter = FrameMeter::Unlimited();
                      outline = RoundStrokeOutline(c.path, c.width, t, QRectF(-1, -1, w + 2, h + 2), meter);
                    }),
                kFrameBudgetMs);
      EXPECT_GT(outline.elementCount(), c.steps);
      // A point the zigzag turns back at twice gets the pen's whole disc.
      EXPECT_LE(outline.elementCount(), 13 * c.steps);
    }
  }
}

// Hairlines (thinner than a pixel, drawn one pixel wide) of curves reaching
// far past the view, through a transform that stretches them 3000 times one
// way and through a plain zoom of 2000, draw in time at every size.
TEST(SwfStrokeTest, HairlinesReachingFarDrawInTime) {
  const auto wavy = [](ShapeBuilder& s) {
    for (int i = 0; i < 10; ++i) s.Curve(100, i % 2 ? 300 : -300, 100, 0);
    s.Line(0, 400);
  };
  const std::vector<std::pair<const char*, std::vector<uint8_t>>> movies{
      {"stretched", LineMovie(0, {-1000, 0}, Matrix{3000, 1600, 0.6, -0.2, 1000, 750}, wavy)},
      {"zoomed", LineMovie(0, {-1000, 0}, Matrix::Scale(2000, 5500, 4000), wavy)},
  };
  for (const auto& [name, movie] : movies) {
    SwfPlayer player;
    ASSERT_TRUE(player.LoadMovie(movie)) << player.error();
    for (const auto& [w, h] : {std::pair{16, 12}, std::pair{64, 48}, std::pair{128, 96}, std::pair{550, 400}}) {
      SCOPED_TRACE(std::string(name) + " " + std::to_string(w));
      morva_test::ThreadCpuTimer timer;
      const QImage image = player.RenderImage(w, h);
      EXPECT_LT(timer.ElapsedMs(), kFrameBudgetMs);
    }
  }
}

// A line drawn back and forth over itself thousands of times covers what it
// covers once.
TEST(SwfStrokeTest, ALineRetracedThousandsOfTimesDrawsAsOnce) {
  const std::vector<uint8_t> movie = LineMovie(400, {1000, 4000}, Matrix{}, [](ShapeBuilder& s) {
    for (int i = 0; i < 32768; ++i) s.Line(i % 2 ? -9000 : 9000, 0);
  });
  SwfPlayer player;
  ASSERT_TRUE(player.LoadMovie(movie)) << player.error();
  const QImage image = player.RenderImage(550, 400);
  int ink = 0;
  for (int y = 0; y < 400; ++y) {
    for (int x = 0; x < 550; ++x) ink += qGray(image.pixel(x, y)) < 128 ? 1 : 0;
  }
  // 450 x 20 pixels and the round ends.
  EXPECT_NEAR(ink, 450 * 20 + M_PI * 100, 200);
}

// The outline covers each pixel by the share of it within the pen's reach
// of the line, sampled 16 x 16 times a pixel: round ends and corners,
// sharp turns, a line turning back on itself, closed and open, under a
// transform that stretches the pen one way.
TEST(SwfStrokeTest, OutlineCoversWhatARoundPenCovers) {
  struct Case {
    const char* name;
    std::vector<QPointF> points;  // a polyline in the path's units
    double width;
    QTransform t;
  };
  const QTransform stretch(1.6, 0.3, -0.2, 0.7, 2, 3);
  const std::vector<Case> cases{
      {"square_closed", {{8, 8}, {40, 8}, {40, 30}, {8, 30}, {8, 8}}, 3, QTransform()},
      {"zigzag", {{4, 30}, {14, 6}, {24, 30}, {34, 6}, {44, 30}}, 5, QTransform()},
      {"turning_back", {{6, 18}, {42, 18}, {30, 20}}, 4, QTransform()},
      {"hairpin_thin", {{6, 10}, {44, 12}, {6, 14}}, 1.2, QTransform()},
      {"stretched", {{4, 4}, {26, 8}, {20, 28}, {6, 20}}, 3, stretch},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QPainterPath path;
    path.moveTo(c.points[0]);
    for (size_t i = 1; i < c.points.size(); ++i) path.lineTo(c.points[i]);
    QImage image(50, 40, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    {
      QPainter p(&image);
      p.setRenderHint(QPainter::Antialiasing);
      p.setTransform(c.t);
      FrameMeter meter = FrameMeter::Unlimited();
      StrokeRoundPathInView(p, path, c.width, Qt::black, meter);
    }
    const QTransform back = c.t.inverted();
    int worst = 0;
    for (int y = 0; y < 40; ++y) {
      for (int x = 0; x < 50; ++x) {
        int in = 0;
        for (int sy = 0; sy < 16; ++sy) {
          for (int sx = 0; sx < 16; ++sx) {
            const QPointF q = back.map(QPointF(x + (sx + 0.5) / 16, y + (sy + 0.5) / 16));
            double d = 1e300;
            for (size_t i = 1; i < c.points.size(); ++i)
              d = std::min(d, morva_test::DistanceToSegment(c.points[i - 1], c.points[i], q));
            in += d <= c.width / 2 ? 1 : 0;
          }
        }
        const int want = 255 - static_cast<int>(std::lround(255.0 * in / 256));
        worst = std::max(worst, std::abs(qGreen(image.pixel(x, y)) - want));
      }
    }
    // 16 x 16 samples resolve a pixel's share to a few levels.
    EXPECT_LE(worst, 12);
  }
}

// A text field a billion twips wide at 16,000 times its size: its glyph
// clip reaches far past any pixel and is held within reach.
TEST(SwfStrokeTest, TextFieldFarLargerThanThePictureDraws) {
  const std::vector<uint8_t> movie = ReadTestFile("swf/text-field-scale-16000.swf");
  ASSERT_EQ(movie.size(), 72u);
  SwfPlayer player;
  ASSERT_TRUE(player.LoadMovie(movie)) << player.error();
  for (const auto& [w, h] : {std::pair{550, 400}, std::pair{64, 48}}) {
    const QImage image = player.RenderImage(w, h);
    EXPECT_EQ(image.size(), QSize(w, h));
  }
}

}  // namespace
}  // namespace morva::swfplay
