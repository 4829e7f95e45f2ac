#pragma once
// The figure drawing tests pin and `mrvtool render` prints: FNV-1a over a
// DIB's whole block (header and rows); and writing a picture out as PNG so a
// person can look at one that did not match.
#include <cstdint>
#include <fstream>
#include <span>
#include <string>

#include "platform/dib.h"
#include "platform/image_file.h"

namespace morva::sample {

inline uint64_t Fnv1a(std::span<const uint8_t> bytes) {
  uint64_t h = 0xcbf29ce484222325ull;
  for (uint8_t b : bytes) {
    h ^= b;
    h *= 0x100000001b3ull;
  }
  return h;
}

inline uint64_t PictureHash(const Dib& dib) { return Fnv1a(dib.block()); }

inline void WritePicturePng(const Dib& dib, const std::string& path) {
  const auto png = EncodePng(dib);
  if (!png) return;
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(png->data()), static_cast<std::streamsize>(png->size()));
}

}  // namespace morva::sample
