// Movies that scripts load and unload (loadMovie, loadMovieNum,
// unloadMovie): files next to the movie the user opened replace the whole
// movie (level 0) at the next frame, as a player loads them while the
// current frame's scripts finish; an unloaded clip is left empty.

#include <cstdio>
#include <filesystem>

#include "platform/file_util.h"
#include "swfplay/script/local_movie_path.h"
#include "swfplay/script/machine.h"
#include "swfplay/swf_player.h"

namespace morva::swfplay {

namespace {

void LogLine(const std::string& line) { std::fprintf(stderr, "swfplay: %s\n", line.c_str()); }

// A timeline of one empty frame: what an unloaded clip plays.
const SwfTimeline& EmptyTimeline() {
  static const SwfTimeline empty = [] {
    SwfTimeline t;
    t.frames.resize(1);
    return t;
  }();
  return empty;
}

}  // namespace

std::string SwfPlayer::MovieFolderOf(const std::string& path) {
  std::error_code ec;
  const std::filesystem::path absolute = std::filesystem::absolute(path, ec);
  return ec ? std::string() : absolute.parent_path().string();
}

void SwfPlayer::SetMovieFolder(const std::string& folder) {
  load_root_ = folder;
  load_base_ = folder;
}

void SwfPlayer::RequestLoad(SwfClip* clip, int level, const std::string& url) {
  if (!root_) return;
  const bool whole_movie = clip == root_.get() || (clip == nullptr && level == 0);
  if (!whole_movie) {
    if (clip == nullptr) {
      LogLine("movies are not loaded into level " + std::to_string(level) + ": the player has level 0 only");
      return;
    }
    if (url.empty()) {
      EmptyClip(clip);
    } else {
      LogLine("loading " + url + " into a clip is not played; only the whole movie is replaced");
    }
    return;
  }
  if (url.empty()) {
    pending_load_ = std::string();
    return;
  }
  std::string why;
  const auto file = script::ResolveLocalMovie(load_root_, load_base_, url, &why);
  if (!file) {
    LogLine("loading " + url + " refused: " + why);
    return;
  }
  pending_load_ = *file;
}

void SwfPlayer::RunPendingLoad() {
  const std::string file = std::move(*pending_load_);
  pending_load_.reset();
  if (file.empty()) {
    Unload();
    return;
  }
  std::vector<uint8_t> bytes;
  try {
    bytes = ReadWholeFile(file, limits_.max_inflated_bytes + 4096);
    (void)SwfMovie::Load(bytes, limits_);  // a damaged file leaves the movie playing
  } catch (const std::exception&) {
    LogLine("loading " + file + " refused: the file cannot be read as a movie");
    return;
  }
  load_base_ = std::filesystem::path(file).parent_path().string();
  LoadMovie(bytes);
}

void SwfPlayer::EmptyClip(SwfClip* clip) {
  if (clip == nullptr || clip == root_.get()) return;
  ForgetClip(*clip);
  StopStream(clip);
  std::vector<uint16_t> depths;
  for (auto& [depth, inst] : clip->display) depths.push_back(depth);
  for (uint16_t depth : depths) RemoveInstance(clip, depth);
  clip->timeline = &EmptyTimeline();
  clip->frame = 0;
  clip->playing = false;
}

}  // namespace morva::swfplay
