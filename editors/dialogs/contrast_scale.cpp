#include "editors/dialogs/contrast_scale.h"

#include <QEvent>
#include <QLabel>

#include <algorithm>

#include "editors/dialogs/marked_slider.h"

namespace morva {

namespace {

// Room between the divider and the texts either side of it.
constexpr int kGap = 4;

}  // namespace

ContrastScale::ContrastScale(MarkedSlider* slider, QWidget* parent) : QWidget(parent), slider_(slider) {
  invert_ = new QLabel(QStringLiteral("＋　ネガ反転強度　－"), this);
  divider_ = new QLabel(QStringLiteral("||"), this);
  divider_->setAlignment(Qt::AlignCenter);
  contrast_ = new QLabel(QStringLiteral("－　コントラスト　＋"), this);
  for (QLabel* label : {invert_, divider_, contrast_}) label->setAccessibleName(label->text());
  setAccessibleName(invert_->text() + QStringLiteral("　") + divider_->text() + QStringLiteral("　") +
                    contrast_->text());
  slider_->installEventFilter(this);
}

QSize ContrastScale::sizeHint() const {
  int height = 0;
  for (QLabel* label : {invert_, divider_, contrast_}) height = std::max(height, label->sizeHint().height());
  return {invert_->sizeHint().width() + divider_->sizeHint().width() + contrast_->sizeHint().width() + 4 * kGap,
          height};
}

QSize ContrastScale::minimumSizeHint() const { return {0, sizeHint().height()}; }

bool ContrastScale::eventFilter(QObject* watched, QEvent* event) {
  if (watched == slider_ && (event->type() == QEvent::Resize || event->type() == QEvent::Move)) Place();
  return QWidget::eventFilter(watched, event);
}

void ContrastScale::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  Place();
}

void ContrastScale::Place() {
  // The slider and the scale share their window, whatever lies between.
  const QWidget* top = window();
  const int zero = mapFrom(top, slider_->mapTo(top, QPoint(slider_->MarkX(0), 0))).x();
  for (QLabel* label : {invert_, divider_, contrast_}) label->resize(label->sizeHint().width(), height());
  divider_->move(zero - divider_->width() / 2, 0);
  invert_->move(divider_->x() - kGap - invert_->width(), 0);
  contrast_->move(divider_->x() + divider_->width() + kGap, 0);
}

}  // namespace morva
