/*
 * Runs ParseCommandLine over a table of argument lists, given without a program name, and checks
 * the chosen document and whether the splash screen is shown.
 */
#include "platform/command_line.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace morva {
namespace {

TEST(CommandLine, DocumentsAndSwitches) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / "cmdline";
  fs::create_directories(dir);
  const std::string doc = (dir / "a.mrv").string();
  // The temporary stream closes at the end of the statement, so the document exists before parsing
  // starts.
  std::ofstream(doc) << "x";

  // A leading slash marks a switch for known words alone, since absolute paths start the same way;
  // an unknown dash word is dropped.
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string file;
    bool splash;
  } cases[] = {
      {"nothing", {}, "", true},
      {"document", {doc}, doc, true},
      {"relative document", {"b.mrv"}, "b.mrv", true},
      {"nologo slash", {"/nologo", doc}, doc, false},
      {"nologo dash any case", {"-NoLogo"}, "", false},
      {"embedding", {"/Embedding"}, "", false},
      {"unknown slash word is a path", {"/home/u/x.mrv"}, "/home/u/x.mrv", true},
      {"unknown dash switch ignored", {"-x", doc}, doc, true},
      {"first document wins", {doc, "/tmp/other.mrv"}, doc, true},
  };
  for (const auto& c : cases) {
    const CommandLineInfo info = ParseCommandLine(c.args);
    EXPECT_EQ(info.file_name, c.file) << c.name;
    EXPECT_EQ(info.show_splash, c.splash) << c.name;
  }
}

}  // namespace
}  // namespace morva
