// Drag and drop in the timeline windows: rows dragged to move or copy them,
// and characters, motion-library actions and shapes dropped to make layers
// and motion rows. The window scrolls by itself near its edges and, for
// library drags, selects what lies under a resting pointer, so a drop lands
// on the layer, row and frame last selected.

#include <QScrollBar>

#include <span>

#include "model/character.h"
#include "model/character_library.h"
#include "model/layer.h"
#include "model/timeline.h"
#include "platform/message_records.h"
#include "ui/panels/shape_library_bar.h"
#include "ui/timeline/movie_timeline_wnd.h"
#include "ui/timeline/shape_drop.h"

namespace morva {

namespace {

// A timer never started or invalidated counts as not elapsed, so callers test isValid() themselves
// where a stopped timer must start. At exactly ms the answer is still false.
bool Elapsed(const QElapsedTimer& t, qint64 ms) { return t.isValid() && t.elapsed() > ms; }

}  // namespace

// Row and shape drops pass a pointer in w, good only for the length of the call: the drop target
// sends the address of a local record. Row drops carry their point inside that record, so `at`
// means nothing for them.
LRESULT CMovieTimelineWnd::OnMessage(uint32_t msg, WPARAM w, LPARAM l) {
  const QPoint at(PointParamX(l), PointParamY(l));
  switch (msg) {
    case UWM_CHECK_ACTION_NAME:
      // Builders opened from the timeline edit a row, not a library item.
      return 1;
    case UWM_GET_MOTION_LIBRARY:
      return MessageCore::Instance().SendToMainFrame(msg, w, l);
    case UWM_INPLACE_EDIT_QUERY:
      return OnInplaceQuery(reinterpret_cast<RECT*>(w), reinterpret_cast<std::string*>(l));
    case UWM_INPLACE_EDIT_COMMIT:
      return OnInplaceCommit(static_cast<int>(w), reinterpret_cast<const std::string*>(l));
    case UWM_DRAGOVER_MAIN_LAYER:
    case UWM_DRAGOVER_GUIDE_LAYER:
    case UWM_DRAGOVER_MOTION_LAYER:
      return OnDragOverRow(msg, w, at);
    case UWM_DRAGOVER_CHARACTER:
    case UWM_DRAGOVER_ACTION:
    case UWM_DRAGOVER_SHAPE:
      return OnDragOverLibrary(msg, at);
    case UWM_DROP_MAIN_LAYER:
      return w != 0 ? OnDropMainLayer(*reinterpret_cast<const TimelineDropInfo*>(w)) : 0;
    case UWM_DROP_GUIDE_LAYER:
      return w != 0 ? OnDropGuideLayer(*reinterpret_cast<const TimelineDropInfo*>(w)) : 0;
    case UWM_DROP_MOTION_LAYER:
      return w != 0 ? OnDropMotionLayer(*reinterpret_cast<const TimelineDropInfo*>(w)) : 0;
    case UWM_DROP_CHARACTER:
      return OnDropCharacter(static_cast<int32_t>(static_cast<uint32_t>(w)), at);
    case UWM_DROP_ACTION:
      return OnDropAction(static_cast<int>(static_cast<uint32_t>(w)), at);
    case UWM_DROP_SHAPE:
      return w != 0 ? OnDropShape(reinterpret_cast<const uint8_t*>(w), at) : 0;
    default:
      return 0;
  }
}

// At an edge the hit layer is ignored and the edge row counts: with the bar at 4 and a page of 10,
// row 4 going up and row 14 going down. The caller checks the result against the layer count.
int CMovieTimelineWnd::DropTargetLayer(QPoint, int direction, int hitLayer) {
  if (direction == 0) return hitLayer;
  const int v = vbar_->value();
  return timeline_->LayerFromRow(direction < 0 ? v : v + vbar_->pageStep());
}

// Only scrolls and answers; the selection stays as it was. The drop target copies its last answer
// into TimelineDropInfo::effect, so what is returned here decides whether the drop moves, copies
// or does nothing.
LRESULT CMovieTimelineWnd::OnDragOverRow(uint32_t msg, WPARAM keys, QPoint p) {
  if (timeline_ == nullptr || timeline_->GetLayerCount() == 0) return kDropEffectNone;
  int layer = -1;
  int row = -3;
  const int dir = DropHitTest(p, &layer, &row);
  if (dir == 0) {
    scroll_tick_.invalidate();
    if (layer == -1 || row == -3) return kDropEffectNone;
  } else if (!scroll_tick_.isValid() || Elapsed(scroll_tick_, kDragRestartMs)) {
    // The first touch of an edge, or a return after a long gap, only starts the wait. The gap is
    // tested before the step, as a stale timer would otherwise scroll at once.
    scroll_tick_.start();
  } else if (Elapsed(scroll_tick_, kDragStepMs)) {
    vbar_->triggerAction(dir > 0 ? QAbstractSlider::SliderSingleStepAdd : QAbstractSlider::SliderSingleStepSub);
    scroll_tick_.start();
  }
  const int target = DropTargetLayer(p, dir, layer);
  if (target < 0 || target >= timeline_->GetLayerCount()) return kDropEffectNone;
  const LRESULT effect = (keys & kKeyStateControl) != 0 ? kDropEffectCopy : kDropEffectMove;
  const int32_t kind = timeline_->GetLayer(target)->GetKind();
  if (msg == UWM_DRAGOVER_GUIDE_LAYER &&
      (timeline_->GetLayer(target)->HasGuide() || kind == kCharacterSound || kind == kActionLayerKind)) {
    return kDropEffectNone;
  }
  if (msg == UWM_DRAGOVER_MOTION_LAYER && kind != kCharacterMascot) return kDropEffectNone;
  return effect;
}

// The two timers exclude each other: an edge clears select_tick_ and the inside clears
// scroll_tick_, so crossing over begins a fresh wait. The drop target's repeated messages keep
// them working under a still pointer.
LRESULT CMovieTimelineWnd::OnDragOverLibrary(uint32_t msg, QPoint p) {
  // Evaluated on return, after the hover may have changed the current layer, because an action is
  // accepted only while that layer is a mascot layer.
  auto effect = [&]() -> LRESULT {
    if (msg == UWM_DRAGOVER_SHAPE) return kDropEffectCopy;
    if (msg == UWM_DRAGOVER_CHARACTER) return kDropEffectLink;
    const CLayer* layer = timeline_ != nullptr ? timeline_->GetCurrentLayer() : nullptr;
    return layer != nullptr && layer->GetKind() == kCharacterMascot ? kDropEffectCopy : kDropEffectNone;
  };
  if (timeline_ == nullptr) return kDropEffectNone;
  CTimeline& t = *timeline_;
  if (t.GetLayerCount() == 0) return effect();
  int layer = -1;
  int row = -3;
  const int dv = DropHitTest(p, &layer, &row);
  int dh = 0;
  const int frame = FrameFromPoint(p, &dh);
  if (dv != 0 || dh != 0) {
    select_tick_.invalidate();
    if (!scroll_tick_.isValid() || Elapsed(scroll_tick_, kDragRestartMs)) {
      scroll_tick_.start();
    } else if (Elapsed(scroll_tick_, kDragStepMs)) {
      const int last = t.GetLastFrame(false);
      auto stepRows = [&] {
        vbar_->triggerAction(dv > 0 ? QAbstractSlider::SliderSingleStepAdd : QAbstractSlider::SliderSingleStepSub);
        t.SelectRow(dv < 0 ? vbar_->value() : vbar_->value() + vbar_->pageStep());
      };
      if (dv != 0) stepRows();
      if (dh == 0) {
        t.SetSelectedFrame(frame);
        // The selected frame may lie past the last frame, but the current one is not taken there
        // while hovering. AfterLibraryDrop later makes the selected frame current.
        if (frame <= last) t.SetCurrentFrame(frame);
      } else {
        // The bar keeps to its range: resting at the right edge stops at
        // the range's end instead of scrolling on into nothing.
        hbar_->setValue(hbar_->value() + 5 * dh);
        // Whole cells that fit right of the names: 400 pixels at 8 a cell give 50, so with the bar
        // at 20 the right edge is frame 70. The max prevents a negative page in a narrow window.
        const int page = std::max(0, FrameAreaRight() - kNameWidth) / cell_width_;
        const int edge = dh < 0 ? hbar_->value() : hbar_->value() + page;
        t.SetSelectedFrame(edge);
        if (edge <= last) t.SetCurrentFrame(edge);
        if (dv != 0) {
          stepRows();
        } else if (layer >= 0) {
          t.SetCurrentLayer(layer);
          t.GetLayer(layer)->SetSelectedRow(row);
        } else {
          t.SelectRow(vbar_->value());
        }
      }
      update();
      scroll_tick_.start();
    }
  } else {
    scroll_tick_.invalidate();
    if (layer < 0) {
      select_tick_.invalidate();
      return kDropEffectNone;
    }
    // Movement inside the rows does not restart this timer, so the selection also follows a moving
    // pointer, at most once per kDragStepMs.
    if (!select_tick_.isValid() || Elapsed(select_tick_, kDragRestartMs)) {
      select_tick_.start();
    } else if (Elapsed(select_tick_, kDragStepMs)) {
      SelectAt(p, false, true);
      select_tick_.start();
    }
  }
  return effect();
}

LRESULT CMovieTimelineWnd::OnDropMainLayer(const TimelineDropInfo& info) {
  if (timeline_ == nullptr) return 1;
  CTimeline& t = *timeline_;
  const int a = info.layer;
  if (a < 0 || a >= t.GetLayerCount()) return 1;
  const QPoint p(info.x, info.y);
  int layer = -1;
  int row = -3;
  const int dir = DropHitTest(p, &layer, &row);
  const int v = vbar_->value();
  int target = layer;
  if (dir != 0) {
    // Selecting the row just outside the view is how its layer is found. With the bar at 4 and a
    // page of 10 that is row 15 below or row 3 above.
    t.SelectRow(dir > 0 ? v + vbar_->pageStep() + 1 : v - 1);
    target = t.GetCurrentLayerIndex();
  }
  // Below the last row the layer goes to the end. With 5 rows and the bar at 2, the limit is 5 - 2
  // + 1 = 4 row heights.
  if (p.y() > kRowHeight * (t.GetTotalRowCount() - v + 1)) target = t.GetLayerCount();
  bool changed = false;
  if (info.effect == kDropEffectMove) {
    if (target >= 0 && target != a) {
      t.SetCurrentLayer(t.MoveLayer(a, target));
      changed = true;
    }
  } else if (info.effect == kDropEffectCopy && target >= 0) {
    t.SetCurrentLayer(t.DuplicateLayer(a, target));
    changed = true;
  }
  UpdateScrollRanges(true);
  TellView();
  if (changed) CompleteEdit();
  return 1;
}

LRESULT CMovieTimelineWnd::OnDropGuideLayer(const TimelineDropInfo& info) {
  if (timeline_ == nullptr) return 1;
  CTimeline& t = *timeline_;
  const int b = info.layer;
  if (b < 0 || b >= t.GetLayerCount() || !t.GetLayer(b)->HasGuide()) return 1;
  const QPoint p(info.x, info.y);
  int layer = -1;
  int row = -3;
  const int dir = DropHitTest(p, &layer, &row);
  const int v = vbar_->value();
  int c = layer;
  if (dir != 0) {
    t.SelectRow(dir > 0 ? v + vbar_->pageStep() + 1 : v - 1);
    c = t.GetCurrentLayerIndex();
  }
  // A guide needs an existing layer, so below the last row it goes to the last layer, not to a
  // position after it.
  if (p.y() > kRowHeight * (t.GetTotalRowCount() - v + 1)) c = t.GetLayerCount() - 1;
  // A guide goes only to a layer that can take one: a layer without a guide
  // that has a place (turning a guide on clears its path, so a guide is
  // never copied onto its own layer).
  bool changed = false;
  if (c >= 0 && c < t.GetLayerCount() && c != b && (info.effect == kDropEffectMove || info.effect == kDropEffectCopy)) {
    CLayer& target = *t.GetLayer(c);
    const int32_t kind = target.GetKind();
    if (!target.HasGuide() && kind != kCharacterSound && kind != kActionLayerKind) {
      CLayer& source = *t.GetLayer(b);
      // The order matters: turning the guide on clears its path, so the copy comes after; the keys
      // snap to the copied path; the source gives up its guide last. If the layer did not take a
      // guide, nothing is copied or removed.
      target.SetGuide(1);
      if (target.HasGuide()) {
        target.GetGuide().CopyFrom(source.GetGuide());
        target.SnapKeysToGuide();
        if (info.effect == kDropEffectMove) source.SetGuide(0);
        target.SetSelectedRow(CLayer::kGuideRow);
        t.SetCurrentLayer(c);
        changed = true;
      }
    }
  }
  UpdateScrollRanges(true);
  TellView();
  if (changed) CompleteEdit();
  return 1;
}

// Finds a layer c and a place d among its motion rows; d equal to the row count appends. Refusals
// return 0.
LRESULT CMovieTimelineWnd::OnDropMotionLayer(const TimelineDropInfo& info) {
  if (timeline_ == nullptr) return 0;
  if (info.effect != kDropEffectCopy && info.effect != kDropEffectMove) return 0;
  CTimeline& t = *timeline_;
  const QPoint p(info.x, info.y);
  int layer = -1;
  int row = -3;
  const int dir = DropHitTest(p, &layer, &row);
  const int v = vbar_->value();
  const int total = t.GetTotalRowCount();
  int c = -1;
  int d = 0;
  if (dir != 0) {
    t.SelectRow(dir > 0 ? v + vbar_->pageStep() + 1 : v - 1);
    c = t.GetCurrentLayerIndex();
    d = c >= 0 ? t.GetLayer(c)->GetSelectedRow() : 0;
    // Past the very last row the dragged one is appended, not put before the selected row: with 10
    // rows, a page of 7 and the bar at 2, 2 + 7 + 1 reaches 10.
    if (dir > 0 && c == t.GetLayerCount() - 1 && v + vbar_->pageStep() + 1 >= total) {
      d = t.GetLayer(c)->GetMotionRows().GetLayerCount();
    }
  } else if (p.y() > kRowHeight * (total - v + 1) || layer < 0) {
    c = t.GetLayerCount() - 1;
    d = c >= 0 ? t.GetLayer(c)->GetMotionRows().GetLayerCount() : 0;
  } else {
    c = layer;
    // More than 10 pixels into a row means after it: on row 2 a remainder of 10 gives 2 and 11
    // gives 3. The clamp below turns a negative row into the front place.
    d = row + (p.y() % kRowHeight > 10 ? 1 : 0);
  }
  if (c < 0 || c >= t.GetLayerCount()) return 0;
  // Only a mascot layer has motion rows.
  if (t.GetLayer(c)->GetKind() != kCharacterMascot) return 0;
  d = std::clamp(d, 0, t.GetLayer(c)->GetMotionRows().GetLayerCount());
  const int changed = t.MoveMotionRow(info.layer, info.row, c, d, info.effect == kDropEffectMove);
  t.SetCurrentLayer(c);
  UpdateScrollRanges(true);
  TellView();
  if (changed) CompleteEdit();
  return 1;
}

// Needs timeline_ to be set. The scroll ranges are updated before scrolling, so that the bars can
// reach a layer just added. It runs after a refused insertion too.
void CMovieTimelineWnd::AfterLibraryDrop() {
  timeline_->SetCurrentFrame(timeline_->GetSelectedFrame());
  UpdateScrollRanges(true);
  ScrollToCurrentLayer(true);
  setFocus(Qt::OtherFocusReason);
  TellView();
}

LRESULT CMovieTimelineWnd::OnDropCharacter(int32_t id, QPoint p) {
  if (timeline_ == nullptr) return 1;
  CTimeline& t = *timeline_;
  // Measured before InsertLayer, which can change the row count.
  const bool below = p.y() > kRowHeight * (t.GetTotalRowCount() - vbar_->value() + 1);
  // Refuses an unknown id and a button or sprite dropped into itself.
  const int index = t.InsertLayer(id, below ? 1 : 0, nullptr);
  AfterLibraryDrop();
  if (index >= 0) CompleteEdit();
  return 1;
}

// The layer is the one selected while hovering; p only chooses between the selected row and the
// place after it. The row count before and after tells whether there is an edit to complete.
LRESULT CMovieTimelineWnd::OnDropAction(int index, QPoint p) {
  if (timeline_ == nullptr) return 1;
  CTimeline& t = *timeline_;
  CLayer* layer = t.GetCurrentLayer();
  if (layer == nullptr || layer->GetKind() != kCharacterMascot) return 1;
  if (p.y() % kRowHeight > 10) layer->SetSelectedRow(layer->GetSelectedRow() + 1);
  const int before = layer->GetMotionRows().GetLayerCount();
  t.AddMotionToCurrentLayer(index);
  const bool added = layer->GetMotionRows().GetLayerCount() != before;
  UpdateScrollRanges(true);
  setFocus(Qt::OtherFocusReason);
  TellView();
  if (added) CompleteEdit();
  return 1;
}

// The record must hold kShapeDragDataSize bytes, a size the drop target checks before sending. The
// shape first becomes a library character, and its new id then takes the path of a dropped
// character.
LRESULT CMovieTimelineWnd::OnDropShape(const uint8_t* record, QPoint p) {
  if (timeline_ == nullptr || timeline_->GetLibrary() == nullptr) return 0;
  const int32_t id =
      AddShapeFromDragRecord(*timeline_->GetLibrary(), std::span<const uint8_t>(record, kShapeDragDataSize));
  if (id < 0) return 0;
  MessageCore& core = MessageCore::Instance();
  core.SendToMainFrame(UWM_REFRESH_CHARACTER_LIBRARY, 0, 0);
  core.SendToMainFrame(UWM_REFRESH_MASCOT_IMAGE_LIST, 0, 0);
  return OnDropCharacter(id, p);
}

}  // namespace morva
