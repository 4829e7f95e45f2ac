#include "ui/timeline/timeline_drop_target.h"

#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QWidget>

#include <array>

#include "model/drag_records.h"
#include "platform/clipboard_formats.h"
#include "platform/message_records.h"
#include "ui/controls/drag_hover.h"
#include "ui/panels/shape_library_bar.h"

namespace morva {

namespace {

struct FormatRule {
  uint32_t format;
  size_t size;
  uint32_t dragOver;
  uint32_t drop;
};

// Tested in this order; the first one offered decides.
constexpr std::array<FormatRule, 6> kFormats{{
    {kCfCharactors, 4, UWM_DRAGOVER_CHARACTER, UWM_DROP_CHARACTER},
    {kCfActions, 4, UWM_DRAGOVER_ACTION, UWM_DROP_ACTION},
    {kCfMovieMainLayer, 4, UWM_DRAGOVER_MAIN_LAYER, UWM_DROP_MAIN_LAYER},
    {kCfMovieGuidLayer, 4, UWM_DRAGOVER_GUIDE_LAYER, UWM_DROP_GUIDE_LAYER},
    {kCfMovieMotionLayer, 4, UWM_DRAGOVER_MOTION_LAYER, UWM_DROP_MOTION_LAYER},
    {kCfFontShapeLibrary, kShapeDragDataSize, UWM_DRAGOVER_SHAPE, UWM_DROP_SHAPE},
}};

const FormatRule* RuleOf(uint32_t format) {
  for (const FormatRule& r : kFormats) {
    if (r.format == format) return &r;
  }
  return nullptr;
}

Qt::DropAction ToQtAction(intptr_t effect) {
  switch (effect) {
    case kDropEffectCopy: return Qt::CopyAction;
    case kDropEffectMove: return Qt::MoveAction;
    case kDropEffectLink: return Qt::LinkAction;
    default: return Qt::IgnoreAction;
  }
}

}  // namespace

std::optional<CTimelineDropTarget::Payload> CTimelineDropTarget::Classify(const QMimeData* mime) {
  if (mime == nullptr) return std::nullopt;
  for (const FormatRule& rule : kFormats) {
    const QString type = QString::fromStdString(MakeClipboardMimeType(rule.format));
    if (!mime->hasFormat(type)) continue;
    const QByteArray data = mime->data(type);
    // Outside bytes: a record of another size is not ours.
    if (static_cast<size_t>(data.size()) != rule.size) return std::nullopt;
    Payload p;
    p.format = rule.format;
    p.bytes.assign(data.begin(), data.end());
    return p;
  }
  return std::nullopt;
}

CTimelineDropTarget::CTimelineDropTarget(QWidget* window, MsgHandle target)
    : QObject(window), window_(window), target_(target) {
  window_->setAcceptDrops(true);
  window_->installEventFilter(this);
  repeat_.setInterval(kRepeatMs);
  connect(&repeat_, &QTimer::timeout, this, &CTimelineDropTarget::Repeat);
}

CTimelineDropTarget::~CTimelineDropTarget() = default;

intptr_t CTimelineDropTarget::DragOver(const QMimeData* mime, QPoint point, bool entering, bool control) {
  const std::optional<Payload> payload = Classify(mime);
  if (!payload) {
    resting_.reset();
    return last_effect_ = kDropEffectNone;
  }
  resting_ = payload;
  resting_point_ = point;
  resting_control_ = control;
  const FormatRule& rule = *RuleOf(payload->format);
  // Library drags say whether they enter; row and shape drags pass the keys.
  WPARAM w = entering ? 0 : 1;
  if (rule.format != kCfCharactors && rule.format != kCfActions) w = control ? kKeyStateControl : 0;
  return last_effect_ = MessageCore::Instance().Send(target_, rule.dragOver, w, MakePointParam(point.x(), point.y()));
}

bool CTimelineDropTarget::Drop(const QMimeData* mime, QPoint point) {
  Leave();
  const std::optional<Payload> payload = Classify(mime);
  if (!payload) return false;
  const FormatRule& rule = *RuleOf(payload->format);
  MessageCore& core = MessageCore::Instance();
  const LPARAM at = MakePointParam(point.x(), point.y());
  switch (rule.format) {
    case kCfCharactors:
    case kCfActions:
      core.Send(target_, rule.drop, ReadDragIndexRecord(payload->bytes).value_or(0), at);
      return true;
    case kCfFontShapeLibrary:
      core.Send(target_, rule.drop, reinterpret_cast<WPARAM>(payload->bytes.data()), at);
      return true;
    default: {
      const std::optional<TimelineLayerDrop> row = ReadTimelineLayerDrop(rule.format, payload->bytes);
      if (!row) return false;
      TimelineDropInfo info;
      info.layer = row->layer;
      info.row = row->row;
      info.x = point.x();
      info.y = point.y();
      info.effect = static_cast<int32_t>(last_effect_);
      core.Send(target_, rule.drop, reinterpret_cast<WPARAM>(&info), 0);
      return true;
    }
  }
}

void CTimelineDropTarget::Leave() {
  repeat_.stop();
  resting_.reset();
  answered_effect_ = kDropEffectNone;
}

void CTimelineDropTarget::Repeat() {
  // A released button ends the drag even when no leave reached the window.
  if (!resting_ || !window_->isVisible() || !hover_.Running()) {
    Leave();
    return;
  }
  const FormatRule& rule = *RuleOf(resting_->format);
  WPARAM w = 1;
  if (rule.format != kCfCharactors && rule.format != kCfActions) w = resting_control_ ? kKeyStateControl : 0;
  last_effect_ = MessageCore::Instance().Send(target_, rule.dragOver, w,
                                              MakePointParam(resting_point_.x(), resting_point_.y()));
  // The hover selected or scrolled to a place that answers otherwise: the
  // drag learns it before a release there (the move it sends back is
  // answered like any other).
  if (ToQtAction(last_effect_) != ToQtAction(answered_effect_)) AskDragMoveAgain();
}

bool CTimelineDropTarget::eventFilter(QObject* watched, QEvent* event) {
  if (watched != window_) return false;
  switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
      auto* e = static_cast<QDragMoveEvent*>(event);
      const bool control = (e->modifiers() & Qt::ControlModifier) != 0;
      const bool entering = event->type() == QEvent::DragEnter;
      hover_.Hovered();
      const intptr_t effect = DragOver(e->mimeData(), e->position().toPoint(), entering, control);
      answered_effect_ = effect;
      const Qt::DropAction action = ToQtAction(effect);
      if (action != Qt::IgnoreAction) {
        // A source that does not offer the wanted effect still drops.
        if (e->possibleActions() & action) e->setDropAction(action);
        else e->acceptProposedAction();
        e->accept();
      } else if (entering && resting_) {
        // A refused entry would hide the rest of the drag from the window:
        // it could not follow the pointer to a place that takes the item,
        // nor hear the drag end. The move that follows answers no drop.
        AcceptDragEntry(static_cast<QDragEnterEvent*>(e));
      } else {
        e->ignore();
      }
      if (resting_) repeat_.start();
      return true;
    }
    case QEvent::DragLeave:
      Leave();
      return true;
    case QEvent::Drop: {
      auto* e = static_cast<QDropEvent*>(event);
      const intptr_t effect = last_effect_;
      if (Drop(e->mimeData(), e->position().toPoint())) {
        const Qt::DropAction action = ToQtAction(effect);
        if (action != Qt::IgnoreAction && (e->possibleActions() & action)) e->setDropAction(action);
        e->accept();
      } else {
        e->ignore();
      }
      return true;
    }
    default:
      return false;
  }
}

}  // namespace morva
