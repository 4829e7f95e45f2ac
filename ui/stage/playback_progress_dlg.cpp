#include "ui/stage/playback_progress_dlg.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>

namespace morva {

namespace {

constexpr const char* kPauseText = "一時停止";
constexpr const char* kResumeText = "再生";

// The room a window manager's frame and title bar add around a dialog,
// which is not known before the dialog is first shown.
constexpr int kFrameSide = 8;
constexpr int kFrameTitle = 32;
// The gap left between the dialog and what it keeps clear.
constexpr int kGap = 8;

}  // namespace

QPoint PlaceBeside(const QSize& size, const QRect& keep_clear, const QRect& screen) {
  const int w = size.width(), h = size.height();
  auto clamp_x = [&](int x) { return std::max(screen.left(), std::min(x, screen.right() + 1 - w)); };
  auto clamp_y = [&](int y) { return std::max(screen.top(), std::min(y, screen.bottom() + 1 - h)); };
  const int mid_x = keep_clear.center().x() - w / 2, mid_y = keep_clear.center().y() - h / 2;
  const QPoint candidates[] = {
      {clamp_x(keep_clear.right() + 1 + kGap), clamp_y(mid_y)},
      {clamp_x(keep_clear.left() - kGap - w), clamp_y(mid_y)},
      {clamp_x(mid_x), clamp_y(keep_clear.bottom() + 1 + kGap)},
      {clamp_x(mid_x), clamp_y(keep_clear.top() - kGap - h)},
  };
  QPoint best = candidates[0];
  long long least = -1;
  for (const QPoint& at : candidates) {
    const QRect hidden = QRect(at, size).intersected(keep_clear);
    const long long area = hidden.isEmpty() ? 0 : static_cast<long long>(hidden.width()) * hidden.height();
    if (least < 0 || area < least) {
      least = area;
      best = at;
    }
    if (area == 0) break;
  }
  return best;
}

CPlaybackProgressDlg::CPlaybackProgressDlg(const QString& title) : QDialog(nullptr) {
  setWindowTitle(title.isEmpty() ? QString::fromUtf8(kPlaybackDefaultTitle) : title);
  setModal(false);
  bar_ = new QProgressBar(this);
  bar_->setRange(0, 100);
  bar_->setTextVisible(false);
  percent_ = new QLabel(this);
  // Playback shows no progress: the bar and its percent are kept for the
  // callers' reports but stay hidden.
  bar_->hide();
  percent_->hide();
  hint_ = new QLabel(QStringLiteral("中止ボタンをクリックすると閉じます。"), this);
  abort_ = new QPushButton(QStringLiteral("中止"), this);
  pause_ = new QPushButton(QString::fromUtf8(kPauseText), this);
  step_ = new QPushButton(QStringLiteral("コマ送り"), this);
  // A frame step means something only while paused.
  step_->setEnabled(false);
  for (QPushButton* b : {abort_, pause_, step_}) b->setAccessibleName(b->text());
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(abort_);
  buttons->addWidget(pause_);
  buttons->addWidget(step_);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(hint_);
  layout->addLayout(buttons);
  connect(abort_, &QPushButton::clicked, this, [this] { Abort(); });
  connect(pause_, &QPushButton::clicked, this, [this] { TogglePause(); });
  connect(step_, &QPushButton::clicked, this, [this] { StepFrame(); });
  SetPos(0);
}

CPlaybackProgressDlg::~CPlaybackProgressDlg() { DestroyWindow(); }

bool CPlaybackProgressDlg::CreateModeless(QWidget* owner, const QWidget* playing) {
  if (owner == nullptr) return false;
  QWidget* window = owner_lock_.Lock(owner);
  // A window of its own, so the disabled owner does not disable it.
  setParent(window, Qt::Dialog);
  setEnabled(true);
  if (playing != nullptr && playing->isVisible()) {
    adjustSize();
    const QRect visible = playing->visibleRegion().boundingRect();
    const QRect keep_clear(playing->mapToGlobal(visible.topLeft()), visible.size());
    const QScreen* screen = playing->screen() != nullptr ? playing->screen() : QGuiApplication::primaryScreen();
    if (!keep_clear.isEmpty() && screen != nullptr) {
      const QSize framed = size() + QSize(2 * kFrameSide, kFrameTitle + kFrameSide);
      move(PlaceBeside(framed, keep_clear, screen->availableGeometry()));
    }
  }
  show();
  // The box takes the keyboard as it opens, so Escape stops at once,
  // whatever held the keyboard in the window it has just disabled.
  abort_->setFocus(Qt::ActiveWindowFocusReason);
  raise();
  activateWindow();
  return true;
}

void CPlaybackProgressDlg::DestroyWindow() {
  owner_lock_.Release();
  hide();
}

// Escape and the window's close button abort; the dialog stays until its
// owner ends playback.
void CPlaybackProgressDlg::reject() { Abort(); }

bool CPlaybackProgressDlg::CheckCancel() {
  const bool cancelled = cancelled_;
  cancelled_ = false;
  return cancelled;
}

bool CPlaybackProgressDlg::IsPaused() {
  if (paused_ && steps_ > 0) {
    --steps_;
    return false;
  }
  return paused_;
}

void CPlaybackProgressDlg::TogglePause() {
  paused_ = !paused_;
  steps_ = 0;
  pause_->setText(QString::fromUtf8(paused_ ? kResumeText : kPauseText));
  pause_->setAccessibleName(pause_->text());
  step_->setEnabled(paused_);
}

void CPlaybackProgressDlg::StepFrame() {
  if (!paused_) return;
  ++steps_;
}

QString CPlaybackProgressDlg::percent_text() const { return percent_->text(); }

int CPlaybackProgressDlg::SetPos(int pos) {
  const int old = pos_;
  pos_ = std::clamp(pos, 0, 100);
  bar_->setValue(pos_);
  const QString text = QStringLiteral("%1%").arg(pos_);
  if (percent_->text() != text) percent_->setText(text);
  return old;
}

}  // namespace morva
