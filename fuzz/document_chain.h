#pragma once
// The steps the document-level fuzz targets share: a document read from
// bytes, its timelines drawn as the stage draws them, the movie published in
// memory and handed to the engine, which must take every movie we write.
#include <QImage>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <span>
#include <vector>

#include "model/document_file.h"
#include "model/movie.h"
#include "model/swf_movie_writer.h"
#include "model/timeline.h"
#include "platform/damaged_error.h"
#include "platform/dib.h"
#include "swf/swf_tags.h"
#include "swfplay/swf_player.h"

namespace morva::fuzz {

// The document, or null when the reader refuses the bytes.
inline std::unique_ptr<CMovie> ReadDocumentOrNull(std::span<const uint8_t> bytes) {
  try {
    return ReadDocumentBytes(bytes);
  } catch (const DamagedError&) {
    return nullptr;
  }
}

inline std::vector<CTimeline*> Scenes(const CMovie& movie) {
  std::vector<CTimeline*> scenes;
  for (int s = 0; s < movie.GetSceneCount(); ++s) scenes.push_back(movie.GetScene(s));
  return scenes;
}

// Draws the first `first` frames of the timeline and, with `with_last`, its
// last one: a document may declare 65535 frames, and the drawing code is the
// same for each.
inline void DrawFrames(CTimeline& t, Dib& dib, int first, bool with_last, int zoom) {
  const int frames = t.GetFrameCount();
  for (int f = 0; f < frames; ++f) {
    if (f >= first && !(with_last && f == frames - 1)) continue;
    t.SetCurrentFrame(f);
    t.DrawFrame(dib, zoom, false, false);
  }
}

// The published movie, or nothing when the writer stops with its own error.
inline std::vector<uint8_t> PublishOrEmpty(CMovie& movie, const std::vector<CTimeline*>& scenes) {
  SwfNullProgress progress;
  std::vector<uint8_t> out;
  try {
    BuildSwfMovie(movie, scenes, SwfMovieOptions{}, progress, out);
  } catch (const SwfOutputError&) {
    out.clear();
  }
  return out;
}

// Loads a movie we published and plays `frames` frames of it; a movie the
// engine refuses aborts the run, so the fuzzer keeps the input.
inline void PlayPublished(const std::vector<uint8_t>& movie, int frames) {
  if (movie.empty()) return;
  swfplay::SwfPlayer player;
  if (!player.LoadMovie(movie)) {
    std::fprintf(stderr, "the engine refused a published movie: %s (%s)\n", player.error().c_str(),
                 player.error_where().c_str());
    std::abort();
  }
  QImage image(48, 36, QImage::Format_ARGB32_Premultiplied);
  player.Play();
  for (int f = 0; f < frames; ++f) {
    player.Render(image);
    player.Tick();
  }
}

}  // namespace morva::fuzz
