/*
 * Builds, merges and queries pixel sets held as sorted row runs. Adding a run and forming a union
 * both funnel through one append helper that joins touching runs, which keeps the representation
 * unique. The queries rely on that order for binary search and for the top and bottom rows.
 */
#include "platform/region.h"

#include <algorithm>

namespace morva {
namespace {

bool RunBefore(const Region::Run& a, const Region::Run& b) {
  return a.y != b.y ? a.y < b.y : a.left < b.left;
}

// Appends `run` to runs sorted by (y, left), merging it into the last run
// when they overlap or touch on the same row.
void AppendMerged(std::vector<Region::Run>& runs, const Region::Run& run) {
  if (!runs.empty()) {
    Region::Run& last = runs.back();
    // Using <= also joins runs that merely touch: [2,5) and [5,8) become [2,8). The max matters
    // when the new run lies inside the last one, as [4,6) in [2,9).
    if (last.y == run.y && run.left <= last.right) {
      last.right = std::max(last.right, run.right);
      return;
    }
  }
  runs.push_back(run);
}

}  // namespace

Region::Region(const RECT& rect) {
  if (rect.IsEmpty()) return;
  runs_.reserve(static_cast<size_t>(rect.Height()));
  for (int32_t y = rect.top; y < rect.bottom; ++y) runs_.push_back({y, rect.left, rect.right});
}

int64_t Region::PixelCount() const {
  int64_t n = 0;
  // Widened before subtracting, so a very wide run can't overflow 32 bits.
  for (const Run& r : runs_) n += static_cast<int64_t>(r.right) - r.left;
  return n;
}

void Region::AddRun(int32_t y, int32_t left, int32_t right) {
  if (right <= left) return;
  const Run run{y, left, right};
  if (runs_.empty() || !RunBefore(run, runs_.back())) {
    AppendMerged(runs_, run);
    return;
  }
  // A run that sorts before the last one takes a full linear merge, so adding many out of order is
  // costly.
  Region single;
  single.runs_.push_back(run);
  Union(single);
}

void Region::Union(const Region& other) {
  if (other.runs_.empty()) return;
  if (runs_.empty()) {
    runs_ = other.runs_;
    return;
  }
  // A separate result leaves both inputs intact while they are read, so `other` may be this same
  // region. One run can bridge two: [0,3) and [6,9) united with [3,6) give [0,9).
  std::vector<Run> merged;
  merged.reserve(runs_.size() + other.runs_.size());
  size_t i = 0, j = 0;
  while (i < runs_.size() || j < other.runs_.size()) {
    const bool take_mine =
        j == other.runs_.size() || (i < runs_.size() && !RunBefore(other.runs_[j], runs_[i]));
    AppendMerged(merged, take_mine ? runs_[i++] : other.runs_[j++]);
  }
  runs_ = std::move(merged);
}

Region Region::Union(const Region& a, const Region& b) {
  Region r = a;
  r.Union(b);
  return r;
}

bool Region::Contains(int32_t x, int32_t y) const {
  // First run that is not before (y, x + 1): the run holding x, if any, is
  // the one just before it.
  const Run probe{y, x, x};
  auto it = std::upper_bound(runs_.begin(), runs_.end(), probe, RunBefore);
  if (it == runs_.begin()) return false;
  --it;
  // The run found may belong to an earlier row or end before x. With [2,5) and [8,10), x = 6 lands
  // on [2,5) and fails the last test.
  return it->y == y && x >= it->left && x < it->right;
}

RECT Region::BoundingBox() const {
  if (runs_.empty()) return RECT{};
  // Sorted rows give top and bottom directly; left and right need the scan.
  RECT box{runs_.front().left, runs_.front().y, runs_.front().right, runs_.back().y + 1};
  for (const Run& r : runs_) {
    box.left = std::min(box.left, r.left);
    box.right = std::max(box.right, r.right);
  }
  return box;
}

// Shifting every run equally keeps their order and gaps, so nothing needs sorting or merging
// again.
void Region::Offset(int32_t dx, int32_t dy) {
  for (Run& r : runs_) {
    r.y += dy;
    r.left += dx;
    r.right += dx;
  }
}

}  // namespace morva
