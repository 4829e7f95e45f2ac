#include "ui/stage/stage_tool_select.h"

#include <cmath>
#include <cstdlib>

#include "model/layer.h"
#include "model/timeline.h"
#include "platform/muldiv.h"

namespace morva {

namespace {

constexpr double kRadToDeg = 57.29577951308232;
constexpr double kPi = 3.14159265358979323846;

// Handle codes of the selection.
constexpr int kHandleNone = 0;
constexpr int kHandleOutline = 1;
constexpr int kHandleInside = 16;
constexpr int kHandleCentre = 14;
constexpr int kHandleRotate = 15;

// Kinds whose two axes scale on their own; a mascot has one scale.
bool ScalesFreely(int32_t kind) {
  return kind == kCharacterImage || kind == kCharacterText || kind == kCharacterShape || kind == kCharacterButton ||
         kind == kCharacterSprite || kind == kCharacterQas;
}

double Angle(double dx, double dy) {
  if (dx > 0) return std::atan(dy / dx);
  if (dx < 0) return std::atan(dy / dx) + kPi;
  return dy > 0 ? kPi / 2 : -kPi / 2;
}

// Cut toward zero into an int; a value that is not a number or does not fit
// (a handle dragged onto the registration point) gives nothing.
bool TruncFits(double v, int32_t& out) {
  if (!std::isfinite(v) || v > 2147483647.0 || v < -2147483648.0) return false;
  out = static_cast<int32_t>(v);
  return true;
}

}  // namespace

double TurnAngle(double ax, double ay, double bx, double by, double shown, double base) {
  double d = std::fmod((Angle(bx, by) - Angle(ax, ay)) * kRadToDeg, 360.0);
  const auto far = [&] { return std::abs(static_cast<int64_t>(shown) - static_cast<int64_t>(base + d)) > 180; };
  if (d > 180 && far()) {
    d -= 360;
  } else if (d < -180 && far()) {
    d += 360;
  }
  return d;
}

void CStageSelectTool::SetCursorId(int cursor) {
  cursor_ = cursor;
  host_.ToolSetCursor(cursor);
}

void CStageSelectTool::OnMouse(int event, QPoint p) {
  switch (event) {
    case kStageMouseDown: OnDown(p); break;
    case kStageMouseMove: OnMove(p); break;
    default: OnUp(); break;
  }
}

void CStageSelectTool::TakeDragStart(QPoint p) {
  CTimeline* t = timeline();
  down_ = p;
  t->GetCurrentScreenXForm(start_);
  saved_keys_.clear();
  t->GetKeyPositions(saved_keys_);
  // What the release compares with: a drag that leaves everything as it
  // was is no change to the document.
  before_ = t->MakeSnapshot();
}

void CStageSelectTool::OnDown(QPoint p) {
  moved_ = false;
  saved_keys_.clear();
  before_.clear();
  guide_offset_ = QPoint();
  drag_type_ = kHandleNone;
  CTimeline* t = timeline();
  if (t == nullptr) return;
  const int code = t->HitTestHandles(p.x(), p.y());
  if (code == kHandleNone || code == kHandleInside) {
    if (!t->SelectLayerAtPoint(p.x(), p.y())) return;
    ScrollTimelineToLayer();
    drag_type_ = kHandleCentre;
    SetCursorId(t->IsCurrentKeyFrame() ? ModifierCursor(host_.ToolModifiers()) : kCursorNo);
    TakeDragStart(p);
    return;
  }
  if (code > kHandleInside) return;
  drag_type_ = code;
  TakeDragStart(p);
  if (t->ResetRowSelection()) {
    ScrollTimelineToLayer();
    host_.ToolRenderAndRedraw();
  }
}

void CStageSelectTool::OnUp() {
  CTimeline* t = timeline();
  // The whole drag is one undo step; a click, or a drag that put
  // everything back, changed nothing.
  if (drag_type_ != kHandleNone && moved_ && t != nullptr && t->MakeSnapshot() != before_) {
    t->PushUndoSnapshot();
    host_.ToolMarkModified();
  }
  moved_ = false;
  drag_type_ = kHandleNone;
  before_.clear();
}

void CStageSelectTool::OnMove(QPoint p) {
  if (drag_type_ == kHandleNone || timeline() == nullptr || timeline()->GetCurrentLayer() == nullptr) return;
  // A hand's click wanders a pixel or two: the drag starts beyond that.
  if (!moved_ && IsClickSlop(p - down_)) return;
  moved_ = true;
  const int t = drag_type_;
  if (t == kHandleOutline || t == kHandleCentre) {
    Move(p);
  } else if (t >= 2 && t <= 9) {
    Scale(p);
  } else if (t == kHandleRotate) {
    Rotate(p);
  } else if (t >= 10 && t <= 13) {
    Skew(p);
  }
}

void CStageSelectTool::Move(QPoint p) {
  CTimeline* t = timeline();
  CLayer* layer = t->GetCurrentLayer();
  if (!t->IsCurrentKeyFrame()) {
    // The first move makes the key; the next drag moves it.
    t->InsertKeyFrame(false);
    host_.ToolSendToTimelineBar(UWM_REFRESH_TIMELINE_LAYERS, 0, 0);
    drag_type_ = kHandleNone;
    SetCursorId(kCursorArrow);
    host_.ToolMarkModified();
    return;
  }
  int dx = p.x() - down_.x();
  int dy = p.y() - down_.y();
  const Qt::KeyboardModifiers mods = host_.ToolModifiers();
  if ((mods & Qt::ShiftModifier) != 0) {
    if (std::abs(dy) < std::abs(dx)) {
      dy = 0;
    } else {
      dx = 0;
    }
  }
  SetCursorId(ModifierCursor(mods));
  const int z = host_.ToolZoom();
  CMotionGuide& guide = layer->GetGuide();
  if ((mods & Qt::ControlModifier) != 0) {
    // The whole motion moves: every key and the guide with them.
    const int ex = MulDiv(dx, 1000, z);
    const int ey = MulDiv(dy, 1000, z);
    if (guide.IsValid()) {
      guide.Offset(ex - guide_offset_.x(), ey - guide_offset_.y());
      guide_offset_ = QPoint(ex, ey);
    }
    t->MoveKeyPositions(saved_keys_, ex, ey, true);
  } else {
    const int nx = MulDiv(start_.x + dx, 1000, z);
    const int ny = MulDiv(start_.y + dy, 1000, z);
    if (guide.IsValid() && !guide_offset_.isNull()) {
      guide.Offset(-guide_offset_.x(), -guide_offset_.y());
      guide_offset_ = QPoint();
    }
    t->MoveKeyPositions(saved_keys_, 0, 0, false);
    const QPoint b = BasePosition();
    t->SetCurrentKeyPosition(nx - b.x(), ny - b.y());
  }
}

void CStageSelectTool::Scale(QPoint p) {
  CTimeline* t = timeline();
  const int32_t kind = t->GetCurrentLayer()->GetKind();
  const double z = host_.ToolZoom();
  const double ux = p.x() - start_.x;
  const double uy = p.y() - start_.y;
  const double vx = down_.x() - start_.x;
  const double vy = down_.y() - start_.y;
  int32_t sx = 0;
  int32_t sy = 0;
  if (kind == kCharacterMascot) {
    const double f = std::hypot(ux, uy) / z * 1000.0 / std::hypot(vx, vy) * start_.scaleX;
    if (!TruncFits(f, sx)) return;
    t->SetCurrentKeyScale(sx, sx);
    return;
  }
  if (!ScalesFreely(kind)) return;
  const double r = start_.rotation * static_cast<double>(1.0f / 180.0f) * kPi;
  const double c = std::cos(-r);
  const double s = std::sin(-r);
  double P = ((c * ux - s * uy) / z * 1000.0) / (c * vx - s * vy) * start_.scaleX;
  double Q = ((c * uy + s * ux) / z * 1000.0) / (c * vy + s * vx) * start_.scaleY;
  const double keepX = start_.scaleX * 1000.0 / z;
  const double keepY = start_.scaleY * 1000.0 / z;
  const int h = drag_type_;
  bool ok = true;
  if (h == 5 || h == 6) {
    ok = TruncFits(P, sx) && TruncFits(keepY, sy);
  } else if (h == 3 || h == 8) {
    ok = TruncFits(keepX, sx) && TruncFits(Q, sy);
  } else {
    // Corners keep the proportions: the smaller relative change wins, and
    // each axis keeps its sign, so a drag past the centre mirrors.
    if (std::abs(P / Q) < std::abs(static_cast<double>(start_.scaleX) / start_.scaleY)) {
      Q = std::copysign(std::abs(P * start_.scaleY / start_.scaleX), Q);
    } else {
      P = std::copysign(std::abs(Q * start_.scaleX / start_.scaleY), P);
    }
    ok = TruncFits(P, sx) && TruncFits(Q, sy);
  }
  if (!ok) return;
  t->SetCurrentKeyScale(sx, sy);
}

void CStageSelectTool::Rotate(QPoint p) {
  CTimeline* t = timeline();
  CFrameXForm shown;
  t->GetCurrentScreenXForm(shown);
  const double d = TurnAngle(down_.x() - start_.x, down_.y() - start_.y, p.x() - start_.x, p.y() - start_.y,
                             shown.rotation, start_.rotation);
  t->SetCurrentKeyRotation(static_cast<float>(std::fmod(start_.rotation + d, 360.0)));
}

void CStageSelectTool::Skew(QPoint p) {
  CTimeline* t = timeline();
  const CLayer* layer = t->GetCurrentLayer();
  CFrameXForm shown;
  t->GetCurrentScreenXForm(shown);
  const int h = drag_type_;
  const bool xAxis = h == 10 || h == 11;
  const POINT pivot = layer->GetEdgeMidPoint(start_, xAxis, xAxis ? h == 10 : h == 12);
  const double ax = down_.x() - pivot.x;
  const double ay = down_.y() - pivot.y;
  const double bx = p.x() - pivot.x;
  const double by = p.y() - pivot.y;
  if (xAxis) {
    double d = TurnAngle(ax, ay, bx, by, shown.skew, start_.skew);
    if (start_.flip != 0) d = -d;
    t->SetCurrentKeySkew(static_cast<float>(std::fmod(start_.skew + d, 360.0)), true);
  } else {
    // Only the x axis turns: the skew takes back what the rotation adds.
    const double d = TurnAngle(ax, ay, bx, by, static_cast<double>(shown.skew) + shown.rotation,
                               static_cast<double>(start_.skew) + start_.rotation);
    t->SetCurrentKeySkew(static_cast<float>(std::fmod(start_.skew - d, 360.0)), false);
    t->SetCurrentKeyRotation(static_cast<float>(std::fmod(start_.rotation + d, 360.0)));
  }
}

QString CStageSelectTool::HandleTipText(QPoint p, int& cursor) const {
  cursor = kCursorDefault;
  const CTimeline* t = timeline();
  if (t == nullptr) return QString();
  const int code = t->HitTestHandles(p.x(), p.y());
  if (code == kHandleNone || code == kHandleInside || code > kHandleInside) return QString();
  double r = t->GetCurrentInstanceRotation();
  CFrameXForm x;
  t->GetCurrentLayerXForm(x, true);
  const bool upright = t->IsCurrentInstanceUpright();
  const QString zoom = QString::asprintf("ZOOM X：%0.1f (%%)\nZOOM Y：%0.1f (%%)", x.scaleX * 0.1, x.scaleY * 0.1);
  QString text;
  switch (code) {
    case 2:
    case 9:
      text = zoom;
      if (!upright) r += 90;
      break;
    case 3:
    case 8:
      text = zoom;
      r += 45;
      break;
    case 4:
    case 7:
      text = zoom;
      r += upright ? 90 : 180;
      break;
    case 5:
    case 6:
      text = zoom;
      r += 135;
      break;
    case kHandleCentre: {
      const POINT c = t->GetCurrentInstancePosition(true);
      text =
          QString::asprintf("CENTER X：%d (pixel)\nCENTER Y：%d (pixel)", static_cast<int>(c.x), static_cast<int>(c.y));
      cursor = ModifierCursor(host_.ToolModifiers());
      break;
    }
    case kHandleOutline: cursor = ModifierCursor(host_.ToolModifiers()); break;
    case kHandleRotate:
      text = QString::asprintf("ROTATE：%0.2f (deg.)", r);
      cursor = kCursorRotate;
      break;
    default:
      text = QString::asprintf("ROTATE：%0.2f (deg.)\nSKEW　：%0.2f (deg.)", x.rotation, x.skew);
      cursor = kCursorSkew;
      break;
  }
  if (cursor == kCursorDefault) {
    // A handle's direction repeats after half a turn.
    double d = std::fmod(r, 360.0);
    if (d < 0) d += 360.0;
    static constexpr int kSizing[4] = {kCursorSizeNWSE, kCursorSizeNS, kCursorSizeNESW, kCursorSizeWE};
    if (d > 337.5 || d < 22.5) {
      cursor = kCursorSizeNWSE;
    } else if (d < 337.5) {
      const int step = static_cast<int>((d - 22.5) / 45.0) + 1;
      cursor = kSizing[step % 4];
    }
  }
  return text;
}

void CStageSelectTool::SetHandleTip(const QString& text) {
  if (text == tip_) return;
  if (!tip_.isEmpty() && !text.isEmpty()) {
    host_.ToolShowTip(QString());
    tip_.clear();
    return;
  }
  host_.ToolShowTip(text);
  tip_ = text;
}

bool CStageSelectTool::SetToolCursor(QPoint p) {
  int cursor = kCursorDefault;
  const CTimeline* t = timeline();
  const int code = t != nullptr ? t->HitTestHandles(p.x(), p.y()) : kHandleNone;
  if (code == kHandleNone || code == kHandleInside) {
    SetHandleTip(QString());
    return false;
  }
  const QString text = HandleTipText(p, cursor);
  SetHandleTip(text);
  if (cursor == kCursorDefault) return false;
  SetCursorId(cursor);
  return true;
}

void CStageSelectTool::OnTimer() {
  if (!IsModifierCursor(cursor_)) return;
  const int wanted = ModifierCursor(host_.ToolModifiers());
  if (!host_.ToolHasCapture()) {
    SetCursorId(wanted);
  } else if (wanted != cursor_) {
    // Ctrl or Shift changed during a drag: the drag follows at once.
    OnMove(host_.ToolCursorPos());
  }
}

}  // namespace morva
