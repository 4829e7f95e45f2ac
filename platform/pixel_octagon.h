#pragma once
// Bounds on x, y, x + y and x - y over a set of pixels, an octagon around
// them: a drawing whose other pixels leave the target as it is can cut its
// rows to it. Measured a row at a time.

#include <algorithm>
#include <limits>

namespace morva {

struct PixelOctagon {
  int x0 = std::numeric_limits<int>::max(), x1 = std::numeric_limits<int>::min();
  int y0 = std::numeric_limits<int>::max(), y1 = std::numeric_limits<int>::min();
  int sum0 = std::numeric_limits<int>::max(), sum1 = std::numeric_limits<int>::min();
  int diff0 = std::numeric_limits<int>::max(), diff1 = std::numeric_limits<int>::min();

  bool Empty() const { return x1 < x0; }
  bool operator==(const PixelOctagon&) const = default;
  // Row y has pixels of the set from column first to column last.
  void AddRow(int y, int first, int last) {
    x0 = std::min(x0, first), x1 = std::max(x1, last);
    y0 = std::min(y0, y), y1 = std::max(y1, y);
    sum0 = std::min(sum0, first + y), sum1 = std::max(sum1, last + y);
    diff0 = std::min(diff0, first - y), diff1 = std::max(diff1, last - y);
  }
};

}  // namespace morva
