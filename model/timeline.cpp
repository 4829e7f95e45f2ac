/*
 * Keeps a timeline's layers, frame labels and editing position, and answers questions about them.
 * Loading builds the new state aside and swaps it in at the end; character ids are checked by a
 * separate pass once the library is complete. Searches that follow buttons and sprites into their
 * own timelines share one pattern: a public method creates a list of visited timelines and a
 * recursive walk carries it along. Label names and frames lie in two parallel vectors that must
 * change together. Inserting or removing layers and labels sends no notification; SetCurrentLayer
 * does.
 */
#include "model/timeline.h"

#include <algorithm>
#include <climits>
#include <stdexcept>

#include "model/character_library.h"
#include "platform/damaged_error.h"
#include "platform/messages.h"

namespace morva {

namespace {

// A layer record is at least its name's length byte, character id and block
// length.
constexpr size_t kMinLayerRecord = 1 + 4 + 4;

// Compares addresses, not contents. The walks never take entries off the list, so a timeline
// reached through several layers is examined once and a cycle ends.
bool Visited(const std::vector<const CTimeline*>& seen, const CTimeline* t) {
  return std::find(seen.begin(), seen.end(), t) != seen.end();
}

// The embedded timeline of a layer's BUTTON or SPRITE character, or null.
const CTimeline* NestedTimeline(const CLayer& layer) {
  const int32_t kind = layer.GetKind();
  if (kind != kCharacterButton && kind != kCharacterSprite) return nullptr;
  const CCharacter* c = layer.GetCharacter();
  return c ? c->GetEmbeddedTimeline() : nullptr;
}

// A decimal integer as a formatted read gives it: leading white space, an
// optional sign, digits; 0 when there is none. Saturates at the int range.
int64_t ScanInt(std::string_view s) {
  size_t i = 0;
  while (i < s.size() && (s[i] == ' ' || (s[i] >= '\t' && s[i] <= '\r'))) ++i;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  int64_t v = 0;
  bool any = false;
  while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
    // Capped after each digit, so a long run of digits cannot overflow. The cap is one above
    // INT_MAX so that "-2147483648" still gives INT_MIN; the final clamp brings the positive case
    // back to INT_MAX.
    v = std::min<int64_t>(v * 10 + (s[i++] - '0'), static_cast<int64_t>(INT_MAX) + 1);
    any = true;
  }
  if (!any) return 0;
  v = negative ? -v : v;
  return std::clamp<int64_t>(v, INT_MIN, INT_MAX);
}

}  // namespace

CTimeline::CTimeline(const CTimeline& other) { Copy(other); }

// The undo file is this timeline's alone; a copy starts its own.
CTimeline::~CTimeline() { DeleteUndoFile(); }

// The layers are duplicated, while the library and owner pointers are shared with the source. The
// region of the last draw and the undo state are not taken over.
void CTimeline::Copy(const CTimeline& other) {
  library_ = other.library_;
  labelNames_ = other.labelNames_;
  labelFrames_ = other.labelFrames_;
  for (const auto& layer : other.layers_) {
    auto copy = std::make_unique<CLayer>();
    copy->CopyFrom(*layer);
    layers_.push_back(std::move(copy));
  }
  selectedFrame_ = other.selectedFrame_;
  currentLayer_ = other.currentLayer_;
  currentFrame_ = other.currentFrame_;
  ownerKind_ = other.ownerKind_;
  ownerCharacter_ = other.ownerCharacter_;
  name_ = other.name_;
  baseXForm_ = other.baseXForm_;
}

void CTimeline::SetLibrary(CCharacterLibrary* library) {
  library_ = library;
  // Layers keep the library themselves, so existing ones must be told as well.
  for (auto& layer : layers_) layer->SetLibrary(library);
}

void CTimeline::Serialize(Archive& ar) {
  if (ar.IsStoring()) {
    ar.WriteString(name_);
    const size_t block = ar.BeginBlock();
    ar.WriteStringArray(labelNames_);
    ar.WriteArray32(labelFrames_);
    ar.WriteI32(static_cast<int32_t>(layers_.size()));
    for (auto& layer : layers_) layer->Serialize(ar);
    ar.EndBlock(block);
    return;
  }
  std::string name = ar.ReadString();
  ar.BeginBlock();
  std::vector<std::string> labelNames = ar.ReadStringArray();
  std::vector<uint32_t> labelFrames = ar.ReadArray32();
  // The lists are indexed together, so differing lengths would lead to reads past the end of the
  // shorter one.
  if (labelNames.size() != labelFrames.size()) ThrowDamaged();
  const int32_t count = ar.ReadI32();
  if (count < 0) ThrowDamaged();
  // Each layer needs at least 9 bytes, so an impossible count is refused before any layer is
  // built.
  ar.reader().RequireItems(static_cast<uint32_t>(count), kMinLayerRecord);
  std::vector<std::unique_ptr<CLayer>> layers;
  for (int32_t i = 0; i < count; ++i) {
    auto layer = std::make_unique<CLayer>();
    // The layer gets the library before it reads its record.
    layer->SetLibrary(library_);
    layer->Serialize(ar);
    layers.push_back(std::move(layer));
  }
  // Reading is finished here, so an exception above leaves the old timeline whole. The editing
  // position is reset because its old indices may not exist in the new layers.
  name_ = std::move(name);
  labelNames_ = std::move(labelNames);
  labelFrames_ = std::move(labelFrames);
  layers_ = std::move(layers);
  currentLayer_ = -1;
  currentFrame_ = 0;
  selectedFrame_ = -1;
}

void CTimeline::CheckCharacterIds() const {
  std::vector<const CTimeline*> seen;
  CheckIdsWalk(seen);
}

void CTimeline::CheckIdsWalk(std::vector<const CTimeline*>& seen) const {
  if (Visited(seen, this)) return;
  seen.push_back(this);
  for (const auto& layer : layers_) {
    // A kind of none on a layer that is not an action layer means its id leads to no character.
    if (layer->GetCharacterId() != CCharacterLibrary::kActionLayerId && layer->GetKind() == kCharacterNone) {
      ThrowDamaged();
    }
    if (const CTimeline* nested = NestedTimeline(*layer)) nested->CheckIdsWalk(seen);
  }
}

// Any index outside 0..count appends. currentLayer_ keeps its number, so after an insertion at or
// above it, it denotes a different layer; the caller sets it anew where that matters.
int CTimeline::InsertLayer(std::unique_ptr<CLayer> layer, int index) {
  layer->SetLibrary(library_);
  if (index < 0 || index > GetLayerCount()) index = GetLayerCount();
  layers_.insert(layers_.begin() + index, std::move(layer));
  return index;
}

std::unique_ptr<CLayer> CTimeline::RemoveLayer(int index) {
  // at() throws for a bad index, negative ones included, before anything has changed. The layer is
  // moved out first, so erase removes an empty slot and ownership passes to the caller.
  std::unique_ptr<CLayer> layer = std::move(layers_.at(static_cast<size_t>(index)));
  layers_.erase(layers_.begin() + index);
  // Keeps the index inside the list: with three layers and the last one current, removing one
  // gives 1; removing the sole layer gives -1, meaning none.
  if (currentLayer_ >= GetLayerCount()) currentLayer_ = GetLayerCount() - 1;
  return layer;
}

void CTimeline::SetCurrentLayer(int index) {
  // Stored before the message goes out, so a view that asks during it sees the new index.
  currentLayer_ = index;
  NotifyChanged();
}

void CTimeline::NotifyChanged() const { MessageCore::Instance().SendToActiveView(UWM_TIMELINE_CHANGED, 0, 0); }

void CTimeline::AddLabel(const std::string& name, uint32_t frame) {
  labelNames_.push_back(name);
  labelFrames_.push_back(frame);
}

// The index is not checked and must be valid.
void CTimeline::RemoveLabel(int index) {
  labelNames_.erase(labelNames_.begin() + index);
  labelFrames_.erase(labelFrames_.begin() + index);
}

int CTimeline::InsertLabel(const std::string& name, int32_t frame) {
  if (frame < 0 || FindLabelAtFrame(frame) >= 0) return -1;
  size_t at = 0;
  while (at < labelFrames_.size() && labelFrames_[at] < static_cast<uint32_t>(frame)) ++at;
  labelNames_.insert(labelNames_.begin() + static_cast<std::ptrdiff_t>(at), name);
  labelFrames_.insert(labelFrames_.begin() + static_cast<std::ptrdiff_t>(at), static_cast<uint32_t>(frame));
  return static_cast<int>(at);
}

void CTimeline::SetLabelName(int index, const std::string& name) { labelNames_.at(static_cast<size_t>(index)) = name; }

int CTimeline::MoveLabel(int index, int32_t frame) {
  if (index < 0 || index >= GetLabelCount() || frame < 0) return -1;
  const int other = FindLabelAtFrame(frame);
  if (other == index) return index;
  if (other >= 0) return -1;
  // A copy is needed, since RemoveLabel destroys the stored string. InsertLabel cannot refuse
  // afterwards: the frame is known to be free and not negative. With labels at 5, 10 and 20,
  // moving index 0 to frame 15 returns 1.
  const std::string name = labelNames_[static_cast<size_t>(index)];
  RemoveLabel(index);
  return InsertLabel(name, frame);
}

// A linear search, because lists filled through AddLabel need not be in order. The first match
// wins.
int CTimeline::FindLabelAtFrame(int32_t frame) const {
  for (size_t i = 0; i < labelFrames_.size(); ++i) {
    if (labelFrames_[i] == static_cast<uint32_t>(frame)) return static_cast<int>(i);
  }
  return -1;
}

int CTimeline::GetTotalRowCount() const {
  int rows = 0;
  for (const auto& layer : layers_) rows += layer->GetRowCount();
  return rows;
}

// Also 0 when there are no layers, which looks the same as a last frame of 0.
int32_t CTimeline::GetLastFrame(bool withRows) const {
  int32_t last = 0;
  for (const auto& layer : layers_) last = std::max(last, layer->GetLastFrame(withRows));
  return last;
}

int32_t CTimeline::GetFrameCount() const {
  // Starting at -1 makes the result 0 without visible layers. A last keyframe at 29 gives 30
  // frames. The 64-bit type keeps last + 1 from overflowing.
  int64_t last = -1;
  for (const auto& layer : layers_) {
    if (layer->IsVisible()) last = std::max<int64_t>(last, layer->GetLastFrame(false));
  }
  // A key at the last frame number still counts as one more frame, held to
  // the int range.
  return static_cast<int32_t>(std::min<int64_t>(last + 1, INT_MAX));
}

// The union covers each layer that reports a rectangle; visibility is not tested here. `out` stays
// untouched when the result is false, so callers must look at the result first.
bool CTimeline::GetBoundsAtFrame(int32_t frame, RECT& out) const {
  bool any = false;
  for (const auto& layer : layers_) {
    RECT r;
    if (!layer->GetBoundingRect(frame, nullptr, r)) continue;
    if (!any) {
      out = r;
      any = true;
    } else {
      out.left = std::min(out.left, r.left);
      out.top = std::min(out.top, r.top);
      out.right = std::max(out.right, r.right);
      out.bottom = std::max(out.bottom, r.bottom);
    }
  }
  return any;
}

bool CTimeline::ContainsCharacter(const CCharacter* character) const {
  std::vector<const CTimeline*> seen;
  return ContainsCharacterWalk(character, seen);
}

bool CTimeline::ContainsCharacterWalk(const CCharacter* character, std::vector<const CTimeline*>& seen) const {
  if (Visited(seen, this)) return false;
  seen.push_back(this);
  for (const auto& layer : layers_) {
    const CCharacter* c = layer->GetCharacter();
    if (!c) continue;
    // Compares the object itself, so layers without a character are passed over, unlike in the
    // search by id.
    if (c == character) return true;
    if (const CTimeline* nested = NestedTimeline(*layer)) {
      if (nested->ContainsCharacterWalk(character, seen)) return true;
    }
  }
  return false;
}

bool CTimeline::ContainsCharacterId(int32_t id) const {
  std::vector<const CTimeline*> seen;
  return ContainsIdWalk(id, seen);
}

bool CTimeline::ContainsIdWalk(int32_t id, std::vector<const CTimeline*>& seen) const {
  if (Visited(seen, this)) return false;
  seen.push_back(this);
  for (const auto& layer : layers_) {
    // The id is compared without looking the character up, so a layer whose character is gone
    // still matches, and the action layer id finds action layers.
    if (layer->GetCharacterId() == id) return true;
    if (const CTimeline* nested = NestedTimeline(*layer)) {
      if (nested->ContainsIdWalk(id, seen)) return true;
    }
  }
  return false;
}

void CTimeline::CollectTextAndShapeIds(std::vector<uint32_t>& ids) const {
  std::vector<const CTimeline*> seen;
  CollectWalk(ids, seen);
}

void CTimeline::CollectWalk(std::vector<uint32_t>& ids, std::vector<const CTimeline*>& seen) const {
  if (Visited(seen, this)) return;
  seen.push_back(this);
  for (const auto& layer : layers_) {
    const int32_t kind = layer->GetKind();
    if (kind == kCharacterText || kind == kCharacterShape) {
      const uint32_t id = static_cast<uint32_t>(layer->GetCharacterId());
      // Ids already in the list on entry are not added again, so one list can gather several
      // timelines. The order is that of first appearance.
      if (std::find(ids.begin(), ids.end(), id) == ids.end()) ids.push_back(id);
    } else if (const CTimeline* nested = NestedTimeline(*layer)) {
      nested->CollectWalk(ids, seen);
    }
  }
}

// A free name is returned as wanted. Otherwise its trailing number is replaced by one above the
// highest number found behind the same base: if "Layer3" is taken and "Layer7" exists, the result
// is "Layer8". Leading zeros are lost, so a taken "A007" leads to "A8".
std::string CTimeline::MakeLayerName(const std::string& wanted) const {
  std::string w = TrimCharacterName(wanted);
  if (w.empty()) w = kNewLayerName;
  const bool taken = std::any_of(layers_.begin(), layers_.end(), [&](const auto& l) { return l->GetName() == w; });
  if (!taken) return w;
  size_t digits = w.size();
  // Digits are below 0x40, so they are never the trail byte of a double-byte
  // character and a scan from the end is safe.
  while (digits > 0 && w[digits - 1] >= '0' && w[digits - 1] <= '9') --digits;
  const std::string base = w.substr(0, digits);
  // Without trailing digits counting starts at 1, so a taken "Layer" becomes "Layer1" if no
  // numbered one exists.
  int64_t n = 1;
  if (digits < w.size()) {
    const int64_t number = ScanInt(std::string_view(w).substr(digits));
    n = number >= INT_MAX ? 1 : number + 1;
  }
  for (const auto& layer : layers_) {
    const std::string& name = layer->GetName();
    if (name.compare(0, base.size(), base) != 0) continue;
    // A rest that does not start with a number reads as 0, so names that merely share the base do
    // not raise n above 1.
    const int64_t value = ScanInt(std::string_view(name).substr(base.size()));
    if (value + 1 >= n) n = value + 1;
  }
  return base + std::to_string(n);
}

}  // namespace morva
