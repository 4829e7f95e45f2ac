// Masks (clip layers): what they show, and what they cost. A mask is drawn
// once a frame as coverage and applied to the layers under it, so its cost is
// bounded by the pixels it covers in the view, however far it reaches past
// the view, however many shapes it masks and however many masks overlap.
// Costs are bounded by the drawing thread's processor time.

#include <gtest/gtest.h>
#include <malloc.h>

#include <QImage>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "golden.h"
#include "support/cpu_clock.h"
#include "support/test_data.h"
#include "swf_text_fixtures.h"
#include "swfplay/swf_player.h"

namespace morva::swfplay {
namespace {

using namespace morva::swftest;

using morva_test::kFrameBudgetMs;

// A filled polygon through `points` (twips), one colour.
std::vector<uint8_t> PolygonShape(uint16_t id, const std::vector<std::pair<int32_t, int32_t>>& points, uint8_t r,
                                  uint8_t g, uint8_t b) {
  int32_t xmin = points[0].first, xmax = xmin, ymin = points[0].second, ymax = ymin;
  ShapeBuilder s(1, 0);
  s.Style(std::nullopt, 1u, std::nullopt, points[0]);
  std::pair<int32_t, int32_t> at = points[0];
  for (size_t i = 1; i <= points.size(); ++i) {
    const auto& next = points[i % points.size()];
    if (next != at) s.Line(next.first - at.first, next.second - at.second);
    at = next;
    xmin = std::min(xmin, at.first);
    xmax = std::max(xmax, at.first);
    ymin = std::min(ymin, at.second);
    ymax = std::max(ymax, at.second);
  }
  return Tag(2, DefineShape(id, xmin, xmax, ymin, ymax, {Fill{0, r, g, b, 0, Matrix{}}}, {}, s.Finish()), true);
}

// A star of `n` points around (cx, cy), its tips at `outer` and the notches
// between them at `inner` (twips), the first tip on the positive x axis.
std::vector<std::pair<int32_t, int32_t>> StarPoints(int n, double outer, double inner, int32_t cx = 0, int32_t cy = 0) {
  std::vector<std::pair<int32_t, int32_t>> points;
  for (int i = 0; i < 2 * n; ++i) {
    const double radius = i % 2 ? inner : outer;
    const double angle = M_PI * i / n;
    points.push_back({cx + static_cast<int32_t>(std::lround(radius * std::cos(angle))),
                      cy + static_cast<int32_t>(std::lround(radius * std::sin(angle)))});
  }
  return points;
}

std::vector<uint8_t> PlaceMask(uint16_t depth, uint16_t id, const Matrix& m, uint16_t clip_depth) {
  return PlaceObject2Ex({depth, false, id, m, std::nullopt, clip_depth, std::nullopt});
}

std::vector<uint8_t> PlaceAt(uint16_t depth, uint16_t id, const Matrix& m) {
  return PlaceObject2(Place{depth, false, id, m, std::nullopt, std::nullopt});
}

// The 21 points of a circle of `radius` twips round the origin joined every
// eighth: a star whose lines cross one another many times, its middle wound
// eight times (outside it, filled even-odd), each ring outward once less.
std::vector<std::pair<int32_t, int32_t>> CrossedStarPoints(double radius) {
  std::vector<std::pair<int32_t, int32_t>> points;
  for (int i = 0; i < 21; ++i) {
    const double angle = 2 * M_PI * (i * 8 % 21) / 21;
    points.push_back({static_cast<int32_t>(std::lround(radius * std::cos(angle))),
                      static_cast<int32_t>(std::lround(radius * std::sin(angle)))});
  }
  return points;
}

// 100 x 100 px. The crossed star scaled 16000 times masks a red box over the
// whole stage. Centred on the stage, the view lies in its middle, millions
// of pixels from its lines, and shows nothing; else the middle of its first
// line is at the view's centre, slanting, the middle of the star above
// it and the next ring (shown) below.
std::vector<uint8_t> FarMaskMovie(bool centred) {
  constexpr double kScale = 16000;
  const auto star = CrossedStarPoints(1000);
  const double mx = centred ? 0 : (star[0].first + star[1].first) / 2.0;
  const double my = centred ? 0 : (star[0].second + star[1].second) / 2.0;
  std::vector<std::vector<uint8_t>> tags{Background(255, 255, 255), PolygonShape(1, star, 0, 0, 0),
                                         BoxShape(2, 255, 0, 0, 2000)};
  tags.push_back(PlaceMask(1, 1,
                           Matrix{kScale, 0, 0, kScale, static_cast<int32_t>(std::lround(1000 - kScale * mx)),
                                  static_cast<int32_t>(std::lround(1000 - kScale * my))},
                           2));
  tags.push_back(PlaceAt(2, 2, Matrix{}));
  tags.push_back(ShowFrame());
  return Movie(100, 100, 1, tags);
}

// 100 x 100 px. Two 300-point stars, one left of the centre and one right
// of it, both masking a grid of 400 blue boxes over the stage: the boxes
// show only where the stars overlap, round the centre.
std::vector<uint8_t> TwoMasksMovie() {
  std::vector<std::vector<uint8_t>> tags{
      Background(255, 255, 255), PolygonShape(1, StarPoints(300, 700, 520, 800, 1000), 0, 0, 0),
      PolygonShape(2, StarPoints(300, 700, 520, 1200, 1000), 0, 0, 0), BoxShape(3, 0, 0, 255, 100)};
  tags.push_back(PlaceMask(1, 1, Matrix{}, 1000));
  tags.push_back(PlaceMask(2, 2, Matrix{}, 1000));
  uint16_t depth = 3;
  for (int y = 0; y < 20; ++y) {
    for (int x = 0; x < 20; ++x) tags.push_back(PlaceAt(depth++, 3, Matrix::Translate(x * 100, y * 100)));
  }
  tags.push_back(ShowFrame());
  return Movie(100, 100, 1, tags);
}

// 100 x 100 px. Sprites nested `levels` deep, each masked inside its parent
// by a 60-point star round the centre, a little smaller at each level, and
// each holding a box of its own colour under its mask: the innermost box
// shows only inside every star.
std::vector<uint8_t> NestedMasksMovie(int levels) {
  std::vector<std::vector<uint8_t>> tags{Background(255, 255, 255)};
  uint16_t id = 1;
  std::vector<uint16_t> stars, boxes;
  for (int i = 0; i < levels; ++i) {
    tags.push_back(PolygonShape(id, StarPoints(60, 900 - 20 * i, 800 - 20 * i, 1000, 1000), 0, 0, 0));
    stars.push_back(id++);
    tags.push_back(BoxShape(id, static_cast<uint8_t>(i * 20), 0, static_cast<uint8_t>(255 - i * 20), 2000));
    boxes.push_back(id++);
  }
  // Innermost first: each sprite holds its mask, its box and the next one.
  uint16_t inner = 0;
  for (int i = levels - 1; i >= 0; --i) {
    std::vector<std::vector<uint8_t>> body{PlaceMask(1, stars[i], Matrix{}, 3), PlaceAt(2, boxes[i], Matrix{})};
    if (inner != 0) body.push_back(PlaceAt(3, inner, Matrix{}));
    body.push_back(ShowFrame());
    tags.push_back(DefineSprite(id, 1, body));
    inner = id++;
  }
  tags.push_back(PlaceAt(1, inner, Matrix{}));
  tags.push_back(ShowFrame());
  return Movie(100, 100, 1, tags);
}

// 550 x 400 px. `levels` sprites nested in one another over the whole
// stage, each holding `masks` masks that all cover the stage, a box over the
// stage in its own colour and the next sprite: every level shows over the
// one before, the innermost box (blue) over them all.
std::vector<uint8_t> NestedFullMasksMovie(int levels, int masks) {
  std::vector<std::vector<uint8_t>> tags{Background(255, 255, 255), BoxShape(1, 0, 0, 0, 11000)};
  uint16_t id = 2;
  std::vector<uint16_t> boxes;
  for (int i = 0; i < levels; ++i) {
    const bool innermost = i == levels - 1;
    tags.push_back(BoxShape(id, innermost ? 0 : static_cast<uint8_t>(100 + 10 * i), innermost ? 0 : 200,
                            innermost ? 255 : 0, 11000));
    boxes.push_back(id++);
  }
  uint16_t inner = 0;
  for (int i = levels - 1; i >= 0; --i) {
    std::vector<std::vector<uint8_t>> body;
    for (int k = 0; k < masks; ++k) body.push_back(PlaceMask(static_cast<uint16_t>(k + 1), 1, Matrix{}, 50));
    body.push_back(PlaceAt(20, boxes[static_cast<size_t>(i)], Matrix{}));
    if (inner != 0) body.push_back(PlaceAt(21, inner, Matrix{}));
    body.push_back(ShowFrame());
    tags.push_back(DefineSprite(id, 1, body));
    inner = id++;
  }
  tags.push_back(PlaceAt(1, inner, Matrix{}));
  tags.push_back(ShowFrame());
  return Movie(550, 400, 1, tags);
}

// 550 x 400 px. `groups` masks over the whole stage, each over a box of
// faint red over the whole stage.
std::vector<uint8_t> MaskedGroupsMovie(int groups) {
  std::vector<std::vector<uint8_t>> tags{Background(255, 255, 255), BoxShape(1, 0, 0, 0, 11000),
                                         BoxShape(2, 255, 0, 0, 11000)};
  for (int i = 0; i < groups; ++i) {
    const auto depth = static_cast<uint16_t>(2 * i + 1);
    tags.push_back(PlaceMask(depth, 1, Matrix{}, static_cast<uint16_t>(depth + 1)));
    tags.push_back(PlaceObject2(Place{static_cast<uint16_t>(depth + 1), false, 2, Matrix{},
                                      Cxform{256, 256, 256, 3, 0, 0, 0, 0}, std::nullopt}));
  }
  tags.push_back(ShowFrame());
  return Movie(550, 400, 1, tags);
}

// 550 x 400 px. `n` masks over the whole stage at depths 1 to n, each
// ending where the next one's content begins: mask i is over depths n + 1
// to n + i, and a small box of its own colour (its red the depth's last
// byte) is at each of those depths, so each box is under fewer masks than
// the one before.
std::vector<uint8_t> MaskCascadeMovie(int n) {
  std::vector<std::vector<uint8_t>> tags{Background(255, 255, 255), BoxShape(1, 0, 0, 0, 11000),
                                         BoxShape(2, 255, 0, 0, 200)};
  for (int i = 1; i <= n; ++i) {
    tags.push_back(PlaceMask(static_cast<uint16_t>(i), 1, Matrix{}, static_cast<uint16_t>(n + i)));
  }
  for (int i = 1; i <= n; ++i) {
    tags.push_back(
        PlaceObject2(Place{static_cast<uint16_t>(n + i), false, 2, Matrix::Translate(i % 20 * 540, i / 20 * 500),
                           Cxform{0, 256, 256, 256, static_cast<int16_t>(i % 256), 0, 0, 0}, std::nullopt}));
  }
  tags.push_back(ShowFrame());
  return Movie(550, 400, 1, tags);
}

// 550 x 400 px. A red box over the stage under one mask: a sprite holding
// `copies` copies, in place, of a shape of 275 upright stripes under a
// pixel wide, two pixels apart.
std::vector<uint8_t> StripedCopiesMaskMovie(int copies) {
  ShapeBuilder stripes(1, 0);
  stripes.Style(std::nullopt, 1u, std::nullopt, std::nullopt);
  for (int i = 0; i < 275; ++i) stripes.Box(i * 40, 0, 14, 8000);
  std::vector<std::vector<uint8_t>> tags{
      Background(255, 255, 255), BoxShape(1, 255, 0, 0, 11000),
      Tag(2, DefineShape(2, 0, 11000, 0, 8000, {Fill{0, 0, 0, 0, 0, Matrix{}}}, {}, stripes.Finish()))};
  std::vector<std::vector<uint8_t>> body;
  for (int i = 1; i <= copies; ++i) body.push_back(PlaceAt(static_cast<uint16_t>(i), 2, Matrix{}));
  body.push_back(ShowFrame());
  tags.push_back(DefineSprite(3, 1, body));
  tags.push_back(PlaceMask(1, 3, Matrix{}, 2));
  tags.push_back(PlaceAt(2, 1, Matrix{}));
  tags.push_back(ShowFrame());
  return Movie(550, 400, 1, tags);
}

// 550 x 400 px. `n` hairlines across the stage, each its own shape from
// the top edge to the bottom one as steep as the stage's diagonal; with `masked`, under one mask
// over the stage and far round it.
std::vector<uint8_t> HairlinesMovie(int n, bool masked) {
  ShapeBuilder line(0, 1);
  line.Style(std::nullopt, std::nullopt, 1u, {{0, 0}}).Line(11000, 8000);
  std::vector<std::vector<uint8_t>> tags{
      Background(255, 255, 255), BoxShape(1, 0, 0, 0, 11000),
      Tag(2, DefineShape(2, 0, 11000, 0, 8000, {}, {LineStyle{1, 0, 0, 160}}, line.Finish()))};
  if (masked) tags.push_back(PlaceMask(1, 1, Matrix{3, 0, 0, 3, -11000, -11000}, static_cast<uint16_t>(n + 1)));
  for (int i = 0; i < n; ++i) {
    tags.push_back(PlaceAt(static_cast<uint16_t>(i + 2), 2, Matrix::Translate(-8000 + i * 16000 / n, 0)));
  }
  tags.push_back(ShowFrame());
  return Movie(550, 400, 1, tags);
}

using morva_test::ReadTestFile;

// Each of the movies below drew in at most 27 ms here at any of these sizes;
// the frame's goal is over 4x that.
void ExpectEachSizeInBudget(const std::vector<uint8_t>& movie, const char* name,
                            const std::vector<std::pair<int, double>>& budgets = {{16, kFrameBudgetMs},
                                                                                  {64, kFrameBudgetMs},
                                                                                  {128, kFrameBudgetMs},
                                                                                  {550, kFrameBudgetMs}}) {
  SwfPlayer player;
  ASSERT_TRUE(player.LoadMovie(movie)) << player.error();
  for (const auto& [size, budget_ms] : budgets) {
    morva_test::ThreadCpuTimer timer;
    const QImage image = player.RenderImage(size, size);
    EXPECT_LT(timer.ElapsedMs(), budget_ms) << name << " at " << size;
    EXPECT_EQ(image.size(), QSize(size, size));
  }
}

// A bound on drawing the mask movies at 1920 x 1080, in processor
// milliseconds: the dearest (150 masked groups) took 279 ms here; 4x margin.
// The sanitizer build, unoptimised, draws a whole view of blended pixels ten
// times slower: it checks the smaller views alone.
constexpr double kWideViewLimitMs = 1200;
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kCheckWideView = false;
#else
constexpr bool kCheckWideView = true;
#endif

TEST(SwfMaskCostTest, MasksCostWhatTheyCoverNotTheView) {
  // Each group or level paid a coverage picture and a layer of the whole
  // view, and from 128 MB on levels were left out.
  const struct {
    const char* name;
    std::vector<uint8_t> movie;
  } cases[] = {
      {"150 masked groups over the stage", MaskedGroupsMovie(150)},
      {"15 levels of ten masks over the stage", NestedFullMasksMovie(15, 10)},
      {"stars nested 15 deep", NestedMasksMovie(15)},
      // Every later mask was combined again each time one ended.
      {"300 masks each ending where the next begins", MaskCascadeMovie(300)},
      // Each copy's runs were kept, then joined row by row.
      {"a mask of 200 copies of a striped shape", StripedCopiesMaskMovie(200)},
      // Each hairline went through a layer of its own.
      {"1000 hairlines across the stage under a mask", HairlinesMovie(1000, true)},
  };
  for (const auto& c : cases) {
    ExpectEachSizeInBudget(c.movie, c.name);
    if (!kCheckWideView) continue;
    SwfPlayer player;
    ASSERT_TRUE(player.LoadMovie(c.movie)) << player.error();
    morva_test::ThreadCpuTimer timer;
    const QImage image = player.RenderImage(1920, 1080);
    EXPECT_LT(timer.ElapsedMs(), kWideViewLimitMs) << c.name << " at 1920 x 1080";
    EXPECT_EQ(image.size(), QSize(1920, 1080));
  }
}

TEST(SwfMaskCostTest, MasksCostWhatTheyCoverInTheView) {
  ExpectEachSizeInBudget(FarMaskMovie(true), "mask scaled far past the view, centred");
  ExpectEachSizeInBudget(FarMaskMovie(false), "mask scaled far past the view, its edge across it");
  ExpectEachSizeInBudget(TwoMasksMovie(), "two overlapping masks over many shapes");
  ExpectEachSizeInBudget(NestedMasksMovie(8), "masks nested eight deep");
}

TEST(SwfMaskCostTest, TheMaskMoviesThatTookSecondsDrawInBudget) {
  // A 201-byte movie: a crossed 21-point star scaled 16000 times as a mask,
  // centred on the stage.
  const std::vector<uint8_t> far = ReadTestFile("swf/mask_star21_x16000.swf");
  ASSERT_EQ(far.size(), 201u);
  ExpectEachSizeInBudget(far, "mask_star21_x16000");
  // Two overlapping masks, combs of 300 teeth, over many shapes: seconds at
  // every size while the masks were intersected for each shape, and the
  // combs themselves cross 600 edges on each row.
  const std::vector<uint8_t> two = ReadTestFile("swf/two_masks_300.swf");
  ASSERT_EQ(two.size(), 2856u);
  ExpectEachSizeInBudget(two, "two_masks_300");
}

TEST(SwfMaskTest, AMaskFarPastTheViewShowsItsEdgeThere) {
  for (const int size : {16, 100, 550}) {
    SwfPlayer player;
    ASSERT_TRUE(player.LoadMovie(FarMaskMovie(false)));
    const QImage img = player.RenderImage(size, size);
    // The star's middle above its line, hidden; the next ring below, shown.
    EXPECT_EQ(Pixel(img, size / 2, size / 8), 0xFFFFFFu) << size;
    EXPECT_EQ(Pixel(img, size / 2, size - 1 - size / 8), 0xFF0000u) << size;
    // Centred, the view is in its middle.
    SwfPlayer centred;
    ASSERT_TRUE(centred.LoadMovie(FarMaskMovie(true)));
    const QImage all = centred.RenderImage(size, size);
    EXPECT_EQ(Pixel(all, 0, 0), 0xFFFFFFu) << size;
    EXPECT_EQ(Pixel(all, size / 2, size / 2), 0xFFFFFFu) << size;
  }
}

TEST(SwfMaskTest, OverlappingMasksShowOnlyWhereAllOfThemCover) {
  SwfPlayer player;
  ASSERT_TRUE(player.LoadMovie(TwoMasksMovie()));
  const QImage img = player.RenderImage(100, 100);
  EXPECT_EQ(Pixel(img, 50, 50), 0x0000FFu);  // in both stars
  EXPECT_EQ(Pixel(img, 20, 50), 0xFFFFFFu);  // in the left one only
  EXPECT_EQ(Pixel(img, 80, 50), 0xFFFFFFu);  // in the right one only
  EXPECT_EQ(Pixel(img, 50, 5), 0xFFFFFFu);   // in neither
}

TEST(SwfMaskCostTest, HairlinesUnderAMaskCostAboutWhatTheyDoWithout) {
  // Each hairline under a mask was drawn into a layer of its own over its
  // reach, cleared, scaled by the mask and laid over the picture.
  SwfPlayer plain, masked;
  ASSERT_TRUE(plain.LoadMovie(HairlinesMovie(500, false)));
  ASSERT_TRUE(masked.LoadMovie(HairlinesMovie(500, true)));
  // The layers' cost grows with the view's pixels, the lines' with its
  // height: masked, they cost several times as much in a large view.
  // Timed in pairs, one drawing of each side by side, so that a busy spell
  // slows both of a pair: the least ratio of five pairs is what masking
  // costs. Measured 1.15 here and 1.46 in the sanitizer build, whose checks
  // weigh more on the masks; timed apart, a busy machine once made the
  // sanitizer build's 2.1.
  for (const auto& [w, h] : {std::pair{1650, 1200}, std::pair{1920, 1080}}) {
    double ratio = HUGE_VAL, plain_ms = 0, masked_ms = 0;
    for (int i = 0; i < 5; ++i) {
      const double p = morva_test::LeastCpuMs(1, [&] { plain.RenderImage(w, h); });
      const double m = morva_test::LeastCpuMs(1, [&] { masked.RenderImage(w, h); });
      // Within twice the unmasked time and 5 ms.
      if (m / (p + 2.5) < ratio) std::tie(ratio, plain_ms, masked_ms) = std::tuple(m / (p + 2.5), p, m);
    }
    EXPECT_LT(ratio, 2) << w << " x " << h << ": unmasked " << plain_ms << " ms, masked " << masked_ms << " ms";
  }
}

TEST(SwfMaskTest, ManyMasksOverManyShapesShowWhatTheyCover) {
  // Under a cascade of masks over the stage every box shows, tinted its
  // own way; under a mask of copies of stripes the red shows on each stripe
  // and not between them; hairlines under a mask over the stage are the
  // same pixels as without it.
  SwfPlayer cascade;
  ASSERT_TRUE(cascade.LoadMovie(MaskCascadeMovie(40)));
  const QImage boxes = cascade.RenderImage(550, 400);
  for (const int i : {1, 20, 40}) {
    const int x = (i % 20 * 540 + 100) / 20, y = (i / 20 * 500 + 100) / 20;
    EXPECT_EQ(Pixel(boxes, x, y), static_cast<uint32_t>(i) << 16) << "box " << i;
  }

  SwfPlayer stripes;
  ASSERT_TRUE(stripes.LoadMovie(StripedCopiesMaskMovie(50)));
  const QImage striped = stripes.RenderImage(1100, 800);  // stripes 1.4 px thick, 4 px apart
  for (const int stripe : {0, 77, 274}) {
    EXPECT_EQ(Pixel(striped, stripe * 4, 300), 0xFF0000u) << "on stripe " << stripe;
    EXPECT_EQ(Pixel(striped, stripe * 4 + 2, 300), 0xFFFFFFu) << "after stripe " << stripe;
  }

  for (const auto& [w, h] : {std::pair{550, 400}, std::pair{1920, 1080}}) {
    SwfPlayer plain, masked;
    ASSERT_TRUE(plain.LoadMovie(HairlinesMovie(200, false)));
    ASSERT_TRUE(masked.LoadMovie(HairlinesMovie(200, true)));
    const QImage want = plain.RenderImage(w, h), got = masked.RenderImage(w, h);
    int inked = 0;
    for (int x = 0; x < w; ++x) inked += Pixel(want, x, h / 2) != 0xFFFFFFu ? 1 : 0;
    EXPECT_GT(inked, 100) << w << " x " << h << ": hairlines drawn";
    int differing = 0;
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) differing += Pixel(got, x, y) != Pixel(want, x, y) ? 1 : 0;
    }
    EXPECT_EQ(differing, 0) << w << " x " << h;
    if (differing != 0) {
      want.save(QString::fromStdString(TestOutputPath("swfplay_mask_hairlines_plain")));
      got.save(QString::fromStdString(TestOutputPath("swfplay_mask_hairlines_masked")));
    }
  }
}

TEST(SwfMaskTest, NestedMasksShowOnlyWhereTheOuterOnesShowToo) {
  // A sprite masked by the left box, holding a mask (the right box) over a
  // red box: red shows only where the two boxes overlap.
  std::vector<std::vector<uint8_t>> tags{Background(255, 255, 255), BoxShape(1, 0, 0, 0, 1200),
                                         BoxShape(2, 255, 0, 0, 2000)};
  tags.push_back(
      DefineSprite(3, 1, {PlaceMask(1, 1, Matrix::Translate(800, 0), 2), PlaceAt(2, 2, Matrix{}), ShowFrame()}));
  tags.push_back(PlaceMask(1, 1, Matrix{}, 2));
  tags.push_back(PlaceAt(2, 3, Matrix{}));
  tags.push_back(ShowFrame());
  SwfPlayer player;
  ASSERT_TRUE(player.LoadMovie(Movie(100, 100, 1, tags)));
  const QImage img = player.RenderImage(100, 100);
  EXPECT_EQ(Pixel(img, 50, 30), 0xFF0000u);  // in both
  EXPECT_EQ(Pixel(img, 20, 30), 0xFFFFFFu);  // in the outer mask only
  EXPECT_EQ(Pixel(img, 80, 30), 0xFFFFFFu);  // in the inner mask only
  EXPECT_EQ(Pixel(img, 50, 80), 0xFFFFFFu);  // below both

  // Deeply nested: the innermost box (the last colour) shows at the centre,
  // every level's box within its star, nothing outside the outermost.
  SwfPlayer nested;
  ASSERT_TRUE(nested.LoadMovie(NestedMasksMovie(12)));
  const QImage deep = nested.RenderImage(100, 100);
  EXPECT_EQ(Pixel(deep, 50, 50), 0xDC0023u);
  EXPECT_EQ(Pixel(deep, 50, 2), 0xFFFFFFu);
}

TEST(SwfMaskTest, EveryLevelShowsWhateverTheSizeOfTheView) {
  // Past a budget of the masks' memory the inner levels were left out, so
  // the picture changed with the size of the view.
  SwfPlayer player;
  ASSERT_TRUE(player.LoadMovie(NestedFullMasksMovie(15, 10)));
  for (const auto& [w, h] : {std::pair{550, 400}, std::pair{1920, 1080}, std::pair{3000, 3000}}) {
    const QImage img = player.RenderImage(w, h);
    EXPECT_EQ(Pixel(img, w / 2, h / 2), 0x0000FFu) << w << " x " << h;
  }
}

TEST(SwfMaskTest, FillsOfOneMaskMeetingInAPixelCoverItWhole) {
  // A red box under a mask of two fills that meet half way through pixel
  // column 50 (1010 twips): as a union each adds half of the pixel, and
  // nothing of the background shows through the seam.
  const auto halves = [](uint16_t id, int32_t from, int32_t to) {
    return PolygonShape(id, {{from, 200}, {to, 200}, {to, 1800}, {from, 1800}}, 0, 0, 0);
  };
  const struct {
    const char* name;
    std::vector<std::vector<uint8_t>> definitions;  // the mask is character 10
  } cases[] = {
      {"two fills of one shape", {[] {
         ShapeBuilder s(2, 0);
         s.Style(std::nullopt, 1u, std::nullopt, std::nullopt).Box(200, 200, 810, 1600);
         s.Style(std::nullopt, 2u, std::nullopt, std::nullopt).Box(1010, 200, 790, 1600);
         return Tag(2, DefineShape(10, 200, 1800, 200, 1800,
                                   {Fill{0, 0, 0, 0, 0, Matrix{}}, Fill{0, 0, 0, 0, 0, Matrix{}}}, {}, s.Finish()));
       }()}},
      {"two shapes in a sprite",
       {halves(11, 200, 1010), halves(12, 1010, 1800),
        DefineSprite(10, 1, {PlaceAt(1, 11, Matrix{}), PlaceAt(2, 12, Matrix{}), ShowFrame()})}},
  };
  for (const auto& c : cases) {
    std::vector<std::vector<uint8_t>> tags{Background(255, 255, 255), BoxShape(1, 255, 0, 0, 2000)};
    tags.insert(tags.end(), c.definitions.begin(), c.definitions.end());
    tags.push_back(PlaceMask(1, 10, Matrix{}, 2));
    tags.push_back(PlaceAt(2, 1, Matrix{}));
    tags.push_back(ShowFrame());
    SwfPlayer player;
    ASSERT_TRUE(player.LoadMovie(Movie(100, 100, 1, tags))) << c.name << ": " << player.error();
    const QImage img = player.RenderImage(100, 100);
    for (const int y : {20, 40, 80}) {
      EXPECT_EQ(Pixel(img, 50, y), 0xFF0000u) << c.name << " at 50," << y << std::hex << " " << Pixel(img, 50, y);
    }
    EXPECT_EQ(Pixel(img, 5, 40), 0xFFFFFFu) << c.name;
  }
  // The movie of the report, 129 bytes.
  const std::vector<uint8_t> report = ReadTestFile("swf/mask_abutting_fills.swf");
  ASSERT_EQ(report.size(), 129u);
  SwfPlayer player;
  ASSERT_TRUE(player.LoadMovie(report)) << player.error();
  EXPECT_EQ(Pixel(player.RenderImage(100, 100), 50, 40), 0xFF0000u);
}

TEST(SwfMaskTest, MaskedContentShowsInsideTheMaskWithSoftEdges) {
  // A red stage under a box mask from 20.5 to 60.5 px: its edge pixels are
  // half covered.
  std::vector<std::vector<uint8_t>> tags{Background(255, 255, 255), BoxShape(1, 0, 0, 0, 800),
                                         BoxShape(2, 255, 0, 0, 2000)};
  tags.push_back(PlaceMask(1, 1, Matrix::Translate(410, 410), 2));
  tags.push_back(PlaceAt(2, 2, Matrix{}));
  tags.push_back(ShowFrame());
  SwfPlayer player;
  ASSERT_TRUE(player.LoadMovie(Movie(100, 100, 1, tags)));
  const QImage img = player.RenderImage(100, 100);
  EXPECT_EQ(Pixel(img, 40, 40), 0xFF0000u);
  for (const auto& [x, y] : std::vector<std::pair<int, int>>{{20, 40}, {60, 40}, {40, 20}, {40, 60}}) {
    EXPECT_TRUE(Near(Pixel(img, x, y), 0xFF8080, 12)) << x << "," << y << std::hex << " " << Pixel(img, x, y);
  }
  for (const auto& [x, y] : std::vector<std::pair<int, int>>{{19, 40}, {61, 40}, {40, 19}, {40, 61}, {5, 5}}) {
    EXPECT_EQ(Pixel(img, x, y), 0xFFFFFFu) << x << "," << y;
  }
}

TEST(SwfMaskTest, EachKindOfMaskShowsItsFilledArea) {
  // A red box over the stage under the mask; the points each mask shows and
  // hides, in pixels of the 100 x 100 px stage.
  struct Case {
    const char* name;
    std::vector<std::vector<uint8_t>> definitions;  // the mask is character 10
    Matrix place;
    std::vector<QPoint> shown, hidden;
  };
  const std::vector<Case> cases{
      {"shape", {BoxShape(10, 0, 0, 0, 800)}, Matrix::Translate(400, 400), {{40, 40}, {22, 58}}, {{70, 40}, {10, 10}}},
      // Overlapping shapes add up: where they overlap is shown once, not
      // cancelled.
      {"sprite of overlapping boxes",
       {BoxShape(11, 0, 0, 0, 800), DefineSprite(10, 1,
                                                 {PlaceAt(1, 11, Matrix::Translate(200, 200)),
                                                  PlaceAt(2, 11, Matrix::Translate(600, 600)), ShowFrame()})},
       Matrix{},
       {{40, 40}, {15, 15}, {65, 65}},
       {{85, 85}, {65, 15}}},
      {"overlapping fills of one shape",
       {[] {
         ShapeBuilder s(2, 0);
         s.Style(std::nullopt, 1u, std::nullopt, std::nullopt).Box(200, 200, 800, 800);
         s.Style(std::nullopt, 2u, std::nullopt, std::nullopt).Box(600, 600, 800, 800);
         return Tag(2, DefineShape(10, 200, 1400, 200, 1400,
                                   {Fill{0, 0, 0, 0, 0, Matrix{}}, Fill{0, 0, 0, 0, 0, Matrix{}}}, {}, s.Finish()));
       }()},
       Matrix{},
       {{40, 40}, {15, 15}, {65, 65}},
       {{85, 85}, {65, 15}}},
      // The square glyph at 10..30 px, the triangle at 60..80 px.
      {"text",
       {DefineFont2Tag(11), DefineTextTag(10, 11, Matrix{})},
       Matrix{},
       {{20, 50}, {70, 55}},
       {{45, 50}, {20, 20}}},
      {"field box",
       {[] {
         EditText field;
         field.id = 10;
         field.ymax = 600;
         return DefineEditText(field);
       }()},
       Matrix{},
       {{50, 15}, {5, 25}},
       {{50, 60}}},
      {"button",
       {BoxShape(11, 0, 0, 0), DefineButton2(10, {{1, 11, 1}}, {})},
       Matrix::Translate(1000, 1000),
       {{75, 75}},
       {{25, 25}}},
  };
  for (const Case& c : cases) {
    std::vector<std::vector<uint8_t>> tags{Background(255, 255, 255), BoxShape(1, 255, 0, 0, 2000)};
    tags.insert(tags.end(), c.definitions.begin(), c.definitions.end());
    tags.push_back(PlaceMask(1, 10, c.place, 2));
    tags.push_back(PlaceAt(2, 1, Matrix{}));
    tags.push_back(ShowFrame());
    SwfPlayer player;
    ASSERT_TRUE(player.LoadMovie(Movie(100, 100, 1, tags))) << c.name << ": " << player.error();
    const QImage img = player.RenderImage(100, 100);
    for (const QPoint& at : c.shown)
      EXPECT_EQ(Pixel(img, at.x(), at.y()), 0xFF0000u) << c.name << " at " << at.x() << "," << at.y();
    for (const QPoint& at : c.hidden)
      EXPECT_EQ(Pixel(img, at.x(), at.y()), 0xFFFFFFu) << c.name << " at " << at.x() << "," << at.y();
  }
}

TEST(SwfMaskTest, PicturesUnderAMaskShowInsideIt) {
  // The 16 x 8 picture (red left half, blue right) scaled 5 times from
  // (10, 30) px, under a box mask over 30..70 px; smoothed pictures are
  // drawn by the engine's own sampler, the others by the raster engine, and
  // a tinted one through its colour transform.
  struct Case {
    const char* name;
    uint8_t fill;
    std::optional<Cxform> cxform;
    uint32_t left, right;  // the picture's halves as drawn
  };
  const Case cases[] = {
      {"smoothed", 0x41, std::nullopt, 0xFF0000, 0x0000FF},
      {"unsmoothed", 0x43, std::nullopt, 0xFF0000, 0x0000FF},
      {"tinted", 0x41, Cxform{0, 256, 256, 256, 0, 255, 0, 0}, 0x00FF00, 0x00FFFF},
  };
  for (const Case& c : cases) {
    std::vector<std::vector<uint8_t>> tags{Background(255, 255, 255), DefineBitsJpeg(1, TwoColourJpeg())};
    Fill pic{c.fill, 0, 0, 0, 1, Matrix{20, 0, 0, 20, 0, 0}};
    ShapeBuilder s(1, 0);
    s.Style(std::nullopt, 1u, std::nullopt, std::nullopt).Box(0, 0, 320, 160);
    tags.push_back(Tag(2, DefineShape(2, 0, 320, 0, 160, {pic}, {}, s.Finish()), true));
    tags.push_back(BoxShape(3, 0, 0, 0, 800));
    tags.push_back(PlaceMask(1, 3, Matrix{1, 0, 0, 3, 600, 0}, 2));
    tags.push_back(PlaceObject2(Place{2, false, 2, Matrix::Scale(5, 200, 600), c.cxform, std::nullopt}));
    tags.push_back(ShowFrame());
    SwfPlayer player;
    ASSERT_TRUE(player.LoadMovie(Movie(100, 100, 1, tags))) << c.name;
    const QImage img = player.RenderImage(100, 100);
    EXPECT_TRUE(Near(Pixel(img, 35, 40), c.left, 40)) << c.name << std::hex << " " << Pixel(img, 35, 40);
    EXPECT_TRUE(Near(Pixel(img, 65, 40), c.right, 40)) << c.name << std::hex << " " << Pixel(img, 65, 40);
    EXPECT_EQ(Pixel(img, 20, 40), 0xFFFFFFu) << c.name << ": the picture left of the mask";
    EXPECT_EQ(Pixel(img, 80, 40), 0xFFFFFFu) << c.name << ": the picture right of the mask";
    EXPECT_EQ(Pixel(img, 50, 80), 0xFFFFFFu) << c.name << ": in the mask below the picture";
  }
}

// 200 x 150 px: one of each kind of content, at depths 2 to 9: text in the
// movie's font and in a device font, pictures smoothed, turned and
// half transparent, a bordered field in a device font and one in the
// movie's font, a button, and a tinted sprite. With `mask`, a box from
// (7, 5) px to past the stage's corner masks them all.
std::vector<uint8_t> EveryKindMovie(bool mask) {
  std::vector<std::vector<uint8_t>> tags{Background(255, 255, 255),
                                         BoxShape(1, 255, 0, 0),
                                         DefineFont2Tag(2),
                                         DefineTextTag(3, 2, Matrix{}),
                                         DefineBitsJpeg(4, TwoColourJpeg()),
                                         BitmapShape(5, 4, 16, 8, 0, 0),
                                         LayoutFont2(6),
                                         DeviceFontWithCodes(13)};
  tags.push_back(DeviceTextAW(14, 13));  // static text in the device font
  for (const auto& [id, flags] : {std::pair<uint16_t, uint16_t>{7, 0x0008}, {8, 0x0001}}) {
    EditText e;
    e.id = id;
    e.flags = flags;  // bordered in a device font; the movie's outlines
    e.font = std::make_pair(uint16_t{6}, uint16_t{300});
    e.xmax = 1400;
    e.text = "ab\x82\xa0\x62";  // "ab", a double-byte square, "b"
    tags.push_back(DefineEditText(e));
  }
  tags.push_back(DefineButton2(9, {{1, 1, 1}}, {}));
  tags.push_back(DefineSprite(10, 1, {PlaceAt(1, 5, Matrix::Scale(2)), ShowFrame()}));
  tags.push_back(BoxShape(11, 0, 0, 0, 8000));
  if (mask) tags.push_back(PlaceMask(1, 11, Matrix::Translate(140, 100), 100));
  tags.push_back(PlaceAt(2, 3, Matrix::Translate(0, 200)));
  tags.push_back(PlaceAt(3, 14, Matrix::Translate(2000, 100)));
  tags.push_back(PlaceAt(4, 5, Matrix::Scale(3, 3000, 1000)));
  tags.push_back(PlaceObject2(
      Place{5, false, 5, Matrix::Rotate(30, 2.5, 800, 1300), Cxform{256, 256, 256, 128, 0, 0, 0, 0}, std::nullopt}));
  tags.push_back(PlaceAt(6, 7, Matrix::Translate(130, 2000)));
  tags.push_back(PlaceAt(7, 8, Matrix::Translate(1900, 2100)));
  tags.push_back(PlaceAt(8, 9, Matrix::Translate(3400, 2200)));
  tags.push_back(PlaceObject2(
      Place{9, false, 10, Matrix::Translate(1800, 2500), Cxform{0, 256, 256, 256, 0, 255, 0, 0}, std::nullopt}));
  tags.push_back(ShowFrame());
  return Movie(200, 150, 1, tags);
}

TEST(SwfMaskTest, EveryKindOfContentDrawsUnderAMaskAsWithoutOne) {
  // Drawn into a layer whose corner is at the mask's, each kind lands on
  // the same pixels as when it is drawn straight onto the picture; outside
  // the mask only the background shows.
  for (const auto& [w, h] : {std::pair{200, 150}, std::pair{331, 217}}) {
    SwfPlayer plain, masked;
    ASSERT_TRUE(plain.LoadMovie(EveryKindMovie(false)));
    ASSERT_TRUE(masked.LoadMovie(EveryKindMovie(true)));
    const QImage want = plain.RenderImage(w, h), got = masked.RenderImage(w, h);
    // The mask's corner in this view (the stage shown whole, centred).
    const double scale = std::min(w / 200.0, h / 150.0);
    const double corner_x = (w - 200 * scale) / 2 + 7 * scale, corner_y = (h - 150 * scale) / 2 + 5 * scale;
    int inked = 0, differing = 0, leaked = 0;
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        if (x + 1 <= corner_x || y + 1 <= corner_y) {
          leaked += Pixel(got, x, y) != 0xFFFFFFu ? 1 : 0;
        } else if (x >= corner_x && y >= corner_y) {
          inked += Pixel(want, x, y) != 0xFFFFFFu ? 1 : 0;
          differing += Near(Pixel(got, x, y), Pixel(want, x, y), 2) ? 0 : 1;
        }
      }
    }
    EXPECT_GT(inked, w * h / 8) << w << " x " << h << ": the content is drawn";
    EXPECT_EQ(differing, 0) << w << " x " << h;
    EXPECT_EQ(leaked, 0) << w << " x " << h;
    if (differing != 0) {
      want.save(QString::fromStdString(TestOutputPath("swfplay_mask_every_kind_plain")));
      got.save(QString::fromStdString(TestOutputPath("swfplay_mask_every_kind_masked")));
    }
  }
}

TEST(SwfMaskTest, WhatTheRasterizerDoesNotDrawIsMaskedToo) {
  // Content across a 200 x 150 px stage of green, under a box mask over
  // (60, 40)..(140, 110) px: pictures, device text and fields are drawn by
  // other means than the engine's rasterizer, and at low quality nothing
  // is antialiased; lines of every width go through its coverage. None of it shows outside the mask, and inside it each
  // looks as it does unmasked.
  struct Case {
    const char* name;
    std::vector<std::vector<uint8_t>> definitions;  // the content is character 20
    Matrix place;
    SwfQuality quality = SwfQuality::kHigh;
  };
  const auto picture = [](uint8_t fill) {
    Fill pic{fill, 0, 0, 0, 1, Matrix{20, 0, 0, 20, 0, 0}};
    ShapeBuilder s(1, 0);
    s.Style(std::nullopt, 1u, std::nullopt, std::nullopt).Box(0, 0, 320, 160);
    return std::vector<std::vector<uint8_t>>{DefineBitsJpeg(1, TwoColourJpeg()),
                                             Tag(2, DefineShape(20, 0, 320, 0, 160, {pic}, {}, s.Finish()), true)};
  };
  const auto line = [](uint16_t width) {
    ShapeBuilder s(0, 1);
    s.Style(std::nullopt, std::nullopt, 1u, {{0, 0}}).Line(4000, 3000).Line(-4000, 0);
    return std::vector<std::vector<uint8_t>>{
        Tag(2, DefineShape(20, 0, 4000, 0, 3000, {}, {LineStyle{width, 0, 0, 0}}, s.Finish()))};
  };
  const auto field = [](uint16_t flags) {
    EditText e;
    e.id = 20;
    e.flags = flags;
    e.font = std::make_pair(uint16_t{6}, uint16_t{300});
    e.xmax = 1400;
    e.ymax = 1000;
    e.text = "ab\x82\xa0\x62";
    return std::vector<std::vector<uint8_t>>{LayoutFont2(6), DefineEditText(e)};
  };
  std::vector<Case> cases{
      {"smoothed picture", picture(0x41), Matrix::Scale(13)},
      {"unsmoothed picture", picture(0x43), Matrix::Scale(13)},
      {"turned picture", picture(0x41), Matrix::Rotate(20, 10, 1000, -600)},
      {"device text", {DeviceFontWithCodes(13), DeviceTextAW(20, 13)}, Matrix::Scale(4)},
      {"bordered field in a device font", field(0x0008), Matrix::Scale(3, 200, 200)},
      {"field in the movie's outlines", field(0x0001), Matrix::Scale(3, 200, 200)},
      {"hairline", line(1), Matrix{}},
      {"line two pixels wide", line(40), Matrix{}},
      {"box at low quality", {BoxShape(20, 255, 0, 0, 8000)}, Matrix::Rotate(10, 1, 500, -500), SwfQuality::kLow},
      {"picture at low quality", picture(0x41), Matrix::Scale(13), SwfQuality::kLow},
  };
  const QRect mask(60, 40, 80, 70);
  for (const Case& c : cases) {
    QImage want, got;
    for (const bool masked : {false, true}) {
      std::vector<std::vector<uint8_t>> tags{Background(0, 255, 0)};
      tags.insert(tags.end(), c.definitions.begin(), c.definitions.end());
      tags.push_back(BoxShape(30, 0, 0, 0, 1600));
      if (masked) tags.push_back(PlaceMask(1, 30, Matrix{1, 0, 0, 1400.0 / 1600, 1200, 800}, 2));
      tags.push_back(PlaceAt(2, 20, c.place));
      tags.push_back(ShowFrame());
      SwfPlayer player;
      ASSERT_TRUE(player.LoadMovie(Movie(200, 150, 1, tags))) << c.name << ": " << player.error();
      player.SetQuality(c.quality);
      (masked ? got : want) = player.RenderImage(200, 150);
    }
    int inked = 0, differing = 0, leaked = 0;
    for (int y = 0; y < 150; ++y) {
      for (int x = 0; x < 200; ++x) {
        if (!mask.contains(x, y)) {
          leaked += Pixel(got, x, y) != 0x00FF00u ? 1 : 0;
        } else {
          inked += Pixel(want, x, y) != 0x00FF00u ? 1 : 0;
          differing += Near(Pixel(got, x, y), Pixel(want, x, y), 2) ? 0 : 1;
        }
      }
    }
    EXPECT_GT(inked, 20) << c.name << ": drawn inside the mask";
    EXPECT_EQ(differing, 0) << c.name;
    EXPECT_EQ(leaked, 0) << c.name << ": drawn outside the mask";
  }
}

// Starts the process's resident peak afresh from what it holds now, freed
// memory handed back first; false where the system does not allow it.
bool StartResidentPeak() {
  malloc_trim(0);
  std::ofstream clear("/proc/self/clear_refs");
  clear << "5";
  clear.close();
  return static_cast<bool>(clear);
}

// A figure of /proc/self/status in kB ("VmRSS:" now, "VmHWM:" the peak), or
// -1.
long ResidentKb(const std::string& key) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(key, 0) == 0) return std::atol(line.c_str() + key.size());
  }
  return -1;
}

TEST(SwfMaskTest, MasksNestedOverALargeViewStayWithinTheirMemory) {
  // Each level's mask and layer would take about 45 MB at this size.
  constexpr int kLevels = 16;
  SwfPlayer player;
  ASSERT_TRUE(player.LoadMovie(NestedMasksMovie(kLevels)));
  // The resident memory this frame adds at its peak, counted from here: what
  // earlier tests raised the process's peak to does not hide it.
  const bool resident = StartResidentPeak();
  const long resident_before = ResidentKb("VmRSS:");
  const QImage img = player.RenderImage(3000, 3000);
  const long resident_peak = ResidentKb("VmHWM:");
  ASSERT_EQ(img.size(), QSize(3000, 3000));
  // Every level is drawn, within its mask: 1.5 pixels to a twip, the tip of
  // each level's star reaches 20 twips past the next one's, so 10 twips
  // inside each tip only that level's box shows, and outside the outermost
  // star the stage. The sixteenth sprite lies past the sprites the player
  // nests (sixteen, the movie's own counted), so fifteen levels show.
  constexpr int kShown = 15;
  const auto box = [](int i) {
    return (uint32_t{static_cast<uint8_t>(i * 20)} << 16) | static_cast<uint8_t>(255 - i * 20);
  };
  for (int i = 0; i < kShown; ++i) {
    EXPECT_EQ(Pixel(img, 1500 + static_cast<int>(1.5 * (890 - 20 * i)), 1500), box(i)) << "level " << i;
  }
  EXPECT_EQ(Pixel(img, 1500, 1500), box(kShown - 1)) << "the innermost level in the middle";
  EXPECT_EQ(Pixel(img, 1500 + static_cast<int>(1.5 * 910), 1500), 0xFFFFFFu) << "past the outermost star";
  EXPECT_EQ(Pixel(img, 1500, 30), 0xFFFFFFu) << "above the outermost star";
  // The scratch the drawing held at once on the frame's meter: a few rows of
  // each level and the masks' runs (about 17 MB here, the runs of fifteen
  // masks and their combinations counted since they are held on the
  // meter), not one level's whole layer (36 MB).
  const size_t scratch = player.last_draw_figures().peak_scratch_bytes;
  EXPECT_GT(scratch, 0u);
  EXPECT_LT(scratch, size_t{24} << 20);
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  // The sanitizers keep freed memory, or memory of their own, resident.
  (void)resident;
#else
  // And all the memory the frame held at its peak, on the meter or not: the
  // picture (36 MB) and some more, not another whole layer.
  if (resident && resident_before > 0 && resident_peak > 0) {
    EXPECT_LT(resident_peak - resident_before, 64 * 1024) << "kB more at the peak";
  }
#endif
}

}  // namespace
}  // namespace morva::swfplay
