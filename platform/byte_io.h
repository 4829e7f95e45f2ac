#pragma once
// Little-endian byte reading and writing. ByteReader never reads outside the
// span it was given: a read past the end throws DamagedError(kEndOfFile).
// ByteWriter appends to a growing buffer and can patch earlier positions.
// Both can also work on a file in pieces, so a large document is never held
// twice in memory (see ByteSource and ByteWriter::SpillTo).

#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/damaged_error.h"

namespace morva {

// A file read forward in pieces by a ByteReader: `size` bytes from the
// descriptor's current offset. The descriptor stays the caller's.
struct ByteSource {
  int fd = -1;
  uint64_t size = 0;
  std::vector<uint8_t> piece;              // the bytes in memory
  size_t piece_bytes = size_t{64} << 10;  // held at a time, unless one read asks for more
};

class ByteReader {
 public:
  ByteReader() = default;
  explicit ByteReader(std::span<const uint8_t> bytes) : bytes_(bytes), size_(bytes.size()) {}
  // A reader over a file: a span from ReadBytes holds only until the next
  // read, and Rest() gives only the piece in memory.
  explicit ByteReader(ByteSource& source) : size_(static_cast<size_t>(source.size)), source_(&source) {}

  size_t position() const { return base_ + pos_; }
  size_t size() const { return size_; }
  size_t remaining() const { return size_ - position(); }
  bool AtEnd() const { return position() == size_; }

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
  // Copies the next n bytes to `out`; from a file, what is not yet in
  // memory is read straight into `out`.
  void ReadInto(uint8_t* out, size_t n);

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
    if (n > bytes_.size() - pos_) return TakeBeyondPiece(n);
    const uint8_t* p = bytes_.data() + pos_;
    pos_ += n;
    return p;
  }
  // Past the bytes in memory: the next piece of a file, or the end.
  const uint8_t* TakeBeyondPiece(size_t n);
  [[noreturn]] void ThrowAtEnd();

  std::span<const uint8_t> bytes_;  // the span, or the piece of the file in memory
  size_t pos_ = 0;                  // in bytes_
  size_t base_ = 0;                 // position of bytes_[0]
  size_t size_ = 0;
  ByteSource* source_ = nullptr;
};

class ByteWriter {
 public:
  size_t position() const { return sent_ + buf_.size(); }
  // The bytes held in memory: all of them, unless they go to a file.
  const std::vector<uint8_t>& bytes() const { return buf_; }
  std::vector<uint8_t> TakeBytes() { return std::move(buf_); }

  // From now on the bytes go to an open file (its current offset is
  // position 0): the buffer is sent whenever it would pass `limit`, long
  // runs of WriteBytes go straight to the file, and patches of bytes already
  // sent are written in place. Flush() sends the rest. Failures of the file
  // throw std::system_error.
  void SpillTo(int fd, size_t limit);
  void Flush();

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
  void WriteBytes(std::span<const uint8_t> bytes) {
    if (fd_ >= 0 && buf_.size() + bytes.size() > limit_) return Send(bytes);
    buf_.insert(buf_.end(), bytes.begin(), bytes.end());
  }
  void WriteBytes(std::string_view text) {
    WriteBytes(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
  }
  // Appends n zero bytes and returns where they start, for records that are
  // packed in place; the pointer holds until the next write.
  uint8_t* AppendZeros(size_t n) {
    if (fd_ >= 0 && buf_.size() + n > limit_) Flush();
    const size_t at = buf_.size();
    buf_.resize(at + n);
    return buf_.data() + at;
  }
  void Reserve(size_t n) { buf_.reserve(n); }
  size_t capacity() const { return buf_.capacity(); }
  void PatchU32(size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) PatchU8(at + i, static_cast<uint8_t>(v >> (8 * i)));
  }
  void PatchU16(size_t at, uint16_t v) {
    PatchU8(at, static_cast<uint8_t>(v));
    PatchU8(at + 1, static_cast<uint8_t>(v >> 8));
  }

 private:
  void PatchU8(size_t at, uint8_t v) {
    if (at >= sent_) {
      buf_.at(at - sent_) = v;
    } else {
      PatchSent(at, v);
    }
  }
  void PatchSent(size_t at, uint8_t v);
  void Send(std::span<const uint8_t> bytes);

  std::vector<uint8_t> buf_;
  size_t sent_ = 0;  // bytes already in the file
  int fd_ = -1;
  size_t limit_ = 0;
  int64_t file_start_ = 0;
};

}  // namespace morva
