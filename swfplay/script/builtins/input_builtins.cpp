// Key, Mouse and Selection: the objects scripts ask about input. The key
// state, the pointer and the edit text focus are the player's.

#include "swfplay/script/builtins/builtin_util.h"
#include "swfplay/swf_player.h"

namespace morva::swfplay::script {

namespace {

Value KeyIsDown(Machine& m, const Value&, std::span<const Value> args) {
  return Value::Bool(m.KeyIsDown(ClampedInt(ArgNumber(m, args, 0), 0, 255, 0)));
}

Value KeyGetCode(Machine& m, const Value&, std::span<const Value>) { return Value::Number(m.LastKeyCode()); }

Value KeyGetAscii(Machine& m, const Value&, std::span<const Value>) { return Value::Number(m.LastKeyAscii()); }

// show() and hide() answer whether the pointer was showing before: 1 or 0.
Value SetMouseShown(Machine& m, bool shown) {
  const bool was_shown = !m.mouse_hidden();
  m.SetMouseHidden(!shown);
  return Value::Number(was_shown ? 1 : 0);
}

Value MouseShow(Machine& m, const Value&, std::span<const Value>) { return SetMouseShown(m, true); }

Value MouseHide(Machine& m, const Value&, std::span<const Value>) { return SetMouseShown(m, false); }

Value SelectionBegin(Machine& m, const Value&, std::span<const Value>) {
  return Value::Number(m.player().SelectionBeginIndex());
}
Value SelectionEnd(Machine& m, const Value&, std::span<const Value>) {
  return Value::Number(m.player().SelectionEndIndex());
}
Value SelectionCaret(Machine& m, const Value&, std::span<const Value>) {
  return Value::Number(m.player().SelectionCaretIndex());
}

// The variable path of the focused field, or null.
Value SelectionGetFocus(Machine& m, const Value&, std::span<const Value>) {
  SwfInstance* field = m.player().FocusedEditText();
  return field != nullptr ? Value::String(m.FieldPath(*field)) : Value::Null();
}

// setFocus("path.variable"): the field showing that variable; null or
// undefined takes the keyboard from the field that has it.
Value SelectionSetFocus(Machine& m, const Value&, std::span<const Value> args) {
  if (args.empty()) return Value::Bool(false);  // nothing named: the focus stays
  const Value& to = Machine::Arg(args, 0);
  if (to.IsNullish()) return Value::Bool(m.player().FocusEditText(nullptr));
  const std::string path = m.ToString(to);
  const size_t cut = path.find_last_of(".:");
  SwfClip* clip = m.RootClip();
  if (cut != std::string::npos) clip = m.TargetFromValue(m.RootClip(), Value::String(path.substr(0, cut)));
  const std::string variable = cut == std::string::npos ? path : path.substr(cut + 1);
  SwfInstance* field = clip != nullptr ? m.player().FindEditText(clip, variable) : nullptr;
  return Value::Bool(field != nullptr && m.player().FocusEditText(field));
}

Value SelectionSet(Machine& m, const Value&, std::span<const Value> args) {
  m.player().SetEditTextSelection(ClampedInt(ArgNumber(m, args, 0), 0, 1 << 30, 0),
                                  ClampedInt(ArgNumber(m, args, 1), 0, 1 << 30, 0));
  return Value();
}

}  // namespace

void InstallKey(Machine& m) {
  Object* key = m.NewObject();
  m.DefineMethod(key, "isDown", KeyIsDown);
  m.DefineMethod(key, "getCode", KeyGetCode);
  m.DefineMethod(key, "getAscii", KeyGetAscii);
  const struct {
    const char* name;
    int code;
  } keys[] = {
      {"BACKSPACE", 8}, {"CAPSLOCK", 20}, {"CONTROL", 17}, {"DELETEKEY", 46}, {"DOWN", 40}, {"END", 35},  {"ENTER", 13},
      {"ESCAPE", 27},   {"HOME", 36},     {"INSERT", 45},  {"LEFT", 37},      {"PGDN", 34}, {"PGUP", 33}, {"RIGHT", 39},
      {"SHIFT", 16},    {"SPACE", 32},    {"TAB", 9},      {"UP", 38},        {"ALT", 18},
  };
  for (const auto& k : keys) key->Define(k.name, Value::Number(k.code), kDontEnum | kDontDelete | kReadOnly);
  ShapeMembers(m, key, "isAccessible: isToggled:");
  AddInputBroadcaster(m, key);
  LockUpAsMadeByScript(m, key);
  m.global->Define("Key", Value::Obj(key), kDontEnum);
}

void InstallMouse(Machine& m) {
  Object* mouse = m.NewObject();
  m.DefineMethod(mouse, "show", MouseShow);
  m.DefineMethod(mouse, "hide", MouseHide);
  m.AddNative(5, 0, MouseShow);
  m.AddNative(5, 1, MouseHide);
  AddInputBroadcaster(m, mouse);
  LockUpAsMadeByScript(m, mouse);
  m.global->Define("Mouse", Value::Obj(mouse), kDontEnum);
}

void InstallSelection(Machine& m) {
  Object* selection = m.NewObject();
  m.DefineMethod(selection, "getBeginIndex", SelectionBegin);
  m.DefineMethod(selection, "getEndIndex", SelectionEnd);
  m.DefineMethod(selection, "getCaretIndex", SelectionCaret);
  m.DefineMethod(selection, "getFocus", SelectionGetFocus);
  m.DefineMethod(selection, "setFocus", SelectionSetFocus);
  m.DefineMethod(selection, "setSelection", SelectionSet);
  AddInputBroadcaster(m, selection);
  LockUpAsMadeByScript(m, selection);
  m.global->Define("Selection", Value::Obj(selection), kDontEnum);
}

}  // namespace morva::swfplay::script
