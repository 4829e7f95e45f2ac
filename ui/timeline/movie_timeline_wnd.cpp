// The movie timeline window: layout, scrolling, painting, the mouse and the
// tool tips. Its commands are in timeline_commands.cpp, its drag and drop in
// timeline_drag_drop.cpp.

#include "ui/timeline/movie_timeline_wnd.h"
#include "ui/controls/window_caption.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDrag>
#include <QEnterEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QToolButton>
#include <QWheelEvent>

#include <algorithm>

#include "model/character.h"
#include "model/drag_records.h"
#include "model/layer.h"
#include "model/timeline.h"
#include "platform/clipboard_formats.h"
#include "platform/cp932.h"
#include "platform/message_records.h"
#include "ui/controls/command_status_texts.h"
#include "ui/controls/drag_source.h"
#include "ui/timeline/timeline_drop_target.h"
#include "ui/timeline/timeline_painter.h"

namespace morva {

namespace {

struct BottomButton {
  uint32_t command;
  int image;
  const char* tip;
  const char* text;
};

constexpr BottomButton kButtons[5] = {
    {ID_TL_INSERT_ACTION_LAYER, kTimelineImageAction, "アクションレイヤーの追加", "アクションレイヤーの追加"},
    {ID_TL_INSERT_GUIDE, kTimelineImageGuide, "モーションガイドの追加", "モーションガイドの追加"},
    {ID_TL_DELETE, kTimelineImageDelete, "レイヤーの削除", "レイヤーの削除"},
    {ID_TL_SHOW_HIDE, kTimelineImageShowHide, "表示・非表示の切り替え", "表示・非表示の切り替え"},
    {ID_TL_PROPERTIES, kTimelineImageProperties, "レイヤーのプロパティ", "レイヤープロパティーの表示"},
};

// The timeline's ruler: frame label marks beyond the frames are red.
constexpr COLORREF kLabelInRange = RGB(0, 255, 0);
constexpr COLORREF kLabelOutOfRange = RGB(255, 0, 0);

}  // namespace

CMovieTimelineWnd::CMovieTimelineWnd(QWidget* parent) : QWidget(parent), target_(this) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  setFocusPolicy(Qt::StrongFocus);
  setMouseTracking(true);
  setFont(TimelineFont());
  setAccessibleName(QStringLiteral("ムービータイムライン"));
  setMinimumSize(260, 38);
  drag_pause_timer_.setSingleShot(true);
  connect(&drag_pause_timer_, &QTimer::timeout, this, [this] {
    if (held_move_) DragTo(*held_move_);
  });
  bar_ = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
  hbar_ = new QScrollBar(Qt::Horizontal, this);
  vbar_ = new QScrollBar(Qt::Vertical, this);
  hbar_->setObjectName(QStringLiteral("hbar"));
  vbar_->setObjectName(QStringLiteral("vbar"));
  hbar_->setAccessibleName(QStringLiteral("フレーム"));
  vbar_->setAccessibleName(QStringLiteral("レイヤー"));
  for (QScrollBar* b : {hbar_, vbar_}) {
    b->setRange(0, 0);
    b->setSingleStep(1);
    connect(b, &QScrollBar::valueChanged, this, [this] {
      EndRename();
      update();
    });
  }
  for (size_t i = 0; i < buttons_.size(); ++i) {
    auto* b = new QToolButton(this);
    b->setIcon(QIcon(TimelineImages()[static_cast<size_t>(kButtons[i].image)]));
    b->setIconSize(QSize(16, 16));
    b->setAutoRaise(true);
    b->setToolTip(QString::fromUtf8(kButtons[i].tip));
    b->setAccessibleName(QString::fromUtf8(kButtons[i].text));
    b->setFocusPolicy(Qt::NoFocus);
    const uint32_t id = kButtons[i].command;
    connect(b, &QToolButton::clicked, this, [this, id] { OnCommand(id); });
    b->installEventFilter(this);
    buttons_[i] = b;
  }
  confirm_ = [this](const QString& text) {
    return QMessageBox::question(this, MessageBoxTitle(), text, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
  };
  drop_target_ = new CTimelineDropTarget(this, target_.handle());
  Layout();
}

CMovieTimelineWnd::~CMovieTimelineWnd() { inplace_.EndEdit(); }

int CMovieTimelineWnd::first_frame() const { return hbar_->value(); }
int CMovieTimelineWnd::first_row() const { return vbar_->value(); }
int CMovieTimelineWnd::FrameAreaRight() const { return width() - bar_; }
int CMovieTimelineWnd::RowAreaBottom() const { return height() - bar_; }

void CMovieTimelineWnd::Layout() {
  const int cx = width();
  const int cy = height();
  hbar_->setGeometry(kHScrollLeft, cy - bar_, std::max(0, cx - bar_ - kHScrollLeft), bar_);
  vbar_->setGeometry(cx - bar_, 0, bar_, std::max(0, cy - bar_));
  for (size_t i = 0; i < buttons_.size(); ++i) {
    buttons_[i]->setGeometry(static_cast<int>(i) * kButtonWidth, cy - kButtonHeight, kButtonWidth, kButtonHeight);
  }
}

void CMovieTimelineWnd::resizeEvent(QResizeEvent*) {
  Layout();
  UpdateScrollRanges(true);
}

// A Win32 scroll bar runs from its minimum to max - page + 1.
static void SetBarRange(QScrollBar* bar, int max, int page) {
  page = std::max(page, 1);
  bar->setRange(0, std::max(0, max - page + 1));
  bar->setPageStep(page);
}

void CMovieTimelineWnd::UpdateScrollRanges(bool redraw) {
  const int framePage = std::max(0, FrameAreaRight() - kNameWidth) / cell_width_;
  const int rowPage = std::max(0, RowAreaBottom() - kRulerHeight) / kRowHeight;
  if (timeline_ == nullptr) {
    SetBarRange(hbar_, 240, framePage);
    SetBarRange(vbar_, 0, rowPage);
  } else {
    const int64_t last = static_cast<int64_t>(timeline_->GetLastFrame(true)) + 240;
    SetBarRange(hbar_, static_cast<int>(std::min<int64_t>(last, INT32_MAX - 1)), framePage);
    SetBarRange(vbar_, timeline_->GetTotalRowCount(), rowPage);
  }
  if (redraw) {
    update();
  }
}

int CMovieTimelineWnd::CurrentGlobalRow() const {
  if (timeline_ == nullptr) return -1;
  const int index = timeline_->GetCurrentLayerIndex();
  if (index < 0 || index >= timeline_->GetLayerCount()) return -1;
  int row = 0;
  for (int i = 0; i < index; ++i) row += timeline_->GetLayer(i)->GetRowCount();
  return row + timeline_->GetLayer(index)->GetSelectedRowOffset();
}

void CMovieTimelineWnd::ScrollToCurrentLayer(bool redraw) {
  const int target = CurrentGlobalRow();
  if (target >= 0) {
    const int p = vbar_->value();
    const int n = vbar_->pageStep();
    if (target >= p + n) SetVPos(target + 1 - n);
    else if (target < p) SetVPos(target);
    if (vbar_->value() != p) PauseDrag(kRowScrollPauseMs);
  }
  if (redraw) update();
}

void CMovieTimelineWnd::ScrollToFrame(int mode, bool useSelected) {
  if (timeline_ == nullptr) return;
  const int target = useSelected ? timeline_->GetSelectedFrame() : timeline_->GetCurrentFrame();
  const int k = std::max(0, FrameAreaRight() - kNameWidth) / cell_width_ - 1;
  const int p = hbar_->value();
  if (p <= target && target <= p + k) return;
  const int leftOfPage = target < k ? 0 : target - k;
  if (target > p + k) SetHPos(mode == 0 ? leftOfPage : target);
  else SetHPos(mode == 0 ? target : leftOfPage);
  if (hbar_->value() != p) PauseDrag(kFrameScrollPauseMs);
}

void CMovieTimelineWnd::PauseDrag(int ms) {
  // Only a drag with the mouse waits; other scrolling goes on at once.
  if (!captured_ || drag_mode_ == 0) return;
  drag_pause_started_.start();
  drag_pause_ms_ = ms;
}

void CMovieTimelineWnd::SetHPos(int pos) {
  if (pos > hbar_->maximum()) hbar_->setMaximum(pos);
  hbar_->setValue(std::max(0, pos));
}

void CMovieTimelineWnd::SetVPos(int pos) { vbar_->setValue(std::max(0, pos)); }

int CMovieTimelineWnd::FrameFromPoint(QPoint p, int* direction) const {
  const int64_t f = static_cast<int64_t>(hbar_->value()) + (p.x() - kNameWidth) / cell_width_;
  if (direction != nullptr) {
    *direction = 0;
    if (rect().contains(p)) {
      if (p.x() < kNameWidth) *direction = -1;
      else if (p.x() >= FrameAreaRight()) *direction = 1;
    }
  }
  return static_cast<int>(std::clamp<int64_t>(f, -1, INT32_MAX));
}

int CMovieTimelineWnd::RulerHit(QPoint p) const {
  if (p.x() < kNameWidth) return kHitRulerName;
  const int frame = FrameFromPoint(p);
  if (timeline_ != nullptr && timeline_->FindLabelAtFrame(frame) >= 0 && p.y() > 10) return kHitRulerLabel;
  return kHitRuler;
}

int CMovieTimelineWnd::HitTest(QPoint p, int* layer, bool select) {
  *layer = -1;
  if (p.y() >= 0 && p.y() < kRulerHeight) return RulerHit(p);
  const RECT area{0, kRulerHeight, FrameAreaRight(), RowAreaBottom()};
  if (!area.Contains(POINT{p.x(), p.y()})) return kHitNone;
  if (timeline_ == nullptr) return kHitBelowRows;
  int top = kRulerHeight - kRowHeight * vbar_->value();
  const int code = timeline_->HitTestRows(p.x(), p.y(), top, hbar_->value(), area, select, *layer);
  return code == 0 ? kHitBelowRows : code;
}

int CMovieTimelineWnd::DropHitTest(QPoint p, int* layer, int* row) const {
  *layer = -1;
  *row = -3;
  if (p.x() < 0 || p.x() >= width()) return 0;
  if (p.y() >= RowAreaBottom()) return 1;
  if (p.y() < kRulerHeight) return -1;
  if (timeline_ == nullptr) return 1;
  int top = kRulerHeight - kRowHeight * vbar_->value();
  for (int i = 0; i < timeline_->GetLayerCount(); ++i) {
    const CLayer& l = *timeline_->GetLayer(i);
    const int rows = l.GetRowCount();
    if (p.y() >= top && p.y() < top + kRowHeight * rows) {
      const int r = (p.y() - top) / kRowHeight;
      *layer = i;
      if (r == 0) *row = CLayer::kMainRow;
      else if (l.HasGuide()) *row = r == 1 ? CLayer::kGuideRow : r - 2;
      else *row = r - 1;
      return 0;
    }
    top += kRowHeight * rows;
  }
  return 1;
}

void CMovieTimelineWnd::GoToFrame(int frame) {
  if (timeline_ == nullptr || frame == timeline_->GetCurrentFrame()) return;
  timeline_->SetCurrentFrame(frame);
  TellView();
}

void CMovieTimelineWnd::TellView() const { MessageCore::Instance().SendToActiveView(UWM_TIMELINE_CHANGED, 0, 0); }

void CMovieTimelineWnd::CompleteEdit() {
  if (timeline_ != nullptr) timeline_->PushUndoSnapshot();
  if (on_modified_) on_modified_();
  emit timelineEdited();
}

// ---------------------------------------------------------------------------
// Painting

void CMovieTimelineWnd::DrawRuler(QPainter& p, const QRect& rect) {
  QtTimelineCanvas dc(p);
  const int top = rect.top();
  const int bottom = top + kRulerHeight;
  const int right = rect.right() + 1;
  dc.FillRect(RECT{0, top, kNameWidth, bottom}, kTimelineWhite);
  dc.Line(0, bottom - 1, kNameWidth, bottom - 1, kTimelineBlack);
  dc.Rectangle(RECT{kNameWidth, top, right + 1, bottom}, kTimelineBlack, kTimelineLightGray);
  if (timeline_ == nullptr) return;
  const int h = hbar_->value();
  auto mark = [&](int frame, COLORREF color) {
    if (frame < h) return;
    const int64_t x = kNameWidth + 1 + static_cast<int64_t>(cell_width_) * (frame - h);
    if (x >= right) return;
    dc.FillRect(RECT{static_cast<int>(x), top + 1, static_cast<int>(x) + cell_width_, bottom}, color);
  };
  mark(timeline_->GetSelectedFrame(), kTimelineGray);
  mark(timeline_->GetCurrentFrame(), kTimelineCurrentFrame);
  p.setPen(Qt::black);
  for (int i = 0;; ++i) {
    const int x = kNameWidth + cell_width_ * i;
    if (x >= right) break;
    const int f = h + i;
    if (f % 5 == 0) {
      dc.Line(x, top, x, bottom, kTimelineBlack);
      p.drawText(QRect(x + 2, top, std::max(0, right - x - 2), kRulerHeight - 2),
                 Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, QString::number(f));
    } else {
      dc.Line(x, top + kRulerHeight * 4 / 5, x, bottom, kTimelineBlack);
    }
  }
  const int32_t count = timeline_->GetFrameCount();
  for (int i = 0; i < timeline_->GetLabelCount(); ++i) {
    const int64_t l = timeline_->GetLabelFrame(i);
    if (l < h) continue;
    const int64_t x = kNameWidth + 1 + static_cast<int64_t>(cell_width_) * (l - h);
    if (x >= right) break;
    dc.KeyMark(RECT{static_cast<int>(x), top + 13, static_cast<int>(x) + 7, bottom},
               l < count ? kLabelInRange : kLabelOutOfRange, l < count ? kLabelInRange : kLabelOutOfRange, false);
  }
}

void CMovieTimelineWnd::paintEvent(QPaintEvent* e) {
  QPainter p(this);
  const QRect area(0, 0, std::max(0, FrameAreaRight()), std::max(0, RowAreaBottom()));
  const QRect dirty = e->rect();
  p.setClipRect(area & dirty);
  p.setFont(font());
  if (dirty.top() < kRulerHeight) DrawRuler(p, area);
  QRect rows = area;
  rows.setTop(kRulerHeight);
  rows &= dirty;
  int y = kRulerHeight - kRowHeight * vbar_->value();
  if (!rows.isEmpty()) {
    p.setClipRect(rows);
    QtTimelineCanvas dc(p);
    // The name column starts at the clip's left edge: keep it at 0.
    const RECT clip{0, rows.top(), area.right() + 1, rows.bottom() + 1};
    if (timeline_ != nullptr) {
      const bool focus = hasFocus();
      const int h = hbar_->value();
      const int n = timeline_->GetLayerCount();
      for (int i = 0; i < n && y < clip.bottom; ++i) {
        y = IsButtonTimeline() ? timeline_->PaintButtonLayerRows(dc, i, y, h, focus, clip)
                               : timeline_->PaintMovieLayerRows(dc, i, y, h, focus, clip);
      }
    }
    if (y < clip.bottom) dc.FillRect(RECT{0, std::max(y, clip.top), clip.right, clip.bottom}, kTimelineLightGray);
  }
  p.setClipping(false);
  // The bands along the scroll bars: the corner and the strip under the buttons.
  p.fillRect(QRect(FrameAreaRight(), RowAreaBottom(), bar_, bar_), ToQColor(kTimelineLightGray));
  p.fillRect(QRect(0, RowAreaBottom(), kHScrollLeft, bar_), ToQColor(kTimelineLightGray));
  UpdateButtons();
}

void CMovieTimelineWnd::UpdateButtons() {
  for (size_t i = 0; i < buttons_.size(); ++i) {
    const uint32_t id = kButtons[i].command;
    const bool on = id == ID_TL_INSERT_ACTION_LAYER || IsCommandEnabled(id);
    if (buttons_[i]->isEnabled() != on) buttons_[i]->setEnabled(on);
  }
}

void CMovieTimelineWnd::focusInEvent(QFocusEvent* e) {
  QWidget::focusInEvent(e);
  update();
}

void CMovieTimelineWnd::focusOutEvent(QFocusEvent* e) {
  QWidget::focusOutEvent(e);
  update();
}

void CMovieTimelineWnd::wheelEvent(QWheelEvent* e) {
  const int d = e->angleDelta().y();
  if (d > 0) vbar_->triggerAction(QAbstractSlider::SliderSingleStepSub);
  else if (d < 0) vbar_->triggerAction(QAbstractSlider::SliderSingleStepAdd);
  e->accept();
}

void CMovieTimelineWnd::EndRename() {
  if (inplace_.IsEditing()) inplace_.EndEdit();
}

// ---------------------------------------------------------------------------
// Mouse

void CMovieTimelineWnd::SelectAt(QPoint pt, bool allowDrag, bool select) {
  setFocus(Qt::MouseFocusReason);
  drag_mode_ = 0;
  if (timeline_ == nullptr) return;
  CTimeline& t = *timeline_;
  int layer = -1;
  const int code = HitTest(pt, &layer, select);
  const int frame = FrameFromPoint(pt);
  const int last = t.GetLastFrame(false);
  const bool button = IsButtonTimeline();
  auto capture = [&](int mode) {
    drag_mode_ = mode;
    if (allowDrag) captured_ = true;
  };
  auto commonEnding = [&](int mode) {
    t.SetSelectedFrame(frame);
    t.SetCurrentLayer(layer);
    ScrollToCurrentLayer(true);
    drag_mode_ = mode;
    // The one key of a button's action layer stays on its state frame.
    const bool fixed = button && mode == kHitMainKey && t.GetLayer(layer)->GetKind() == kActionLayerKind;
    if (allowDrag && !fixed) captured_ = true;
  };
  switch (code) {
    case kHitRulerLabel:
    case kHitRuler:
      if (frame < 0) break;
      if (button) {
        if (frame > last) break;
        GoToFrame(frame);
        t.SetSelectedFrame(t.GetCurrentFrame());
        update();
        capture(code);
        break;
      }
      if (frame <= last) {
        GoToFrame(frame);
        t.SetSelectedFrame(t.GetCurrentFrame());
      } else {
        t.SetSelectedFrame(frame);
      }
      ScrollToCurrentLayer(false);
      update();
      drag_mode_ = code;
      if (allowDrag && (frame <= last || code == kHitRulerLabel)) captured_ = true;
      break;
    case kHitMainName:
    case kHitGuideName:
    case kHitMotionName:
      t.SetCurrentLayer(layer);
      ScrollToCurrentLayer(true);
      if (allowDrag) StartRowDrag(code, layer);
      break;
    case kHitMainBetween:
    case kHitMainOutside:
    case kHitGuideInside:
    case kHitMotionInside:
      t.SetCurrentLayer(layer);
      if (frame >= 0 && frame <= last) GoToFrame(frame);
      capture(code);
      t.SetSelectedFrame(frame);
      ScrollToCurrentLayer(true);
      break;
    case kHitMainKey:
      if (frame < 0 || frame > last) break;
      GoToFrame(frame);
      commonEnding(code);
      break;
    case kHitGuideEnd:
    case kHitMotionStart:
    case kHitMotionEnd:
      if (frame < 0) break;
      if (frame <= last) GoToFrame(frame);
      commonEnding(code);
      break;
    case kHitGuideOutside:
    case kHitMotionOutside:
      t.SetCurrentLayer(layer);
      if (frame >= 0 && frame <= last) GoToFrame(frame);
      t.SetSelectedFrame(frame);
      ScrollToCurrentLayer(true);
      break;
    default:
      break;
  }
}

void CMovieTimelineWnd::mousePressEvent(QMouseEvent* e) {
  tool_tip_.Hide();
  if (e->button() != Qt::LeftButton) {
    QWidget::mousePressEvent(e);
    return;
  }
  EndRename();
  pending_layer_ = -1;
  pending_row_ = -1;
  if (hasFocus() && timeline_ != nullptr) {
    if (const CLayer* l = timeline_->GetCurrentLayer()) {
      pending_layer_ = timeline_->GetCurrentLayerIndex();
      pending_row_ = l->GetSelectedRow();
    }
  }
  captured_ = false;
  SelectAt(e->position().toPoint(), true, true);
  if (captured_ && drag_mode_ != 0) changed_during_drag_ = false;
}

void CMovieTimelineWnd::mouseMoveEvent(QMouseEvent* e) {
  const QPoint pt = e->position().toPoint();
  if (e->buttons() == Qt::NoButton) {
    // Moves over a bottom button reach the window too: there the button's
    // tip applies.
    QString tip = ToolTipTextAt(pt);
    for (QToolButton* b : buttons_) {
      if (b->geometry().contains(pt)) tip = b->toolTip();
    }
    tool_tip_.Track(e->globalPosition().toPoint(), tip);
  } else {
    tool_tip_.Hide();
  }
  if (row_press_ && (e->buttons() & Qt::LeftButton)) {
    CDragSource source(row_press_->pos);
    if (source.OnBeginDrag(pt, static_cast<int>(row_press_->held.elapsed()))) {
      const RowPress press = *row_press_;
      row_press_.reset();
      uint32_t format = kCfMovieMainLayer;
      uint32_t value = static_cast<uint32_t>(press.layer);
      if (press.code == kHitGuideName) {
        format = kCfMovieGuidLayer;
      } else if (press.code == kHitMotionName) {
        format = kCfMovieMotionLayer;
        const int row = timeline_ != nullptr ? timeline_->GetLayer(press.layer)->GetSelectedRow() : 0;
        value = (static_cast<uint32_t>(row) << 16) | (static_cast<uint32_t>(press.layer) & 0xFFFF);
      }
      if (drag_runner_) {
        drag_runner_(format, value);
      } else {
        auto* drag = new QDrag(this);
        auto* mime = new QMimeData;
        mime->setData(QString::fromStdString(MakeClipboardMimeType(format)), RowDragPayload(value));
        drag->setMimeData(mime);
        drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::MoveAction);
      }
    }
    return;
  }
  if (!captured_ || timeline_ == nullptr) return;
  if (drag_pause_ms_ > 0 && drag_pause_started_.isValid()) {
    const qint64 left = drag_pause_ms_ - drag_pause_started_.elapsed();
    if (left > 0) {
      held_move_ = pt;
      if (!drag_pause_timer_.isActive()) drag_pause_timer_.start(static_cast<int>(left));
      return;
    }
  }
  DragTo(pt);
}

void CMovieTimelineWnd::DragTo(QPoint pt) {
  held_move_.reset();
  drag_pause_ms_ = 0;
  if (!captured_ || timeline_ == nullptr) return;
  CTimeline& t = *timeline_;
  int frame = FrameFromPoint(pt);
  if (frame < 0) frame = 0;
  const int sel = t.GetSelectedFrame();
  auto dragEnding = [&] {
    UpdateScrollRanges(false);
    ScrollToFrame(0, true);
    update();
    if (on_modified_) on_modified_();
    changed_during_drag_ = true;
  };
  switch (drag_mode_) {
    case kHitRulerLabel: {
      if (frame == sel) break;
      const int label = t.FindLabelAtFrame(sel);
      if (label >= 0 && t.FindLabelAtFrame(frame) < 0) {
        t.MoveLabel(label, frame);
        t.SetSelectedFrame(frame);
        if (on_modified_) on_modified_();
        changed_during_drag_ = true;
      }
      const int shown = std::min(t.GetSelectedFrame(), t.GetLastFrame(false));
      if (shown != t.GetCurrentFrame()) {
        GoToFrame(shown);
        ScrollToFrame(0, false);
      }
      update();
      break;
    }
    case kHitRuler:
      frame = std::min(frame, t.GetLastFrame(false));
      if (frame != sel) {
        GoToFrame(frame);
        t.SetSelectedFrame(frame);
        ScrollToFrame(0, false);
        update();
      }
      break;
    case kHitMainBetween: {
      if (frame == sel) break;
      const int shift = t.ShiftCurrentLayer(frame - sel);
      if (shift == 0) break;
      t.SetSelectedFrame(sel + shift);
      GoToFrame(std::min(sel + shift, t.GetLastFrame(false)));
      dragEnding();
      break;
    }
    case kHitMainKey:
    case kHitGuideEnd:
    case kHitMotionStart:
    case kHitMotionEnd: {
      const int reached = t.MoveKeyFrame(t.GetCurrentLayerIndex(), sel, frame);
      if (reached == sel) break;
      GoToFrame(std::min(reached, t.GetLastFrame(false)));
      t.SetSelectedFrame(reached);
      dragEnding();
      break;
    }
    case kHitGuideInside:
    case kHitMotionInside: {
      CLayer* layer = t.GetCurrentLayer();
      if (layer == nullptr) break;
      int32_t start = 0;
      int32_t end = 0;
      if (drag_mode_ == kHitGuideInside) {
        start = layer->GetGuide().startFrame;
        end = layer->GetGuide().endFrame;
      } else {
        const int row = layer->GetSelectedRow();
        if (row < 0 || row >= layer->GetMotionRows().GetLayerCount()) break;
        layer->GetMotionRows().GetLayerRange(row, start, end);
      }
      const int delta = std::max(frame - sel, -std::min(start, end));
      if (delta == 0) break;
      const int index = t.GetCurrentLayerIndex();
      t.MoveKeyFrame(index, start, start + delta);
      t.MoveKeyFrame(index, end, end + delta);
      t.SetSelectedFrame(sel + delta);
      GoToFrame(std::min(sel + delta, t.GetLastFrame(false)));
      dragEnding();
      break;
    }
    default:
      break;
  }
}

void CMovieTimelineWnd::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return;
  if (row_press_) {
    row_press_.reset();
    FinishRowPress(e->position().toPoint());
  }
  if (captured_) {
    if (drag_mode_ != 0 && changed_during_drag_ && timeline_ != nullptr) timeline_->PushUndoSnapshot();
    captured_ = false;
  }
  drag_mode_ = 0;
  // A move held during a pause ends with the drag.
  drag_pause_timer_.stop();
  held_move_.reset();
  drag_pause_ms_ = 0;
}

void CMovieTimelineWnd::mouseDoubleClickEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton || timeline_ == nullptr) return;
  const QPoint pt = e->position().toPoint();
  row_press_.reset();
  int layer = -1;
  const int code = HitTest(pt, &layer, false);
  const bool button = IsButtonTimeline();
  switch (code) {
    case kHitRulerLabel:
    case kHitRuler:
      if (!button) OnCommand(ID_TL_ADD_LABEL);
      break;
    case kHitMainName:
    case kHitGuideName:
    case kHitGuideInside:
    case kHitGuideEnd:
    case kHitMotionName:
      OnCommand(ID_TL_PROPERTIES);
      break;
    case kHitMainBetween:
    case kHitMainOutside:
      if (button && layer >= 0 && timeline_->GetLayer(layer)->GetKind() == kActionLayerKind) break;
      OnCommand(ID_TL_INSERT_KEYFRAME);
      break;
    case kHitMainKey:
      OnCommand(ID_TL_KEYFRAME_PROPERTIES);
      break;
    case kHitMotionStart:
    case kHitMotionInside:
    case kHitMotionEnd: {
      int l = -1;
      int row = -3;
      DropHitTest(pt, &l, &row);
      if (l >= 0 && row >= 0 && timeline_->EditMotionRow(handle(), l, row)) {
        TellView();
        update();
        CompleteEdit();
      }
      break;
    }
    default:
      break;
  }
}

void CMovieTimelineWnd::StartRowDrag(int code, int layer) {
  RowPress press;
  press.code = code;
  press.layer = layer;
  press.pos = mapFromGlobal(QCursor::pos());
  press.held.start();
  row_press_ = press;
}

QByteArray CMovieTimelineWnd::RowDragPayload(uint32_t value) {
  const std::array<uint8_t, 4> bytes = MakeDragIndexRecord(value);
  return QByteArray(reinterpret_cast<const char*>(bytes.data()), 4);
}

// A press on a row name that did not become a drag is a click on it.
void CMovieTimelineWnd::FinishRowPress(QPoint p) {
  if (timeline_ == nullptr) return;
  CLayer* layer = timeline_->GetCurrentLayer();
  if (layer == nullptr) return;
  const int row = layer->GetSelectedRow();
  const bool pending = pending_layer_ == timeline_->GetCurrentLayerIndex() && pending_row_ == row;
  if (row == CLayer::kMainRow) {
    if (p.x() >= 16 && p.x() <= 26) {
      OnCommand(layer->IsVisible() ? ID_TL_EDIT_LOCK : ID_TL_SHOW_HIDE);
    } else if (p.x() >= 27 && pending) {
      pending_layer_ = pending_row_ = -1;
      BeginRename();
    }
  } else if (row >= 0 && p.x() >= 32 && pending) {
    pending_layer_ = pending_row_ = -1;
    BeginRename();
  }
}

void CMovieTimelineWnd::BeginRename() { inplace_.BeginEdit(this, handle()); }

// ---------------------------------------------------------------------------
// Tool tips

QString CMovieTimelineWnd::FrameToolTip(int code, int, int f) const {
  switch (code) {
    case kHitRulerLabel: case kHitRuler: case kHitMainBetween: case kHitMainKey: case kHitMainOutside:
    case kHitGuideInside: case kHitGuideEnd: case kHitGuideOutside: case kHitMotionStart: case kHitMotionInside:
    case kHitMotionEnd: case kHitMotionOutside:
      break;
    default:
      return QString();
  }
  if (f == -1 || timeline_ == nullptr) return QString();
  const int n = timeline_->GetFrameCount();
  const int label = timeline_->FindLabelAtFrame(f);
  if (label >= 0) {
    const QString name = QString::fromStdString(Cp932ToUtf8(timeline_->GetLabelName(label)));
    return (f < n ? QStringLiteral("ラベル：%1\nフレーム：%2") : QStringLiteral("ラベル(範囲外)：%1\nフレーム：%2"))
        .arg(name)
        .arg(f);
  }
  return (f < n ? QStringLiteral("フレーム %1") : QStringLiteral("フレーム(範囲外) %1")).arg(f);
}

QString CMovieTimelineWnd::ToolTipTextAt(QPoint p) {
  if (!rect().contains(p)) return QString();
  int layer = -1;
  const int code = HitTest(p, &layer, false);
  return FrameToolTip(code, layer, FrameFromPoint(p));
}

bool CMovieTimelineWnd::event(QEvent* e) {
  // The window's own tip follows the pointer (mouseMoveEvent); Qt's late
  // one would show a second tip.
  if (e->type() == QEvent::ToolTip) return true;
  if (e->type() == QEvent::Hide || e->type() == QEvent::WindowDeactivate) tool_tip_.Hide();
  return QWidget::event(e);
}

bool CMovieTimelineWnd::eventFilter(QObject* watched, QEvent* e) {
  auto* button = qobject_cast<QToolButton*>(watched);
  if (button == nullptr || std::find(buttons_.begin(), buttons_.end(), button) == buttons_.end()) {
    return QWidget::eventFilter(watched, e);
  }
  switch (e->type()) {
    case QEvent::Enter:
      tool_tip_.Track(static_cast<QEnterEvent*>(e)->globalPosition().toPoint(), button->toolTip());
      return false;
    case QEvent::Leave:
    case QEvent::MouseButtonPress: tool_tip_.Hide(); return false;
    case QEvent::ToolTip: return true;
    default: return false;
  }
}

void CMovieTimelineWnd::leaveEvent(QEvent* e) {
  tool_tip_.Hide();
  QWidget::leaveEvent(e);
}

// ---------------------------------------------------------------------------
// Context menu and keys

std::unique_ptr<QMenu> CMovieTimelineWnd::CreateContextMenu(QPoint p) {
  if (timeline_ == nullptr) return nullptr;
  int layer = -1;
  const int code = HitTest(p, &layer, false);
  SelectAt(p, false, true);
  int popup = -1;
  switch (code) {
    case kHitRulerLabel: case kHitRuler: popup = IsButtonTimeline() ? -1 : kPopupRuler; break;
    case kHitBelowRows: popup = kPopupInvalid; break;
    case kHitMainName: popup = kPopupMainLayerName; break;
    case kHitMainBetween: case kHitMainOutside: popup = kPopupMainFrame; break;
    case kHitMainKey: popup = kPopupMainKeyframe; break;
    case kHitGuideName: case kHitGuideInside: case kHitGuideEnd: case kHitGuideOutside:
      popup = kPopupGuideLayerName;
      break;
    case kHitMotionName: case kHitMotionStart: case kHitMotionInside: case kHitMotionEnd: case kHitMotionOutside:
      popup = kPopupMotionLayerName;
      break;
    default: break;
  }
  if (popup < 0) return nullptr;
  auto menu = std::make_unique<QMenu>(this);
  auto add = [&](QMenu* m, uint32_t id, const char* text) {
    QAction* a = m->addAction(QString::fromUtf8(text));
    a->setData(static_cast<uint>(id));
    const QString dynamic = CommandText(id);
    if (!dynamic.isEmpty()) a->setText(dynamic);
    a->setEnabled(IsCommandEnabled(id));
    connect(a, &QAction::triggered, this, [this, id] { OnCommand(id); });
  };
  auto insertMenu = [&](bool withGuide) {
    QMenu* sub = menu->addMenu(QStringLiteral("挿入"));
    if (withGuide) {
      add(sub, ID_TL_INSERT_GUIDE, "モーションガイドの挿入");
      sub->addSeparator();
    }
    add(sub, ID_TL_NEW_POSE_ROW, "ポーズを挿入(&P)");
    add(sub, ID_TL_NEW_MOTION_ROW, "モーションを挿入(&M)");
    add(sub, ID_TL_NEW_LAYERED_ROW, "レイヤードモーションを挿入(&L)");
    return sub;
  };
  switch (popup) {
    case kPopupMainFrame:
      add(menu.get(), ID_TL_COPY_FRAME, "フレームのコピー(&C)");
      add(menu.get(), ID_TL_PASTE_FRAME, "フレームの貼り付け(&P)");
      add(menu.get(), ID_TL_INSERT_KEYFRAME, "キーフレームの挿入");
      break;
    case kPopupMainKeyframe:
      add(menu.get(), ID_TL_COPY_FRAME, "フレームのコピー(&C)");
      add(menu.get(), ID_TL_PASTE_FRAME, "フレームの貼り付け(&P)");
      add(menu.get(), ID_TL_DELETE_KEYFRAME, "キーフレームの削除");
      menu->addSeparator();
      add(menu.get(), ID_TL_KEYFRAME_PROPERTIES, "プロパティー(&R)");
      break;
    case kPopupMainLayerName:
      add(menu.get(), ID_TL_COPY, "コピー(&C)");
      add(menu.get(), ID_TL_PASTE, "貼り付け(&P)");
      add(menu.get(), ID_TL_DELETE, "削除");
      menu->addSeparator();
      add(menu.get(), ID_TL_SHOW_HIDE, "表示");
      add(menu.get(), ID_TL_EDIT_LOCK, "編集ロック");
      add(menu.get(), ID_TL_RENAME, "名前の変更");
      add(menu.get(), ID_TL_PROPERTIES, "プロパティー(&R)");
      menu->addSeparator();
      insertMenu(true)->setEnabled(IsCommandEnabled(ID_TL_INSERT_GUIDE) || IsCommandEnabled(ID_TL_NEW_POSE_ROW));
      add(menu.get(), ID_TL_SWITCH_CHARACTER, "キャラクターの切り替え");
      break;
    case kPopupGuideLayerName:
      add(menu.get(), ID_TL_COPY, "コピー(&C)");
      add(menu.get(), ID_TL_PASTE, "貼り付け(&P)");
      add(menu.get(), ID_TL_DELETE, "モーションガイドの削除");
      menu->addSeparator();
      add(menu.get(), ID_TL_PROPERTIES, "プロパティー(&R)");
      menu->addSeparator();
      insertMenu(false)->setEnabled(IsCommandEnabled(ID_TL_NEW_POSE_ROW));
      break;
    case kPopupMotionLayerName:
      add(menu.get(), ID_TL_COPY, "コピー(&C)");
      add(menu.get(), ID_TL_PASTE, "貼り付け(&P)");
      add(menu.get(), ID_TL_DELETE, "削除");
      menu->addSeparator();
      add(menu.get(), ID_TL_RENAME, "名前の変更");
      add(menu.get(), ID_TL_EDIT_MOTION_ROW, "モーションの編集");
      add(menu.get(), ID_TL_PROPERTIES, "プロパティー(&R)");
      menu->addSeparator();
      insertMenu(true)->setEnabled(IsCommandEnabled(ID_TL_INSERT_GUIDE) || IsCommandEnabled(ID_TL_NEW_POSE_ROW));
      break;
    case kPopupInvalid:
      add(menu.get(), ID_TL_PASTE, "貼り付け(&P)");
      add(menu.get(), ID_TL_INSERT_ACTION_LAYER, "アクションレイヤーの挿入(&A)");
      break;
    case kPopupRuler:
      add(menu.get(), ID_TL_ADD_LABEL, "フレームラベルの追加");
      add(menu.get(), ID_TL_DELETE_LABEL, "フレームラベルの削除");
      break;
    default:
      break;
  }
  SetMenuStatusTexts(menu.get());
  return menu;
}

void CMovieTimelineWnd::ShowContextMenu(QPoint local, QPoint global) {
  std::unique_ptr<QMenu> menu = CreateContextMenu(local);
  if (menu) menu->exec(global);
}

void CMovieTimelineWnd::contextMenuEvent(QContextMenuEvent* e) {
  QPoint local = e->pos();
  if (e->reason() == QContextMenuEvent::Keyboard && timeline_ != nullptr) {
    // From the keyboard the menu opens on the selected cell.
    const int row = std::max(0, CurrentGlobalRow());
    const int frame = std::max(0, timeline_->GetSelectedFrame());
    local = QPoint(kNameWidth + cell_width_ * (frame - first_frame()) + cell_width_ / 2,
                   kRulerHeight + kRowHeight * (row - first_row()) + kRowHeight / 2);
    if (!QRect(0, kRulerHeight, FrameAreaRight(), RowAreaBottom() - kRulerHeight).contains(local)) {
      local = QPoint(kNameWidth / 2, kRulerHeight + kRowHeight * (row - first_row()) + kRowHeight / 2);
    }
  }
  ShowContextMenu(local, mapToGlobal(local));
}

void CMovieTimelineWnd::keyPressEvent(QKeyEvent* e) {
  if (timeline_ == nullptr) {
    QWidget::keyPressEvent(e);
    return;
  }
  CTimeline& t = *timeline_;
  const bool ctrl = (e->modifiers() & Qt::ControlModifier) != 0;
  switch (e->key()) {
    case Qt::Key_Delete: OnCommand(ID_TL_DELETE); return;
    case Qt::Key_F2: OnCommand(ID_TL_RENAME); return;
    case Qt::Key_Return:
    case Qt::Key_Enter: OnCommand(ID_TL_PROPERTIES); return;
    case Qt::Key_F6: OnCommand(ID_TL_INSERT_KEYFRAME); return;
    case Qt::Key_C:
      if (ctrl) {
        OnCommand(ID_TL_COPY);
        return;
      }
      break;
    case Qt::Key_V:
      if (ctrl) {
        if (IsCommandEnabled(ID_TL_PASTE)) OnCommand(ID_TL_PASTE);
        return;
      }
      break;
    case Qt::Key_Left:
    case Qt::Key_Right: {
      // The selected frame steps; the stage follows within the frames.
      const int sel = std::max(0, t.GetSelectedFrame() + (e->key() == Qt::Key_Left ? -1 : 1));
      t.SetSelectedFrame(sel);
      if (sel <= t.GetLastFrame(false)) GoToFrame(sel);
      ScrollToFrame(0, true);
      update();
      return;
    }
    case Qt::Key_Up:
    case Qt::Key_Down: {
      const int row = CurrentGlobalRow() + (e->key() == Qt::Key_Up ? -1 : 1);
      if (t.GetLayerCount() > 0) {
        t.SelectRow(std::max(0, row));
        ScrollToCurrentLayer(true);
      }
      return;
    }
    default:
      break;
  }
  QWidget::keyPressEvent(e);
}

}  // namespace morva
