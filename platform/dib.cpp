#include "platform/dib.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <utility>

#include "platform/damaged_error.h"

namespace morva {

void AdviseLargeBlock(void* p, size_t bytes) {
  constexpr uintptr_t kLarge = uintptr_t{2} << 20;
  if (bytes < 2 * kLarge) return;
  const auto start = reinterpret_cast<uintptr_t>(p);
  const uintptr_t first = (start + kLarge - 1) & ~(kLarge - 1);
  const uintptr_t end = (start + bytes) & ~(kLarge - 1);
  if (end > first) ::madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
}

void PrefaultBlock(void* p, size_t bytes) {
#ifdef MADV_POPULATE_WRITE
  constexpr uintptr_t kPage = 4096;
  if (bytes < 4 * kPage) return;
  const auto start = reinterpret_cast<uintptr_t>(p);
  const uintptr_t first = (start + kPage - 1) & ~(kPage - 1);
  const uintptr_t end = (start + bytes) & ~(kPage - 1);
  // Older systems refuse the advice; the pages then come one fault at a time.
  if (end > first) (void)::madvise(reinterpret_cast<void*>(first), end - first, MADV_POPULATE_WRITE);
#else
  (void)p;
  (void)bytes;
#endif
}

namespace {

class LargeBlocks final : public std::pmr::memory_resource {
  void* do_allocate(size_t bytes, size_t alignment) override {
    void* p = ::operator new(bytes, std::align_val_t(alignment));
    AdviseLargeBlock(p, bytes);
    return p;
  }
  void do_deallocate(void* p, size_t /*bytes*/, size_t alignment) override {
    ::operator delete(p, std::align_val_t(alignment));
  }
  bool do_is_equal(const std::pmr::memory_resource& other) const noexcept override { return this == &other; }
};

}  // namespace

std::pmr::memory_resource* LargeBlockResource() {
  static LargeBlocks blocks;
  return &blocks;
}

PixelBytes::PixelBytes(size_t size) : size_(size) {
  if (size == 0) return;
  bytes_ = std::make_unique_for_overwrite<uint8_t[]>(size);
  AdviseLargeBlock(bytes_.get(), size);
}

PixelBytes::PixelBytes(size_t size, uint8_t fill) : PixelBytes(size) {
  if (size != 0) std::memset(bytes_.get(), fill, size);
}

PixelBytes::PixelBytes(const PixelBytes& other) : PixelBytes(other.size_) {
  if (size_ != 0) std::memcpy(bytes_.get(), other.bytes_.get(), size_);
}

PixelBytes& PixelBytes::operator=(const PixelBytes& other) {
  if (this != &other) *this = PixelBytes(other);
  return *this;
}

PixelBytes::PixelBytes(PixelBytes&& other) noexcept
    : bytes_(std::move(other.bytes_)), size_(std::exchange(other.size_, 0)) {}

PixelBytes& PixelBytes::operator=(PixelBytes&& other) noexcept {
  bytes_ = std::move(other.bytes_);
  size_ = std::exchange(other.size_, 0);
  return *this;
}

bool operator==(const PixelBytes& a, const PixelBytes& b) {
  return a.size_ == b.size_ && (a.size_ == 0 || std::memcmp(a.bytes_.get(), b.bytes_.get(), a.size_) == 0);
}

Dib::Dib(int32_t width, int32_t height, uint8_t fill) {
  if (width < 1 || height < 1 || width > kMaxSide || height > kMaxSide) {
    throw std::invalid_argument("DIB size out of range");
  }
  const size_t image = DibStride(width) * static_cast<size_t>(height);
  block_ = PixelBytes(sizeof(BITMAPINFOHEADER) + image, fill);
  BITMAPINFOHEADER h;
  h.biWidth = width;
  h.biHeight = height;
  h.biSizeImage = static_cast<uint32_t>(image);
  std::memcpy(block_.data(), &h, sizeof h);
}

size_t Dib::CheckedImageSize(const BITMAPINFOHEADER& h) {
  if (h.biSize != 40 || h.biBitCount != 24 || h.biCompression != 0 || h.biPlanes != 1 || h.biWidth < 1 ||
      h.biHeight < 1 || h.biWidth > kMaxSide || h.biHeight > kMaxSide) {
    ThrowDamaged();
  }
  return DibStride(h.biWidth) * static_cast<size_t>(h.biHeight);
}

// The header is kept as given (resolution, image size), so a picture read
// from a document is written back with the same bytes.
Dib::Dib(const BITMAPINFOHEADER& h, size_t image) : block_(sizeof h + image) {
  std::memcpy(block_.data(), &h, sizeof h);
}

Dib Dib::FromBlock(std::span<const uint8_t> block) {
  if (block.size() < sizeof(BITMAPINFOHEADER)) ThrowDamaged();
  BITMAPINFOHEADER h;
  std::memcpy(&h, block.data(), sizeof h);
  const size_t image = CheckedImageSize(h);
  if (block.size() - sizeof h < image) ThrowDamaged();
  Dib dib(h, image);
  std::memcpy(dib.bits(), block.data() + sizeof h, image);
  return dib;
}

Dib Dib::Read(ByteReader& reader, size_t block_size) {
  if (block_size < sizeof(BITMAPINFOHEADER)) ThrowDamaged();
  BITMAPINFOHEADER h;
  std::memcpy(&h, reader.ReadBytes(sizeof h).data(), sizeof h);
  const size_t image = CheckedImageSize(h);
  if (block_size - sizeof h < image) ThrowDamaged();
  reader.RequireItems(block_size - sizeof h, 1);
  Dib dib(h, image);
  reader.ReadInto(dib.bits(), image);
  reader.Skip(block_size - sizeof h - image);
  return dib;
}

AlphaMask AlphaMask::Read(ByteReader& reader, int32_t width, int32_t height) {
  const size_t n = static_cast<size_t>(width) * static_cast<size_t>(height);
  reader.RequireItems(n, 1);
  AlphaMask mask;
  mask.width_ = width;
  mask.height_ = height;
  mask.bytes_ = PixelBytes(n);
  reader.ReadInto(mask.bytes_.data(), n);
  return mask;
}

void Dib::Fill(COLORREF c) {
  if (IsNull()) return;
  // The first row is written three bytes at a time and then doubled; every
  // other row is a copy of its pixels. Row padding keeps its bytes.
  const size_t row_bytes = 3 * static_cast<size_t>(width());
  uint8_t* first = RowTopDown(0);
  first[0] = GetBValue(c);
  first[1] = GetGValue(c);
  first[2] = GetRValue(c);
  for (size_t done = 3; done < row_bytes;) {
    const size_t n = std::min(done, row_bytes - done);
    std::memcpy(first + done, first, n);
    done += n;
  }
  for (int32_t y = 1; y < height(); ++y) std::memcpy(RowTopDown(y), first, row_bytes);
}

}  // namespace morva
