// Every fuzz target is linked with -Wl,--wrap=LLVMFuzzerTestOneInput, so
// libFuzzer calls each unit through the guard below.
//
// A unit is judged by the processor time of the thread that runs it. A unit
// still computing after MORVA_UNIT_CPU_SECONDS is a hang: the guard stops it
// with SIGABRT, which libFuzzer reports like a crash, saving the unit and
// failing the run. libFuzzer's own -timeout reads the wall clock, which a
// machine whose cores other programs keep busy stretches several times over,
// so a slow but bounded unit would fail there; it stays only as a wide
// backstop for a unit that waits instead of computing.

#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

// Sanitized code runs several times slower than a release build: the
// slowest sound seeds (scripts that run to their budget frame after frame)
// take 4 to 6 s of processor time here, more when other programs share the
// processor's caches. A hang runs on for ever, so a wide margin costs little.
#ifndef MORVA_UNIT_CPU_SECONDS
#define MORVA_UNIT_CPU_SECONDS 20
#endif

// glibc names the field only from version 2.41 on.
#ifndef sigev_notify_thread_id
#define sigev_notify_thread_id _sigev_un._tid
#endif

extern "C" int __real_LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

#define MORVA_TEXT(x) #x
#define MORVA_NUMBER_TEXT(x) MORVA_TEXT(x)
constexpr char kHangMessage[] = "==ERROR: unit cpu guard: the unit used " MORVA_NUMBER_TEXT(
    MORVA_UNIT_CPU_SECONDS) " s of processor time without ending (a hang)\n";

void StopHungUnit(int) {
  // Only async-signal-safe calls here.
  (void)!write(STDERR_FILENO, kHangMessage, sizeof kHangMessage - 1);
  abort();
}

void Fail(const char* what) {
  (void)!write(STDERR_FILENO, what, __builtin_strlen(what));
  abort();
}

// A timer on the processor clock of the thread that made it, ringing
// SIGXCPU on that same thread, so the report shows where the unit was.
class ThreadCpuAlarm {
 public:
  ThreadCpuAlarm() {
    struct sigaction action {};
    action.sa_handler = StopHungUnit;
    sigemptyset(&action.sa_mask);
    if (sigaction(SIGXCPU, &action, nullptr) != 0) Fail("unit cpu guard: cannot handle SIGXCPU\n");
    sigevent event{};
    event.sigev_notify = SIGEV_THREAD_ID;
    event.sigev_signo = SIGXCPU;
    event.sigev_notify_thread_id = gettid();
    if (timer_create(CLOCK_THREAD_CPUTIME_ID, &event, &timer_) != 0) Fail("unit cpu guard: no processor timer\n");
  }

  // Counts from the thread's processor time now.
  void Arm(time_t seconds) { Set(seconds); }
  void Disarm() { Set(0); }

 private:
  void Set(time_t seconds) {
    itimerspec when{};
    when.it_value.tv_sec = seconds;
    if (timer_settime(timer_, 0, &when, nullptr) != 0) Fail("unit cpu guard: cannot set the processor timer\n");
  }

  timer_t timer_{};
};

}  // namespace

extern "C" int __wrap_LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // libFuzzer runs every unit on one thread; the timer belongs to it.
  static thread_local ThreadCpuAlarm alarm;
  alarm.Arm(MORVA_UNIT_CPU_SECONDS);
  const int result = __real_LLVMFuzzerTestOneInput(data, size);
  alarm.Disarm();
  return result;
}
