// Object: the root of every prototype chain.

#include "swfplay/script/builtins/builtin_util.h"

namespace morva::swfplay::script {

namespace {

Value ObjectCall(Machine& m, const Value&, std::span<const Value> args) {
  const Value& v = Machine::Arg(args, 0);
  if (Object* o = m.ToObject(v)) return Value::Obj(o);
  return Value::Obj(m.NewObject());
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

}  // namespace

void InstallObject(Machine& m) {
  Function* ctor = m.NewNative(ObjectCall, ObjectConstruct);
  LinkConstructor(ctor, m.object_proto);
  m.DefineMethod(m.object_proto, "toString", ObjectToString);
  m.DefineMethod(m.object_proto, "valueOf", ObjectValueOf);
  m.global->Define("Object", Value::Obj(ctor), kDontEnum);
}

}  // namespace morva::swfplay::script
