#pragma once
// Small helpers the built-in objects share: reading arguments, `this` of a
// given kind, and the character positions of a text.

#include <algorithm>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "swfplay/script/machine.h"

namespace morva::swfplay::script {

// Built-ins that build texts, or go through long ones, pay the frame's
// budget by the byte: one step for this many bytes, so a script that calls
// them in a loop ends with its frame as one doing the work in actions would.
inline constexpr size_t kBytesPerStep = 256;

// Charges going through or producing `bytes` bytes; false once the frame's
// budget is spent. Short texts cost nothing past the call's own step.
inline bool ChargeBytes(Machine& m, size_t bytes) { return m.Charge(bytes / kBytesPerStep); }

// Copying or moving array elements is paid for likewise, one step for this
// many elements.
inline constexpr size_t kElementsPerStep = 64;
inline bool ChargeElements(Machine& m, size_t elements) { return m.Charge(elements / kElementsPerStep); }

// A text a built-in builds piece by piece. Pieces are paid for as they are
// added, and nothing is kept past the longest text a value may hold: the
// result is what building the whole text and cutting it would give, though
// the whole text is never built. Once it is full (or the frame's budget ran
// out) open() is false and the builder should stop making pieces.
class TextBuilder {
 public:
  explicit TextBuilder(Machine& m) : m_(m) {}
  TextBuilder(const TextBuilder&) = delete;
  TextBuilder& operator=(const TextBuilder&) = delete;

  bool open() const { return open_; }
  // Adds what room is left for; returns open().
  bool Append(std::string_view piece) {
    if (!open_) return false;
    const size_t n = std::min(piece.size(), kMaxStringBytes - out_.size());
    out_.append(piece.data(), n);
    Pay(n);
    if (out_.size() >= kMaxStringBytes) open_ = false;
    return open_;
  }
  bool Append(char c) { return Append(std::string_view(&c, 1)); }
  size_t size() const { return out_.size(); }
  std::string Take() { return std::move(out_); }

 private:
  void Pay(size_t n) {
    unpaid_ += n;
    if (unpaid_ < kBytesPerStep) return;
    if (!m_.Charge(unpaid_ / kBytesPerStep)) open_ = false;
    unpaid_ %= kBytesPerStep;
  }

  Machine& m_;
  std::string out_;
  size_t unpaid_ = 0;
  bool open_ = true;
};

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

// Gives an object's members the attributes a player gives them, adding the
// members it lacks. `members` lists items "name:flags" or "name:flags=value",
// separated by spaces. Flags: h hidden from for..in, p permanent, c
// read-only, C fixed (writes are ignored whatever the attributes say), n
// from version 6 on, 9 from version 9 on, f a function with a prototype
// object of its own.
// A missing member is a function that does nothing unless a value is given:
// u undefined, t or f a boolean, #NUMBER, 'TEXT (no spaces), [ an empty
// array, { an empty object, @NAME the value of the member NAME.
void ShapeMembers(Machine& m, Object* o, std::string_view members);

// A constructor whose objects do nothing (a class a version 5 movie knows
// by name only), joined to a new prototype and named on the global object.
Function* InstallPlainClass(Machine& m, const char* name, std::string_view ctor_spec, std::string_view proto_spec);

// An object the player makes with `new Object()` in its start-up script
// and then locks up whole: every member hidden, permanent and read-only.
void LockUpAsMadeByScript(Machine& m, Object* o);

// The listener members of Key, Mouse and Selection, which came with
// version 6 (addListener and removeListener are AsBroadcaster's own).
void AddInputBroadcaster(Machine& m, Object* o);

// Makes `o` a broadcaster as AsBroadcaster.initialize does, its members
// given `flags`: AsBroadcaster's own addListener and removeListener, an
// empty _listeners and a broadcastMessage of its own.
void AddBroadcasterMembers(Machine& m, Object* o, uint16_t flags);

// Does nothing; the stand-in for members a player has and this one lacks.
Value DoNothing(Machine& m, const Value& self, std::span<const Value> args);

// A native function owning no properties at all, not even __proto__ (the
// first few the player makes).
Function* NewBareNative(Machine& m, NativeFn fn);

// A native function with a prototype object of its own, as a function the
// player wrote in script has.
Function* NewNativeWithPrototype(Machine& m, NativeFn fn);

// Shared by XML and LoadVars: load(url) through the data loader, and
// addRequestHeader(name, value) or addRequestHeader([name, value, ...]).
Value DataLoadMethod(Machine& m, const Value& self, std::span<const Value> args);
Value AddRequestHeaderMethod(Machine& m, const Value& self, std::span<const Value> args);

// The prototype of a class the player builds in script (LoadVars and
// others of version 6): its constructor is Object, and its link to
// Object.prototype is out of a version 5 movie's sight.
inline void MarkScriptPrototype(Machine& m, Object* proto) {
  proto->proto_flags = kDontEnum | kDontDelete | kOnlyFrom6;
  proto->Define("constructor", m.Get(m.global, "Object"), kDontEnum | kDontDelete);
}

// Byte offsets where each character of a text starts, with the
// text's length at the end.
std::vector<size_t> CharStarts(const std::string& s);

// An integer argument clamped into [lo, hi] (NaN gives `fallback`).
int ClampedInt(double d, int lo, int hi, int fallback);

}  // namespace morva::swfplay::script
