#pragma once
// Splits written SWF tag bytes back into tags by their headers, for tests
// that check what a writer emitted tag by tag.
#include <cstdint>
#include <vector>

#include "platform/byte_io.h"

namespace morva::testing {

using Bytes = std::vector<uint8_t>;

struct Tag {
  uint16_t code = 0;
  Bytes body;
};

inline std::vector<Tag> SplitTags(const Bytes& b) {
  std::vector<Tag> tags;
  ByteReader r(b);
  while (r.remaining() > 0) {
    const uint16_t word = r.ReadU16();
    Tag t;
    t.code = static_cast<uint16_t>(word >> 6);
    size_t length = word & 0x3F;
    if (length == 0x3F) length = r.ReadU32();
    const auto body = r.ReadBytes(length);
    t.body.assign(body.begin(), body.end());
    tags.push_back(std::move(t));
  }
  return tags;
}

inline std::vector<uint16_t> Codes(const std::vector<Tag>& tags) {
  std::vector<uint16_t> codes;
  for (const Tag& t : tags) codes.push_back(t.code);
  return codes;
}

inline uint16_t U16At(const Bytes& b, size_t at) { return static_cast<uint16_t>(b.at(at) | (b.at(at + 1) << 8)); }

}  // namespace morva::testing
