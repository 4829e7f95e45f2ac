#pragma once
// Golden pixel hashes for engine drawing: on a mismatch the picture is
// written out so a person can look at it.

#include <gtest/gtest.h>

#include <QImage>

#include <cstdint>
#include <cstdlib>
#include <string>

namespace morva::swftest {

inline uint64_t ImageHash(const QImage& image) {
  const QImage img = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  uint64_t h = 1469598103934665603ull;
  for (int y = 0; y < img.height(); ++y) {
    const uchar* line = img.constScanLine(y);
    for (int x = 0; x < img.width() * 4; ++x) {
      h ^= line[x];
      h *= 1099511628211ull;
    }
  }
  return h;
}

inline std::string TestOutputPath(const std::string& name) {
  const char* dir = std::getenv("MORVA_TEST_OUTPUT");
  return std::string(dir != nullptr && *dir ? dir : "/tmp") + "/" + name + ".png";
}

inline void ExpectGolden(const QImage& image, uint64_t expected, const std::string& name) {
  const uint64_t actual = ImageHash(image);
  if (actual != expected) {
    const std::string path = TestOutputPath(name);
    image.save(QString::fromStdString(path));
    ADD_FAILURE() << "picture " << name << " hash 0x" << std::hex << actual << " expected 0x" << expected
                  << "; written to " << path;
  }
}

// Colour of a pixel as 0xRRGGBB (alpha ignored; the pictures are opaque).
inline uint32_t Pixel(const QImage& image, int x, int y) { return image.pixel(x, y) & 0xFFFFFF; }

inline bool Near(uint32_t a, uint32_t b, int tolerance) {
  for (int s = 0; s < 24; s += 8) {
    if (std::abs(int((a >> s) & 0xFF) - int((b >> s) & 0xFF)) > tolerance) return false;
  }
  return true;
}

}  // namespace morva::swftest
