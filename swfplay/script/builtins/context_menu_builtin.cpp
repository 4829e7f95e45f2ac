// ContextMenuItem: the caption, handler and switches of an entry the movie
// adds to the player's menu. A SWF 5 movie makes items but sees none of the
// class's methods.

#include "swfplay/script/builtins/builtin_util.h"

namespace morva::swfplay::script {

namespace {

// new ContextMenuItem(caption, onSelect, separatorBefore, enabled, visible):
// the switches left out read false, true and true.
Value ContextMenuItemCall(Machine& m, const Value& self, std::span<const Value> args) {
  Object* o = self.object();
  if (o == nullptr) return Value();
  m.Put(o, "caption", Machine::Arg(args, 0));
  m.Put(o, "onSelect", Machine::Arg(args, 1));
  m.Put(o, "separatorBefore", args.size() > 2 ? args[2] : Value::Bool(false));
  m.Put(o, "enabled", args.size() > 3 ? args[3] : Value::Bool(true));
  m.Put(o, "visible", args.size() > 4 ? args[4] : Value::Bool(true));
  return Value();
}

}  // namespace

void InstallContextMenu(Machine& m) {
  Object* proto = m.NewObject();
  Function* ctor = m.NewNative(ContextMenuItemCall);
  LinkConstructor(ctor, proto);
  MarkScriptPrototype(m, proto);
  ShapeMembers(m, proto, "copy:hpnf");
  m.global->Define("ContextMenuItem", Value::Obj(ctor), kDontEnum);
}

}  // namespace morva::swfplay::script
