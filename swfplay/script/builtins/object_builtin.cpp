// Object: the root of every prototype chain.

#include "swfplay/script/builtins/builtin_util.h"

namespace morva::swfplay::script {

namespace {

Value ObjectCall(Machine& m, const Value&, std::span<const Value> args) {
  const Value& v = Machine::Arg(args, 0);
  if (Object* o = m.ToObject(v)) return Value::Obj(o);
  // Called, not constructed: a bare object, without even a __proto__.
  return Value::Obj(m.Make<Object>(ObjectClass::kObject, nullptr, m.object_proto->fold_case()));
}

Object* ObjectConstruct(Machine& m, Object* proto, std::span<const Value> args) {
  const Value& v = Machine::Arg(args, 0);
  if (!v.IsNullish()) return m.ToObject(v);
  return m.NewObject(proto);
}

Value ObjectToString(Machine&, const Value& self, std::span<const Value>) {
  Object* o = self.object();
  return Value::String(o != nullptr ? o->DefaultString() : std::string("[object Object]"));
}

Value ObjectValueOf(Machine&, const Value& self, std::span<const Value>) { return self; }

// hasOwnProperty(name): whether `this` holds the property itself, whatever
// its attributes; false with no name given.
Value ObjectHasOwnProperty(Machine& m, const Value& self, std::span<const Value> args) {
  Object* o = self.object();
  if (o == nullptr || args.empty()) return Value::Bool(false);
  const std::string name = m.ToString(args[0]);
  if (NamesEqual(name, "__proto__", o->fold_case())) return Value::Bool(o->has_proto);
  Value ignored;
  return Value::Bool(o->FindOwn(name) != nullptr || o->GetSpecial(m, name, &ignored));
}

}  // namespace

void InstallObject(Machine& m) {
  Function* ctor = m.NewNative(ObjectCall, ObjectConstruct);
  LinkConstructor(ctor, m.object_proto);
  m.DefineMethod(m.object_proto, "toString", ObjectToString);
  m.DefineMethod(m.object_proto, "valueOf", ObjectValueOf);
  // Came with version 6: older movies reach it only by number.
  m.object_proto->Define("hasOwnProperty", Value::Obj(m.NewNative(ObjectHasOwnProperty)),
                         kDontEnum | kDontDelete | kOnlyFrom6);
  m.AddNative(101, 5, ObjectHasOwnProperty);
  ShapeMembers(m, m.object_proto,
               "addProperty:hpn isPropertyEnumerable:hpn isPrototypeOf:hpn unwatch:hpn watch:hpn "
               "toLocaleString:hpf");
  ShapeMembers(m, ctor, "registerClass:hp");
  AddFlagsToAll(ctor, kDontEnum | kDontDelete | kReadOnly);
  m.global->Define("Object", Value::Obj(ctor), kDontEnum);
}

}  // namespace morva::swfplay::script
