#include "swfplay/swf_player.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <iterator>
#include <new>
#include <stdexcept>

#include "platform/file_util.h"
#include "swfplay/script/machine.h"

namespace morva::swfplay {

SwfPlayer::SwfPlayer() = default;

SwfPlayer::~SwfPlayer() { Unload(); }

bool SwfPlayer::LoadMovie(std::span<const uint8_t> bytes) { return LoadMovieBytes(bytes, std::string()); }

bool SwfPlayer::LoadMovieBytes(std::span<const uint8_t> bytes, const std::string& file,
                               std::shared_ptr<SwfMovie> parsed) {
  Unload();
  movie_file_ = file;
  try {
    movie_ = parsed ? std::move(parsed) : SwfMovie::Load(bytes, limits_, memory_);
  } catch (const DamagedError& e) {
    error_ = e.what();
    error_where_ = e.Where();
    if (!error_where_.empty() || RefusalOf(e) != SwfRefusal::kNotMovie) {
      std::fprintf(stderr, "%s\n", RefusalLogLine(e).c_str());
    }
    movie_.reset();
    return false;
  } catch (const std::bad_alloc&) {
    error_ = kMsgMovieNeedsMoreMemory;
    std::fprintf(stderr, "swfplay: movie refused: loading it needs more memory than there is\n");
    movie_.reset();
    return false;
  }
  for (const std::string& note : movie_->notes()) std::fprintf(stderr, "swfplay: movie trimmed: %s\n", note.c_str());
  try {
    root_ = std::make_unique<SwfClip>();
    root_->timeline = &movie_->root();
    root_->movie = movie_.get();
    // A pointer resting over the view stands on the new stage from its
    // first frame on (a clip dragged from there starts under it).
    if (!view_size_.isEmpty()) ComputeView(view_size_.width(), view_size_.height());
    if (mouse_in_view_) mouse_stage_ = PixelToStage(mouse_pixel_.x(), mouse_pixel_.y());
    machine_ = std::make_unique<script::Machine>(*this, movie_->header().version);
    // The player gives each level's movie its version as a plain variable,
    // which scripts list, change and delete like their own.
    machine_->Put(machine_->ClipObjectOf(root_.get()), "$version",
                  SwfValue::String(std::string(script::kPlayerVersion)));
    StartBudget();
    GotoFrameOf(root_.get(), 0, true);
    RunQueuedActions();
  } catch (const std::bad_alloc&) {
    // A first frame the machine has no memory for refuses the movie as a
    // damaged one is refused, rather than taking the program down.
    queue_runs_ = 0;
    Unload();
    error_ = kMsgMovieNeedsMoreMemory;
    std::fprintf(stderr, "swfplay: movie refused: its first frame needs more memory than there is\n");
    return false;
  }
  return true;
}

bool SwfPlayer::LoadMovieFile(const std::string& path) {
  // Files bigger than an uncompressed movie may be are refused before reading;
  // only plain files are read, so a FIFO or device never blocks the player.
  std::vector<uint8_t> bytes;
  // Movies its scripts load come from this file's folder or below.
  SetMovieFolder(MovieFolderOf(path));
  try {
    bytes = ReadWholeFile(path, limits_.max_inflated_bytes + 4096);
  } catch (const DamagedError&) {
    // The one damage reading a file finds is its size.
    Unload();
    error_ = SwfTooLargeMessage(limits_.max_inflated_bytes);
    return false;
  } catch (const std::exception&) {
    Unload();
    error_ = kMsgUnexpectedFormat;
    return false;
  }
  std::error_code ec;
  const std::filesystem::path absolute = std::filesystem::absolute(path, ec);
  return LoadMovieBytes(bytes, ec ? path : absolute.lexically_normal().string());
}

void SwfPlayer::Unload() {
  machine_.reset();  // before the clips its objects point at
  pending_load_.reset();
  pending_clip_loads_.clear();
  pending_variable_loads_.clear();
  pending_data_loads_.clear();
  if (audio_ != nullptr && movie_) audio_->StopAll();
  queue_.clear();
  over_button_ = nullptr;
  pressed_button_ = nullptr;
  drag_.reset();
  placed_clips_.clear();
  removed_.clear();
  keys_down_.clear();
  last_key_code_ = last_key_ascii_ = 0;
  focused_text_ = nullptr;
  levels_.clear();
  removed_levels_.clear();
  pending_level_loads_.clear();
  movie_file_.clear();
  root_.reset();
  movie_.reset();
  loaded_movies_.clear();
  loaded_movie_dropped_ = false;
  bitmap_cache_.clear();
  bitmap_cache_bytes_ = 0;
  bitmap_index_.Clear();
  straight_pictures_.clear();
  straight_pictures_bytes_ = 0;
  scratch_picture_ = QImage();
  asked_this_frame_.clear();
  asked_last_frame_.clear();
  morph_shapes_.clear();
  out_of_memory_ = false;
  instance_count_ = 0;
  edit_field_count_ = 0;
  unnamed_clips_ = 0;
  error_.clear();
  error_where_.clear();
}

// ----- control members ------------------------------------------------------

int SwfPlayer::TotalFrames() const { return root_ ? static_cast<int>(root_->timeline->frames.size()) : 0; }

int SwfPlayer::CurrentFrame() const { return root_ ? std::max(root_->frame, 0) : 0; }

bool SwfPlayer::IsPlaying() const { return root_ && root_->playing; }

namespace {

// Whether a tick may change a timeline or run a script anywhere under
// `clip`: a sprite that plays more than one frame, or that has enterFrame
// actions, at any depth of the tree and inside buttons. Trees nested past
// `max_depth` count as changing (nothing is left out unproven).
bool TreeNeedsTicks(const SwfClip& clip, int depth, int max_depth) {
  if (depth > max_depth) return true;
  const auto instance_needs = [&](const SwfInstance& inst) {
    if (!inst.clip) return false;
    const SwfClip& sprite = *inst.clip;
    if (sprite.playing && sprite.timeline != nullptr && sprite.timeline->frames.size() > 1) return true;
    if (inst.clip_actions != nullptr) {
      for (const SwfClipAction& a : *inst.clip_actions) {
        if (a.events & kClipEventEnterFrame) return true;
      }
    }
    return TreeNeedsTicks(sprite, depth + 1, max_depth);
  };
  for (const auto& [at, inst] : clip.display) {
    if (instance_needs(*inst)) return true;
    for (const auto& part : inst->button_parts) {
      if (instance_needs(*part)) return true;
    }
  }
  return false;
}

}  // namespace

bool SwfPlayer::NeedsTicks() const {
  if (HasPendingLoad()) return true;
  if (!root_) return false;
  if (!queue_.empty() || !placed_clips_.empty()) return true;
  if (machine_ && !machine_->timers.empty()) return true;
  for (const SwfClip* level : Levels()) {
    // A level of one frame playing shows that frame again every tick.
    if (level->playing && level->timeline->frames.size() > 1) return true;
    if (TreeNeedsTicks(*level, 0, limits_.max_sprite_nesting * 2 + 2)) return true;
  }
  return false;
}

void SwfPlayer::Play() {
  if (root_) root_->playing = true;
}

void SwfPlayer::Stop() {
  if (root_) root_->playing = false;
}

void SwfPlayer::Back() {
  if (root_ && CurrentFrame() > 0) GotoFrame(CurrentFrame() - 1);
  Stop();
}

void SwfPlayer::Forward() {
  if (root_ && CurrentFrame() + 1 < TotalFrames()) GotoFrame(CurrentFrame() + 1);
  Stop();
}

void SwfPlayer::Rewind() { GotoFrame(0); }

void SwfPlayer::StartBudget() { budget_.Start(limits_.max_actions_per_frame, limits_.max_script_ms); }

void SwfPlayer::GotoFrame(int frame) {
  if (!root_) return;
  root_->playing = false;
  if (out_of_memory_) return;
  try {
    StartBudget();
    GotoFrameOf(root_.get(), std::clamp(frame, 0, TotalFrames() - 1), true);
    RunQueuedActions();
  } catch (const std::bad_alloc&) {
    MemoryRanOut("going to a frame");
  } catch (const std::length_error&) {
    MemoryRanOut("going to a frame");
  }
}

void SwfPlayer::MemoryRanOut(const char* during) {
  // What was queued may belong to work left half done: it is dropped, and
  // the movie stays as it was shown.
  queue_.clear();
  queue_runs_ = 0;
  out_of_memory_ = true;
  std::fprintf(stderr, "swfplay: the movie stopped: %s needs more memory than there is\n", during);
}

int32_t SwfPlayer::BackgroundColor() const {
  if (background_override_ >= 0) return background_override_ & 0xFFFFFF;
  const SwfRgba c = movie_ ? movie_->background() : SwfRgba{255, 255, 255, 255};
  return (c.r << 16) | (c.g << 8) | c.b;
}

double SwfPlayer::FrameIntervalMs() const {
  const uint16_t rate = movie_ ? movie_->header().frame_rate : 0;
  if (rate == 0) return 1000.0 / 12.0;
  return 1000.0 * 256.0 / rate;
}

// ----- timeline -------------------------------------------------------------

void SwfPlayer::Tick() {
  try {
    // A movie that scripts loaded takes the place of this one before the
    // next frame; its first frame is the frame this tick shows.
    if (pending_load_) {
      RunPendingLoad();
      return;
    }
    if (!root_ || out_of_memory_) return;
    AdvanceFrame();
  } catch (const std::bad_alloc&) {
    // A frame the machine has no memory for stops the movie where it is,
    // still shown, rather than taking the program down.
    MemoryRanOut("a frame");
  } catch (const std::length_error&) {
    MemoryRanOut("a frame");
  }
}

void SwfPlayer::AdvanceFrame() {
  StartBudget();
  // The player goes through its levels from the top one down.
  std::vector<SwfClip*> levels = Levels();
  std::reverse(levels.begin(), levels.end());
  // enterFrame of the clips on stage runs before any frame's actions.
  for (SwfClip* level : levels) QueueClipEventsIn(level, kClipEventEnterFrame);
  for (SwfClip* level : levels) {
    // Sprites already on stage move on first, so ones placed by this frame
    // of the parent start at their own first frame.
    AdvanceChildren(level);
    AdvanceLevel(level);
  }
  // Movies loaded into clips show their first frame in this one.
  RunPendingClipLoads();
  RunPendingVariableLoads();
  RunPendingDataLoads();
  RunQueuedActions();
  // Movies loaded into levels arrive after the frame's scripts.
  RunPendingLevelLoads();
  if (machine_) {
    machine_->RunTimers(FrameIntervalMs());
    RunQueuedActions();
  }
  // The timeline may have moved the dragged clip; the mouse holds it.
  UpdateDrag();
}

void SwfPlayer::AdvanceLevel(SwfClip* level) {
  if (level->playing) {
    // A streamed sound sets the pace: frames are dropped to catch up with
    // it, or held while the sound is behind.
    const int steps = StreamSteps(level);
    for (int step = 0; step < steps && level->playing; ++step) {
      const int total = static_cast<int>(level->timeline->frames.size());
      int next = level->frame + 1;
      if (next >= total) {
        // Only the user's movie may be set not to loop.
        if (loop_ || level != root_.get()) {
          next = 0;
        } else {
          next = level->frame;
          level->playing = false;
        }
      }
      if (next != level->frame) GotoFrameOf(level, next, true);
    }
  }
  if (!level->playing) StopStream(level);
}

void SwfPlayer::AdvanceChildren(SwfClip* clip) {
  std::vector<SwfClip*> children;
  for (auto& [depth, inst] : clip->display) {
    if (inst->clip) children.push_back(inst->clip.get());
    for (auto& part : inst->button_parts) {
      if (part->clip) children.push_back(part->clip.get());
    }
  }
  for (SwfClip* child : children) {
    AdvanceChildren(child);
    AdvanceClip(child);
  }
}

void SwfPlayer::AdvanceClip(SwfClip* clip) {
  if (!clip->playing) {
    StopStream(clip);
    return;
  }
  const int total = static_cast<int>(clip->timeline->frames.size());
  if (total <= 1) return;
  const int steps = StreamSteps(clip);
  for (int step = 0; step < steps; ++step) GotoFrameOf(clip, (clip->frame + 1) % total, true);
}

void SwfPlayer::GotoFrameOf(SwfClip* clip, int frame, bool queue_actions) {
  const int total = static_cast<int>(clip->timeline->frames.size());
  frame = std::clamp(frame, 0, total - 1);
  if (frame == clip->frame) return;
  // Sprites this frame places run their first frame's actions after this
  // timeline's own.
  const size_t placed_mark = placed_clips_.size();
  const int previous = clip->frame;
  if (frame < clip->frame) {
    // A rewind the frame's budget cannot pay for leaves the timeline where
    // it is.
    if (!RewindClip(clip, frame)) return;
  } else {
    const int from = clip->frame + 1;
    for (int f = from; f <= frame; ++f) {
      if (f > from && budget_.spent()) {
        // The budget ran out on the way: the timeline stays on the last
        // frame it finished, and plays on from there.
        clip->frame = std::max(f - 1, 0);
        if (queue_actions) QueuePlacedClips(placed_mark);
        return;
      }
      if (RunFrameCommands(clip, f, f == frame, queue_actions && f == frame)) continue;
      // The timeline stays on the last frame it finished, and goes no further.
      clip->frame = std::max(f - 1, 0);
      clip->playing = false;
      if (queue_actions) QueuePlacedClips(placed_mark);
      return;
    }
  }
  clip->frame = frame;
  StreamFrame(clip, previous);
  if (queue_actions) {
    // Going forward the frame's commands queued its actions as they came.
    if (frame < previous) QueueFrameActions(clip);
    QueuePlacedClips(placed_mark);
  }
}

namespace {

// What a timeline's commands leave at one depth: the command that made the
// object there, and the values it was given since.
struct TimelineSlot {
  const std::vector<SwfClipAction>* clip_actions = nullptr;  // of the place that made it
  int made_at = 0;   // frame of that command
  size_t order = 0;  // commands before it, to make objects in their order
  uint16_t char_id = 0;
  SwfMatrix matrix;
  SwfCxform cxform;
  std::string name;
  uint16_t clip_depth = 0;
  uint16_t ratio = 0;
};
using TimelineSlots = std::map<uint16_t, TimelineSlot>;

// Shapes, morphs and static text: what a move may swap for one another.
bool IsDrawing(const SwfCharacter* ch) {
  return ch != nullptr && (std::holds_alternative<SwfShape>(*ch) || std::holds_alternative<SwfMorphShape>(*ch) ||
                           std::holds_alternative<SwfText>(*ch));
}

// Follows the place and remove commands of frames `from`..`to` as the
// display list does, without making anything, each frame's commands charged
// to `budget` as they are followed: false once it refuses them.
bool FollowCommands(const SwfTimeline& timeline, int from, int to, const SwfMovie& movie, TimelineSlots& shown,
                    size_t& order, SwfScriptBudget& budget) {
  for (int f = from; f <= to; ++f) {
    const auto& commands = timeline.frames[static_cast<size_t>(f)].commands;
    if (!budget.Charge(commands.size() + 1)) return false;
    for (const SwfFrameCommand& c : commands) {
      ++order;
      if (c.kind == SwfFrameCommand::Kind::kRemove) {
        shown.erase(c.place.depth);
        continue;
      }
      if (c.kind != SwfFrameCommand::Kind::kPlace) continue;
      const SwfPlace& place = c.place;
      auto it = shown.find(place.depth);
      TimelineSlot* slot = it != shown.end() ? &it->second : nullptr;
      if (place.move && slot == nullptr) continue;
      if (place.move && place.char_id && *place.char_id != slot->char_id &&
          IsDrawing(movie.FindCharacter(*place.char_id)) && IsDrawing(movie.FindCharacter(slot->char_id))) {
        slot->char_id = *place.char_id;
      }
      if (place.char_id && !place.move) {
        // A character that does not exist shows nothing and leaves the depth
        // as it was.
        if (movie.FindCharacter(*place.char_id) == nullptr) continue;
        TimelineSlot fresh;
        fresh.clip_actions = ClipActionsOf(place);
        fresh.made_at = f;
        fresh.order = order;
        fresh.char_id = *place.char_id;
        slot = &(shown[place.depth] = std::move(fresh));
      }
      if (slot == nullptr) continue;
      if (place.matrix) slot->matrix = *place.matrix;
      if (place.cxform) slot->cxform = *place.cxform;
      if (place.name) slot->name = *place.name;
      if (place.clip_depth) slot->clip_depth = *place.clip_depth;
      if (place.ratio) slot->ratio = *place.ratio;
    }
  }
  return true;
}

}  // namespace

bool SwfPlayer::RewindClip(SwfClip* clip, int frame) {
  const SwfTimeline& timeline = *clip->timeline;
  TimelineSlots there, here;
  size_t order = 0;
  // Following the commands counts against the frame's action budget, so
  // gotos that go back over long timelines again and again end like any
  // other endless loop; one the budget cannot pay for changes nothing.
  if (!FollowCommands(timeline, 0, frame, MovieOf(clip), there, order, budget_)) {
    budget_.Spend();
    return false;
  }
  here = there;
  if (!FollowCommands(timeline, frame + 1, clip->frame, MovieOf(clip), here, order, budget_)) {
    budget_.Spend();
    return false;
  }
  ForgetClip(*clip);

  // An object stays when the frame shows the very placement that made it:
  // same depth, same character, made by the same command and not removed
  // since. Clips that scripts placed above the timeline's depths stay too.
  std::vector<const SwfInstance*> gone;
  for (auto& [depth, inst] : clip->display) {
    if (depth >= kScriptDepthOffset) continue;
    auto it = there.find(depth);
    if (it == there.end() || inst->place_frame < 0 || it->second.made_at != inst->place_frame ||
        it->second.char_id != inst->char_id) {
      gone.push_back(inst.get());
    }
  }
  for (const SwfInstance* inst : gone) RemoveInstance(clip, inst);

  std::vector<std::pair<uint16_t, const TimelineSlot*>> made;
  for (const auto& [depth, slot] : there) {
    auto it = FindAtDepth(clip->display, depth);
    if (it == clip->display.end()) {
      made.emplace_back(depth, &slot);
      continue;
    }
    // What stays keeps what scripts did to it, except where the timeline
    // itself gives the value another one between the two frames.
    SwfInstance& inst = *it->second;
    auto now = here.find(depth);
    const TimelineSlot* was = now != here.end() && now->second.made_at == slot.made_at ? &now->second : nullptr;
    if (was == nullptr || !(was->matrix == slot.matrix)) inst.matrix = slot.matrix;
    if (was == nullptr || !(was->cxform == slot.cxform)) inst.cxform = slot.cxform;
    if (was == nullptr || was->ratio != slot.ratio) inst.ratio = slot.ratio;
    if (was == nullptr || was->clip_depth != slot.clip_depth) inst.clip_depth = slot.clip_depth;
    if ((was == nullptr || was->name != slot.name) && inst.name != slot.name && !slot.name.empty()) {
      inst.name = slot.name;
      clip->child_names.Note(inst);
    }
  }
  std::sort(made.begin(), made.end(), [](const auto& a, const auto& b) { return a.second->order < b.second->order; });
  for (const auto& [depth, slot] : made) {
    auto fresh = MakeInstance(clip, slot->char_id, clip->nesting + 1);
    if (!fresh) continue;  // a limit reached: nothing is shown
    fresh->depth = depth;
    fresh->place_frame = slot->made_at;
    fresh->matrix = slot->matrix;
    fresh->cxform = slot->cxform;
    fresh->name = slot->name;
    if (fresh->name.empty()) NameUnnamedClip(*fresh);
    fresh->clip_depth = slot->clip_depth;
    fresh->ratio = slot->ratio;
    SwfInstance* inst = AddToDisplay(clip->display, std::move(fresh));
    clip->child_names.Note(*inst);
    if (inst->clip && slot->clip_actions != nullptr) {
      inst->clip_actions = slot->clip_actions;
      QueueClipStart(inst);
    }
  }
  // Only the sounds of the frame gone to start.
  for (const SwfFrameCommand& c : timeline.frames[static_cast<size_t>(frame)].commands) {
    if (c.kind == SwfFrameCommand::Kind::kStartSound) StartSound(c.sound_id, c.sound_info, clip);
  }
  return true;
}

bool SwfPlayer::RunFrameCommands(SwfClip* clip, int frame, bool with_sounds, bool queue_actions) {
  // Display changes count against the frame's action budget, so gotos that
  // rebuild long timelines over and over end like any other endless loop.
  const SwfFrame& here = clip->timeline->frames[frame];
  const auto& commands = here.commands;
  if (!budget_.Charge(commands.size())) budget_.Spend();
  // The frame's action lists queue in their places among the commands, so
  // a list before a placement runs before the placed clip's load event.
  size_t next_list = 0;
  auto queue_lists_before = [&](size_t command) {
    for (; queue_actions && next_list < here.actions.size(); ++next_list) {
      const size_t place = next_list < here.action_places.size() ? here.action_places[next_list] : commands.size();
      if (place > command) break;
      queue_.push_back({clip, here.actions[next_list]});
    }
  };
  for (size_t i = 0; i < commands.size(); ++i) {
    const SwfFrameCommand& c = commands[i];
    queue_lists_before(i);
    switch (c.kind) {
      case SwfFrameCommand::Kind::kPlace:
        // A place that names no character and is no move waits for a
        // character that never comes: the frame is never finished.
        if (!c.place.move && !c.place.char_id) return false;
        PlaceObject(clip, c.place, frame);
        break;
      case SwfFrameCommand::Kind::kRemove: RemoveInstance(clip, c.place.depth); break;
      case SwfFrameCommand::Kind::kStartSound:
        if (with_sounds) StartSound(c.sound_id, c.sound_info, clip);
        break;
    }
  }
  queue_lists_before(commands.size());
  return true;
}

void SwfPlayer::PlaceObject(SwfClip* clip, const SwfPlace& place, int frame) {
  auto it = FindAtDepth(clip->display, place.depth);
  SwfInstance* inst = it != clip->display.end() ? it->second.get() : nullptr;
  // A move finds nothing to change at an empty depth, whatever it carries.
  if (place.move && inst == nullptr) return;
  if (place.move && place.char_id && *place.char_id != inst->char_id) {
    // Only a drawing takes another drawing's place; sprites and buttons,
    // and drawings asked to become one, stay what they are.
    const SwfCharacter* ch = MovieOf(clip).FindCharacter(*place.char_id);
    if (IsDrawing(ch) && IsDrawing(inst->character)) {
      inst->char_id = *place.char_id;
      inst->character = ch;
    }
  }
  const bool replace = place.char_id && !place.move;
  if (replace) {
    auto fresh = MakeInstance(clip, *place.char_id, clip->nesting + 1);
    if (!fresh) {
      return;  // unknown character or a limit reached: nothing is shown
    }
    // A place (not a move) at a taken depth keeps what is there: the new
    // object goes just below it and both are shown.
    fresh->depth = place.depth;
    fresh->place_frame = frame;
    if (!place.name) NameUnnamedClip(*fresh);
    inst = AddToDisplay(clip->display, std::move(fresh));
    if (inst->clip && ClipActionsOf(place) != nullptr) {
      inst->clip_actions = ClipActionsOf(place);
      QueueClipStart(inst);
    }
  }
  if (inst == nullptr) return;
  if (place.matrix) inst->matrix = *place.matrix;
  if (place.cxform) inst->cxform = *place.cxform;
  if (place.name) inst->name = *place.name;
  if (replace || place.name) clip->child_names.Note(*inst);
  if (place.clip_depth) inst->clip_depth = *place.clip_depth;
  if (place.ratio) inst->ratio = *place.ratio;
}

void SwfPlayer::NameUnnamedClip(SwfInstance& inst) {
  // Scripts reach every sprite by a name: one the timeline left out is
  // "instance" and a number counted over all the player's levels.
  if (inst.clip) inst.name = "instance" + std::to_string(++unnamed_clips_);
}

std::unique_ptr<SwfInstance> SwfPlayer::MakeInstance(SwfClip* parent, uint16_t char_id, int nesting, bool first_frame) {
  const SwfCharacter* ch = MovieOf(parent).FindCharacter(char_id);
  if (ch == nullptr) return nullptr;
  if (nesting > limits_.max_sprite_nesting) return nullptr;
  if (instance_count_ >= limits_.max_display_objects) return nullptr;
  auto inst = std::make_unique<SwfInstance>();
  inst->char_id = char_id;
  inst->character = ch;
  inst->parent = parent;
  ++instance_count_;
  if (const auto* sprite = std::get_if<SwfSprite>(ch)) {
    inst->clip = std::make_unique<SwfClip>();
    inst->clip->timeline = &sprite->timeline;
    inst->clip->movie = &MovieOf(parent);
    inst->clip->parent = parent;
    inst->clip->owner = inst.get();
    inst->clip->nesting = nesting;
    // Its first frame's actions wait for those of the timeline placing it.
    placed_clips_.push_back(inst->clip.get());
    if (first_frame) GotoFrameOf(inst->clip.get(), 0, false);
  } else if (const auto* button = std::get_if<SwfButton>(ch)) {
    for (const SwfButtonRecord& rec : button->records) {
      auto part = MakeInstance(parent, rec.char_id, nesting + 1);
      if (!part) continue;
      part->depth = rec.depth;
      part->matrix = rec.matrix;
      part->cxform = rec.cxform;
      part->button_state = rec.states;  // for parts: the states showing them
      inst->button_parts.push_back(std::move(part));
    }
    std::stable_sort(inst->button_parts.begin(), inst->button_parts.end(),
                     [](const auto& a, const auto& b) { return a->depth < b->depth; });
  } else if (const auto* text = std::get_if<SwfEditText>(ch)) {
    StartEditText(*inst, *text);
  }
  return inst;
}

void SwfPlayer::ForgetInstance(const SwfInstance& inst) {
  if (inst.clip && machine_) machine_->DetachClip(inst.clip.get());
  ++removals_;
  if (over_button_ == &inst) over_button_ = nullptr;
  if (pressed_button_ == &inst) pressed_button_ = nullptr;
  if (focused_text_ == &inst) focused_text_ = nullptr;
  if (instance_count_ > 0) --instance_count_;
  if (inst.edit && edit_field_count_ > 0) --edit_field_count_;
  if (inst.clip) {
    if (drag_ && drag_->clip == inst.clip.get()) drag_.reset();
    StopStream(inst.clip.get());
    std::erase(placed_clips_, inst.clip.get());
    ForgetClip(*inst.clip);
    for (auto& [d, child] : inst.clip->display) ForgetInstance(*child);
  }
  for (auto& part : inst.button_parts) ForgetInstance(*part);
}

void SwfPlayer::ForgetClip(const SwfClip& clip) {
  std::erase_if(queue_, [&](const PendingActions& p) { return p.clip == &clip; });
  std::erase_if(pending_clip_loads_, [&](const PendingClipLoad& p) { return p.clip == &clip; });
  std::erase_if(pending_variable_loads_, [&](const PendingClipLoad& p) { return p.clip == &clip; });
}

bool SwfPlayer::IsClipAlive(const SwfClip* clip) const {
  for (const SwfClip* level : Levels()) {
    if (clip == level || IsClipAliveIn(level, clip)) return true;
  }
  return false;
}

bool SwfPlayer::IsClipAliveIn(const SwfClip* in, const SwfClip* clip) const {
  for (auto& [d, inst] : in->display) {
    if (inst->clip && (inst->clip.get() == clip || IsClipAliveIn(inst->clip.get(), clip))) return true;
    for (auto& part : inst->button_parts) {
      if (part->clip && (part->clip.get() == clip || IsClipAliveIn(part->clip.get(), clip))) return true;
    }
  }
  return false;
}

void SwfPlayer::QueueFrameActions(SwfClip* clip) {
  for (const auto& code : clip->timeline->frames[clip->frame].actions) queue_.push_back({clip, code});
}

void SwfPlayer::RunQueuedActions() {
  // Each entry is taken off before it runs, since running may queue more
  // (gotos) or drop entries of clips that went away.
  ++queue_runs_;
  while (!queue_.empty() && !budget_.spent()) {
    const PendingActions next = queue_.front();
    queue_.erase(queue_.begin());
    RunActions(next.clip, next.actions, 0);
  }
  queue_.clear();
  // Removed clips are freed once no script of theirs can be running.
  if (--queue_runs_ == 0) FreeRemoved();
}

void SwfPlayer::FreeRemoved() {
  // A removed clip's unload script still reaches the clip through `this`:
  // it may make the clip's script object again, drag it, focus a field in
  // it or place clips in it. Nothing may keep pointing into what is freed.
  std::vector<SwfInstance*> pending;
  for (const auto& inst : removed_) pending.push_back(inst.get());
  while (!pending.empty()) {
    SwfInstance* at = pending.back();
    pending.pop_back();
    if (over_button_ == at) over_button_ = nullptr;
    if (pressed_button_ == at) pressed_button_ = nullptr;
    if (focused_text_ == at) focused_text_ = nullptr;
    for (const auto& part : at->button_parts) pending.push_back(part.get());
    SwfClip* clip = at->clip.get();
    if (clip == nullptr) continue;
    if (machine_) machine_->DetachClip(clip);
    if (drag_ && drag_->clip == clip) drag_.reset();
    StopStream(clip);
    std::erase(placed_clips_, clip);
    ForgetClip(*clip);
    for (const auto& [d, child] : clip->display) pending.push_back(child.get());
  }
  if (!removed_.empty() || !removed_levels_.empty()) loaded_movie_dropped_ = true;
  removed_.clear();
  removed_levels_.clear();
  ReleaseUnplayedMovies();
}

// ----- buttons --------------------------------------------------------------

QPointF SwfPlayer::PixelToStage(double x, double y) const {
  return QPointF((x - view_ox_) / view_sx_, (y - view_oy_) / view_sy_);
}

namespace {

bool Invert(const SwfMatrix& m, const QPointF& p, QPointF* out) {
  const double det = m.a * m.d - m.b * m.c;
  if (std::abs(det) < 1e-12) return false;
  const double x = p.x() - m.tx, y = p.y() - m.ty;
  *out = QPointF((m.d * x - m.c * y) / det, (-m.b * x + m.a * y) / det);
  return true;
}

}  // namespace

bool SwfPlayer::InstanceContains(const SwfInstance& inst, const SwfMatrix& parent, const QPointF& stage,
                                 int depth) const {
  if (depth > limits_.max_sprite_nesting * 2) return false;
  const SwfMatrix m = Concat(parent, inst.matrix);
  if (const SwfShape* shape = std::holds_alternative<SwfMorphShape>(*inst.character)
                                  ? MorphShapeOf(inst)
                                  : std::get_if<SwfShape>(inst.character)) {
    QPointF local;
    return Invert(m, stage, &local) && shape->Contains(local.x(), local.y());
  }
  if (const auto* field = std::get_if<SwfEditText>(inst.character)) {
    QPointF local;
    return Invert(m, stage, &local) && local.x() >= field->bounds.xmin && local.x() <= field->bounds.xmax &&
           local.y() >= field->bounds.ymin && local.y() <= field->bounds.ymax;
  }
  if (const auto* text = std::get_if<SwfText>(inst.character)) {
    QPointF local;
    if (!Invert(Concat(m, text->matrix), stage, &local)) return false;
    return local.x() >= text->bounds.xmin && local.x() <= text->bounds.xmax && local.y() >= text->bounds.ymin &&
           local.y() <= text->bounds.ymax;
  }
  if (inst.clip) {
    for (auto& [d, child] : inst.clip->display) {
      if (child->visible && InstanceContains(*child, m, stage, depth + 1)) return true;
    }
  }
  return false;
}

SwfInstance* SwfPlayer::HitButtonIn(SwfClip* clip, const SwfMatrix& parent, const QPointF& stage) {
  for (auto it = clip->display.rbegin(); it != clip->display.rend(); ++it) {
    SwfInstance* inst = it->second.get();
    if (!inst->visible || inst->clip_depth != 0) continue;
    const SwfMatrix m = Concat(parent, inst->matrix);
    if (std::holds_alternative<SwfButton>(*inst->character)) {
      for (auto& part : inst->button_parts) {
        if ((part->button_state & kStateHit) && InstanceContains(*part, m, stage, 0)) return inst;
      }
    } else if (inst->clip && inst->clip->nesting <= limits_.max_sprite_nesting) {
      if (SwfInstance* hit = HitButtonIn(inst->clip.get(), m, stage)) return hit;
    }
  }
  return nullptr;
}

SwfInstance* SwfPlayer::HitButton(const QPointF& stage) {
  // The top level is over the others.
  std::vector<SwfClip*> levels = Levels();
  for (auto it = levels.rbegin(); it != levels.rend(); ++it) {
    const SwfInstance* place = PlaceOf(static_cast<const SwfClip*>(*it));
    if (place != nullptr && !place->visible) continue;
    if (SwfInstance* hit = HitButtonIn(*it, place != nullptr ? place->matrix : SwfMatrix{}, stage)) return hit;
  }
  return nullptr;
}

void SwfPlayer::SetButtonState(SwfInstance* button, uint8_t state) { button->button_state = state; }

bool SwfPlayer::IsMenuButton(const SwfInstance* button) {
  const auto* def = button != nullptr ? std::get_if<SwfButton>(button->character) : nullptr;
  return def != nullptr && def->track_as_menu;
}

void SwfPlayer::ButtonTransition(SwfInstance* button, uint16_t condition, int sound_slot) {
  const SwfButton* def = std::get_if<SwfButton>(button->character);
  if (def == nullptr) return;
  if (sound_slot >= 0 && def->sounds[sound_slot].first != 0) {
    StartSound(def->sounds[sound_slot].first, def->sounds[sound_slot].second, button->parent);
  }
  for (const SwfButtonAction& a : def->actions) {
    if (a.conditions & condition) queue_.push_back({button->parent, a.actions});
  }
}

void SwfPlayer::SetMouse(double x, double y, bool down, bool shift) {
  // Kept with no movie too: the next one finds the pointer resting there.
  mouse_pixel_ = QPointF(x, y);
  mouse_in_view_ = true;
  if (!root_ || out_of_memory_) return;
  try {
    MoveMouse(PixelToStage(x, y), down, shift, false);
  } catch (const std::bad_alloc&) {
    MemoryRanOut("the mouse's event");
  } catch (const std::length_error&) {
    MemoryRanOut("the mouse's event");
  }
}

void SwfPlayer::MouseLeave() {
  mouse_in_view_ = false;
  if (!root_ || out_of_memory_) return;
  // The pointer stays where it was last seen; only the buttons let it go.
  try {
    MoveMouse(mouse_stage_, mouse_down_, false, true);
  } catch (const std::bad_alloc&) {
    MemoryRanOut("the mouse's event");
  } catch (const std::length_error&) {
    MemoryRanOut("the mouse's event");
  }
}

void SwfPlayer::RecheckMouse() {
  if (!root_ || !mouse_in_view_ || out_of_memory_) return;
  try {
    MoveMouse(PixelToStage(mouse_pixel_.x(), mouse_pixel_.y()), mouse_down_, false, false);
  } catch (const std::bad_alloc&) {
    MemoryRanOut("the mouse's event");
  } catch (const std::length_error&) {
    MemoryRanOut("the mouse's event");
  }
}

void SwfPlayer::MoveMouse(const QPointF& stage, bool down, bool shift, bool outside) {
  StartBudget();
  const bool moved = stage != mouse_stage_;
  mouse_stage_ = stage;
  UpdateDrag();
  // Clip events come before the buttons' transitions of the same change.
  for (SwfClip* level : Levels()) {
    if (moved) QueueClipEventsIn(level, kClipEventMouseMove);
    if (down && !mouse_down_) QueueClipEventsIn(level, kClipEventMouseDown);
    if (!down && mouse_down_) QueueClipEventsIn(level, kClipEventMouseUp);
  }
  SwfInstance* hit = outside ? nullptr : HitButton(mouse_stage_);
  // A press outside any button gives the keyboard to the field under it,
  // or takes it from the field that had it.
  if (down && !mouse_down_ && hit == nullptr) {
    selecting_text_ = FocusEditTextAt(mouse_stage_, shift);
  } else if (down && mouse_down_ && moved && selecting_text_ && focused_text_ != nullptr) {
    // Dragging from a press in a field selects up to the mouse.
    focused_text_->edit->caret = CaretAtPoint(*focused_text_, mouse_stage_);
  }
  if (!down) selecting_text_ = false;
  if (pressed_button_ == nullptr) {
    if (hit != over_button_) {
      if (over_button_ != nullptr) {
        ButtonTransition(over_button_, kCondOverUpToIdle, 0);
        SetButtonState(over_button_, kStateUp);
      }
      over_button_ = hit;
      if (hit != nullptr) {
        ButtonTransition(hit, kCondIdleToOverUp, 1);
        SetButtonState(hit, kStateOver);
      }
    }
    if (down && !mouse_down_ && over_button_ != nullptr) {
      pressed_button_ = over_button_;
      ButtonTransition(pressed_button_, kCondOverUpToOverDown, 2);
      SetButtonState(pressed_button_, kStateDown);
    }
  } else if (down) {
    SwfInstance* pressed = pressed_button_;
    const bool inside = hit == pressed;
    const bool was_inside = pressed->button_state == kStateDown;
    const bool menu = IsMenuButton(pressed);
    if (!inside && hit != nullptr && IsMenuButton(hit)) {
      // A menu button takes over a press that began elsewhere: the one left
      // goes idle (or out-down, a push button), the one entered is down.
      if (was_inside) ButtonTransition(pressed, menu ? kCondOverDownToIdle : kCondOverDownToOutDown, -1);
      SetButtonState(pressed, kStateUp);
      pressed_button_ = hit;
      over_button_ = hit;
      ButtonTransition(hit, kCondIdleToOverDown, -1);
      SetButtonState(hit, kStateDown);
    } else if (inside && !was_inside) {
      ButtonTransition(pressed, menu ? kCondIdleToOverDown : kCondOutDownToOverDown, -1);
      SetButtonState(pressed, kStateDown);
    } else if (!inside && was_inside) {
      ButtonTransition(pressed, menu ? kCondOverDownToIdle : kCondOverDownToOutDown, -1);
      SetButtonState(pressed, menu ? kStateUp : kStateOver);
    }
  } else {
    SwfInstance* pressed = pressed_button_;
    pressed_button_ = nullptr;
    if (hit == pressed) {
      ButtonTransition(pressed, kCondOverDownToOverUp, 3);
      SetButtonState(pressed, kStateOver);
      over_button_ = pressed;
    } else {
      // A menu button left while down went idle already.
      if (!IsMenuButton(pressed) || pressed->button_state == kStateDown) {
        ButtonTransition(pressed, IsMenuButton(pressed) ? kCondOverDownToIdle : kCondOutDownToIdle, -1);
      }
      SetButtonState(pressed, kStateUp);
      over_button_ = nullptr;
      if (hit != nullptr) {
        over_button_ = hit;
        ButtonTransition(hit, kCondIdleToOverUp, 1);
        SetButtonState(hit, kStateOver);
      }
    }
  }
  mouse_down_ = down;
  RunQueuedActions();
}

void SwfPlayer::KeyPress(int code) {
  if (!root_ || out_of_memory_ || code <= 0 || code > 127) return;
  try {
    RunKeyPress(code);
  } catch (const std::bad_alloc&) {
    MemoryRanOut("a key's event");
  } catch (const std::length_error&) {
    MemoryRanOut("a key's event");
  }
}

void SwfPlayer::RunKeyPress(int code) {
  StartBudget();
  std::vector<SwfClip*> clips = Levels();
  while (!clips.empty()) {
    SwfClip* clip = clips.back();
    clips.pop_back();
    for (auto& [d, inst] : clip->display) {
      if (inst->clip) clips.push_back(inst->clip.get());
      const auto* def = std::get_if<SwfButton>(inst->character);
      if (def == nullptr) continue;
      for (const SwfButtonAction& a : def->actions) {
        if (a.key == code) queue_.push_back({inst->parent, a.actions});
      }
    }
  }
  RunQueuedActions();
}

}  // namespace morva::swfplay
