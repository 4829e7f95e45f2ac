// MorvaScreenSaver: plays the movie joined to this program.
#include <QApplication>
#include <QSocketNotifier>

#include <csignal>
#include <cstdlib>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "platform/paths.h"
#include "saver/screen_saver_app.h"

namespace {

int g_signal_pipe[2] = {-1, -1};

void OnTerminate(int) {
  const char byte = 1;
  [[maybe_unused]] const ssize_t n = ::write(g_signal_pipe[1], &byte, 1);
}

// A saver is ended by a signal as often as by input (a chooser closing its
// preview, a session ending): leave every event loop so the temporary movie
// is removed on the way out.
void QuitOnTerminationSignals(QApplication& app) {
  if (::pipe2(g_signal_pipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
  auto* notifier = new QSocketNotifier(g_signal_pipe[0], QSocketNotifier::Read, &app);
  QObject::connect(notifier, &QSocketNotifier::activated, &app, [] {
    char buf[16];
    while (::read(g_signal_pipe[0], buf, sizeof buf) > 0) {
    }
    QCoreApplication::exit(0);
  });
  struct sigaction sa {};
  sa.sa_handler = OnTerminate;
  sigemptyset(&sa.sa_mask);
  for (const int sig : {SIGTERM, SIGINT, SIGHUP}) sigaction(sig, &sa, nullptr);
}

}  // namespace

int main(int argc, char** argv) {
  // Full-screen and foreign windows need X11 (XWayland on a Wayland desktop).
  if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "xcb", 0);
  QApplication app(argc, argv);
  app.setQuitOnLastWindowClosed(false);
  QuitOnTerminationSignals(app);
  // The movie a killed show extracted would otherwise stay behind.
  morva::RemoveStaleTempFiles(morva::GetSystemTempFolder(), {morva::kTempPrefixSwf});
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  morva::CScreenSaverApp saver;
  return saver.InitInstance(args);
}
