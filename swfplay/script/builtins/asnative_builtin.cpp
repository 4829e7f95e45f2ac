// ASnative(major, minor): the player's own functions by number, each call
// giving a new function object for the same native code.

#include "swfplay/script/builtins/builtin_util.h"

namespace morva::swfplay::script {

namespace {

Value AsNative(Machine& m, const Value&, std::span<const Value> args) {
  const int major = ClampedInt(ArgNumber(m, args, 0), -1, 65535, -1);
  const int minor = ClampedInt(ArgNumber(m, args, 1), -1, 65535, -1);
  auto it = m.natives.find({major, minor});
  if (it == m.natives.end()) return Value();
  return Value::Obj(m.NewNative(it->second));
}

}  // namespace

void Machine::AddNative(int major, int minor, NativeFn fn) { natives[{major, minor}] = fn; }

void InstallAsNative(Machine& m) { m.DefineMethod(m.global, "ASnative", AsNative); }

}  // namespace morva::swfplay::script
