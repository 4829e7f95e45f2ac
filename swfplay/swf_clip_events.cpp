// Clip events (the actions a sprite instance carries for load, enterFrame,
// unload, mouse and key events), the removal of instances that sends unload,
// and the key state that scripts read.

#include <algorithm>
#include <new>
#include <stdexcept>

#include "swfplay/swf_player.h"

namespace morva::swfplay {

void SwfPlayer::QueueClipEvent(SwfInstance* inst, uint32_t event) {
  if (inst == nullptr || inst->clip_actions == nullptr || !inst->clip) return;
  for (const SwfClipAction& a : *inst->clip_actions) {
    if (a.events & event) queue_.push_back({inst->clip.get(), a.actions});
  }
}

void SwfPlayer::QueueClipStart(SwfInstance* inst) {
  if (inst == nullptr || inst->clip_actions == nullptr || !inst->clip) return;
  // initialize runs before anything already waiting, even the unload of the
  // clip this one replaces, but after the initialize of clips placed before
  // it.
  auto at = std::find_if(queue_.begin(), queue_.end(), [](const PendingActions& p) { return !p.initialize; });
  for (const SwfClipAction& a : *inst->clip_actions) {
    if (a.events & kClipEventInitialize) at = std::next(queue_.insert(at, {inst->clip.get(), a.actions, true}));
  }
  QueueClipEvent(inst, kClipEventLoad);
}

void SwfPlayer::QueueClipEventsIn(SwfClip* clip, uint32_t event) {
  // Children answer before their parent and in the order of their depths,
  // as their frame actions run.
  std::vector<SwfInstance*> order;
  std::vector<std::pair<SwfClip*, size_t>> stack{{clip, 0}};
  std::vector<std::vector<SwfInstance*>> lists;
  // Post-order walk without recursion: deep sprite trees cannot exhaust
  // the native stack.
  auto children_of = [](SwfClip* c) {
    std::vector<SwfInstance*> kids;
    for (auto& [d, inst] : c->display) {
      if (inst->clip) kids.push_back(inst.get());
    }
    return kids;
  };
  lists.push_back(children_of(clip));
  while (!stack.empty()) {
    auto& [c, next] = stack.back();
    std::vector<SwfInstance*>& kids = lists.back();
    if (next < kids.size()) {
      SwfInstance* child = kids[next++];
      stack.push_back({child->clip.get(), 0});
      lists.push_back(children_of(child->clip.get()));
      continue;
    }
    if (c->owner != nullptr) order.push_back(c->owner);
    stack.pop_back();
    lists.pop_back();
  }
  for (SwfInstance* inst : order) QueueClipEvent(inst, event);
}

void SwfPlayer::QueuePlacedClips(size_t mark) {
  if (mark >= placed_clips_.size()) return;
  const std::vector<SwfClip*> placed(placed_clips_.begin() + static_cast<std::ptrdiff_t>(mark), placed_clips_.end());
  placed_clips_.resize(mark);
  for (SwfClip* clip : placed) QueueFrameActions(clip);
}

void SwfPlayer::RemoveInstance(SwfClip* parent, uint16_t depth) {
  auto it = FindAtDepth(parent->display, depth);
  if (it != parent->display.end()) RemoveInstance(parent, it->second.get());
}

void SwfPlayer::RemoveInstance(SwfClip* parent, const SwfInstance* listed) {
  auto it = FindListed(parent->display, listed);
  if (it == parent->display.end()) return;
  std::unique_ptr<SwfInstance> inst = std::move(it->second);
  parent->display.erase(it);
  ForgetInstance(*inst);
  // unload runs for the clip and every clip inside it that asks for it;
  // their pending frame actions are gone, so these run before the frame's.
  std::vector<SwfInstance*> pending{inst.get()};
  while (!pending.empty()) {
    SwfInstance* at = pending.back();
    pending.pop_back();
    QueueClipEvent(at, kClipEventUnload);
    if (!at->clip) continue;
    for (auto& [d, child] : at->clip->display) pending.push_back(child.get());
  }
  removed_.push_back(std::move(inst));
}

void SwfPlayer::SendClipEvent(SwfClip* clip, uint32_t event) {
  if (clip != nullptr && clip->owner != nullptr && IsClipAlive(clip)) QueueClipEvent(clip->owner, event);
}

// ----- keys ------------------------------------------------------------------

void SwfPlayer::KeyDown(int key_code, int ascii) {
  if (key_code <= 0 || key_code > 255) return;
  last_key_code_ = key_code;
  last_key_ascii_ = std::clamp(ascii, 0, 0xFFFF);
  keys_down_.insert(key_code);
  if (!root_ || out_of_memory_) return;
  try {
    StartBudget();
    for (SwfClip* level : Levels()) QueueClipEventsIn(level, kClipEventKeyDown);
    RunQueuedActions();
  } catch (const std::bad_alloc&) {
    MemoryRanOut("a key's event");
  } catch (const std::length_error&) {
    MemoryRanOut("a key's event");
  }
}

void SwfPlayer::KeyRelease(int key_code) {
  if (key_code <= 0 || key_code > 255) return;
  last_key_code_ = key_code;
  keys_down_.erase(key_code);
  if (!root_ || out_of_memory_) return;
  try {
    StartBudget();
    for (SwfClip* level : Levels()) QueueClipEventsIn(level, kClipEventKeyUp);
    RunQueuedActions();
  } catch (const std::bad_alloc&) {
    MemoryRanOut("a key's event");
  } catch (const std::length_error&) {
    MemoryRanOut("a key's event");
  }
}

bool SwfPlayer::IsKeyDown(int code) const { return keys_down_.count(code) != 0; }

}  // namespace morva::swfplay
