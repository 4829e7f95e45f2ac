#include "ui/timeline/movie_timeline_bar.h"

#include <QVBoxLayout>

#include "model/timeline.h"
#include "ui/timeline/button_timeline_wnd.h"
#include "ui/timeline/movie_timeline_wnd.h"

namespace morva {

CMovieTimelineBar::CMovieTimelineBar(QWidget* parent) : CMovieTimelineBar(new CMovieTimelineWnd, parent) {
  setWindowTitle(QStringLiteral("ムービータイムライン"));
}

CMovieTimelineBar::CMovieTimelineBar(CMovieTimelineWnd* wnd, QWidget* parent) : QWidget(parent), wnd_(wnd) {
  Init();
}

void CMovieTimelineBar::Init() {
  handle_ = MessageCore::Instance().Register(this);
  wnd_->setParent(this);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(wnd_);
  setMinimumSize(260, 38);
  setFocusProxy(wnd_);
}

CMovieTimelineBar::~CMovieTimelineBar() { MessageCore::Instance().Unregister(handle_); }

void CMovieTimelineBar::SetTimeline(CTimeline* timeline) {
  timeline_ = timeline;
  wnd_->SetTimeline(timeline);
  wnd_->UpdateScrollRanges(false);
  wnd_->ScrollToCurrentLayer(false);
  wnd_->ScrollToFrame(0, false);
  wnd_->update();
}

LRESULT CMovieTimelineBar::OnMessage(uint32_t msg, WPARAM w, LPARAM l) {
  switch (msg) {
    case UWM_REFRESH_TIMELINE_LAYERS:
      wnd_->UpdateScrollRanges(true);
      return 1;
    case UWM_REFRESH_TIMELINE_FRAMES:
      wnd_->ScrollToFrame(static_cast<int>(w), l != 0);
      wnd_->update();
      return 1;
    case UWM_SCROLL_TO_CURRENT_LAYER:
      wnd_->ScrollToCurrentLayer(w != 0);
      return 1;
    case UWM_NEW_DOCUMENT: {
      // The old timelines are gone; take the new edit target when it is ours.
      auto* target = reinterpret_cast<CTimeline*>(MessageCore::Instance().SendToMainFrame(UWM_GET_CURRENT_TIMELINE, 1, 0));
      const bool button = target != nullptr && target->GetOwnerKind() == CTimeline::kOwnerButton;
      SetTimeline(button == wnd_->IsButtonTimeline() ? target : nullptr);
      return 1;
    }
    default:
      return 0;
  }
}

CButtonTimelineBar::CButtonTimelineBar(QWidget* parent) : CMovieTimelineBar(new CButtonTimelineWnd, parent) {
  setWindowTitle(QStringLiteral("ボタン"));
}

}  // namespace morva
