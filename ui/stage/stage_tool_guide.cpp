#include "ui/stage/stage_tool_guide.h"

#include <QPainter>

#include "model/layer.h"
#include "model/timeline.h"
#include "platform/muldiv.h"

namespace morva {

namespace {
constexpr int kKindSound = 4;
constexpr int kKindAction = 5;
}  // namespace

bool CStageGuideTool::RefuseLayer(const CLayer& layer) {
  const char* text = layer.IsLocked() != 0 ? kMsgLayerLocked : layer.IsVisible() == 0 ? kMsgLayerHidden : nullptr;
  if (text == nullptr) return false;
  host_.ToolMessage(text, kCaptionInformation);
  host_.ToolSetTool(kToolSelect);
  return true;
}

void CStageGuideTool::OnMouse(int event, QPoint p) {
  switch (event) {
    case kStageMouseDown: OnDown(p); break;
    case kStageMouseMove: OnMove(p); break;
    default: OnUp(); break;
  }
}

void CStageGuideTool::OnDown(QPoint p) {
  CTimeline* t = timeline();
  CLayer* layer = t != nullptr ? t->GetCurrentLayer() : nullptr;
  if (layer == nullptr) {
    host_.ToolSetTool(kToolSelect);
    return;
  }
  if (!t->IsGuideRowSelected()) {
    if (RefuseLayer(*layer)) return;
    const int32_t kind = layer->GetKind();
    if (kind == kKindSound || kind == kKindAction) {
      host_.ToolMessage(kMsgNoGuideOnLayer, kCaptionInformation);
      host_.ToolSetTool(kToolSelect);
      return;
    }
    if (layer->HasGuide() == 0) {
      if (host_.ToolAskYesNo(kMsgAskCreateGuide, kCaptionCreateGuide)) {
        layer->SetGuide(1);
        layer->SetSelectedRow(CLayer::kGuideRow);
        ScrollTimelineToLayer();
        t->PushUndoSnapshot();
        host_.ToolMarkModified();
        host_.ToolRenderAndRedraw();
      } else {
        host_.ToolSetTool(kToolSelect);
      }
      return;
    }
    layer->SetSelectedRow(CLayer::kGuideRow);
    ScrollTimelineToLayer();
    host_.ToolRenderAndRedraw();
  }
  if (RefuseLayer(*layer)) return;
  stroke_.clear();
  down_ = p;
  moved_ = false;
  CMotionGuide& guide = layer->GetGuide();
  if (guide.IsValid()) {
    const QPoint b = ZoomedBase();
    int index = -1;
    hit_ = guide.HitTest(POINT{p.x() - b.x(), p.y() - b.y()}, host_.ToolZoom(), index);
    if (hit_ == CMotionGuide::kHitNothing) {
      // A click beside the path leaves the tool.
      host_.ToolSetTool(kToolSelect);
      return;
    }
    if (hit_ == CMotionGuide::kHitPath) {
      path_offset_ = QPoint();
    } else {
      guide.BeginDragPoint(index, drag_);
    }
  } else {
    hit_ = CMotionGuide::kHitNothing;
    stroke_.push_back(PackStrokePoint(p.x(), p.y()));
  }
  // What the release compares with: a drag that leaves the layer as it was
  // is no change to the document.
  before_ = t->MakeSnapshot();
  dragging_ = true;
}

void CStageGuideTool::OnMove(QPoint p) {
  CTimeline* t = timeline();
  CLayer* layer = t != nullptr ? t->GetCurrentLayer() : nullptr;
  if (!dragging_ || layer == nullptr) return;
  // A hand's click wanders a pixel or two: the drag starts beyond that.
  if (!moved_ && IsClickSlop(p - down_)) return;
  moved_ = true;
  if (hit_ == CMotionGuide::kHitNothing) {
    stroke_.push_back(PackStrokePoint(p.x(), p.y()));
    host_.ToolRedraw();
    return;
  }
  const int z = host_.ToolZoom();
  const int mx = MulDiv(p.x() - down_.x(), 1000, z);
  const int my = MulDiv(p.y() - down_.y(), 1000, z);
  CMotionGuide& guide = layer->GetGuide();
  if (hit_ == CMotionGuide::kHitPath) {
    guide.Offset(mx - path_offset_.x(), my - path_offset_.y());
    path_offset_ = QPoint(mx, my);
  } else {
    guide.DragPoint(drag_, mx, my);
  }
  host_.ToolRedraw();
}

void CStageGuideTool::OnUp() {
  if (!dragging_) return;
  dragging_ = false;
  CTimeline* t = timeline();
  CLayer* layer = t != nullptr ? t->GetCurrentLayer() : nullptr;
  if (layer == nullptr) {
    stroke_.clear();
    return;
  }
  if (hit_ == CMotionGuide::kHitNothing) {
    if (layer->GetSelectedRow() != CLayer::kGuideRow) {
      layer->SetSelectedRow(CLayer::kGuideRow);
      ScrollTimelineToLayer();
    }
    if (stroke_.size() >= 2) {
      const int z = host_.ToolZoom();
      const QPoint b = BasePosition();
      std::vector<uint32_t> movie;
      movie.reserve(stroke_.size());
      for (uint32_t packed : stroke_) {
        const POINT s = UnpackStrokePoint(packed);
        movie.push_back(PackStrokePoint(MulDiv(s.x, 1000, z) - b.x(), MulDiv(s.y, 1000, z) - b.y()));
      }
      CMotionGuide& guide = layer->GetGuide();
      if (!guide.FitStroke(movie) || !guide.IsValid()) guide.Clear();
      layer->SnapKeysToGuide();
    }
  } else if (moved_) {
    layer->UpdateKeysFromGuide();
  }
  // A click, or a drag that put everything back, changed nothing.
  if (moved_ && t->MakeSnapshot() != before_) {
    host_.ToolMarkModified();
    t->PushUndoSnapshot();
  }
  before_.clear();
  stroke_.clear();
  host_.ToolRenderAndRedraw();
}

bool CStageGuideTool::SetToolCursor(QPoint p) {
  CTimeline* t = timeline();
  const CLayer* layer = t != nullptr ? t->GetCurrentLayer() : nullptr;
  if (layer == nullptr) return false;
  const CMotionGuide& guide = layer->GetGuide();
  int cursor;
  if (layer->IsLocked() == 0 && layer->IsVisible() != 0 && t->IsGuideRowSelected() && guide.IsValid()) {
    const QPoint b = ZoomedBase();
    int index = -1;
    switch (guide.HitTest(POINT{p.x() - b.x(), p.y() - b.y()}, host_.ToolZoom(), index)) {
      case CMotionGuide::kHitAnchor: cursor = kCursorGuideAnchor; break;
      case CMotionGuide::kHitControlAfter:
      case CMotionGuide::kHitControlBefore: cursor = kCursorGuideControl; break;
      case CMotionGuide::kHitPath: cursor = kCursorGuidePath; break;
      default: cursor = kCursorGuideElsewhere; break;
    }
  } else {
    cursor = guide.IsValid() ? kCursorGuideElsewhere : kCursorGuideNew;
  }
  host_.ToolSetCursor(cursor);
  return true;
}

void CStageGuideTool::DrawFeedback(QPainter& painter) const {
  if (!dragging_ || hit_ != CMotionGuide::kHitNothing || stroke_.size() < 2) return;
  painter.save();
  painter.setPen(QPen(Qt::black, 1));
  QPolygon line;
  line.reserve(static_cast<int>(stroke_.size()));
  for (uint32_t packed : stroke_) {
    const POINT s = UnpackStrokePoint(packed);
    line.append(QPoint(s.x, s.y));
  }
  painter.drawPolyline(line);
  painter.restore();
}

}  // namespace morva
