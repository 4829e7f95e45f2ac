#pragma once
// The steps the document-level fuzz targets share: a document read from
// bytes, its timelines drawn as the stage draws them, the movie published in
// memory and handed to the engine, which must take every movie we write.
#include <sanitizer/lsan_interface.h>
#include <QImage>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <span>
#include <vector>

#include "model/character_library.h"
#include "model/document_file.h"
#include "model/movie.h"
#include "model/qas_character.h"
#include "model/swf_movie_writer.h"
#include "model/timeline.h"
#include "platform/damaged_error.h"
#include "platform/dib.h"
#include "platform/font_lookup.h"
#include "swf/swf_tags.h"
#include "swfplay/swf_player.h"

namespace morva::fuzz {

// Text drawn on the stage and by the engine finds its fonts through the
// system's font library, which keeps what it sets up on first use for the
// rest of the process and loses 288 bytes of its own while it parses its
// configuration files (inside FcInitLoadConfigAndFonts; nothing it offers
// frees them). Setting it up before the first input, with leak checking off
// for this alone, keeps that out of the leak check of whichever input first
// names a font. Every target that includes this header (each is one
// source file) does it before its first input, through the
// LLVMFuzzerInitialize at the end of this header.
inline void SetUpFontsOnce() {
  __lsan::ScopedDisabler fontconfig_parses_its_configuration;
  for (const char* face : {"", "no such face", "Arial", "MS Gothic"}) {
    (void)ResolveFaceName(face, 400, false, /*allow_fallback=*/true);
  }
}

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
  // Only the frames drawn are visited: a key placed at frame 2^31 - 2 makes
  // a timeline of that many frames.
  const int frames = t.GetFrameCount();
  const int shown = std::min(first, frames);
  for (int f = 0; f < shown; ++f) {
    t.SetCurrentFrame(f);
    t.DrawFrame(dib, zoom, false, false);
  }
  if (with_last && frames > shown) {
    t.SetCurrentFrame(frames - 1);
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

// Whether the engine refuses the written bytes of one of the document's
// packages, read alone as a movie of their own. A package's tags come from
// outside and reach the movie as they are (the writer checks only that they
// are whole tags), so a damaged definition inside them is the package's,
// not the writer's.
inline bool SomePackageIsRefusedAlone(const CMovie& document) {
  const CCharacterLibrary& library = document.character_library();
  for (int i = 0; i < library.GetCount(); ++i) {
    const auto* package = dynamic_cast<const CQasCharacter*>(library.GetAt(i));
    if (package == nullptr) continue;
    const auto tags = package->RenumberIds(1);
    if (!tags) continue;
    // Header: version 5, an empty stage rectangle, 12 fps, one frame; then
    // the package's tags and End.
    std::vector<uint8_t> alone = {'F', 'W', 'S', 5, 0, 0, 0, 0, 0x00, 0, 12, 1, 0};
    alone.insert(alone.end(), tags->begin(), tags->end());
    alone.insert(alone.end(), {0, 0});
    const uint32_t size = static_cast<uint32_t>(alone.size());
    for (int b = 0; b < 4; ++b) alone[4 + b] = static_cast<uint8_t>(size >> (8 * b));
    swfplay::SwfPlayer player;
    if (!player.LoadMovie(alone)) return true;
  }
  return false;
}

// Loads a movie we published and plays `frames` frames of it; a movie the
// engine refuses aborts the run, so the fuzzer keeps the input, unless the
// engine refuses a package of `document` on its own.
inline void PlayPublished(const std::vector<uint8_t>& movie, int frames, const CMovie* document = nullptr) {
  if (movie.empty()) return;
  swfplay::SwfPlayer player;
  if (!player.LoadMovie(movie)) {
    if (document != nullptr && SomePackageIsRefusedAlone(*document)) return;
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

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  morva::fuzz::SetUpFontsOnce();
  return 0;
}
