// Drawing a frame of a timeline, its selection overlay and its hit tests.
#include "model/timeline.h"

namespace morva {

void CTimeline::DrawSelection(Dib& dib) const {
  if (currentLayer_ < 0 || currentLayer_ >= GetLayerCount()) return;
  layers_[static_cast<size_t>(currentLayer_)]->DrawSelection(dib, currentFrame_);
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
