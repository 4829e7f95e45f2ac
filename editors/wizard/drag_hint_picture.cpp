#include "editors/wizard/drag_hint_picture.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <vector>

namespace morva {

namespace {

constexpr int kWidth = 170;
constexpr int kHeight = 112;

// The figure faces right: body, head, ear and nose, the legs with their
// feet, the tail in three pieces from the rump.
const QPointF kShoulder(112, 62), kFrontKnee(112, 86), kFrontToe(122, 96);
const QPointF kHip(58, 62), kRearKnee(58, 86), kRearToe(68, 96);
const QPointF kNeck(116, 44), kHeadCentre(134, 30);
const QPointF kEarBase(132, 19), kEarTip(138, 6);
const QPointF kEyeCorner(141, 29), kNoseTip(156, 36);
const QPointF kTailBase(46, 48), kTailThird(34, 40), kTailTwoThirds(24, 34), kTailEnd(12, 30);

// The part each hint marks, as the lines drawn thick in colour.
std::vector<QLineF> PartStrokes(int hint) {
  switch (hint) {
    case CDragHintPicture::kHead: return {QLineF(kNeck, kHeadCentre)};
    case CDragHintPicture::kFrontLeg: return {QLineF(kShoulder, kFrontKnee), QLineF(kFrontKnee, kFrontToe)};
    case CDragHintPicture::kRearLeg: return {QLineF(kHip, kRearKnee), QLineF(kRearKnee, kRearToe)};
    case CDragHintPicture::kTail:
      return {QLineF(kTailBase, kTailThird), QLineF(kTailThird, kTailTwoThirds), QLineF(kTailTwoThirds, kTailEnd)};
    case CDragHintPicture::kEars: return {QLineF(kEarBase, kEarTip)};
    case CDragHintPicture::kNose: return {QLineF(kEyeCorner, kNoseTip)};
    case CDragHintPicture::kFrontAnkle: return {QLineF(kFrontKnee, kFrontToe)};
    case CDragHintPicture::kRearAnkle: return {QLineF(kRearKnee, kRearToe)};
    case CDragHintPicture::kTailMiddle: return {QLineF(kTailThird, kTailTwoThirds), QLineF(kTailTwoThirds, kTailEnd)};
    case CDragHintPicture::kTailTip: return {QLineF(kTailTwoThirds, kTailEnd)};
    default: return {};
  }
}

void DrawArrow(QPainter& p, const QLineF& line) {
  p.drawLine(line);
  const double angle = std::atan2(line.dy(), line.dx());
  constexpr double kBarb = 0.5;  // radians either side of the shaft
  constexpr double kBarbLength = 7.0;
  for (const double side : {-kBarb, kBarb}) {
    const double a = angle + 3.141592653589793 + side;
    p.drawLine(line.p2(), line.p2() + QPointF(std::cos(a) * kBarbLength, std::sin(a) * kBarbLength));
  }
  p.drawEllipse(line.p1(), 2.5, 2.5);
}

}  // namespace

CDragHintPicture::CDragHintPicture(QWidget* parent) : QWidget(parent) {
  setFixedSize(kWidth, kHeight);
  setAccessibleName(QStringLiteral("下図"));
}

QSize CDragHintPicture::sizeHint() const { return QSize(kWidth, kHeight); }

void CDragHintPicture::SetHint(int hint, const QString& text) {
  hint_ = hint >= 0 && hint < kHintCount ? hint : -1;
  setAccessibleName(text.isEmpty() ? QStringLiteral("下図") : text);
  update();
}

QLineF CDragHintPicture::DragOf(int hint) {
  switch (hint) {
    case kHead: return QLineF(kNeck, kHeadCentre + QPointF(6, -8));
    case kFrontLeg: return QLineF(kShoulder, kFrontToe);
    case kRearLeg: return QLineF(kHip, kRearToe);
    case kTail: return QLineF(kTailBase, kTailEnd);
    case kEars: return QLineF(kEarBase, kEarTip);
    case kNose: return QLineF(kEyeCorner, kNoseTip);
    case kFrontAnkle: return QLineF(kFrontKnee, kFrontToe + QPointF(4, 0));
    case kRearAnkle: return QLineF(kRearKnee, kRearToe + QPointF(4, 0));
    case kTailMiddle: return QLineF(kTailThird, kTailEnd);
    case kTailTip: return QLineF(kTailTwoThirds, kTailEnd);
    default: return QLineF();
  }
}

void CDragHintPicture::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.fillRect(rect(), Qt::white);
  p.setPen(QPen(QColor(160, 160, 160), 1));
  p.setBrush(Qt::NoBrush);
  p.drawRect(rect().adjusted(0, 0, -1, -1));

  // The figure in grey.
  const QColor body(150, 150, 150);
  p.setPen(Qt::NoPen);
  p.setBrush(body);
  p.drawEllipse(QPointF(85, 52), 40, 17);
  p.drawEllipse(kHeadCentre, 14, 13);
  QPainterPath ear;
  ear.moveTo(kEarBase + QPointF(-6, 2));
  ear.lineTo(kEarTip);
  ear.lineTo(kEarBase + QPointF(5, 3));
  ear.closeSubpath();
  p.drawPath(ear);
  p.drawEllipse(QPointF(149, 35), 8, 5);
  QPen limb(body, 8, Qt::SolidLine, Qt::RoundCap);
  p.setPen(limb);
  p.drawLine(kNeck + QPointF(-6, 6), kHeadCentre);
  for (const QLineF& l : {QLineF(kShoulder, kFrontKnee), QLineF(kFrontKnee, kFrontToe), QLineF(kHip, kRearKnee),
                          QLineF(kRearKnee, kRearToe)}) {
    p.drawLine(l);
  }
  limb.setWidth(5);
  p.setPen(limb);
  p.drawLine(kTailBase, kTailThird);
  p.drawLine(kTailThird, kTailTwoThirds);
  p.drawLine(kTailTwoThirds, kTailEnd);
  if (hint_ < 0) return;

  // The part marked, then the drag over it.
  const QColor marked(240, 170, 60);
  if (hint_ == kHead) {
    p.setPen(Qt::NoPen);
    p.setBrush(marked);
    p.drawEllipse(kHeadCentre, 14, 13);
  }
  p.setPen(QPen(marked, 6, Qt::SolidLine, Qt::RoundCap));
  for (const QLineF& l : PartStrokes(hint_)) p.drawLine(l);
  const QColor arrow(220, 0, 0);
  p.setPen(QPen(arrow, 2, Qt::SolidLine, Qt::RoundCap));
  p.setBrush(arrow);
  DrawArrow(p, DragOf(hint_));
}

}  // namespace morva
