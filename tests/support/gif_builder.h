#pragma once
// A small GIF writer for tests: builds files in code with exactly the
// features a test needs (tables, extensions, interlace, LZW variants).

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace morva::testing {

// LZW-encodes colour indexes the GIF way. With `defer_clear` the encoder
// keeps using a full table instead of sending a clear code.
inline std::vector<uint8_t> GifLzwEncode(const std::vector<uint8_t>& pixels, int min_code_size,
                                         bool defer_clear = false) {
  const int clear = 1 << min_code_size;
  const int end = clear + 1;
  std::vector<uint8_t> out;
  uint32_t acc = 0;
  int acc_bits = 0;
  int size = min_code_size + 1;
  int dec_next = clear + 2;  // the decoder's next free code
  bool first_after_clear = true;
  auto emit = [&](int code) {
    acc |= uint32_t(code) << acc_bits;
    acc_bits += size;
    while (acc_bits >= 8) {
      out.push_back(uint8_t(acc));
      acc >>= 8;
      acc_bits -= 8;
    }
    if (code == clear) {
      size = min_code_size + 1;
      dec_next = clear + 2;
      first_after_clear = true;
      return;
    }
    if (first_after_clear) {
      first_after_clear = false;
    } else if (dec_next < 4096) {
      ++dec_next;
    }
    if (size < 12 && dec_next == (1 << size)) ++size;
  };
  std::map<std::pair<int, int>, int> dict;
  int enc_next = clear + 2;
  emit(clear);
  int w = -1;
  for (uint8_t k : pixels) {
    if (w < 0) {
      w = k;
      continue;
    }
    auto it = dict.find({w, k});
    if (it != dict.end()) {
      w = it->second;
      continue;
    }
    emit(w);
    if (enc_next < 4096) {
      dict[{w, k}] = enc_next++;
    } else if (!defer_clear) {
      emit(clear);
      dict.clear();
      enc_next = clear + 2;
    }
    w = k;
  }
  if (w >= 0) emit(w);
  emit(end);
  if (acc_bits > 0) out.push_back(uint8_t(acc));
  return out;
}

struct GifControl {
  int disposal = 0;
  std::optional<uint8_t> transparent;
  uint16_t delay = 0;
};

struct GifImage {
  uint16_t left = 0, top = 0, width = 0, height = 0;
  std::vector<uint8_t> pixels;  // rows top to bottom
  std::vector<uint8_t> local_table;  // rgb triples; empty for none (size must be a power of 2, >= 2)
  bool interlaced = false;
  int min_code_size = 2;
  std::optional<GifControl> control;  // written just before the image
  bool defer_clear = false;
  std::optional<std::vector<uint8_t>> raw_lzw;  // instead of encoding the pixels
};

inline GifImage Img(uint16_t left, uint16_t top, uint16_t width, uint16_t height, std::vector<uint8_t> pixels) {
  GifImage im;
  im.left = left;
  im.top = top;
  im.width = width;
  im.height = height;
  im.pixels = std::move(pixels);
  return im;
}

inline int TableExponent(size_t entries) {
  int e = 0;
  while ((2u << e) < entries) ++e;
  return e;
}

inline void PutU16(std::vector<uint8_t>& b, int v) {
  b.push_back(uint8_t(v));
  b.push_back(uint8_t(v >> 8));
}

inline void PutSubBlocks(std::vector<uint8_t>& b, const std::vector<uint8_t>& data) {
  for (size_t i = 0; i < data.size(); i += 255) {
    const size_t n = std::min<size_t>(255, data.size() - i);
    b.push_back(uint8_t(n));
    b.insert(b.end(), data.begin() + long(i), data.begin() + long(i + n));
  }
  b.push_back(0);
}

// Rows in the interlaced storage order.
inline std::vector<uint8_t> InterlaceRows(const std::vector<uint8_t>& pixels, int width, int height) {
  std::vector<uint8_t> out;
  const int starts[4] = {0, 4, 2, 1}, steps[4] = {8, 8, 4, 2};
  for (int p = 0; p < 4; ++p) {
    for (int y = starts[p]; y < height; y += steps[p]) {
      out.insert(out.end(), pixels.begin() + long(y) * width, pixels.begin() + long(y + 1) * width);
    }
  }
  return out;
}

inline std::vector<uint8_t> BuildGif(int width, int height, const std::vector<uint8_t>& global_table,
                                     const std::vector<GifImage>& images, uint8_t background = 0,
                                     bool with_extras = false) {
  std::vector<uint8_t> b = {'G', 'I', 'F', '8', '9', 'a'};
  PutU16(b, width);
  PutU16(b, height);
  const size_t entries = global_table.size() / 3;
  b.push_back(uint8_t(entries ? 0x80 | TableExponent(entries) : 0));
  b.push_back(background);
  b.push_back(0);
  b.insert(b.end(), global_table.begin(), global_table.end());
  if (with_extras) {
    // Application (looping), comment and plain text extensions are read past.
    b.insert(b.end(), {0x21, 0xFF, 11, 'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0', 3, 1, 0, 0, 0});
    b.insert(b.end(), {0x21, 0xFE, 5, 'h', 'e', 'l', 'l', 'o', 0});
    b.insert(b.end(), {0x21, 0x01, 12, 0, 0, 0, 0, 8, 0, 8, 0, 8, 8, 1, 0, 2, 'h', 'i', 0});
  }
  for (const GifImage& im : images) {
    if (im.control) {
      const GifControl& c = *im.control;
      b.insert(b.end(), {0x21, 0xF9, 4, uint8_t(c.disposal << 2 | (c.transparent ? 1 : 0))});
      PutU16(b, c.delay);
      b.push_back(c.transparent.value_or(0));
      b.push_back(0);
    }
    b.push_back(0x2C);
    PutU16(b, im.left);
    PutU16(b, im.top);
    PutU16(b, im.width);
    PutU16(b, im.height);
    const size_t local = im.local_table.size() / 3;
    b.push_back(uint8_t((local ? 0x80 | TableExponent(local) : 0) | (im.interlaced ? 0x40 : 0)));
    b.insert(b.end(), im.local_table.begin(), im.local_table.end());
    b.push_back(uint8_t(im.min_code_size));
    if (im.raw_lzw) {
      PutSubBlocks(b, *im.raw_lzw);
    } else {
      const auto stored = im.interlaced ? InterlaceRows(im.pixels, im.width, im.height) : im.pixels;
      PutSubBlocks(b, GifLzwEncode(stored, im.min_code_size, im.defer_clear));
    }
  }
  b.push_back(0x3B);
  return b;
}

}  // namespace morva::testing
