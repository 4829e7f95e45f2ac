/*
 * Checks the area-average resampler on small pictures whose results can be worked out by hand.
 * Resample passes the bits and headers of two pictures with a rectangle in each, and the call
 * returns 1 when it drew and 0 when there was nothing to draw. Reduction averages the source
 * pixels, equal size copies them and enlargement repeats them.
 */
#include "model/dib_resampler.h"

#include <gtest/gtest.h>

#include <vector>

namespace morva {
namespace {

// A picture whose pixels are all one grey value.
Dib Grey(int w, int h, uint8_t v) {
  Dib d(w, h);
  d.Fill(RGB(v, v, v));
  return d;
}

// Rectangles are left, top, right, bottom, with right and bottom exclusive. A new resampler is
// made per call, so no case depends on the one before.
int Resample(const Dib& src, const RECT& sr, Dib& dst, const RECT& dr) {
  CDibResampler r;
  return r.ResampleAreaAverage(src.bits(), &src.header(), sr, dst.bits(), &dst.header(), dr);
}

struct WhiteCase {
  const char* name;
  int src_w, src_h, dst_w, dst_h;
  uint8_t expected;
};

// An all-white picture reduced 3:2 comes out as 254, not 255, and that exact value is kept.
// Whole-number ratios stay at 255.
TEST(CDibResampler, WhiteReductionsKeepTheSinglePrecisionRounding) {
  const WhiteCase cases[] = {
      {"3:2 gives 254", 3, 3, 2, 2, 254}, {"2:1", 4, 4, 2, 2, 255}, {"3:1", 6, 3, 2, 1, 255},
      {"5:1", 10, 5, 2, 1, 255},          {"equal", 3, 2, 3, 2, 255},
  };
  for (const auto& c : cases) {
    const Dib src = Grey(c.src_w, c.src_h, 255);
    Dib dst = Grey(c.dst_w, c.dst_h, 0);
    ASSERT_EQ(Resample(src, {0, 0, c.src_w, c.src_h}, dst, {0, 0, c.dst_w, c.dst_h}), 1) << c.name;
    for (int y = 0; y < c.dst_h; ++y) {
      for (int x = 0; x < c.dst_w; ++x) {
        EXPECT_EQ(dst.GetPixel(x, y), RGB(c.expected, c.expected, c.expected)) << c.name << " " << x << "," << y;
      }
    }
  }
}

// The sum 0 + 100 + 200 + 255 is 555, and a quarter of it is 138.75; the fraction is dropped,
// giving 138.
TEST(CDibResampler, HalvingAveragesTwoByTwoBlocks) {
  Dib src(2, 2);
  src.SetPixel(0, 0, RGB(0, 0, 0));
  src.SetPixel(1, 0, RGB(100, 100, 100));
  src.SetPixel(0, 1, RGB(200, 200, 200));
  src.SetPixel(1, 1, RGB(255, 255, 255));
  Dib dst = Grey(1, 1, 9);
  ASSERT_EQ(Resample(src, {0, 0, 2, 2}, dst, {0, 0, 1, 1}), 1);
  EXPECT_EQ(dst.GetPixel(0, 0), RGB(138, 138, 138));
}

TEST(CDibResampler, EqualSizeCopiesAndEnlargingRepeatsEachPixel) {
  // Each pixel has its own colour, so a shifted, mirrored or swapped pixel would show.
  Dib src(3, 2);
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 3; ++x) src.SetPixel(x, y, RGB(10 * x + 1, 50 * y + 2, 7 * (x + y) + 3));
  }
  Dib same = Grey(3, 2, 0);
  ASSERT_EQ(Resample(src, {0, 0, 3, 2}, same, {0, 0, 3, 2}), 1);
  EXPECT_EQ(same, src);

  Dib big = Grey(6, 4, 0);
  ASSERT_EQ(Resample(src, {0, 0, 3, 2}, big, {0, 0, 6, 4}), 1);
  for (int y = 0; y < 4; ++y) {
    // At twice the size, destination columns 0 and 1 come from source column 0, 2 and 3 from
    // column 1, and rows likewise.
    for (int x = 0; x < 6; ++x) EXPECT_EQ(big.GetPixel(x, y), src.GetPixel(x / 2, y / 2)) << x << "," << y;
  }
}

TEST(CDibResampler, TouchesOnlyTheDestinationRectAndValidSource) {
  // The source rectangle reaches one column past the picture's right edge:
  // that column's destination pixel has no source pixel and keeps its value.
  const Dib src = Grey(2, 1, 40);
  Dib dst = Grey(5, 3, 9);
  ASSERT_EQ(Resample(src, {0, 0, 3, 1}, dst, {1, 1, 4, 2}), 1);
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 5; ++x) {
      // Source columns 0 and 1 land on 1 and 2; column 3 is the one without a source pixel.
      const bool drawn = y == 1 && (x == 1 || x == 2);
      const uint8_t v = drawn ? 40 : 9;
      EXPECT_EQ(dst.GetPixel(x, y), RGB(v, v, v)) << x << "," << y;
    }
  }
}

TEST(CDibResampler, EmptyRectanglesAndMissingPicturesDrawNothing) {
  const Dib src = Grey(4, 4, 200);
  Dib dst = Grey(2, 2, 1);
  const Dib before = dst;
  // In turn: a source of no width, a destination of no width, and a destination whose bottom lies
  // above its top.
  EXPECT_EQ(Resample(src, {0, 0, 0, 4}, dst, {0, 0, 2, 2}), 0);
  EXPECT_EQ(Resample(src, {0, 0, 4, 4}, dst, {1, 0, 1, 2}), 0);
  EXPECT_EQ(Resample(src, {0, 0, 4, 4}, dst, {0, 2, 2, 0}), 0);
  CDibResampler r;
  EXPECT_EQ(r.ResampleAreaAverage(nullptr, &src.header(), {0, 0, 4, 4}, dst.bits(), &dst.header(), {0, 0, 2, 2}), 0);
  EXPECT_EQ(dst, before);
}

}  // namespace
}  // namespace morva
