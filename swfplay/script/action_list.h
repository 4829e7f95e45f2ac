#pragma once
// Action records decoded into a list of instructions as the code reaches
// them: operands read, strings and pushed values made, jump offsets turned
// into instruction indexes, function bodies decoded as lists of their own
// when first called. What was decoded is kept, so running a list again
// (every frame, every call) does no byte reading; a list of millions of
// records of which a few run decodes only those few.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "swfplay/script/value.h"

namespace morva::swfplay::script {

class ActionList;

// One pushed item: a ready value, an entry of the constant pool or a register.
struct PushItem {
  enum class Kind : uint8_t { kValue, kPool, kRegister };
  Kind kind = Kind::kValue;
  uint16_t index = 0;
  Value value;
};

struct FunctionCode {
  std::string name;
  std::vector<std::string> params;
  std::shared_ptr<ActionList> body;  // decoded as it runs
  // DefineFunction2: the call's own registers (none: it shares the
  // movie's four), the register of each parameter (0: a variable) and
  // which of this, arguments, super, _root, _parent and _global go into
  // registers from 1 on.
  bool registers_of_its_own = false;
  uint8_t register_count = 0;
  uint16_t flags = 0;
  std::vector<uint8_t> param_registers;
};

// DefineFunction2's flags, the first byte's bits high to low, then the second's.
inline constexpr uint16_t kPreloadParent = 0x8000, kPreloadRoot = 0x4000, kSuppressSuper = 0x2000,
                          kPreloadSuper = 0x1000, kSuppressArguments = 0x0800, kPreloadArguments = 0x0400,
                          kSuppressThis = 0x0200, kPreloadThis = 0x0100, kPreloadGlobal = 0x0001;

// A Try record: where its catch and finally blocks start and where the
// whole statement ends (instruction indexes), the catch variable or
// register, and which blocks there are.
// Where a jump, a With block or a failed decode leads: an instruction index;
// kStop ends the list (a jump into the middle of a record, past either end).
inline constexpr uint32_t kStop = 0xFFFFFFFFu;
// A place not decoded yet: the byte it lies at is kept beside it, and it is
// found when the code first goes there (ActionList::Resolve).
inline constexpr uint32_t kAhead = 0xFFFFFFFEu;

struct TryCode {
  bool has_catch = false;
  bool has_finally = false;
  bool catch_in_register = false;
  uint8_t catch_register = 0;
  std::string catch_name;
  uint32_t catch_at = 0, finally_at = 0, end = 0;
  int64_t catch_byte = 0, finally_byte = 0, end_byte = 0;
};

struct Instr {
  uint8_t op = 0;
  uint32_t a = 0;                 // jump target, frame, register, flags, With end, function, pool or Try index
  uint32_t b = 0;                 // second operand (GotoFrame2 bias, GetURL2 flags; a jump's byte while kAhead)
  uint32_t first = 0, count = 0;  // a range of pushes or strings
};

// A ConstantPool record's strings, held as the record holds them: the text
// with each string's zero byte, and where each starts. A pool takes a few
// times its record's bytes however many (empty) strings it claims.
class ConstantPool {
 public:
  // `data`: the strings, each ended by a zero byte, `count` of them; false
  // when the data ends before the last.
  bool Read(std::span<const uint8_t> data, uint16_t count);
  size_t size() const { return starts_.size(); }
  std::string_view At(size_t i) const {
    const uint32_t from = starts_[i];
    const uint32_t to = i + 1 < starts_.size() ? starts_[i + 1] - 1 : static_cast<uint32_t>(text_.size()) - 1;
    return std::string_view(text_).substr(from, to - from);
  }
  size_t HeldBytes() const { return sizeof(*this) + text_.capacity() + starts_.capacity() * sizeof(uint32_t); }

 private:
  std::string text_;
  std::vector<uint32_t> starts_;
};

class ActionList {
 public:
  // A list over `code` (bytes that outlive it: the movie's), nothing decoded
  // yet. `nesting` bounds function bodies inside function bodies.
  explicit ActionList(std::span<const uint8_t> code, int nesting = 0) : source_(code), nesting_(nesting) {}

  // Decodes up to `most` more records, or about `most_bytes` of them; the
  // number decoded (0: the list is whole).
  size_t Extend(size_t most, size_t most_bytes = SIZE_MAX);
  bool whole() const { return whole_; }
  // The instruction starting at `byte` (decoded through it first), the
  // list's end when decoding stopped there, kStop otherwise.
  uint32_t IndexAt(int64_t byte) const;
  // Whether `byte` lies at or before what has been decoded.
  bool Reaches(int64_t byte) const { return whole_ || byte < static_cast<int64_t>(decoded_to_); }
  // Memory the decoded part holds.
  size_t HeldBytes() const;

  std::vector<Instr> code;
  std::vector<PushItem> pushes;
  std::vector<std::string> strings;
  std::vector<std::shared_ptr<const FunctionCode>> functions;
  std::vector<std::shared_ptr<const ConstantPool>> pools;
  std::vector<TryCode> tries;
  // Byte size of the list, for the cache's accounting.
  size_t bytes() const { return source_.size(); }

 private:
  std::span<const uint8_t> source_;
  int nesting_ = 0;
  size_t decoded_to_ = 0;  // where the next record starts
  bool whole_ = false;
  std::vector<uint32_t> at_;  // where each instruction starts, ascending
  size_t text_bytes_ = 0;     // of strings and pools
};

// A list decoded whole (tests, tools): records cut short end the list
// where they start.
std::shared_ptr<ActionList> DecodeActions(std::span<const uint8_t> code, int nesting = 0);

}  // namespace morva::swfplay::script
