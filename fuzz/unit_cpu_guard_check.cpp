// A target for the tests of the unit guard (built with a limit of one second
// of processor time): the unit's bytes say what it does.
//   spin  computes for ever: the guard must stop it
//   wait  sleeps two seconds, longer than the limit, using no processor time
//   burn  computes for 0.6 s of processor time, under the limit
#include <time.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <thread>

namespace {

double ThreadCpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view what(reinterpret_cast<const char*>(data), size);
  volatile uint64_t work = 0;
  if (what == "spin") {
    for (;;) work = work + 1;
  } else if (what == "wait") {
    // Sleeps on through the signals libFuzzer's own timer sends.
    std::this_thread::sleep_for(std::chrono::seconds(2));
  } else if (what == "burn") {
    const double start = ThreadCpuSeconds();
    while (ThreadCpuSeconds() - start < 0.6) work = work + 1;
  }
  return 0;
}
