#include "editors/dialogs/slider_scroll_end.h"

#include <QEvent>
#include <QKeyEvent>
#include <QSlider>
#include <QTimer>

namespace morva {

SliderScrollEnd::SliderScrollEnd(QSlider* slider, std::function<void()> ended, std::function<void()> stepped)
    : QObject(slider), slider_(slider), ended_(std::move(ended)), stepped_(std::move(stepped)) {
  slider->installEventFilter(this);
  connect(slider, &QAbstractSlider::actionTriggered, this, &SliderScrollEnd::OnAction);
  // A drag ends its scroll even when it moved nothing.
  connect(slider, &QAbstractSlider::sliderReleased, this, [this] {
    pending_ = true;
    End();
  });
}

void SliderScrollEnd::OnAction(int action) {
  // A drag is followed by sliderMoved and ends with sliderReleased.
  if (action == QAbstractSlider::SliderMove && slider_->isSliderDown()) return;
  pending_ = true;
  if (stepped_) stepped_();
  // A wheel turn has no release to wait for; the slider takes the step's
  // value only after this signal, so the end comes once it has.
  if (in_wheel_ || (!mouse_held_ && !key_held_)) QTimer::singleShot(0, this, &SliderScrollEnd::End);
}

void SliderScrollEnd::End() {
  if (!pending_) return;
  pending_ = false;
  if (ended_) ended_();
}

bool SliderScrollEnd::eventFilter(QObject* watched, QEvent* event) {
  if (watched != slider_) return false;
  in_wheel_ = event->type() == QEvent::Wheel;
  switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: mouse_held_ = true; break;
    case QEvent::MouseButtonRelease:
      mouse_held_ = false;
      // A press that took the handle ends with sliderReleased instead.
      if (!slider_->isSliderDown()) End();
      break;
    case QEvent::ContextMenu:
      // The menu takes the button's release.
      mouse_held_ = false;
      break;
    case QEvent::KeyPress: key_held_ = true; break;
    case QEvent::KeyRelease:
      if (!static_cast<QKeyEvent*>(event)->isAutoRepeat()) {
        key_held_ = false;
        End();
      }
      break;
    case QEvent::FocusOut:
      // A key let go elsewhere never reaches the slider.
      key_held_ = false;
      if (!mouse_held_) End();
      break;
    default: break;
  }
  return false;
}

}  // namespace morva
