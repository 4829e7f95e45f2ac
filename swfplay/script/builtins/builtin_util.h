#pragma once
// Small helpers the built-in objects share: reading arguments, `this` of a
// given kind, and the character positions of a text.

#include <span>
#include <string>
#include <vector>

#include "swfplay/script/machine.h"

namespace morva::swfplay::script {

inline double ArgNumber(Machine& m, std::span<const Value> args, size_t i) { return m.ToNumber(Machine::Arg(args, i)); }
inline std::string ArgString(Machine& m, std::span<const Value> args, size_t i) {
  return m.ToString(Machine::Arg(args, i));
}

// `this` as an object of the given class, or nullptr.
inline Object* SelfOf(const Value& self, ObjectClass cls) {
  Object* o = self.object();
  return o != nullptr && o->cls() == cls ? o : nullptr;
}
inline ArrayObject* SelfArray(const Value& self) {
  return static_cast<ArrayObject*>(SelfOf(self, ObjectClass::kArray));
}

// Joins a built-in constructor and its prototype: `prototype` and
// `constructor` are hidden and permanent.
inline void LinkConstructor(Function* ctor, Object* proto) {
  ctor->Define("prototype", Value::Obj(proto), kDontEnum | kDontDelete);
  proto->Define("constructor", Value::Obj(ctor), kDontEnum | kDontDelete);
}

// Adds attributes to every property an object holds, __proto__ included (a
// built-in that locks itself up once made).
inline void AddFlagsToAll(Object* o, uint16_t flags) {
  for (Property& p : o->properties()) p.flags |= flags;
  o->proto_flags |= flags;
}

// Byte offsets where each character of a text starts, with the
// text's length at the end.
std::vector<size_t> CharStarts(const std::string& s);

// An integer argument clamped into [lo, hi] (NaN gives `fallback`).
int ClampedInt(double d, int lo, int hi, int fallback);

}  // namespace morva::swfplay::script
