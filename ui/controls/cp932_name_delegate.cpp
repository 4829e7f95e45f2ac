#include "ui/controls/cp932_name_delegate.h"

#include <QLineEdit>

#include "ui/controls/cp932_input_guard.h"

namespace morva {

QWidget* Cp932NameDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                         const QModelIndex& index) const {
  QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
  if (auto* line = qobject_cast<QLineEdit*>(editor)) Cp932InputGuard::Install(line);
  return editor;
}

}  // namespace morva
