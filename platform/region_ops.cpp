// Region shapes (ellipse, polygon), set operations and the flood fill.
#include <algorithm>
#include <climits>
#include <cmath>
#include <span>
#include <vector>

#include "platform/region.h"

namespace morva {
namespace {

using Run = Region::Run;

// Combines two regions row by row. `keep` says, from whether a pixel is in
// the first and in the second region, whether it is in the result.
template <typename Keep>
Region Combine(std::span<const Run> ra, std::span<const Run> rb, Keep keep) {
  Region out;
  size_t i = 0, j = 0;
  std::vector<std::pair<int32_t, int>> edges;  // x, +-1 for A (1) and B (2)
  while (i < ra.size() || j < rb.size()) {
    int32_t y;
    if (i == ra.size()) {
      y = rb[j].y;
    } else if (j == rb.size()) {
      y = ra[i].y;
    } else {
      y = std::min(ra[i].y, rb[j].y);
    }
    size_t ie = i, je = j;
    while (ie < ra.size() && ra[ie].y == y) ++ie;
    while (je < rb.size() && rb[je].y == y) ++je;
    // Walk the merged boundaries of both rows; runs of one region never
    // overlap, so a flag per region is enough.
    size_t ia = i, ib = j;
    bool inA = false, inB = false;
    int32_t x = INT32_MIN;
    int32_t start = 0;
    bool open = false;
    while (ia < ie || ib < je || inA || inB) {
      int32_t nextA = INT32_MAX, nextB = INT32_MAX;
      if (inA) nextA = ra[ia].right;
      else if (ia < ie) nextA = ra[ia].left;
      if (inB) nextB = rb[ib].right;
      else if (ib < je) nextB = rb[ib].left;
      x = std::min(nextA, nextB);
      if (x == nextA) {
        if (inA) ++ia;
        inA = !inA;
      }
      if (x == nextB) {
        if (inB) ++ib;
        inB = !inB;
      }
      const bool now = keep(inA, inB);
      if (now && !open) {
        start = x;
        open = true;
      } else if (!now && open) {
        out.AddRun(y, start, x);
        open = false;
      }
    }
    i = ie;
    j = je;
  }
  return out;
}

// Largest t >= lo with f(t) true, for f true at lo and monotone falling.
template <typename F>
int64_t LastTrue(int64_t lo, int64_t hi, F f) {
  while (lo < hi) {
    const int64_t mid = lo + (hi - lo + 1) / 2;
    if (f(mid)) lo = mid;
    else hi = mid - 1;
  }
  return lo;
}

}  // namespace

Region Region::Ellipse(const RECT& box) {
  Region r;
  if (box.IsEmpty()) return r;
  // In doubled coordinates the centre of pixel (x, y) is X = 2x + 1 - (l + r),
  // Y = 2y + 1 - (t + b), and the ellipse is X^2 H^2 + Y^2 W^2 <= W^2 H^2:
  // exact integer arithmetic, so the shape never depends on rounding.
  const int64_t W = static_cast<int64_t>(box.right) - box.left;
  const int64_t H = static_cast<int64_t>(box.bottom) - box.top;
  const int64_t sumX = static_cast<int64_t>(box.left) + box.right;
  const int64_t sumY = static_cast<int64_t>(box.top) + box.bottom;
  r.runs_.reserve(static_cast<size_t>(H));
  for (int32_t y = box.top; y < box.bottom; ++y) {
    const int64_t Y = 2 * static_cast<int64_t>(y) + 1 - sumY;
    const int64_t rest = W * W * H * H - Y * Y * W * W;
    if (rest < 0) continue;
    // Largest |X| with X^2 H^2 <= rest, X of the parity of W (pixel centres).
    auto inside = [&](int64_t k) {  // k-th centre from the middle outward
      const int64_t X = (W % 2 == 0) ? 2 * k + 1 : 2 * k;
      return X * X * H * H <= rest;
    };
    const int64_t first = (W % 2 == 0) ? 1 : 0;  // |X| of the innermost centre
    if (first * first * H * H > rest) continue;
    const int64_t k = LastTrue(0, W / 2, inside);
    const int64_t X = (W % 2 == 0) ? 2 * k + 1 : 2 * k;
    // X = 2x + 1 - sumX  =>  x = (X + sumX - 1) / 2
    const int64_t left = (-X + sumX - 1) / 2;
    const int64_t right = (X + sumX - 1) / 2 + 1;
    r.runs_.push_back({y, static_cast<int32_t>(left), static_cast<int32_t>(right)});
  }
  return r;
}

Region Region::Polygon(std::span<const POINT> points) {
  Region r;
  const size_t n = points.size();
  if (n < 3) return r;
  int32_t top = points[0].y, bottom = points[0].y;
  for (const POINT& p : points) {
    top = std::min(top, p.y);
    bottom = std::max(bottom, p.y);
  }
  struct Cross {
    double x;
    int dir;
  };
  std::vector<Cross> crosses;
  for (int32_t y = top; y < bottom; ++y) {
    const double yc = y + 0.5;
    crosses.clear();
    for (size_t i = 0; i < n; ++i) {
      const POINT& p0 = points[i];
      const POINT& p1 = points[(i + 1) % n];
      if (p0.y == p1.y) continue;
      const bool down = p1.y > p0.y;
      const double lo = down ? p0.y : p1.y;
      const double hi = down ? p1.y : p0.y;
      if (yc < lo || yc >= hi) continue;
      const double x = p0.x + (yc - p0.y) * (static_cast<double>(p1.x) - p0.x) / (static_cast<double>(p1.y) - p0.y);
      crosses.push_back({x, down ? 1 : -1});
    }
    std::sort(crosses.begin(), crosses.end(), [](const Cross& a, const Cross& b) { return a.x < b.x; });
    int winding = 0;
    for (size_t k = 0; k + 1 < crosses.size(); ++k) {
      winding += crosses[k].dir;
      if (winding == 0) continue;
      // Pixels whose centre lies in [x_k, x_k+1).
      const auto left = static_cast<int32_t>(std::ceil(crosses[k].x - 0.5));
      const auto right = static_cast<int32_t>(std::ceil(crosses[k + 1].x - 0.5));
      r.AddRun(y, left, right);
    }
  }
  return r;
}

void Region::Intersect(const Region& other) { *this = Intersect(*this, other); }
void Region::Subtract(const Region& other) { *this = Subtract(*this, other); }
void Region::Xor(const Region& other) { *this = Xor(*this, other); }

Region Region::Intersect(const Region& a, const Region& b) {
  if (a.IsEmpty() || b.IsEmpty()) return Region();
  // Only the rows both cover matter; a small shape against a large region
  // (a disk against a picture's background) visits only the disk's rows.
  const int32_t top = std::max(a.runs_.front().y, b.runs_.front().y);
  const int32_t bottom = std::min(a.runs_.back().y, b.runs_.back().y);
  if (top > bottom) return Region();
  auto rows = [&](const std::vector<Run>& runs) {
    auto first = std::lower_bound(runs.begin(), runs.end(), top, [](const Run& r, int32_t y) { return r.y < y; });
    auto last = std::upper_bound(first, runs.end(), bottom, [](int32_t y, const Run& r) { return y < r.y; });
    return std::span<const Run>(first, last);
  };
  return Combine(rows(a.runs_), rows(b.runs_), [](bool x, bool y) { return x && y; });
}

Region Region::Subtract(const Region& a, const Region& b) {
  if (a.IsEmpty() || b.IsEmpty()) return a;
  return Combine(a.runs(), b.runs(), [](bool x, bool y) { return x && !y; });
}

Region Region::Xor(const Region& a, const Region& b) {
  if (a.IsEmpty()) return b;
  if (b.IsEmpty()) return a;
  return Combine(a.runs(), b.runs(), [](bool x, bool y) { return x != y; });
}

Region Region::ConnectedPiece(int32_t x, int32_t y) const {
  Region piece;
  const Run probe{y, x, x};
  auto it = std::upper_bound(runs_.begin(), runs_.end(), probe,
                             [](const Run& a, const Run& b) { return a.y != b.y ? a.y < b.y : a.left < b.left; });
  if (it == runs_.begin()) return piece;
  --it;
  if (it->y != y || x < it->left || x >= it->right) return piece;

  // Runs are 4-connected when they lie on neighbouring rows and share at
  // least one column. Rows are found by their first run.
  const size_t n = runs_.size();
  std::vector<size_t> rowStart;  // index of the first run of each distinct row
  std::vector<int32_t> rowY;
  for (size_t i = 0; i < n; ++i) {
    if (i == 0 || runs_[i].y != runs_[i - 1].y) {
      rowStart.push_back(i);
      rowY.push_back(runs_[i].y);
    }
  }
  rowStart.push_back(n);
  std::vector<size_t> rowOf(n);
  for (size_t r = 0; r + 1 < rowStart.size(); ++r) {
    for (size_t i = rowStart[r]; i < rowStart[r + 1]; ++i) rowOf[i] = r;
  }
  std::vector<char> seen(n, 0);
  std::vector<size_t> stack{static_cast<size_t>(it - runs_.begin())};
  seen[stack.back()] = 1;
  std::vector<size_t> found;
  while (!stack.empty()) {
    const size_t i = stack.back();
    stack.pop_back();
    found.push_back(i);
    const Run& run = runs_[i];
    const size_t row = rowOf[i];
    for (int d : {-1, 1}) {
      if (d < 0 && row == 0) continue;
      const size_t nr = row + d;
      if (nr + 1 >= rowStart.size()) continue;
      if (rowY[nr] != run.y + d) continue;
      // First run of that row ending after run.left.
      auto b = runs_.begin() + static_cast<std::ptrdiff_t>(rowStart[nr]);
      auto e = runs_.begin() + static_cast<std::ptrdiff_t>(rowStart[nr + 1]);
      auto k = std::upper_bound(b, e, run.left, [](int32_t v, const Run& q) { return v < q.right; });
      for (; k != e && k->left < run.right; ++k) {
        const size_t idx = static_cast<size_t>(k - runs_.begin());
        if (!seen[idx]) {
          seen[idx] = 1;
          stack.push_back(idx);
        }
      }
    }
  }
  std::sort(found.begin(), found.end());
  piece.runs_.reserve(found.size());
  for (size_t i : found) piece.runs_.push_back(runs_[i]);
  return piece;
}

}  // namespace morva
