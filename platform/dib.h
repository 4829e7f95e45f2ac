#pragma once
// The 24-bit DIB every picture of the model lives in: one block holding the
// 40-byte BITMAPINFOHEADER followed by bottom-up rows of B, G, R bytes, each
// row padded to four bytes; and the 8-bit transparency mask beside it
// (0 transparent .. 255 opaque, bottom-up, rows unpadded).

#include <cstdint>
#include <cstring>
#include <memory>
#include <memory_resource>
#include <span>
#include <vector>

#include "platform/byte_io.h"
#include "platform/geometry.h"

namespace morva {

struct BITMAPINFOHEADER {
  uint32_t biSize = 40;
  int32_t biWidth = 0;
  int32_t biHeight = 0;
  uint16_t biPlanes = 1;
  uint16_t biBitCount = 24;
  uint32_t biCompression = 0;
  uint32_t biSizeImage = 0;
  int32_t biXPelsPerMeter = 0;
  int32_t biYPelsPerMeter = 0;
  uint32_t biClrUsed = 0;
  uint32_t biClrImportant = 0;
};
static_assert(sizeof(BITMAPINFOHEADER) == 40);

// Bytes of one row of a 24-bit DIB of width w.
constexpr size_t DibStride(int32_t width) { return (static_cast<size_t>(width) * 3 + 3) & ~static_cast<size_t>(3); }

// Asks the system to back a block of many megabytes with large pages, which
// fill with far fewer faults; smaller blocks are left alone.
void AdviseLargeBlock(void* p, size_t bytes);
// Has the system hand over the pages of a block about to be written, all in
// one call: each page met first by a write otherwise costs a fault of its
// own, several microseconds on a virtual machine. Blocks of a few pages are
// left alone.
void PrefaultBlock(void* p, size_t bytes);
// Memory in blocks taken from the heap, those of many megabytes advised as
// above: the upstream of rooms that hand out many small pieces and keep
// them as long as they live.
std::pmr::memory_resource* LargeBlockResource();

// The bytes of a picture or a mask. A new block is not cleared: the readers
// of pictures and masks write every byte straight from the file. Filling,
// copying and comparing take the block whole (memset, memcpy, memcmp), so a
// copy costs about the same in every build; a vector with an allocator of
// its own was copied a byte at a time wherever the optimizer left the loop
// alone (debug and sanitized builds), sixteen times slower.
class PixelBytes {
 public:
  PixelBytes() = default;
  // `size` bytes as they come.
  explicit PixelBytes(size_t size);
  // `size` bytes of `fill`.
  PixelBytes(size_t size, uint8_t fill);
  PixelBytes(const PixelBytes& other);
  PixelBytes& operator=(const PixelBytes& other);
  // A moved-from block is empty.
  PixelBytes(PixelBytes&& other) noexcept;
  PixelBytes& operator=(PixelBytes&& other) noexcept;
  ~PixelBytes() = default;

  bool empty() const { return size_ == 0; }
  size_t size() const { return size_; }
  uint8_t* data() { return bytes_.get(); }
  const uint8_t* data() const { return bytes_.get(); }

  friend bool operator==(const PixelBytes& a, const PixelBytes& b);

 private:
  std::unique_ptr<uint8_t[]> bytes_;
  size_t size_ = 0;
};

class Dib {
 public:
  // Largest side accepted from outside input; keeps width * height * 3 well
  // inside memory and int arithmetic.
  static constexpr int32_t kMaxSide = 16384;

  Dib() = default;
  // A black (or `fill`-byte) picture; sides must be 1..kMaxSide.
  Dib(int32_t width, int32_t height, uint8_t fill = 0);

  // A DIB from a block laid out as above; throws DamagedError when the header
  // is not a 24-bit uncompressed one or the block is too short.
  static Dib FromBlock(std::span<const uint8_t> block);
  // The same from the next `block_size` bytes of a reader, whose rows are
  // read straight into the new picture.
  static Dib Read(ByteReader& reader, size_t block_size);

  bool IsNull() const { return block_.empty(); }
  int32_t width() const { return IsNull() ? 0 : header().biWidth; }
  int32_t height() const { return IsNull() ? 0 : header().biHeight; }
  size_t stride() const { return DibStride(width()); }

  const BITMAPINFOHEADER& header() const { return *reinterpret_cast<const BITMAPINFOHEADER*>(block_.data()); }
  uint8_t* bits() { return block_.data() + sizeof(BITMAPINFOHEADER); }
  const uint8_t* bits() const { return block_.data() + sizeof(BITMAPINFOHEADER); }
  size_t bits_size() const { return block_.size() - sizeof(BITMAPINFOHEADER); }
  // The whole block: header and rows.
  std::span<const uint8_t> block() const { return {block_.data(), block_.size()}; }

  // Row y counted from the top of the picture.
  uint8_t* RowTopDown(int32_t y) { return bits() + stride() * static_cast<size_t>(height() - 1 - y); }
  const uint8_t* RowTopDown(int32_t y) const {
    return bits() + stride() * static_cast<size_t>(height() - 1 - y);
  }
  COLORREF GetPixel(int32_t x, int32_t y) const {
    const uint8_t* p = RowTopDown(y) + 3 * x;
    return RGB(p[2], p[1], p[0]);
  }
  void SetPixel(int32_t x, int32_t y, COLORREF c) {
    uint8_t* p = RowTopDown(y) + 3 * x;
    p[0] = GetBValue(c);
    p[1] = GetGValue(c);
    p[2] = GetRValue(c);
  }
  void Fill(COLORREF c);

  friend bool operator==(const Dib&, const Dib&) = default;

 private:
  // The header of a block, checked; returns the bytes of its rows.
  static size_t CheckedImageSize(const BITMAPINFOHEADER& h);
  // A picture with this header and rows still to be written.
  explicit Dib(const BITMAPINFOHEADER& h, size_t image);

  BITMAPINFOHEADER& mutable_header() { return *reinterpret_cast<BITMAPINFOHEADER*>(block_.data()); }
  PixelBytes block_;
};

class AlphaMask {
 public:
  AlphaMask() = default;
  AlphaMask(int32_t width, int32_t height, uint8_t fill = 255)
      : width_(width), height_(height), bytes_(static_cast<size_t>(width) * height, fill) {}
  // A width x height mask from the next width * height bytes of a reader,
  // read straight into it; throws DamagedError, before allocating, when the
  // reader holds fewer.
  static AlphaMask Read(ByteReader& reader, int32_t width, int32_t height);

  bool IsNull() const { return bytes_.empty(); }
  int32_t width() const { return width_; }
  int32_t height() const { return height_; }
  uint8_t* bytes() { return bytes_.data(); }
  const uint8_t* bytes() const { return bytes_.data(); }
  size_t size() const { return bytes_.size(); }
  uint8_t* RowTopDown(int32_t y) { return bytes_.data() + static_cast<size_t>(width_) * (height_ - 1 - y); }
  const uint8_t* RowTopDown(int32_t y) const {
    return bytes_.data() + static_cast<size_t>(width_) * (height_ - 1 - y);
  }
  uint8_t At(int32_t x, int32_t y) const { return RowTopDown(y)[x]; }

  friend bool operator==(const AlphaMask&, const AlphaMask&) = default;

 private:
  int32_t width_ = 0;
  int32_t height_ = 0;
  PixelBytes bytes_;
};

}  // namespace morva
