// The stage view's tools, context menus, double-click, drops and keyframe
// properties: the parts of the view that edit the current layer with the
// mouse.
#include <QApplication>
#include <QContextMenuEvent>
#include <QCursor>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>

#include "editors/dialogs/action_edit_dlg.h"
#include "editors/dialogs/frame_properties_dlg.h"
#include "editors/dialogs/sound_frame_properties_dlg.h"
#include "model/dib_painter.h"
#include "model/drag_records.h"
#include "model/layer.h"
#include "model/timeline.h"
#include "platform/clipboard_formats.h"
#include "platform/messages.h"
#include "platform/muldiv.h"
#include "ui/controls/clipboard_adaptor.h"
#include "ui/controls/color_button.h"
#include "ui/controls/command_status_texts.h"
#include "ui/frame/command_ids.h"
#include "ui/frame/main_frame.h"
#include "ui/frame/mascot_jorin_doc.h"
#include "ui/panels/shape_library_bar.h"
#include "ui/stage/mascot_jorin_view.h"
#include "ui/stage/stage_tool_guide.h"
#include "ui/stage/stage_tool_select.h"
#include "ui/stage/stage_tool_text.h"

namespace morva {

namespace {

// The view's timer for the select tool's modifier keys.
constexpr int kModifierTimerMs = 300;
constexpr int kKindSound = 4;
constexpr int kKindAction = 5;
constexpr int kKindText = 3;
constexpr int kKindShape = 6;
constexpr int kKindButton = 7;
constexpr int kKindSprite = 8;
constexpr int kMaxKind = 9;
constexpr int kHandleSize = 5;

QCursor CursorFor(int id) {
  switch (id) {
    case kCursorArrow: return QCursor(Qt::ArrowCursor);
    case kCursorNo: return QCursor(Qt::ForbiddenCursor);
    case kCursorIBeam: return QCursor(Qt::IBeamCursor);
    case kCursorSizeNWSE: return QCursor(Qt::SizeFDiagCursor);
    case kCursorSizeNS: return QCursor(Qt::SizeVerCursor);
    case kCursorSizeNESW: return QCursor(Qt::SizeBDiagCursor);
    case kCursorSizeWE: return QCursor(Qt::SizeHorCursor);
    case kCursorMove: return QCursor(Qt::SizeAllCursor);
    case kCursorMoveShift: return QCursor(Qt::SplitHCursor);
    case kCursorMoveCtrl: return QCursor(Qt::DragMoveCursor);
    case kCursorMoveShiftCtrl: return QCursor(Qt::DragCopyCursor);
    case kCursorRotate: return QCursor(Qt::CrossCursor);
    case kCursorSkew: return QCursor(Qt::SplitVCursor);
    case kCursorGuideNew: return QCursor(Qt::CrossCursor);
    case kCursorGuideAnchor: return QCursor(Qt::PointingHandCursor);
    case kCursorGuideControl: return QCursor(Qt::OpenHandCursor);
    case kCursorGuidePath: return QCursor(Qt::SizeAllCursor);
    case kCursorGuideElsewhere: return QCursor(Qt::UpArrowCursor);
    case kCursorNoText: return QCursor(Qt::ForbiddenCursor);
    default: return QCursor(Qt::ArrowCursor);
  }
}

QPoint ToQPoint(POINT p) { return QPoint(p.x, p.y); }

// The guide drawn with a painter, pixel for pixel as on the stage's DIB:
// no antialiasing, one-pixel pens.
class PainterGuideCanvas final : public GuideCanvas {
 public:
  explicit PainterGuideCanvas(QPainter& painter) : painter_(painter) {}

  void PolyBezier(std::span<const POINT> points) override {
    QPainterPath path(ToQPoint(points[0]));
    for (size_t i = 1; i + 2 < points.size(); i += 3) {
      path.cubicTo(ToQPoint(points[i]), ToQPoint(points[i + 1]), ToQPoint(points[i + 2]));
    }
    painter_.setBrush(Qt::NoBrush);
    painter_.setPen(QPen(Qt::black, 1));
    painter_.drawPath(path);
  }

  void Line(POINT from, POINT to, COLORREF color) override {
    painter_.setPen(QPen(ColorRefToQColor(color), 1));
    painter_.drawLine(ToQPoint(from), ToQPoint(to));
  }

  void Ellipse(const RECT& box, bool outline, std::optional<COLORREF> fill) override {
    // Four pixels across is too small for a painter's ellipse to come out
    // round: the pixels are set one by one.
    DibPainter::ForEachEllipsePixel(box, [&](int x, int y, bool edge) {
      if (edge && outline) {
        painter_.fillRect(x, y, 1, 1, Qt::black);
      } else if (fill) {
        painter_.fillRect(x, y, 1, 1, ColorRefToQColor(*fill));
      }
    });
  }

 private:
  QPainter& painter_;
};

QRect HandleRect(POINT p) { return QRect(p.x - kHandleSize, p.y - kHandleSize, 2 * kHandleSize, 2 * kHandleSize); }

QString CharacterMime() { return QString::fromStdString(MakeClipboardMimeType(kCfCharactors)); }
QString ShapeMime() { return QString::fromStdString(MakeClipboardMimeType(kCfFontShapeLibrary)); }

}  // namespace

void CMascotJorinView::CreateTools() {
  tools_[kToolSelect] = std::make_unique<CStageSelectTool>(*this);
  tools_[kToolGuide] = std::make_unique<CStageGuideTool>(*this);
  tools_[kToolText] = std::make_unique<CStageTextTool>(*this);
  m_wndStage.m_bNotifySetCursor = true;
  m_wndStage.setMouseTracking(true);
  setMouseTracking(true);
  setAcceptDrops(true);
  modifier_timer_.setInterval(kModifierTimerMs);
  connect(&modifier_timer_, &QTimer::timeout, this, [this] {
    if (m_nTool == kToolSelect) tools_[kToolSelect]->OnTimer();
  });
  modifier_timer_.start();
}

void CMascotJorinView::SetTool(int tool) {
  if (tool < kToolSelect || tool > kToolText) return;
  m_nTool = tool;
  Redraw();
  if (tool_changed_) tool_changed_(tool);
}

CStageTool* CMascotJorinView::current_tool() const {
  const int t = m_nTool >= kToolSelect && m_nTool <= kToolText ? m_nTool : kToolSelect;
  return tools_[t].get();
}

CStageSelectTool& CMascotJorinView::select_tool() const { return static_cast<CStageSelectTool&>(*tools_[kToolSelect]); }

void CMascotJorinView::OnCanvasMouse(int event, QPoint stagePoint) {
  if (m_pTimeline == nullptr || IsPlaying()) return;
  current_tool()->OnMouse(event, stagePoint);
}

void CMascotJorinView::UpdateToolCursor(QPoint stagePoint) {
  if (!current_tool()->SetToolCursor(stagePoint)) ToolSetCursor(kCursorDefault);
}

// ---- IStageToolHost

void CMascotJorinView::ToolMarkModified() {
  if (doc_ != nullptr) doc_->SetModifiedFlag();
}

void CMascotJorinView::ToolRenderAndRedraw() {
  Render();
  RedrawChanged();
}

void CMascotJorinView::ToolRedraw() { Redraw(); }

void CMascotJorinView::ToolSetCursor(int cursor) {
  cursor_id_ = cursor;
  if (cursor == kCursorDefault) {
    m_wndStage.unsetCursor();
    unsetCursor();
    return;
  }
  const QCursor c = CursorFor(cursor);
  m_wndStage.setCursor(c);
  setCursor(c);
}

void CMascotJorinView::ToolShowTip(const QString& text) {
  if (text.isEmpty()) {
    QToolTip::hideText();
  } else {
    QToolTip::showText(QCursor::pos(), text, this);
  }
}

Qt::KeyboardModifiers CMascotJorinView::ToolModifiers() const {
  if (forced_modifiers) return *forced_modifiers;
  return QGuiApplication::queryKeyboardModifiers();
}

void CMascotJorinView::ToolMessage(const char* text, const char* caption) {
  if (message_box) {
    message_box(text, caption);
    return;
  }
  QMessageBox::information(this, QString::fromUtf8(caption), QString::fromUtf8(text));
}

bool CMascotJorinView::ToolAskYesNo(const char* text, const char* caption) {
  if (ask_yes_no) return ask_yes_no(text, caption);
  return QMessageBox::question(this, QString::fromUtf8(caption), QString::fromUtf8(text),
                               QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

QPoint CMascotJorinView::ToolCursorPos() const { return m_wndStage.mapFromGlobal(QCursor::pos()); }

bool CMascotJorinView::ToolHasCapture() const { return m_wndStage.HasCapture() || surround_capture_; }

// ---- The surround: the tools work beyond the stage's edges.

// Presses on the stage itself reach the tools through the stage's own
// notification; the ones passed on to the view from it are not repeated.
void CMascotJorinView::mousePressEvent(QMouseEvent* event) {
  const bool onStage = m_wndStage.geometry().contains(event->position().toPoint());
  if (event->button() == Qt::LeftButton && !surround_capture_ && !onStage && !m_wndStage.HasCapture()) {
    surround_capture_ = true;
    OnCanvasMouse(kStageMouseDown, event->position().toPoint() - m_wndStage.pos());
  }
  QWidget::mousePressEvent(event);
}

void CMascotJorinView::mouseMoveEvent(QMouseEvent* event) {
  const QPoint p = event->position().toPoint() - m_wndStage.pos();
  if (surround_capture_) {
    OnCanvasMouse(kStageMouseMove, p);
  } else if (!m_wndStage.HasCapture() && !m_wndStage.geometry().contains(event->position().toPoint())) {
    UpdateToolCursor(p);
  }
  QWidget::mouseMoveEvent(event);
}

void CMascotJorinView::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && surround_capture_) {
    surround_capture_ = false;
    OnCanvasMouse(kStageMouseUp, event->position().toPoint() - m_wndStage.pos());
  }
  QWidget::mouseReleaseEvent(event);
}

void CMascotJorinView::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) OnStageDoubleClick(event->position().toPoint() - m_wndStage.pos());
  QWidget::mouseDoubleClickEvent(event);
}

void CMascotJorinView::OnStageDoubleClick(QPoint p) {
  if (m_nTool != kToolSelect || m_pTimeline == nullptr || IsPlaying()) return;
  const int code = m_pTimeline->HitTestHandles(p.x(), p.y());
  if (code >= 1 && code <= 15) {
    OnKeyframeProperties();
  } else if (code == 0 || code == 16) {
    if (m_pTimeline->SelectLayerAtPoint(p.x(), p.y())) {
      OnKeyframeProperties();
    } else {
      // One level up out of a button or sprite.
      MessageCore::Instance().SendToMainFrame(UWM_POP_EDIT_TARGET, 0, 0);
    }
  }
}

// ---- Context menus

void CMascotJorinView::contextMenuEvent(QContextMenuEvent* event) {
  OnStageContextMenu(event->pos() - m_wndStage.pos(), event->globalPos());
  event->accept();
}

void CMascotJorinView::AddMenuCommand(QMenu& menu, uint32_t id, const QString& text) {
  QAction* action = menu.addAction(text);
  action->setData(static_cast<uint>(id));
  auto* frame = dynamic_cast<CMainFrame*>(window());
  bool enabled;
  if (const std::optional<bool> mine = IsCommandEnabled(id)) {
    enabled = *mine;
  } else if (id == ID_KEYFRAME_PROPERTIES || (id >= ID_DELETE_GUIDE_ANCHOR && id <= ID_DELETE_MOTION_GUIDE) ||
             (id >= ID_ZOOM_25 && id <= ID_ZOOM_FIT)) {
    enabled = true;
  } else {
    // A frame command is offered as the frame offers it (also one that has
    // no menu or toolbar action, such as editing a text); one the frame
    // does not have stays greyed.
    enabled = frame != nullptr && frame->IsCommandEnabled(id);
  }
  action->setEnabled(enabled);
  connect(action, &QAction::triggered, this, [this, id] {
    auto* f = dynamic_cast<CMainFrame*>(window());
    if (f != nullptr) {
      f->OnCommand(id);
    } else {
      OnCommand(id);
    }
  });
}

void CMascotJorinView::OnStageContextMenu(QPoint p, QPoint global) {
  if (m_pTimeline == nullptr || IsPlaying()) return;
  QMenu menu(this);
  CTimeline* t = m_pTimeline;
  if (m_nTool == kToolSelect) {
    const int code = t->HitTestHandles(p.x(), p.y());
    if (code > 16) return;
    bool instance = false;
    if (code == 0 || code == 16) {
      if (t->SelectLayerAtPoint(p.x(), p.y())) {
        SendToTimelineBar(UWM_SCROLL_TO_CURRENT_LAYER, 1, 0);
        instance = true;
      }
    } else {
      if (t->ResetRowSelection()) {
        SendToTimelineBar(UWM_SCROLL_TO_CURRENT_LAYER, 1, 0);
        Render();
        Redraw();
      }
      instance = true;
    }
    if (!instance) {
      QMenu* zoom = menu.addMenu(QStringLiteral("ズーム(&Z)"));
      AddMenuCommand(*zoom, ID_ZOOM_25, QStringLiteral("25%"));
      AddMenuCommand(*zoom, ID_ZOOM_50, QStringLiteral("50%"));
      AddMenuCommand(*zoom, ID_ZOOM_100, QStringLiteral("100%"));
      AddMenuCommand(*zoom, ID_ZOOM_200, QStringLiteral("200%"));
      zoom->addSeparator();
      AddMenuCommand(*zoom, ID_ZOOM_FIT, QStringLiteral("ウィンドウサイズに合わせる"));
      AddMenuCommand(menu, ID_MOVIE_PROPERTIES, QStringLiteral("プロパティー(&R)"));
    } else {
      const CLayer* layer = t->GetCurrentLayer();
      const int32_t kind = layer != nullptr ? layer->GetKind() : 0;
      if (kind == kKindText || kind == kKindShape || kind == kKindButton || kind == kKindSprite) {
        const uint32_t edit = kind == kKindButton   ? ID_EDIT_BUTTON
                              : kind == kKindSprite ? ID_EDIT_SPRITE
                                                    : ID_EDIT_CHARACTER;
        const QString text = kind == kKindButton   ? QStringLiteral("ボタンの編集")
                             : kind == kKindSprite ? QStringLiteral("スプライトの編集")
                                                   : QStringLiteral("編集");
        AddMenuCommand(menu, edit, text);
        menu.addSeparator();
      }
      AddMenuCommand(menu, ID_LAYER_TO_FRONT, QStringLiteral("最前面に移動(&T)"));
      AddMenuCommand(menu, ID_LAYER_FORWARD, QStringLiteral("前面に移動(&U)"));
      AddMenuCommand(menu, ID_LAYER_BACKWARD, QStringLiteral("背面に移動(&D)"));
      AddMenuCommand(menu, ID_LAYER_TO_BACK, QStringLiteral("最背面に移動(&B)"));
      menu.addSeparator();
      // Only the keyframe command that applies here is offered.
      if (t->IsCurrentKeyFrame()) {
        AddMenuCommand(menu, ID_DELETE_KEYFRAME, QStringLiteral("キーフレームの削除"));
      } else {
        AddMenuCommand(menu, ID_INSERT_KEYFRAME, QStringLiteral("キーフレームの挿入"));
      }
      AddMenuCommand(menu, ID_DELETE_LAYER, QStringLiteral("レイヤーの削除"));
      menu.addSeparator();
      AddMenuCommand(menu, ID_KEYFRAME_PROPERTIES, QStringLiteral("プロパティー(&R)"));
    }
  } else if (m_nTool == kToolGuide) {
    CLayer* layer = t->GetCurrentLayer();
    if (layer == nullptr || !t->IsGuideRowSelected() || !layer->GetGuide().IsValid()) return;
    CMotionGuide& guide = layer->GetGuide();
    const int bx = MulDiv(t->GetBaseXForm()->x, m_nZoom, 1000);
    const int by = MulDiv(t->GetBaseXForm()->y, m_nZoom, 1000);
    int index = -1;
    switch (guide.HitTest(POINT{p.x() - bx, p.y() - by}, m_nZoom, index)) {
      case CMotionGuide::kHitNothing:
        AddMenuCommand(menu, ID_DELETE_MOTION_GUIDE, QStringLiteral("モーションガイドを削除"));
        break;
      case CMotionGuide::kHitAnchor:
        guide.menuAnchor = index;
        AddMenuCommand(menu, ID_DELETE_GUIDE_ANCHOR, QStringLiteral("アンカーの削除"));
        break;
      case CMotionGuide::kHitPath: {
        POINT nearest{};
        int distance = 0;
        guide.FindNearestPoint(MulDiv(p.x() - bx, 1000, m_nZoom), MulDiv(p.y() - by, 1000, m_nZoom), nearest, distance);
        guide.menuPoint = nearest;
        AddMenuCommand(menu, ID_ADD_GUIDE_ANCHOR, QStringLiteral("アンカーポイントの追加"));
        AddMenuCommand(menu, ID_DELETE_MOTION_GUIDE, QStringLiteral("モーションガイドを削除"));
        break;
      }
      default: return;
    }
  } else {
    return;
  }
  SetMenuStatusTexts(&menu);
  if (run_menu) {
    run_menu(menu, global);
  } else {
    menu.exec(global);
  }
}

void CMascotJorinView::OnAddGuideAnchor() {
  CTimeline* t = m_pTimeline;
  if (t == nullptr || t->GetCurrentLayer() == nullptr || !t->IsGuideRowSelected()) return;
  CLayer* layer = t->GetCurrentLayer();
  if (!layer->GetGuide().IsValid()) return;
  layer->InsertGuideAnchor(layer->GetGuide().menuPoint.x, layer->GetGuide().menuPoint.y);
  if (doc_ != nullptr) doc_->SetModifiedFlag();
  t->PushUndoSnapshot();
  Render();
  Redraw();
}

// ---- Keyframe properties

void CMascotJorinView::OnKeyframeProperties() {
  CTimeline* t = m_pTimeline;
  CLayer* layer = t != nullptr ? t->GetCurrentLayer() : nullptr;
  if (layer == nullptr) return;
  const int32_t kind = layer->GetKind();
  if (kind <= 0 || kind > kMaxKind) return;
  const int32_t frame = t->GetCurrentFrame();
  const bool key = layer->IsKeyFrame(frame);
  if (kind == kKindSound) {
    CSoundFramePropertiesDlg dlg(this);
    dlg.m_pLayer = layer;
    dlg.m_nFrame = frame;
    dlg.m_bKeyFrame = key;
    dlg.OnInitDialog();
    const int result = run_sound_properties ? run_sound_properties(dlg) : dlg.DoModal();
    if (result == kFramePropertiesChanged) {
      SendToTimelineBar(UWM_REFRESH_TIMELINE_LAYERS, 0, 0);
      Commit();
    }
    return;
  }
  if (kind == kKindAction) {
    const bool button = t->GetOwnerKind() == CTimeline::kOwnerButton;
    CActionEditDlg dlg(button ? kActionEditTemplateButton : kActionEditTemplateFrame, this);
    CActionRecList working;
    if (const CActionRecList* actions = layer->GetKeyActions(frame)) working.CopyFrom(*actions);
    dlg.m_pRecList = &working;
    dlg.m_strLayerName = layer->GetName();
    dlg.m_pLayer = layer;
    dlg.m_nFlags = layer->GetButtonCondition();
    dlg.m_nKey = layer->GetKeyCode();
    dlg.OnInitDialog();
    const int result = run_action_editor ? run_action_editor(dlg) : dlg.exec();
    if (result != kActionEditChanged) return;
    // Actions live in keyframes: a frame without one gets one for them.
    if (!key) layer->InsertKeyFrame(frame);
    if (CActionRecList* actions = layer->GetKeyActions(frame)) actions->CopyFrom(working);
    if (button) {
      layer->SetButtonCondition(dlg.m_nFlags);
      layer->SetKeyCode(dlg.m_nKey);
    }
    SendToTimelineBar(UWM_REFRESH_TIMELINE_LAYERS, 0, 0);
    Commit();
    return;
  }
  CFramePropertiesDlg dlg(this);
  dlg.m_pLayer = layer;
  dlg.m_nFrame = frame;
  dlg.m_bKeyFrame = key;
  dlg.OnInitDialog();
  const int result = run_frame_properties ? run_frame_properties(dlg) : dlg.DoModal();
  if (result == kFramePropertiesChanged) {
    SendToTimelineBar(UWM_REFRESH_TIMELINE_LAYERS, 0, 0);
    Commit();
    Render();
    Redraw();
  }
}

// ---- Drops of characters and shapes

void CMascotJorinView::dragEnterEvent(QDragEnterEvent* event) {
  const QMimeData* mime = event->mimeData();
  if (mime->hasFormat(CharacterMime()) && mime->data(CharacterMime()).size() == 4) {
    MessageCore::Instance().Send(handle(), UWM_DRAGOVER_CHARACTER, 0, 0);
    event->setDropAction(Qt::LinkAction);
    event->accept();
  } else if (mime->hasFormat(ShapeMime()) &&
             mime->data(ShapeMime()).size() == static_cast<qsizetype>(kShapeDragDataSize)) {
    event->setDropAction(Qt::CopyAction);
    event->accept();
  } else {
    event->ignore();
  }
}

void CMascotJorinView::dragMoveEvent(QDragMoveEvent* event) {
  const QMimeData* mime = event->mimeData();
  if (mime->hasFormat(CharacterMime())) {
    event->setDropAction(Qt::LinkAction);
    event->accept();
  } else if (mime->hasFormat(ShapeMime())) {
    event->setDropAction(Qt::CopyAction);
    event->accept();
  } else {
    event->ignore();
  }
}

void CMascotJorinView::dropEvent(QDropEvent* event) {
  const QMimeData* mime = event->mimeData();
  const QPoint p = event->position().toPoint();
  if (mime->hasFormat(CharacterMime())) {
    const std::optional<uint32_t> id = ReadDragIndexRecord(PayloadBytes(mime->data(CharacterMime())));
    if (!id) return event->ignore();
    OnDropCharacter(static_cast<int32_t>(*id), p);
    event->setDropAction(Qt::LinkAction);
    event->accept();
  } else if (mime->hasFormat(ShapeMime())) {
    const QByteArray bytes = mime->data(ShapeMime());
    if (bytes.size() != static_cast<qsizetype>(kShapeDragDataSize)) return event->ignore();
    OnDropShape(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.constData()), kShapeDragDataSize), p);
    event->setDropAction(Qt::CopyAction);
    event->accept();
  } else {
    event->ignore();
  }
}

// ---- Overlay: the motion guide, the tools' marks, the selection past the stage

void CMascotJorinView::DrawGuideOverlay(QPainter& painter) {
  CTimeline* t = m_pTimeline;
  const CLayer* layer = t->GetCurrentLayer();
  if (layer != nullptr && layer->IsLocked() == 0 && layer->IsVisible() != 0 && layer->HasGuide() != 0 &&
      layer->IsFrameInGuideRange(t->GetCurrentFrame())) {
    painter.save();
    painter.translate(MulDiv(t->GetBaseXForm()->x, m_nZoom, 1000), MulDiv(t->GetBaseXForm()->y, m_nZoom, 1000));
    painter.setRenderHint(QPainter::Antialiasing, false);
    PainterGuideCanvas canvas(painter);
    layer->GetGuide().Draw(canvas, t->IsGuideRowSelected(), m_nZoom);
    painter.restore();
  }
  current_tool()->DrawFeedback(painter);
}

void CMascotJorinView::DrawSelectionBeyondStage(QPainter& painter) {
  if (m_pTimeline == nullptr) return;
  CLayer::SelectionShape s;
  if (!m_pTimeline->GetSelectionShape(s)) return;
  painter.save();
  painter.setPen(QPen(Qt::black, 1));
  painter.setBrush(Qt::NoBrush);
  const QPoint c0 = ToQPoint(s.corners[0]);
  const QPoint c1 = ToQPoint(s.corners[1]);
  const QPoint c2 = ToQPoint(s.corners[2]);
  const QPoint c3 = ToQPoint(s.corners[3]);
  painter.drawPolygon(QPolygon({c0, c1, c3, c2}));
  if (s.handles) {
    if (s.skewHandles) {
      painter.setBrush(Qt::yellow);
      for (POINT p : s.skews) {
        painter.drawPolygon(
            QPolygon({QPoint(p.x, p.y - 5), QPoint(p.x + 5, p.y), QPoint(p.x, p.y + 5), QPoint(p.x - 5, p.y)}));
      }
    }
    painter.setBrush(Qt::white);
    for (POINT p : s.corners) painter.drawEllipse(HandleRect(p));
    for (POINT p : s.edges) painter.drawEllipse(HandleRect(p));
    painter.setPen(QPen(Qt::black, 1, Qt::DotLine));
    painter.drawLine(ToQPoint(s.reference), ToQPoint(s.reg));
    painter.drawLine(ToQPoint(s.reg), ToQPoint(s.rotation));
    painter.setPen(QPen(Qt::black, 1));
    painter.setBrush(Qt::red);
    painter.drawEllipse(HandleRect(s.reg));
    painter.setBrush(Qt::blue);
    painter.drawEllipse(HandleRect(s.reference));
    painter.setBrush(Qt::green);
    painter.drawEllipse(HandleRect(s.rotation));
  }
  painter.restore();
}

}  // namespace morva
