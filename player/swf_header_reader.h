#pragma once
// What the player knows of a movie before the control plays it: the SWF
// header (signature, version, declared length, frame rectangle, rate, frame
// count) and the colour of the first SetBackgroundColor tag. Only the first
// 30 bytes and the tag headers up to that tag are read.

#include <cstddef>
#include <cstdint>
#include <istream>
#include <span>
#include <string>

namespace morva::player {

struct SwfHeaderInfo {
  uint32_t background = 0xFFFFFF;  // 0x00RRGGBB
  int32_t version = 0;
  int32_t compressed = 0;  // 1 for "CWS"
  uint32_t file_length = 0;
  int32_t left = 0, top = 0, right = 0, bottom = 0;  // twips
  uint16_t frame_rate = 0;                            // 8.8 fixed point
  uint16_t frame_count = 0;
};

// A most-significant-bit-first reader over a bounded buffer. Bits past the
// end of the buffer read as zero.
struct BitCursor {
  std::span<const uint8_t> data;
  size_t byte = 0;
  int bit = 0;  // 0 is the most significant bit of data[byte]
};

// `count` bits (0..32) as an unsigned value.
uint32_t ReadBits(BitCursor& cursor, int count);
// `count` bits (0..31) sign-extended from bit count-1.
int32_t ReadSignedBits(BitCursor& cursor, int count);

// Reads the header of the movie in `in` (positioned at its start). Returns
// false for a file that is not a movie or ends inside its tag walk; `info`
// then holds the reset values.
bool ParseSwfHeader(std::istream& in, SwfHeaderInfo& info);

}  // namespace morva::player
