#pragma once
// The picture the engine benchmarks place: a 64 x 64 disc with a soft edge
// and an alpha plane, as the tags that define it (id 1) and a shape showing
// it (id 2) with its centre at the shape's origin.

#include <cmath>
#include <cstdint>
#include <vector>

#include "../tests/swfplay/swf_fixture_writer.h"

namespace morva::swftest {

inline void AddDiscPicture(std::vector<std::vector<uint8_t>>& tags) {
  constexpr int kSide = 64;
  std::vector<uint8_t> rgb, alpha;
  for (int y = 0; y < kSide; ++y) {
    for (int x = 0; x < kSide; ++x) {
      // Colours premultiplied, as the writer stores them.
      const double d = std::hypot(x - 31.5, y - 31.5);
      const int a = d < 28 ? 255 : d < 32 ? static_cast<int>(255 * (32 - d) / 4) : 0;
      alpha.push_back(static_cast<uint8_t>(a));
      rgb.push_back(static_cast<uint8_t>((x * 4) * a / 255));
      rgb.push_back(static_cast<uint8_t>((y * 4) * a / 255));
      rgb.push_back(static_cast<uint8_t>(128 * a / 255));
    }
  }
  tags.push_back(DefineBitsJpeg(1, EncodeJpeg(kSide, kSide, rgb, 80), &alpha));
  tags.push_back(BitmapShape(2, 1, kSide, kSide, kSide / 2, kSide / 2));
}

}  // namespace morva::swftest
