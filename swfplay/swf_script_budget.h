#pragma once
// What the scripts of one frame (or one input event) may spend before the
// player stops them and lets the movie go on: a number of steps and a span
// of the player thread's processor time.

#include <time.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace morva::swfplay {

class SwfScriptBudget {
 public:
  // The clock is read once every so many steps: reading it at every action
  // would cost more than most actions do.
  static constexpr size_t kStepsPerClockRead = 256;

  void Start(int max_steps, int max_ms) {
    steps_ = 0;
    max_steps_ = max_steps;
    spent_ = false;
    steps_to_clock_ = 0;
    deadline_ms_ = ClockMs() + max_ms;
  }

  // Counts `steps` (actions, or work that stands for them: display commands
  // followed, elements a built-in goes through). False once the frame's
  // steps or time are used up; the caller stops its scripts.
  bool Charge(size_t steps) {
    steps_ += static_cast<int64_t>(std::min<size_t>(steps, static_cast<size_t>(max_steps_) + 1));
    if (steps_ > max_steps_) return false;
    if (steps < steps_to_clock_) {
      steps_to_clock_ -= steps;
      return true;
    }
    steps_to_clock_ = kStepsPerClockRead;
    return ClockMs() <= deadline_ms_;
  }

  void Spend() { spent_ = true; }
  bool spent() const { return spent_; }
  int64_t steps() const { return steps_; }

  // The processor time the calling thread has used, in milliseconds. A
  // machine busy with other programs does not cut a frame's scripts short,
  // and a script that loops still ends.
  static double ClockMs() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) * 1000.0 + static_cast<double>(ts.tv_nsec) / 1e6;
  }

 private:
  int64_t steps_ = 0;
  int max_steps_ = 0;
  bool spent_ = false;
  size_t steps_to_clock_ = 0;
  double deadline_ms_ = 1e300;
};

}  // namespace morva::swfplay
