// Loading shapes: a shape of many closed pieces loads in time in proportion
// to its edges and keeps the very outlines it always made, and every point
// reads back as the records give it, past 32 bits and between a morph's
// forms. Bounded by the loading thread's processor time, never the wall
// clock.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include <QPainterPath>

#include "support/cpu_clock.h"
#include "swf_fixture_writer.h"
#include "swf_heavy_shapes.h"
#include "swf_text_fixtures.h"
#include "swfplay/swf_movie.h"

namespace morva::swfplay {
namespace {

using morva_test::kSlowdown;
using morva_test::LeastCpuMs;

// The body of a tag the fixture writers made (with a long header).
std::span<const uint8_t> LongTagBody(const std::vector<uint8_t>& tag) {
  return std::span<const uint8_t>(tag).subspan(6);
}

// A hash of the outlines, step by step and point by point, and of where
// each part's outline lies in them.
uint64_t OutlineHash(const SwfShape& shape) {
  uint64_t h = 1469598103934665603ull;
  const auto add = [&h](const void* data, size_t n) {
    const auto* b = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 1099511628211ull;
  };
  for (const SwfShapePart& p : shape.parts) {
    const uint32_t at[3] = {p.first_step, p.end_step, p.first_point};
    add(at, sizeof at);
    add(&p.is_line, 1);
  }
  add(shape.outlines.steps.data(), shape.outlines.steps.size());
  for (size_t i = 0; i < shape.outlines.points.size(); ++i) {
    const double xy[2] = {shape.outlines.points[i].x(), shape.outlines.points[i].y()};
    add(xy, sizeof xy);
  }
  return h;
}

struct HeavyCase {
  const char* name;
  std::vector<uint8_t> body;
  size_t parts;
  uint64_t hash;  // of the outlines the engine has always made of it
  double most_ms;
};

// A fan of 20,000 triangles, changing fill piece by piece (60,000 edges),
// and 40,000 strokes back and forth, about a hundred edges at each tip: their
// loading measured 5.4 ms and 2.0 ms here (the least of three), against
// 11 ms and 22 ms when each edge was filed as it came in a growing list of
// its style and chained through a search; bounds over 4x. The hashes are
// of the outlines the engine made before, to the last bit.
TEST(ShapeLoadingTest, HeavyShapesLoadInProportionAndKeepTheirOutlines) {
  const HeavyCase cases[] = {
      {"fan_20000", swftest::FanShape(1, 20000), 4, 8549531842548383809ull, 24},
      {"back_and_forth_40000", swftest::BackAndForthShape(1, 40000), 1, 6623898086320951286ull, 9},
  };
  for (const HeavyCase& c : cases) {
    SCOPED_TRACE(c.name);
    uint16_t id = 0;
    SwfShape shape;
    const double ms = LeastCpuMs(3, [&] { shape = ParseDefineShape(c.body, 1, &id); });
    EXPECT_EQ(shape.parts.size(), c.parts);
    EXPECT_EQ(OutlineHash(shape), c.hash);
    EXPECT_LT(ms, c.most_ms * kSlowdown);
  }
}

// A strip from near the left end of what a move can reach to past 32 bits
// of twips and back, and a morph between its two forms: the outlines hold
// each point exactly.
TEST(ShapeLoadingTest, OutlinePointsReadBackAsGiven) {
  constexpr int kSteps = 16400;  // of 65,535 twips: past 2^31 from 2^30
  constexpr int32_t kStart = (1 << 30) - 1;
  swftest::ShapeBuilder strip(1, 0);
  strip.Style(std::nullopt, 1u, std::nullopt, {{kStart, 0}});
  for (int i = 0; i < kSteps; ++i) strip.Line(65535, 0);
  strip.Line(0, 100);
  for (int i = 0; i < kSteps; ++i) strip.Line(-65535, 0);
  strip.Line(0, -100);
  uint16_t id = 0;
  const SwfShape wide = ParseDefineShape(
      swftest::DefineShape(1, 0, 100, 0, 100, {swftest::Fill{0, 0, 0, 0, 0, {}}}, {}, strip.Finish()), 1, &id);
  ASSERT_EQ(wide.parts.size(), 1u);
  const auto& points = wide.outlines.points;
  ASSERT_EQ(points.size(), 2u * kSteps + 3);  // a move, every edge's end
  const double far = static_cast<double>(kStart) + 65535.0 * kSteps;
  EXPECT_GT(far, 2147483648.0);
  EXPECT_EQ(points[0], QPointF(kStart, 0));
  EXPECT_EQ(points[kSteps].x(), far);
  EXPECT_EQ(points[kSteps + 1].x(), far);
  EXPECT_EQ(points[kSteps + 1].y(), 100.0);
  EXPECT_EQ(points[2 * kSteps + 2], QPointF(kStart, 0));
  EXPECT_EQ(wide.outlines.steps.back(), SwfOutlines::kClose);

  // The square morph's first two corners go from (0, 0) and (1000, 0) to
  // (1000, 0) and (3000, 0).
  const auto tag = swftest::SquareMorph(1);
  const SwfMorphShape morph = ParseDefineMorphShape(LongTagBody(tag), &id);
  const double t = 12345 / 65535.0;
  const SwfShape between = morph.At(12345);
  ASSERT_FALSE(between.parts.empty());
  ASSERT_GE(between.outlines.points.size(), 2u);
  EXPECT_EQ(between.outlines.points[0].x(), 0 + (1000 - 0) * t);
  EXPECT_EQ(between.outlines.points[1].x(), 1000 + (3000 - 1000) * t);
  EXPECT_NE(between.outlines.points[0].x(), std::floor(between.outlines.points[0].x()));
}

// What planning a frame reads of a part, its elements (a curve three) and
// the box of its points and controls, is summed up as the shape loads, for
// fills and lines, past 32 bits and between a morph's forms: a part left
// unsummed would be taken for one that draws nothing.
TEST(ShapeLoadingTest, EveryPartIsSummedUpAsItLoads) {
  swftest::ShapeBuilder curved(1, 1);
  curved.Style(std::nullopt, 1u, 1u, {{-300, 40}}).Line(500, 0).Curve(100, 300, -100, 200).Line(-500, 0).Line(0, -500);
  struct Case {
    const char* name;
    SwfShape shape;
    std::vector<std::pair<double, QRectF>> parts;  // elements and box of each
  };
  uint16_t id = 0;
  std::vector<Case> cases;
  cases.push_back({"fill and line with a curve",
                   ParseDefineShape(swftest::DefineShape(1, -300, 300, 0, 600, {swftest::Fill{0, 0, 0, 0, 0, {}}},
                                                         {swftest::LineStyle{20, 0, 0, 0}}, curved.Finish()),
                                    1, &id),
                   // The fill: a move, three lines and a curve, and a close;
                   // the line: a move, the same edges, and no close.
                   {{1 + 3 + 3 + 1, QRectF(QPointF(-300, 40), QPointF(300, 540))},
                    {1 + 3 + 3, QRectF(QPointF(-300, 40), QPointF(300, 540))}}});
  cases.push_back({"fan of 20,000 triangles", ParseDefineShape(swftest::FanShape(1, 20000), 1, &id), {}});
  const auto tag = swftest::SquareMorph(1);
  cases.push_back({"a morph between its forms", ParseDefineMorphShape(LongTagBody(tag), &id).At(12345), {}});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_FALSE(c.shape.parts.empty());
    for (size_t i = 0; i < c.shape.parts.size(); ++i) {
      const SwfShapePart& part = c.shape.parts[i];
      // The part's own outline agrees with its summary (its curves' controls
      // lie within those of the quadratic ones they stand for).
      const QPainterPath path = c.shape.Path(part);
      EXPECT_TRUE(part.bounds.contains(path.controlPointRect())) << "part " << i;
      // A close the path leaves out (its contour ends where it began) is
      // still counted.
      EXPECT_GE(part.elements, path.elementCount()) << "part " << i;
      if (i < c.parts.size()) {
        EXPECT_EQ(part.elements, c.parts[i].first) << "part " << i;
        EXPECT_EQ(part.bounds, c.parts[i].second) << "part " << i;
      }
    }
  }
}

// A movie keeps its shapes' outlines in a room of its own, let go with the
// movie: they are the outlines a shape read alone has, and copies of them
// (made or assigned) are the copies' own, good after the movie is gone.
TEST(ShapeLoadingTest, AMoviesShapesLiveInItsRoomAndCopiesOutliveIt) {
  const std::vector<uint8_t> body = swftest::FanShape(1, 2000);
  uint16_t id = 0;
  const uint64_t alone = OutlineHash(ParseDefineShape(body, 1, &id));
  std::shared_ptr<SwfMovie> movie =
      SwfMovie::Load(swftest::Movie(550, 400, 1, {swftest::Tag(2, body), swftest::ShowFrame()}));
  const SwfCharacter* character = movie->FindCharacter(1);
  ASSERT_NE(character, nullptr);
  const auto& kept = std::get<SwfShape>(*character);
  EXPECT_EQ(OutlineHash(kept), alone);
  EXPECT_NE(kept.outlines.steps.get_allocator().resource(), std::pmr::get_default_resource());
  const SwfShape made = kept;
  SwfShape assigned;
  assigned = kept;
  movie.reset();
  EXPECT_EQ(OutlineHash(made), alone);
  EXPECT_EQ(OutlineHash(assigned), alone);
}

}  // namespace
}  // namespace morva::swfplay
