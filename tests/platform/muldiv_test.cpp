/*
 * Runs a table of a * b / c through MulDiv.
 */
#include "platform/muldiv.h"

#include <gtest/gtest.h>

#include <climits>

namespace morva {
namespace {

struct MulDivCase {
  int a, b, c, expected;
};

TEST(MulDiv, RoundsHalfAwayFromZeroAndSaturates) {
  // 3 * 1 / 2 is 1.5 and gives 2, while -1.5 gives -2. 100000 * 100000 does not fit 32 bits, so
  // the product needs a wider type before the division. A zero divisor gives -1.
  const MulDivCase cases[] = {
      {10, 1000, 1000, 10},  {3, 1, 2, 2},          {-3, 1, 2, -2},         {3, -1, 2, -2},
      {3, 1, -2, -2},        {-3, -1, -2, -2},      {5, 1, 3, 2},           {4, 1, 3, 1},
      {-4, 1, 3, -1},        {7, 250, 1000, 2},     {6, 250, 1000, 2},      {2, 250, 1000, 1},
      {1, 1, 0, -1},         {INT_MAX, 2, 1, INT_MAX}, {INT_MIN, 2, 1, INT_MIN},
      {INT_MAX, INT_MAX, INT_MAX, INT_MAX},            {100000, 100000, 100000, 100000},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(MulDiv(c.a, c.b, c.c), c.expected) << c.a << "*" << c.b << "/" << c.c;
  }
}

}  // namespace
}  // namespace morva
