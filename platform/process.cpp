#include "platform/process.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

extern char** environ;

namespace morva {

bool PosixProcessLauncher::StartDetached(const std::vector<std::string>& argv, std::string* error) {
  if (argv.empty() || argv[0].empty() || argv[0][0] != '/') {
    // A relative name would be resolved against the current folder.
    if (error) *error = "program path is not absolute";
    return false;
  }
  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  if (posix_spawn_file_actions_init(&actions) != 0) {
    if (error) *error = "posix_spawn_file_actions_init failed";
    return false;
  }
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  pid_t pid = 0;
  // posix_spawn (not posix_spawnp): no PATH search. glibc reports a failed
  // exec (missing file, no execute bit) as the return value.
  const int rc = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) {
    if (error) *error = std::strerror(rc);
    return false;
  }
  std::thread([pid] {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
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
