// A comma-decimal locale for tests that check that numbers are read and
// written the same whatever the user's locale is. The Qt programs take the
// locale from the environment, and a German or French user has "," as the
// decimal mark; C functions such as strtod and printf follow it.
//
// The locale is used as installed when the machine has it; otherwise it is
// compiled once per test process with localedef into a temporary folder, so a
// bare machine with only the locales package's sources can still run the case.
#pragma once

#include <unistd.h>
#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace morva_test {

// Makes LC_NUMERIC (and LC_ALL's other parts, as a user's session would)
// a comma-decimal locale. Returns false, with the reason in `why`, when none
// can be had; the caller then skips with that message.
inline bool EnterCommaDecimalLocale(std::string* why) {
  static const char* const kNames[] = {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8"};
  for (const char* name : kNames) {
    if (std::setlocale(LC_ALL, name) != nullptr) return true;
  }
  static std::string compiled_dir;
  if (compiled_dir.empty()) {
    std::string dir = (std::filesystem::temp_directory_path() / "morva-locale-XXXXXX").string();
    if (mkdtemp(dir.data()) == nullptr) {
      if (why) *why = "no comma-decimal locale installed, and no temporary folder to compile one";
      return false;
    }
    const std::string command = "localedef -i de_DE -f UTF-8 '" + dir + "/de_DE.UTF-8' >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0 &&
        !std::filesystem::exists(std::filesystem::path(dir) / "de_DE.UTF-8" / "LC_NUMERIC")) {
      if (why) *why = "no comma-decimal locale installed, and localedef could not make de_DE.UTF-8";
      return false;
    }
    compiled_dir = dir;
  }
  setenv("LOCPATH", compiled_dir.c_str(), 1);
  if (std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr) return true;
  if (why) *why = "de_DE.UTF-8 was compiled but setlocale refused it";
  return false;
}

// Puts the "C" locale back when a test leaves.
struct CommaDecimalLocale {
  bool entered = false;
  std::string why;
  CommaDecimalLocale() { entered = EnterCommaDecimalLocale(&why); }
  ~CommaDecimalLocale() { std::setlocale(LC_ALL, "C"); }
  CommaDecimalLocale(const CommaDecimalLocale&) = delete;
  CommaDecimalLocale& operator=(const CommaDecimalLocale&) = delete;
};

}  // namespace morva_test
