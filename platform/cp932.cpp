#include "platform/cp932.h"

#include <iconv.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace morva {
namespace {

// Runs iconv over the whole input; on an invalid or unconvertible sequence
// either fails (strict) or emits `replacement` and skips `skip` bytes.
std::optional<std::string> Convert(const char* to, const char* from, std::string_view in,
                                   bool strict, std::string_view replacement) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  std::string out;
  std::vector<char> buf(in.size() * 4 + 16);
  char* src = const_cast<char*>(in.data());
  size_t src_left = in.size();
  bool ok = true;
  while (src_left > 0) {
    char* dst = buf.data();
    size_t dst_left = buf.size();
    const size_t rc = iconv(cd, &src, &src_left, &dst, &dst_left);
    out.append(buf.data(), dst - buf.data());
    if (rc == static_cast<size_t>(-1)) {
      if (errno == E2BIG) continue;
      if (strict) {
        ok = false;
        break;
      }
      out.append(replacement);
      // Skip one character of the source: for CP932 input a lead byte with a
      // trail byte is one character.
      size_t skip = 1;
      if (src_left >= 2 && IsCp932LeadByte(static_cast<unsigned char>(*src))) skip = 2;
      src += skip;
      src_left -= skip;
      iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
  }
  iconv_close(cd);
  if (!ok) return std::nullopt;
  return out;
}

}  // namespace

bool IsCp932LeadByte(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }

size_t Cp932CharLength(std::string_view text, size_t pos) {
  if (pos + 1 < text.size() && IsCp932LeadByte(static_cast<unsigned char>(text[pos]))) return 2;
  return 1;
}

std::optional<std::string> Utf8ToCp932(std::string_view utf8) {
  return Convert("CP932", "UTF-8", utf8, /*strict=*/true, "");
}

std::string Cp932ToUtf8(std::string_view cp932) {
  auto out = Convert("UTF-8", "CP932", cp932, /*strict=*/false, "\xEF\xBF\xBD");
  return out ? *out : std::string();
}

std::string TrimCp932(std::string_view text) {
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  size_t b = 0;
  size_t e = text.size();
  while (b < e && blank(text[b])) ++b;
  // Trailing blanks are ASCII and can never be the trail byte of a double-byte
  // character (trail bytes are 0x40 and up), so a plain backward scan is safe.
  while (e > b && blank(text[e - 1])) --e;
  return std::string(text.substr(b, e - b));
}

int CompareCp932(std::string_view a, std::string_view b) {
  size_t i = 0;
  size_t j = 0;
  while (i < a.size() && j < b.size()) {
    const size_t la = Cp932CharLength(a, i);
    const size_t lb = Cp932CharLength(b, j);
    unsigned ca = static_cast<unsigned char>(a[i]);
    unsigned cb = static_cast<unsigned char>(b[j]);
    if (la == 2) ca = (ca << 8) | static_cast<unsigned char>(a[i + 1]);
    if (lb == 2) cb = (cb << 8) | static_cast<unsigned char>(b[j + 1]);
    if (ca != cb) return ca < cb ? -1 : 1;
    i += la;
    j += lb;
  }
  if (i < a.size()) return 1;
  if (j < b.size()) return -1;
  return 0;
}

std::string CutCp932(std::string_view text, size_t max_bytes) {
  size_t pos = 0;
  while (pos < text.size()) {
    const size_t len = Cp932CharLength(text, pos);
    if (pos + len > max_bytes) break;
    pos += len;
  }
  return std::string(text.substr(0, pos));
}

size_t FindCp932(std::string_view text, std::string_view needle) {
  if (needle.empty()) return 0;
  for (size_t pos = 0; pos < text.size(); pos += Cp932CharLength(text, pos)) {
    if (text.substr(pos, needle.size()) == needle) return pos;
  }
  return std::string_view::npos;
}

char32_t Cp932CodeToUnicode(uint32_t code) {
  // One table for every possible code, made once with the C library's CP932.
  static const std::vector<char32_t> table = [] {
    std::vector<char32_t> t(0x10000, 0);
    iconv_t cd = iconv_open("UTF-32LE", "CP932");
    if (cd == reinterpret_cast<iconv_t>(-1)) return t;
    auto convert = [&](const char* src, size_t len) -> char32_t {
      char in[2];
      std::memcpy(in, src, len);
      char* src_ptr = in;
      size_t src_left = len;
      char out[8];
      char* dst = out;
      size_t dst_left = sizeof out;
      iconv(cd, nullptr, nullptr, nullptr, nullptr);
      if (iconv(cd, &src_ptr, &src_left, &dst, &dst_left) == static_cast<size_t>(-1) || src_left != 0 ||
          dst != out + 4) {
        return 0;
      }
      uint32_t cp;
      std::memcpy(&cp, out, 4);
      return static_cast<char32_t>(cp);
    };
    for (uint32_t c = 0; c < 0x100; ++c) {
      if (IsCp932LeadByte(static_cast<unsigned char>(c))) continue;
      const char b = static_cast<char>(c);
      t[c] = convert(&b, 1);
    }
    for (uint32_t lead = 0x81; lead <= 0xFC; ++lead) {
      if (!IsCp932LeadByte(static_cast<unsigned char>(lead))) continue;
      for (uint32_t trail = 0x40; trail <= 0xFC; ++trail) {
        const char pair[2] = {static_cast<char>(lead), static_cast<char>(trail)};
        t[(lead << 8) | trail] = convert(pair, 2);
      }
    }
    iconv_close(cd);
    return t;
  }();
  if (code >= table.size()) return 0;
  return table[code];
}

}  // namespace morva
