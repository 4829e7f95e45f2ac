#include "player/swf_header_reader.h"

#include <array>
#include <cstring>

namespace morva::player {
namespace {

constexpr int kTagEnd = 0;
constexpr int kTagSetBackgroundColor = 9;
constexpr size_t kHeaderBytes = 30;  // the longest header: 8 + 17-byte RECT + 4
constexpr size_t kMinimumBytes = 13;

bool ReadExactly(std::istream& in, uint8_t* out, size_t n) {
  in.read(reinterpret_cast<char*>(out), static_cast<std::streamsize>(n));
  return static_cast<size_t>(in.gcount()) == n;
}

}  // namespace

uint32_t ReadBits(BitCursor& cursor, int count) {
  uint32_t value = 0;
  for (int i = 0; i < count; ++i) {
    const uint8_t b = cursor.byte < cursor.data.size() ? cursor.data[cursor.byte] : 0;
    value = (value << 1) | ((b >> (7 - cursor.bit)) & 1u);
    if (++cursor.bit == 8) {
      cursor.bit = 0;
      ++cursor.byte;
    }
  }
  return value;
}

// Two's complement in `count` bits.
int32_t ReadSignedBits(BitCursor& cursor, int count) {
  const int64_t value = ReadBits(cursor, count);
  if (count > 0 && ((value >> (count - 1)) & 1) != 0) return static_cast<int32_t>(value - (int64_t{1} << count));
  return static_cast<int32_t>(value);
}

bool ParseSwfHeader(std::istream& in, SwfHeaderInfo& info) {
  info = SwfHeaderInfo{};
  std::array<uint8_t, kHeaderBytes> buffer{};
  in.read(reinterpret_cast<char*>(buffer.data()), kHeaderBytes);
  const size_t got = static_cast<size_t>(in.gcount());
  if (got < kMinimumBytes) return false;

  SwfHeaderInfo read;
  if (std::memcmp(buffer.data(), "FWS", 3) == 0) {
    read.compressed = 0;
  } else if (std::memcmp(buffer.data(), "CWS", 3) == 0) {
    read.compressed = 1;
  } else {
    return false;
  }
  read.version = buffer[3];
  read.file_length = static_cast<uint32_t>(buffer[4]) | static_cast<uint32_t>(buffer[5]) << 8 |
                     static_cast<uint32_t>(buffer[6]) << 16 | static_cast<uint32_t>(buffer[7]) << 24;
  if (read.compressed == 1) {
    // The rest lies inside the zlib stream; the control reads it.
    info = read;
    return true;
  }

  BitCursor cursor{std::span<const uint8_t>(buffer), 8, 0};
  const int n = static_cast<int>(ReadBits(cursor, 5));
  read.left = ReadSignedBits(cursor, n);
  read.right = ReadSignedBits(cursor, n);
  read.top = ReadSignedBits(cursor, n);
  read.bottom = ReadSignedBits(cursor, n);
  if (cursor.bit != 0) {
    cursor.bit = 0;
    ++cursor.byte;
  }
  size_t pos = cursor.byte;
  read.frame_rate = static_cast<uint16_t>(buffer[pos] | buffer[pos + 1] << 8);
  read.frame_count = static_cast<uint16_t>(buffer[pos + 2] | buffer[pos + 3] << 8);
  const uint64_t header_size = pos + 4;
  const uint64_t declared = read.file_length;
  if (header_size >= declared) {
    info = read;
    return true;
  }

  in.clear();
  in.seekg(static_cast<std::streamoff>(header_size));
  if (!in) return false;
  uint64_t at = header_size;
  for (;;) {
    uint8_t word_bytes[2];
    if (!ReadExactly(in, word_bytes, 2)) return false;
    at += 2;
    const uint16_t word = static_cast<uint16_t>(word_bytes[0] | word_bytes[1] << 8);
    const int code = word >> 6;
    uint64_t length = word & 0x3F;
    if (length == 0x3F) {
      uint8_t l[4];
      if (!ReadExactly(in, l, 4)) return false;
      at += 4;
      length = static_cast<uint32_t>(l[0]) | static_cast<uint32_t>(l[1]) << 8 | static_cast<uint32_t>(l[2]) << 16 |
               static_cast<uint32_t>(l[3]) << 24;
    }
    if (code == kTagSetBackgroundColor) {
      if (length == 3) {
        uint8_t rgb[3];
        if (!ReadExactly(in, rgb, 3)) return false;
        read.background = static_cast<uint32_t>(rgb[0]) << 16 | static_cast<uint32_t>(rgb[1]) << 8 | rgb[2];
      }
      break;
    }
    if (code == kTagEnd) break;
    // Sums in 64 bits: a 32-bit tag length must not wrap past the end.
    if (at + length >= declared) break;
    at += length;
    in.seekg(static_cast<std::streamoff>(at));
    if (!in) return false;
  }
  info = read;
  return true;
}

}  // namespace morva::player
