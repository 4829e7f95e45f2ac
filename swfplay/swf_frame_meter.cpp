#include "swfplay/swf_frame_meter.h"

#include <cmath>
#include <cstdint>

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

}  // namespace

FrameMeter::FrameMeter(int width, int height) {
  const double pixels = std::max(0.0, static_cast<double>(width)) * std::max(0.0, static_cast<double>(height));
  const double t = std::clamp((pixels - kSmallPixels) / (kLargePixels - kSmallPixels), 0.0, 1.0);
  budget_ = kSmallBudget + t * (kLargeBudget - kSmallBudget);
}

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

bool FrameMeter::Hold(size_t bytes) {
  if (bytes > byte_budget_ - held_) {
    out_of_bytes_ = true;
    return false;
  }
  held_ += bytes;
  peak_ = std::max(peak_, held_);
  return true;
}

}  // namespace morva::swfplay
