#pragma once
// The movie a document holds: settings, libraries and scenes. The main frame
// owns one and its Serialize hands the document body to it; everything here
// is plain model code, so documents are read, written and drawn without a window.

#include <cstdint>

#include "model/character_library.h"
#include "model/motion_library.h"
#include "platform/archive.h"
#include "platform/geometry.h"

namespace morva {


struct MovieSettings {
  static constexpr int32_t kMinSize = 1;
  static constexpr int32_t kMaxSize = 2880;
  static constexpr float kMinFrameRate = 0.1f;
  static constexpr float kMaxFrameRate = 120.0f;

  int32_t width = 550;
  int32_t height = 400;
  COLORREF background = 0x00FFFFFF;
  float frame_rate = 12.0f;

  // Inside the ranges the stage and playback can work with (a NaN rate is not).
  bool IsValid() const;
};

class CMovie {
 public:
  CMovie() = default;
  CMovie(const CMovie&) = delete;
  CMovie& operator=(const CMovie&) = delete;

  MovieSettings& settings() { return settings_; }
  const MovieSettings& settings() const { return settings_; }
  CMotionLibrary& motion_library() { return motion_library_; }
  const CMotionLibrary& motion_library() const { return motion_library_; }
  CCharacterLibrary& character_library() { return character_library_; }
  const CCharacterLibrary& character_library() const { return character_library_; }

  // Back to a new movie: default settings, empty libraries, one scene.
  void Reset();

  // The document body after the header, in file order: movie settings,
  // motion library block, character library block, then the scenes.
  // Loading replaces the movie's contents.
  void Serialize(Archive& ar);
  void SerializeMovieSettings(Archive& ar);

 private:
  MovieSettings settings_;
  CMotionLibrary motion_library_;
  CCharacterLibrary character_library_;
};

}  // namespace morva
