#include "platform/command_line.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string_view>

#include "platform/file_util.h"

namespace morva {
namespace {

std::string Lower(std::string_view s) {
  std::string out(s);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
  return out;
}

// The class library's switch names; "nologo" and the start-up modes for
// automation and DDE suppress the splash picture.
constexpr std::array<std::string_view, 10> kKnownSwitches = {
    "nologo", "dde", "automation", "embedding", "p", "pt", "register", "regserver", "unregister", "unregserver"};

bool IsKnownSwitch(const std::string& name) {
  return std::find(kKnownSwitches.begin(), kKnownSwitches.end(), name) != kKnownSwitches.end();
}

}  // namespace

CommandLineInfo ParseCommandLine(const std::vector<std::string>& args) {
  CommandLineInfo info;
  for (const std::string& arg : args) {
    if (arg.empty()) continue;
    bool is_switch = false;
    if (arg[0] == '-') {
      is_switch = arg.size() > 1;
    } else if (arg[0] == '/' && arg.size() > 1) {
      is_switch = IsKnownSwitch(Lower(std::string_view(arg).substr(1))) && !FileExists(arg);
    }
    if (is_switch) {
      std::string_view name(arg);
      name.remove_prefix(name.starts_with("--") ? 2 : 1);
      const std::string lower = Lower(name);
      if (lower == "nologo" || lower == "dde" || lower == "automation" || lower == "embedding") {
        info.show_splash = false;
      } else {
        info.ignored.push_back(arg);
      }
      continue;
    }
    // The first word that is not a switch names the document; later ones
    // are ignored as the class library ignores them.
    if (info.file_name.empty()) {
      info.file_name = arg;
    } else {
      info.ignored.push_back(arg);
    }
  }
  return info;
}

}  // namespace morva
