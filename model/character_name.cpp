/*
 * Two independent passes turn Shift-JIS text into character names, stepping by whole characters so
 * that no byte test ever lands on a trail byte.
 */
#include "model/character_name.h"

#include "model/character.h"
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
    // Counts bytes after the blanks are gone: 40 ASCII letters stop at i = 33 and give 34 bytes,
    // while a double-byte character starting at 33 is kept whole, giving 35.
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
    const size_t len = Cp932CharLength(text, i);
    const std::string_view ch = text.substr(i, len);
    i += len;
    if (ch != "\r" && ch != "\n" && ch != "\t") kept.append(ch);
  }
  // Line breaks go before the trim, so a space behind one, as in "\n name", is at the end by then.
  const std::string trimmed_text = TrimCharacterName(kept);
  const std::string_view trimmed = trimmed_text;
  std::string out;
  for (size_t i = 0; i < trimmed.size();) {
    const size_t len = Cp932CharLength(trimmed, i);
    const std::string_view ch = trimmed.substr(i, len);
    i += len;
    // A trail byte can equal 0x5C, the backslash; it stays inside its two-byte piece and is copied
    // unchanged.
    if (len == 1 && std::string_view("\\/:*?\",<>|.").find(ch[0]) != std::string_view::npos) {
      out += '_';
    } else {
      out.append(ch);
    }
  }
  return out;
}

}  // namespace morva
