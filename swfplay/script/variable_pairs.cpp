/*
 * Cuts text into pairs at each '&' and at the first '=' of a pair, and decodes the halves only
 * after the cut, so an escaped %26 or %3D becomes part of a name or value and never a separator.
 */
#include "swfplay/script/variable_pairs.h"

namespace morva::swfplay::script {

namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string DecodeText(std::string_view s, PairText form) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '+' && form == PairText::kForm) {
      out.push_back(' ');
    } else if (s[i] == '%' && i + 2 < s.size() && HexDigit(s[i + 1]) >= 0 && HexDigit(s[i + 2]) >= 0) {
      // "%41" gives 4 * 16 + 1 = 65, the byte 'A'.
      out.push_back(static_cast<char>(HexDigit(s[i + 1]) * 16 + HexDigit(s[i + 2])));
      i += 2;
    } else {
      // A '%' without two hex digits after it stays as it is: "100%" comes out unchanged.
      out.push_back(s[i]);
    }
  }
  return out;
}

}  // namespace

std::vector<std::pair<std::string, std::string>> DecodeVariablePairs(std::string_view text, PairText form) {
  std::vector<std::pair<std::string, std::string>> out;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('&', start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view pair = text.substr(start, end - start);
    const size_t eq = pair.find('=');
    std::string name = DecodeText(pair.substr(0, eq), form);
    if (!name.empty()) {
      out.emplace_back(std::move(name),
                       eq == std::string_view::npos ? std::string() : DecodeText(pair.substr(eq + 1), form));
    }
    // After the last pair this passes the end of the text, which ends the loop.
    start = end + 1;
  }
  return out;
}

}  // namespace morva::swfplay::script
