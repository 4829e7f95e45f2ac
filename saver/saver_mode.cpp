/*
 * Turns the argument list into a mode and an optional parent window, asking the system only
 * through the callbacks in SaverEnvironment. ParseSaverMode picks the mode and passes window text
 * to ExistingWindow, which lets ParseWindowHandle check the digits before it asks whether the
 * window exists. A malformed or dead handle becomes 0, which cancels a preview but merely drops
 * the parent in the other modes.
 */
#include "saver/saver_mode.h"

#include <cctype>

namespace morva {

std::optional<uint64_t> ParseWindowHandle(std::string_view text) {
  int base = 10;
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    base = 16;
    text.remove_prefix(2);
  }
  // Ten characters are enough for 4294967295, and ten hex digits make 40 bits, so `value` cannot
  // overflow before the range check.
  if (text.empty() || text.size() > 10) return std::nullopt;
  uint64_t value = 0;
  for (const char c : text) {
    int digit;
    if (c >= '0' && c <= '9') {
      digit = c - '0';
    } else if (base == 16 && std::isxdigit(static_cast<unsigned char>(c))) {
      // 'F' becomes 'f', and 102 - 97 + 10 gives 15.
      digit = std::tolower(static_cast<unsigned char>(c)) - 'a' + 10;
    } else {
      return std::nullopt;
    }
    value = value * static_cast<uint64_t>(base) + static_cast<uint64_t>(digit);
  }
  if (value == 0 || value > UINT32_MAX) return std::nullopt;
  return value;
}

namespace {

// The window named by `text` when it is a handle of an existing window, else 0.
uint64_t ExistingWindow(std::string_view text, const SaverEnvironment& env) {
  const auto handle = ParseWindowHandle(text);
  if (!handle) return 0;
  return env.window_exists && env.window_exists(*handle) ? *handle : 0;
}

}  // namespace

SaverCommand ParseSaverMode(const std::vector<std::string>& args, const SaverEnvironment& env) {
  SaverCommand cmd;
  if (args.empty()) {
    cmd.mode = SaverMode::kConfigure;
    return cmd;
  }
  const std::string& first = args[0];
  if (first.size() < 2 || (first[0] != '-' && first[0] != '/')) return cmd;
  if (first[0] == '/' && env.path_exists && env.path_exists(first)) return cmd;
  const std::string_view second_arg = args.size() > 1 ? std::string_view(args[1]) : std::string_view();
  switch (std::tolower(static_cast<unsigned char>(first[1]))) {
    case 's':
      cmd.mode = SaverMode::kFullScreen;
      break;
    case 'p':
      // Without a live window the mode stays kNone, so nothing is played.
      if (args.size() > 1) {
        const uint64_t parent = ExistingWindow(second_arg, env);
        if (parent != 0) {
          cmd.mode = SaverMode::kPreview;
          cmd.parent = parent;
        }
      }
      break;
    case 'c':
      cmd.mode = SaverMode::kConfigure;
      if (first.size() > 2 && first[2] == ':') {
        // "/c:123" yields "123"; a bare "/c:" yields no parent, even when another argument
        // follows.
        cmd.parent = ExistingWindow(std::string_view(first).substr(3), env);
      } else if (args.size() > 1) {
        cmd.parent = ExistingWindow(second_arg, env);
      }
      break;
    case 'a':
      cmd.mode = SaverMode::kChangePassword;
      if (args.size() > 1) cmd.parent = ExistingWindow(second_arg, env);
      break;
    default:
      break;
  }
  return cmd;
}

}  // namespace morva
