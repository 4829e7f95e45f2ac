// A document that loads is drawn as the stage draws it (the first frames of
// every scene) and published as a movie in memory; the movie writer either
// builds the movie or stops with its own output error.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "fuzz/document_chain.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::unique_ptr<morva::CMovie> movie = morva::fuzz::ReadDocumentOrNull(std::span(data, size));
  if (!movie) return 0;
  // Small stages keep each run quick; the drawing code is the same at any size.
  morva::Dib dib(std::clamp(movie->settings().width, 1, 128), std::clamp(movie->settings().height, 1, 128));
  const std::vector<morva::CTimeline*> scenes = morva::fuzz::Scenes(*movie);
  for (morva::CTimeline* t : scenes) morva::fuzz::DrawFrames(*t, dib, 3, false, 250);
  morva::fuzz::PublishOrEmpty(*movie, scenes);
  return 0;
}
