#include "ui/controls/window_caption.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QSpacerItem>
#include <QVariant>

#include <algorithm>

namespace morva {

namespace {
// What a title bar takes besides the text: the window icon on the left and
// close, maximise and minimise buttons on the right, with their margins. A
// generous figure: a few pixels too wide cost nothing, a cut caption does.
constexpr int kTitleBarExtras = 160;
// Where a message box keeps the layout row that makes room for its caption.
constexpr const char* kCaptionRoomProperty = "morvaCaptionRoom";
}  // namespace

QString MessageBoxTitle() { return QStringLiteral("Morva Flash Builder"); }

int CaptionWidth(const QString& caption, const QFontMetrics& metrics) {
  return metrics.horizontalAdvance(caption) + kTitleBarExtras;
}

void CCaptionFitter::Fit(QWidget* window) {
  if (window == nullptr || !window->isWindow() || window->windowTitle().isEmpty()) return;
  // Title bars use the window manager's font; the application's title-bar
  // font is Qt's best guess of it.
  const int needed = CaptionWidth(window->windowTitle(), QFontMetrics(QApplication::font("QMdiSubWindowTitleBar")));
  if (auto* box = qobject_cast<QMessageBox*>(window)) {
    // A message box sets its own fixed size from its layout when it is
    // shown, wrapping its text when the text is wider than it allows. A
    // minimum width on the text label would be taken as the text's own
    // width, so the box would neither widen nor wrap and cut the text. The
    // room for the caption is an empty row of the layout instead, as wide as
    // the caption needs: the text still wraps as it should.
    auto* grid = qobject_cast<QGridLayout*>(box->layout());
    if (grid == nullptr) return;
    const QMargins margins = grid->contentsMargins();
    const int room = needed - margins.left() - margins.right();
    auto* spacer = reinterpret_cast<QSpacerItem*>(box->property(kCaptionRoomProperty).value<quintptr>());
    if (spacer != nullptr && grid->indexOf(spacer) < 0) spacer = nullptr;  // the box laid itself out anew
    if (spacer == nullptr) {
      spacer = new QSpacerItem(room, 0, QSizePolicy::Minimum, QSizePolicy::Minimum);
      grid->addItem(spacer, grid->rowCount(), 0, 1, grid->columnCount());
      box->setProperty(kCaptionRoomProperty, QVariant::fromValue(reinterpret_cast<quintptr>(spacer)));
    } else {
      spacer->changeSize(room, 0, QSizePolicy::Minimum, QSizePolicy::Minimum);
      grid->invalidate();
    }
    return;
  }
  if (window->width() >= needed) return;
  if (window->minimumWidth() == window->maximumWidth()) {
    window->setFixedWidth(needed);
  } else {
    window->setMinimumWidth(std::min(needed, window->maximumWidth()));
    window->resize(needed, window->height());
  }
}

bool CCaptionFitter::eventFilter(QObject* watched, QEvent* event) {
  // Show reaches the filter before the window maps, so the first frame the
  // window manager draws is already wide enough.
  if (event->type() == QEvent::Show && watched->isWidgetType()) {
    auto* widget = static_cast<QWidget*>(watched);
    if (widget->isWindow() && qobject_cast<QDialog*>(widget) != nullptr) Fit(widget);
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace morva
