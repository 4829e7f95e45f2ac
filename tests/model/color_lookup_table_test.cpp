/*
 * Checks the three 256-entry tables that map colour channels, stored one after another as red,
 * green and blue. Build fills them from a multiplier and an offset per channel, and Apply then
 * sends a pixel's bytes through them.
 */
#include "model/color_lookup_table.h"

#include <gtest/gtest.h>

#include <limits>

namespace morva {
namespace {

struct TableCase {
  const char* name;
  float mul;
  int add;
  int in;
  int out;
};

TEST(CColorLookupTable, StartsAsIdentity) {
  CColorLookupTable t;
  for (int i = 0; i < 256; ++i) {
    ASSERT_EQ(t.GetTables()[i], i);
    ASSERT_EQ(t.GetTables()[256 + i], i);
    ASSERT_EQ(t.GetTables()[512 + i], i);
  }
}

// An entry is the input times the multiplier plus the offset, cut to a whole number and held
// within 0 to 255. So 3 * 0.5 = 1.5 gives 1, and 200 * -0.5 = -100 gives 0. A NaN result gives 0
// even with an offset of 5.
TEST(CColorLookupTable, BuildTruncatesAndLimits) {
  const TableCase cases[] = {
      {"identity", 1.0f, 0, 77, 77},
      {"invert low", -1.0f, 255, 0, 255},
      {"invert mid", -1.0f, 255, 100, 155},
      {"double saturates", 2.0f, 0, 128, 255},
      {"double below", 2.0f, 0, 127, 254},
      {"half truncates", 0.5f, 0, 255, 127},
      {"half odd", 0.5f, 0, 3, 1},
      {"negative half to zero", -0.5f, 0, 200, 0},
      {"add -300", 1.0f, -300, 255, 0},
      {"add 300", 1.0f, 300, 0, 255},
      {"float product", 0.3f, 0, 10, 3},  // 10 * 0.3f is 3.0000001
      {"float product below", 0.7f, 0, 10, 7},  // 10 * 0.7f rounds to 7 in float
      {"huge multiplier", 1e30f, 0, 1, 255},
      {"huge negative", -1e30f, 0, 1, 0},
      {"nan counts as zero", std::numeric_limits<float>::quiet_NaN(), 5, 9, 0},
  };
  for (const auto& c : cases) {
    CColorLookupTable t;
    t.Build(c.mul, 1.0f, 1.0f, c.add, 0, 0);
    EXPECT_EQ(t.GetTables()[c.in], c.out) << c.name;
    EXPECT_EQ(t.GetTables()[256 + c.in], c.in) << c.name;  // other channels untouched
  }
}

TEST(CColorLookupTable, ApplyMapsEachChannelThroughItsOwnTable) {
  CColorLookupTable t;
  // Build takes red first, but the pixel holds blue first, so the 0.5 acts on pixel[0].
  t.Build(-1.0f, 1.0f, 0.5f, 255, 10, 0);
  uint8_t pixel[3] = {200, 20, 30};  // B, G, R
  Apply(t.GetTables(), pixel);
  EXPECT_EQ(pixel[0], 100);  // blue halved
  EXPECT_EQ(pixel[1], 30);   // green + 10
  EXPECT_EQ(pixel[2], 225);  // red inverted
}

}  // namespace
}  // namespace morva
