// Feeds arbitrary action lists to the script machine: the first byte picks
// the file version (4 to 7), the rest is the action list of the root's first
// frame and of a named sprite's two frames (the sprite is also exported, so
// scripts may attach it); three frames then play, with mouse presses and
// moves (drags) and keys going down and up between them.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "swfplay/swf_player.h"

namespace {

void U16(std::vector<uint8_t>& b, uint32_t v) {
  b.push_back(static_cast<uint8_t>(v));
  b.push_back(static_cast<uint8_t>(v >> 8));
}

// A tag with the long length form, so any body fits.
void Tag(std::vector<uint8_t>& out, uint16_t code, const std::vector<uint8_t>& body) {
  U16(out, static_cast<uint32_t>(code << 6 | 0x3F));
  U16(out, static_cast<uint32_t>(body.size()));
  U16(out, static_cast<uint32_t>(body.size() >> 16));
  out.insert(out.end(), body.begin(), body.end());
}

std::vector<uint8_t> MovieOf(uint8_t version, const uint8_t* code, size_t size) {
  std::vector<uint8_t> action(code, code + size);
  action.push_back(0);
  // A sprite of two frames, each running the same list.
  std::vector<uint8_t> sprite;
  U16(sprite, 1);
  U16(sprite, 2);
  Tag(sprite, 12, action);
  Tag(sprite, 1, {});
  Tag(sprite, 12, action);
  Tag(sprite, 1, {});
  Tag(sprite, 0, {});
  std::vector<uint8_t> place{0x22};  // PlaceObject2: character and name
  U16(place, 1);
  U16(place, 1);
  for (char c : std::string("mc")) place.push_back(static_cast<uint8_t>(c));
  place.push_back(0);
  // The stage: 0..400 twips each way, 10 bits a field.
  std::vector<uint8_t> body;
  const uint32_t nbits = 10;
  uint64_t bits = nbits;
  int used = 5;
  for (uint32_t v : {0u, 400u, 0u, 400u}) {
    bits = (bits << nbits) | v;
    used += nbits;
  }
  while (used % 8 != 0) {
    bits <<= 1;
    ++used;
  }
  for (int i = used - 8; i >= 0; i -= 8) body.push_back(static_cast<uint8_t>(bits >> i));
  U16(body, 0x0C00);  // 12 fps
  U16(body, 2);
  Tag(body, 39, sprite);
  std::vector<uint8_t> exports;  // ExportAssets: the sprite as "mc"
  U16(exports, 1);
  U16(exports, 1);
  for (char c : std::string("mc")) exports.push_back(static_cast<uint8_t>(c));
  exports.push_back(0);
  Tag(body, 56, exports);
  Tag(body, 26, place);
  Tag(body, 12, action);
  Tag(body, 1, {});
  Tag(body, 1, {});
  Tag(body, 0, {});
  std::vector<uint8_t> file{'F', 'W', 'S', version};
  const uint32_t length = static_cast<uint32_t>(body.size() + 8);
  U16(file, length & 0xFFFF);
  U16(file, length >> 16);
  file.insert(file.end(), body.begin(), body.end());
  return file;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 60000) return 0;
  morva::swfplay::SwfLimits limits;
  limits.max_actions_per_frame = 20000;
  morva::swfplay::SwfPlayer player;
  player.SetLimits(limits);
  if (!player.LoadMovie(MovieOf(static_cast<uint8_t>(4 + data[0] % 4), data + 1, size - 1))) return 0;
  player.Tick();
  player.SetMouse(10, 10, true);
  player.SetMouse(15, 12, true);
  player.SetMouse(10, 10, false);
  player.KeyDown(37, 0);
  player.KeyPress('a');
  player.Tick();
  player.KeyRelease(37);
  player.GetVariable("a");
  player.SetVariable("/mc:b", morva::swfplay::SwfValue::Number(1));
  player.Tick();
  return 0;
}
