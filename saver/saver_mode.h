#pragma once
// The screen saver's command line. Only the first argument counts, when it
// begins with '-' or '/'; its second character, in either case, picks the
// mode:
//   /s            full screen
//   /p <window>   preview inside the given X11 window (when it exists)
//   /c[:window]   the information dialog, owned by the window when it exists
//   /c <window>
//   /a [window]   change password: nothing to do
//   (none)        the information dialog
// Window handles are decimal X11 window ids (0x-prefixed hex is accepted too).

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace morva {

enum class SaverMode {
  kNone = 0,
  kFullScreen = 1,
  kPreview = 2,
  kChangePassword = 3,
  kConfigure = 4,
};

struct SaverCommand {
  SaverMode mode = SaverMode::kNone;
  uint64_t parent = 0;  // 0: no parent window
};

// What the parser asks of the system; tests give fakes.
struct SaverEnvironment {
  std::function<bool(uint64_t window)> window_exists;
  // A '/' word that names an existing file is a path, not a switch.
  std::function<bool(const std::string& path)> path_exists;
};

// A window id: decimal digits, or "0x" and hex digits; nothing else, no
// zero, nothing above 32 bits (X11 ids are 29 bits).
std::optional<uint64_t> ParseWindowHandle(std::string_view text);

// `args` are the arguments after the program name.
SaverCommand ParseSaverMode(const std::vector<std::string>& args, const SaverEnvironment& env);

}  // namespace morva
