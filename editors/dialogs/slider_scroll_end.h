#pragma once
// The end of one scroll of a slider, whatever moved it: a drag let go, a
// click (or a held press) in the groove released, an arrow, Page, Home or
// End key released, a turn of the wheel. Qt reports only the drag's end
// (sliderReleased); a player that takes its position at the end of a scroll
// needs every one of them, or it plays from an old position.

#include <QObject>

#include <functional>

class QSlider;

namespace morva {

class SliderScrollEnd : public QObject {
 public:
  // `stepped` runs for every step that is not a drag (the slider is about to
  // take the step's value); `ended` runs once the scroll is over, with the
  // slider at its final value. Both may be empty. The watcher is a child of
  // the slider.
  SliderScrollEnd(QSlider* slider, std::function<void()> ended, std::function<void()> stepped = {});

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void OnAction(int action);
  void End();

  QSlider* slider_;
  std::function<void()> ended_;
  std::function<void()> stepped_;
  // A step was taken whose scroll has not ended yet.
  bool pending_ = false;
  bool mouse_held_ = false;
  bool key_held_ = false;
  // The event being handled is a wheel turn (it may come with a key held).
  bool in_wheel_ = false;
};

}  // namespace morva
