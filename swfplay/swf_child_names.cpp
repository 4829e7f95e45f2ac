#include "swfplay/swf_child_names.h"

#include "swfplay/script/object.h"
#include "swfplay/swf_player.h"

namespace morva::swfplay {

SwfClip* ChildNameTable::Find(const SwfClip& clip, std::string_view name) {
  // Stale keys pile up when children are renamed or removed; building anew
  // once they outnumber the list keeps both the table and a lookup small.
  if (!built_ || keys_.size() > 2 * clip.display.size() + 64) Build(clip);
  const std::string key = script::FoldName(name, true);
  for (auto it = keys_.lower_bound({key, 0}); it != keys_.end() && it->first == key;) {
    auto [from, to] = clip.display.equal_range(it->second);
    for (auto at = from; at != to; ++at) {
      if (at->second->clip && script::NamesEqual(at->second->name, key, true)) return at->second->clip.get();
    }
    it = keys_.erase(it);
  }
  return nullptr;
}

void ChildNameTable::Note(const SwfInstance& inst) {
  if (built_ && inst.clip && !inst.name.empty()) keys_.emplace(script::FoldName(inst.name, true), inst.depth);
}

void ChildNameTable::Build(const SwfClip& clip) {
  keys_.clear();
  built_ = true;
  for (const auto& [depth, inst] : clip.display) {
    if (inst->clip && !inst->name.empty()) keys_.emplace(script::FoldName(inst->name, true), depth);
  }
}

}  // namespace morva::swfplay
