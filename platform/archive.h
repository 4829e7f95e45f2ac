#pragma once
// The document archive: the byte forms every record of a document and of an
// undo snapshot uses. One object either stores (into memory, so block lengths
// can be patched afterwards) or loads (from a bounded span), and records
// serialise themselves in both directions through the same Serialize(Archive&).
//
// Forms:
//  - integers and floats raw, little-endian, nothing between fields;
//  - a string is a length prefix and that many Shift-JIS bytes, no NUL:
//    up to 254 one byte; up to 0xFFFD 0xFF + u16; longer 0xFF, 0xFFFF + u32;
//  - a count (of an array) is a u16 below 0xFFFF, else 0xFFFF + u32;
//  - a block starts with a u32 length written as 0 and patched to the number
//    of bytes that follow it; readers skip the value.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/byte_io.h"

namespace morva {

class Archive {
 public:
  // A storing archive.
  Archive() : storing_(true) {}
  // A loading archive over bytes that must outlive it.
  explicit Archive(std::span<const uint8_t> bytes) : storing_(false), reader_(bytes) {}
  // A loading archive over a file read in pieces (see ByteSource).
  explicit Archive(ByteSource& source) : storing_(false), reader_(source) {}

  bool IsStoring() const { return storing_; }
  bool IsLoading() const { return !storing_; }

  ByteWriter& writer() { return writer_; }
  ByteReader& reader() { return reader_; }
  const std::vector<uint8_t>& bytes() const { return writer_.bytes(); }
  std::vector<uint8_t> TakeBytes() { return writer_.TakeBytes(); }

  // Raw values.
  void WriteU8(uint8_t v) { writer_.WriteU8(v); }
  void WriteU16(uint16_t v) { writer_.WriteU16(v); }
  void WriteI16(int16_t v) { writer_.WriteI16(v); }
  void WriteU32(uint32_t v) { writer_.WriteU32(v); }
  void WriteI32(int32_t v) { writer_.WriteI32(v); }
  void WriteFloat(float v) { writer_.WriteFloat(v); }
  void WriteDouble(double v) { writer_.WriteDouble(v); }
  uint8_t ReadU8() { return reader_.ReadU8(); }
  uint16_t ReadU16() { return reader_.ReadU16(); }
  int16_t ReadI16() { return reader_.ReadI16(); }
  uint32_t ReadU32() { return reader_.ReadU32(); }
  int32_t ReadI32() { return reader_.ReadI32(); }
  float ReadFloat() { return reader_.ReadFloat(); }
  double ReadDouble() { return reader_.ReadDouble(); }

  // Both directions in one call, for records whose fields are plain values.
  void Xfer(uint8_t& v) { storing_ ? WriteU8(v) : void(v = ReadU8()); }
  void Xfer(uint16_t& v) { storing_ ? WriteU16(v) : void(v = ReadU16()); }
  void Xfer(int16_t& v) { storing_ ? WriteI16(v) : void(v = ReadI16()); }
  void Xfer(uint32_t& v) { storing_ ? WriteU32(v) : void(v = ReadU32()); }
  void Xfer(int32_t& v) { storing_ ? WriteI32(v) : void(v = ReadI32()); }
  void Xfer(float& v) { storing_ ? WriteFloat(v) : void(v = ReadFloat()); }
  void Xfer(double& v) { storing_ ? WriteDouble(v) : void(v = ReadDouble()); }
  void Xfer(std::string& s) { storing_ ? WriteString(s) : void(s = ReadString()); }

  // Strings (Shift-JIS bytes held as they are).
  void WriteString(std::string_view cp932);
  std::string ReadString();

  // Counts of arrays.
  void WriteCount(uint32_t count);
  // Reads a count and checks that `count` items of at least `min_item_size`
  // bytes each can still follow before anyone allocates for them.
  uint32_t ReadCount(size_t min_item_size);

  // Arrays of 32-bit values and of strings.
  void WriteArray32(const std::vector<uint32_t>& values);
  std::vector<uint32_t> ReadArray32();
  void WriteStringArray(const std::vector<std::string>& values);
  std::vector<std::string> ReadStringArray();

  // Blocks with a patched 32-bit length. Storing: BeginBlock writes the
  // placeholder and returns its position for EndBlock. Loading: BeginBlock
  // reads (and ignores) the length and returns 0; EndBlock does nothing.
  size_t BeginBlock();
  void EndBlock(size_t placeholder);

  // Nesting guard for records that contain records of their own kind, so a
  // crafted file cannot exhaust the stack.
  class NestingGuard {
   public:
    explicit NestingGuard(Archive& ar);
    ~NestingGuard() { --ar_.depth_; }
    NestingGuard(const NestingGuard&) = delete;
    NestingGuard& operator=(const NestingGuard&) = delete;

   private:
    Archive& ar_;
  };
  static constexpr int kMaxNesting = 32;

 private:
  bool storing_;
  ByteWriter writer_;
  ByteReader reader_;
  int depth_ = 0;
};

}  // namespace morva
