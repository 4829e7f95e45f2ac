#pragma once
// The item delegate of lists whose rows are renamed in place (scenes,
// characters, motions): its editor refuses what Shift-JIS cannot hold as it
// is typed or pasted, like every other name field, instead of taking it and
// dropping the whole name when the edit ends.

#include <QStyledItemDelegate>

namespace morva {

class Cp932NameDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

}  // namespace morva
