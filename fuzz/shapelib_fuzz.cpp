// Any bytes as the shape library's font table or glyph table are read into
// records or refused with the program's error; glyph records never name a
// font past the table.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "glyfset/shape_bank_file.h"
#include "platform/damaged_error.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> bytes(data, size);
  size_t fonts = 4;
  try {
    fonts = morva::ReadShapeFontsFile(bytes).size();
  } catch (const morva::DamagedError&) {
  }
  try {
    for (const auto& rec : morva::ReadShapeBankFile(bytes, fonts)) {
      if (rec.font_index >= fonts) std::abort();
      (void)rec.Keywords();
    }
  } catch (const morva::DamagedError&) {
  }
  return 0;
}
