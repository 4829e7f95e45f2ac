#pragma once
// Read-only text fields drawn the way the platform draws them: the dialog's
// face colour behind the text instead of the white of a field that can be
// typed in, and out of the Tab order, so the focus (and its select-all) never
// lands on a field the user cannot change. A click still selects text for
// copying.

class QLineEdit;
class QWidget;

namespace morva {

// Makes `edit` read-only and gives it that look.
void SetReadOnlyLook(QLineEdit* edit);

// The same look for a multi-line field (QTextEdit, QPlainTextEdit) that is
// read-only.
void SetReadOnlyLookOfTextArea(QWidget* area);

}  // namespace morva
