#pragma once
// The tool tip of a timeline window and its bottom buttons. Qt's own tips
// wake up after 700 ms, stay up for a time that grows with the text and are
// as wide as the text; the timelines show theirs after the pointer has
// rested 200 ms, take them down after a fixed time and break lines at 600
// pixels, so they keep a tip window of their own.

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <QTimer>

class QLabel;
class QWidget;

namespace morva {

class CTimelineToolTip : public QObject {
 public:
  static constexpr int kInitialDelayMs = 200;  // rest before a tip shows
  static constexpr int kMaxWidth = 600;        // lines break at this width
  static constexpr int kMovieAutoPopMs = 3000;
  static constexpr int kButtonAutoPopMs = 4000;

  explicit CTimelineToolTip(QWidget* owner, int auto_pop_ms = kMovieAutoPopMs);
  ~CTimelineToolTip() override;

  void SetAutoPopMs(int ms) { auto_pop_ms_ = ms; }
  int auto_pop_ms() const { return auto_pop_ms_; }

  // The pointer is at `global` and the tip for that place is `text` (empty:
  // none). A shown tip takes a new text at once; otherwise the tip shows
  // once the pointer has rested there.
  void Track(QPoint global, const QString& text);
  // Takes the tip down and forgets a tip that was about to show.
  void Hide();

  bool IsShown() const;
  QString text() const;
  // The tip window (created on first use); null before.
  QLabel* label() const;

 private:
  void Show();
  void Place();
  void EnsureLabel();

  QWidget* owner_;
  int auto_pop_ms_;
  QPointer<QLabel> label_;
  QTimer show_timer_;
  QTimer pop_timer_;
  QPoint pos_;
  QString pending_;
};

}  // namespace morva
