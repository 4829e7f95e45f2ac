// Movies that scripts load and unload (loadMovie, loadMovieNum,
// unloadMovie): files next to the movie the user opened replace the whole
// movie (level 0), play in a level above it, or replace the timeline of a
// clip at the next frame, as a player loads them while the current frame's
// scripts finish; an unloaded clip is left empty. loadVariables reads variables from files found the same way.

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "platform/file_util.h"
#include "swfplay/script/local_movie_path.h"
#include "swfplay/script/machine.h"
#include "swfplay/script/variable_pairs.h"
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

// Variables files hold text; bigger ones are refused.
constexpr size_t kMaxVariablesBytes = size_t{1} << 20;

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
  // A level's root stands for its level.
  if (clip != nullptr && clip->owner == nullptr) {
    level = clip->level;
    clip = nullptr;
  }
  const bool whole_movie = clip == nullptr && level == 0;
  if (clip == nullptr && !whole_movie) {
    std::erase_if(pending_level_loads_, [&](const PendingLevelLoad& p) { return p.level == level; });
  }
  if (clip != nullptr) std::erase_if(pending_clip_loads_, [&](const PendingClipLoad& p) { return p.clip == clip; });
  if (url.empty()) {
    if (whole_movie) {
      pending_load_ = std::string();
    } else if (clip == nullptr) {
      pending_level_loads_.push_back({level, std::string()});
    } else {
      EmptyClip(clip);
    }
    return;
  }
  std::string why;
  const auto file = script::ResolveLocalMovie(load_root_, load_base_, url, &why);
  if (!file) {
    LogLine("loading " + url + " refused: " + why);
    return;
  }
  if (whole_movie) {
    pending_load_ = *file;
  } else if (clip == nullptr) {
    pending_level_loads_.push_back({level, *file});
  } else {
    pending_clip_loads_.push_back({clip, *file});
  }
}

void SwfPlayer::RequestVariables(SwfClip* clip, const std::string& url) {
  if (!root_ || clip == nullptr) return;
  std::string why;
  const auto file = script::ResolveLocalMovie(load_root_, load_base_, url, &why);
  if (!file) {
    LogLine("loading variables from " + url + " refused: " + why);
    return;
  }
  pending_variable_loads_.push_back({clip, *file});
}

void SwfPlayer::RunPendingVariableLoads() {
  std::vector<PendingClipLoad> loads;
  loads.swap(pending_variable_loads_);
  for (const PendingClipLoad& load : loads) {
    if (!IsClipAlive(load.clip) || !machine_) continue;
    std::vector<uint8_t> bytes;
    try {
      bytes = ReadWholeFile(load.file, kMaxVariablesBytes);
    } catch (const std::exception&) {
      LogLine("loading variables from " + load.file + " refused: the file cannot be read");
      continue;
    }
    script::ClipObject* target = machine_->ClipObjectOf(load.clip);
    for (const auto& [name, value] : script::DecodeVariablePairs(
             std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), script::PairText::kForm)) {
      machine_->Put(target, name, SwfValue::String(value));
    }
    if (load.clip->owner != nullptr) QueueClipEvent(load.clip->owner, kClipEventData);
  }
}

void SwfPlayer::RequestData(script::Object* target, const std::string& url) {
  if (!machine_ || target == nullptr) return;
  std::string why;
  const auto file = script::ResolveLocalMovie(load_root_, load_base_, url, &why);
  if (!file) LogLine("loading data from " + url + " refused: " + why);
  machine_->roots.push_back(target);
  pending_data_loads_.push_back({target, file.value_or(std::string())});
}

void SwfPlayer::RunPendingDataLoads() {
  std::vector<PendingDataLoad> loads;
  loads.swap(pending_data_loads_);
  for (const PendingDataLoad& load : loads) {
    if (!machine_) return;
    auto& roots = machine_->roots;
    if (auto it = std::find(roots.begin(), roots.end(), load.target); it != roots.end()) roots.erase(it);
    const SwfValue self = SwfValue::Obj(load.target);
    SwfValue text;
    if (!load.file.empty()) {
      try {
        const std::vector<uint8_t> bytes = ReadWholeFile(load.file, kMaxVariablesBytes);
        // The text ends at the first zero byte, as the player reads it.
        const auto* chars = reinterpret_cast<const char*>(bytes.data());
        text = SwfValue::String(std::string(chars, std::find(chars, chars + bytes.size(), '\0')));
        const SwfValue size = SwfValue::Number(static_cast<double>(bytes.size()));
        machine_->SetMember(self, "_bytesLoaded", size);
        machine_->SetMember(self, "_bytesTotal", size);
      } catch (const std::exception&) {
        LogLine("loading data from " + load.file + " refused: the file cannot be read");
      }
    }
    machine_->Call(machine_->GetMember(self, "onData"), self, std::span<const SwfValue>(&text, 1));
  }
}

void SwfPlayer::RunPendingLoad() {
  const std::string file = std::move(*pending_load_);
  pending_load_.reset();
  if (file.empty()) {
    Unload();
    return;
  }
  std::vector<uint8_t> bytes;
  std::shared_ptr<SwfMovie> movie;
  try {
    bytes = ReadWholeFile(file, limits_.max_inflated_bytes + 4096);
    // Read once, before the movie playing goes: a damaged file leaves it
    // playing.
    movie = SwfMovie::Load(bytes, limits_, memory_);
  } catch (const SwfRefusedError& e) {
    LogLine("loading " + file + ": " + RefusalLogLine(e));
    return;
  } catch (const std::exception&) {
    LogLine("loading " + file + " refused: the file cannot be read as a movie");
    return;
  }
  load_base_ = std::filesystem::path(file).parent_path().string();
  LoadMovieBytes(bytes, file, std::move(movie));
}

std::shared_ptr<SwfMovie> SwfPlayer::ReadScriptMovie(const std::string& file) {
  if (loaded_movies_.size() >= kMaxLoadedMovies) {
    // Movies replaced earlier in this frame are still kept: only those a
    // level or a clip plays count.
    const std::unordered_set<const SwfMovie*> played = PlayedMovies();
    const auto playing = std::count_if(loaded_movies_.begin(), loaded_movies_.end(),
                                       [&](const std::shared_ptr<SwfMovie>& m) { return played.contains(m.get()); });
    if (static_cast<size_t>(playing) >= kMaxLoadedMovies) {
      LogLine("loading " + file + " refused: " + std::to_string(kMaxLoadedMovies) + " movies are loaded already");
      return nullptr;
    }
  }
  std::shared_ptr<SwfMovie> movie;
  try {
    movie = SwfMovie::Load(ReadWholeFile(file, limits_.max_inflated_bytes + 4096), limits_, memory_);
  } catch (const SwfRefusedError& e) {
    LogLine("loading " + file + ": " + RefusalLogLine(e));
    return nullptr;
  } catch (const std::exception&) {
    LogLine("loading " + file + " refused: the file cannot be read as a movie");
    return nullptr;
  }
  loaded_movies_.push_back(movie);
  return movie;
}

void SwfPlayer::RunPendingLevelLoads() {
  if (pending_level_loads_.empty()) return;
  // The player serves its levels from the top one down. A tick takes a few
  // of them, while its scripts' budget lasts: every level shares the one
  // budget of the tick, and the rest arrive in the ticks after it.
  std::stable_sort(pending_level_loads_.begin(), pending_level_loads_.end(),
                   [](const PendingLevelLoad& a, const PendingLevelLoad& b) { return a.level > b.level; });
  std::vector<PendingLevelLoad> loads;
  while (!pending_level_loads_.empty() && loads.size() < kLoadsPerTick && !budget_.spent()) {
    loads.push_back(std::move(pending_level_loads_.front()));
    pending_level_loads_.erase(pending_level_loads_.begin());
    // Each one taken is an event, even one the scripts have nothing for.
    if (!budget_.Charge(1)) budget_.Spend();
  }
  for (const PendingLevelLoad& load : loads) {
    if (!root_) return;
    if (load.file.empty()) {
      RemoveLevel(load.level);
      RunQueuedActions();
      continue;
    }
    const std::shared_ptr<SwfMovie> movie = ReadScriptMovie(load.file);
    if (!movie) continue;
    // The one it replaces unloads, and its first frame plays.
    RemoveLevel(load.level);
    LevelMovie& entry = levels_[load.level];
    entry.movie = movie;
    entry.file = load.file;
    entry.clip = std::make_unique<SwfClip>();
    SwfClip* clip = entry.clip.get();
    clip->level = load.level;
    clip->movie = movie.get();
    clip->timeline = &movie->root();
    if (machine_) {
      machine_->Put(machine_->ClipObjectOf(clip), "$version", SwfValue::String(std::string(script::kPlayerVersion)));
    }
    GotoFrameOf(clip, 0, true);
    RunQueuedActions();
  }
}

void SwfPlayer::RemoveLevel(int level) {
  auto it = levels_.find(level);
  if (it == levels_.end()) return;
  SwfClip* clip = it->second.clip.get();
  ForgetClip(*clip);
  StopStream(clip);
  if (drag_ && LevelRootOf(drag_->clip) == clip) drag_.reset();
  std::vector<const SwfInstance*> shown;
  for (auto& [depth, inst] : clip->display) shown.push_back(inst.get());
  for (const SwfInstance* inst : shown) RemoveInstance(clip, inst);
  if (machine_) machine_->DetachClip(clip);
  // Freed with the instances it held, once their unload scripts have run.
  removed_levels_.push_back(std::move(it->second));
  levels_.erase(it);
  loaded_movie_dropped_ = true;
}

std::unordered_set<const SwfMovie*> SwfPlayer::PlayedMovies() const {
  std::unordered_set<const SwfMovie*> played;
  std::vector<const SwfClip*> clips;
  std::vector<const SwfInstance*> instances;
  if (root_) clips.push_back(root_.get());
  for (const auto& [level, entry] : levels_) clips.push_back(entry.clip.get());
  for (const LevelMovie& entry : removed_levels_) clips.push_back(entry.clip.get());
  for (const auto& inst : removed_) instances.push_back(inst.get());
  while (!clips.empty() || !instances.empty()) {
    if (!instances.empty()) {
      const SwfInstance* inst = instances.back();
      instances.pop_back();
      if (inst->clip) clips.push_back(inst->clip.get());
      for (const auto& part : inst->button_parts) instances.push_back(part.get());
      continue;
    }
    const SwfClip* clip = clips.back();
    clips.pop_back();
    if (clip->movie != nullptr) played.insert(clip->movie);
    for (const auto& [depth, inst] : clip->display) instances.push_back(inst.get());
  }
  return played;
}

void SwfPlayer::ReleaseUnplayedMovies() {
  if (!loaded_movie_dropped_ || loaded_movies_.empty()) return;
  loaded_movie_dropped_ = false;
  const std::unordered_set<const SwfMovie*> played = PlayedMovies();
  const size_t before = loaded_movies_.size();
  std::erase_if(loaded_movies_, [&](const std::shared_ptr<SwfMovie>& m) { return !played.contains(m.get()); });
  if (loaded_movies_.size() == before) return;
  // Pictures are cached and action lists decoded by where they are in
  // memory, which the next movie read may take over.
  bitmap_cache_.clear();
  bitmap_cache_bytes_ = 0;
  bitmap_index_.Clear();
  straight_pictures_.clear();
  straight_pictures_bytes_ = 0;
  morph_shapes_.clear();
  if (machine_) machine_->ForgetDecodedCode();
}

SwfClip* SwfPlayer::Level(int level) const {
  if (level == 0) return root_.get();
  auto it = levels_.find(level);
  return it != levels_.end() ? it->second.clip.get() : nullptr;
}

std::vector<SwfClip*> SwfPlayer::Levels() const {
  std::vector<SwfClip*> out;
  if (!root_) return out;
  out.push_back(root_.get());
  for (const auto& [level, entry] : levels_) out.push_back(entry.clip.get());
  return out;
}

SwfClip* SwfPlayer::LevelRootOf(SwfClip* clip) {
  for (int hops = 0; clip != nullptr && clip->parent != nullptr && hops < 4096; ++hops) clip = clip->parent;
  return clip;
}

const SwfClip* SwfPlayer::LevelRootOf(const SwfClip* clip) { return LevelRootOf(const_cast<SwfClip*>(clip)); }

void SwfPlayer::RunPendingClipLoads() {
  // Taken off first: the first frames of the movies loaded now may ask for
  // more loads, which wait for the next frame. A tick takes a few, the rest
  // wait for the ticks after it.
  std::vector<PendingClipLoad> loads;
  const size_t taken = std::min(pending_clip_loads_.size(), kLoadsPerTick);
  loads.assign(std::make_move_iterator(pending_clip_loads_.begin()),
               std::make_move_iterator(pending_clip_loads_.begin() + static_cast<std::ptrdiff_t>(taken)));
  pending_clip_loads_.erase(pending_clip_loads_.begin(),
                            pending_clip_loads_.begin() + static_cast<std::ptrdiff_t>(taken));
  for (const PendingClipLoad& load : loads) {
    if (!IsClipAlive(load.clip)) continue;
    const std::shared_ptr<SwfMovie> movie = ReadScriptMovie(load.file);
    if (!movie) continue;
    SwfClip* clip = load.clip;
    // The clip keeps its name, place and clip events; what it showed goes,
    // and the loaded movie's first frame plays in its place.
    EmptyClip(clip);
    clip->movie = movie.get();
    clip->timeline = &movie->root();
    clip->frame = -1;
    clip->playing = true;
    GotoFrameOf(clip, 0, true);
    if (clip->owner != nullptr) QueueClipEvent(clip->owner, kClipEventData);
  }
}

void SwfPlayer::EmptyClip(SwfClip* clip) {
  if (clip == nullptr || clip->owner == nullptr) return;
  loaded_movie_dropped_ = true;
  ForgetClip(*clip);
  StopStream(clip);
  std::vector<uint16_t> depths;
  for (auto& [depth, inst] : clip->display) depths.push_back(depth);
  for (uint16_t depth : depths) RemoveInstance(clip, depth);
  clip->timeline = &EmptyTimeline();
  // It plays no loaded movie any more, which may then be let go.
  clip->movie = &MovieOf(clip->parent);
  clip->frame = 0;
  clip->playing = false;
}

}  // namespace morva::swfplay
