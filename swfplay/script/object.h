#pragma once
// The object model of the script machine: objects with named properties
// and their attributes, the prototype chain, and the kinds of objects the
// built-ins need (functions, arrays, wrappers of primitive values, movie
// clips). Objects live on the machine's heap and are found by plain
// pointers; the machine's collector frees those no root reaches.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "swfplay/script/value.h"

namespace morva::swfplay {
struct SwfClip;
}

namespace morva::swfplay::script {

class Machine;
class Object;
struct FunctionCode;
class ConstantPool;
class ActionList;

// What the heap holds is counted in cells (kCellBytes): an object counts
// the room it takes, each property slot and array element theirs, and
// text its bytes. The figures follow the real sizes, so the heap's limit
// bounds the memory a movie takes.
// The cells of an object of type T, with its place on the heap and the
// allocator's own bookkeeping.
template <class T>
constexpr size_t ObjectCellsOf() {
  return CellsOfBytes(sizeof(T) + 2 * sizeof(void*));
}
// A name's text beyond what fits in its property's own room.
constexpr size_t NameCells(size_t bytes) { return bytes > 15 ? CellsOfBytes(bytes + 1) : 0; }

// The allocator of an object's elements: every growth is counted on the
// meter of the machine whose heap holds the object.
template <class T>
class MeteredAllocator {
 public:
  using value_type = T;
  explicit MeteredAllocator(const Object* owner = nullptr) : owner_(owner) {}
  template <class U>
  MeteredAllocator(const MeteredAllocator<U>& other) : owner_(other.owner()) {}
  // A copy of the elements belongs to nobody until it is given to an object.
  MeteredAllocator select_on_container_copy_construction() const { return MeteredAllocator(); }

  T* allocate(size_t n);
  void deallocate(T* p, size_t n) { std::allocator<T>().deallocate(p, n); }
  const Object* owner() const { return owner_; }
  // Storage of one allocator is freed by any other.
  bool operator==(const MeteredAllocator&) const { return true; }

 private:
  const Object* owner_;
};

// Property attributes, with the bits ASSetPropFlags uses. The version bits
// keep a property out of sight of movies older than the version named: such
// a property reads as missing there, and lookup goes on up the chain.
enum PropFlag : uint16_t {
  kDontEnum = 1,
  kDontDelete = 2,
  kReadOnly = 4,
  kOnlyFrom6 = 0x80,
  kNotIn6 = 0x100,  // hidden from version 6 movies only
  kOnlyFrom7 = 0x400,
  kOnlyFrom8 = 0x1000,
  kOnlyFrom9 = 0x2000,
};

// The version bits that hide a property from a movie of `version`.
uint16_t VersionHiddenFlags(int version);

// A member the player computes: reading it calls `get`, writing it calls
// `set`, both with the object the script named, which may have inherited
// the member from a prototype.
struct NativeAccessor {
  Value (*get)(Machine& m, Object* self);
  void (*set)(Machine& m, Object* self, const Value& v);
};

struct Property {
  std::string name;  // as first written; used by enumeration
  Value value;
  uint16_t flags = 0;
  // A member of the player's own that keeps its value whatever the
  // attributes say (one read through an accessor with no setter).
  bool fixed = false;
  // Set: the member is computed, `value` is unused.
  const NativeAccessor* accessor = nullptr;
};

enum class ObjectClass : uint8_t {
  kObject,
  kFunction,
  kArray,
  kClip,
  kString,
  kNumber,
  kBoolean,
  kDate,
  kArguments,
  kSound,
  kColor,
  kXmlNode,
  kXmlSocket,
  kTextFormat,
};

// The key a name is found by: files before version 7 ignore ASCII case (a
// double-byte character is never folded).
std::string FoldName(std::string_view name, bool fold_case);
bool NamesEqual(std::string_view a, std::string_view b, bool fold_case);

class Object {
 public:
  Object(ObjectClass cls, Object* proto, bool fold_case)
      : has_proto(proto != nullptr), cls_(cls), fold_case_(fold_case), proto(proto) {}
  virtual ~Object() = default;
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;

  ObjectClass cls() const { return cls_; }
  bool fold_case() const { return fold_case_; }

  // ----- own properties -----
  Property* FindOwn(std::string_view name);
  const Property* FindOwn(std::string_view name) const;
  // Writes a property, adding it when missing; false when it is read-only.
  bool Put(std::string_view name, Value v);
  // Adds or replaces a property with the given attributes (built-ins).
  void Define(std::string_view name, Value v, uint16_t flags = kDontEnum);
  // Removes a property; false when it is missing or may not be deleted.
  bool Remove(std::string_view name);
  size_t property_count() const { return props_.size(); }
  std::vector<Property, MeteredAllocator<Property>>& properties() { return props_; }

  // ----- kinds with properties of their own making -----
  // A property the object computes (an array's length, a clip's _x);
  // true when `name` is one of them.
  virtual bool GetSpecial(Machine& m, std::string_view name, Value* out);
  virtual bool SetSpecial(Machine& m, std::string_view name, const Value& v);
  virtual bool DeleteSpecial(Machine& m, std::string_view name);
  // Names for..in visits on this object alone, newest first as a player
  // lists them.
  virtual void OwnKeys(Machine& m, std::vector<std::string>* out);

  // The collector's walk: adds every object this one refers to.
  virtual void Trace(std::vector<Object*>* work);
  // The size in cells, for the heap limit. A long text shared by many
  // values is counted once: its address goes to `long_texts` and the caller
  // adds what that set holds.
  virtual size_t Cells(std::unordered_set<const std::string*>* long_texts) const;

  virtual std::string DefaultString() const { return "[object Object]"; }
  virtual const char* TypeOf() const { return "object"; }

  // Wrapped primitive (Number, String, Boolean objects; a Date's time).
  Value primitive;
  bool marked = false;
  // The attributes of the __proto__ link, which ASSetPropFlags changes like
  // those of any other property.
  uint16_t proto_flags = kDontEnum | kDontDelete;
  // __proto__ is a property of the object's own: it is listed, asked for
  // and deleted like the others. `has_proto` tells whether the object holds
  // it; the link `proto` is its value while that is an object, and a value
  // of another kind a script wrote is kept in `proto_value`.
  bool has_proto;
  Value proto_value;
  // Points the link at `p` (nullptr: the object has no __proto__).
  void SetProto(Object* p) {
    proto = p;
    has_proto = p != nullptr;
    proto_value = Value();
  }
  // Constructors this prototype's objects count as instances of besides
  // their own chain (the Implements action).
  std::vector<Object*> interfaces;
  // The meter of the heap holding the object and the cells the object
  // itself takes; set when it is made.
  HeapMeter* meter = nullptr;
  size_t own_cells = ObjectCellsOf<Object>();

 private:
  void Reindex();

  ObjectClass cls_;
  bool fold_case_;
  std::vector<Property, MeteredAllocator<Property>> props_{MeteredAllocator<Property>(this)};
  // Folded name to slot, made once an object has many properties.
  std::unordered_map<std::string, uint32_t> index_;

 public:
  Object* proto;  // __proto__
};

// The cells of a plain object.
inline constexpr size_t kObjectCells = ObjectCellsOf<Object>();

// A native function: `self` is `this` of the call.
using NativeFn = Value (*)(Machine& m, const Value& self, std::span<const Value> args);
// A native constructor's own `new`: makes the object (null: the generic one).
using NativeCtor = Object* (*)(Machine& m, Object* proto, std::span<const Value> args);

class Function : public Object {
 public:
  Function(Object* proto, bool fold_case) : Object(ObjectClass::kFunction, proto, fold_case) {}
  void Trace(std::vector<Object*>* work) override;
  std::string DefaultString() const override { return "[type Function]"; }
  const char* TypeOf() const override { return "function"; }

  NativeFn native = nullptr;
  NativeCtor construct = nullptr;
  // Attributes a built-in constructor adds to every property of the objects
  // it makes once they are made (those that lock themselves up).
  uint16_t instance_flags = 0;
  // Script functions: their code, the scope chain they were made in, the
  // timeline they belong to and the constant pool they were made with.
  std::shared_ptr<const FunctionCode> code;
  std::vector<Object*> scope;
  Object* home = nullptr;
  std::shared_ptr<const ConstantPool> pool;
};

// Arrays keep their elements apart from named properties; the length never
// goes past kMaxArrayLength.
inline constexpr size_t kMaxArrayLength = 1u << 20;

class ArrayObject : public Object {
 public:
  ArrayObject(Object* proto, bool fold_case) : Object(ObjectClass::kArray, proto, fold_case) {}
  bool GetSpecial(Machine& m, std::string_view name, Value* out) override;
  bool SetSpecial(Machine& m, std::string_view name, const Value& v) override;
  bool DeleteSpecial(Machine& m, std::string_view name) override;
  void OwnKeys(Machine& m, std::vector<std::string>* out) override;
  void Trace(std::vector<Object*>* work) override;
  size_t Cells(std::unordered_set<const std::string*>* long_texts) const override;
  // Grows to hold `length` elements, up to the limit; false past it.
  bool Resize(size_t length);
  // Whether element `i` is there: an undefined slot is a hole (grown into,
  // deleted) unless undefined was written to it.
  bool HoldsElement(size_t i) const;
  // Marks element `i`, which holds undefined, as there or as a hole.
  void KeepUndefined(size_t i, bool keep);
  // Marks every undefined element as there (elements given as a list).
  void KeepAllUndefined();

  std::vector<Value, MeteredAllocator<Value>> items{MeteredAllocator<Value>(this)};
  // A length written as a value other than a number ("x", true) reads back
  // as written until the element count changes; a number reads back as the
  // element count it gave.
  Value written_length;
  size_t written_length_count = 0;

 private:
  // Which undefined elements were written, for the element count they were
  // written at: methods that move elements and change the count forget them.
  std::vector<bool> kept_undefined_;
  size_t kept_undefined_count_ = 0;
};

template <class T>
T* MeteredAllocator<T>::allocate(size_t n) {
  if (owner_ != nullptr && owner_->meter != nullptr)
    owner_->meter->cells += (n * sizeof(T) + kCellBytes - 1) / kCellBytes;
  return std::allocator<T>().allocate(n);
}

// The cells a value's text takes beyond the value; a long text goes to
// `long_texts` instead, to be counted once however many values share it.
size_t TextCells(const Value& v, std::unordered_set<const std::string*>* long_texts);

// An element index written as a name ("0", "12"); nullopt otherwise.
bool ParseIndex(std::string_view name, size_t* index);

// A movie clip's object: its variables are its properties; the clip's
// display properties and children are reached through the machine. The
// clip pointer is cleared when the clip leaves the stage.
class ClipObject : public Object {
 public:
  ClipObject(Object* proto, bool fold_case, SwfClip* clip) : Object(ObjectClass::kClip, proto, fold_case), clip(clip) {}
  bool GetSpecial(Machine& m, std::string_view name, Value* out) override;
  bool SetSpecial(Machine& m, std::string_view name, const Value& v) override;
  void OwnKeys(Machine& m, std::vector<std::string>* out) override;
  std::string DefaultString() const override;
  const char* TypeOf() const override { return "movieclip"; }

  SwfClip* clip;
  // The clip's path while it is on stage is asked of the machine; this one
  // is kept for printing the object after the clip is gone.
  std::string last_path;
};

}  // namespace morva::swfplay::script
