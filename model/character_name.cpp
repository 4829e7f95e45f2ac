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
