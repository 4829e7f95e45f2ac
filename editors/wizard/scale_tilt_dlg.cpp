/*
 * Renders the source in two steps: the visible source rectangle is resampled into a square work
 * picture, which is then drawn rotated about the canvas centre. The sliders and the mouse only
 * change fields and call Render, which also turns a pending drag into a lasting offset. The first
 * show creates the work picture and the fit factor, so Render does nothing before it. LoadState
 * fills the same fields, and the first show copies them to the sliders.
 */
#include "editors/wizard/scale_tilt_dlg.h"

#include <QCursor>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>
#include <QVBoxLayout>

#include <cmath>

#include "model/dib_resampler.h"
#include "model/part_blitter.h"
#include "platform/archive.h"
#include "platform/file_util.h"
#include "ui/controls/help_context.h"
#include "ui/controls/preview_canvas.h"
#include "widgets/read_only_look.h"

namespace morva {
namespace {

QLineEdit* ReadOnlyField(QWidget* parent, const QString& name) {
  auto* edit = new QLineEdit(parent);
  SetReadOnlyLook(edit);
  edit->setAlignment(Qt::AlignCenter);
  edit->setAccessibleName(name);
  return edit;
}

QSlider* Slider(QWidget* parent, int min, int max, int tick, const QString& name) {
  auto* s = new QSlider(Qt::Horizontal, parent);
  s->setRange(min, max);
  // Both sliders count in tenths, so one arrow key step is 1 % of scale or 1 degree of tilt.
  s->setSingleStep(10);
  s->setTickPosition(QSlider::TicksBelow);
  s->setTickInterval(tick);
  s->setAccessibleName(name);
  return s;
}

}  // namespace

CScaleTiltDlg::CScaleTiltDlg(QWidget* parent)
    : CWizardPage(QStringLiteral("拡大・縮小と傾きの補正"), true, QStringLiteral("次へ　->"), parent) {
  SetHelpContext(this, 104, QStringLiteral("拡大・縮小と傾きの補正"));
  auto* text = new QLabel(QStringLiteral("写真を拡大・縮小し、傾きを補正してください。 \n"
                                         "スクロールするには、画像をドラッグしてください。"),
                          this);
  instructionArea()->addWidget(text);

  auto* grid = new QGridLayout;
  grid->addWidget(new QLabel(QStringLiteral("拡大・縮小"), this), 0, 0);
  scaleText_ = ReadOnlyField(this, QStringLiteral("拡大・縮小"));
  grid->addWidget(scaleText_, 0, 1, 1, 2);
  // The tick interval of 1000 - 300 = 700 puts the second tick exactly on 100 %.
  scaleSlider_ = Slider(this, kScaleMin, kScaleMax, kScaleDefault - kScaleMin, QStringLiteral("拡大・縮小"));
  grid->addWidget(scaleSlider_, 1, 0, 1, 3);
  grid->addWidget(new QLabel(QStringLiteral("縮小"), this), 2, 0);
  grid->addWidget(new QLabel(QStringLiteral("拡大"), this), 2, 2, Qt::AlignRight);

  grid->addWidget(new QLabel(QStringLiteral("傾き"), this), 3, 0);
  tiltText_ = ReadOnlyField(this, QStringLiteral("傾き"));
  grid->addWidget(tiltText_, 3, 1, 1, 2);
  // A tilt of zero sits in the middle, at position 1800; the slider itself never holds negative
  // values.
  tiltSlider_ = Slider(this, 0, 2 * kTiltLimit, kTiltLimit, QStringLiteral("傾き"));
  grid->addWidget(tiltSlider_, 4, 0, 1, 3);
  grid->addWidget(new QLabel(QStringLiteral("左"), this), 5, 0);
  grid->addWidget(new QLabel(QStringLiteral("右"), this), 5, 2, Qt::AlignRight);

  grid->addWidget(new QLabel(QStringLiteral("表示位置"), this), 6, 0);
  grid->addWidget(new QLabel(QStringLiteral("x"), this), 7, 0, Qt::AlignRight);
  xText_ = ReadOnlyField(this, QStringLiteral("x"));
  grid->addWidget(xText_, 7, 1);
  grid->addWidget(new QLabel(QStringLiteral("y"), this), 8, 0, Qt::AlignRight);
  yText_ = ReadOnlyField(this, QStringLiteral("y"));
  grid->addWidget(yText_, 8, 1);
  controlsColumn()->addLayout(grid);
  controlsColumn()->addStretch(1);

  connect(scaleSlider_, &QSlider::valueChanged, this, &CScaleTiltDlg::OnScale);
  connect(tiltSlider_, &QSlider::valueChanged, this, &CScaleTiltDlg::OnTilt);
  canvas()->m_bNotifyMouse = true;
  canvas()->m_hCursor = QCursor(Qt::OpenHandCursor);
}

void CScaleTiltDlg::showEvent(QShowEvent* event) {
  CWizardPage::showEvent(event);
  // Later shows keep the offsets, the work picture and the slider positions as they are.
  if (initialised_) return;
  initialised_ = true;
  {
    // Until now the sliders still stand at their minimum while the fields hold the real settings,
    // so the values must flow from the fields to the sliders, without signals going back.
    const QSignalBlocker b1(scaleSlider_), b2(tiltSlider_);
    scaleSlider_->setValue(scale_);
    tiltSlider_->setValue(tilt_ + kTiltLimit);
  }
  ShowTexts();
  xText_->setText(QStringLiteral("0"));
  yText_->setText(QStringLiteral("0"));
  const int cw = canvas()->bitmap_width(), ch = canvas()->bitmap_height();
  // A square as wide as the preview's diagonal covers it at any tilt.
  const auto side = static_cast<int32_t>(std::sqrt(static_cast<double>(cw) * cw + static_cast<double>(ch) * ch));
  work_ = Dib(side, side);
  work_.Fill(kCanvasBackground);
  if (!m_source.IsNull()) {
    // The smaller of the two ratios makes the whole picture fit at 100 %: a 1000 x 500 source on a
    // 500 x 500 canvas gives 0.5 and 1, so 0.5 is kept.
    fit_ = static_cast<float>(cw) / static_cast<float>(m_source.width());
    const float fitH = static_cast<float>(ch) / static_cast<float>(m_source.height());
    if (fit_ > fitH) fit_ = fitH;
    Render();
  }
}

void CScaleTiltDlg::ShowTexts() {
  scaleText_->setText(QString::asprintf("%0.1f%%", scale_ * 0.1));
  tiltText_->setText(QString::asprintf("%0.1f °", tilt_ * 0.1));
}

void CScaleTiltDlg::OnScale(int position) {
  if (position == scale_) return;
  scale_ = position;
  ShowTexts();
  Render();
}

void CScaleTiltDlg::OnTilt(int position) {
  if (position - kTiltLimit == tilt_) return;
  // Position 1850 becomes a tilt of 50, which is 5.0 degrees.
  tilt_ = position - kTiltLimit;
  ShowTexts();
  Render();
}

// Kind 1 starts a drag, 0 continues it and other values end it. Each move hands Render just the
// step since the previous point, not the distance from where the drag began.
void CScaleTiltDlg::OnCanvasMouse(int kind, POINT point) {
  if (kind == 1) {
    last_ = point;
    canvas()->setCursor(Qt::ClosedHandCursor);
  } else if (kind == 0) {
    if (point == last_) return;
    // Old minus new, because the step moves the source rectangle: a move to the right shifts the
    // rectangle left, and the picture follows the mouse.
    dragX_ = last_.x - point.x;
    dragY_ = last_.y - point.y;
    last_ = point;
    Render();
  } else {
    canvas()->setCursor(Qt::OpenHandCursor);
  }
}

void CScaleTiltDlg::Render() {
  if (m_source.IsNull() || work_.IsNull() || !canvas()->HasBitmap()) return;
  const int w = m_source.width(), h = m_source.height();
  const double k = scale_ * static_cast<double>(fit_);
  // 1000 / k is the number of source pixels per preview pixel. With fit 0.5 and scale 2000, k is
  // 1000 and a 500-pixel work picture shows 500 source pixels; at scale 1000 it shows 1000.
  const auto nw = static_cast<int32_t>(std::trunc(work_.width() * 1000 / k));
  const auto nh = static_cast<int32_t>(std::trunc(work_.height() * 1000 / k));
  RECT src{w / 2 - nw / 2, h / 2 - nh / 2, 0, 0};
  src.right = src.left + nw;
  src.bottom = src.top + nh;
  const double theta = -std::fmod(tilt_ * 0.1, 360.0) * 0.017453292519943295;
  // The drag moves the picture along the tilted axes, in source pixels.
  const auto dx = static_cast<int32_t>(std::trunc(dragX_ * 1000 / k));
  const auto dy = static_cast<int32_t>(std::trunc(dragY_ * 1000 / k));
  // The drag is used up here, otherwise the next slider change would move the picture again.
  dragX_ = dragY_ = 0;
  // The step is turned by the tilt before it is added, since the source rectangle stays upright
  // and the rotation comes later. Offsets are kept in source pixels, so changing the scale keeps
  // the same source point in the centre.
  offsetX_ += static_cast<int32_t>(std::trunc(dx * std::cos(theta) - dy * std::sin(theta)));
  offsetY_ += static_cast<int32_t>(std::trunc(dy * std::cos(theta) + dx * std::sin(theta)));
  src = RECT{src.left + offsetX_, src.top + offsetY_, src.right + offsetX_, src.bottom + offsetY_};
  // The signs differ so that, without tilt, x grows when the picture is dragged right and y when
  // it is dragged up.
  xText_->setText(QString::number(-offsetX_));
  yText_->setText(QString::number(offsetY_));

  work_.Fill(kCanvasBackground);
  if (!CDibResampler().ResampleAreaAverage(m_source.bits(), &m_source.header(), src, work_.bits(),
                                           &work_.header(), RECT{0, 0, work_.width(), work_.height()})) {
    // The canvas is not cleared yet, so it keeps the previous preview, although the offsets and
    // their texts have already changed.
    return;
  }
  CPreviewCanvas& c = *canvas();
  c.Clear();
  CPartBlitter().DrawRotated(work_.bits(), &work_.header(), work_.width() / 2, work_.height() / 2, c.bits(),
                             &c.dib().header(), c.bitmap_width() / 2, c.bitmap_height() / 2,
                             static_cast<float>(tilt_ * 0.1), false, false);
  // Painted at once rather than queued, so the preview keeps up with a drag.
  c.repaint();
}

bool CScaleTiltDlg::SaveState(const std::string& path) const {
  if (m_source.IsNull()) return false;
  Archive ar;
  ar.WriteI32(scale_);
  ar.WriteI32(tilt_);
  ar.WriteI32(offsetX_);
  ar.WriteI32(offsetY_);
  const std::span<const uint8_t> block = m_source.block();
  ar.WriteI32(static_cast<int32_t>(block.size()));
  ar.writer().WriteBytes(block);
  try {
    WriteFileAtomically(path, ar.writer().bytes());
  } catch (const std::exception&) {
    return false;
  }
  return true;
}

bool CScaleTiltDlg::LoadState(const std::string& path) {
  try {
    const std::vector<uint8_t> bytes = ReadWholeFile(path);
    Archive ar(bytes);
    const int32_t scale = ar.ReadI32(), tilt = ar.ReadI32(), ox = ar.ReadI32(), oy = ar.ReadI32();
    const int32_t n = ar.ReadI32();
    // Checked before the cast, where a negative size would turn into a huge one.
    if (n <= 0) return false;
    Dib source = Dib::FromBlock(ar.reader().ReadBytes(static_cast<size_t>(n)));
    // Values outside the sliders' ranges are held to them.
    scale_ = std::clamp(scale, kScaleMin, kScaleMax);
    tilt_ = std::clamp(tilt, -kTiltLimit, kTiltLimit);
    offsetX_ = ox;
    offsetY_ = oy;
    m_source = std::move(source);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

Dib CScaleTiltDlg::DetachImage(size_t* size) { return canvas()->DetachBitmap(size); }

}  // namespace morva
