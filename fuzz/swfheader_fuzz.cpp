// Any bytes as the start of a movie given to the stand-alone player: its
// header reader takes a well-formed FWS or CWS header or refuses the file.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "player/swf_header_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  morva::player::SwfHeaderInfo info;
  morva::player::ParseSwfHeader(in, info);
  return 0;
}
