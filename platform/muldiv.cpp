#include "platform/muldiv.h"

#include <climits>

namespace morva {

int MulDiv(int a, int b, int c) {
  if (c == 0) return -1;
  const int64_t p = static_cast<int64_t>(a) * b;
  int64_t q = p / c;
  const int64_t r = p % c;
  // |2r| >= |c| means the fraction is one half or more: round away from zero.
  const int64_t ar = r < 0 ? -r : r;
  const int64_t ac = c < 0 ? -static_cast<int64_t>(c) : c;
  if (2 * ar >= ac) q += ((p < 0) != (c < 0)) ? -1 : 1;
  if (q > INT_MAX) return INT_MAX;
  if (q < INT_MIN) return INT_MIN;
  return static_cast<int>(q);
}

}  // namespace morva
