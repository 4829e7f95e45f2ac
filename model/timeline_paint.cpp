// The timeline windows paint each layer's rows through its timeline, which
// adds what only it knows: the current and selected frame and which layer
// is current.

#include "model/timeline.h"

namespace morva {

int CTimeline::PaintMovieLayerRows(ITimelineCanvas& dc, int index, int top, int32_t firstFrame, bool focus,
                                   const RECT& clip) const {
  if (index < 0 || index >= GetLayerCount()) return top;
  return layers_[static_cast<size_t>(index)]->PaintMovieTimelineRows(dc, top, currentFrame_, firstFrame, selectedFrame_,
                                                                     focus, index == currentLayer_, clip);
}

int CTimeline::PaintButtonLayerRows(ITimelineCanvas& dc, int index, int top, int32_t firstFrame, bool focus,
                                    const RECT& clip) const {
  if (index < 0 || index >= GetLayerCount()) return top;
  return layers_[static_cast<size_t>(index)]->PaintButtonTimelineRows(dc, top, currentFrame_, firstFrame,
                                                                      selectedFrame_, focus, index == currentLayer_, clip);
}

}  // namespace morva
