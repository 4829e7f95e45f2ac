// What a loaded movie keeps stays in proportion to its file, and loading it
// takes time in proportion too: a movie of 100,000 tiny shapes, as drawings
// broken into pieces come out, once held over a hundred times its bytes and
// took seconds. Bounded by the heap the movie holds and by the loading
// thread's processor time, never the wall clock.

#include <gtest/gtest.h>
#include <malloc.h>

#include <QImage>
#include <QPainterPath>

#include <cstdint>
#include <iterator>
#include <variant>
#include <vector>

#include "support/cpu_clock.h"
#include "swf_many_shapes_movie.h"
#include "swf_outline_movies.h"
#include "swfplay/swf_movie.h"
#include "swfplay/swf_player.h"

namespace morva::swfplay {
namespace {

using morva_test::kSlowdown;
using morva_test::ThreadCpuTimer;

constexpr int kShapes = 100000;

// Bytes taken from the allocator and not given back, over all its arenas
// and its separately mapped blocks.
size_t HeapInUse() {
  const struct mallinfo2 m = mallinfo2();
  return m.uordblks + m.hblkhd;
}

struct PlacedCase {
  const char* name;
  int placed;
};

const PlacedCase kPlacedCases[] = {
    {"a_few_placed", 10},
    {"all_placed", kShapes},
};

// The movie holds its file and the frame's commands besides the shapes.
// A tiny shape (two parts of four points, 31 bytes of file) took 1.7 kB
// when each part kept a path object, about 36 times the file in all; it
// takes about 0.6 kB now, 14 times the file with a few placed and 17 with
// all (a command is 240 bytes). The bound leaves room for another
// allocator's rounding, not for an object per part.
constexpr size_t kHeldPerFileByte = 24;

TEST(MovieLoadSizeTest, ManyTinyShapesHoldASmallMultipleOfTheFile) {
  for (const PlacedCase& c : kPlacedCases) {
    SCOPED_TRACE(c.name);
    const std::vector<uint8_t> file = swftest::ManyShapesMovie(kShapes, c.placed);
    const size_t before = HeapInUse();
    const ThreadCpuTimer timer;
    std::shared_ptr<SwfMovie> movie = SwfMovie::Load(file);
    const double load_ms = timer.ElapsedMs();
    const size_t held = HeapInUse() - before;

    // Every id was defined; ids 1 to 34,465 were defined twice, and the
    // later definition stands.
    for (const uint16_t id : {1, 34465, 34466, 65535}) {
      const auto* shape = std::get_if<SwfShape>(movie->FindCharacter(id));
      ASSERT_NE(shape, nullptr) << id;
      EXPECT_EQ(shape->parts.size(), 2u) << id;
    }
    const auto* redefined = std::get_if<SwfShape>(movie->FindCharacter(1));
    EXPECT_EQ(redefined->bounds.xmax, 40 + 65535 % 23);
    ASSERT_EQ(movie->root().frames.size(), 1u);
    EXPECT_EQ(movie->root().frames[0].commands.size(), static_cast<size_t>(c.placed));

    // Measured 341 ms here (8,447 ms in the sanitizer build); over 4x
    // margin. Loading each tiny shape as it once was cost seconds.
    EXPECT_LT(load_ms, 2400 * kSlowdown);
#if !defined(__SANITIZE_ADDRESS__)  // the sanitizer's allocator keeps its own books
    EXPECT_LT(held, kHeldPerFileByte * file.size()) << "file " << file.size() << " bytes";
#endif
  }
}

// A shape keeps its parts' outlines in one buffer and makes each part's
// path when asked: a filled part with a curve and a hole, then a line
// around the hole alone, each gives the path its edges make.
TEST(MovieLoadSizeTest, KeptOutlinesGiveThePathsTheEdgesMake) {
  swftest::ShapeBuilder s(1, 1);
  s.Style(std::nullopt, 1u, std::nullopt, {{0, 0}});
  s.Line(100, 0).Line(0, 100).Curve(-50, 20, -50, -20).Line(0, -100);
  s.Style(std::nullopt, std::nullopt, 1u, {{25, 25}});
  s.Line(50, 0).Line(0, 50).Line(-50, 0).Line(0, -50);
  const auto movie = SwfMovie::Load(swftest::OneShapeMovie(
      swftest::DefineShape(1, 0, 100, 0, 120, {swftest::Fill{0, 10, 20, 30, 0, {}}}, {{20, 0, 0, 0}}, s.Finish())));
  const auto* shape = std::get_if<SwfShape>(movie->FindCharacter(1));
  ASSERT_NE(shape, nullptr);

  const auto hole = [](QPainterPath& p) {
    p.moveTo(25, 25);
    p.lineTo(75, 25);
    p.lineTo(75, 75);
    p.lineTo(25, 75);
    p.lineTo(25, 25);
  };
  // The filled part closes each contour and fills by parity.
  QPainterPath fill;
  fill.setFillRule(Qt::OddEvenFill);
  fill.moveTo(0, 0);
  fill.lineTo(100, 0);
  fill.lineTo(100, 100);
  fill.quadTo(50, 120, 0, 100);
  fill.lineTo(0, 0);
  fill.closeSubpath();
  hole(fill);
  fill.closeSubpath();
  QPainterPath line;
  hole(line);

  struct PartCase {
    const char* name;
    bool is_line;
    const QPainterPath& path;
  };
  const PartCase cases[] = {{"fill", false, fill}, {"line", true, line}};
  ASSERT_EQ(shape->parts.size(), std::size(cases));
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].name);
    EXPECT_EQ(shape->parts[i].is_line, cases[i].is_line);
    EXPECT_TRUE(shape->Path(shape->parts[i]) == cases[i].path);
  }
  EXPECT_TRUE(shape->Contains(10, 10));
  EXPECT_FALSE(shape->Contains(50, 50));  // in the hole
}

// Loading the movie and drawing its first frame, the 20,000 objects the
// player keeps at once among them, stays within the frame's budget in the
// meter's units and in bounded processor time at every output size: at most
// 965 ms here (the first, at 128 x 128); 4x margin.
TEST(MovieLoadSizeTest, ManyTinyShapesLoadAndDrawInASecond) {
  const std::vector<uint8_t> file = swftest::ManyShapesMovie(kShapes, kShapes);
  for (const auto& [width, height] : {std::pair{128, 128}, std::pair{550, 400}, std::pair{1920, 1080}}) {
    SCOPED_TRACE(width);
    const ThreadCpuTimer timer;
    SwfPlayer player;
    ASSERT_TRUE(player.LoadMovie(file)) << player.error();
    const QImage image = player.RenderImage(width, height);
    EXPECT_LT(timer.ElapsedMs(), 4000 * kSlowdown);
    EXPECT_LE(player.last_draw_figures().used, player.last_draw_figures().budget * 1.05);
    EXPECT_EQ(image.width(), width);
  }
}

}  // namespace
}  // namespace morva::swfplay
