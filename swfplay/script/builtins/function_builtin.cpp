// Function: the prototype of every function, with call and apply.

#include "swfplay/script/builtins/builtin_util.h"

namespace morva::swfplay::script {

namespace {

Value FunctionCall(Machine& m, const Value& self, std::span<const Value> args) {
  const Value& this_arg = Machine::Arg(args, 0);
  return m.Call(self, this_arg, args.size() > 1 ? args.subspan(1) : std::span<const Value>());
}

Value FunctionApply(Machine& m, const Value& self, std::span<const Value> args) {
  const Value& this_arg = Machine::Arg(args, 0);
  std::vector<Value> list;
  if (ArrayObject* a = SelfArray(Machine::Arg(args, 1))) list.assign(a->items.begin(), a->items.end());
  return m.Call(self, this_arg, list);
}

Value FunctionCtor(Machine&, const Value&, std::span<const Value>) { return Value(); }

}  // namespace

void InstallFunction(Machine& m) {
  Function* ctor = m.NewNative(FunctionCtor);
  m.function_ctor = ctor;
  ctor->Define("constructor", Value::Obj(ctor), kDontEnum | kDontDelete);
  LinkConstructor(ctor, m.function_proto);
  // Every version has call and apply on the prototype, but a version 5
  // function does not inherit from it.
  m.DefineMethod(m.function_proto, "call", FunctionCall);
  m.DefineMethod(m.function_proto, "apply", FunctionApply);
  // SWF 5 movies reach the constructor only through a function's
  // constructor; the global name came with SWF 6.
  if (m.version() >= 6) m.global->Define("Function", Value::Obj(ctor), kDontEnum);
}

}  // namespace morva::swfplay::script
