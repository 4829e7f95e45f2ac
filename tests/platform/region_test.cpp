#include "platform/region.h"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <utility>

namespace morva {
namespace {

using Pixels = std::set<std::pair<int, int>>;  // (x, y)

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

}  // namespace
}  // namespace morva
