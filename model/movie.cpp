#include "model/movie.h"

#include <cmath>

#include "platform/damaged_error.h"

namespace morva {

bool MovieSettings::IsValid() const {
  return width >= kMinSize && width <= kMaxSize && height >= kMinSize && height <= kMaxSize &&
         std::isfinite(frame_rate) && frame_rate >= kMinFrameRate && frame_rate <= kMaxFrameRate;
}

void CMovie::Reset() {
  settings_ = MovieSettings{};
  motion_library_.RemoveAll();
  character_library_.RemoveAll();
}

void CMovie::SerializeMovieSettings(Archive& ar) {
  MovieSettings s = settings_;
  ar.Xfer(s.width);
  ar.Xfer(s.height);
  ar.Xfer(s.background);
  ar.Xfer(s.frame_rate);
  if (ar.IsLoading()) {
    // The stage is sized and playback paced from these values, so a file
    // outside the ranges the movie dialog allows is refused, not trusted.
    if (!s.IsValid()) ThrowDamaged();
    settings_ = s;
  }
}

void CMovie::Serialize(Archive& ar) {
  SerializeMovieSettings(ar);
  motion_library_.Serialize(ar);
  character_library_.Serialize(ar);
  // The scene count and the scenes' timelines follow here. Until the
  // timeline is built a document ends after the character library block.
}

}  // namespace morva
