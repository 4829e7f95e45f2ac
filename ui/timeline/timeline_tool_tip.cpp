#include "ui/timeline/timeline_tool_tip.h"

#include <QFontMetrics>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QStringList>
#include <QTextLayout>
#include <QToolTip>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace morva {

namespace {

constexpr int kMargin = 2;
// The tip stands under the pointer's arrow, as a desktop tip does.
constexpr QPoint kBelowPointer(2, 20);

// The tip window. A line that reaches the width limit breaks at a space
// when it has one and anywhere otherwise, so a long word or a name without
// blanks shows whole instead of being cut at the edge (a plain label breaks
// only at spaces and ideographs).
class TipLabel : public QLabel {
 public:
  using QLabel::QLabel;

  int heightForWidth(int width) const override {
    const int chrome = 2 * (margin() + frameWidth());
    return LayOut(nullptr, QPointF(), width - chrome) + chrome;
  }

 protected:
  void paintEvent(QPaintEvent* event) override {
    QFrame::paintEvent(event);
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::ToolTipText));
    const QRect inside = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    LayOut(&painter, inside.topLeft(), inside.width());
  }

 private:
  // Lays the text out in `width` pixels, draws it at `origin` when a painter
  // is given, and returns the height it takes.
  int LayOut(QPainter* painter, QPointF origin, int width) const {
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    qreal y = 0;
    for (const QString& paragraph : text().split(QLatin1Char('\n'))) {
      QTextLayout layout(paragraph, font(), const_cast<TipLabel*>(this));
      layout.setTextOption(option);
      layout.beginLayout();
      for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(std::max(1, width));
        line.setPosition(QPointF(0, y));
        y += line.height();
      }
      layout.endLayout();
      if (painter != nullptr) layout.draw(painter, origin);
    }
    return static_cast<int>(std::ceil(y));
  }
};

}  // namespace

CTimelineToolTip::CTimelineToolTip(QWidget* owner, int auto_pop_ms) : owner_(owner), auto_pop_ms_(auto_pop_ms) {
  show_timer_.setSingleShot(true);
  pop_timer_.setSingleShot(true);
  connect(&show_timer_, &QTimer::timeout, this, [this] { Show(); });
  connect(&pop_timer_, &QTimer::timeout, this, [this] {
    if (label_ != nullptr) label_->hide();
  });
}

CTimelineToolTip::~CTimelineToolTip() { delete label_; }

void CTimelineToolTip::EnsureLabel() {
  if (label_ != nullptr) return;
  label_ = new TipLabel(owner_, Qt::ToolTip | Qt::BypassGraphicsProxyWidget);
  label_->setObjectName(QStringLiteral("timeline_tool_tip"));
  label_->setPalette(QToolTip::palette());
  label_->setFont(QToolTip::font());
  label_->setForegroundRole(QPalette::ToolTipText);
  label_->setBackgroundRole(QPalette::ToolTipBase);
  label_->setAutoFillBackground(true);
  label_->setFrameStyle(QFrame::Box | QFrame::Plain);
  label_->setLineWidth(1);
  label_->setMargin(kMargin);
  label_->setTextFormat(Qt::PlainText);
  label_->setWordWrap(true);
  label_->setAttribute(Qt::WA_TransparentForMouseEvents);
}

void CTimelineToolTip::Track(QPoint global, const QString& text) {
  pos_ = global;
  if (text.isEmpty()) {
    Hide();
    return;
  }
  if (IsShown()) {
    if (text != label_->text()) {
      pending_ = text;
      Show();
    }
    return;
  }
  pending_ = text;
  show_timer_.start(kInitialDelayMs);
}

void CTimelineToolTip::Hide() {
  show_timer_.stop();
  pop_timer_.stop();
  pending_.clear();
  if (label_ != nullptr) label_->hide();
}

QLabel* CTimelineToolTip::label() const { return label_; }

bool CTimelineToolTip::IsShown() const { return label_ != nullptr && label_->isVisible(); }

QString CTimelineToolTip::text() const { return IsShown() ? label_->text() : QString(); }

void CTimelineToolTip::Show() {
  if (pending_.isEmpty()) return;
  EnsureLabel();
  label_->setText(pending_);
  // As wide as the longest line, but lines longer than the limit break.
  const QFontMetrics metrics(label_->font());
  int widest = 0;
  for (const QString& line : pending_.split(QLatin1Char('\n')))
    widest = std::max(widest, metrics.horizontalAdvance(line));
  const int chrome = 2 * (kMargin + label_->frameWidth());
  const int width = std::min(widest + chrome + 1, kMaxWidth);
  label_->setFixedWidth(width);
  label_->setFixedHeight(label_->heightForWidth(width));
  Place();
  label_->show();
  label_->raise();
  pop_timer_.start(auto_pop_ms_);
}

void CTimelineToolTip::Place() {
  QPoint at = pos_ + kBelowPointer;
  if (const QScreen* screen = owner_->screen()) {
    const QRect area = screen->availableGeometry();
    at.setX(std::clamp(at.x(), area.left(), std::max(area.left(), area.right() + 1 - label_->width())));
    if (at.y() + label_->height() > area.bottom() + 1) at.setY(pos_.y() - label_->height() - 2);
  }
  label_->move(at);
}

}  // namespace morva
