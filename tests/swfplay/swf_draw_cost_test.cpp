// A frame's drawing costs in proportion to what it shows: an outline the view
// holds only a few pixels of costs about what those pixels cost, at every
// output size and zoom. Bounded by the drawing thread's processor time, so a
// busy machine does not fail a sound run.

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "golden.h"
#include "support/cpu_clock.h"
#include "swf_fixture_writer.h"
#include "swfplay/swf_player.h"
#include "swfplay/swf_view_cut.h"

namespace morva::swfplay {
namespace {

using namespace morva::swftest;

// Drawing one frame at these sizes takes a few milliseconds; seconds were
// the fault.
constexpr double kFrameBudgetMs = 200;

std::vector<uint8_t> ReadTestFile(const std::string& name) {
  std::ifstream in(std::string(MORVA_TEST_DATA_DIR) + "/" + name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct Size {
  int width, height;
};

// Every size from 16 to 128 pixels in steps of 8, at 4:3 and square.
std::vector<Size> SmallSizes() {
  std::vector<Size> sizes;
  for (int w = 16; w <= 128; w += 8) {
    sizes.push_back({w, w * 3 / 4});
    sizes.push_back({w, w});
  }
  return sizes;
}

// Draws the first frame at each size; each drawing must stay in budget.
void ExpectEachSizeInBudget(const std::vector<uint8_t>& movie, const std::vector<Size>& sizes) {
  SwfPlayer player;
  ASSERT_TRUE(player.LoadMovie(movie)) << player.error();
  for (const Size& s : sizes) {
    morva_test::ThreadCpuTimer timer;
    const QImage image = player.RenderImage(s.width, s.height);
    EXPECT_LT(timer.ElapsedMs(), kFrameBudgetMs) << s.width << " x " << s.height;
    EXPECT_EQ(image.size(), QSize(s.width, s.height));
  }
}

// A wavy line 150 px wide at the stage's scale, placed through a transform
// that stretches it 3000 times one way and nearly flattens it the other: its
// outline runs hundreds of thousands of pixels past a view that shows only
// the line's edge sweeping across.
std::vector<uint8_t> FlatWideLineMovie() {
  std::vector<std::vector<uint8_t>> tags{Background(255, 255, 255)};
  ShapeBuilder s(0, 1);
  s.Style(std::nullopt, std::nullopt, 1u, {{-1000, 0}});
  for (int i = 0; i < 10; ++i) s.Curve(100, i % 2 ? 300 : -300, 100, 0);
  s.Line(0, 400);
  tags.push_back(Tag(2, DefineShape(1, -2500, 2500, -2500, 2500, {}, {{3000, 200, 0, 0}}, s.Finish())));
  tags.push_back(
      PlaceObject2(Place{1, false, 1, Matrix{3000, 1600, 0.6, -0.2, 1000, 750}, std::nullopt, std::nullopt}));
  tags.push_back(ShowFrame());
  return Movie(100, 75, 1, tags);
}

TEST(SwfDrawCostTest, FuzzedWideLineDrawsItsFirstFrameInBudgetAtEverySize) {
  // Its frame rectangle is upside down, so the movie's own stage is one
  // pixel, as swfrender takes it, and every twip of it spans tens of pixels.
  const std::vector<uint8_t> movie = ReadTestFile("swf/slow-stroke.swf");
  ASSERT_EQ(movie.size(), 2459u);
  std::vector<Size> sizes = SmallSizes();
  sizes.push_back({1, 1});
  ExpectEachSizeInBudget(movie, sizes);
}

TEST(SwfDrawCostTest, WideLineThroughANearlyFlatTransformCostsWhatItShows) {
  const std::vector<uint8_t> movie = FlatWideLineMovie();
  ExpectEachSizeInBudget(movie, SmallSizes());
  // What shows is kept: the band between the line's two edges crosses the
  // view from its left side to its right, white beyond them.
  SwfPlayer player;
  ASSERT_TRUE(player.LoadMovie(movie)) << player.error();
  const QImage image = player.RenderImage(100, 75);
  EXPECT_EQ(Pixel(image, 5, 5), 0xC80000u);
  EXPECT_EQ(Pixel(image, 50, 37), 0xC80000u);
  EXPECT_EQ(Pixel(image, 95, 70), 0xC80000u);
  EXPECT_EQ(Pixel(image, 2, 72), 0xFFFFFFu);
  EXPECT_EQ(Pixel(image, 98, 1), 0xFFFFFFu);
}

int LargestChannelDifference(const QImage& a, const QImage& b) {
  int largest = 0;
  for (int y = 0; y < a.height(); ++y) {
    for (int x = 0; x < a.width(); ++x) {
      const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
      largest = std::max({largest, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                          std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
    }
  }
  return largest;
}

// Each path, filled through each transform into a small picture, gives the
// same pixels cut to the picture's keep rectangle as whole (to the raster
// engine's precision); and what the cut leaves lies within that rectangle,
// so its cost is bounded by it.
TEST(SwfViewCutTest, CutOutlinesFillTheSamePixels) {
  struct Case {
    const char* name;
    QPainterPath path;
  };
  std::vector<Case> cases;
  {
    QPainterPath p;  // a box much larger than the picture, around it
    p.addRect(-3000, -2000, 7000, 5000);
    cases.push_back({"box_around", p});
  }
  {
    QPainterPath p;  // a star whose centre winds twice
    p.moveTo(20, -1500);
    p.lineTo(900, 1400);
    p.lineTo(-1400, -400);
    p.lineTo(1500, -300);
    p.lineTo(-800, 1300);
    p.closeSubpath();
    cases.push_back({"star_winding", p});
    p.setFillRule(Qt::OddEvenFill);
    cases.push_back({"star_odd_even", p});
  }
  {
    QPainterPath p;  // left open: filling closes it, across the picture
    p.moveTo(-2000, -1500);
    p.lineTo(-1500, 2000);
    p.lineTo(2500, 1900);
    cases.push_back({"open_triangle", p});
  }
  {
    QPainterPath p;  // curves crossing the picture and leaving it far away
    p.moveTo(-2000, 10);
    p.cubicTo(-500, -900, 600, 900, 2500, 20);
    p.cubicTo(900, 2000, -30, -1800, -2000, 10);
    cases.push_back({"curves_across", p});
  }
  {
    QPainterPath p;  // a ring round the picture, nothing of it inside
    p.addEllipse(QPointF(20, 15), 1200, 900);
    p.addEllipse(QPointF(20, 15), 600, 500);
    cases.push_back({"ring_around", p});
  }
  {
    QPainterPath p;  // a wide line's outline, as the stroker makes it
    QPainterPath line;
    line.moveTo(-800, -600);
    line.quadTo(0, 2000, 900, -700);
    line.lineTo(30, 20);
    QPainterPathStroker stroker;
    stroker.setWidth(700);
    stroker.setCapStyle(Qt::RoundCap);
    stroker.setJoinStyle(Qt::RoundJoin);
    cases.push_back({"stroke_outline", stroker.createStroke(line)});
  }
  // Edges cut short are rasterized from their own end points, rounded to
  // 1/256 pixel, so the coverage of a pixel they cross may shift by a level
  // or a few of 255 (more where a transform lays many long edges nearly on
  // one another); a winding gone wrong changes whole pixels.
  constexpr int kTolerance = 8;
  const std::vector<std::pair<const char*, QTransform>> transforms{
      {"identity", QTransform()},
      {"rotated_scaled", QTransform(0.8, 0.6, -1.2, 1.6, 10, 5)},
      {"nearly_flat", QTransform(2.5, 1.2, 0.004, -0.003, 20, 15)},
  };
  for (const Case& c : cases) {
    for (const auto& [tname, t] : transforms) {
      SCOPED_TRACE(std::string(c.name) + " " + tname);
      QImage whole(40, 30, QImage::Format_ARGB32_Premultiplied), cut(40, 30, QImage::Format_ARGB32_Premultiplied);
      whole.fill(Qt::white);
      cut.fill(Qt::white);
      QRectF keep;
      QPainterPath kept;
      {
        QPainter p(&whole);
        p.setRenderHint(QPainter::Antialiasing);
        p.setTransform(t);
        p.fillPath(c.path, Qt::red);
      }
      {
        QPainter p(&cut);
        p.setRenderHint(QPainter::Antialiasing);
        p.setTransform(t);
        keep = OutlineKeepRect(p);
        kept = CutPathToRect(c.path, t, keep);
        p.fillPath(kept, Qt::red);
      }
      EXPECT_LE(LargestChannelDifference(cut, whole), kTolerance);
      const QRectF reach = t.map(kept).controlPointRect();
      EXPECT_TRUE(keep.adjusted(-0.01, -0.01, 0.01, 0.01).contains(reach)) << reach.x() << " " << reach.width();
    }
  }
}

}  // namespace
}  // namespace morva::swfplay
