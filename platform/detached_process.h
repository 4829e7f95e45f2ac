#pragma once
// Starts a program with an argument list (never through a shell) and does
// not wait for it. The program is detached so it outlives us and never stays
// behind as a zombie.

#include <string>
#include <vector>

namespace morva {

// Runs `program` (a path; PATH is not searched) with `args` after argv[0].
// Returns false, with the system's reason in `error` when given, when the
// program could not be executed.
bool StartDetachedProcess(const std::string& program, const std::vector<std::string>& args,
                          std::string* error = nullptr);

}  // namespace morva
