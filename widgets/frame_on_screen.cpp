/*
 * Fits a window's outer frame into its screen's available geometry by resizing and moving the
 * window by the difference. Separately, an event filter owned by the native window runs a callback
 * at the first exposure and then deletes itself. Callers join the two by fitting the frame inside
 * that callback.
 */
#include "widgets/frame_on_screen.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <utility>

#include "platform/geometry.h"

namespace morva {

namespace {

// The screen under the frame's centre comes first, then the widget's own, then the primary; with
// none, the empty rectangle makes KeepFrameOnFreeArea do nothing.
QRect FreeAreaOf(const QWidget* widget) {
  const QScreen* screen = QGuiApplication::screenAt(widget->frameGeometry().center());
  if (screen == nullptr) screen = widget->screen();
  if (screen == nullptr) screen = QGuiApplication::primaryScreen();
  return screen != nullptr ? screen->availableGeometry() : QRect();
}

// Watches the window's native window for its first exposure, then goes.
class FirstExposureWatch : public QObject {
 public:
  FirstExposureWatch(QWindow* window, std::function<void()> then)
      : QObject(window), window_(window), then_(std::move(then)) {
    window->installEventFilter(this);
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == window_ && event->type() == QEvent::Expose && window_->isExposed() && then_) {
      window_->removeEventFilter(this);
      // Emptying then_ before the call keeps an exposure during the callback from running it
      // twice; deleteLater is used because this object's eventFilter is still executing.
      const std::function<void()> then = std::exchange(then_, nullptr);
      deleteLater();
      then();
    }
    return false;
  }

 private:
  QWindow* window_;
  std::function<void()> then_;
};

}  // namespace

QRect FrameOnArea(const QRect& frame, const QRect& area) {
  const int width = std::min(frame.width(), area.width());
  const int height = std::min(frame.height(), area.height());
  return QRect(KeepOnArea(frame.x(), width, area.x(), area.width()),
               KeepOnArea(frame.y(), height, area.y(), area.height()), width, height);
}

void KeepFrameOnFreeArea(QWidget* window, bool may_shrink) {
  const QRect area = FreeAreaOf(window);
  if (area.isEmpty()) return;
  const QRect frame = window->frameGeometry();
  const QRect place =
      may_shrink ? FrameOnArea(frame, area)
                 : QRect(KeepOnArea(frame.x(), frame.width(), area.x(), area.width()),
                         KeepOnArea(frame.y(), frame.height(), area.y(), area.height()), frame.width(), frame.height());
  if (place.size() != frame.size()) {
    // resize() takes the size without the frame, so only the excess comes off: a frame 1000 wide
    // on an 800 wide area narrows the window by 200.
    window->resize(window->width() - (frame.width() - place.width()),
                   window->height() - (frame.height() - place.height()));
  }
  if (place.topLeft() != frame.topLeft()) window->move(place.topLeft());
}

void WhenFirstExposed(QWidget* window, std::function<void()> then) {
  window->winId();  // makes the native window, which the exposure is told to
  if (QWindow* handle = window->windowHandle()) new FirstExposureWatch(handle, std::move(then));
}

}  // namespace morva
