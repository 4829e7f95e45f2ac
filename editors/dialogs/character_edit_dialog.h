#pragma once
// Editing an existing text or shape character in its dialog, for the
// frame's edit command and the character library's: the dialog of the
// character's kind is run, and a confirmed edit redraws the stage and marks
// the document modified.

#include <QDialog>

#include <functional>
#include <memory>

namespace morva {

class CCharacter;

// The editing dialog of a text or shape character, filled from it; null for
// the other kinds.
std::unique_ptr<QDialog> CreateCharacterEditDialog(CCharacter& character, QWidget* parent);

// Runs that dialog through `run` (exec when empty). When confirmed the
// active view redraws and `modified` is called. False when the kind has no
// such dialog or the dialog was cancelled.
bool EditCharacterInDialog(CCharacter& character, QWidget* parent, const std::function<int(QDialog&)>& run,
                           const std::function<void()>& modified);

}  // namespace morva
