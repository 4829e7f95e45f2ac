/*
 * Restyles a field through its palette and focus policy; only the QLineEdit entry also sets
 * read-only, which a text area's caller does itself.
 */
#include "widgets/read_only_look.h"

#include <QLineEdit>
#include <QPalette>
#include <QWidget>

namespace morva {

namespace {

void PaintFaceBehindText(QWidget* field) {
  QPalette palette = field->palette();
  // Each group takes its own Window colour, so inactive and disabled fields match too.
  for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
    palette.setColor(group, QPalette::Base, palette.color(group, QPalette::Window));
  }
  field->setPalette(palette);
  field->setFocusPolicy(Qt::ClickFocus);
}

}  // namespace

void SetReadOnlyLook(QLineEdit* edit) {
  edit->setReadOnly(true);
  PaintFaceBehindText(edit);
}

void SetReadOnlyLookOfTextArea(QWidget* area) { PaintFaceBehindText(area); }

}  // namespace morva
