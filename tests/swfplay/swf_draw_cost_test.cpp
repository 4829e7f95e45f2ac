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
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "golden.h"
#include "support/cpu_clock.h"
#include "support/segment_distance.h"
#include "support/test_data.h"
#include "swf_fixture_writer.h"
#include "swf_outline_movies.h"
#include "swfplay/swf_outline_raster.h"
#include "swfplay/swf_player.h"
#include "swfplay/swf_view_cut.h"

namespace morva::swfplay {
namespace {

using namespace morva::swftest;

// Drawing one frame at these sizes takes a few milliseconds (at most 26 ms
// here, the frame's goal is over 4x that); seconds were the fault.
using morva_test::kFrameBudgetMs;

using morva_test::ReadTestFile;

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

std::vector<Size> SizesUpTo550() {
  std::vector<Size> sizes = SmallSizes();
  sizes.push_back({550, 400});
  sizes.push_back({550, 550});
  return sizes;
}

// Outlines whose rows cross many edges, and device text far larger than the
// view, draw in time bounded by what shows, at every size.
TEST(SwfDrawCostTest, DenseAndHugeOutlinesDrawInBudgetAtEverySize) {
  const std::vector<std::pair<const char*, std::vector<uint8_t>>> movies{
      {"star_1001", DenseStarMovie(1001)},
      {"sunburst_500", SunburstMovie(500)},
      {"device_text_65535", HugeDeviceTextMovie()},
  };
  for (const auto& [name, movie] : movies) {
    SCOPED_TRACE(name);
    ExpectEachSizeInBudget(movie, SizesUpTo550());
  }
  // As a report found them: eight "W"s of a system font named by the movie,
  // 150 times the largest height a record holds; a star of 1001 edges; a
  // sunburst of 500 rays.
  const std::pair<const char*, size_t> reported[] = {
      {"swf/huge-device-text.swf", 109}, {"swf/star-inside-1001.swf", 4446}, {"swf/sun-500.swf", 4193}};
  for (const auto& [file, bytes] : reported) {
    SCOPED_TRACE(file);
    const std::vector<uint8_t> movie = ReadTestFile(file);
    ASSERT_EQ(movie.size(), bytes);
    ExpectEachSizeInBudget(movie, SizesUpTo550());
  }
  // What they show: the star's middle winds an odd number of times (filled
  // by the shape's rule), the sunburst's rays alternate with gaps along a
  // circle, and the text's stroke covers part of the view.
  SwfPlayer player;
  ASSERT_TRUE(player.LoadMovie(SunburstMovie(500))) << player.error();
  const QImage sun = player.RenderImage(550, 400);
  int ray = 0, gap = 0;
  for (int i = 0; i < 2000; ++i) {
    const double a = 2 * M_PI * (i + 0.5) / 2000;
    const QRgb c = sun.pixel(275 + static_cast<int>(std::lround(150 * std::cos(a))),
                             200 + static_cast<int>(std::lround(150 * std::sin(a))));
    ray += qGreen(c) < 215 ? 1 : 0;
    gap += qGreen(c) > 240 ? 1 : 0;
  }
  EXPECT_GT(ray, 200);
  EXPECT_GT(gap, 200);
  ASSERT_TRUE(player.LoadMovie(HugeDeviceTextMovie())) << player.error();
  const QImage text = player.RenderImage(550, 400);
  int ink = 0;
  for (int y = 0; y < 400; y += 4) {
    for (int x = 0; x < 550; x += 4) ink += Pixel(text, x, y) == 0 ? 1 : 0;
  }
  EXPECT_GT(ink, 100);
}

// The same wide curved lines, in one movie reaching far past the view and
// in the other kept inside it (as a report found them), draw the same
// picture: the far one's edge once came out a third of a pixel off.
TEST(SwfDrawCostTest, StrokedCurvesReachingFarDrawAsTheSameCurvesKeptInside) {
  const std::vector<uint8_t> far = ReadTestFile("swf/c4-stroke-curves-A.swf");
  const std::vector<uint8_t> inside = ReadTestFile("swf/c4-stroke-curves-B.swf");
  ASSERT_EQ(far.size(), 93u);
  ASSERT_EQ(inside.size(), 3376u);
  for (const Size& s : {Size{550, 550}, Size{550, 400}, Size{128, 128}}) {
    SCOPED_TRACE(std::to_string(s.width) + " x " + std::to_string(s.height));
    SwfPlayer a, b;
    ASSERT_TRUE(a.LoadMovie(far)) << a.error();
    ASSERT_TRUE(b.LoadMovie(inside)) << b.error();
    const QImage pa = a.RenderImage(s.width, s.height), pb = b.RenderImage(s.width, s.height);
    int off = 0, ink = 0;
    for (int y = 0; y < pa.height(); ++y) {
      for (int x = 0; x < pa.width(); ++x) {
        const QRgb p = pa.pixel(x, y), q = pb.pixel(x, y);
        ink += qGreen(q) < 128 ? 1 : 0;
        off += std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)), std::abs(qBlue(p) - qBlue(q))}) >
               20;
      }
    }
    EXPECT_GT(ink, 100) << "no lines drawn";
    EXPECT_LE(off, 10);
  }
}

// A simple polygon clipped to a rectangle, side by side (the area inside
// stays as it was).
QPolygonF ClipToRect(QPolygonF poly, const QRectF& r) {
  const auto clip = [&](auto inside, auto cross) {
    QPolygonF out;
    for (int i = 0; i < poly.size(); ++i) {
      const QPointF a = poly[i], b = poly[(i + 1) % poly.size()];
      if (inside(a)) out << a;
      if (inside(a) != inside(b)) out << cross(a, b);
    }
    poly = out;
  };
  const auto at_x = [](double c) {
    return [c](QPointF a, QPointF b) { return QPointF(c, a.y() + (b.y() - a.y()) * (c - a.x()) / (b.x() - a.x())); };
  };
  const auto at_y = [](double c) {
    return [c](QPointF a, QPointF b) { return QPointF(a.x() + (b.x() - a.x()) * (c - a.y()) / (b.y() - a.y()), c); };
  };
  clip([&](QPointF p) { return p.x() >= r.left(); }, at_x(r.left()));
  clip([&](QPointF p) { return p.x() <= r.right(); }, at_x(r.right()));
  clip([&](QPointF p) { return p.y() >= r.top(); }, at_y(r.top()));
  clip([&](QPointF p) { return p.y() <= r.bottom(); }, at_y(r.bottom()));
  return poly;
}

double Area(const QPolygonF& poly) {
  double area = 0;
  for (int i = 0; i < poly.size(); ++i) {
    const QPointF a = poly[i], b = poly[(i + 1) % poly.size()];
    area += a.x() * b.y() - b.x() * a.y();
  }
  return std::abs(area) / 2;
}

// A path of one subpath as a polygon, its curves flattened to within a
// ten-thousandth of a pixel.
QPolygonF FinePolygon(const QPainterPath& path) {
  QPolygonF polygon;
  for (int i = 0; i < path.elementCount(); ++i) {
    const QPainterPath::Element& e = path.elementAt(i);
    if (e.isCurveTo()) {
      const QPointF p0 = polygon.back(), p1 = e, p2 = path.elementAt(i + 1), p3 = path.elementAt(i + 2);
      const QPointF d1 = p0 - 2 * p1 + p2, d2 = p1 - 2 * p2 + p3;
      const double dd = std::max(std::hypot(d1.x(), d1.y()), std::hypot(d2.x(), d2.y()));
      const int n = std::max(1, static_cast<int>(std::ceil(std::sqrt(0.75 * dd / 1e-4))));
      for (int k = 1; k <= n; ++k) {
        const double s = static_cast<double>(k) / n, r = 1 - s;
        polygon << r * r * r * p0 + 3 * r * r * s * p1 + 3 * r * s * s * p2 + s * s * s * p3;
      }
      i += 2;
    } else {
      polygon << QPointF(e);
    }
  }
  return polygon;
}

// Filled outlines cover each pixel by the share of it they cover, to within
// the rasterizer's 1/256 pixel (and a few levels more where a curve is
// flattened to 1/64 pixel): simple polygons and curved outlines (taken
// exactly as polygons flattened very finely), plain and turned,
// small and reaching far past the picture, with a plain colour and with a
// gradient brush, against exact areas.
TEST(SwfOutlineRasterTest, FilledOutlinesCoverTheExactShareOfEachPixel) {
  struct Case {
    const char* name;
    QPainterPath path;  // a simple outline
    bool curved = false;
  };
  std::vector<Case> cases;
  {
    QPainterPath p;  // a concave star, its points alternately near and far
    for (int i = 0; i < 14; ++i) {
      const double a = M_PI * i / 7, r = i % 2 ? 6 : 17;
      const QPointF q(20 + r * std::cos(a), 15 + r * std::sin(a));
      if (i == 0) {
        p.moveTo(q);
      } else {
        p.lineTo(q);
      }
    }
    p.closeSubpath();
    cases.push_back({"star", p});
  }
  {
    QPainterPath p;  // a sliver much thinner than a pixel
    p.moveTo(2, 3);
    p.lineTo(38, 26);
    p.lineTo(38, 26.3);
    p.closeSubpath();
    cases.push_back({"sliver", p});
  }
  {
    QPainterPath p;  // curves: a lens between two quadratic arcs
    p.moveTo(3, 15);
    p.quadTo(20, -8, 37, 15);
    p.quadTo(20, 38, 3, 15);
    cases.push_back({"lens", p, true});
  }
  {
    QPainterPath p;  // a wedge reaching far past the picture on three sides
    p.moveTo(15, 12);
    p.lineTo(-90000, -40000);
    p.quadTo(30000, 200000, 120000, 35000);
    p.closeSubpath();
    cases.push_back({"far_wedge", p, true});
  }
  const std::vector<std::pair<const char*, QTransform>> transforms{
      {"identity", QTransform()},
      {"turned", QTransform(0.8, 0.6, -0.6, 0.8, 12, -6)},
  };
  for (const Case& c : cases) {
    for (const auto& [tname, t] : transforms) {
      for (const bool gradient : {false, true}) {
        SCOPED_TRACE(std::string(c.name) + " " + tname + (gradient ? " gradient" : " plain"));
        QImage image(40, 30, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QLinearGradient g(0, 0, 40, 0);
        g.setColorAt(0, QColor(0, 0, 0));
        g.setColorAt(1, QColor(0, 0, 0));  // one colour: coverage alone shows
        {
          QPainter p(&image);
          p.setRenderHint(QPainter::Antialiasing);
          p.setTransform(t);
          FrameMeter meter = FrameMeter::Unlimited();
          ASSERT_TRUE(RasterFillPath(p, c.path, gradient ? QBrush(g) : QBrush(Qt::black), meter));
        }
        // The outline in device pixels, exactly enough, and near the picture.
        const QPolygonF exact = ClipToRect(FinePolygon(t.map(c.path)), QRectF(-2, -2, 44, 34));
        int worst = 0;
        for (int y = 0; y < 30; ++y) {
          for (int x = 0; x < 40; ++x) {
            const int want = static_cast<int>(std::lround(255 * (1 - Area(ClipToRect(exact, QRectF(x, y, 1, 1))))));
            worst = std::max(worst, std::abs(qGreen(image.pixel(x, y)) - want));
          }
        }
        EXPECT_LE(worst, c.curved ? 4 : 2);
      }
    }
  }
}

using Segment = std::pair<QPointF, QPointF>;

// A wide stroked curve covers each pixel as a line of its width along the
// curve does, whether the curve stays within reach of the picture or runs
// far past it: its edge follows the curve, not a flattening of the line
// coarse in the line's own units (a third of a pixel off once).
TEST(SwfOutlineRasterTest, StrokedCurvesCoverWhatTheirWidthCoversAlongTheCurve) {
  // Quadratic curves in device pixels: one inside the picture, one whose
  // ends lie thousands of pixels away while its bend crosses the picture.
  struct Case {
    const char* name;
    QPointF p0, c, p2;
  };
  const Case cases[] = {
      {"inside", QPointF(4, 40), QPointF(30, -30), QPointF(76, 44)},
      {"reaching_far", QPointF(-6000, 9000), QPointF(40, -8990), QPointF(6000, 9000)},
  };
  // The shape's units are 20 of these pixels, as a movie's twips are at
  // 1/20 scale: its outline is made in those units.
  constexpr double kScale = 20;
  constexpr double kWidth = 6;  // pixels
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QPainterPath curve;
    curve.moveTo(c.p0 / kScale);
    curve.quadTo(c.c / kScale, c.p2 / kScale);
    QImage image(80, 50, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    {
      QPainter p(&image);
      p.setRenderHint(QPainter::Antialiasing);
      p.setTransform(QTransform::fromScale(kScale, kScale));
      QPen pen(Qt::black);
      pen.setWidthF(kWidth / kScale);
      pen.setCapStyle(Qt::RoundCap);
      pen.setJoinStyle(Qt::RoundJoin);
      FrameMeter meter = FrameMeter::Unlimited();
      StrokePathInView(p, curve, pen, meter);
    }
    // The curve near the picture as segments a tenth of a pixel long,
    // and the share of each pixel's 24 x 24 samples within half the width of
    // the nearest.
    std::vector<Segment> segments;
    const QPointF span = c.p0 - c.c;
    const int n =
        static_cast<int>(20 * (std::hypot(span.x(), span.y()) + std::hypot(c.p2.x() - c.c.x(), c.p2.y() - c.c.y())));
    QPointF last = c.p0;
    for (int k = 1; k <= n; ++k) {
      const double s = static_cast<double>(k) / n, r = 1 - s;
      const QPointF q = r * r * c.p0 + 2 * r * s * c.c + s * s * c.p2;
      if (QRectF(-20, -20, 120, 90).contains(q) || QRectF(-20, -20, 120, 90).contains(last))
        segments.push_back({last, q});
      last = q;
    }
    ASSERT_GT(segments.size(), 100u);
    double total = 0;
    int counted = 0, far_off = 0;
    for (int y = 0; y < 50; ++y) {
      for (int x = 0; x < 80; ++x) {
        const QPointF centre(x + 0.5, y + 0.5);
        std::vector<Segment> near;
        double nearest = 1e300;
        for (const Segment& seg : segments) {
          const double d = morva_test::DistanceToSegment(seg.first, seg.second, centre);
          nearest = std::min(nearest, d);
          if (d < kWidth / 2 + 1) near.push_back(seg);
        }
        double share;
        if (nearest > kWidth / 2 + 0.8) {
          share = 0;
        } else if (nearest < kWidth / 2 - 0.8) {
          share = 1;
        } else {
          int in = 0;
          for (int sy = 0; sy < 24; ++sy) {
            for (int sx = 0; sx < 24; ++sx) {
              const QPointF q(x + (sx + 0.5) / 24, y + (sy + 0.5) / 24);
              in += std::any_of(near.begin(), near.end(), [&](const Segment& seg) {
                return morva_test::DistanceToSegment(seg.first, seg.second, q) <= kWidth / 2;
              });
            }
          }
          share = in / 576.0;
        }
        const int want = static_cast<int>(std::lround(255 * (1 - share)));
        const int got = qGreen(image.pixel(x, y));
        if (want == 255 && got == 255) continue;
        total += std::abs(got - want);
        ++counted;
        far_off += std::abs(got - want) > 20 ? 1 : 0;
      }
    }
    ASSERT_GT(counted, 100);
    EXPECT_LT(total / counted, 3.0);
    EXPECT_EQ(far_off, 0);
  }
}

// Transforms that pass for invertible by their determinant while one scale
// is too small to divide by: cutting leaves the outline as it is, and
// filling it (smooth, through the engine's rasterizer; rough, on a picture
// the rasterizer does not draw on, through the raster engine with the cut)
// draws what filling the whole draws. The first
// lays a column a pixel wide; a cut through an inverse taken as the identity
// drew nothing.
TEST(SwfViewCutTest, NearlySingularTransformsFillAsTheWholeOutline) {
  QPainterPath column;
  column.addRect(-1e12, -1e4, 2e12, 2e4);
  QPainterPath row;
  row.addRect(-1e4, -1e12, 2e4, 2e12);
  QPainterPath many;  // enough edges that a cut one is filled a strip at a time
  for (int i = 0; i < 400; ++i) many.addRect(-1e12 + i * 1e9, -1e4 + i, 5e8, 2e4);
  const struct {
    const char* name;
    QTransform t;
    QPainterPath path;
  } cases[] = {
      {"thin_x", QTransform(5e-13, 0, 0, 40, 30, 24), column},
      {"thin_y", QTransform(40, 0, 0, 5e-13, 30, 24), row},
      {"thin_x_many", QTransform(5e-13, 0, 0, 40, 30, 24), many},
      {"both_tiny", QTransform(5e-13, 0, 0, 5e-13, 30, 24), column},
      {"skewed_thin", QTransform(5e-13, 1e-13, 2e-13, 40, 30, 24), column},
  };
  for (const auto& c : cases) {
    bool invertible = false;
    static_cast<void>(c.t.inverted(&invertible));
    for (const bool smooth : {true, false}) {
      SCOPED_TRACE(std::string(c.name) + (smooth ? " smooth" : " rough"));
      if (!invertible) {
        const QPainterPath cut = CutPathToRect(c.path, c.t, QRectF(-256, -256, 600, 600));
        EXPECT_EQ(cut.elementCount(), c.path.elementCount());
      }
      // Rough fills are drawn where the engine's rasterizer does not draw
      // (it fills aliased outlines by its own rule), so the raster engine
      // fills the cut.
      QImage whole(60, 48, smooth ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
      whole.fill(Qt::white);
      QImage drawn = whole;
      {
        QPainter p(&whole);
        p.setRenderHint(QPainter::Antialiasing, smooth);
        p.setTransform(c.t);
        p.fillPath(c.path, Qt::black);
      }
      {
        QPainter p(&drawn);
        p.setRenderHint(QPainter::Antialiasing, smooth);
        p.setTransform(c.t);
        FrameMeter meter = FrameMeter::Unlimited();
        FillPathInView(p, c.path, Qt::black, meter);
      }
      EXPECT_LE(LargestChannelDifference(drawn, whole), 8);
    }
  }
  // Transforms taking the outline near or out of the range of numbers: the
  // cut holds only numbers, and filling it ends.
  QPainterPath curve;
  curve.moveTo(-5000, 3000);
  curve.cubicTo(1e6, -1e6, -1e6, 1e6, 40000, -30000);
  for (const QTransform& t :
       {QTransform(1e300, 0, 0, 1e300, 0, 0), QTransform(1e200, 1e200, -1e200, 1e200, 1e250, 0)}) {
    const QPainterPath cut = CutPathToRect(curve, t, QRectF(-256, -256, 600, 600));
    for (int i = 0; i < cut.elementCount(); ++i) {
      EXPECT_TRUE(std::isfinite(cut.elementAt(i).x) && std::isfinite(cut.elementAt(i).y));
    }
    for (const bool smooth : {true, false}) {
      QImage image(60, 48, QImage::Format_ARGB32_Premultiplied);
      QPainter p(&image);
      p.setRenderHint(QPainter::Antialiasing, smooth);
      p.setTransform(t);
      FrameMeter meter = FrameMeter::Unlimited();
      FillPathInView(p, curve, Qt::black, meter);
    }
  }
}

}  // namespace
}  // namespace morva::swfplay
