/*
 * Checks that the launcher starts a program from an argument list without a shell in between, and
 * that it returns false with an error text for what cannot run. The launcher returns without the
 * script's output, so the first test learns what the program received from a file that a small
 * script writes.
 */
#include "platform/process.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace morva {
namespace {

namespace fs = std::filesystem;

fs::path FreshDir(const std::string& name) {
  // The process id keeps test runs at the same time out of each other's folders.
  fs::path dir = fs::temp_directory_path() / (name + "-" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

// Waits for the detached script to write `path`; the minute only stops a
// test whose script never runs, far past a sound run on a busy machine.
std::string WaitForFile(const fs::path& path) {
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!fs::exists(path) && std::chrono::steady_clock::now() < give_up) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // After a timeout the file cannot be opened and the result is empty, so the caller's comparison
  // fails instead of hanging.
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// A script that writes its arguments, one a line, to the file named by the first.
TEST(ProcessLauncher, PassesEveryArgumentUnchangedWithoutAShell) {
  const fs::path dir = FreshDir("morva-process-test");
  const fs::path script = dir / "echo args";
  {
    std::ofstream out(script);
    // The script fills a ".part" file and renames it at the end. WaitForFile returns as soon as
    // the name exists, so writing to it directly could yield half a result.
    out << "#!/bin/sh\nout=\"$1\"; shift\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$out.part\" && "
           "mv \"$out.part\" \"$out\"\n";
  }
  fs::permissions(script, fs::perms::owner_all);
  const fs::path result = dir / "result.txt";
  // A shell would split, expand or run several of these. The empty one must arrive too, as an
  // empty line at the end.
  const std::vector<std::string> args = {"with space", "\"quoted\"", "it's", "$HOME;ls", "*", "a\\b", ""};
  std::vector<std::string> argv = {script.string(), result.string()};
  argv.insert(argv.end(), args.begin(), args.end());

  PosixProcessLauncher launcher;
  std::string error;
  ASSERT_TRUE(launcher.StartDetached(argv, &error)) << error;
  std::string expected;
  for (const std::string& a : args) expected += a + "\n";
  EXPECT_EQ(WaitForFile(result), expected);
  fs::remove_all(dir);
}

TEST(ProcessLauncher, StartsBinTrue) {
  PosixProcessLauncher launcher;
  EXPECT_TRUE(launcher.StartDetached({"/bin/true", "x y", "\"z\""}));
}

TEST(ProcessLauncher, RefusesWhatCannotRun) {
  const fs::path dir = FreshDir("morva-process-refuse");
  const fs::path notExecutable = dir / "plain";
  std::ofstream(notExecutable) << "#!/bin/sh\n";
  fs::permissions(notExecutable, fs::perms::owner_read | fs::perms::owner_write);
  // The bare name "true" is refused although a PATH search would normally find it: the program
  // must be given by its path.
  struct Case {
    const char* name;
    std::vector<std::string> argv;
  } cases[] = {
      {"missing file", {(dir / "MorvaSAPlayer").string(), "movie.swf"}},
      {"no execute bit", {notExecutable.string()}},
      {"relative name", {"true"}},
      {"empty", {}},
  };
  PosixProcessLauncher launcher;
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(launcher.StartDetached(c.argv, &error)) << c.name;
    EXPECT_FALSE(error.empty()) << c.name;
  }
  fs::remove_all(dir);
}

}  // namespace
}  // namespace morva
