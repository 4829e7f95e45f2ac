#pragma once
// The state of one running action list: its place, scope chain, `this`,
// target timeline and With blocks. Private to the machine's files.

#include <memory>
#include <vector>

#include "swfplay/script/machine.h"

namespace morva::swfplay::script {

struct Machine::Frame {
  ActionList* list = nullptr;
  uint32_t pc = 0;
  // A function call's own variables; nullptr for timeline code.
  Object* activation = nullptr;
  // Scopes the function was made in, outermost first.
  std::vector<Object*> scope;
  std::vector<WithBlock> withs;
  Value self;
  // The timeline the code belongs to, and the one SetTarget chose (nullptr
  // after a SetTarget to a clip that does not exist).
  ClipObject* home = nullptr;
  ClipObject* target = nullptr;
  std::shared_ptr<const ConstantPool> pool;
  size_t stack_base = 0;
  int call_depth = 0;  // the Call action's nesting
  // A DefineFunction2 call's own registers; empty: the movie's four.
  std::vector<Value> registers;
  bool own_registers = false;
  // Try statements running, innermost last.
  struct ActiveTry {
    uint32_t code;       // index among the list's tries
    uint32_t start = 0;  // the try block's first instruction
    enum class Part : uint8_t { kTry, kCatch, kFinally } part = Part::kTry;
    bool rethrow = false;  // a throw waits for the finally block to end
    Value thrown;
  };
  std::vector<ActiveTry> tries;
  Value result;
  bool done = false;
};

}  // namespace morva::swfplay::script
