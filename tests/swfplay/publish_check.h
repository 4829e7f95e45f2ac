#pragma once
// Helpers for the tests that read published movies back: the tag sequence as
// a readable table (nested DefineSprite tags indented), the fields of a
// PlaceObject2 and RemoveObject2, and the output folder for movies a failing
// test leaves for a person to inspect.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/file_util.h"
#include "swfplay/swf_reader.h"

namespace morva::swftest {

// The tags inside a DefineSprite body (after its id and frame count).
inline std::vector<swfplay::SwfTag> SpriteTags(const swfplay::SwfTag& sprite) {
  return swfplay::ReadSwfTags(sprite.body.subspan(4));
}

// One line per tag: "code length name", the tags of a sprite indented below
// it. Lengths are body lengths, so a changed record shows in its own line.
inline std::string TagTable(const std::vector<swfplay::SwfTag>& tags, const std::string& indent = "") {
  std::string table;
  char line[96];
  for (const swfplay::SwfTag& tag : tags) {
    std::snprintf(line, sizeof line, "%s%2u %6zu %s\n", indent.c_str(), tag.code, tag.body.size(),
                  swfplay::SwfTagName(tag.code));
    table += line;
    if (tag.code == swfplay::kTagDefineSprite) table += TagTable(SpriteTags(tag), indent + "    ");
  }
  return table;
}

struct PlaceFields {
  bool move = false;
  uint16_t depth = 0;
  std::optional<uint16_t> id;
  std::optional<std::string> name;
};

inline PlaceFields ReadPlaceObject2(std::span<const uint8_t> body) {
  swfplay::SwfBitReader r(body);
  PlaceFields p;
  const uint8_t flags = r.ReadU8();
  p.move = (flags & 0x01) != 0;
  p.depth = r.ReadU16();
  if (flags & 0x02) p.id = r.ReadU16();
  if (flags & 0x04) r.ReadMatrix();
  r.Align();
  if (flags & 0x08) r.ReadCxform(true);
  r.Align();
  if (flags & 0x10) r.ReadU16();  // ratio
  if (flags & 0x20) p.name = r.ReadString();
  return p;
}

inline std::string TestOutputFile(const std::string& name) {
  const char* dir = std::getenv("MORVA_TEST_OUTPUT");
  return std::string(dir != nullptr && *dir ? dir : "/tmp") + "/" + name;
}

}  // namespace morva::swftest
