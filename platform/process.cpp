#include "platform/process.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace morva {

bool PosixProcessLauncher::StartDetached(const std::vector<std::string>& argv, std::string* error) {
  auto fail = [&](const char* why) {
    if (error) *error = why;
    return false;
  };
  // A relative name would be resolved against the current folder.
  if (argv.empty() || argv[0].empty() || argv[0][0] != '/') return fail("program path is not absolute");
  // Everything the child needs is made before fork: after it, only calls
  // that are safe in a forked copy of the program may run.
  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);

  // The grandchild reports a failed exec through this pipe; a successful
  // exec closes it (close-on-exec) and the parent reads end of file.
  int report[2];
  if (::pipe2(report, O_CLOEXEC) != 0) return fail(std::strerror(errno));
  const pid_t child = ::fork();
  if (child < 0) {
    const int e = errno;
    ::close(report[0]);
    ::close(report[1]);
    return fail(std::strerror(e));
  }
  if (child == 0) {
    // Detached twice over: the program outlives us, belongs to no session of
    // ours and is never left behind as a zombie.
    ::close(report[0]);
    ::setsid();
    const pid_t grandchild = ::fork();
    if (grandchild < 0) {
      const int e = errno;
      (void)!::write(report[1], &e, sizeof e);
      ::_exit(1);
    }
    if (grandchild > 0) ::_exit(0);
    // No descriptor of ours but the standard three (and the report pipe,
    // closed by the exec) reaches the program.
    for (int fd = 3; fd < 1024; ++fd) {
      if (fd != report[1]) ::close(fd);
    }
    ::execv(args[0], args.data());
    const int e = errno;
    (void)!::write(report[1], &e, sizeof e);
    ::_exit(127);
  }
  ::close(report[1]);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  int child_errno = 0;
  ssize_t n;
  do {
    n = ::read(report[0], &child_errno, sizeof child_errno);
  } while (n < 0 && errno == EINTR);
  ::close(report[0]);
  if (n == static_cast<ssize_t>(sizeof child_errno)) return fail(std::strerror(child_errno));
  if (n < 0) return fail(std::strerror(errno));
  return true;
}

namespace {
IProcessLauncher* g_launcher = nullptr;
}  // namespace

IProcessLauncher& ProcessLauncher() {
  static PosixProcessLauncher real;
  return g_launcher ? *g_launcher : real;
}

IProcessLauncher* SetProcessLauncher(IProcessLauncher* launcher) {
  IProcessLauncher* previous = g_launcher;
  g_launcher = launcher;
  return previous;
}

}  // namespace morva
