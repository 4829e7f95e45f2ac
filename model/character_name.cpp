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
    if (i + len - 1 >= kCutIndex) return kept.substr(0, i + len);
    i += len;
  }
  return kept;
}

std::string CleanCharacterName(std::string_view text) {
  std::string kept;
  for (size_t i = 0; i < text.size();) {
    const size_t len = Cp932CharLength(text, i);
    const std::string_view ch = text.substr(i, len);
    i += len;
    if (ch != "\r" && ch != "\n" && ch != "\t") kept.append(ch);
  }
  // Trim whole characters: find the first and one past the last non-blank.
  size_t first = kept.size();
  size_t end = 0;
  for (size_t i = 0; i < kept.size();) {
    const size_t len = Cp932CharLength(kept, i);
    const std::string_view ch = std::string_view(kept).substr(i, len);
    if (ch != " " && ch != "\x81\x40") {
      if (first == kept.size()) first = i;
      end = i + len;
    }
    i += len;
  }
  if (first >= end) return std::string();
  std::string out = kept.substr(first, end - first);
  constexpr std::string_view kReplaced = "\\/:*?\",<>|.";
  for (size_t i = 0; i < out.size();) {
    const size_t len = Cp932CharLength(out, i);
    if (len == 1 && kReplaced.find(out[i]) != std::string_view::npos) out[i] = '_';
    i += len;
  }
  return out;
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
  const std::string trimmed_text = TrimCharacterName(kept);
  const std::string_view trimmed = trimmed_text;
  std::string out;
  for (size_t i = 0; i < trimmed.size();) {
    const size_t len = Cp932CharLength(trimmed, i);
    const std::string_view ch = trimmed.substr(i, len);
    i += len;
    if (len == 1 && std::string_view("\\/:*?\",<>|.").find(ch[0]) != std::string_view::npos) {
      out += '_';
    } else {
      out.append(ch);
    }
  }
  return out;
}

}  // namespace morva
