/*
 * Builds the layout common to the wizard pages and turns canvas messages into the virtual calls
 * OnCanvasMouse and OnCanvasPaint. CJointDragPage builds on the mouse call: it arms a drag on a
 * permitted press, follows it with a line and passes start and end to Detect on release. The
 * remaining functions convert regions for Qt and draw pictures or short part animations on the
 * canvas.
 */
#include "editors/wizard/wizard_page.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QImage>
#include <QPainter>
#include <QPushButton>
#include <QThread>
#include <QVBoxLayout>

#include <vector>

#include "model/dib_resampler.h"
#include "model/image_character.h"
#include "platform/muldiv.h"
#include "ui/controls/preview_canvas.h"

namespace morva {

CWizardPage::CWizardPage(const QString& caption, bool hasBack, const QString& nextText, QWidget* parent)
    : QDialog(parent), target_(this) {
  setWindowTitle(caption);
  setModal(true);
  auto* outer = new QVBoxLayout(this);
  instructions_ = new QVBoxLayout;
  outer->addLayout(instructions_);
  auto* middle = new QHBoxLayout;
  canvasGrid_ = new QGridLayout;
  canvasGrid_->setSpacing(0);
  canvas_ = new CPreviewCanvas(this, target_.handle());
  canvas_->setFixedSize(kCanvasWidth, kCanvasHeight);
  canvas_->SetBackgroundColor(kCanvasBackground, false);
  canvas_->CreateBitmap(kCanvasWidth, kCanvasHeight);
  canvas_->setAccessibleName(QStringLiteral("画像"));
  canvasGrid_->addWidget(canvas_, 0, 0);
  middle->addLayout(canvasGrid_);
  middle->addSpacing(8);
  controls_ = new QVBoxLayout;
  middle->addLayout(controls_, 1);
  outer->addLayout(middle, 1);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  if (hasBack) {
    back_ = new QPushButton(QStringLiteral("<-　戻る"), this);
    back_->setAccessibleName(back_->text());
    // Qt makes buttons in a dialog auto-default; switching that off here and on cancel leaves
    // Enter to the "next" button.
    back_->setAutoDefault(false);
    // Goes straight to done() with its own result, so overrides of accept() and reject() do not
    // run when going back.
    connect(back_, &QPushButton::clicked, this, [this] { done(kBack); });
    buttons->addWidget(back_);
  }
  next_ = new QPushButton(nextText, this);
  next_->setAccessibleName(nextText);
  next_->setDefault(true);
  // accept is virtual, so a page's override runs and may refuse to close.
  connect(next_, &QPushButton::clicked, this, &QDialog::accept);
  buttons->addWidget(next_);
  cancel_ = new QPushButton(QStringLiteral("ｷｬﾝｾﾙ"), this);
  cancel_->setAccessibleName(cancel_->text());
  cancel_->setAutoDefault(false);
  connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
  buttons->addWidget(cancel_);
  outer->addLayout(buttons);
}

CWizardPage::~CWizardPage() = default;

LRESULT CWizardPage::OnMessage(uint32_t msg, WPARAM w, LPARAM l) {
  switch (msg) {
    case UWM_CANVAS_MOUSE: {
      // The message packs screen coordinates. They are mapped to the widget, then the scroll
      // origin is added to give bitmap coordinates: local x 10 with origin 50 means column 60.
      const QPoint local = canvas_->mapFromGlobal(QPoint(PointParamX(l), PointParamY(l)));
      const POINT origin = canvas_->GetOrigin();
      OnCanvasMouse(static_cast<int>(w), POINT{local.x() + origin.x, local.y() + origin.y});
      return 1;
    }
    case UWM_CANVAS_PAINT:
      // w carries the address of the painter and l the "before" flag.
      OnCanvasPaint(*reinterpret_cast<QPainter*>(w), l != 0);
      return 1;
    default:
      return 0;
  }
}

void CWizardPage::RepaintCanvas() { canvas_->repaint(); }

// The size is set on showing because derived constructors add their controls after the base
// constructor, and the minimum size depends on them.
void CWizardPage::showEvent(QShowEvent* event) {
  // A page whose controls need more room than the others still shows
  // them all.
  setFixedSize(QSize(kPageWidth, kPageHeight).expandedTo(minimumSizeHint()));
  QDialog::showEvent(event);
}

QBrush CWizardPage::PatternBrush() {
  QImage tile(8, 8, QImage::Format_RGB32);
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) {
      // Squares of 4 pixels alternate, so the 8 x 8 tile repeats without a seam.
      const bool light = ((x / 4) + (y / 4)) % 2 == 0;
      tile.setPixel(x, y, light ? qRgb(255, 255, 255) : qRgb(192, 192, 192));
    }
  }
  return QBrush(tile);
}

QRegion CWizardPage::ToQRegion(const Region& region, int zoom, int dx, int dy) {
  std::vector<QRect> rects;
  rects.reserve(region.RunCount());
  for (const Region::Run& run : region.runs()) {
    // Both edges are scaled rather than the width, so neighbouring rows still meet: at 200 % row 3
    // covers 6 to 8 and row 4 starts at 8. When shrinking, runs that collapse to nothing are
    // dropped below.
    const int left = MulDiv(run.left, zoom, 100) + dx;
    const int right = MulDiv(run.right, zoom, 100) + dx;
    const int top = MulDiv(run.y, zoom, 100) + dy;
    const int bottom = MulDiv(run.y + 1, zoom, 100) + dy;
    if (right > left && bottom > top) rects.emplace_back(left, top, right - left, bottom - top);
  }
  QRegion out;
  // setRects expects rectangles sorted by top and then left, without overlaps, so this relies on
  // the order of runs().
  out.setRects(rects.data(), static_cast<int>(rects.size()));
  return out;
}

void CJointDragPage::OnCanvasMouse(int kind, POINT point) {
  if (kind == 1) {
    const RECT canvasRect{0, 0, canvas()->bitmap_width(), canvas()->bitmap_height()};
    // The bounds are tested first, so CanStartDrag is never asked about a point outside the
    // bitmap.
    armed_ = canvasRect.Contains(point) && CanStartDrag(point);
    dragStart_ = dragEnd_ = point;
    return;
  }
  if (!armed_) return;
  if (kind == 0) {
    dragEnd_ = point;
    canvas()->repaint();
    return;
  }
  // Cleared before Detect, so a repaint during it no longer draws the drag line.
  armed_ = false;
  canvas()->update();
  // Only the end points are compared: a plain click, or a drag that returns to its start, marks
  // nothing.
  if (!(point == dragStart_)) Detect(dragStart_, point);
}

void CJointDragPage::DrawDragLine(QPainter& painter) const {
  if (!armed_ || dragEnd_ == dragStart_) return;
  painter.setClipRect(canvas()->rect());
  painter.setPen(QPen(QColor(0, 0, 255), 2));
  painter.drawLine(dragStart_.x, dragStart_.y, dragEnd_.x, dragEnd_.y);
  // Clipping is switched off, not restored, so a caller that needs its own clip must set it again
  // afterwards.
  painter.setClipping(false);
}

// Each angle is drawn, painted and held for delayMs, then redraw() prepares the canvas for the
// next one. This blocks the caller for the whole animation, so repaint() is needed: a queued
// update would not show in between. Afterwards *current still holds the last angle's region, or an
// empty one if no angles were given.
void WiggleOnCanvas(CPreviewCanvas& canvas, CImageCharacter& image, POINT joint, std::span<const int> angles,
                    int delayMs, std::optional<Region>* current, const std::function<void()>& redraw) {
  if (current != nullptr) *current = Region();
  for (int angle : angles) {
    image.DrawRotated(canvas.dib(), joint.x, joint.y, static_cast<float>(angle));
    if (current != nullptr) *current = image.GetRegion();
    canvas.repaint();
    if (delayMs > 0) QThread::msleep(static_cast<unsigned long>(delayMs));
    redraw();
  }
}

void DrawPictureOnCanvas(CPreviewCanvas& canvas, const Dib& picture) {
  canvas.Clear();
  if (picture.IsNull() || !canvas.HasBitmap()) return;
  const RECT rect{0, 0, picture.width(), picture.height()};
  // Source and target rectangle are the same, so the picture lands unscaled at the top left.
  CDibResampler().ResampleAreaAverage(picture.bits(), &picture.header(), rect, canvas.bits(),
                                      &canvas.dib().header(), rect);
}

}  // namespace morva
