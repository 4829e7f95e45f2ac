#pragma once
// Resizes a rectangle of one 24-bit DIB into a rectangle of another by area
// averaging: each destination pixel becomes the weighted mean of the source
// pixels its span covers. Rectangles are in top-down pixel coordinates.

#include <cstdint>

#include "platform/dib.h"
#include "platform/geometry.h"

namespace morva {

class CDibResampler {
 public:
  virtual ~CDibResampler() = default;

  // Only the width and height of the headers are read; both pictures must be
  // bottom-up 24-bit DIBs of those sizes. Destination pixels outside
  // `dst_rect` are not touched. Returns 1; 0 without drawing when a pointer
  // is missing, a header is not a bottom-up picture, or a rectangle is empty
  // (there is no scale factor to use).
  int ResampleAreaAverage(const uint8_t* src_bits, const BITMAPINFOHEADER* src_header, const RECT& src_rect,
                          uint8_t* dst_bits, const BITMAPINFOHEADER* dst_header, const RECT& dst_rect);
};

}  // namespace morva
