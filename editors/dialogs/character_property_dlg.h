#pragma once
// The character properties dialog: a preview of one library character,
// fitted to a small canvas on the stage colour, and its property text. It
// changes nothing.

#include <QDialog>

#include "platform/dib.h"

class QPlainTextEdit;

namespace morva {

class CCharacter;
class CPreviewCanvas;

inline constexpr int kCharacterPropertyHelpContext = 36;

// Draws `c` into `dib` scaled to fit the picture with its aspect ratio kept
// and centred, as the previews of the character dialogs show characters.
// False when nothing was drawn (a sound, or a character without bounds).
bool DrawCharacterFitted(CCharacter& c, Dib& dib);

class CCharacterPropertyDlg : public QDialog {
  Q_OBJECT
 public:
  explicit CCharacterPropertyDlg(QWidget* parent = nullptr);
  // Set before exec(); not owned. Draws the preview and fills the text.
  void SetCharacter(CCharacter* character);
  CPreviewCanvas* canvas() const { return canvas_; }
  QPlainTextEdit* info() const { return info_; }

 private:
  CCharacter* character_ = nullptr;
  CPreviewCanvas* canvas_ = nullptr;
  QPlainTextEdit* info_ = nullptr;
};

}  // namespace morva
