/*
 * Turns a stream of action records into Instr entries, a stretch at a time. Extend resumes at the
 * byte where it last stopped and puts strings, pushed items, pools, functions and Try records into
 * side vectors, which an Instr refers to by index. It also notes the byte each instruction starts
 * at, and IndexAt searches those to turn a byte offset into an index. Places further on are marked
 * kAhead with their byte kept. A record whose operands are damaged ends the list, and the
 * instructions before it stay usable.
 */
#include "swfplay/script/action_list.h"

#include <algorithm>
#include <cstring>

#include "swfplay/swf_reader.h"

namespace morva::swfplay::script {

namespace {

// The outermost list has nesting 0 and each body one more than the list defining it. Lists at 0 to
// 31 can define functions; in a list at 32 a function definition ends the list.
constexpr int kMaxFunctionNesting = 32;

}  // namespace

// Expects a fresh pool, since starts_ is appended to and not cleared. For "ab", "" and "c" the
// data is 6 bytes long and the starts are 0, 3 and 4. After false, text_ is still unset while
// starts_ may hold entries, so the pool must be dropped.
bool ConstantPool::Read(std::span<const uint8_t> data, uint16_t count) {
  starts_.reserve(count);
  size_t pos = 0;
  for (uint16_t i = 0; i < count; ++i) {
    const auto rest = data.subspan(pos);
    const auto nul = std::find(rest.begin(), rest.end(), uint8_t{0});
    if (nul == rest.end()) return false;
    starts_.push_back(static_cast<uint32_t>(pos));
    // Steps over the zero byte too; At relies on this when it takes the next start minus one as a
    // string's end.
    pos += static_cast<size_t>(nul - rest.begin()) + 1;
  }
  // Copies up to and including the last string's zero byte, which At subtracts for the last entry.
  // Bytes after it are left out.
  text_.assign(reinterpret_cast<const char*>(data.data()), pos);
  return true;
}

// Counts capacities, since that is what the vectors occupy. A function adds only the bare size of
// its body's list; what the body decodes later is counted by the body's own HeldBytes.
size_t ActionList::HeldBytes() const {
  return sizeof(*this) + code.capacity() * sizeof(Instr) + at_.capacity() * sizeof(uint32_t) +
         pushes.capacity() * sizeof(PushItem) + strings.capacity() * sizeof(std::string) +
         functions.capacity() * (sizeof(FunctionCode) + sizeof(ActionList) + 64) +
         pools.capacity() * sizeof(std::shared_ptr<const ConstantPool>) + tries.capacity() * sizeof(TryCode) +
         text_bytes_;
}

uint32_t ActionList::IndexAt(int64_t byte) const {
  if (byte < 0 || byte > static_cast<int64_t>(decoded_to_)) return kStop;
  if (byte == static_cast<int64_t>(decoded_to_)) return whole_ ? static_cast<uint32_t>(code.size()) : kStop;
  // With records starting at 0, 3 and 5, byte 3 gives index 1 and byte 4 gives kStop. A closing
  // zero byte and the inside of a function body have no entry in at_ either, so they give kStop
  // too.
  const auto it = std::lower_bound(at_.begin(), at_.end(), static_cast<uint32_t>(byte));
  if (it == at_.end() || *it != static_cast<uint32_t>(byte)) return kStop;
  return static_cast<uint32_t>(it - at_.begin());
}

std::shared_ptr<ActionList> DecodeActions(std::span<const uint8_t> code, int nesting) {
  auto list = std::make_shared<ActionList>(code, nesting);
  // The first call normally reaches the end and the next returns 0. Function bodies are separate
  // lists and stay undecoded.
  while (list->Extend(SIZE_MAX) > 0) {
  }
  return list;
}

// The byte limit is tested before each record, so the last one may overrun it: with a limit of 10
// and records of 6 bytes, two are decoded.
size_t ActionList::Extend(size_t most, size_t most_bytes) {
  const std::span<const uint8_t> bytes = source_;
  size_t decoded = 0;
  size_t pc = decoded_to_;
  // A jump's place is resolved here when it lies in what is decoded already
  // (a loop's way back); further on, when the code first goes there.
  auto target = [&](int64_t byte) { return byte < static_cast<int64_t>(decoded_to_) ? IndexAt(byte) : kAhead; };
  const size_t from = pc;
  while (!whole_ && decoded < most && pc - from < most_bytes) {
    if (pc >= bytes.size()) {
      whole_ = true;
      break;
    }
    const size_t at = pc;
    const uint8_t op = bytes[pc++];
    if (op == 0) {
      // Counts the zero byte as decoded but adds no instruction, so the byte after it is the
      // list's end for IndexAt.
      decoded_to_ = pc;
      whole_ = true;
      break;
    }
    std::span<const uint8_t> data;
    if (op >= 0x80) {
      if (bytes.size() - pc < 2) {
        decoded_to_ = pc;
        whole_ = true;
        break;
      }
      const size_t len = bytes[pc] | (bytes[pc + 1] << 8);
      pc += 2;
      if (len > bytes.size() - pc) {
        decoded_to_ = pc;
        whole_ = true;
        break;
      }
      data = bytes.subspan(pc, len);
      // Moves past the payload before the operands are read, because jump, With, function and Try
      // offsets count from the end of the record.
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
          in.first = static_cast<uint32_t>(strings.size());
          strings.push_back(r.ReadString());
          strings.push_back(r.ReadString());
          text_bytes_ += strings[in.first].size() + strings[in.first + 1].size();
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
          in.first = static_cast<uint32_t>(strings.size());
          strings.push_back(r.ReadString());
          text_bytes_ += strings.back().size();
          break;
        case 0x87:  // StoreRegister
          in.a = r.ReadU8();
          break;
        case 0x88: {  // ConstantPool
          const uint16_t n = r.ReadU16();
          r.RequireItems(n, 1);
          auto pool = std::make_shared<ConstantPool>();
          if (!pool->Read(r.Rest(), n)) throw DamagedError(DamagedError::Cause::kBadFormat);
          in.a = static_cast<uint32_t>(pools.size());
          text_bytes_ += pool->HeldBytes();
          pools.push_back(std::move(pool));
          break;
        }
        case 0x96: {  // Push
          in.first = static_cast<uint32_t>(pushes.size());
          // An empty payload is valid and leaves a count of 0.
          while (!r.AtEnd()) {
            PushItem item;
            const uint8_t type = r.ReadU8();
            switch (type) {
              case 0: {
                std::string text = r.ReadString();
                text_bytes_ += text.size();
                item.value = Value::String(std::move(text));
                break;
              }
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
                // The words 0x3FF00000 and 0 combine to 0x3FF0000000000000, which is 1.0.
                const uint64_t bits = (hi << 32) | lo;
                double d;
                std::memcpy(&d, &bits, 8);
                item.value = Value::Number(d);
                break;
              }
              case 7: item.value = Value::Number(static_cast<int32_t>(r.ReadU32())); break;
              // The index is stored without comparing it to a pool's size. ConstantPool::At does
              // not check it either, so the user of the item has to.
              case 8:
                item.kind = PushItem::Kind::kPool;
                item.index = r.ReadU8();
                break;
              case 9:
                item.kind = PushItem::Kind::kPool;
                item.index = r.ReadU16();
                break;
              // The width of an unknown type is unknown, so nothing after it in the payload could
              // be read.
              default: throw DamagedError(DamagedError::Cause::kBadFormat);
            }
            pushes.push_back(std::move(item));
          }
          in.count = static_cast<uint32_t>(pushes.size() - in.first);
          break;
        }
        case 0x99:  // Jump
        case 0x9D: {  // If
          const int64_t byte = static_cast<int64_t>(pc) + r.ReadI16();
          in.a = target(byte);
          // Holds the byte plus one, so that 0 can stand for any place before the start. With pc
          // at 15, an offset of -15 gives 1, and -20 gives byte -5, clamped to -1 and stored as 0.
          in.b = static_cast<uint32_t>(std::clamp<int64_t>(byte, -1, UINT32_MAX - 1) + 1);
          break;
        }
        case 0x9A:  // GetURL2
          in.b = r.ReadU8();
          break;
        case 0x9F:  // GotoFrame2
          in.b = r.ReadU8();
          in.a = (in.b & 0x02) ? r.ReadU16() : 0;
          break;
        case 0x94: {  // With: the block is the next `size` bytes
          const int64_t byte = static_cast<int64_t>(pc) + r.ReadU16();
          in.a = kAhead;
          in.b = static_cast<uint32_t>(byte + 1);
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
            // The high byte is read in a statement of its own because C++ does not fix the order
            // in which the operands of | are evaluated. Bytes 0x01, 0x01 give 0x0101: kPreloadThis
            // and kPreloadGlobal.
            fn->flags = static_cast<uint16_t>(high << 8 | r.ReadU8());
          }
          for (uint16_t i = 0; i < n; ++i) {
            // Plain DefineFunction stores 0 for each parameter, which keeps this vector in step
            // with params.
            fn->param_registers.push_back(op == 0x8E ? r.ReadU8() : 0);
            fn->params.push_back(r.ReadString());
          }
          const uint16_t size = r.ReadU16();
          if (size > bytes.size() - pc) throw DamagedError(DamagedError::Cause::kBadFormat);
          if (nesting_ >= kMaxFunctionNesting) throw DamagedError(DamagedError::Cause::kBadFormat);
          // The body follows the record and is not covered by its length. Its own byte offsets
          // start again at 0.
          fn->body = std::make_shared<ActionList>(bytes.subspan(pc, size), nesting_ + 1);
          pc += size;  // the body is not part of this list
          in.a = static_cast<uint32_t>(functions.size());
          for (const std::string& p : fn->params) text_bytes_ += p.size();
          text_bytes_ += fn->name.size();
          functions.push_back(std::move(fn));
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
          t.catch_byte = static_cast<int64_t>(pc) + try_size;
          // With pc at 40 and sizes 10, 6 and 4, both blocks present give catch 50, finally 56 and
          // end 60; without a catch block, finally is 50 and end 54.
          t.finally_byte = t.catch_byte + (t.has_catch ? catch_size : 0);
          t.end_byte = t.finally_byte + (t.has_finally ? finally_size : 0);
          // Unlike a function body, the blocks are not skipped: their records are decoded next,
          // into this same list.
          t.catch_at = t.finally_at = t.end = kAhead;
          in.a = static_cast<uint32_t>(tries.size());
          text_bytes_ += t.catch_name.size();
          tries.push_back(std::move(t));
          break;
        }
        // Codes without a case keep only their op; any payload they carry is passed over.
        default: break;
      }
    } catch (const DamagedError&) {
      // Strings or pushes already stored for this record remain in their vectors, but no Instr
      // refers to them.
      keep = false;
    }
    if (!keep) {  // a record that runs past its data ends the list here
      decoded_to_ = pc;
      whole_ = true;
      break;
    }
    // at_ and code grow together, so at_[i] is the start of code[i]; IndexAt depends on that.
    at_.push_back(static_cast<uint32_t>(at));
    code.push_back(in);
    // Advanced only now, so while a record is being decoded a jump to itself counts as ahead.
    decoded_to_ = pc;
    ++decoded;
  }
  if (whole_ && decoded_to_ < pc) decoded_to_ = pc;
  return decoded;
}

}  // namespace morva::swfplay::script
