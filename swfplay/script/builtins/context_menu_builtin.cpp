// ContextMenu and ContextMenuItem: the player's menu as a movie sees it
// (its handler, custom items and built-in switches) and the caption,
// handler and switches of an entry the movie adds. A SWF 5 movie makes
// both but sees none of the classes' methods.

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

// new ContextMenu(onSelect): the handler as given, no custom items and
// every built-in item shown.
Value ContextMenuCall(Machine& m, const Value& self, std::span<const Value> args) {
  Object* o = self.object();
  if (o == nullptr) return Value();
  m.Put(o, "onSelect", Machine::Arg(args, 0));
  m.Put(o, "customItems", Value::Obj(m.NewArray()));
  Object* items = m.NewObject();
  for (const char* name : {"forward_back", "loop", "play", "print", "quality", "rewind", "save", "zoom"}) {
    m.Put(items, name, Value::Bool(true));
  }
  m.Put(o, "builtInItems", Value::Obj(items));
  return Value();
}

Value HideBuiltInItems(Machine& m, const Value& self, std::span<const Value>) {
  Object* items = m.GetMember(self, "builtInItems").object();
  if (items == nullptr) return Value();
  for (const std::string& name : m.EnumerateNames(items)) m.Put(items, name, Value::Bool(false));
  return Value();
}

// A copy has its own custom item list and built-in switches.
Value CopyMenu(Machine& m, const Value& self, std::span<const Value>) {
  Object* o = self.object();
  if (o == nullptr) return Value();
  Object* copy = m.NewObject(o->proto);
  m.Put(copy, "onSelect", m.Get(o, "onSelect"));
  ArrayObject* items = m.NewArray();
  if (ArrayObject* from = SelfArray(m.Get(o, "customItems"))) items->items = from->items;
  m.Put(copy, "customItems", Value::Obj(items));
  Object* builtin = m.NewObject();
  if (Object* from = m.Get(o, "builtInItems").object()) {
    for (const std::string& name : m.EnumerateNames(from)) m.Put(builtin, name, m.Get(from, name));
  }
  m.Put(copy, "builtInItems", Value::Obj(builtin));
  return Value::Obj(copy);
}

}  // namespace

void InstallContextMenu(Machine& m) {
  {
    // A SWF 5 movie makes menus but sees none of the class's methods.
    Object* proto = m.NewObject();
    Function* ctor = m.NewNative(ContextMenuCall);
    LinkConstructor(ctor, proto);
    m.DefineMethod(proto, "hideBuiltInItems", HideBuiltInItems);
    m.DefineMethod(proto, "copy", CopyMenu);
    for (const char* name : {"hideBuiltInItems", "copy"}) proto->FindOwn(name)->flags |= kOnlyFrom6;
    m.global->Define("ContextMenu", Value::Obj(ctor), kDontEnum);
  }
  Object* proto = m.NewObject();
  Function* ctor = m.NewNative(ContextMenuItemCall);
  LinkConstructor(ctor, proto);
  MarkScriptPrototype(m, proto);
  ShapeMembers(m, proto, "copy:hpnf");
  m.global->Define("ContextMenuItem", Value::Obj(ctor), kDontEnum);
}

}  // namespace morva::swfplay::script
