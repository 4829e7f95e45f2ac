// The global functions of a SWF 5 movie: number parsing and tests, URL
// escaping, the player's clock, version and chance, the SWF 4 text
// functions in their function form, and ASSetPropFlags.

#include <cmath>

#include "swfplay/script/builtins/builtin_util.h"
#include "swfplay/script/code_page.h"

namespace morva::swfplay::script {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

int DigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'z') return c - 'a' + 10;
  if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
  return 99;
}

// The prefixes are looked for in the text as it stands: "0x" only at its
// very start (a sign may follow it, and a sign before it gives NaN); with no
// radix given, a text of octal digits led by a zero, or by a sign and a zero,
// reads as octal. After leading blanks both are plain digits.
Value ParseInt(Machine& m, const Value&, std::span<const Value> args) {
  if (args.empty()) return Value();  // called with nothing to read
  const std::string s = ArgString(m, args, 0);
  int radix = args.size() > 1 && !args[1].IsUndefined() ? ClampedInt(m.ToNumber(args[1]), 0, 37, 0) : 0;
  if (radix != 0 && (radix < 2 || radix > 36)) return Value::Number(NAN);
  auto sign = [&](size_t k) { return k < s.size() && (s[k] == '-' || s[k] == '+'); };
  auto hex_at = [&](size_t k) { return k + 1 < s.size() && s[k] == '0' && (s[k + 1] == 'x' || s[k + 1] == 'X'); };
  size_t i = 0;
  bool negative = false;
  if (hex_at(0)) {
    i = 2;
    if (radix == 0) radix = 16;
    if (sign(i)) negative = s[i++] == '-';
  } else if (sign(0) && hex_at(1)) {
    return Value::Number(NAN);
  } else {
    if (radix == 0) {
      const size_t zero = sign(0) ? 1 : 0;
      const bool octal = zero + 1 < s.size() && s[zero] == '0' &&
                         s.find_first_not_of("01234567", zero) == std::string::npos;
      radix = octal ? 8 : 10;
    }
    while (i < s.size() && IsBlank(s[i])) ++i;
    if (sign(i)) negative = s[i++] == '-';
  }
  double v = 0;
  size_t digits = 0;
  for (; i < s.size() && DigitValue(s[i]) < radix; ++i, ++digits) v = v * radix + DigitValue(s[i]);
  if (digits == 0) return Value::Number(NAN);
  return Value::Number(negative ? -v : v);
}

Value ParseFloat(Machine& m, const Value&, std::span<const Value> args) {
  if (args.empty()) return Value();  // called with nothing to read
  const std::string s = ArgString(m, args, 0);
  size_t i = 0;
  while (i < s.size() && IsBlank(s[i])) ++i;
  // The longest prefix that is a decimal number.
  size_t k = i;
  if (k < s.size() && (s[k] == '-' || s[k] == '+')) ++k;
  // Version 5 players read no "Infinity" here.
  if (m.version() >= 6 && s.compare(k, 8, "Infinity") == 0) return Value::Number(s[i] == '-' ? -INFINITY : INFINITY);
  const size_t end = DecimalPrefixEnd(s, i);
  if (end == i) return Value::Number(NAN);
  return Value::Number(ParseDecimal(std::string_view(s).substr(i, end - i)));
}

Value IsNaN(Machine& m, const Value&, std::span<const Value> args) {
  return Value::Bool(std::isnan(ArgNumber(m, args, 0)));
}

Value IsFinite(Machine& m, const Value&, std::span<const Value> args) {
  return Value::Bool(std::isfinite(ArgNumber(m, args, 0)));
}

// Every byte but letters and digits becomes %XX (Shift-JIS bytes one by one).
Value Escape(Machine& m, const Value&, std::span<const Value> args) {
  const std::string s = ArgString(m, args, 0);
  static constexpr char kHex[] = "0123456789ABCDEF";
  TextBuilder out(m);
  for (size_t i = 0; i < s.size() && out.open(); ++i) {
    const auto c = static_cast<unsigned char>(s[i]);
    if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) {
      out.Append(static_cast<char>(c));
    } else {
      const char code[3] = {'%', kHex[c >> 4], kHex[c & 15]};
      out.Append(std::string_view(code, 3));
    }
  }
  return Value::String(out.Take());
}

// %XX gives the byte XX and + a space. A % whose next character is no hex
// digit drops the two; one whose second is no hex digit drops all three; one cut
// short by the end of the text ends it. Nothing decoded at all (an empty
// text, a missing argument) gives undefined; a zero byte ends the text.
Value Unescape(Machine& m, const Value&, std::span<const Value> args) {
  const std::string s = ArgString(m, args, 0);
  ChargeBytes(m, s.size());
  std::string out;
  for (size_t i = 0; i < s.size();) {
    const char c = s[i++];
    if (c == '+') {
      out.push_back(' ');
    } else if (c != '%') {
      out.push_back(c);
    } else {
      // What is skipped is a whole character, double-byte ones included.
      if (i >= s.size()) break;
      const int high = DigitValue(s[i]);
      i += CharLength(s, i);
      if (high >= 16) continue;
      if (i >= s.size()) break;
      const int low = DigitValue(s[i]);
      i += CharLength(s, i);
      if (low >= 16) continue;
      out.push_back(static_cast<char>(high * 16 + low));
    }
  }
  if (out.empty()) return Value();
  return Value::String(CutAtZero(std::move(out)));
}

Value GetTimer(Machine& m, const Value&, std::span<const Value>) { return Value::Number(m.Milliseconds()); }

// The engine stands in for the Windows control of a SWF 5 player.
Value GetVersion(Machine&, const Value&, std::span<const Value>) { return Value::String(std::string(kPlayerVersion)); }

Value RandomFn(Machine& m, const Value&, std::span<const Value> args) {
  return Value::Number(m.RandomBelow(ClampedInt(ArgNumber(m, args, 0), 0, 2147483647, 0)));
}

Value IntFn(Machine& m, const Value&, std::span<const Value> args) {
  const double d = ArgNumber(m, args, 0);
  return Value::Number(std::isfinite(d) ? std::trunc(d) : 0);
}

Value Chr(Machine& m, const Value&, std::span<const Value> args) {
  return Value::String(ByteCharText(ToUint32(ArgNumber(m, args, 0))));
}

Value Ord(Machine& m, const Value&, std::span<const Value> args) {
  return Value::Number(FirstCharCode(ArgString(m, args, 0), false));
}

Value MbChr(Machine& m, const Value&, std::span<const Value> args) {
  return Value::String(CodeCharText(ToUint32(ArgNumber(m, args, 0))));
}

Value MbOrd(Machine& m, const Value&, std::span<const Value> args) {
  return Value::Number(FirstCharCode(ArgString(m, args, 0), true));
}

Value Length(Machine& m, const Value&, std::span<const Value> args) {
  return Value::Number(static_cast<double>(ArgString(m, args, 0).size()));
}

Value MbLength(Machine& m, const Value&, std::span<const Value> args) {
  return Value::Number(static_cast<double>(CharStarts(ArgString(m, args, 0)).size() - 1));
}

// substring(text, index, count) of SWF 4: positions from 1, bytes or characters.
Value Extract(Machine& m, std::span<const Value> args, bool by_char) {
  const std::string s = ArgString(m, args, 0);
  ChargeBytes(m, s.size());
  const double index = ArgNumber(m, args, 1);
  const double count = ArgNumber(m, args, 2);
  std::vector<size_t> starts;
  if (by_char) {
    starts = CharStarts(s);
  } else {
    for (size_t i = 0; i <= s.size(); ++i) starts.push_back(i);
  }
  const double first = std::clamp(std::isfinite(index) ? index - 1 : 0.0, 0.0, double(starts.size() - 1));
  double n = std::isfinite(count) ? count : 0;
  if (n < 0) n = double(starts.size());
  const size_t b = static_cast<size_t>(first);
  const size_t e = static_cast<size_t>(std::min(first + std::floor(n), double(starts.size() - 1)));
  return Value::String(s.substr(starts[b], starts[std::max(b, e)] - starts[b]));
}

Value Substring(Machine& m, const Value&, std::span<const Value> args) { return Extract(m, args, false); }
Value MbSubstring(Machine& m, const Value&, std::span<const Value> args) { return Extract(m, args, true); }

// ASSetPropFlags(object, names, set, clear): names as "a,b", an array, or
// null for every member; each member's attributes become (old & ~clear) | set.
Value AsSetPropFlags(Machine& m, const Value&, std::span<const Value> args) {
  Object* o = Machine::Arg(args, 0).object();
  if (o == nullptr) return Value();
  const Value& names = Machine::Arg(args, 1);
  const auto set = static_cast<uint16_t>(ToInt32(ArgNumber(m, args, 2)));
  const auto clear = static_cast<uint16_t>(args.size() > 3 ? ToInt32(ArgNumber(m, args, 3)) : 0);
  auto apply = [&](uint16_t& flags) { flags = static_cast<uint16_t>((flags & ~clear) | set); };
  if (names.IsNullish()) {
    for (Property& p : o->properties()) apply(p.flags);
    apply(o->proto_flags);
    return Value();
  }
  std::vector<std::string> list;
  if (ArrayObject* a = SelfArray(names)) {
    for (const Value& v : a->items) list.push_back(m.ToString(v));
  } else {
    const std::string s = m.ToString(names);
    size_t start = 0;
    while (start <= s.size()) {
      size_t comma = s.find(',', start);
      if (comma == std::string::npos) comma = s.size();
      list.push_back(s.substr(start, comma - start));
      start = comma + 1;
    }
  }
  for (const std::string& n : list) {
    if (NamesEqual(n, "__proto__", o->fold_case())) {
      apply(o->proto_flags);
    } else if (Property* p = o->FindOwn(n)) {
      apply(p->flags);
    }
  }
  return Value();
}

Value UpdateAfterEvent(Machine&, const Value&, std::span<const Value>) { return Value(); }

// trace(value) called as a function prints as the Trace action does.
Value TraceFn(Machine& m, const Value&, std::span<const Value> args) {
  const Value& v = Machine::Arg(args, 0);
  m.TraceLine(v.IsUndefined() ? "undefined" : m.ToString(v));
  return Value();
}

}  // namespace

void InstallGlobals(Machine& m) {
  struct {
    const char* name;
    NativeFn fn;
  } const functions[] = {
      {"parseInt", ParseInt},
      {"parseFloat", ParseFloat},
      {"isNaN", IsNaN},
      {"isFinite", IsFinite},
      {"escape", Escape},
      {"unescape", Unescape},
      {"getTimer", GetTimer},
      {"getVersion", GetVersion},
      {"random", RandomFn},
      {"int", IntFn},
      {"chr", Chr},
      {"ord", Ord},
      {"mbchr", MbChr},
      {"mbord", MbOrd},
      {"length", Length},
      {"mblength", MbLength},
      {"substring", Substring},
      {"mbsubstring", MbSubstring},
      {"ASSetPropFlags", AsSetPropFlags},
      {"updateAfterEvent", UpdateAfterEvent},
      {"trace", TraceFn},
      {"showRedrawRegions", DoNothing},
  };
  for (const auto& fn : functions) m.DefineMethod(m.global, fn.name, fn.fn);
  m.global->Define("enableDebugConsole", Value::Obj(NewBareNative(m, DoNothing)), kDontEnum | kDontDelete);
  // Sets up error classes by name in a later version's global space; a
  // version 5 movie sees none of them.
  ShapeMembers(m, m.global, "AsSetupError:hpf");
  m.AddNative(100, 0, Escape);
  m.AddNative(100, 1, Unescape);
  m.global->Define("NaN", Value::Number(NAN), kDontEnum | kDontDelete | kReadOnly);
  m.global->Define("Infinity", Value::Number(INFINITY), kDontEnum | kDontDelete | kReadOnly);
}

}  // namespace morva::swfplay::script
