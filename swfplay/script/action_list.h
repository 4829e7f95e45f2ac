#pragma once
// Action records decoded once into a list of instructions: operands read,
// strings and pushed values made, jump offsets turned into instruction
// indexes, function bodies decoded as lists of their own. Running a list
// again (every frame, every call) then does no byte reading at all.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "swfplay/script/value.h"

namespace morva::swfplay::script {

struct ActionList;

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
  std::shared_ptr<const ActionList> body;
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
struct TryCode {
  bool has_catch = false;
  bool has_finally = false;
  bool catch_in_register = false;
  uint8_t catch_register = 0;
  std::string catch_name;
  uint32_t catch_at = 0, finally_at = 0, end = 0;
};

// Where a jump, a With block or a failed decode leads: an instruction index;
// kStop ends the list (a jump into the middle of a record, past either end).
inline constexpr uint32_t kStop = 0xFFFFFFFFu;

struct Instr {
  uint8_t op = 0;
  uint32_t a = 0;                 // jump target, frame, register, flags, With end, function or Try index
  uint32_t b = 0;                 // second operand (GotoFrame2 bias, GetURL2 flags)
  uint32_t first = 0, count = 0;  // a range of pushes or strings
};

struct ActionList {
  std::vector<Instr> code;
  std::vector<PushItem> pushes;
  std::vector<std::string> strings;
  std::vector<std::shared_ptr<const FunctionCode>> functions;
  std::vector<TryCode> tries;
  // Byte size of the list, for the cache's accounting.
  size_t bytes = 0;
};

// Decodes an action list; records cut short end the list where they start.
// `nesting` bounds function bodies inside function bodies.
std::shared_ptr<const ActionList> DecodeActions(std::span<const uint8_t> code, int nesting = 0);

}  // namespace morva::swfplay::script
