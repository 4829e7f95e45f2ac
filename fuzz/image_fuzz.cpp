// Any bytes given to the image import (BMP, PNG, JPEG or GIF, told apart by
// their first bytes) either decode into a picture within the size limit, with
// an alpha plane of the same size, or are refused with the program's error.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "platform/damaged_error.h"
#include "platform/image_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  constexpr int32_t kLimit = 1024;
  for (auto mode : {morva::ImageLoadMode::kPlain, morva::ImageLoadMode::kKeepTransparency}) {
    try {
      const morva::ImageFile image = morva::ImageFile::Decode(std::span(data, size), mode, kLimit);
      const morva::Dib dib = image.ToDib24();
      if (dib.width() > kLimit || dib.height() > kLimit) std::abort();
      if (image.HasAlphaPlane() &&
          (image.AlphaPlane().width() != dib.width() || image.AlphaPlane().height() != dib.height())) {
        std::abort();
      }
    } catch (const morva::DamagedError&) {
    }
  }
  return 0;
}
