#include "player/player_options.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <string_view>

#include "platform/file_util.h"

namespace morva::player {
namespace {

bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  }
  return true;
}

// The number of "option(<n>)": the prefix itself must be in small letters,
// and a number that does not read, or does not fit, gives 0.
uint32_t ReadOptionNumber(std::string_view name) {
  constexpr std::string_view kPrefix = "option(";
  if (!name.starts_with(kPrefix)) return 0;
  const std::string digits(name.substr(kPrefix.size()));
  const char* start = digits.c_str();
  char* end = nullptr;
  errno = 0;
  const long value = std::strtol(start, &end, 10);
  if (end == start || errno == ERANGE || value < INT32_MIN || value > INT32_MAX) return 0;
  return static_cast<uint32_t>(static_cast<int32_t>(value));
}

bool IsOptionSwitch(std::string_view name) {
  return name.size() >= 7 && EqualsNoCase(name.substr(0, 7), "option(");
}

bool IsPlayerSwitchName(std::string_view name) {
  return EqualsNoCase(name, "fullscreen") || EqualsNoCase(name, "screensaver") || IsOptionSwitch(name);
}

bool IsSwitchWord(const std::string& arg) {
  if (arg.size() < 2) return false;
  if (arg[0] == '-') return true;
  return arg[0] == '/' && IsPlayerSwitchName(std::string_view(arg).substr(1)) && !FileExists(arg);
}

}  // namespace

uint32_t ParsePlayerOptions(const std::vector<std::string>& args) {
  uint32_t options = 0;
  for (const std::string& arg : args) {
    if (!IsSwitchWord(arg)) continue;
    const std::string_view name = std::string_view(arg).substr(1);
    if (EqualsNoCase(name, "fullscreen")) {
      options |= kOptionFullScreen;
    } else if (EqualsNoCase(name, "screensaver")) {
      options |= kOptionFullScreen | kOptionScreenSaver;
    } else if (IsOptionSwitch(name)) {
      options |= ReadOptionNumber(name) & ~static_cast<uint32_t>(kOptionFullScreen | kOptionScreenSaver);
    }
  }
  return options;
}

PlayerCommandLine ParsePlayerCommandLine(const std::vector<std::string>& args) {
  PlayerCommandLine line;
  for (const std::string& arg : args) {
    if (arg.empty() || IsSwitchWord(arg)) continue;
    if (line.file_name.empty()) line.file_name = arg;
  }
  line.options = ParsePlayerOptions(args);
  return line;
}

int InitialDisplayMode(uint32_t options) {
  const bool fit = (options & kOptionFit) != 0;
  const bool outside = (options & kOptionShowOutside) != 0;
  if (fit && outside) return 1;
  if (fit) return 2;
  if (outside) return 0;
  return 3;
}

}  // namespace morva::player
