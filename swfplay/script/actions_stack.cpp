// The SWF 4 stack machine: pushes and pops, arithmetic and logic on
// numbers, text operations (bytes, and characters of the system code page
// for the "MB" forms), jumps, variables, registers and the constant pool.

#include <algorithm>
#include <cmath>

#include "swfplay/script/code_page.h"
#include "swfplay/script/machine_frame.h"
#include "swfplay/swf_player.h"

namespace morva::swfplay::script {

void Machine::RunStackAction(Frame& f, const Instr& in) {
  ActionList& list = *f.list;
  // Comparisons give booleans from version 5 on, 1 and 0 before.
  auto push_bool = [&](bool b) { Push(version_ >= 5 ? Value::Bool(b) : Value::Number(b ? 1 : 0)); };
  switch (in.op) {
    case 0x96:  // Push
      for (uint32_t i = 0; i < in.count; ++i) {
        const PushItem& item = list.pushes[in.first + i];
        switch (item.kind) {
          case PushItem::Kind::kValue: Push(item.value); break;
          case PushItem::Kind::kPool:
            Push(f.pool && item.index < f.pool->size() ? Value::String(f.pool->At(item.index)) : Value());
            break;
          case PushItem::Kind::kRegister: {
            const Value* r = Register(f, item.index);
            Push(r != nullptr ? *r : Value());
            break;
          }
        }
      }
      break;
    case 0x88:  // ConstantPool: later pushes (and functions made later) use it
      f.pool = list.pools[in.a];
      pool_ = f.pool;
      break;
    case 0x17:  // Pop
      Pop(f);
      break;
    case 0x4C: {  // PushDuplicate
      Value v = Pop(f);
      Push(v);
      Push(v);
      break;
    }
    case 0x4D: {  // StackSwap
      Value a = Pop(f);
      Value b = Pop(f);
      Push(a);
      Push(b);
      break;
    }
    case 0x87:  // StoreRegister: the value stays on the stack
      if (Value* r = Register(f, in.a)) *r = stack_.size() > f.stack_base ? stack_.back() : Value();
      break;
    case 0x0A:
    case 0x0B:
    case 0x0C:
    case 0x0D: {  // Add Subtract Multiply Divide
      const double a = ToNumber(Pop(f));
      const double b = ToNumber(Pop(f));
      if (in.op == 0x0D && a == 0 && version_ < 5) {
        Push(Value::String("#ERROR#"));
        break;
      }
      Push(Value::Number(in.op == 0x0A ? b + a : in.op == 0x0B ? b - a : in.op == 0x0C ? b * a : b / a));
      break;
    }
    case 0x0E: {  // Equals
      const double a = ToNumber(Pop(f));
      push_bool(ToNumber(Pop(f)) == a);
      break;
    }
    case 0x0F: {  // Less: the left operand converts first
      const Value a = Pop(f);
      const double x = ToNumber(Pop(f));
      push_bool(x < ToNumber(a));
      break;
    }
    case 0x10: {  // And
      const bool a = ToBoolean(Pop(f));
      const bool b = ToBoolean(Pop(f));
      push_bool(a && b);
      break;
    }
    case 0x11: {  // Or
      const bool a = ToBoolean(Pop(f));
      const bool b = ToBoolean(Pop(f));
      push_bool(a || b);
      break;
    }
    case 0x12:  // Not
      push_bool(!ToBoolean(Pop(f)));
      break;
    case 0x13: {  // StringEquals
      const std::string a = ToString(Pop(f));
      push_bool(ToString(Pop(f)) == a);
      break;
    }
    case 0x29: {  // StringLess
      const std::string a = ToString(Pop(f));
      push_bool(ToString(Pop(f)) < a);
      break;
    }
    case 0x14:  // StringLength: bytes
      Push(Value::Number(static_cast<double>(ToString(Pop(f)).size())));
      break;
    case 0x31: {  // MBStringLength: characters
      const std::string s = ToString(Pop(f));
      size_t n = 0;
      for (size_t i = 0; i < s.size(); i += CharLength(s, i)) ++n;
      Push(Value::Number(static_cast<double>(n)));
      break;
    }
    case 0x21: {  // StringAdd
      const std::string a = ToString(Pop(f));
      std::string b = ToString(Pop(f));
      if (b.size() + a.size() > kMaxStringBytes) {
        Stop("a text grew past its limit");
        break;
      }
      Push(Value::String(b + a));
      break;
    }
    case 0x15:    // StringExtract
    case 0x35: {  // MBStringExtract
      const double count = ToNumber(Pop(f));
      const double index = ToNumber(Pop(f));
      const std::string s = ToString(Pop(f));
      // Positions count characters from 1; a Shift-JIS pair is one character for the MB form.
      std::vector<size_t> starts;
      for (size_t i = 0; i < s.size(); i += (in.op == 0x35 ? CharLength(s, i) : 1)) starts.push_back(i);
      starts.push_back(s.size());
      const double first = std::clamp(std::isfinite(index) ? index - 1 : 0.0, 0.0, double(starts.size() - 1));
      double n = std::isfinite(count) ? count : 0;
      if (n < 0) n = double(starts.size());
      const size_t b = static_cast<size_t>(first);
      const size_t e = static_cast<size_t>(std::min(first + std::floor(n), double(starts.size() - 1)));
      Push(Value::String(s.substr(starts[b], starts[std::max(b, e)] - starts[b])));
      break;
    }
    case 0x18: {  // ToInteger
      // A 32-bit integer, wrapping as the player's int() does.
      Push(Value::Number(ToInt32(ToNumber(Pop(f)))));
      break;
    }
    case 0x32:    // CharToAscii
    case 0x36: {  // MBCharToAscii
      Push(Value::Number(FirstCharCode(ToString(Pop(f)), in.op == 0x36)));
      break;
    }
    case 0x33:    // AsciiToChar
    case 0x37: {  // MBAsciiToChar
      const uint32_t code = ToUint32(ToNumber(Pop(f)));
      Push(Value::String(in.op == 0x37 ? CodeCharText(code) : ByteCharText(code)));
      break;
    }
    case 0x99:  // Jump
      f.pc = JumpTarget(f, in);
      break;
    case 0x9D:  // If
      if (ToBoolean(Pop(f))) f.pc = JumpTarget(f, in);
      break;
    case 0x1C: {  // GetVariable
      const std::string name = ToString(Pop(f));
      Push(GetVariable(f, name));
      break;
    }
    case 0x1D: {  // SetVariable
      Value value = Pop(f);
      const std::string name = ToString(Pop(f));
      SetVariable(f, name, value);
      break;
    }
    default: break;
  }
}

}  // namespace morva::swfplay::script
