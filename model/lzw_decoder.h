#pragma once
// The GIF flavour of LZW: variable-width codes packed least significant bit
// first, a clear code and an end code after the literal codes, a 12-bit code
// size limit. Decoding never reads outside the given bytes.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace morva {

class CLzwDecoder {
 public:
  enum Result : int {
    kOk = 0,
    // A code's string could not be built (a damaged stream whose entries
    // refer to each other in a loop).
    kBadCode = -1,
    // The data ran out before the end code.
    kDataExhausted = -3,
    // A minimum code size a GIF can not have (0, or so large that the first
    // codes would already exceed 12 bits).
    kBadMinimumCodeSize = -4,
  };

  // Decodes `data` into `pixels` (replaced). Decoding stops early, with kOk,
  // once `max_pixels` indexes have been produced: an image never uses more,
  // and a hostile stream could otherwise expand without bound.
  Result Decode(std::span<const uint8_t> data, int min_code_size, size_t max_pixels,
                std::vector<uint8_t>& pixels);

 private:
  static constexpr int kTableSize = 4096;  // 12-bit codes
  static constexpr int kMaxCodeBits = 12;

  struct Entry {
    int16_t prefix = -1;
    uint8_t last = 0;
    uint8_t first = 0;
  };

  void Reset();
  bool IsDefined(int code) const { return code < clear_ || generation_of_[code] == generation_; }
  // The entry as the decoder sees it: entries not defined since the last
  // clear read as a single 0 byte with no prefix.
  Entry EntryOf(int code) const { return IsDefined(code) ? table_[code] : Entry{}; }
  void Define(int code, int prefix);
  // Appends code's string to pixels; false when the prefix chain is longer
  // than any real string can be.
  bool AppendString(int code, std::vector<uint8_t>& pixels);
  int ReadCode(std::span<const uint8_t> data);

  int clear_ = 0;
  int code_bits_ = 0;
  int next_ = 0;
  size_t bit_pos_ = 0;
  // A code is defined when it is a literal or was defined in the current
  // generation; a clear starts a new generation, so it costs nothing however
  // often a damaged stream repeats it.
  uint32_t generation_ = 0;
  Entry table_[kTableSize];
  uint32_t generation_of_[kTableSize] = {};
  std::vector<uint8_t> string_;
};

// Convenience wrapper: decodes a joined LZW stream into `pixels`.
int LzwDecode(std::span<const uint8_t> data, std::vector<uint8_t>& pixels, int min_code_size,
              size_t max_pixels);

}  // namespace morva
