// The action loop: one dispatch over decoded instructions, with the guards
// every instruction passes (the frame's budget, the stack's size, the end
// of With blocks). The actions themselves live in their group's file.

#include <algorithm>
#include <array>

#include "swfplay/script/machine_frame.h"
#include "swfplay/swf_player.h"

namespace morva::swfplay::script {

namespace {

enum class Group : uint8_t { kNone, kTimeline, kStack, kTyped, kObject };

constexpr std::array<Group, 256> MakeGroups() {
  std::array<Group, 256> g{};
  for (uint8_t op : {0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x81, 0x83, 0x8A, 0x8B, 0x8C, 0x8D, 0x9A,
                     0x9E, 0x9F, 0x20, 0x22, 0x23, 0x24, 0x25, 0x26, 0x27, 0x28, 0x30, 0x34, 0x45}) {
    g[op] = Group::kTimeline;
  }
  for (uint8_t op : {0x96, 0x17, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F, 0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x18, 0x1C,
                     0x1D, 0x21, 0x29, 0x31, 0x32, 0x33, 0x35, 0x36, 0x37, 0x99, 0x9D, 0x88, 0x87, 0x4C, 0x4D}) {
    g[op] = Group::kStack;
  }
  for (uint8_t op :
       {0x47, 0x48, 0x49, 0x3F, 0x60, 0x61, 0x62, 0x63, 0x64, 0x65, 0x50, 0x51, 0x4A, 0x4B, 0x44, 0x66, 0x67, 0x68}) {
    g[op] = Group::kTyped;
  }
  for (uint8_t op : {0x3C, 0x41, 0x3A, 0x3B, 0x3D, 0x3E, 0x40, 0x42, 0x43, 0x46, 0x4E, 0x4F,
                     0x52, 0x53, 0x9B, 0x94, 0x55, 0x54, 0x2B, 0x69, 0x2C, 0x8E, 0x8F, 0x2A}) {
    g[op] = Group::kObject;
  }
  return g;
}

constexpr std::array<Group, 256> kGroups = MakeGroups();

}  // namespace

Value Machine::Pop(Frame& f) {
  if (stack_.size() <= f.stack_base) return Value();
  Value v = std::move(stack_.back());
  stack_.pop_back();
  return v;
}

void Machine::Push(Value v) { stack_.push_back(std::move(v)); }

std::vector<Value> Machine::PopArgs(Frame& f) {
  const double n = ToNumber(Pop(f));
  const size_t available = stack_.size() - std::min(stack_.size(), f.stack_base);
  const size_t count = n > 0 ? static_cast<size_t>(std::min(n, static_cast<double>(available))) : 0;
  std::vector<Value> args;
  args.reserve(count);
  for (size_t i = 0; i < count; ++i) args.push_back(Pop(f));
  return args;
}

void Machine::GotoClipFrame(SwfClip* clip, int frame) {
  if (clip == nullptr) return;
  const int total = static_cast<int>(clip->timeline->frames.size());
  player_.GotoFrameOf(clip, std::clamp(frame, 0, total - 1), true);
}

Value* Machine::Register(Frame& f, uint32_t index) {
  if (f.own_registers) return index < f.registers.size() ? &f.registers[index] : nullptr;
  return index < 4 ? &registers_[index] : nullptr;
}

// Places of a list past its end (kStop) end it; the list's own end may move
// on as more of it is decoded, so kStop stands for it here.
bool Machine::CatchThrow(Frame& f) {
  while (!f.tries.empty()) {
    Frame::ActiveTry& t = f.tries.back();
    const TryCode& c = f.list->tries[t.code];
    if (t.part == Frame::ActiveTry::Part::kTry && c.has_catch) {
      const Value v = std::move(thrown_);
      throwing_ = false;
      thrown_ = Value();
      t.part = Frame::ActiveTry::Part::kCatch;
      f.pc = c.catch_at;
      if (c.catch_in_register) {
        if (Value* r = Register(f, c.catch_register)) *r = v;
      } else if (f.activation != nullptr) {
        f.activation->Put(c.catch_name, v);
      } else {
        SetVariable(f, c.catch_name, v);
      }
      return true;
    }
    if (t.part != Frame::ActiveTry::Part::kFinally && c.has_finally) {
      // The finally block runs first; the throw goes on when it ends.
      t.rethrow = true;
      t.thrown = std::move(thrown_);
      throwing_ = false;
      thrown_ = Value();
      t.part = Frame::ActiveTry::Part::kFinally;
      f.pc = c.finally_at;
      return true;
    }
    f.tries.pop_back();
  }
  return false;
}

void Machine::StepTries(Frame& f) {
  while (!f.tries.empty()) {
    Frame::ActiveTry& t = f.tries.back();
    const TryCode& c = f.list->tries[t.code];
    const uint32_t catch_at = c.catch_at;
    const uint32_t finally_at = c.finally_at;
    const uint32_t end = c.end;
    switch (t.part) {
      case Frame::ActiveTry::Part::kTry:
        if (f.pc >= t.start && f.pc < catch_at) return;
        break;
      case Frame::ActiveTry::Part::kCatch:
        if (f.pc >= catch_at && f.pc < finally_at) return;
        break;
      case Frame::ActiveTry::Part::kFinally:
        if (f.pc >= finally_at && f.pc < end) return;
        break;
    }
    // The code left the block it was in.
    if (deferred_throw_ && t.part != Frame::ActiveTry::Part::kFinally) {
      deferred_throw_ = false;
      throwing_ = true;
      thrown_ = Value();
      return;
    }
    if (t.part != Frame::ActiveTry::Part::kFinally && c.has_finally) {
      t.part = Frame::ActiveTry::Part::kFinally;
      f.pc = finally_at;
      continue;
    }
    const bool rethrow = t.rethrow;
    Value thrown = std::move(t.thrown);
    const bool fell_through = f.pc >= std::min(t.start, catch_at) && f.pc < end;
    f.tries.pop_back();
    if (rethrow) {
      throwing_ = true;
      thrown_ = std::move(thrown);
      return;
    }
    if (fell_through) f.pc = end;
  }
}

void Machine::Run(Frame& f) {
  const std::vector<Instr>& code = f.list->code;
  TextMeterScope texts(&meter_);
  ++running_;
  while (!f.done) {
    if (throwing_ && !CatchThrow(f)) break;  // the caller takes the throw
    if (!f.tries.empty()) {
      StepTries(f);
      if (throwing_) continue;
    }
    // The code reads its records as it reaches them.
    if (f.pc >= code.size() && (f.pc == kStop || !ReadAhead(f) || f.pc >= code.size())) break;
    if (!player_.budget_.Charge(1)) {
      Stop("a script ran longer than a frame allows");
      break;
    }
    if (meter_.cells > check_at_) CheckHeap();
    if (player_.budget_.spent()) break;
    if (stack_.size() - std::min(stack_.size(), f.stack_base) > limits_.max_stack) {
      Stop("the script's stack overflowed");
      break;
    }
    while (!f.withs.empty() && f.pc >= f.withs.back().end) f.withs.pop_back();
    // A copy: the instruction may decode more of its own list (a jump
    // ahead, a call of a function that runs it again), which moves it.
    const Instr in = code[f.pc++];
    switch (kGroups[in.op]) {
      case Group::kTimeline: RunTimelineAction(f, in); break;
      case Group::kStack: RunStackAction(f, in); break;
      case Group::kTyped: RunTypedAction(f, in); break;
      case Group::kObject: RunObjectAction(f, in); break;
      case Group::kNone: break;  // actions of later versions are skipped
    }
  }
  // A throw nothing caught ends every list it passed through.
  if (--running_ == 0) {
    throwing_ = false;
    deferred_throw_ = false;
    thrown_ = Value();
  }
}

}  // namespace morva::swfplay::script
