// Any bytes given to the document reader either load into a movie or are
// refused with the program's error. A movie that loads saves, and what it
// saves loads again and saves to the very same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <stdexcept>

#include "model/document_file.h"
#include "model/movie.h"
#include "platform/damaged_error.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::unique_ptr<morva::CMovie> movie;
  try {
    movie = morva::ReadDocumentBytes(std::span(data, size));
  } catch (const morva::DamagedError&) {
    return 0;
  }
  if (!movie) return 0;
  const std::vector<uint8_t> first = morva::WriteDocumentBytes(*movie);
  std::unique_ptr<morva::CMovie> again;
  try {
    again = morva::ReadDocumentBytes(first);
  } catch (const morva::DamagedError&) {
    std::abort();  // what the program saved must load
  }
  if (!again || morva::WriteDocumentBytes(*again) != first) std::abort();
  return 0;
}
