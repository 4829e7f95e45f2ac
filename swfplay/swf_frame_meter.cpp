#include "swfplay/swf_frame_meter.h"

#include <time.h>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>

namespace morva::swfplay {

namespace {

// Budgets at the two calibration points, in work units (nanoseconds of one
// core); between them the budget follows the pixels, since clearing,
// blending and laying over grow with them. The small view's leaves a
// quarter-second frame room for starting a player and loading a movie of
// a few megabytes, even once the clock's margin is spent.
constexpr double kSmallPixels = 550.0 * 400;
constexpr double kLargePixels = 1920.0 * 1080;
constexpr double kSmallBudget = 0.12e9;
constexpr double kLargeBudget = 0.55e9;
// Shares are planned within this part of the budget, so the estimates they
// rest on can miss without reaching the hard stop.
constexpr double kPlanned = 0.85;

// An unoptimised build with every access checked runs the same drawing ten
// to fifteen times slower; its clock allows for that, so its pictures are
// the ones an optimised build draws.
#if defined(__SANITIZE_ADDRESS__)
constexpr double kSlowBuild = 15;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr double kSlowBuild = 15;
#else
constexpr double kSlowBuild = 1;
#endif
#else
constexpr double kSlowBuild = 1;
#endif

// A frame that charged almost nothing before the clock stopped it says
// little about the next: planning is never slowed by more than this.
constexpr double kMostClockRatio = 64;

thread_local bool unpriced_frames = false;
std::atomic<double> clock_margin{FrameMeter::kClockMargin};

}  // namespace

FrameMeter::FrameMeter(int width, int height) {
  const double pixels = std::max(0.0, static_cast<double>(width)) * std::max(0.0, static_cast<double>(height));
  const double t = std::clamp((pixels - kSmallPixels) / (kLargePixels - kSmallPixels), 0.0, 1.0);
  budget_ = kSmallBudget + t * (kLargeBudget - kSmallBudget);
  start_ns_ = ThreadCpuNs();
  deadline_ns_ = start_ns_ + budget_ * clock_margin.load(std::memory_order_relaxed) * kSlowBuild;
  if (unpriced_frames) budget_ = HUGE_VAL;
}

ScopedUnpricedFrames::ScopedUnpricedFrames() : old_(unpriced_frames) { unpriced_frames = true; }
ScopedUnpricedFrames::~ScopedUnpricedFrames() { unpriced_frames = old_; }

ScopedClockMargin::ScopedClockMargin(double margin) : old_(clock_margin.exchange(margin)) {}
ScopedClockMargin::~ScopedClockMargin() { clock_margin.store(old_); }

FrameMeter FrameMeter::Unlimited() {
  FrameMeter m;
  m.budget_ = HUGE_VAL;
  m.byte_budget_ = SIZE_MAX;
  return m;
}

double FrameMeter::PlanRoom() const { return budget_ * kPlanned - used_; }

double FrameMeter::Share() const {
  const double left = budget_ * kPlanned - used_;
  if (!(left > 0) && !(by_cost_ && item_whole_)) return 0;
  if (by_cost_) {
    // An outline planned whole may use the hard stop's margin.
    const double room = item_whole_ ? budget_ - used_ : left;
    return std::clamp((item_share_ - (used_ - item_start_)) / parts_left_, 0.0, std::max(room, 0.0));
  }
  return left / std::max(items_left_, 1.0);
}

void FrameMeter::PlanCosts(const std::vector<double>& costs) {
  by_cost_ = true;
  items_left_ = static_cast<double>(costs.size());
  const double left = budget_ * kPlanned - used_;
  double total = 0;
  for (double c : costs) total += c;
  level_ = HUGE_VAL;
  planned_left_ = total;
  if (!(total > left) || !std::isfinite(left)) return;
  // The level where the outlines, each planned at its cost up to the
  // level, take all that is left: the cheapest whole, the rest an equal
  // part.
  std::vector<double> sorted(costs);
  std::sort(sorted.begin(), sorted.end());
  double below = 0;
  level_ = 0;
  for (size_t i = 0; i < sorted.size(); ++i) {
    const double rest = static_cast<double>(sorted.size() - i);
    const double level = (std::max(left, 0.0) - below) / rest;
    if (level <= sorted[i]) {
      level_ = level;
      break;
    }
    below += sorted[i];
  }
  planned_left_ = 0;
  whole_left_ = 0;
  for (double c : costs) {
    planned_left_ += std::min(c, level_);
    if (c < level_) whole_left_ += c;
  }
}

void FrameMeter::BeginItem(double cost, double fixed) {
  item_start_ = used_;
  parts_left_ = 1;
  item_whole_ = false;
  if (!by_cost_) {
    item_share_ = std::max(Share() - fixed, 0.0);
    return;
  }
  const double planned = std::min(std::max(cost, 0.0), level_);
  const double left = std::max(budget_ * kPlanned - used_, 0.0);
  // What is left goes to the outlines still to come as planned: more than
  // planned once the ones before spent less, less once they spent more.
  double share = planned_left_ > 0 ? left * (planned / planned_left_) : left;
  if (level_ != HUGE_VAL) {
    // Past the budget, the outlines planned whole keep their costs whatever
    // the heavy ones before them overspent (a plain shape drawn last stays
    // right); the heavy ones share what is left over them.
    const bool whole = std::max(cost, 0.0) < level_;
    item_whole_ = whole;
    if (whole) {
      share = std::min(planned, std::max(budget_ - used_, 0.0));
      whole_left_ = std::max(whole_left_ - planned, 0.0);
    } else {
      const double heavy_left = std::max(planned_left_ - whole_left_, 0.0);
      share = heavy_left > 0 ? std::max(left - whole_left_, 0.0) * (planned / heavy_left) : 0.0;
    }
  }
  // While the rest fits, each outline may also take its even part of what
  // is left, as a frame planned by count does.
  const double even = left / std::max(items_left_, 1.0);
  if (level_ == HUGE_VAL) share = std::max(share, even);
  // Once the ones before spent more than planned, a cheap outline still
  // gets its cost while its even part of what is left pays for it.
  share = std::max(share, std::min(planned, even));
  item_share_ = std::max(share - fixed, 0.0);
  planned_left_ = std::max(planned_left_ - planned, 0.0);
  items_left_ = std::max(items_left_ - 1, 0.0);
}

double FrameMeter::ThreadCpuNs() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) * 1e9 + static_cast<double>(ts.tv_nsec);
}

void FrameMeter::ReadClock() {
  clock_at_ = counted_ + kUnitsPerClockRead;
  if (out_of_time_ || deadline_ns_ == HUGE_VAL) return;
  if (ThreadCpuNs() > deadline_ns_) {
    out_of_time_ = true;
    // The nanoseconds each unit charged took, over the one it stands for.
    const double spent = (ThreadCpuNs() - start_ns_) / kSlowBuild;
    clock_ratio_ = used_ > 0 ? std::max(1.0, spent / used_) : kMostClockRatio;
    clock_ratio_ = std::min(clock_ratio_, kMostClockRatio);
    used_ = std::max(used_, budget_);
  }
}

bool FrameMeter::Hold(size_t bytes) {
  if (bytes > byte_budget_ - held_) {
    out_of_bytes_ = true;
    return false;
  }
  held_ += bytes;
  // Scratch is paid for as the frame's peak grows: bytes let go and taken
  // again are the same pages, already faulted in, so a step that holds its
  // scratch per outline pays for it once a frame. What a frame pays follows
  // from what it holds alone, never from what the thread kept from frames
  // before.
  if (held_ > peak_) {
    Charge(static_cast<double>(held_ - peak_) * work::kScratchByte, WorkKind::kScratch);
    peak_ = held_;
  }
  return true;
}

}  // namespace morva::swfplay
