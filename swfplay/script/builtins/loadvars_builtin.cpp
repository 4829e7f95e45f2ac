// LoadVars: name=value pairs in URL form. A SWF 5 movie sees the
// constructor but none of its methods; the decoding function is still
// reached by number.

#include "swfplay/script/builtins/builtin_util.h"

namespace morva::swfplay::script {

namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// %XX sequences become their bytes; everything else stays as it is.
std::string PercentDecode(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '%' && i + 2 < s.size() && HexDigit(s[i + 1]) >= 0 && HexDigit(s[i + 2]) >= 0) {
      out.push_back(static_cast<char>(HexDigit(s[i + 1]) * 16 + HexDigit(s[i + 2])));
      i += 2;
    } else {
      out.push_back(s[i]);
    }
  }
  return out;
}

// decode("a=b&c"): each pair becomes a property of `this` (a name alone gets
// ""; pairs without a name are skipped). Without text it answers false; a
// movie clip is not decoded into.
Value Decode(Machine& m, const Value& self, std::span<const Value> args) {
  Object* o = self.object();
  if (o == nullptr || o->cls() == ObjectClass::kClip) return Value();
  if (args.empty()) return Value::Bool(false);
  const std::string text = m.ToString(args[0]);
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('&', start);
    if (end == std::string::npos) end = text.size();
    const std::string_view pair(text.data() + start, end - start);
    const size_t eq = pair.find('=');
    const std::string name = PercentDecode(pair.substr(0, eq));
    if (!name.empty()) {
      m.Put(o, name, Value::String(eq == std::string_view::npos ? std::string() : PercentDecode(pair.substr(eq + 1))));
    }
    if (!m.Charge(1)) break;
    start = end + 1;
  }
  return Value();
}

Value LoadVarsCall(Machine&, const Value&, std::span<const Value>) { return Value(); }

}  // namespace

void InstallLoadVars(Machine& m) {
  Object* proto = m.NewObject();
  // Everything LoadVars has came with version 6, even the link to Object.
  proto->proto_flags |= kOnlyFrom6;
  Function* decode = m.NewNative(Decode);
  proto->Define("decode", Value::Obj(decode), kDontEnum | kDontDelete | kOnlyFrom6);
  m.AddNative(301, 3, Decode);
  Function* ctor = m.NewNative(LoadVarsCall);
  LinkConstructor(ctor, proto);
  m.global->Define("LoadVars", Value::Obj(ctor), kDontEnum);
}

}  // namespace morva::swfplay::script
