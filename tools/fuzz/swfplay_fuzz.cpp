// Feeds arbitrary bytes to the movie reader and plays one frame: drawing,
// a mouse press over the middle, a key and one frame step.

#include <QImage>

#include <cstddef>
#include <cstdint>

#include "swfplay/swf_player.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  morva::swfplay::SwfLimits limits;
  limits.max_inflated_bytes = 4u << 20;
  limits.max_bitmap_pixels = 1u << 20;
  limits.max_decoded_bytes = 16u << 20;
  limits.max_actions_per_frame = 20000;
  morva::swfplay::SwfPlayer player;
  player.SetLimits(limits);
  if (!player.LoadMovie(std::span<const uint8_t>(data, size))) return 0;
  QImage image(64, 48, QImage::Format_ARGB32_Premultiplied);
  player.Render(image);
  player.SetMouse(32, 24, true);
  player.SetMouse(32, 24, false);
  player.KeyPress('a');
  player.Tick();
  player.Render(image);
  return 0;
}
