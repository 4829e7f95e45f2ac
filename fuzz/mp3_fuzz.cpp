// The MP3 analyser never reports frames outside the bytes it was given.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "model/mp3_analyser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  morva::CMp3Analyzer analyser("");
  morva::Mp3Info info;
  if (analyser.AnalyzeMp3Bytes(std::span(data, size), info) == 1) {
    if (info.first_frame_offset < 0 || info.data_length < 0 ||
        static_cast<size_t>(info.first_frame_offset) + static_cast<size_t>(info.data_length) > size ||
        info.frame_count <= 0) {
      std::abort();
    }
  }
  return 0;
}
