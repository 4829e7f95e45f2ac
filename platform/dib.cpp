#include "platform/dib.h"

#include <stdexcept>

#include "platform/damaged_error.h"

namespace morva {

Dib::Dib(int32_t width, int32_t height, uint8_t fill) {
  if (width < 1 || height < 1 || width > kMaxSide || height > kMaxSide) {
    throw std::invalid_argument("DIB size out of range");
  }
  const size_t image = DibStride(width) * static_cast<size_t>(height);
  block_.assign(sizeof(BITMAPINFOHEADER) + image, fill);
  BITMAPINFOHEADER h;
  h.biWidth = width;
  h.biHeight = height;
  h.biSizeImage = static_cast<uint32_t>(image);
  std::memcpy(block_.data(), &h, sizeof h);
}

Dib Dib::FromBlock(std::span<const uint8_t> block) {
  if (block.size() < sizeof(BITMAPINFOHEADER)) ThrowDamaged();
  BITMAPINFOHEADER h;
  std::memcpy(&h, block.data(), sizeof h);
  if (h.biSize != 40 || h.biBitCount != 24 || h.biCompression != 0 || h.biPlanes != 1 || h.biWidth < 1 ||
      h.biHeight < 1 || h.biWidth > kMaxSide || h.biHeight > kMaxSide) {
    ThrowDamaged();
  }
  const size_t image = DibStride(h.biWidth) * static_cast<size_t>(h.biHeight);
  if (block.size() - sizeof h < image) ThrowDamaged();
  Dib dib(h.biWidth, h.biHeight);
  // The header is kept as given (resolution, image size), so a picture read
  // from a document is written back with the same bytes.
  std::memcpy(dib.block_.data(), &h, sizeof h);
  std::memcpy(dib.bits(), block.data() + sizeof h, image);
  return dib;
}

void Dib::Fill(COLORREF c) {
  for (int32_t y = 0; y < height(); ++y) {
    uint8_t* row = RowTopDown(y);
    for (int32_t x = 0; x < width(); ++x) {
      row[3 * x] = GetBValue(c);
      row[3 * x + 1] = GetGValue(c);
      row[3 * x + 2] = GetRValue(c);
    }
  }
}

}  // namespace morva
