#include "ui/stage/stage_tool_text.h"

#include <QPainter>

#include <cstdint>
#include <memory>
#include <vector>

#include "model/character_library.h"
#include "model/character_name.h"
#include "model/layer.h"
#include "model/text_character.h"
#include "model/timeline.h"
#include "platform/archive.h"
#include "platform/cp932.h"
#include "platform/muldiv.h"

namespace morva {

namespace {
constexpr int kKindText = 3;
constexpr int kHandleOutline = 1;
constexpr int kHandleInside = 16;

// A character as the document file stores it.
std::vector<uint8_t> Stored(CTextCharacter& text) {
  Archive ar;
  text.Serialize(ar);
  return ar.bytes();
}
}  // namespace

void CStageTextTool::OnMouse(int event, QPoint p) {
  switch (event) {
    case kStageMouseDown: OnDown(p); break;
    case kStageMouseMove:
      if (banding_) {
        current_ = p;
        host_.ToolRedraw();
      }
      break;
    default: OnUp(p); break;
  }
}

void CStageTextTool::EditLayerText(CLayer& layer) {
  if (auto* text = dynamic_cast<CTextCharacter*>(layer.GetCharacter())) {
    const std::vector<uint8_t> before = Stored(*text);
    // Confirmed as it was, the text is no change to the document.
    if (host_.ToolEditText(*text) == 1 && Stored(*text) != before) {
      host_.ToolMarkModified();
      host_.ToolRenderAndRedraw();
    }
  }
  host_.ToolSetTool(kToolSelect);
}

void CStageTextTool::OnDown(QPoint p) {
  down_ = p;
  current_ = p;
  CTimeline* t = timeline();
  if (t == nullptr) return;
  CLayer* layer = t->GetCurrentLayer();
  const int code = t->HitTestHandles(p.x(), p.y());
  if (layer != nullptr && layer->GetKind() == kKindText && code >= kHandleOutline && code <= kHandleInside) {
    EditLayerText(*layer);
    return;
  }
  if (t->GetKindAtPoint(p.x(), p.y()) == kKindText) {
    const int i = t->LayerFromPoint(p.x(), p.y());
    if (i < 0) return;
    CLayer* hit = t->GetLayer(i);
    if (hit->IsLocked() == 0 && hit->IsVisible() != 0) {
      t->SetCurrentLayer(i);
      ScrollTimelineToLayer();
      EditLayerText(*hit);
    }
    return;
  }
  banding_ = true;
}

void CStageTextTool::OnUp(QPoint p) {
  if (!banding_) return;
  banding_ = false;
  current_ = p;
  CTimeline* t = timeline();
  const QRect stageBox = QRect(down_, p).normalized();
  const QRect viewBox(host_.ToolStageToView(stageBox.topLeft()), host_.ToolStageToView(stageBox.bottomRight()));
  const int z = host_.ToolZoom();
  int w = MulDiv(viewBox.right(), 1000, z) - MulDiv(viewBox.left(), 1000, z);
  if (w <= kMinBoxWidth || t == nullptr || t->GetLibrary() == nullptr) {
    host_.ToolRedraw();
    return;
  }
  if (w < kSmallBoxWidth) w = kSmallBoxWidth;
  auto text = std::make_unique<CTextCharacter>();
  text->SetName(Utf8ToCp932(kNewTextName).value_or(std::string()));
  text->SetEditorWidth(w);
  std::string name;
  if (host_.ToolEditText(*text) == 1) name = CleanCharacterName(MakeCharacterName(text->GetCodeString()));
  if (name.empty()) {
    host_.ToolRedraw();
  } else {
    text->SetName(name);
    const int32_t id = t->GetLibrary()->Add(std::move(text), -1);
    MessageCore& core = MessageCore::Instance();
    core.SendToMainFrame(UWM_REFRESH_CHARACTER_LIBRARY, 0, 0);
    core.SendToMainFrame(UWM_REFRESH_MASCOT_IMAGE_LIST, 0, 0);
    host_.ToolDropCharacter(id, viewBox.center());
    host_.ToolMarkModified();
  }
  host_.ToolSetTool(kToolSelect);
}

bool CStageTextTool::SetToolCursor(QPoint p) {
  CTimeline* t = timeline();
  int cursor = kCursorNoText;
  if (t != nullptr) {
    const CLayer* layer = t->GetCurrentLayer();
    const int code = t->HitTestHandles(p.x(), p.y());
    if (layer != nullptr && layer->GetKind() == kKindText && code >= kHandleOutline && code <= kHandleInside) {
      cursor = kCursorIBeam;
    } else if (t->GetKindAtPoint(p.x(), p.y()) == kKindText) {
      const int i = t->LayerFromPoint(p.x(), p.y());
      if (i >= 0 && t->GetLayer(i)->IsLocked() == 0 && t->GetLayer(i)->IsVisible() != 0) cursor = kCursorIBeam;
    }
  }
  host_.ToolSetCursor(cursor);
  return true;
}

void CStageTextTool::DrawFeedback(QPainter& painter) const {
  if (!banding_) return;
  painter.save();
  painter.setPen(QPen(Qt::black, 1));
  painter.setBrush(Qt::NoBrush);
  painter.drawRect(QRect(down_, current_).normalized());
  painter.restore();
}

}  // namespace morva
