#pragma once
// Arithmetic on premultiplied ARGB32 pixels and 8-bit coverage, rounded as
// the raster engine rounds, so what the engine's own rasterizer and masks
// blend matches what the raster engine blends.

#include <cstdint>

namespace morva::swfplay {

// Each channel of a premultiplied pixel times a / 255, rounded.
inline uint32_t ByteMul(uint32_t x, uint32_t a) {
  uint32_t t = (x & 0xff00ff) * a;
  t = (t + ((t >> 8) & 0xff00ff) + 0x800080) >> 8;
  t &= 0xff00ff;
  x = ((x >> 8) & 0xff00ff) * a;
  x = (x + ((x >> 8) & 0xff00ff) + 0x800080);
  x &= 0xff00ff00;
  return x | t;
}

// a * b / 255, rounded; exact when either is 0 or 255.
inline uint32_t Mul255(uint32_t a, uint32_t b) {
  const uint32_t t = a * b + 128;
  return (t + (t >> 8)) >> 8;
}

}  // namespace morva::swfplay
