/*
 * Checks Region, a pixel set kept as horizontal runs, against slow models that work on single
 * pixels. PixelsOf spreads a region into a set and RegionOf builds a region from one, while
 * InEllipse, InPolygon and FloodReference work out the expected pixels from the geometric rule
 * alone. Comparing through PixelsOf checks which pixels are covered; comparing two Regions is used
 * where the runs should agree as well. The random tests use fixed seeds, so a failing round comes
 * back on the next run.
 */
#include "platform/region.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace morva {
namespace {

using Pixels = std::set<std::pair<int, int>>;  // (x, y)

// Runs are half-open, so {y 1, 0 to 8} gives x 0 to 7. The set hides overlapping or unmerged runs,
// which is why other checks compare runs or regions directly.
Pixels PixelsOf(const Region& r) {
  Pixels p;
  for (const auto& run : r.runs()) {
    for (int x = run.left; x < run.right; ++x) p.insert({x, run.y});
  }
  return p;
}

TEST(Region, EmptyRegionHasNoPixelsAndAnEmptyBox) {
  Region r;
  EXPECT_TRUE(r.IsEmpty());
  EXPECT_FALSE(r.Contains(0, 0));
  EXPECT_TRUE(r.BoundingBox().IsEmpty());
  EXPECT_TRUE(Region(RECT{5, 5, 5, 9}).IsEmpty());
  r.AddRun(3, 4, 4);  // an empty run adds nothing
  EXPECT_TRUE(r.IsEmpty());
}

TEST(Region, RectanglePointTestAndBox) {
  const Region r(RECT{2, 3, 5, 6});
  // Rows 3, 4 and 5 hold one run each, and each run covers x 2, 3 and 4: three runs, nine pixels.
  EXPECT_EQ(r.RunCount(), 3u);
  EXPECT_EQ(r.PixelCount(), 9);
  EXPECT_TRUE(r.Contains(2, 3));
  EXPECT_TRUE(r.Contains(4, 5));
  EXPECT_FALSE(r.Contains(5, 5));  // right and bottom are exclusive
  EXPECT_FALSE(r.Contains(4, 6));
  EXPECT_FALSE(r.Contains(1, 4));
  EXPECT_EQ(r.BoundingBox(), (RECT{2, 3, 5, 6}));
}

TEST(Region, RunsMergeWhenTheyTouchOrOverlapInAnyOrder) {
  Region r;
  r.AddRun(1, 0, 2);
  r.AddRun(1, 2, 4);  // touches: one run
  r.AddRun(0, 5, 6);  // out of order: merged in
  r.AddRun(1, 3, 8);  // overlaps
  r.AddRun(1, 10, 11);
  // Row 1 grows from 0-2 to 0-4 by touching and to 0-8 by overlap; 10-11 stays apart because
  // pixels 8 and 9 are missing. Runs are sorted by row, then by left edge.
  const std::vector<Region::Run> expected = {{0, 5, 6}, {1, 0, 8}, {1, 10, 11}};
  EXPECT_EQ(r.runs(), expected);
  EXPECT_EQ(r.BoundingBox(), (RECT{0, 0, 11, 2}));
  EXPECT_FALSE(r.Contains(8, 1));
  EXPECT_FALSE(r.Contains(9, 1));
  EXPECT_TRUE(r.Contains(10, 1));
}

TEST(Region, UnionEqualsTheSetUnionOfRandomRuns) {
  std::mt19937 rng(7);
  for (int round = 0; round < 50; ++round) {
    Region a, b;
    Pixels expected;
    for (int i = 0; i < 30; ++i) {
      // Rows are 0 to 5 and left edges -5 to 14. Widths are 0 to 5, so some runs are empty and no
      // right edge passes 19; the probe below reaches beyond this on all sides.
      const int y = static_cast<int>(rng() % 6), l = static_cast<int>(rng() % 20) - 5;
      const int w = static_cast<int>(rng() % 6);
      (i % 2 ? a : b).AddRun(y, l, l + w);
      for (int x = l; x < l + w; ++x) expected.insert({x, y});
    }
    const Region u = Region::Union(a, b);
    EXPECT_EQ(PixelsOf(u), expected);
    for (int y = -1; y < 7; ++y) {
      for (int x = -6; x < 26; ++x) EXPECT_EQ(u.Contains(x, y), expected.count({x, y}) == 1) << x << "," << y;
    }
    // Same pixels, same runs, whatever the order they came in.
    Region c = b;
    // The in-place union starts from b, so it takes the same runs in the opposite order to the
    // static call.
    c.Union(a);
    EXPECT_EQ(c, u);
  }
}

TEST(Region, OffsetMovesEveryRunAndCopiesAreIndependent) {
  Region r(RECT{0, 0, 2, 2});
  Region copy = r;
  r.Offset(10, -3);
  EXPECT_EQ(r.BoundingBox(), (RECT{10, -3, 12, -1}));
  EXPECT_TRUE(r.Contains(11, -2));
  EXPECT_EQ(copy.BoundingBox(), (RECT{0, 0, 2, 2}));
}

// The set is ordered by x first, so the one-pixel runs arrive column by column rather than row by
// row. AddRun has to merge them into the usual runs, which makes the result a fair partner for
// comparing with a computed region.
Region RegionOf(const Pixels& pixels) {
  Region r;
  for (const auto& [x, y] : pixels) r.AddRun(y, x, x + 1);
  return r;
}

// The ellipse test written out per pixel with doubles.
bool InEllipse(const RECT& b, int x, int y) {
  // The box must not be empty, or a half-axis is zero and the division below fails; the caller
  // checks that first. For the box {3, 4, 5, 6} the centre is (4, 5) and both half-axes are 1, so
  // pixel (3, 4) gives 0.25 + 0.25 = 0.5 and is inside.
  const double cx = (b.left + b.right) / 2.0, cy = (b.top + b.bottom) / 2.0;
  const double a = (b.right - b.left) / 2.0, c = (b.bottom - b.top) / 2.0;
  const double dx = (x + 0.5 - cx) / a, dy = (y + 0.5 - cy) / c;
  // The small allowance keeps a centre lying exactly on the curve inside despite rounding.
  return dx * dx + dy * dy <= 1.0 + 1e-12;
}

// Winding number of the polygon around the pixel centre, by signed crossings
// of the ray going right.
bool InPolygon(const std::vector<POINT>& pts, int x, int y) {
  const double px = x + 0.5, py = y + 0.5;
  int winding = 0;
  for (size_t i = 0; i < pts.size(); ++i) {
    const POINT a = pts[i], b = pts[(i + 1) % pts.size()];
    // A horizontal edge cannot cross a horizontal ray, and its zero height would be the divisor
    // below.
    if (a.y == b.y) continue;
    const bool down = b.y > a.y;
    const double lo = down ? a.y : b.y, hi = down ? b.y : a.y;
    // Vertices are whole numbers and py ends in .5, so the ray never meets a vertex and no
    // crossing is counted twice.
    if (py < lo || py >= hi) continue;
    // For the edge (2, 1) to (17, 6) and row 3, xi is 2 + 2.5 * 15 / 5 = 9.5. Pixel 9 has its
    // centre exactly there and does not count the edge, so a centre on a right-hand edge is
    // outside and one on a left-hand edge is inside.
    const double xi = a.x + (py - a.y) * (static_cast<double>(b.x) - a.x) / (static_cast<double>(b.y) - a.y);
    if (xi > px) winding += down ? 1 : -1;
  }
  return winding != 0;
}

TEST(RegionShapes, EllipseMatchesThePixelCentreRule) {
  const struct {
    const char* name;
    RECT box;
  } cases[] = {
      {"2x2", {3, 4, 5, 6}},         {"3x3", {0, 0, 3, 3}},          {"1x1", {0, 0, 1, 1}},
      {"wide", {-7, 2, 30, 9}},      {"tall", {5, -20, 9, 21}},      {"odd 15", {10, 10, 25, 25}},
      {"even 26", {-13, -13, 13, 13}}, {"big 251", {0, 0, 251, 251}}, {"empty", {4, 4, 4, 9}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Pixels expected;
    for (int y = c.box.top - 1; y <= c.box.bottom; ++y) {
      for (int x = c.box.left - 1; x <= c.box.right; ++x) {
        // The emptiness check comes first because InEllipse would divide by the zero width of the
        // "empty" box.
        if (!c.box.IsEmpty() && InEllipse(c.box, x, y)) expected.insert({x, y});
      }
    }
    EXPECT_EQ(PixelsOf(Region::Ellipse(c.box)), expected);
  }
  EXPECT_EQ(Region::Ellipse({3, 4, 5, 6}), Region(RECT{3, 4, 5, 6}));
}

TEST(RegionShapes, PolygonMatchesTheWindingRule) {
  const struct {
    const char* name;
    std::vector<POINT> pts;
  } cases[] = {
      {"square", {{0, 0}, {10, 0}, {10, 10}, {0, 10}}},
      {"triangle", {{2, 1}, {17, 6}, {4, 14}}},
      {"self-crossing star", {{10, 0}, {16, 20}, {0, 7}, {20, 7}, {4, 20}}},
      {"counter-clockwise", {{0, 10}, {10, 10}, {10, 0}, {0, 0}}},
      {"concave", {{0, 0}, {20, 0}, {20, 20}, {10, 5}, {0, 20}}},
      {"two points", {{0, 0}, {5, 5}}},
      {"negative", {{-9, -9}, {-1, -5}, {-12, 3}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Pixels expected;
    // Fewer than three points enclose nothing, so the expected set stays empty.
    if (c.pts.size() >= 3) {
      for (int y = -15; y < 25; ++y) {
        for (int x = -15; x < 25; ++x) {
          if (InPolygon(c.pts, x, y)) expected.insert({x, y});
        }
      }
    }
    EXPECT_EQ(PixelsOf(Region::Polygon(c.pts)), expected);
  }
  // Neighbours sharing an edge share no pixel, and a square covers its box.
  const std::vector<POINT> left = {{0, 0}, {5, 0}, {5, 5}, {0, 5}}, right = {{5, 0}, {9, 0}, {9, 5}, {5, 5}};
  // The shared edge is x = 5: pixel 4 has its centre at 4.5 and belongs to the left square, pixel
  // 5 at 5.5 to the right one.
  EXPECT_TRUE(Region::Intersect(Region::Polygon(left), Region::Polygon(right)).IsEmpty());
  EXPECT_EQ(Region::Polygon(left), Region(RECT{0, 0, 5, 5}));
}

TEST(RegionOps, SetOperationsMatchSetsOfRandomPixels) {
  std::mt19937 rng(11);
  for (int round = 0; round < 60; ++round) {
    Pixels a, b;
    for (int i = 0; i < 40; ++i) {
      const int y = static_cast<int>(rng() % 8) - 2, l = static_cast<int>(rng() % 24) - 4;
      const int w = static_cast<int>(rng() % 7);
      for (int x = l; x < l + w; ++x) (i % 2 ? a : b).insert({x, y});
    }
    Pixels inter, diff, sym;
    // One pass over a splits it into shared pixels and those only in a. The symmetric difference
    // also needs the pixels only in b, hence the separate loop over b.
    for (const auto& p : a) (b.count(p) ? inter : diff).insert(p);
    for (const auto& p : a) {
      if (!b.count(p)) sym.insert(p);
    }
    for (const auto& p : b) {
      if (!a.count(p)) sym.insert(p);
    }
    const Region ra = RegionOf(a), rb = RegionOf(b);
    EXPECT_EQ(PixelsOf(Region::Intersect(ra, rb)), inter);
    EXPECT_EQ(PixelsOf(Region::Subtract(ra, rb)), diff);
    EXPECT_EQ(PixelsOf(Region::Xor(ra, rb)), sym);
    // Results keep the run invariant: equal pixel sets compare equal.
    EXPECT_EQ(Region::Xor(ra, rb), RegionOf(sym));
    Region in_place = ra;
    in_place.Subtract(rb);
    EXPECT_EQ(in_place, RegionOf(diff));
  }
  const Region r(RECT{0, 0, 4, 4});
  EXPECT_TRUE(Region::Intersect(r, Region()).IsEmpty());
  EXPECT_EQ(Region::Subtract(r, Region()), r);
  EXPECT_EQ(Region::Xor(Region(), r), r);
  EXPECT_TRUE(Region::Xor(r, r).IsEmpty());
}

// Breadth-first flood over single pixels, 4-connected.
Pixels FloodReference(const Pixels& area, int x, int y) {
  Pixels out;
  if (!area.count({x, y})) return out;
  std::deque<std::pair<int, int>> queue{{x, y}};
  out.insert({x, y});
  while (!queue.empty()) {
    const auto [px, py] = queue.front();
    queue.pop_front();
    for (const auto& [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
      const std::pair<int, int> q{px + dx, py + dy};
      // A pixel is marked when it is queued, not when it is taken out, so none is queued twice and
      // the loop ends once the area is used up.
      if (area.count(q) && out.insert(q).second) queue.push_back(q);
    }
  }
  return out;
}

TEST(RegionOps, ConnectedPieceIsTheFourConnectedFlood) {
  // A ring with a hole, a diagonal-only neighbour and a separate blob.
  Region ring = Region::Subtract(Region(RECT{0, 0, 10, 10}), Region(RECT{3, 3, 7, 7}));
  Region shapes = ring;
  // The ring's last pixel is (9, 9) and this run starts at (10, 10), so a flood that also went
  // diagonally would wrongly join them.
  shapes.AddRun(10, 10, 12);  // touches the ring only at a corner
  shapes.Union(Region(RECT{20, 0, 25, 3}));
  const Pixels area = PixelsOf(shapes);
  const struct {
    const char* name;
    int x, y;
  } starts[] = {{"ring", 0, 0}, {"corner blob", 11, 10}, {"far blob", 22, 1}, {"hole", 5, 5}, {"outside", 40, 40}};
  for (const auto& s : starts) {
    SCOPED_TRACE(s.name);
    EXPECT_EQ(PixelsOf(shapes.ConnectedPiece(s.x, s.y)), FloodReference(area, s.x, s.y));
  }
  EXPECT_EQ(shapes.ConnectedPiece(0, 0), ring);

  // Random pixel soup.
  std::mt19937 rng(5);
  for (int round = 0; round < 30; ++round) {
    Pixels soup;
    // Up to 300 of 600 positions are filled, repeats falling together, which leaves many irregular
    // pieces and holes.
    for (int i = 0; i < 300; ++i) soup.insert({static_cast<int>(rng() % 30), static_cast<int>(rng() % 20)});
    const Region r = RegionOf(soup);
    const auto& start = *soup.begin();
    EXPECT_EQ(PixelsOf(r.ConnectedPiece(start.first, start.second)), FloodReference(soup, start.first, start.second));
  }
}

}  // namespace
}  // namespace morva
