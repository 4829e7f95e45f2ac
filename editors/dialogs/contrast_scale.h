#pragma once
// The scale over the contrast sliders: "＋　ネガ反転強度　－" to the left of
// a divider "||" and "－　コントラスト　＋" to its right. The divider stands
// over the sliders' 0 mark, where inversion turns into contrast, wherever
// the layout puts the slider.

#include <QWidget>

class QLabel;

namespace morva {

class MarkedSlider;

class ContrastScale : public QWidget {
 public:
  // `slider` is one of the sliders below the scale, in the same window.
  ContrastScale(MarkedSlider* slider, QWidget* parent = nullptr);

  QLabel* invert_label() const { return invert_; }
  QLabel* divider() const { return divider_; }
  QLabel* contrast_label() const { return contrast_; }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void Place();

  MarkedSlider* slider_;
  QLabel* invert_;
  QLabel* divider_;
  QLabel* contrast_;
};

}  // namespace morva
