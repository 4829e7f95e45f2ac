// The SWF 5 object actions: functions and calls, objects and arrays,
// members, local variables, deletion, enumeration and With.

#include <algorithm>

#include "swfplay/script/machine_frame.h"
#include "swfplay/swf_player.h"

namespace morva::swfplay::script {

// Whether `target` is on the chain above `o`, or is the prototype of an
// interface that an object on the chain implements. A __proto__ link hidden
// from the movie's version ends the chain, as it does for lookups.
bool Machine::ChainReaches(Object* o, Object* target, int depth) {
  for (int hops = 0; o != nullptr && hops < 256; ++hops) {
    if (o->proto_flags & hidden_flags_) return false;
    o = o->proto;
    if (o == nullptr) return false;
    if (o == target) return true;
    for (Object* i : o->interfaces) {
      Object* iproto = Get(i, "prototype").object();
      if (iproto == target || (depth < 16 && iproto != nullptr && ChainReaches(iproto, target, depth + 1))) return true;
    }
  }
  return false;
}

// `obj instanceof ctor`: an object whose chain reaches the constructor's prototype.
bool Machine::IsInstanceOf(const Value& obj, const Value& ctor) {
  Object* proto = GetMember(ctor, "prototype").object();
  Object* o = obj.object();
  return o != nullptr && proto != nullptr && ChainReaches(o, proto, 0);
}

void Machine::RunObjectAction(Frame& f, const Instr& in) {
  ActionList& list = *f.list;
  switch (in.op) {
    case 0x9B:    // DefineFunction
    case 0x8E: {  // DefineFunction2
      const std::shared_ptr<const FunctionCode> code = list.functions[in.a];
      Function* fn = NewScriptFunction(code);
      if (version_ >= 6) {
        fn->scope = f.scope;
        if (f.activation == nullptr && f.target != nullptr) fn->scope.push_back(f.target);
        for (const WithBlock& w : f.withs) fn->scope.push_back(w.object);
        if (f.activation != nullptr) fn->scope.push_back(f.activation);
      } else if (ClipObject* timeline = f.activation == nullptr && f.target != nullptr ? f.target : f.home) {
        // Functions of SWF 5 movies close over nothing: they see their own
        // variables, their timeline's and the globals.
        fn->scope.push_back(timeline);
      }
      fn->home = f.activation == nullptr && f.target != nullptr ? f.target : f.home;
      fn->pool = f.pool;
      if (code->name.empty()) {
        Push(Value::Obj(fn));
      } else if (f.activation != nullptr) {
        f.activation->Put(code->name, Value::Obj(fn));
      } else if (f.target != nullptr) {
        Put(f.target, code->name, Value::Obj(fn));
      }
      break;
    }
    case 0x3C: {  // DefineLocal
      Value v = Pop(f);
      const std::string name = ToString(Pop(f));
      if (f.activation != nullptr) {
        f.activation->Put(name, v);
      } else {
        SetVariable(f, name, v);
      }
      break;
    }
    case 0x41: {  // DefineLocal2
      const std::string name = ToString(Pop(f));
      Object* on = f.activation != nullptr ? f.activation : f.target;
      if (on != nullptr && on->FindOwn(name) == nullptr) on->Put(name, Value());
      break;
    }
    case 0x3A: {  // Delete
      const std::string name = ToString(Pop(f));
      const Value obj = Pop(f);
      Push(Value::Bool(DeleteMember(obj, name)));
      break;
    }
    case 0x3B: {  // Delete2: the first object of the scope chain that has the name itself
      const std::string name = ToString(Pop(f));
      std::vector<Object*> chain;
      for (auto it = f.withs.rbegin(); it != f.withs.rend(); ++it) chain.push_back(it->object);
      if (f.activation != nullptr) chain.push_back(f.activation);
      for (auto it = f.scope.rbegin(); it != f.scope.rend(); ++it) chain.push_back(*it);
      if (f.activation == nullptr && f.target != nullptr) chain.push_back(f.target);
      chain.push_back(global);
      bool deleted = false;
      for (Object* o : chain) {
        if (HasOwn(o, name)) {
          deleted = DeleteMember(Value::Obj(o), name);
          break;
        }
      }
      Push(Value::Bool(deleted));
      break;
    }
    case 0x3D: {  // CallFunction: `this` is the scope object that held the name
      const std::string name = ToString(Pop(f));
      std::vector<Value> args = PopArgs(f);
      Object* holder = nullptr;
      const Value fn = GetVariable(f, name, &holder);
      Value self = f.target != nullptr ? Value::Obj(f.target) : Value();
      if (holder != nullptr) {
        self = Value::Obj(holder);
      } else if (Object* fo = fn.object(); fo != nullptr && fo->cls() == ObjectClass::kFunction) {
        if (Object* home = static_cast<Function*>(fo)->home) self = Value::Obj(home);
      }
      Push(Call(fn, self, args));
      break;
    }
    case 0x52: {  // CallMethod
      const Value name = Pop(f);
      const Value obj = Pop(f);
      std::vector<Value> args = PopArgs(f);
      // The name is text first: one that converts to "" (an object whose
      // toString gives "" too) calls the object itself, with no `this`.
      const std::string method = name.IsUndefined() ? std::string() : ToString(name);
      if (method.empty()) {
        Push(Call(obj, Value(), args));
      } else {
        Push(Call(GetMember(obj, method), obj, args));
      }
      break;
    }
    case 0x3E:  // Return
      f.result = Pop(f);
      f.done = true;
      for (const Frame::ActiveTry& t : f.tries) deferred_throw_ = deferred_throw_ || t.rethrow;
      break;
    case 0x40: {  // NewObject
      const std::string name = ToString(Pop(f));
      std::vector<Value> args = PopArgs(f);
      Push(Construct(GetVariable(f, name), args));
      break;
    }
    case 0x53: {  // NewMethod
      const Value name = Pop(f);
      const Value obj = Pop(f);
      std::vector<Value> args = PopArgs(f);
      // The name is text first: one that converts to "" constructs the object itself.
      const std::string method = name.IsUndefined() ? std::string() : ToString(name);
      Push(Construct(method.empty() ? obj : GetMember(obj, method), args));
      break;
    }
    case 0x42: {  // InitArray
      std::vector<Value> items = PopArgs(f);
      ArrayObject* a = NewArray();
      // An array literal inherits from whatever Array.prototype is now: with
      // Array deleted or replaced it has no methods of its own kind.
      Object* ctor = Get(global, "Array").object();
      a->proto = ctor != nullptr ? Get(ctor, "prototype").object() : nullptr;
      a->items.assign(std::make_move_iterator(items.begin()), std::make_move_iterator(items.end()));
      a->KeepAllUndefined();
      Push(Value::Obj(a));
      break;
    }
    case 0x43: {  // InitObject
      const double n = ToNumber(Pop(f));
      // It takes all the pairs it was told, reading undefined past the
      // stack's bottom; past it every further pair is the same.
      const size_t available = (stack_.size() - std::min(stack_.size(), f.stack_base) + 1) / 2 + 1;
      const size_t count = n > 0 ? static_cast<size_t>(std::min(n, static_cast<double>(available))) : 0;
      Object* o = NewObject();
      if (Object* ctor = Get(object_proto, "constructor").object()) {
        o->Define("constructor", Value::Obj(ctor), kDontEnum | kDontDelete);
      }
      for (size_t i = 0; i < count; ++i) {
        Value v = Pop(f);
        const std::string name = ToString(Pop(f));
        Put(o, name, v);
      }
      Push(Value::Obj(o));
      break;
    }
    case 0x46:    // Enumerate
    case 0x55: {  // Enumerate2
      const Value v = in.op == 0x46 ? GetVariable(f, ToString(Pop(f))) : Pop(f);
      Push(Value::Null());
      Object* o = v.object();
      if (o == nullptr) break;
      const std::vector<std::string> names = EnumerateNames(o);
      if (names.size() > limits_.max_stack || !Charge(names.size())) {
        Stop("an object has too many members to enumerate");
        break;
      }
      // The loop pops them, so the first name to visit goes on top.
      for (auto it = names.rbegin(); it != names.rend(); ++it) Push(Value::String(*it));
      break;
    }
    case 0x4E: {  // GetMember
      const Value name = Pop(f);
      const Value obj = Pop(f);
      Push(GetMember(obj, ToString(name)));
      break;
    }
    case 0x4F: {  // SetMember
      Value v = Pop(f);
      const Value name = Pop(f);
      const Value obj = Pop(f);
      SetMember(obj, ToString(name), v);
      break;
    }
    case 0x94: {  // With
      const Value v = Pop(f);
      Object* o = ToObject(v);
      const uint32_t end = Resolve(f, in.a, int64_t{in.b} - 1);
      if (in.a == kAhead && f.pc > 0 && f.pc - 1 < list.code.size()) list.code[f.pc - 1].a = end;
      // A With on undefined or null skips its block.
      if (o == nullptr) {
        f.pc = end;
      } else if (f.withs.size() < limits_.max_with_depth) {
        f.withs.push_back({o, end});
      }
      break;
    }
    case 0x8F: {  // Try: where its blocks start and end is found first
      // By index: finding them may decode more, which moves the records.
      const uint32_t index = in.a;
      auto place = [&](uint32_t TryCode::*slot, int64_t TryCode::*byte) {
        const uint32_t found = Resolve(f, list.tries[index].*slot, list.tries[index].*byte);
        list.tries[index].*slot = found;
      };
      place(&TryCode::catch_at, &TryCode::catch_byte);
      place(&TryCode::finally_at, &TryCode::finally_byte);
      place(&TryCode::end, &TryCode::end_byte);
      f.tries.push_back({index, f.pc});
      break;
    }
    case 0x2A:  // Throw: the loop hands the value to the Try that takes it
      thrown_ = Pop(f);
      throwing_ = true;
      break;
    case 0x54: {  // InstanceOf
      const Value ctor = Pop(f);
      const Value obj = Pop(f);
      Push(Value::Bool(IsInstanceOf(obj, ctor)));
      break;
    }
    case 0x2B: {  // CastOp: the object when it is an instance of the constructor, else null
      const Value obj = Pop(f);
      const Value ctor = Pop(f);
      Push(IsInstanceOf(obj, ctor) ? obj : Value::Null());
      break;
    }
    case 0x69: {  // Extends: the subclass's prototype inherits the superclass's
      const Value super_ctor = Pop(f);
      const Value sub_ctor = Pop(f);
      Object* sub = sub_ctor.object();
      if (sub == nullptr || super_ctor.object() == nullptr) break;
      Object* proto = NewObject(GetMember(super_ctor, "prototype").object());
      proto->Define("__constructor__", super_ctor, kDontEnum | kOnlyFrom6);
      Put(sub, "prototype", Value::Obj(proto));
      break;
    }
    case 0x2C: {  // Implements: the constructor's prototype answers instanceof for each interface
      const Value ctor = Pop(f);
      std::vector<Value> interfaces = PopArgs(f);
      Object* proto = GetMember(ctor, "prototype").object();
      if (proto == nullptr) break;
      proto->interfaces.clear();
      for (const Value& v : interfaces) {
        if (Object* i = v.object()) proto->interfaces.push_back(i);
      }
      break;
    }
    default: break;
  }
}

}  // namespace morva::swfplay::script
