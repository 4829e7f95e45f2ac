#pragma once
// The 24-bit DIB every picture of the model lives in: one block holding the
// 40-byte BITMAPINFOHEADER followed by bottom-up rows of B, G, R bytes, each
// row padded to four bytes; and the 8-bit transparency mask beside it
// (0 transparent .. 255 opaque, bottom-up, rows unpadded).

#include <cstdint>
#include <cstring>
#include <memory>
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

// Storage whose resize() leaves the new bytes as they come: the readers of
// pictures and masks write every byte straight from the file, so large ones
// are not cleared first. Sized constructors and assign() still fill.
template <typename T>
struct Uncleared : std::allocator<T> {
  template <typename U>
  struct rebind {
    using other = Uncleared<U>;
  };
  Uncleared() = default;
  template <typename U>
  Uncleared(const Uncleared<U>&) {}
  T* allocate(size_t n) {
    T* p = std::allocator<T>::allocate(n);
    AdviseLargeBlock(p, n * sizeof(T));
    return p;
  }
  template <typename U, typename... Args>
  void construct(U* p, Args&&... args) {
    if constexpr (sizeof...(Args) == 0) {
      ::new (static_cast<void*>(p)) U;
    } else {
      ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
  }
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
  std::span<const uint8_t> block() const { return block_; }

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
  std::vector<uint8_t, Uncleared<uint8_t>> block_;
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
  std::vector<uint8_t, Uncleared<uint8_t>> bytes_;
};

}  // namespace morva
