#include "model/character_name.h"

#include "platform/cp932.h"

namespace morva {

namespace {
constexpr size_t kCutIndex = 33;
}

std::string MakeCharacterName(std::string_view text) {
  std::string kept;
  for (size_t i = 0; i < text.size();) {
    const size_t len = Cp932CharLength(text, i);
    const std::string_view ch = text.substr(i, len);
    i += len;
    const bool blank = ch == " " || ch == "\r" || ch == "\n" || ch == "\t" || ch == "\x81\x40";
    if (!blank) kept.append(ch);
  }
  for (size_t i = 0; i < kept.size();) {
    const size_t len = Cp932CharLength(kept, i);
    if (i + len - 1 >= kCutIndex) return kept.substr(0, i + len);
    i += len;
  }
  return kept;
}

}  // namespace morva

namespace morva {

std::string CleanCharacterName(std::string_view text) {
  std::string kept;
  for (size_t i = 0; i < text.size();) {
    const size_t n = Cp932CharLength(text, i);
    if (n == 1 && (text[i] == '\r' || text[i] == '\n' || text[i] == '\t')) {
      ++i;
      continue;
    }
    kept.append(text.substr(i, n));
    i += n;
  }
  std::string out = TrimCp932(kept);
  constexpr std::string_view kReserved = "\\/:*?\",<>|.";
  for (size_t i = 0; i < out.size();) {
    const size_t n = Cp932CharLength(out, i);
    if (n == 1 && kReserved.find(out[i]) != std::string_view::npos) out[i] = '_';
    i += n;
  }
  return out;
}

}  // namespace morva
