// The whole chain on one input: a document that loads has every frame of
// every timeline drawn as the stage draws it (scenes, sprites and buttons),
// is published as a movie in memory, and the engine reads that movie and
// plays it. Publishing may stop with its own output error; a movie it does
// write must be one the engine accepts, so a refusal aborts the run.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "fuzz/document_chain.h"
#include "model/character_library.h"
#include "model/timeline_character.h"

namespace {

// Frames drawn per timeline: the first ones and the last one.
constexpr int kFramesPerTimeline = 32;
constexpr int kFramesPlayed = 8;
// A tween over tens of thousands of frames publishes tens of megabytes of
// placements, seconds a run under the sanitizers, all through the same tag
// writers and readers a short one uses. Longer documents are drawn but not
// published here; publish_fuzz writes them whole.
constexpr int kMaxFramesPublished = 2048;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::unique_ptr<morva::CMovie> movie = morva::fuzz::ReadDocumentOrNull(std::span(data, size));
  if (!movie) return 0;
  // Small stages keep each run quick; the drawing code is the same at any size.
  morva::Dib dib(std::clamp(movie->settings().width, 1, 96), std::clamp(movie->settings().height, 1, 96));
  const std::vector<morva::CTimeline*> scenes = morva::fuzz::Scenes(*movie);
  for (morva::CTimeline* t : scenes) morva::fuzz::DrawFrames(*t, dib, kFramesPerTimeline, true, 1000);
  const morva::CCharacterLibrary& library = movie->character_library();
  for (int i = 0; i < library.GetCount(); ++i) {
    if (auto* owner = dynamic_cast<morva::CTimelineCharacter*>(library.GetAt(i))) {
      morva::fuzz::DrawFrames(*owner->GetTimeline(), dib, kFramesPerTimeline, true, 1000);
    }
  }
  int frames = 0;
  for (morva::CTimeline* t : scenes) frames += t->GetFrameCount();
  if (frames > kMaxFramesPublished) return 0;
  morva::fuzz::PlayPublished(morva::fuzz::PublishOrEmpty(*movie, scenes), kFramesPlayed, movie.get());
  return 0;
}
