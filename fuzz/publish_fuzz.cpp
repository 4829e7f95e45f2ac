// A document that loads is drawn as the stage draws it (the first frames of
// every scene) and published as a movie in memory; the movie writer either
// builds the movie or stops with its own output error.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "model/document_file.h"
#include "model/movie.h"
#include "model/swf_movie_writer.h"
#include "model/timeline.h"
#include "platform/damaged_error.h"
#include "platform/dib.h"
#include "swf/swf_tags.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::unique_ptr<morva::CMovie> movie;
  try {
    movie = morva::ReadDocumentBytes(std::span(data, size));
  } catch (const morva::DamagedError&) {
    return 0;
  }
  if (!movie) return 0;
  // Small stages keep each run quick; the drawing code is the same at any size.
  morva::Dib dib(std::clamp(movie->settings().width, 1, 128), std::clamp(movie->settings().height, 1, 128));
  std::vector<morva::CTimeline*> scenes;
  for (int s = 0; s < movie->GetSceneCount(); ++s) {
    morva::CTimeline* t = movie->GetScene(s);
    scenes.push_back(t);
    for (int f = 0; f < std::min(t->GetFrameCount(), 3); ++f) {
      t->SetCurrentFrame(f);
      t->DrawFrame(dib, 250, false, false);
    }
  }
  morva::SwfNullProgress progress;
  std::vector<uint8_t> out;
  try {
    morva::BuildSwfMovie(*movie, scenes, morva::SwfMovieOptions{}, progress, out);
  } catch (const morva::SwfOutputError&) {
  }
  return 0;
}
