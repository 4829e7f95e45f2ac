// The table of built-in objects: each is installed for the file versions
// that have it, so later additions stay invisible to older movies.

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "swfplay/script/builtins/builtin_util.h"
#include "swfplay/script/code_page.h"

namespace morva::swfplay::script {

namespace {

struct BuiltinEntry {
  const char* name;
  int min_version;
  void (*install)(Machine& m);
};

// Function and Object come first: every other built-in uses their
// prototypes, and every function's constructor is Function.
constexpr BuiltinEntry kBuiltins[] = {
    {"Function", 5, InstallFunction},
    {"Object", 5, InstallObject},
    {"Array", 5, InstallArray},
    {"String", 5, InstallString},
    {"Number", 5, InstallNumber},
    {"Boolean", 5, InstallBoolean},
    {"Math", 5, InstallMath},
    {"global functions", 5, InstallGlobals},
    {"MovieClip", 5, InstallMovieClip},
    {"Date", 5, InstallDate},
    {"Color", 5, InstallColor},
    {"Sound", 5, InstallSound},
    // Before the objects that share its listener functions.
    {"AsBroadcaster", 5, InstallAsBroadcaster},
    {"Key", 5, InstallKey},
    {"Mouse", 5, InstallMouse},
    {"Selection", 5, InstallSelection},
    {"XML", 5, InstallXml},
    {"XMLSocket", 5, InstallXmlSocket},
    {"timers", 5, InstallTimers},
    {"Stage", 5, InstallStage},
    {"LoadVars", 5, InstallLoadVars},
    {"Error", 5, InstallError},
    {"capabilities", 5, InstallCapabilities},
    {"ContextMenuItem", 5, InstallContextMenu},
    {"later classes", 5, InstallLaterClasses},
    {"TextFormat", 5, InstallTextFormat},
    // Last: it hands out the functions the others registered.
    {"ASnative", 5, InstallAsNative},
};

}  // namespace

Value DoNothing(Machine&, const Value&, std::span<const Value>) { return Value(); }

Function* NewNativeWithPrototype(Machine& m, NativeFn fn) {
  Function* f = m.NewNative(fn);
  Object* proto = m.NewObject();
  proto->Define("constructor", Value::Obj(f), kDontEnum | kDontDelete);
  f->Define("prototype", Value::Obj(proto), kDontEnum | kDontDelete);
  return f;
}

void ShapeMembers(Machine& m, Object* o, std::string_view members) {
  size_t at = 0;
  while (at < members.size()) {
    const size_t end = std::min(members.find(' ', at), members.size());
    const std::string_view item = members.substr(at, end - at);
    at = end + 1;
    const size_t colon = item.find(':');
    if (item.empty() || colon == std::string_view::npos) continue;
    const std::string_view name = item.substr(0, colon);
    const size_t equals = item.find('=', colon);
    const std::string_view letters =
        item.substr(colon + 1, equals == std::string_view::npos ? item.npos : equals - colon - 1);
    uint16_t flags = 0;
    bool fixed = false;
    bool own_prototype = false;
    for (char c : letters) {
      switch (c) {
        case 'h': flags |= kDontEnum; break;
        case 'p': flags |= kDontDelete; break;
        case 'c': flags |= kReadOnly; break;
        case 'C': fixed = true; break;
        case 'n': flags |= kOnlyFrom6; break;
        case '9': flags |= kOnlyFrom9; break;
        case 'f': own_prototype = true; break;
        default: break;
      }
    }
    if (NamesEqual(name, "__proto__", o->fold_case())) {
      o->proto_flags = flags;
      continue;
    }
    if (Property* p = o->FindOwn(name); p != nullptr && equals == std::string_view::npos) {
      p->flags = flags;
      p->fixed = fixed;
      continue;
    }
    Value v;
    if (equals == std::string_view::npos) {
      v = Value::Obj(own_prototype ? NewNativeWithPrototype(m, DoNothing) : m.NewNative(DoNothing));
    } else {
      const std::string_view text = item.substr(equals + 1);
      const char kind = text.empty() ? 'u' : text[0];
      const std::string rest(text.substr(std::min<size_t>(1, text.size())));
      switch (kind) {
        case 't': v = Value::Bool(true); break;
        case 'f': v = Value::Bool(false); break;
        case '#': v = Value::Number(ParseDecimal(std::string_view(rest).substr(0, DecimalPrefixEnd(rest, 0)))); break;
        case '\'': v = Value::String(rest); break;
        case '[': v = Value::Obj(m.NewArray()); break;
        case '{': v = Value::Obj(m.NewObject()); break;
        case '@':
          if (const Property* p = o->FindOwn(rest)) v = p->value;
          break;
        default: break;
      }
    }
    o->Define(name, v, flags);
    o->FindOwn(name)->fixed = fixed;
  }
}

Function* InstallPlainClass(Machine& m, const char* name, std::string_view ctor_spec, std::string_view proto_spec) {
  Object* proto = m.NewObject();
  Function* ctor = m.NewNative(DoNothing);
  LinkConstructor(ctor, proto);
  ShapeMembers(m, ctor, ctor_spec);
  ShapeMembers(m, proto, proto_spec);
  m.global->Define(name, Value::Obj(ctor), kDontEnum);
  return ctor;
}

std::vector<size_t> CharStarts(const std::string& s) {
  std::vector<size_t> starts;
  starts.reserve(s.size() + 1);
  for (size_t i = 0; i < s.size(); i += CharLength(s, i)) starts.push_back(i);
  starts.push_back(s.size());
  return starts;
}

int ClampedInt(double d, int lo, int hi, int fallback) {
  if (std::isnan(d)) return fallback;
  return static_cast<int>(std::clamp(std::trunc(d), static_cast<double>(lo), static_cast<double>(hi)));
}

void Machine::InstallBuiltins() {
  object_proto = Make<Object>(ObjectClass::kObject, nullptr, fold_case_);
  function_proto = Make<Object>(ObjectClass::kObject, object_proto, fold_case_);
  global = Make<Object>(ObjectClass::kObject, object_proto, fold_case_);
  for (const BuiltinEntry& b : kBuiltins) {
    if (version_ >= b.min_version) b.install(*this);
  }
}

}  // namespace morva::swfplay::script
