#include "swfplay/script/value.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>

#include "platform/number_text.h"
#include "swfplay/script/object.h"

namespace morva::swfplay::script {

namespace {

const std::string& EmptyText() {
  static const std::string empty;
  return empty;
}

thread_local HeapMeter* t_text_meter = nullptr;

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

}  // namespace

double Value::FreshNaN() {
  static std::atomic<uint64_t> made{0};
  const uint64_t id = (made.fetch_add(1, std::memory_order_relaxed) + 1) & 0x7FFFFFFFFFFFFull;
  return std::bit_cast<double>(0x7FF8000000000000ull | id);
}

bool Value::IsSameNaN(const Value& o) const {
  return kind_ == Kind::kNumber && o.kind_ == Kind::kNumber && std::isnan(number_) && std::isnan(o.number_) &&
         std::bit_cast<uint64_t>(number_) == std::bit_cast<uint64_t>(o.number_);
}

TextMeterScope::TextMeterScope(HeapMeter* meter) : previous_(t_text_meter) { t_text_meter = meter; }

TextMeterScope::~TextMeterScope() { t_text_meter = previous_; }

Value Value::String(std::string s) {
  if (s.size() > kMaxStringBytes) s.resize(kMaxStringBytes);
  if (t_text_meter != nullptr) t_text_meter->cells += s.size() / kCellBytes;
  Value v;
  v.kind_ = Kind::kString;
  v.text_ = std::make_shared<const std::string>(std::move(s));
  return v;
}

const std::string& Value::text() const { return text_ ? *text_ : EmptyText(); }

double Value::ToNumber(int version) const {
  switch (kind_) {
    case Kind::kNumber:
    case Kind::kBool: return number_;
    case Kind::kString: return StringToNumber(text(), version);
    case Kind::kUndefined:
      // Players before version 7 read undefined as 0 in arithmetic.
      return version >= 7 ? NAN : 0;
    case Kind::kNull: return 0;
    case Kind::kObject: return NAN;
  }
  return 0;
}

bool Value::ToBoolean(int version) const {
  switch (kind_) {
    case Kind::kNumber: return number_ != 0 && !std::isnan(number_);
    case Kind::kBool: return number_ != 0;
    case Kind::kString:
      // Text is true by its number before version 7 ("0" and "abc" are
      // false, "1" is true); from 7 on every non-empty text is true.
      if (version >= 7) return !text().empty();
      {
        const double n = StringToNumber(text(), version);
        return n != 0 && !std::isnan(n);
      }
    case Kind::kObject: return true;
    default: return false;
  }
}

std::string Value::ToString(int version) const {
  switch (kind_) {
    case Kind::kString: return text();
    case Kind::kNumber: return NumberToString(number_);
    case Kind::kBool: return number_ != 0 ? "true" : "false";
    case Kind::kNull: return "null";
    // Players before version 7 write undefined as empty text, in
    // concatenation and in trace alike.
    case Kind::kUndefined: return version >= 7 ? "undefined" : "";
    case Kind::kObject: return object_->DefaultString();
  }
  return "";
}

std::string Value::ToString() const {
  if (kind_ == Kind::kUndefined) return "";
  return ToString(5);
}

bool Value::StrictEquals(const Value& o) const {
  if (kind_ != o.kind_) return false;
  switch (kind_) {
    case Kind::kUndefined:
    case Kind::kNull: return true;
    case Kind::kBool:
    case Kind::kNumber: return number_ == o.number_;
    case Kind::kString: return text_ == o.text_ || text() == o.text();
    case Kind::kObject: return object_ == o.object_;
  }
  return false;
}

std::string NumberToString(double n) {
  if (std::isnan(n)) return "NaN";
  if (std::isinf(n)) return n > 0 ? "Infinity" : "-Infinity";
  if (n == 0) return "0";  // also -0
  // Whole numbers below 1e15 print exactly; the fast path matters, since
  // most numbers a movie prints are small integers.
  if (std::abs(n) < 1e15 && n == std::trunc(n)) {
    char buf[24];
    const auto end = std::to_chars(buf, buf + sizeof buf, static_cast<int64_t>(n)).ptr;
    return std::string(buf, end);
  }
  // Round the exact decimal digits of the double to 15 significant digits,
  // halves upward (a player does not round halves to even), then choose the
  // plain or the exponent form by the decimal exponent of the rounded number.
  // to_chars writes as the C locale does, whatever the user's locale is.
  char digits[64];
  const char* end = std::to_chars(digits, digits + sizeof digits, std::abs(n), std::chars_format::scientific, 30).ptr;
  const char* e = std::find(static_cast<const char*>(digits), end, 'e');
  int exponent = 0;
  std::from_chars(e + (e[1] == '+' ? 2 : 1), end, exponent);
  std::string mantissa;
  for (const char* p = digits; p < e; ++p) {
    if (*p != '.') mantissa.push_back(*p);
  }
  const bool round_up = mantissa[15] >= '5';
  mantissa.resize(15);
  if (round_up) {
    int i = 14;
    while (i >= 0 && mantissa[i] == '9') mantissa[i--] = '0';
    if (i >= 0) {
      ++mantissa[i];
    } else {
      mantissa.insert(mantissa.begin(), '1');
      mantissa.pop_back();
      ++exponent;
    }
  }
  while (mantissa.size() > 1 && mantissa.back() == '0') mantissa.pop_back();
  std::string out = n < 0 ? "-" : "";
  if (exponent >= 15 || exponent < -5) {
    out += mantissa[0];
    if (mantissa.size() > 1) {
      out += '.';
      out += mantissa.substr(1);
    }
    return out + (exponent < 0 ? "e-" : "e+") + std::to_string(std::abs(exponent));
  }
  if (exponent < 0) {
    out += "0.";
    out.append(static_cast<size_t>(-exponent - 1), '0');
    return out + mantissa;
  }
  const size_t whole = static_cast<size_t>(exponent) + 1;
  if (mantissa.size() <= whole) {
    out += mantissa;
    out.append(whole - mantissa.size(), '0');
    return out;
  }
  out += mantissa.substr(0, whole);
  out += '.';
  return out + mantissa.substr(whole);
}

size_t DecimalPrefixEnd(std::string_view s, size_t from) {
  size_t k = from;
  if (k < s.size() && (s[k] == '-' || s[k] == '+')) ++k;
  bool digits = false;
  while (k < s.size() && s[k] >= '0' && s[k] <= '9') ++k, digits = true;
  if (k < s.size() && s[k] == '.') {
    ++k;
    while (k < s.size() && s[k] >= '0' && s[k] <= '9') ++k, digits = true;
  }
  if (!digits) return from;
  if (k < s.size() && (s[k] == 'e' || s[k] == 'E')) {
    size_t e = k + 1;
    if (e < s.size() && (s[e] == '+' || s[e] == '-')) ++e;
    if (e < s.size() && s[e] >= '0' && s[e] <= '9') {
      while (e < s.size() && s[e] >= '0' && s[e] <= '9') ++e;
      k = e;
    }
  }
  return k;
}

double ParseDecimal(std::string_view s) {
  // The form was checked by DecimalPrefixEnd; the reading itself, with its
  // overflow to infinity and underflow to zero, is the programs' own.
  return morva::ReadLeadingDouble(s).value_or(0.0);
}

double StringToNumber(std::string_view s, int version) {
  if (version < 5) {
    // The leading number of the text, 0 when it has none (nor does
    // hexadecimal, "inf" or "nan" count as one in SWF 4).
    size_t b = 0;
    while (b < s.size() && IsBlank(s[b])) ++b;
    const size_t digits = b + (b < s.size() && (s[b] == '-' || s[b] == '+') ? 1 : 0);
    auto hex_digit_at = [&](size_t k) {
      return k < s.size() &&
             ((s[k] >= '0' && s[k] <= '9') || (s[k] >= 'a' && s[k] <= 'f') || (s[k] >= 'A' && s[k] <= 'F'));
    };
    if (digits + 1 < s.size() && s[digits] == '0' && (s[digits + 1] == 'x' || s[digits + 1] == 'X') &&
        (hex_digit_at(digits + 2) || (digits + 2 < s.size() && s[digits + 2] == '.' && hex_digit_at(digits + 3)))) {
      return 0;
    }
    const size_t end = DecimalPrefixEnd(s, b);
    return end == b ? 0 : ParseDecimal(s.substr(b, end - b));
  }
  size_t b = 0, e = s.size();
  while (b < e && IsBlank(s[b])) ++b;
  while (e > b && IsBlank(s[e - 1])) --e;
  if (b == e) return NAN;  // an empty text is no number in a player
  const std::string_view t = s.substr(b, e - b);
  bool negative = false;
  size_t i = 0;
  if (t[0] == '-' || t[0] == '+') {
    negative = t[0] == '-';
    i = 1;
  }
  // Version 5 players read neither hexadecimal nor "Infinity" here.
  if (version >= 6 && t.size() - i > 2 && t[i] == '0' && (t[i + 1] == 'x' || t[i + 1] == 'X')) {
    double v = 0;
    for (size_t k = i + 2; k < t.size(); ++k) {
      const char c = t[k];
      int d;
      if (c >= '0' && c <= '9') {
        d = c - '0';
      } else if (c >= 'a' && c <= 'f') {
        d = c - 'a' + 10;
      } else if (c >= 'A' && c <= 'F') {
        d = c - 'A' + 10;
      } else {
        return NAN;
      }
      v = v * 16 + d;
    }
    return negative ? -v : v;
  }
  if (version >= 6 && t.substr(i) == "Infinity") return negative ? -INFINITY : INFINITY;
  // Only decimal digits, one point and an exponent: no "nan", "inf" or
  // hexadecimal floats.
  if (DecimalPrefixEnd(t, 0) != t.size()) return NAN;
  return ParseDecimal(t);
}

int32_t ToInt32(double d) { return static_cast<int32_t>(ToUint32(d)); }

uint32_t ToUint32(double d) {
  if (!std::isfinite(d)) return 0;
  const double t = std::trunc(d);
  const double m = std::fmod(t, 4294967296.0);
  return static_cast<uint32_t>(static_cast<int64_t>(m < 0 ? m + 4294967296.0 : m));
}

double ToInteger(double d) {
  if (std::isnan(d)) return 0;
  if (std::isinf(d)) return d;
  return std::trunc(d);
}

const char* TypeOfName(const Value& v) {
  switch (v.kind()) {
    case Value::Kind::kUndefined: return "undefined";
    case Value::Kind::kNull: return "null";
    case Value::Kind::kBool: return "boolean";
    case Value::Kind::kNumber: return "number";
    case Value::Kind::kString: return "string";
    case Value::Kind::kObject: return v.object()->TypeOf();
  }
  return "undefined";
}

}  // namespace morva::swfplay::script
