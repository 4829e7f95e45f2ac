// The wide blends of a solid colour give, pixel for pixel, what blending
// each pixel alone gives: every alpha of the colour, every coverage, every
// run length around the width the processor takes at once.

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "swfplay/swf_pixel_math.h"

namespace morva::swfplay {
namespace {

uint32_t Premultiplied(std::mt19937& random, uint32_t alpha) {
  uint32_t pixel = alpha << 24;
  for (int shift = 0; shift < 24; shift += 8) pixel |= (random() % (alpha + 1)) << shift;
  return pixel;
}

TEST(SwfPixelMathTest, WideSolidBlendsMatchThePixelByPixelForm) {
  std::mt19937 random(7);
  std::vector<uint32_t> picture(64), wide(64), one_by_one(64);
  std::vector<uint8_t> covers(64);
  for (uint32_t alpha = 0; alpha < 256; ++alpha) {
    for (int trial = 0; trial < 8; ++trial) {
      const uint32_t c = Premultiplied(random, alpha);
      for (uint32_t& p : picture) p = Premultiplied(random, random() % 256);
      for (size_t i = 0; i < covers.size(); ++i) covers[i] = static_cast<uint8_t>((alpha * 7 + i * 31 + trial) % 256);
      for (int n : {0, 1, 3, 4, 5, 8, 63, 64}) {
        SCOPED_TRACE(testing::Message() << "colour " << std::hex << c << std::dec << ", " << n << " pixels");
        wide = picture;
        one_by_one = picture;
        SolidOverRun(wide.data(), n, c);
        for (int k = 0; k < n; ++k) one_by_one[k] = Over(one_by_one[k], c);
        ASSERT_EQ(wide, one_by_one) << "wholly covered";
        wide = picture;
        one_by_one = picture;
        SolidOverCovers(wide.data(), covers.data(), n, c);
        for (int k = 0; k < n; ++k) one_by_one[k] = Over(one_by_one[k], ByteMul(c, covers[k]));
        ASSERT_EQ(wide, one_by_one) << "partly covered";
      }
    }
  }
}

// Stretches of full and of partial coverage end where a scan level by level
// ends them, wherever they start and whatever lies in the same eight levels.
TEST(SwfPixelMathTest, CoverageStretchesEndWhereTheLevelsChangeKind) {
  std::mt19937 random(11);
  std::vector<uint8_t> covers(40);
  for (int trial = 0; trial < 2000; ++trial) {
    const uint32_t kinds = random();
    for (size_t i = 0; i < covers.size(); ++i) {
      // Mostly long stretches, with single levels of the other kind between.
      const bool full = ((kinds >> (i / 5)) & 1) != 0 || random() % 13 == 0;
      covers[i] = full ? 255 : static_cast<uint8_t>(random() % 255);
    }
    const int len = static_cast<int>(random() % (covers.size() + 1));
    for (int start = 0; start <= len; ++start) {
      for (bool full : {true, false}) {
        int end = start;
        while (end < len && (covers[end] == 255) == full) ++end;
        ASSERT_EQ(EndOfCoverageStretch(covers.data(), start, len, full), end)
            << "trial " << trial << ", from " << start << (full ? ", full" : ", partial");
      }
    }
  }
}

}  // namespace
}  // namespace morva::swfplay
