#pragma once
// What the engine benchmarks share: the application Qt's raster engine
// needs (headless), and pinning the measuring thread to the core it runs on.

#include <sched.h>

#include <QByteArray>
#include <QGuiApplication>

#include <clocale>

namespace morva::bench {

// The engine draws headless, but Qt's raster engine keeps its helper
// threads on the application, as in the programs that use it.
inline QGuiApplication* EngineBenchApp() {
  static int argc = 1;
  static char name[] = "bench";
  static char* argv[] = {name, nullptr};
  static QGuiApplication* app = [] {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    auto* app = new QGuiApplication(argc, argv);
    // Qt took the user's locale from the environment; the figures are printed
    // with printf, which must keep "." as the decimal point for whoever reads them.
    std::setlocale(LC_NUMERIC, "C");
    return app;
  }();
  return app;
}

// Keeps the calling thread on the core it is on while it lives (when `on`).
struct PinToThisCore {
  cpu_set_t old;
  explicit PinToThisCore(bool on = true) {
    sched_getaffinity(0, sizeof old, &old);
    if (!on) return;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(sched_getcpu(), &one);
    sched_setaffinity(0, sizeof one, &one);
  }
  ~PinToThisCore() { sched_setaffinity(0, sizeof old, &old); }
  PinToThisCore(const PinToThisCore&) = delete;
  PinToThisCore& operator=(const PinToThisCore&) = delete;
};

}  // namespace morva::bench
