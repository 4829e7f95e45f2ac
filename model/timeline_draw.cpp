// Drawing a frame of a timeline, its selection overlay and its hit tests.
#include <algorithm>
#include <vector>

#include "model/timeline.h"
#include "platform/archive.h"

namespace morva {

namespace {

// Timelines being drawn right now, outermost first. A button or sprite
// whose timeline shows itself (directly or through others) is not drawn a
// second time inside itself, and nesting stops at the archive's depth.
std::vector<const CTimeline*>& DrawingStack() {
  static std::vector<const CTimeline*> stack;
  return stack;
}

class DrawingScope {
 public:
  explicit DrawingScope(const CTimeline* t) {
    entered_ = t->CanStartDrawing();
    if (entered_) DrawingStack().push_back(t);
  }
  ~DrawingScope() {
    if (entered_) DrawingStack().pop_back();
  }
  DrawingScope(const DrawingScope&) = delete;
  DrawingScope& operator=(const DrawingScope&) = delete;
  bool entered() const { return entered_; }

 private:
  bool entered_;
};

}  // namespace

bool CTimeline::CanStartDrawing() const {
  const auto& stack = DrawingStack();
  return stack.size() < static_cast<size_t>(Archive::kMaxNesting) &&
         std::find(stack.begin(), stack.end(), this) == stack.end();
}

void CTimeline::DrawFrame(Dib& dib, int zoom, bool plain, bool mascotXForm) {
  if (!plain) region_.Clear();
  DrawingScope scope(this);
  if (!scope.entered()) return;
  for (size_t i = layers_.size(); i > 0;) {
    --i;
    CLayer& layer = *layers_[i];
    if (!layer.IsVisible()) continue;
    if (layer.Draw(dib, currentFrame_, zoom, baseXForm_, plain, mascotXForm) == 1 && !plain) {
      region_.Union(layer.GetRegion());
    }
  }
}

int32_t CTimeline::GetKindAtPoint(int x, int y) const {
  const int i = LayerFromPoint(x, y);
  return i < 0 ? 0 : layers_[static_cast<size_t>(i)]->GetKind();
}

int CTimeline::LayerFromPoint(int x, int y) const {
  for (size_t i = 0; i < layers_.size(); ++i) {
    if (layers_[i]->IsDrawn() && layers_[i]->GetRegion().Contains(x, y)) return static_cast<int>(i);
  }
  return -1;
}

bool CTimeline::SelectLayerAtPoint(int x, int y) {
  constexpr int kReach = 3;
  for (size_t i = 0; i < layers_.size(); ++i) {
    CLayer& layer = *layers_[i];
    if (!layer.IsDrawn() || !layer.IsVisible() || layer.IsLocked()) continue;
    bool meets = false;
    for (int py = y - kReach; py < y + kReach && !meets; ++py) {
      for (int px = x - kReach; px < x + kReach && !meets; ++px) meets = layer.GetRegion().Contains(px, py);
    }
    if (!meets) continue;
    layer.SetSelectedRow(CLayer::kMainRow);
    selectedFrame_ = currentFrame_;
    SetCurrentLayer(static_cast<int>(i));
    return true;
  }
  return false;
}

void CTimeline::DrawSelection(Dib& dib) const {
  if (currentLayer_ < 0 || currentLayer_ >= GetLayerCount()) return;
  layers_[static_cast<size_t>(currentLayer_)]->DrawSelection(dib, currentFrame_);
}

bool CTimeline::GetSelectionShape(CLayer::SelectionShape& out) const {
  if (currentLayer_ < 0 || currentLayer_ >= GetLayerCount()) return false;
  return layers_[static_cast<size_t>(currentLayer_)]->GetSelectionShape(currentFrame_, out);
}

int CTimeline::HitTestHandles(int x, int y) const {
  if (currentLayer_ < 0 || currentLayer_ >= GetLayerCount()) return 0;
  return layers_[static_cast<size_t>(currentLayer_)]->HitTestHandles(x, y, currentFrame_);
}

int CTimeline::HitTestRows(int x, int y, int& rowTop, int32_t firstFrame, const RECT& window, bool select,
                           int& layerIndex) {
  layerIndex = -1;
  for (size_t i = 0; i < layers_.size(); ++i) {
    CLayer& layer = *layers_[i];
    const int code = ownerKind_ == kOwnerButton
                         ? layer.HitTestButtonRows(x, y, rowTop, firstFrame, window, select)
                         : layer.HitTestMovieRows(x, y, rowTop, firstFrame, window, select);
    if (code != 0) {
      layerIndex = static_cast<int>(i);
      return code;
    }
  }
  return 0;
}

}  // namespace morva
