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
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "golden.h"
#include "support/cpu_clock.h"
#include "support/segment_distance.h"
#include "support/test_data.h"
#include "swf_fixture_writer.h"
#include "swf_text_fixtures.h"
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

// Dense lines draw within the frame's budget (in the meter's units: the
// frame is not stopped) and in bounded processor time: the zigzag, the
// dearest, took 92 ms at 550 x 400 and 226 ms at 1920 x 1080 here (286 ms
// under load); over 4x margin.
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
         {std::tuple{550, 400, 2 * kFrameBudgetMs}, std::tuple{1920, 1080, 6 * kFrameBudgetMs}}) {
      QImage image;
      EXPECT_LT(morva_test::LeastCpuMs(3, [&] { image = player.RenderImage(w, h); }), budget) << w << " x " << h;
      EXPECT_FALSE(player.last_draw_figures().stopped) << w << " x " << h;
      EXPECT_EQ(Pixel(image, w / 2, h / 2) == 0xFFFFFFu, false) << "nothing drawn";
    }
  }
}

// The outlines of dense lines (the paths of the movies above, larger) are
// made in bounded processor time (the loops, the dearest, took 53 ms here
// on a quiet machine and 260 ms as the least of three on one loaded twice
// over, with every test running beside it; 400 ms keeps 7.5x over the
// quiet figure) and hold a few elements for each step of the line, at the
// stage's size and at 1920 x 1080.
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
      EXPECT_LT(morva_test::LeastCpuMs(3,
                                       [&] {
                                         FrameMeter meter = FrameMeter::Unlimited();
                                         outline = RoundStrokeOutline(c.path, c.width, t, QRectF(-1, -1, w + 2, h + 2),
                                                                      meter);
                                       }),
                400 * morva_test::kSlowdown);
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

// A text field of outline glyphs (the square 'a' of LayoutFont2, `font_height`
// twips) with its box from (0, 0) to (`right`, `bottom`) twips, placed at
// scale 16,000 and moved so that the top left corner of its box lands `at`
// twips into a 100 x 100 white stage: the glyph's corner lies 640,000 twips
// (40 at the field's scale) further in. With `masked`, under a mask of the
// stage's top left 1500 twips square; with `bordered`, a field with a white
// ground and a black frame on a grey stage.
std::vector<uint8_t> FarFieldMovie(int32_t right, int32_t bottom, uint16_t font_height, std::pair<int32_t, int32_t> at,
                                   bool masked = false, bool bordered = false) {
  EditText e;
  e.id = 2;
  e.xmin = 0;
  e.ymin = 0;
  e.xmax = right;
  e.ymax = bottom;
  e.flags = 0x0001 | (bordered ? 0x0008 : 0);  // outline glyphs, a border
  e.font = std::make_pair(uint16_t{1}, font_height);
  e.color = std::array<uint8_t, 4>{0, 0, 0, 255};
  e.text = "a";
  const uint8_t stage = bordered ? 128 : 255;
  std::vector<std::vector<uint8_t>> tags{Background(stage, stage, stage), LayoutFont2(1), DefineEditText(e)};
  if (masked) {
    tags.push_back(BoxShape(3, 0, 0, 0, 1500));
    tags.push_back(PlaceObject2Ex({1, false, 3, Matrix{}, std::nullopt, uint16_t{2}, std::nullopt}));
  }
  tags.push_back(
      PlaceObject2(Place{2, false, 2, Matrix::Scale(16000, at.first, at.second), std::nullopt, std::nullopt}));
  tags.push_back(ShowFrame());
  return Movie(100, 100, 1, tags);
}

// A text field far larger than the picture (its box reaching past the range
// of whole device pixels, so its glyph clip is held within reach) draws what
// of it falls in the picture: its glyphs clipped to the box, its ground and
// frame, and nothing else.
TEST(SwfStrokeTest, TextFieldFarLargerThanThePictureDraws) {
  constexpr uint32_t kWhite = 0xFFFFFF, kBlack = 0x000000, kGrey = 0x808080;
  constexpr int32_t kFar = 1000000000, kIn = 40 * 16000;  // the box's side; the glyph's corner
  struct Case {
    const char* name;
    std::vector<uint8_t> movie;
    // The colour at the stage point (x, y), in twips.
    std::function<uint32_t(double x, double y)> colour;
    // Where the field's frame has its top left corner, in stage twips.
    std::optional<std::pair<double, double>> frame;
  };
  const std::vector<uint8_t> stored = ReadTestFile("swf/text-field-scale-16000.swf");
  ASSERT_EQ(stored.size(), 72u);
  const std::vector<Case> cases = {
      // A field 2e9 twips across, centred on the stage's corner, at 16,000
      // times: no border, no ground, and its text starts 1.6e13 twips up and
      // to the left. Nothing of it shows.
      {"stored", stored, [](double, double) { return kWhite; }, std::nullopt},
      // A glyph 16,000 twips square, its corner in the middle of the stage,
      // inside a box reaching 1.6e13 twips right and down.
      {"glyph in a far box", FarFieldMovie(kFar, kFar, 1, {1000 - kIn, 1000 - kIn}),
       [](double x, double y) { return x > 1000 && y > 1000 ? kBlack : kWhite; }, std::nullopt},
      // A glyph 32,000 twips square whose box ends 16,000 twips below its top
      // (1 twip at the field's scale): on the stage's middle row.
      {"glyph cut by the box", FarFieldMovie(kFar, 41, 2, {1000 - kIn, 1000 - 41 * 16000}),
       [](double x, double y) { return x > 1000 && y < 1000 ? kBlack : kWhite; }, std::nullopt},
      // The first glyph again, under a mask.
      {"glyph in a far box under a mask", FarFieldMovie(kFar, kFar, 1, {1000 - kIn, 1000 - kIn}, true),
       [](double x, double y) { return x > 1000 && y > 1000 && x < 1500 && y < 1500 ? kBlack : kWhite; }, std::nullopt},
      // A bordered field whose box's corner is in the middle of the stage: its
      // white ground over the grey stage down and right of there, framed on
      // the two sides that show; its glyph lies 32,000 twips further in.
      {"ground and frame of a far box", FarFieldMovie(kFar, kFar, 1, {1000, 1000}, false, true),
       [](double x, double y) { return x > 1000 && y > 1000 ? kWhite : kGrey; }, std::pair{1000.0, 1000.0}},
  };
  for (const Case& c : cases) {
    SwfPlayer player;
    ASSERT_TRUE(player.LoadMovie(c.movie)) << c.name << ": " << player.error();
    for (const auto& [w, h] : {std::pair{550, 400}, std::pair{64, 48}}) {
      const QImage image = player.RenderImage(w, h);
      ASSERT_EQ(image.size(), QSize(w, h));
      // The stage shown whole and centred: each pixel's middle in stage
      // twips, so both sizes are held to the same picture. Pixels within one
      // of a change of colour may be partly covered, or carry the frame.
      const double scale = std::min(w, h) / 100.0, twips = 20 / scale;
      const double ox = (w - 100 * scale) / 2, oy = (h - 100 * scale) / 2;
      int checked = 0, wrong = 0;
      for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
          const double sx = (x + 0.5 - ox) * twips, sy = (y + 0.5 - oy) * twips;
          const uint32_t want = c.colour(sx, sy);
          if (c.colour(sx - twips, sy) != want || c.colour(sx + twips, sy) != want ||
              c.colour(sx, sy - twips) != want || c.colour(sx, sy + twips) != want) {
            continue;
          }
          ++checked;
          wrong += Pixel(image, x, y) != want ? 1 : 0;
        }
      }
      EXPECT_GT(checked, w * h * 9 / 10) << c.name;
      EXPECT_EQ(wrong, 0) << c.name << " at " << w << " x " << h << ", of " << checked;
      if (!c.frame) continue;
      // The frame: the pixel row and column through its corner, from there
      // to the picture's sides, dark (the corner where the two lines meet
      // is partly covered).
      const int fx = static_cast<int>(std::floor(ox + c.frame->first / twips + 1e-6));
      const int fy = static_cast<int>(std::floor(oy + c.frame->second / twips + 1e-6));
      int framed = 0;
      for (int x = fx; x < w; ++x) framed += qGreen(image.pixel(x, fy)) < 128 ? 1 : 0;
      for (int y = fy + 1; y < h; ++y) framed += qGreen(image.pixel(fx, y)) < 128 ? 1 : 0;
      EXPECT_EQ(framed, (w - fx) + (h - fy - 1)) << c.name << " at " << w << " x " << h << ": the frame";
    }
  }
}

}  // namespace
}  // namespace morva::swfplay
