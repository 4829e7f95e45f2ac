// Starting programs detached: a program that runs, one that is missing or
// not executable, and arguments passed as they are (no shell reads them).
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "platform/detached_process.h"

namespace morva {
namespace {

namespace fs = std::filesystem;

TEST(DetachedProcess, StartsProgramsWithArgumentsAndReportsFailures) {
  std::string base = (fs::temp_directory_path() / "detached-XXXXXX").string();
  ASSERT_NE(mkdtemp(base.data()), nullptr);
  const fs::path folder = base;
  const fs::path marker = folder / "a b; $(echo no)";

  // touch receives the name as one argument; a shell would split or expand it.
  std::string error;
  ASSERT_TRUE(StartDetachedProcess("/usr/bin/touch", {marker.string()}, &error)) << error;
  for (int i = 0; i < 250 && !fs::exists(marker); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_TRUE(fs::exists(marker));

  EXPECT_FALSE(StartDetachedProcess((folder / "missing").string(), {}, &error));
  EXPECT_FALSE(error.empty());
  const fs::path plain = folder / "plain";
  std::ofstream(plain) << "#!/bin/sh\n";
  ::chmod(plain.c_str(), 0644);
  EXPECT_FALSE(StartDetachedProcess(plain.string(), {}));
  // A bare name is never looked up on PATH.
  EXPECT_FALSE(StartDetachedProcess("true", {}));

  std::error_code ec;
  fs::remove_all(folder, ec);
}

}  // namespace
}  // namespace morva
