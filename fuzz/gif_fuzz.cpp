// Any bytes given to the GIF reader either decode into frames of the logical
// screen or are refused with the program's error.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "model/gif_file.h"
#include "platform/damaged_error.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  try {
    const auto frames = morva::DecodeGifFrames(std::span(data, size));
    for (const auto& f : frames) {
      if (f.picture.width() != f.mask.width() || f.picture.height() != f.mask.height()) std::abort();
    }
  } catch (const morva::DamagedError&) {
  }
  return 0;
}
