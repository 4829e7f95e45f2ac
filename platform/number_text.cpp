#include "platform/number_text.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <limits>
#include <system_error>

namespace morva {
namespace {

bool IsCSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

bool IsHexDigit(char c) { return (c >= '0' && c <= '9') || ((c | 0x20) >= 'a' && (c | 0x20) <= 'f'); }

// Whether a number that from_chars found out of range is too large rather
// than too small: the place of its first non-zero digit, in digits of its
// base, plus its exponent (binary for hexadecimal). Out of range means this
// is hundreds away from zero, so its sign decides.
bool TooLarge(const char* first, const char* last, bool hex) {
  long long place = 0;
  bool seen_digit = false;
  bool after_point = false;
  const char* p = first;
  for (; p != last; ++p) {
    const char c = *p;
    if (c == '.') {
      after_point = true;
      continue;
    }
    if (!(hex ? IsHexDigit(c) : (c >= '0' && c <= '9'))) break;
    if (!seen_digit && c == '0') {
      if (after_point) --place;
      continue;
    }
    seen_digit = true;
    if (!after_point) ++place;
  }
  long long exponent = 0;
  if (p != last && ((*p | 0x20) == (hex ? 'p' : 'e'))) {
    ++p;
    const bool negative = p != last && *p == '-';
    if (p != last && (*p == '-' || *p == '+')) ++p;
    for (; p != last && *p >= '0' && *p <= '9'; ++p) exponent = std::min(exponent * 10 + (*p - '0'), 1LL << 40);
    if (negative) exponent = -exponent;
  }
  return (hex ? place * 4 : place) + exponent > 0;
}

template <typename T>
std::optional<T> ReadLeading(std::string_view text, size_t* used) {
  const char* const begin = text.data();
  const char* const end = begin + text.size();
  const char* first = begin;
  while (first != end && IsCSpace(*first)) ++first;
  bool negative = false;
  if (first != end && (*first == '+' || *first == '-')) {
    negative = *first == '-';
    ++first;
  }
  // The sign is read here (from_chars takes no "+"), so a second one, as in
  // "--1", is no number, as for strtod.
  if (first == end || *first == '+' || *first == '-') return std::nullopt;
  T value{};
  std::from_chars_result read{first, std::errc::invalid_argument};
  bool hex = false;
  // "0x" needs a hexadecimal digit after it (a point may come first);
  // otherwise strtod reads the "0" alone.
  if (end - first > 2 && first[0] == '0' && (first[1] | 0x20) == 'x' &&
      (IsHexDigit(first[2]) || (first[2] == '.' && end - first > 3 && IsHexDigit(first[3])))) {
    read = std::from_chars(first + 2, end, value, std::chars_format::hex);
    hex = read.ec != std::errc::invalid_argument;
  }
  if (!hex) read = std::from_chars(first, end, value, std::chars_format::general);
  if (read.ec == std::errc::invalid_argument) return std::nullopt;
  if (read.ec == std::errc::result_out_of_range) {
    value = TooLarge(hex ? first + 2 : first, read.ptr, hex) ? std::numeric_limits<T>::infinity() : T(0);
  }
  if (used != nullptr) *used = static_cast<size_t>(read.ptr - begin);
  return negative ? -value : value;
}

template <typename... Args>
std::string ToChars(double value, Args... format) {
  // 309 digits before the point for the largest double, a sign, the point
  // and at most 100 decimals.
  std::array<char, 420> buffer;
  const auto written = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, format...);
  if (written.ec != std::errc()) return std::string();
  return std::string(buffer.data(), written.ptr);
}

}  // namespace

std::optional<double> ReadLeadingDouble(std::string_view text, size_t* used) { return ReadLeading<double>(text, used); }

std::optional<float> ReadLeadingFloat(std::string_view text, size_t* used) { return ReadLeading<float>(text, used); }

std::string FormatFixedNumber(double value, int decimals) {
  return ToChars(value, std::chars_format::fixed, std::clamp(decimals, 0, 100));
}

std::string FormatGeneralNumber(double value, int precision) {
  return ToChars(value, std::chars_format::general, std::clamp(precision, 1, 100));
}

}  // namespace morva
