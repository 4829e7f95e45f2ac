#include "swfplay/swf_frame_meter.h"

#include <cmath>
#include <cstdint>
#include <time.h>

namespace morva::swfplay {

namespace {

// Budgets at the two calibration points, in work units (nanoseconds of one
// core); between them the budget follows the pixels, since clearing,
// blending and laying over grow with them.
constexpr double kSmallPixels = 550.0 * 400;
constexpr double kLargePixels = 1920.0 * 1080;
constexpr double kSmallBudget = 0.15e9;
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

thread_local bool unpriced_frames = false;

}  // namespace

FrameMeter::FrameMeter(int width, int height) {
  const double pixels = std::max(0.0, static_cast<double>(width)) * std::max(0.0, static_cast<double>(height));
  const double t = std::clamp((pixels - kSmallPixels) / (kLargePixels - kSmallPixels), 0.0, 1.0);
  budget_ = kSmallBudget + t * (kLargeBudget - kSmallBudget);
  deadline_ns_ = ThreadCpuNs() + budget_ * kClockMargin * kSlowBuild;
  if (unpriced_frames) budget_ = HUGE_VAL;
}

ScopedUnpricedFrames::ScopedUnpricedFrames() : old_(unpriced_frames) { unpriced_frames = true; }
ScopedUnpricedFrames::~ScopedUnpricedFrames() { unpriced_frames = old_; }

FrameMeter FrameMeter::Unlimited() {
  FrameMeter m;
  m.budget_ = HUGE_VAL;
  m.byte_budget_ = SIZE_MAX;
  return m;
}

double FrameMeter::Share() const {
  const double left = budget_ * kPlanned - used_;
  if (!(left > 0)) return 0;
  return left / std::max(items_left_, 1.0);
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
    used_ = std::max(used_, budget_);
  }
}

bool FrameMeter::Hold(size_t bytes) {
  if (bytes > byte_budget_ - held_) {
    out_of_bytes_ = true;
    return false;
  }
  held_ += bytes;
  peak_ = std::max(peak_, held_);
  Charge(static_cast<double>(bytes) * work::kScratchByte, WorkKind::kScratch);
  return true;
}

}  // namespace morva::swfplay
