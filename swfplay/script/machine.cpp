// The machine's core: the heap and its collector, conversions that call
// script, member access along prototype chains, calls, and the lookup of
// names along the scope chain.

#include "swfplay/script/machine.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <unordered_set>

#include "swfplay/script/code_page.h"
#include "swfplay/script/machine_frame.h"
#include "swfplay/swf_player.h"

namespace morva::swfplay::script {

Machine::Machine(SwfPlayer& player, int version)
    : player_(player),
      version_(version),
      fold_case_(version < 7),
      hidden_flags_(VersionHiddenFlags(version)),
      decoded_memory_(player.memory_) {
  limits_.max_stack = player.limits_.max_stack;
  InstallBuiltins();
  live_cells_ = HeapCells();
  meter_.cells = 0;
  SetCheckMark(live_cells_);
}

// The machine goes only when the player unloads, which destroys every clip
// right after it; a clip's object pointer is not read in between, and a clip
// removed earlier may already be gone, so none is touched here.
Machine::~Machine() = default;

const Value& Machine::Arg(std::span<const Value> args, size_t i) {
  static const Value undefined;
  return i < args.size() ? args[i] : undefined;
}

void Machine::Stop(const char* why) {
  if (!player_.budget_.spent()) Log(std::string("script stopped: ") + why + "; the movie goes on");
  player_.budget_.Spend();
}

bool Machine::stopped() const { return player_.budget_.spent(); }

bool Machine::Charge(size_t steps) {
  if (!player_.budget_.Charge(steps)) Stop("a script ran longer than a frame allows");
  return !stopped();
}

void Machine::TraceLine(const std::string& line) {
  if (player_.host_ != nullptr) player_.host_->OnTrace(line);
}

void Machine::Log(const std::string& line) { std::fprintf(stderr, "swfplay: %s\n", line.c_str()); }

double Machine::RandomUnit() { return std::uniform_real_distribution<double>(0.0, 1.0)(player_.random_); }

int Machine::RandomBelow(int n) { return n > 0 ? std::uniform_int_distribution<int>(0, n - 1)(player_.random_) : 0; }

double Machine::Milliseconds() const {
  return static_cast<double>(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - player_.start_time_)
          .count());
}

// ----- the heap ----------------------------------------------------------

Object* Machine::NewObject(Object* proto) {
  return Make<Object>(ObjectClass::kObject, proto != nullptr ? proto : object_proto, fold_case_);
}

ArrayObject* Machine::NewArray() {
  ArrayObject* a = Make<ArrayObject>(array_proto, fold_case_);
  // An array holds its length and its constructor as hidden, permanent
  // members of its own. The length's value is the element count, read and
  // written through the array; the member keeps its attributes.
  a->Define("length", Value(), kDontEnum | kDontDelete);
  if (array_ctor != nullptr) a->Define("constructor", Value::Obj(array_ctor), kDontEnum | kDontDelete);
  return a;
}

Function* Machine::NewFunction() {
  Function* f = Make<Function>(function_proto, fold_case_);
  // A function's link to Function.prototype came with version 6: older
  // movies see no __proto__ on functions and inherit nothing through it.
  f->proto_flags = kDontEnum | kDontDelete | kOnlyFrom6;
  if (function_ctor != nullptr) f->Define("constructor", Value::Obj(function_ctor), kDontEnum | kDontDelete);
  return f;
}

Function* Machine::NewNative(NativeFn fn, NativeCtor ctor) {
  Function* f = NewFunction();
  f->native = fn;
  f->construct = ctor;
  return f;
}

Function* Machine::NewScriptFunction(std::shared_ptr<const FunctionCode> code) {
  Function* f = NewFunction();
  f->code = std::move(code);
  Object* proto = NewObject();
  proto->Define("constructor", Value::Obj(f), kDontEnum | kDontDelete);
  f->Define("prototype", Value::Obj(proto), kDontEnum | kDontDelete);
  return f;
}

void Machine::DefineMethod(Object* on, std::string_view name, NativeFn fn) {
  on->Define(name, Value::Obj(NewNative(fn)), kDontEnum | kDontDelete);
}

size_t Machine::HeapCells() const {
  size_t cells = 0;
  std::unordered_set<const std::string*> long_texts;
  for (const auto& o : heap_) cells += o->Cells(&long_texts);
  // What the machine holds outside objects: timers with their arguments,
  // the stack, the registers and the extra roots.
  for (const ScriptTimer& t : timers) {
    cells += CellsOfBytes(sizeof(ScriptTimer) + t.args.capacity() * sizeof(Value)) + NameCells(t.method.size()) +
             TextCells(t.fn, &long_texts) + TextCells(t.self, &long_texts);
    for (const Value& v : t.args) cells += TextCells(v, &long_texts);
  }
  cells +=
      CellsOfBytes((stack_.capacity() + std::size(registers_)) * sizeof(Value) + roots.capacity() * sizeof(Object*));
  for (const Value& v : stack_) cells += TextCells(v, &long_texts);
  for (const Value& v : registers_) cells += TextCells(v, &long_texts);
  for (const std::string* text : long_texts) cells += text->size() / kCellBytes;
  return cells;
}

size_t Machine::CheckStep() const { return std::max<size_t>(limits_.max_heap_cells / 16, 1); }

void Machine::CountCells(size_t cells) {
  meter_.cells += cells;
  if (meter_.cells > check_at_) CheckHeap();
}

void Machine::SetCheckMark(size_t cells) {
  // Past the limit, the next growth measures again; below it, the heap is
  // measured when it may have reached the limit had nothing been freed, and
  // at most every sixteenth of the limit, so measuring costs in proportion
  // to what is made.
  if (cells > limits_.max_heap_cells) {
    check_at_ = meter_.cells;
    return;
  }
  check_at_ = meter_.cells + std::max(limits_.max_heap_cells - cells, CheckStep());
}

void Machine::CheckHeap() {
  // Stopped scripts make little more; the next frame's growth measures.
  if (stopped()) return;
  const size_t cells = HeapCells();
  if (cells > limits_.max_heap_cells) {
    // Nothing can be freed while scripts run: the frame's scripts stop and
    // the collector runs once they have.
    ++full_measures_;
    check_at_ = meter_.cells;
    Stop("too many objects");
    return;
  }
  SetCheckMark(cells);
}

void Machine::MaybeCollect() {
  if (running_ > 0) return;
  // The heap is collected once it has grown by what it held after the last
  // collection: dropping a large array costs its room for a frame or two,
  // and the collector's work stays in proportion to what is made. A heap
  // the movie keeps full is collected only every few frames that find it
  // full, so that what the movie dropped goes without every frame paying
  // for marking all it keeps.
  constexpr int kFullMeasuresPerCollection = 8;
  if (meter_.cells < std::max(live_cells_, kMinCollectCells) && full_measures_ < kFullMeasuresPerCollection) return;
  Collect();
}

void Machine::Collect() {
  if (running_ > 0) return;
  std::vector<Object*> work;
  auto add = [&](const Value& v) {
    if (Object* o = v.object()) work.push_back(o);
  };
  const std::array<const BuiltinObjects*, 2> sets{this, &idle_builtins_};
  for (const BuiltinObjects* set : sets) {
    for (Object* o : set->All()) {
      if (o != nullptr) work.push_back(o);
    }
  }
  for (Object* o : roots) work.push_back(o);
  for (const ScriptTimer& t : timers) {
    add(t.fn);
    add(t.self);
    for (const Value& v : t.args) add(v);
  }
  for (const Value& v : registers_) add(v);
  for (const Value& v : stack_) add(v);
  // Clips on stage keep their objects.
  {
    std::vector<SwfClip*> clips = player_.Levels();
    while (!clips.empty()) {
      SwfClip* c = clips.back();
      clips.pop_back();
      if (c->object != nullptr) work.push_back(c->object);
      for (auto& [d, inst] : c->display) {
        if (inst->clip) clips.push_back(inst->clip.get());
        for (auto& part : inst->button_parts) {
          if (part->clip) clips.push_back(part->clip.get());
        }
      }
    }
  }
  while (!work.empty()) {
    Object* o = work.back();
    work.pop_back();
    if (o->marked) continue;
    o->marked = true;
    o->Trace(&work);
  }
  size_t keep = 0;
  for (size_t i = 0; i < heap_.size(); ++i) {
    if (heap_[i]->marked) {
      heap_[i]->marked = false;
      if (keep != i) heap_[keep] = std::move(heap_[i]);
      ++keep;
    } else if (heap_[i]->cls() == ObjectClass::kClip) {
      // An object of a clip on stage is always marked; this one's clip is gone.
      auto* c = static_cast<ClipObject*>(heap_[i].get());
      if (c->clip != nullptr && c->clip->object == c) c->clip->object = nullptr;
    }
  }
  heap_.resize(keep);
  live_cells_ = HeapCells();
  meter_.cells = 0;
  full_measures_ = 0;
  ++collections_;
  SetCheckMark(live_cells_);
}

// ----- conversions -------------------------------------------------------

namespace {

bool IsCallable(const Value& v) { return v.object() != nullptr && v.object()->cls() == ObjectClass::kFunction; }
bool IsClip(const Value& v) { return v.object() != nullptr && v.object()->cls() == ObjectClass::kClip; }

}  // namespace

Value Machine::ToPrimitive(const Value& v) {
  Object* o = v.object();
  // A clip stands for itself: its text is its path, its number NaN.
  if (o == nullptr || o->cls() == ObjectClass::kClip) return v;
  const Value fn = Get(o, "valueOf");
  // A function that reaches no valueOf (one of a version 5 movie) stands
  // for itself.
  if (!IsCallable(fn)) return o->cls() == ObjectClass::kFunction ? v : Value();
  const Value r = Call(fn, v, {});
  // An object from valueOf leaves the operand as it was; nothing else is
  // tried, so the operator converts the operand once more itself.
  return r.IsObject() && !IsClip(r) ? v : r;
}

double Machine::ToNumber(const Value& v) {
  if (!v.IsObject()) return v.ToNumber(version_);
  return ToPrimitive(v).ToNumber(version_);
}

std::string Machine::ToString(const Value& v) {
  Object* o = v.object();
  if (o == nullptr) return v.ToString(version_);
  if (o->cls() == ObjectClass::kClip) return o->DefaultString();
  // A String object gives the text it holds, whatever its toString.
  if (o->cls() == ObjectClass::kString) return o->primitive.text();
  const Value fn = Get(o, "toString");
  const Value r = IsCallable(fn) ? Call(fn, v, {}) : Value();
  if (r.IsString()) return r.text();
  // A toString that gives anything but text, or none at all, leaves only
  // the object's kind.
  return o->cls() == ObjectClass::kFunction ? "[type Function]" : "[type Object]";
}

Object* Machine::ToObject(const Value& v) {
  switch (v.kind()) {
    case Value::Kind::kObject: return v.object();
    case Value::Kind::kString: {
      Object* o = Make<Object>(ObjectClass::kString, string_proto, fold_case_);
      o->primitive = v;
      return o;
    }
    case Value::Kind::kNumber: {
      Object* o = Make<Object>(ObjectClass::kNumber, number_proto, fold_case_);
      o->primitive = v;
      return o;
    }
    case Value::Kind::kBool: {
      Object* o = Make<Object>(ObjectClass::kBoolean, boolean_proto, fold_case_);
      o->primitive = v;
      return o;
    }
    default: return nullptr;
  }
}

// ----- members -----------------------------------------------------------

namespace {

// Prototype chains longer than this are cut (a chain may even be a loop).
constexpr int kMaxChain = 256;

size_t CharCount(const std::string& s) {
  size_t n = 0;
  for (size_t i = 0; i < s.size(); i += CharLength(s, i)) ++n;
  return n;
}

}  // namespace

bool Machine::ClipHasChild(SwfClip* clip, std::string_view name, Value* out) {
  if (clip == nullptr) return false;
  SwfClip* child = player_.FindChildClip(clip, name);
  if (child == nullptr) {
    // A text field has no object of its own for a movie of this version:
    // its name stands for the clip holding it.
    if (!player_.HasNamedTextField(clip, name)) return false;
    child = clip;
  }
  *out = Value::Obj(ClipObjectOf(child));
  return true;
}

bool Machine::Lookup(Object* o, std::string_view name, Value* out) {
  if (o == nullptr) return false;
  if (NamesEqual(name, "__proto__", fold_case_)) {
    if (!o->has_proto || (o->proto_flags & hidden_flags_)) return false;
    *out = o->proto != nullptr ? Value::Obj(o->proto) : o->proto_value;
    return true;
  }
  if (o->cls() == ObjectClass::kString && NamesEqual(name, "length", fold_case_) && o->FindOwn("length") == nullptr) {
    *out = Value::Number(static_cast<double>(CharCount(o->primitive.text())));
    return true;
  }
  Object* cur = o;
  for (int hops = 0; cur != nullptr; ++hops, cur = cur->proto) {
    // An object and 256 prototypes are searched; a longer chain stops the
    // script as too deep a recursion does.
    if (hops > kMaxChain) {
      Stop("a prototype chain is too long");
      return false;
    }
    // A movie clip serves its own lookups only: as a prototype it ends the chain.
    if (hops > 0 && cur->cls() == ObjectClass::kClip) break;
    if (cur->GetSpecial(*this, name, out)) return true;
    if (const Property* p = cur->FindOwn(name); p != nullptr && !(p->flags & hidden_flags_)) {
      *out = p->accessor != nullptr ? p->accessor->get(*this, o) : p->value;
      return true;
    }
    if (cur->cls() == ObjectClass::kClip && ClipHasChild(static_cast<ClipObject*>(cur)->clip, name, out)) {
      return true;
    }
    // A link hidden from this version ends the chain here.
    if (cur->proto_flags & hidden_flags_) break;
  }
  return false;
}

Value Machine::Get(Object* o, std::string_view name) {
  Value out;
  Lookup(o, name, &out);
  return out;
}

bool Machine::Has(Object* o, std::string_view name) {
  Value out;
  return Lookup(o, name, &out);
}

void Machine::Put(Object* o, std::string_view name, const Value& v) {
  if (o == nullptr) return;
  if (NamesEqual(name, "__proto__", fold_case_)) {
    // Written like any property: a new one has no attributes, a hidden one
    // comes into sight, a read-only one stays.
    if (!o->has_proto) {
      o->proto_flags = 0;
    } else if (o->proto_flags & hidden_flags_) {
      o->proto_flags &= static_cast<uint16_t>(~(hidden_flags_ | kReadOnly));
    } else if (o->proto_flags & kReadOnly) {
      return;
    }
    Object* p = v.object();
    for (Object* q = p; q != nullptr; q = q->proto) {
      if (q == o) return;  // no loops
    }
    o->proto = p;
    o->has_proto = true;
    o->proto_value = p != nullptr ? Value() : v;
    return;
  }
  if (o->SetSpecial(*this, name, v)) return;
  if (const NativeAccessor* a = AccessorFor(o, name)) {
    a->set(*this, o, v);
    return;
  }
  // A property hidden from this version is as good as missing: writing it
  // puts the value in, read-only or not, and brings it into sight; its
  // other attributes stay.
  Property* own = o->FindOwn(name);
  if (own != nullptr && (own->flags & hidden_flags_) && !own->fixed) {
    own->flags &= static_cast<uint16_t>(~(hidden_flags_ | kReadOnly));
  }
  if (own == nullptr) {
    // A new property is looked for along the chain first, which the player
    // allows through 255 prototypes; a longer chain stops the script.
    int hops = 0;
    for (Object* p = o->proto; p != nullptr; p = p->proto) {
      if (++hops >= kMaxChain) {
        Stop("a prototype chain is too long");
        return;
      }
    }
  }
  o->Put(name, v);
}

const NativeAccessor* Machine::AccessorFor(Object* o, std::string_view name) {
  if (!has_accessors) return nullptr;
  // The first object along the chain that holds the name decides: a plain
  // member there shadows a computed one further up.
  Object* cur = o;
  for (int hops = 0; cur != nullptr && hops <= kMaxChain; ++hops, cur = cur->proto) {
    if (hops > 0 && cur->cls() == ObjectClass::kClip) break;
    if (const Property* p = cur->FindOwn(name); p != nullptr && !(p->flags & hidden_flags_)) return p->accessor;
    if (cur->proto_flags & hidden_flags_) break;
  }
  return nullptr;
}

bool Machine::Resolve(Object* o, std::string_view name, Value* out) {
  // The version bits do not hide __resolve itself.
  Value fn;
  int hops = 0;
  for (Object* cur = o; cur != nullptr && hops <= kMaxChain; cur = cur->proto, ++hops) {
    if (const Property* p = cur->FindOwn("__resolve")) {
      fn = p->value;
      break;
    }
  }
  if (fn.object() == nullptr || fn.object()->cls() != ObjectClass::kFunction) return false;
  const Value arg = Value::String(std::string(name));
  *out = Call(fn, Value::Obj(o), std::span<const Value>(&arg, 1));
  return true;
}

Value Machine::GetMember(const Value& obj, std::string_view name) {
  switch (obj.kind()) {
    case Value::Kind::kObject: {
      Value out;
      if (!Lookup(obj.object(), name, &out)) Resolve(obj.object(), name, &out);
      return out;
    }
    case Value::Kind::kString:
      if (version_ >= 5 && NamesEqual(name, "length", fold_case_)) {
        return Value::Number(static_cast<double>(CharCount(obj.text())));
      }
      return Get(string_proto, name);
    case Value::Kind::kNumber: return Get(number_proto, name);
    case Value::Kind::kBool: return Get(boolean_proto, name);
    default: return Value();
  }
}

void Machine::SetMember(const Value& obj, std::string_view name, const Value& v) {
  if (Object* o = obj.object()) Put(o, name, v);
  // Members of primitives are written to a temporary wrapper: nothing stays.
}

bool Machine::DeleteMember(const Value& obj, std::string_view name) {
  Object* o = obj.object();
  if (o == nullptr) return false;
  if (NamesEqual(name, "__proto__", fold_case_)) {
    if (!o->has_proto || (o->proto_flags & kDontDelete)) return false;
    o->SetProto(nullptr);
    return true;
  }
  if (o->DeleteSpecial(*this, name)) return true;
  return o->Remove(name);
}

std::vector<std::string> Machine::EnumerateNames(Object* o) {
  std::vector<std::string> out;
  std::unordered_set<std::string> seen;
  Object* cur = o;
  for (int hops = 0; cur != nullptr && hops < kMaxChain; ++hops, cur = cur->proto) {
    std::vector<std::string> names;
    cur->OwnKeys(*this, &names);
    for (std::string& n : names) {
      if (seen.insert(FoldName(n, fold_case_)).second) out.push_back(std::move(n));
    }
    for (const Property& p : cur->properties()) seen.insert(FoldName(p.name, fold_case_));
    // __proto__ is each object's oldest property, so it comes last.
    if (cur->has_proto && seen.insert("__proto__").second && !(cur->proto_flags & kDontEnum)) {
      out.push_back("__proto__");
    }
  }
  return out;
}

// ----- calls -------------------------------------------------------------

Value Machine::Call(const Value& fn, const Value& self, std::span<const Value> args) {
  Object* o = fn.object();
  if (o == nullptr || o->cls() != ObjectClass::kFunction || stopped()) return Value();
  return CallFunction(static_cast<Function*>(o), self, args);
}

Value Machine::CallFunction(Function* fn, const Value& self, std::span<const Value> args, Object*) {
  // The code that made the first call is a level of its own.
  if (function_depth_ + 1 >= limits_.max_function_depth) {
    Log("256 levels of recursion were exceeded");
    Stop("recursion too deep");
    return Value();
  }
  ++function_depth_;
  Value r;
  if (fn->native != nullptr) {
    TextMeterScope texts(&meter_);
    ++running_;
    r = fn->native(*this, self, args);
    --running_;
  } else if (fn->code) {
    r = RunFunction(fn, self, args);
  }
  --function_depth_;
  return r;
}

Value Machine::RunFunction(Function* fn, const Value& self, std::span<const Value> args) {
  Frame f;
  f.list = fn->code->body.get();
  f.scope = fn->scope;
  f.activation = Make<Object>(ObjectClass::kObject, nullptr, fold_case_);
  const FunctionCode& code = *fn->code;
  ArrayObject* arguments = NewArray();
  arguments->items.assign(args.begin(), args.end());
  arguments->Define("callee", Value::Obj(fn), kDontEnum);
  arguments->Define("caller", running_function_ != nullptr ? Value::Obj(running_function_) : Value::Null(), kDontEnum);
  if (!(code.flags & (kSuppressArguments | kPreloadArguments))) {
    f.activation->Define("arguments", Value::Obj(arguments), 0);
  }
  if (code.registers_of_its_own) {
    f.own_registers = true;
    f.registers.resize(code.register_count);
  }
  // DefineFunction2 puts what its flags ask for into registers 1, 2, ...
  uint32_t next = 1;
  auto preload = [&](uint16_t flag, const Value& v) {
    if (!(code.flags & flag)) return;
    if (Value* r = Register(f, next)) *r = v;
    ++next;
  };
  SwfClip* home_clip =
      fn->home != nullptr && fn->home->cls() == ObjectClass::kClip ? static_cast<ClipObject*>(fn->home)->clip : nullptr;
  preload(kPreloadThis, self);
  preload(kPreloadArguments, Value::Obj(arguments));
  preload(kPreloadSuper, Value());
  preload(kPreloadRoot, Value::Obj(ClipObjectOf(RootOf(home_clip))));
  preload(kPreloadParent,
          home_clip != nullptr && home_clip->parent != nullptr ? Value::Obj(ClipObjectOf(home_clip->parent)) : Value());
  preload(kPreloadGlobal, Value::Obj(global));
  const auto& params = code.params;
  for (size_t i = 0; i < params.size(); ++i) {
    const uint8_t reg = i < code.param_registers.size() ? code.param_registers[i] : 0;
    if (reg == 0) {
      f.activation->Put(params[i], Arg(args, i));
    } else if (Value* r = Register(f, reg)) {
      *r = Arg(args, i);
    }
  }
  f.self = self;
  f.home = fn->home != nullptr && fn->home->cls() == ObjectClass::kClip ? static_cast<ClipObject*>(fn->home) : nullptr;
  f.target = f.home;
  f.pool = fn->pool;
  f.stack_base = stack_.size();
  Function* const caller = running_function_;
  running_function_ = fn;
  Run(f);
  running_function_ = caller;
  stack_.resize(std::min(stack_.size(), f.stack_base));
  return f.result;
}

void Machine::MarkConstructed(Object* o, Function* fn) {
  // `new` tells the object what made it; __constructor__ came with version 6.
  if (o->FindOwn("__constructor__") == nullptr) {
    o->Define("__constructor__", Value::Obj(fn), kDontEnum | kOnlyFrom6);
  }
  if (o->FindOwn("constructor") == nullptr) o->Define("constructor", Value::Obj(fn), kDontEnum);
}

Value Machine::Construct(const Value& fnv, std::span<const Value> args) {
  Object* fo = fnv.object();
  if (fo == nullptr || fo->cls() != ObjectClass::kFunction || stopped()) return Value();
  auto* fn = static_cast<Function*>(fo);
  TextMeterScope texts(&meter_);
  const Value prototype = Get(fn, "prototype");
  Object* proto = prototype.object();
  if (fn->construct != nullptr) {
    if (proto == nullptr) proto = object_proto;
    if (Object* made = fn->construct(*this, proto, args)) {
      if (made->proto == proto) MarkConstructed(made, fn);
      if (fn->instance_flags != 0) {
        for (Property& p : made->properties()) p.flags |= fn->instance_flags;
        made->proto_flags |= fn->instance_flags;
      }
      return Value::Obj(made);
    }
  }
  // The new object's __proto__ is whatever the constructor's prototype
  // holds: with none (a built-in method) it inherits nothing.
  Object* o = NewObject();
  o->SetProto(proto);
  if (proto == nullptr) {
    o->has_proto = true;
    o->proto_value = prototype;
  }
  MarkConstructed(o, fn);
  Value r = CallFunction(fn, Value::Obj(o), args);
  return r.IsObject() ? r : Value::Obj(o);
}

// ----- clips -------------------------------------------------------------

ClipObject* Machine::ClipObjectOf(SwfClip* clip) {
  if (clip == nullptr) return nullptr;
  if (clip->object == nullptr) {
    // A clip's object is made as the movie it plays makes objects.
    const int was = version_;
    UseVersion(player_.MovieOf(clip).header().version);
    clip->object = Make<ClipObject>(clip_proto, fold_case_, clip);
    UseVersion(was);
  }
  return clip->object;
}

void Machine::UseVersion(int version) {
  if (version == version_) return;
  version_ = version;
  hidden_flags_ = VersionHiddenFlags(version);
  const bool fold_case = version < 7;
  if (fold_case == fold_case_) return;
  std::swap(static_cast<BuiltinObjects&>(*this), idle_builtins_);
  fold_case_ = fold_case;
  if (global == nullptr) InstallBuiltins();
}

std::array<Object*, 15> BuiltinObjects::All() const {
  return {global,     object_proto,   function_proto, function_ctor, array_proto,    array_ctor, string_proto, number_proto,
          boolean_proto, clip_proto,  date_proto,     sound_proto,   color_proto,    xml_node_proto, xml_proto};
}

SwfClip* Machine::ClipOf(const Value& v) const {
  Object* o = v.object();
  if (o == nullptr || o->cls() != ObjectClass::kClip) return nullptr;
  return static_cast<ClipObject*>(o)->clip;
}

void Machine::DetachClip(SwfClip* clip) {
  if (clip->object == nullptr) return;
  clip->object->last_path = DotPath(clip);
  clip->object->clip = nullptr;
  clip->object = nullptr;
}

std::string Machine::DotPath(const SwfClip* clip) {
  std::string path;
  int hops = 0;
  for (; clip != nullptr && clip->owner != nullptr && hops < 4096; clip = clip->parent, ++hops) {
    path = "." + clip->owner->name + path;
  }
  return "_level" + std::to_string(clip != nullptr ? clip->level : 0) + path;
}

SwfClip* Machine::TargetFromValue(SwfClip* from, const Value& v) {
  if (SwfClip* c = ClipOf(v)) return c;
  if (v.IsObject()) return nullptr;
  return player_.ResolveTarget(from, v.ToString(version_));
}

SwfClip* Machine::FrameTarget(Frame& f) { return f.target != nullptr ? f.target->clip : nullptr; }

SwfClip* Machine::FrameHome(Frame& f) { return f.home != nullptr ? f.home->clip : nullptr; }

// ----- the decoded lists ---------------------------------------------------

std::shared_ptr<ActionList> Machine::Decoded(std::span<const uint8_t> code) {
  auto it = decoded_.find(code.data());
  if (it != decoded_.end() && it->second->bytes() == code.size()) return it->second;
  // Nothing is read yet: the records are decoded as the code reaches them,
  // on the budget of the frame whose scripts reach them.
  auto list = std::make_shared<ActionList>(code);
  decoded_[code.data()] = list;
  return list;
}

bool Machine::ReadAhead(Frame& f) {
  // A few records at a time: straight code decodes little more than it runs.
  constexpr size_t kRecordsAtOnce = 64;
  constexpr size_t kRecordsPerStep = 8;
  constexpr size_t kBytesAtOnce = 4096;
  ActionList& list = *f.list;
  const size_t held_before = list.HeldBytes();
  const size_t read = list.Extend(kRecordsAtOnce, kBytesAtOnce);
  if (read == 0) return false;
  const size_t held_after = list.HeldBytes();
  if (held_after > held_before && !decoded_memory_.Add(held_after - held_before)) {
    Stop("a script needs more memory than the player allows");
    return false;
  }
  read_records_ += read;
  const size_t steps = read_records_ / kRecordsPerStep;
  read_records_ %= kRecordsPerStep;
  if (steps > 0 && !player_.budget_.Charge(steps)) {
    Stop("a script ran longer than a frame allows");
    return false;
  }
  return true;
}

uint32_t Machine::JumpTarget(Frame& f, const Instr& in) {
  if (in.a != kAhead) return in.a;
  // Found once, then kept in the instruction (the one just run).
  const uint32_t at = f.pc - 1;
  const uint32_t target = Resolve(f, in.a, int64_t{in.b} - 1);
  if (!stopped() && at < f.list->code.size()) f.list->code[at].a = target;
  return target;
}

uint32_t Machine::Resolve(Frame& f, uint32_t index, int64_t byte) {
  if (index != kAhead) return index;
  while (!f.list->Reaches(byte)) {
    if (!ReadAhead(f)) {
      if (stopped() || !f.list->whole()) return kStop;
      break;
    }
  }
  return f.list->IndexAt(byte);
}

void Machine::RunClipCode(SwfClip* clip, std::span<const uint8_t> code, int depth) {
  if (clip == nullptr || stopped()) return;
  const int was = version_;
  UseVersion(player_.MovieOf(clip).header().version);
  RunClipCodeOfVersion(clip, code, depth);
  UseVersion(was);
}

void Machine::RunClipCodeOfVersion(SwfClip* clip, std::span<const uint8_t> code, int depth) {
  Frame f;
  auto list = Decoded(code);
  f.list = list.get();
  f.home = ClipObjectOf(clip);
  f.target = f.home;
  f.self = Value::Obj(f.home);
  f.pool = pool_;
  f.stack_base = stack_.size();
  f.call_depth = depth;
  Run(f);
  stack_.resize(std::min(stack_.size(), f.stack_base));
}

}  // namespace morva::swfplay::script
