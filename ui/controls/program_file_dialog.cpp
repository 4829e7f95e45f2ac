#include "ui/controls/program_file_dialog.h"

#include <QDateTime>
#include <QHeaderView>
#include <QLocale>
#include <QScreen>
#include <QStyle>
#include <QTreeView>

#include <algorithm>
#include <initializer_list>

namespace morva {

namespace {

// The detail view's columns, as Qt's dialog orders them.
constexpr int kSizeColumn = 1;
constexpr int kDateColumn = 3;

// The widest texts the file model writes in a column: it shows sizes and
// times in the user's locale, and those are as wide as their digits and
// units allow.
int WidestSizeText(const QFontMetrics& metrics) {
  const QLocale locale = QLocale::system();
  int widest = 0;
  qint64 unit = 1;
  for (int power = 0; power < 5; ++power, unit *= 1024) {
    const qint64 bytes = unit * 1024 - 1;
    widest = std::max(widest, metrics.horizontalAdvance(locale.formattedDataSize(bytes)));
  }
  return widest;
}

int WidestDateText(const QFontMetrics& metrics) {
  const QLocale locale = QLocale::system();
  int widest = 0;
  for (int hour : {10, 22}) {
    const QDateTime time(QDate(2028, 12, 28), QTime(hour, 58, 58));
    widest = std::max(widest, metrics.horizontalAdvance(locale.toString(time, QLocale::ShortFormat)));
  }
  return widest;
}

}  // namespace

void ProgramFileDialog::showEvent(QShowEvent* event) {
  QFileDialog::showEvent(event);
  if (columns_fitted_) return;
  auto* tree = findChild<QTreeView*>(QStringLiteral("treeView"));
  if (tree == nullptr) return;  // the desktop's own dialog
  columns_fitted_ = true;
  QHeaderView* header = tree->header();
  const QFontMetrics metrics = tree->fontMetrics();
  // The room a view keeps on both sides of a cell's text, and some to spare
  // for a font that draws wider than it measures.
  const int margins = 2 * (tree->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, tree) + 1) + 6;
  for (const auto& [column, text] :
       {std::pair{kSizeColumn, WidestSizeText(metrics)}, std::pair{kDateColumn, WidestDateText(metrics)}}) {
    if (column >= header->count()) continue;
    header->resizeSection(column,
                          std::max({header->sectionSize(column), header->sectionSizeHint(column), text + margins}));
  }
  // The dialog grows so that every column shows without scrolling sideways,
  // with room kept for the scroll bar a long folder brings, as far as the
  // screen allows.
  const int scroll_bar = tree->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, tree);
  const int shortfall = header->length() + scroll_bar - tree->viewport()->width();
  if (shortfall > 0) {
    int width = this->width() + shortfall;
    if (const QScreen* shown_on = screen()) width = std::min(width, shown_on->availableGeometry().width());
    resize(width, height());
  }
}

}  // namespace morva
