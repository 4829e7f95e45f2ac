// String: methods over the text the movie holds, in the system code page.
// Positions and lengths count characters (a double-byte character is one),
// and character codes are lead * 256 + trail, as mbord gives them.

#include <algorithm>
#include <cmath>

#include "swfplay/script/builtins/builtin_util.h"
#include "swfplay/script/code_page.h"

namespace morva::swfplay::script {

namespace {

// The text a method works on. Every method goes through it once at least
// (most find its character positions), so it is paid for by its bytes here.
std::string SelfText(Machine& m, const Value& self) {
  std::string s = SelfOf(self, ObjectClass::kString) != nullptr ? self.object()->primitive.text() : m.ToString(self);
  ChargeBytes(m, s.size());
  return s;
}

// The character at position i (as text), "" past the end.
std::string CharAt(const std::string& s, const std::vector<size_t>& starts, double pos) {
  if (std::isnan(pos) || pos < 0 || pos >= static_cast<double>(starts.size() - 1)) return "";
  const size_t i = static_cast<size_t>(pos);
  return s.substr(starts[i], starts[i + 1] - starts[i]);
}

Value StringCall(Machine& m, const Value&, std::span<const Value> args) {
  return Value::String(args.empty() ? std::string() : m.ToString(args[0]));
}

Object* StringConstruct(Machine& m, Object* proto, std::span<const Value> args) {
  Object* o = m.Make<Object>(ObjectClass::kString, proto, m.object_proto->fold_case());
  o->primitive = Value::String(args.empty() ? std::string() : m.ToString(args[0]));
  ChargeBytes(m, o->primitive.text().size());
  // A String object holds its length as a member of its own.
  o->Define("length", Value::Number(static_cast<double>(CharStarts(o->primitive.text()).size() - 1)),
            kDontEnum | kDontDelete);
  return o;
}

// On an object that wraps no text (String.prototype itself) it gives that
// object's kind rather than asking the object's toString, which may be this.
Value StringToString(Machine& m, const Value& self, std::span<const Value>) {
  if (Object* o = self.object(); o != nullptr && o->cls() != ObjectClass::kString) {
    return Value::String(o->DefaultString());
  }
  return Value::String(SelfText(m, self));
}

// valueOf, though, gives any other object's text as its toString makes it.
Value StringValueOf(Machine& m, const Value& self, std::span<const Value>) { return Value::String(SelfText(m, self)); }

Value StringCharAt(Machine& m, const Value& self, std::span<const Value> args) {
  const std::string s = SelfText(m, self);
  return Value::String(CharAt(s, CharStarts(s), ToInteger(ArgNumber(m, args, 0))));
}

Value StringCharCodeAt(Machine& m, const Value& self, std::span<const Value> args) {
  const std::string s = SelfText(m, self);
  const double pos = ToInteger(ArgNumber(m, args, 0));
  if (pos < 0) return Value::Number(NAN);
  // Past the end the player reads the text's terminating zero.
  const std::string c = CharAt(s, CharStarts(s), pos);
  if (c.empty()) return Value::Number(0);
  int v = static_cast<unsigned char>(c[0]);
  if (c.size() == 2) v = v * 256 + static_cast<unsigned char>(c[1]);
  return Value::Number(v);
}

Value StringConcat(Machine& m, const Value& self, std::span<const Value> args) {
  TextBuilder out(m);
  out.Append(SelfText(m, self));
  for (size_t i = 0; i < args.size() && out.open(); ++i) out.Append(m.ToString(args[i]));
  return Value::String(out.Take());
}

// Byte offset of a character position, clamped to the text.
size_t ByteAt(const std::vector<size_t>& starts, double pos) {
  if (std::isnan(pos) || pos <= 0) return 0;
  if (pos >= static_cast<double>(starts.size() - 1)) return starts.back();
  return starts[static_cast<size_t>(pos)];
}

Value StringIndexOf(Machine& m, const Value& self, std::span<const Value> args) {
  const std::string s = SelfText(m, self);
  const std::string needle = ArgString(m, args, 0);
  const auto starts = CharStarts(s);
  const size_t from = args.size() > 1 ? ByteAt(starts, ToInteger(ArgNumber(m, args, 1))) : 0;
  for (size_t k = 0; k + 1 < starts.size() || (needle.empty() && k < starts.size()); ++k) {
    if (starts[k] < from) continue;
    if (s.compare(starts[k], needle.size(), needle) == 0) return Value::Number(static_cast<double>(k));
  }
  return Value::Number(-1);
}

Value StringLastIndexOf(Machine& m, const Value& self, std::span<const Value> args) {
  const std::string s = SelfText(m, self);
  const std::string needle = ArgString(m, args, 0);
  const auto starts = CharStarts(s);
  double limit = static_cast<double>(starts.size());
  if (args.size() > 1) {
    const double d = ArgNumber(m, args, 1);
    if (!std::isnan(d)) limit = ToInteger(d);
  }
  for (size_t k = starts.size(); k > 0;) {
    --k;
    if (static_cast<double>(k) > limit) continue;
    if (k + 1 == starts.size() && !needle.empty()) continue;
    if (s.compare(starts[k], needle.size(), needle) == 0) return Value::Number(static_cast<double>(k));
  }
  return Value::Number(-1);
}

Value StringSlice(Machine& m, const Value& self, std::span<const Value> args) {
  // With nothing to cut at, the player gives nothing back.
  if (args.empty()) return Value::Undefined();
  const std::string s = SelfText(m, self);
  const auto starts = CharStarts(s);
  const double n = static_cast<double>(starts.size() - 1);
  auto rel = [&](double d) {
    d = ToInteger(d);
    return d < 0 ? std::max(0.0, n + d) : std::min(d, n);
  };
  const double a = rel(ArgNumber(m, args, 0));
  const double b = args.size() < 2 || args[1].IsUndefined() ? n : rel(ArgNumber(m, args, 1));
  if (a >= b) return Value::String("");
  return Value::String(s.substr(ByteAt(starts, a), ByteAt(starts, b) - ByteAt(starts, a)));
}

Value StringSubstring(Machine& m, const Value& self, std::span<const Value> args) {
  const std::string s = SelfText(m, self);
  const auto starts = CharStarts(s);
  const double n = static_cast<double>(starts.size() - 1);
  auto clamp = [&](double d) { return std::clamp(ToInteger(d), 0.0, n); };
  double a = args.empty() ? 0 : clamp(ArgNumber(m, args, 0));
  // A start at or past the end gives nothing, even with an end before it.
  if (a >= n) return Value::String("");
  double b = args.size() < 2 || args[1].IsUndefined() ? n : clamp(ArgNumber(m, args, 1));
  if (a > b) std::swap(a, b);
  return Value::String(s.substr(ByteAt(starts, a), ByteAt(starts, b) - ByteAt(starts, a)));
}

Value StringSubstr(Machine& m, const Value& self, std::span<const Value> args) {
  const std::string s = SelfText(m, self);
  const auto starts = CharStarts(s);
  const double n = static_cast<double>(starts.size() - 1);
  double a = args.empty() ? 0 : ToInteger(ArgNumber(m, args, 0));
  if (a < 0) a = std::max(0.0, n + a);
  a = std::min(a, n);
  double len = args.size() < 2 || args[1].IsUndefined() ? n - a : ToInteger(ArgNumber(m, args, 1));
  // A negative length counts back from the length of the text, and gives
  // nothing when the piece would then reach the end.
  if (len < 0) {
    len += n;
    if (a + len >= n) len = 0;
  }
  len = std::clamp(len, 0.0, n - a);
  return Value::String(s.substr(ByteAt(starts, a), ByteAt(starts, a + len) - ByteAt(starts, a)));
}

Value StringSplit(Machine& m, const Value& self, std::span<const Value> args) {
  const std::string s = SelfText(m, self);
  ArrayObject* out = m.NewArray();
  auto whole = [&] {
    out->items.push_back(Value::String(s));
    return Value::Obj(out);
  };
  const bool limited = args.size() > 1 && !args[1].IsUndefined();
  if (args.empty() || (args[0].IsUndefined() && !limited)) return whole();
  // With a limit, an undefined separator splits at commas, and any other
  // is converted twice: an empty one first gives the whole text, whatever
  // the limit.
  std::string sep = ",";
  if (!args[0].IsUndefined()) {
    sep = m.ToString(args[0]);
    if (sep.empty()) return whole();
    if (limited) sep = m.ToString(args[0]);
  }
  size_t limit = kMaxArrayLength;
  if (limited) {
    // A limit of zero or below gives no parts at all.
    const double n = ToInteger(ArgNumber(m, args, 1));
    if (n <= 0) return Value::Obj(out);
    limit = static_cast<size_t>(std::min(n, double(kMaxArrayLength)));
  }
  // Only a separator of one character splits; a longer one leaves the whole
  // text as the one part.
  if (sep.empty() || CharLength(sep, 0) != sep.size()) return whole();
  size_t at = 0;
  while (out->items.size() < limit && out->items.size() < kMaxArrayLength && m.Charge(1)) {
    const size_t found = FindText(std::string_view(s).substr(at), sep);
    if (found == std::string_view::npos) {
      out->items.push_back(Value::String(s.substr(at)));
      break;
    }
    out->items.push_back(Value::String(s.substr(at, found)));
    ChargeBytes(m, found);
    at += found + sep.size();
  }
  return Value::Obj(out);
}

Value ChangeCase(Machine& m, const Value& self, bool upper) {
  return Value::String(ChangeTextCase(SelfText(m, self), upper));
}

Value StringToUpperCase(Machine& m, const Value& self, std::span<const Value>) { return ChangeCase(m, self, true); }
Value StringToLowerCase(Machine& m, const Value& self, std::span<const Value>) { return ChangeCase(m, self, false); }

Value StringFromCharCode(Machine& m, const Value&, std::span<const Value> args) {
  std::string s;
  // Codes count modulo 65536; a zero byte ends the text made.
  for (const Value& v : args) {
    const uint32_t code = ToUint32(m.ToNumber(v)) & 0xFFFF;
    if (code > 0xFF) s.push_back(static_cast<char>(code >> 8));
    s.push_back(static_cast<char>(code & 0xFF));
  }
  return Value::String(CutAtZero(std::move(s)));
}

}  // namespace

void InstallString(Machine& m) {
  m.string_proto = m.Make<Object>(ObjectClass::kObject, m.object_proto, m.object_proto->fold_case());
  Function* ctor = m.NewNative(StringCall, StringConstruct);
  LinkConstructor(ctor, m.string_proto);
  struct {
    const char* name;
    NativeFn fn;
  } const methods[] = {
      {"toString", StringToString},       {"valueOf", StringValueOf}, {"charAt", StringCharAt},
      {"charCodeAt", StringCharCodeAt},   {"concat", StringConcat},   {"indexOf", StringIndexOf},
      {"lastIndexOf", StringLastIndexOf}, {"slice", StringSlice},     {"substring", StringSubstring},
      {"substr", StringSubstr},           {"split", StringSplit},     {"toUpperCase", StringToUpperCase},
      {"toLowerCase", StringToLowerCase},
  };
  for (const auto& method : methods) m.DefineMethod(m.string_proto, method.name, method.fn);
  m.DefineMethod(ctor, "fromCharCode", StringFromCharCode);
  m.global->Define("String", Value::Obj(ctor), kDontEnum);
}

}  // namespace morva::swfplay::script
