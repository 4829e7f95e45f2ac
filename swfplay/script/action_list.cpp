#include "swfplay/script/action_list.h"

#include <cstring>

#include "swfplay/swf_reader.h"

namespace morva::swfplay::script {

namespace {

constexpr int kMaxFunctionNesting = 32;

// Where each instruction began, to turn byte targets into indexes.
struct Pending {
  size_t instr;
  int64_t target_byte;
  // Which index it fills: the instruction's operand, or a Try record's
  // catch start, finally start or end.
  enum class Slot : uint8_t { kOperand, kCatch, kFinally, kEnd } slot = Slot::kOperand;
};

}  // namespace

std::shared_ptr<const ActionList> DecodeActions(std::span<const uint8_t> code, int nesting) {
  auto list = std::make_shared<ActionList>();
  list->bytes = code.size();
  // Byte offset -> instruction starting there (kStop: none); a table, not a
  // map, since movies carry lists of a megabyte and more.
  std::vector<uint32_t> starts(code.size() + 1, kStop);
  std::vector<Pending> pending;
  size_t pc = 0;
  while (pc < code.size()) {
    const size_t at = pc;
    const uint8_t op = code[pc++];
    if (op == 0) break;
    std::span<const uint8_t> data;
    if (op >= 0x80) {
      if (code.size() - pc < 2) break;
      const size_t len = code[pc] | (code[pc + 1] << 8);
      pc += 2;
      if (len > code.size() - pc) break;
      data = code.subspan(pc, len);
      pc += len;
    }
    Instr in;
    in.op = op;
    SwfBitReader r(data);
    bool keep = true;
    try {
      switch (op) {
        case 0x81:  // GotoFrame
          in.a = r.ReadU16();
          break;
        case 0x83: {  // GetURL
          in.first = static_cast<uint32_t>(list->strings.size());
          list->strings.push_back(r.ReadString());
          list->strings.push_back(r.ReadString());
          break;
        }
        case 0x8A:  // WaitForFrame
          in.a = r.ReadU16();
          in.b = r.ReadU8();
          break;
        case 0x8D:  // WaitForFrame2
          in.b = r.ReadU8();
          break;
        case 0x8B:  // SetTarget
        case 0x8C:  // GoToLabel
          in.first = static_cast<uint32_t>(list->strings.size());
          list->strings.push_back(r.ReadString());
          break;
        case 0x87:  // StoreRegister
          in.a = r.ReadU8();
          break;
        case 0x88: {  // ConstantPool
          const uint16_t n = r.ReadU16();
          r.RequireItems(n, 1);
          in.first = static_cast<uint32_t>(list->strings.size());
          in.count = n;
          for (uint16_t i = 0; i < n; ++i) list->strings.push_back(r.ReadString());
          break;
        }
        case 0x96: {  // Push
          in.first = static_cast<uint32_t>(list->pushes.size());
          while (!r.AtEnd()) {
            PushItem item;
            const uint8_t type = r.ReadU8();
            switch (type) {
              case 0: item.value = Value::String(r.ReadString()); break;
              case 1: {
                const uint32_t bits = r.ReadU32();
                float f;
                std::memcpy(&f, &bits, 4);
                item.value = Value::Number(f);
                break;
              }
              case 2: item.value = Value::Null(); break;
              case 3: item.value = Value(); break;
              case 4:
                item.kind = PushItem::Kind::kRegister;
                item.index = r.ReadU8();
                break;
              case 5: item.value = Value::Bool(r.ReadU8() != 0); break;
              case 6: {
                // Doubles are stored high word first.
                const uint64_t hi = r.ReadU32();
                const uint64_t lo = r.ReadU32();
                const uint64_t bits = (hi << 32) | lo;
                double d;
                std::memcpy(&d, &bits, 8);
                item.value = Value::Number(d);
                break;
              }
              case 7: item.value = Value::Number(static_cast<int32_t>(r.ReadU32())); break;
              case 8:
                item.kind = PushItem::Kind::kPool;
                item.index = r.ReadU8();
                break;
              case 9:
                item.kind = PushItem::Kind::kPool;
                item.index = r.ReadU16();
                break;
              default: throw DamagedError(DamagedError::Cause::kBadFormat);
            }
            list->pushes.push_back(std::move(item));
          }
          in.count = static_cast<uint32_t>(list->pushes.size() - in.first);
          break;
        }
        case 0x99:  // Jump
        case 0x9D:  // If
          pending.push_back({list->code.size(), static_cast<int64_t>(pc) + r.ReadI16()});
          break;
        case 0x9A:  // GetURL2
          in.b = r.ReadU8();
          break;
        case 0x9F:  // GotoFrame2
          in.b = r.ReadU8();
          in.a = (in.b & 0x02) ? r.ReadU16() : 0;
          break;
        case 0x94: {  // With: the block is the next `size` bytes
          const uint16_t size = r.ReadU16();
          pending.push_back({list->code.size(), static_cast<int64_t>(pc) + size});
          break;
        }
        case 0x9B:    // DefineFunction
        case 0x8E: {  // DefineFunction2
          auto fn = std::make_shared<FunctionCode>();
          fn->name = r.ReadString();
          const uint16_t n = r.ReadU16();
          r.RequireItems(n, 1);
          if (op == 0x8E) {
            fn->register_count = r.ReadU8();
            fn->registers_of_its_own = fn->register_count > 0;
            const uint8_t high = r.ReadU8();
            fn->flags = static_cast<uint16_t>(high << 8 | r.ReadU8());
          }
          for (uint16_t i = 0; i < n; ++i) {
            fn->param_registers.push_back(op == 0x8E ? r.ReadU8() : 0);
            fn->params.push_back(r.ReadString());
          }
          const uint16_t size = r.ReadU16();
          if (size > code.size() - pc) throw DamagedError(DamagedError::Cause::kBadFormat);
          if (nesting >= kMaxFunctionNesting) throw DamagedError(DamagedError::Cause::kBadFormat);
          fn->body = DecodeActions(code.subspan(pc, size), nesting + 1);
          pc += size;  // the body is not part of this list
          in.a = static_cast<uint32_t>(list->functions.size());
          list->functions.push_back(std::move(fn));
          break;
        }
        case 0x8F: {  // Try
          TryCode t;
          const uint8_t flags = r.ReadU8();
          t.catch_in_register = (flags & 0x04) != 0;
          t.has_finally = (flags & 0x02) != 0;
          t.has_catch = (flags & 0x01) != 0;
          const uint16_t try_size = r.ReadU16();
          const uint16_t catch_size = r.ReadU16();
          const uint16_t finally_size = r.ReadU16();
          if (t.catch_in_register) {
            t.catch_register = r.ReadU8();
          } else {
            t.catch_name = r.ReadString();
          }
          // Blocks the flags leave out take no room: a finally block
          // without a catch block starts where the try block ends.
          const int64_t catch_byte = static_cast<int64_t>(pc) + try_size;
          const int64_t finally_byte = catch_byte + (t.has_catch ? catch_size : 0);
          const int64_t end_byte = finally_byte + (t.has_finally ? finally_size : 0);
          const size_t index = list->tries.size();
          pending.push_back({index, catch_byte, Pending::Slot::kCatch});
          pending.push_back({index, finally_byte, Pending::Slot::kFinally});
          pending.push_back({index, end_byte, Pending::Slot::kEnd});
          in.a = static_cast<uint32_t>(index);
          list->tries.push_back(std::move(t));
          break;
        }
        default: break;
      }
    } catch (const DamagedError&) {
      keep = false;
    }
    if (!keep) break;  // a record that runs past its data ends the list here
    starts[at] = static_cast<uint32_t>(list->code.size());
    list->code.push_back(in);
  }
  // The end of the list is a target too.
  starts[pc] = static_cast<uint32_t>(list->code.size());
  for (const Pending& p : pending) {
    const bool inside = p.target_byte >= 0 && p.target_byte <= static_cast<int64_t>(code.size());
    const uint32_t target = inside ? starts[static_cast<size_t>(p.target_byte)] : kStop;
    switch (p.slot) {
      case Pending::Slot::kOperand: list->code[p.instr].a = target; break;
      case Pending::Slot::kCatch: list->tries[p.instr].catch_at = target; break;
      case Pending::Slot::kFinally: list->tries[p.instr].finally_at = target; break;
      case Pending::Slot::kEnd: list->tries[p.instr].end = target; break;
    }
  }

  return list;
}

}  // namespace morva::swfplay::script
