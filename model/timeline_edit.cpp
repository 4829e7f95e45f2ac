// The editing operations the timeline windows, the stage view and the
// dialogs call on a timeline.
#include <algorithm>
#include <climits>

#include "model/character_library.h"
#include "model/editor_services.h"
#include "model/motion_library.h"
#include "model/timeline.h"
#include "platform/damaged_error.h"
#include "platform/message_records.h"
#include "platform/messages.h"

namespace morva {

namespace {

CTimeline* NestedTimelineOf(const CLayer& layer) {
  const int32_t kind = layer.GetKind();
  if (kind != kCharacterButton && kind != kCharacterSprite) return nullptr;
  CCharacter* c = layer.GetCharacter();
  return c ? c->GetEmbeddedTimeline() : nullptr;
}

}  // namespace

CLayer* CTimeline::GetCurrentLayer() const {
  if (currentLayer_ < 0 || currentLayer_ >= GetLayerCount()) return nullptr;
  return layers_[static_cast<size_t>(currentLayer_)].get();
}

bool CTimeline::RefuseSelfContainment(const CCharacter* c) const {
  if (ownerKind_ != kOwnerButton && ownerKind_ != kOwnerSprite) return false;
  if (!c || !ownerCharacter_) return false;
  bool contains = c == ownerCharacter_;
  if (!contains && (c->GetType() == kCharacterButton || c->GetType() == kCharacterSprite)) {
    const CTimeline* own = const_cast<CCharacter*>(c)->GetEmbeddedTimeline();
    contains = own && own->ContainsCharacter(ownerCharacter_);
  }
  if (contains) EditorServices().ShowMessage(kMsgSameCharacter);
  return contains;
}

// ---------------------------------------------------------------------------
// Layers

int CTimeline::InsertLayer(int32_t characterId, int where, const POINT* position) {
  std::string name = kActionLayerName;
  if (characterId != CCharacterLibrary::kActionLayerId) {
    CCharacter* c = library_ ? library_->FindById(characterId) : nullptr;
    if (!c) return -1;
    if (RefuseSelfContainment(c)) return -1;
    name = library_->GetNameById(characterId);
  }
  auto layer = std::make_unique<CLayer>();
  layer->SetLibrary(library_);
  layer->SetCharacterId(characterId);
  layer->SetName(MakeLayerName(name));

  CFrameXForm xform;
  if (position) {
    xform.x = position->x;
    xform.y = position->y;
  } else if (ownerKind_ == kOwnerScene) {
    MovieSizeRecord size;
    MessageCore::Instance().SendToMainFrame(UWM_GET_MOVIE_SIZE, reinterpret_cast<WPARAM>(&size), 0);
    xform.x = size.width / 2;
    xform.y = size.height / 2;
  }
  if (selectedFrame_ < 0) selectedFrame_ = currentFrame_ < 0 ? 0 : currentFrame_;
  layer->AddKeyFrame(&xform, selectedFrame_, kNoGuideParam);

  int index;
  if (where < 0) {
    index = 0;
  } else if (where == 0) {
    index = std::clamp(currentLayer_, 0, GetLayerCount());
  } else {
    index = GetLayerCount();
  }
  layers_.insert(layers_.begin() + index, std::move(layer));
  SetCurrentLayer(index);
  return index;
}

int CTimeline::PasteLayer(std::span<const uint8_t> data) {
  auto layer = std::make_unique<CLayer>();
  layer->SetLibrary(library_);
  // The bytes come from a clipboard any program can fill: a damaged record,
  // or one with bytes left over, is refused like a missing character.
  try {
    ByteReader r(data);
    if (!layer->ReadFlat(r) || !r.AtEnd()) return 0;
  } catch (const DamagedError&) {
    return 0;
  }
  if (RefuseSelfContainment(layer->GetCharacter())) return 0;
  if (ownerKind_ == kOwnerButton && layer->GetKind() == kActionLayerKind) {
    // A button runs the actions of its first frame only.
    while (layer->GetKeyCount() > 1) layer->DeleteKeyFrame(layer->GetKeyFrameAt(1));
    if (layer->GetKeyCount() == 1) {
      layer->SetSelectedRow(CLayer::kMainRow);
      layer->MoveKeyFrame(layer->GetKeyFrameAt(0), 0);
    }
  }
  layer->SetName(MakeLayerName(layer->GetName()));
  const int index = std::clamp(currentLayer_, 0, GetLayerCount());
  layers_.insert(layers_.begin() + index, std::move(layer));
  SetCurrentLayer(index);
  return 1;
}

int CTimeline::DuplicateLayer(int index, int target) {
  const CLayer& source = *layers_.at(static_cast<size_t>(index));
  auto copy = std::make_unique<CLayer>();
  copy->CopyFrom(source);
  copy->SetName(MakeLayerName(source.GetName()));
  target = std::clamp(target, 0, GetLayerCount());
  layers_.insert(layers_.begin() + target, std::move(copy));
  return target;
}

int CTimeline::MoveLayer(int index, int target) {
  const int count = GetLayerCount();
  if (index < 0 || index >= count) return index;
  target = std::clamp(target, 0, count - 1);
  if (target == index) return index;
  std::unique_ptr<CLayer> layer = std::move(layers_[static_cast<size_t>(index)]);
  layers_.erase(layers_.begin() + index);
  layers_.insert(layers_.begin() + target, std::move(layer));
  return target;
}

void CTimeline::MoveCurrentLayer(int position) {
  const int current = currentLayer_;
  if (!GetCurrentLayer()) return;
  position = std::clamp(position, 0, GetLayerCount());
  if (position == current) return;
  const int target = current < position ? position - 1 : position;
  MoveLayer(current, target);
  currentLayer_ = target;
  NotifyChanged();
}

void CTimeline::DeleteSelectedRow() {
  CLayer* layer = GetCurrentLayer();
  if (!layer) return;
  const int32_t row = layer->GetSelectedRow();
  if (row == CLayer::kGuideRow) {
    layer->SetGuide(0);
    layer->SetSelectedRow(CLayer::kMainRow);
    NotifyChanged();
    return;
  }
  if (row >= 0) {
    layer->DeleteMotionRow(row);
    NotifyChanged();
    return;
  }
  layers_.erase(layers_.begin() + currentLayer_);
  if (currentLayer_ >= GetLayerCount()) currentLayer_ = GetLayerCount() - 1;
  if (CLayer* now = GetCurrentLayer()) now->SetSelectedRow(CLayer::kMainRow);
  const int32_t last = GetLastFrame(false);
  if (last < currentFrame_) currentFrame_ = last;
  if (layers_.empty()) selectedFrame_ = 0;
  // The stage still shows the deleted layer until it is told, whichever
  // index and frame remain.
  NotifyChanged();
}

void CTimeline::RemoveAllLayers() {
  layers_.clear();
  currentFrame_ = 0;
  selectedFrame_ = -1;
  currentLayer_ = -1;
}

void CTimeline::RemoveLayersOfCharacter(int32_t id) {
  std::vector<const CTimeline*> seen;
  RemoveLayersWalk(id, seen);
}

void CTimeline::RemoveLayersWalk(int32_t id, std::vector<const CTimeline*>& seen) {
  if (std::find(seen.begin(), seen.end(), this) != seen.end()) return;
  seen.push_back(this);
  for (int i = 0; i < GetLayerCount();) {
    CLayer& layer = *layers_[static_cast<size_t>(i)];
    if (layer.GetCharacterId() == id) {
      layers_.erase(layers_.begin() + i);
      // The current layer stays the same layer while it exists.
      if (i < currentLayer_) --currentLayer_;
      if (currentLayer_ >= GetLayerCount()) currentLayer_ = GetLayerCount() - 1;
      continue;
    }
    if (CTimeline* nested = NestedTimelineOf(layer)) nested->RemoveLayersWalk(id, seen);
    ++i;
  }
  if (CLayer* now = GetCurrentLayer()) now->SetSelectedRow(CLayer::kMainRow);
  const int32_t last = GetLastFrame(false);
  if (last < currentFrame_) currentFrame_ = last;
  if (layers_.empty()) selectedFrame_ = 0;
}

// ---------------------------------------------------------------------------
// Keyframes

int CTimeline::InsertKeyFrame(bool useSelectedFrame) {
  CLayer* layer = GetCurrentLayer();
  if (!layer) return 0;
  const int32_t f = useSelectedFrame ? selectedFrame_ : currentFrame_;
  if (!layer->InsertKeyFrame(f)) return 0;
  selectedFrame_ = currentFrame_ = f;
  // Inside the guide's frames the layer has just put its keys on the path.
  if (layer->HasGuide() && !layer->IsFrameInGuideRange(f)) layer->SnapKeysToGuide();
  NotifyChanged();
  return 1;
}

void CTimeline::DeleteKeyFrame() {
  if (CLayer* layer = GetCurrentLayer()) layer->DeleteKeyFrame(selectedFrame_);
}

int32_t CTimeline::MoveKeyFrame(int layerIndex, int32_t frame, int32_t target) {
  return GetLayer(layerIndex)->MoveKeyFrame(frame, target);
}

int32_t CTimeline::ShiftCurrentLayer(int32_t delta) {
  CLayer* layer = GetCurrentLayer();
  if (delta == 0 || !layer) return 0;
  return layer->ShiftFrames(delta);
}

bool CTimeline::IsCurrentKeyFrame() const {
  const CLayer* layer = GetCurrentLayer();
  return layer && layer->IsKeyFrame(currentFrame_);
}

int CTimeline::GetCurrentKeyCount() const {
  const CLayer* layer = GetCurrentLayer();
  return layer ? layer->GetKeyCount() : 0;
}

// ---------------------------------------------------------------------------
// Stage tools

void CTimeline::SetCurrentKeyPosition(int x, int y) {
  CLayer* layer = GetCurrentLayer();
  if (!layer) return;
  layer->SetKeyPosition(currentFrame_, x, y);
  NotifyChanged();
}

void CTimeline::SetCurrentKeyRotation(float degrees) {
  CLayer* layer = GetCurrentLayer();
  if (!layer) return;
  layer->SetKeyRotation(currentFrame_, degrees);
  NotifyChanged();
}

void CTimeline::SetCurrentKeySkew(float degrees, bool notify) {
  CLayer* layer = GetCurrentLayer();
  if (!layer) return;
  layer->SetKeySkew(currentFrame_, degrees);
  if (notify) NotifyChanged();
}

void CTimeline::SetCurrentKeyScale(int32_t scaleX, int32_t scaleY) {
  CLayer* layer = GetCurrentLayer();
  if (!layer) return;
  layer->SetKeyScaleX(currentFrame_, scaleX);
  layer->SetKeyScaleY(currentFrame_, scaleY);
  NotifyChanged();
}

void CTimeline::GetKeyPositions(std::vector<uint32_t>& out) const {
  CLayer* layer = GetCurrentLayer();
  if (!layer) return;
  for (int i = 0; i < layer->GetKeyCount(); ++i) {
    const CFrameXForm& x = layer->GetKeyXFormAt(i);
    out.push_back((static_cast<uint32_t>(x.y) << 16) | (static_cast<uint32_t>(x.x) & 0xFFFFu));
  }
}

void CTimeline::MoveKeyPositions(const std::vector<uint32_t>& start, int dx, int dy, bool notify) {
  CLayer* layer = GetCurrentLayer();
  if (!layer) return;
  // The array was taken when the drag began; keys made since have no entry.
  const int n = std::min(static_cast<int>(start.size()), layer->GetKeyCount());
  for (int i = 0; i < n; ++i) {
    CFrameXForm* x = layer->GetKeyXForm(layer->GetKeyFrameAt(i));
    x->x = dx + static_cast<int16_t>(start[i] & 0xFFFFu);
    x->y = dy + static_cast<int16_t>(start[i] >> 16);
  }
  if (notify) NotifyChanged();
}

// ---------------------------------------------------------------------------
// Current instance as drawn

POINT CTimeline::GetCurrentInstancePosition(bool relative) const {
  const CLayer* layer = GetCurrentLayer();
  if (!layer) return POINT{0, 0};
  POINT p = layer->GetDrawnPosition(relative);
  if (relative) {
    p.x -= baseXForm_.x;
    p.y -= baseXForm_.y;
  }
  return p;
}

void CTimeline::GetCurrentScreenXForm(CFrameXForm& out) const {
  if (const CLayer* layer = GetCurrentLayer()) layer->GetDrawnXForm(out, false);
}

void CTimeline::GetCurrentLayerXForm(CFrameXForm& out, bool stage) const {
  if (const CLayer* layer = GetCurrentLayer()) layer->GetDrawnXForm(out, stage);
}

bool CTimeline::IsCurrentInstanceUpright() const {
  const CLayer* layer = GetCurrentLayer();
  return layer && layer->IsDrawnUpright();
}

float CTimeline::GetCurrentInstanceRotation() const {
  const CLayer* layer = GetCurrentLayer();
  return layer ? layer->GetDrawnRotation() : 0.0f;
}

// ---------------------------------------------------------------------------
// Rows

int CTimeline::LayerFromRow(int row) const {
  const int total = GetTotalRowCount();
  if (layers_.empty() || total <= 0) return -1;
  row = std::clamp(row, 0, total - 1);
  for (int i = 0; i < GetLayerCount(); ++i) {
    const int rows = layers_[static_cast<size_t>(i)]->GetRowCount();
    if (row < rows) return i;
    row -= rows;
  }
  return GetLayerCount() - 1;
}

void CTimeline::SelectRow(int row) {
  const int total = GetTotalRowCount();
  if (layers_.empty() || total <= 0) return;
  row = std::clamp(row, 0, total - 1);
  int i = 0;
  for (; i < GetLayerCount(); ++i) {
    const int rows = layers_[static_cast<size_t>(i)]->GetRowCount();
    if (row < rows) break;
    row -= rows;
  }
  SetCurrentLayer(i);
  CLayer& layer = *layers_[static_cast<size_t>(i)];
  if (row == 0) {
    layer.SetSelectedRow(CLayer::kMainRow);
  } else if (layer.HasGuide()) {
    layer.SetSelectedRow(row == 1 ? CLayer::kGuideRow : row - 2);
  } else {
    layer.SetSelectedRow(row - 1);
  }
}

bool CTimeline::ResetRowSelection() {
  CLayer* layer = GetCurrentLayer();
  if (!layer) return false;
  bool changed = false;
  if (layer->GetSelectedRow() != CLayer::kMainRow) {
    layer->SetSelectedRow(CLayer::kMainRow);
    changed = true;
  }
  if (selectedFrame_ != currentFrame_) {
    selectedFrame_ = currentFrame_;
    changed = true;
  }
  return changed;
}

bool CTimeline::IsGuideRowSelected() const {
  const CLayer* layer = GetCurrentLayer();
  return layer && layer->GetSelectedRow() == CLayer::kGuideRow;
}

// ---------------------------------------------------------------------------
// Motion rows

void CTimeline::AddMotionToCurrentLayer(int libraryIndex) {
  CLayer* layer = GetCurrentLayer();
  if (!layer) return;
  auto* library = reinterpret_cast<CMotionLibrary*>(MessageCore::Instance().SendToMainFrame(UWM_GET_MOTION_LIBRARY));
  if (!library || libraryIndex < 0 || libraryIndex >= library->GetCount()) return;
  // A row cannot start before the first frame.
  layer->AddMotionRow(*library->GetAt(libraryIndex), std::max(selectedFrame_, 0));
}

int CTimeline::NewMotionRow(MsgHandle parent, int type) {
  CLayer* layer = GetCurrentLayer();
  if (!layer) return 0;
  if (selectedFrame_ < 0) selectedFrame_ = 0;
  return layer->NewMotionRow(parent, selectedFrame_, type);
}

int CTimeline::EditMotionRow(MsgHandle parent, int layerIndex, int row) {
  if (layerIndex < 0 || layerIndex >= GetLayerCount()) return 0;
  return GetLayer(layerIndex)->EditMotionRow(parent, row);
}

int CTimeline::MoveMotionRow(int fromLayer, int row, int toLayer, int position, bool move) {
  if (fromLayer == toLayer && row == position && move) return 0;
  if (fromLayer < 0 || fromLayer >= GetLayerCount() || toLayer < 0 || toLayer >= GetLayerCount()) return 0;
  CLayeredMotion& source = GetLayer(fromLayer)->GetMotionRows();
  CLayeredMotion& target = GetLayer(toLayer)->GetMotionRows();
  if (row < 0 || row >= source.GetLayerCount() || position < 0 || position > target.GetLayerCount()) return 0;
  int32_t start = 0, end = 0;
  source.GetLayerRange(row, start, end);
  const int32_t offset = source.GetLayerOffset(row);
  const std::unique_ptr<CMascotAction> action = source.GetLayerAction(row).Clone();
  target.InsertLayer(*action, start, end, offset, position);
  if (move) {
    const bool same = fromLayer == toLayer;
    source.RemoveLayer(same && position < row ? row + 1 : row);
    if (same && position >= row) --position;
  }
  GetLayer(toLayer)->SetSelectedRow(position);
  return 1;
}

int CTimeline::InsertMotionRow(const CMascotAction& action, int32_t start, int32_t end, int32_t offset) {
  CLayer* layer = GetCurrentLayer();
  if (!layer || layer->GetKind() != kCharacterMascot) return 0;
  CLayeredMotion& rows = layer->GetMotionRows();
  const int index = std::clamp<int>(layer->GetSelectedRow(), 0, rows.GetLayerCount());
  rows.InsertLayer(action, start, end, offset, index);
  return 1;
}

// ---------------------------------------------------------------------------
// Space

void CTimeline::OffsetLayers(int dx, int dy) {
  for (auto& layer : layers_) {
    const int32_t kind = layer->GetKind();
    if (kind == kCharacterNone || kind == kCharacterSound || kind == kActionLayerKind) continue;
    for (int i = 0; i < layer->GetKeyCount(); ++i) {
      if (CFrameXForm* x = layer->GetKeyXForm(layer->GetKeyFrameAt(i))) {
        x->x += dx;
        x->y += dy;
      }
    }
    if (layer->HasGuide() && layer->GetGuide().IsValid()) layer->GetGuide().Offset(dx, dy);
  }
}

}  // namespace morva
