#pragma once
// The processor time the calling thread has used, for tests that bound work:
// a loop that must end, a search that must not blow up. The wall clock would
// also count the time other programs on a busy machine held the processor,
// and fail a sound run; the thread's processor time is what the player's
// script budget counts too.
//
// Processor time still grows on a busy machine (shared caches, memory
// bandwidth, sibling hardware threads) and on a slower one. A bound keeps at
// least 4x over what the work measured where it was set, and its comment
// gives that figure; or it compares with a reference workload measured in
// the same run (the least of a few runs of each). Where the frame meter can
// say it, bound its units or counted work instead: those are the same on
// any machine. Speed goals belong in bench/.

#include <time.h>

namespace morva_test {

class ThreadCpuTimer {
 public:
  ThreadCpuTimer() : start_ms_(NowMs()) {}

  // Processor milliseconds this thread has used since the timer was made.
  double ElapsedMs() const { return NowMs() - start_ms_; }

 private:
  static double NowMs() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) * 1000.0 + static_cast<double>(ts.tv_nsec) / 1e6;
  }

  double start_ms_;
};

// How many times slower the sanitizer build (unoptimised, every access
// checked) runs the same work: ten to twelve times on the heaviest drawing
// tests, with room for a busy machine. Bounds scaled by it still catch work
// that grows with what lies outside the view, which costs orders more.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr double kSlowdown = 15;
#else
inline constexpr double kSlowdown = 1;
#endif

// A frame's drawing goal, in processor milliseconds.
inline constexpr double kFrameBudgetMs = 200 * kSlowdown;

// The least processor time `work` takes over `runs` runs. Work that stays
// in the processor's caches also pays for other programs' misses on a busy
// machine; its fastest run is the one that shows what it costs itself.
template <class Work>
double LeastCpuMs(int runs, Work&& work) {
  double least = 0;
  for (int i = 0; i < runs; ++i) {
    const ThreadCpuTimer timer;
    work();
    const double ms = timer.ElapsedMs();
    if (i == 0 || ms < least) least = ms;
  }
  return least;
}

}  // namespace morva_test
