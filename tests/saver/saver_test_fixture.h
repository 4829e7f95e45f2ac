#pragma once
// Saver files made in code: a fake program, a small SWF and the joined tail.
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "swf/screen_saver_trailer.h"
#include "swf/swf_bits.h"

namespace morva::testing {

// An uncompressed SWF header for a stage of the given twips, one frame,
// followed by `body` filler bytes and an end tag.
inline std::vector<uint8_t> MakeTinySwf(int width_twips, int height_twips, size_t body = 0) {
  std::vector<uint8_t> swf = {'F', 'W', 'S', 5, 0, 0, 0, 0};
  SwfRect rect;
  rect.xmin = 0;
  rect.xmax = width_twips;
  rect.ymin = 0;
  rect.ymax = height_twips;
  std::vector<uint8_t> buf(static_cast<size_t>(SwfRectSize(rect)) + 1, 0);
  int bit = 0;
  uint8_t* end = SwfWriteRect(rect, buf.data(), bit);
  if (bit != 0) ++end;
  swf.insert(swf.end(), buf.data(), end);
  swf.insert(swf.end(), {0x00, 0x0C, 0x01, 0x00});  // 12 fps, one frame
  swf.insert(swf.end(), body, 0x5A);
  swf.insert(swf.end(), {0x00, 0x00});  // End tag
  const auto n = static_cast<uint32_t>(swf.size());
  for (int i = 0; i < 4; ++i) swf[4 + i] = static_cast<uint8_t>(n >> (8 * i));
  return swf;
}

inline std::vector<uint8_t> MakeStub(size_t size) {
  std::vector<uint8_t> stub(size);
  for (size_t i = 0; i < size; ++i) stub[i] = static_cast<uint8_t>(i * 7 + 1);
  return stub;
}

inline void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline std::vector<uint8_t> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace morva::testing
