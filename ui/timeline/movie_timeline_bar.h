#pragma once
// The panels that hold the timeline windows in the main frame's docks: the
// movie timeline (scenes and sprites) and the button timeline. A panel binds
// its window to the timeline the main frame makes the edit target, keeps it
// filling the panel, and passes the refresh requests of the main frame, the
// stage and the window on to it.

#include <QWidget>

#include "platform/messages.h"

namespace morva {

class CButtonTimelineWnd;
class CMovieTimelineWnd;
class CTimeline;

inline constexpr int kMovieTimelineHelpContext = 42;

class CMovieTimelineBar : public QWidget, public IMessageTarget {
  Q_OBJECT

 public:
  explicit CMovieTimelineBar(QWidget* parent = nullptr);
  ~CMovieTimelineBar() override;

  void SetTimeline(CTimeline* timeline);
  CTimeline* timeline() const { return timeline_; }
  CMovieTimelineWnd* window() const { return wnd_; }

  LRESULT OnMessage(uint32_t msg, WPARAM w, LPARAM l) override;
  MsgHandle handle() const { return handle_; }

 protected:
  CMovieTimelineBar(CMovieTimelineWnd* wnd, QWidget* parent);

 private:
  void Init();

  CMovieTimelineWnd* wnd_ = nullptr;
  CTimeline* timeline_ = nullptr;
  MsgHandle handle_ = 0;
};

class CButtonTimelineBar : public CMovieTimelineBar {
  Q_OBJECT

 public:
  explicit CButtonTimelineBar(QWidget* parent = nullptr);
};

}  // namespace morva
