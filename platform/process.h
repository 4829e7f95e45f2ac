#pragma once
// Starting other programs. A program is always named by an absolute path and
// given an argument vector, never a shell command line, so names with blanks,
// quotes or shell characters reach it unchanged. The caller does not wait.

#include <string>
#include <vector>

namespace morva {

class IProcessLauncher {
 public:
  virtual ~IProcessLauncher() = default;
  // argv[0] is the program's path. Returns true once the program is running;
  // false (with `error` set when given) when it could not be started, e.g.
  // because the file is missing or not executable.
  virtual bool StartDetached(const std::vector<std::string>& argv, std::string* error = nullptr) = 0;
};

// fork and exec with the caller's environment and current folder;
// descriptors beyond stdin, stdout and stderr are not passed on. The program
// is detached (a second fork in a new session), so it outlives us and never
// lingers as a zombie; a failed exec is reported back to the caller.
class PosixProcessLauncher : public IProcessLauncher {
 public:
  bool StartDetached(const std::vector<std::string>& argv, std::string* error = nullptr) override;
};

// The process-wide launcher; tests install a recording fake.
IProcessLauncher& ProcessLauncher();
// Installs `launcher` (not owned; nullptr goes back to the real one) and
// returns the one installed before.
IProcessLauncher* SetProcessLauncher(IProcessLauncher* launcher);

}  // namespace morva
