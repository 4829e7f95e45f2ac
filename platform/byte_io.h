#pragma once
// Little-endian byte reading and writing. ByteReader never reads outside the
// span it was given: a read past the end throws DamagedError(kEndOfFile).
// ByteWriter appends to a growing buffer and can patch earlier positions.

#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/damaged_error.h"

namespace morva {

class ByteReader {
 public:
  ByteReader() = default;
  explicit ByteReader(std::span<const uint8_t> bytes) : bytes_(bytes) {}

  size_t position() const { return pos_; }
  size_t size() const { return bytes_.size(); }
  size_t remaining() const { return bytes_.size() - pos_; }
  bool AtEnd() const { return pos_ == bytes_.size(); }

  uint8_t ReadU8() { return Take(1)[0]; }
  int8_t ReadI8() { return static_cast<int8_t>(ReadU8()); }
  uint16_t ReadU16() {
    const uint8_t* p = Take(2);
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
  }
  int16_t ReadI16() { return static_cast<int16_t>(ReadU16()); }
  uint32_t ReadU32() {
    const uint8_t* p = Take(4);
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
  }
  int32_t ReadI32() { return static_cast<int32_t>(ReadU32()); }
  float ReadFloat() {
    const uint32_t bits = ReadU32();
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
  }
  double ReadDouble() {
    const uint64_t lo = ReadU32();
    const uint64_t hi = ReadU32();
    const uint64_t bits = lo | (hi << 32);
    double d;
    std::memcpy(&d, &bits, 8);
    return d;
  }
  std::span<const uint8_t> ReadBytes(size_t n) { return {Take(n), n}; }
  void Skip(size_t n) { Take(n); }

  // The rest of the span from the current position, without consuming it.
  std::span<const uint8_t> Rest() const { return bytes_.subspan(pos_); }

  // Throws unless `count` items of at least `min_item_size` bytes each can
  // still follow; call before allocating from a count read out of the input.
  void RequireItems(uint64_t count, size_t min_item_size) const {
    if (min_item_size == 0) min_item_size = 1;
    if (count > remaining() / min_item_size) {
      throw DamagedError(DamagedError::Cause::kEndOfFile);
    }
  }

 private:
  const uint8_t* Take(size_t n) {
    if (n > remaining()) {
      pos_ = bytes_.size();
      throw DamagedError(DamagedError::Cause::kEndOfFile);
    }
    const uint8_t* p = bytes_.data() + pos_;
    pos_ += n;
    return p;
  }

  std::span<const uint8_t> bytes_;
  size_t pos_ = 0;
};

class ByteWriter {
 public:
  size_t position() const { return buf_.size(); }
  const std::vector<uint8_t>& bytes() const { return buf_; }
  std::vector<uint8_t> TakeBytes() { return std::move(buf_); }

  void WriteU8(uint8_t v) { buf_.push_back(v); }
  void WriteI8(int8_t v) { WriteU8(static_cast<uint8_t>(v)); }
  void WriteU16(uint16_t v) {
    buf_.push_back(static_cast<uint8_t>(v));
    buf_.push_back(static_cast<uint8_t>(v >> 8));
  }
  void WriteI16(int16_t v) { WriteU16(static_cast<uint16_t>(v)); }
  void WriteU32(uint32_t v) {
    for (int i = 0; i < 4; ++i) buf_.push_back(static_cast<uint8_t>(v >> (8 * i)));
  }
  void WriteI32(int32_t v) { WriteU32(static_cast<uint32_t>(v)); }
  void WriteFloat(float f) {
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    WriteU32(bits);
  }
  void WriteDouble(double d) {
    uint64_t bits;
    std::memcpy(&bits, &d, 8);
    WriteU32(static_cast<uint32_t>(bits));
    WriteU32(static_cast<uint32_t>(bits >> 32));
  }
  void WriteBytes(std::span<const uint8_t> bytes) { buf_.insert(buf_.end(), bytes.begin(), bytes.end()); }
  void WriteBytes(std::string_view text) {
    buf_.insert(buf_.end(), text.begin(), text.end());
  }
  // Appends n zero bytes and returns where they start, for records that are
  // packed in place; the pointer holds until the next write.
  uint8_t* AppendZeros(size_t n) {
    const size_t at = buf_.size();
    buf_.resize(at + n);
    return buf_.data() + at;
  }
  void Reserve(size_t n) { buf_.reserve(n); }
  size_t capacity() const { return buf_.capacity(); }
  void PatchU32(size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) buf_.at(at + i) = static_cast<uint8_t>(v >> (8 * i));
  }
  void PatchU16(size_t at, uint16_t v) {
    buf_.at(at) = static_cast<uint8_t>(v);
    buf_.at(at + 1) = static_cast<uint8_t>(v >> 8);
  }

 private:
  std::vector<uint8_t> buf_;
};

}  // namespace morva
