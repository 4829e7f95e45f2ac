#include "editors/dialogs/marked_slider.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QStylePainter>

namespace morva {

MarkedSlider::MarkedSlider(QWidget* parent) : QSlider(Qt::Horizontal, parent) {
  // The style keeps room for marks below the groove; the marks are ours.
  setTickPosition(QSlider::TicksBelow);
}

void MarkedSlider::SetMarks(std::vector<int> values) {
  marks_ = std::move(values);
  update();
}

int MarkedSlider::MarkX(int value) const {
  QStyleOptionSlider opt;
  initStyleOption(&opt);
  const QRect handle = style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderHandle, this);
  const QRect groove = style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderGroove, this);
  const int span = groove.width() - handle.width();
  return groove.x() + QStyle::sliderPositionFromValue(minimum(), maximum(), value, span, opt.upsideDown) +
         handle.width() / 2;
}

void MarkedSlider::paintEvent(QPaintEvent*) {
  QStylePainter painter(this);
  QStyleOptionSlider opt;
  initStyleOption(&opt);
  opt.subControls = QStyle::SC_SliderGroove | QStyle::SC_SliderHandle;
  painter.drawComplexControl(QStyle::CC_Slider, opt);
  const QRect handle = style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderHandle, this);
  painter.setPen(palette().color(QPalette::WindowText));
  const int top = handle.bottom() + 2;
  const int bottom = std::max(top + 2, height() - 2);
  for (int value : marks_) {
    const int x = MarkX(value);
    painter.drawLine(x, top, x, bottom);
  }
}

}  // namespace morva
