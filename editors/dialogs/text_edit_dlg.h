#pragma once
// The text edit dialog: a TEXT character's text, font, colour, alignment,
// vertical writing and letter and line spacing, in a resizable dialog whose
// text box shows the text in the chosen font and colour on the stage colour.
// The text box's line wrapping becomes the character's line breaks.
//
// Used for new texts (the character library's add command, the stage's
// text tool) and for editing existing ones: set the character, exec(), and
// read MakeCharacterName() for a new one.

#include <QDialog>

#include <string>

#include "platform/font_service.h"
#include "platform/geometry.h"

class QCheckBox;
class QLabel;
class QComboBox;
class QPlainTextEdit;
class QPushButton;
class QToolButton;

namespace morva {

class CColorButton;
class CTextCharacter;

// Letter and line spacing entries: -50 .. +200 percent in steps of 10.
// Every entry's text is the value it stores, +170 included: documents keep
// the percent, so one saved with +190 reopens showing +190, and no label
// stands for a value ten below what it says.
inline constexpr int kSpacingEntryCount = 26;
int SpacingOfEntry(int index);
// The entry of a stored spacing; -1 for a value no entry stands for.
int EntryOfSpacing(int percent);

// The character's code string as the text box shows it: the soft line
// breaks of the last confirmation ("\r\r\n") removed, "\r\n" as "\n".
std::string TextForEditing(const std::string& code_string);

inline constexpr int kTextEditMinWidth = 180;
inline constexpr int kTextEditMinHeight = 260;

class CTextEditDlg : public QDialog {
  Q_OBJECT
 public:
  explicit CTextEditDlg(QWidget* parent = nullptr);

  // Set before exec(); the dialog writes into it on OK. Accepted when
  // something changed (the character is then updated), rejected otherwise:
  // OK without an edit leaves the character exactly as it was.
  void SetCharacter(CTextCharacter* character);
  // A name for a new character from the dialog's text (Shift-JIS).
  std::string MakeCharacterName() const;

  // The text as it will be stored: hard breaks "\r\n", the box's automatic
  // wraps "\r\r\n" (UTF-8).
  QString TextWithLineBreaks() const;

  QPlainTextEdit* text_box() const { return text_; }
  QComboBox* letter_spacing() const { return letter_; }
  QComboBox* line_spacing() const { return line_; }
  QCheckBox* vertical_box() const { return vertical_; }
  QPushButton* font_button() const { return font_button_; }
  CColorButton* color_button() const { return color_; }
  QToolButton* align_button(int alignment) const { return align_[alignment]; }
  const LogFont& logfont() const { return lf_; }

  // The font chosen in the font dialog (also written to the profile as the
  // default for new texts).
  void ApplyFont(const LogFont& lf);
  void ApplyColor(COLORREF color);

 public slots:
  void accept() override;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void OnFont();
  void OnColor();
  void SetAlignment(int alignment);
  void UpdateTextBoxFont();
  // The face name on the font button, shortened to the button's width.
  void ShowFaceOnFontButton();
  void UpdateTextBoxColors();
  void UpdateVerticalAvailable();
  void LayoutControls();
  // Gives the text box its stored width, or the widest that lets the framed
  // dialog fit the available area of its screen.
  void FitStoredWidthOnScreen();
  // The width the text wraps at: the box's viewport, inside its frame and
  // its scroll bar.
  int TextBoxClientWidth() const;

  CTextCharacter* character_ = nullptr;
  LogFont lf_;
  int alignment_ = 0;
  COLORREF stage_color_ = RGB(255, 255, 255);
  QPlainTextEdit* text_ = nullptr;
  QPushButton* ok_ = nullptr;
  QPushButton* cancel_ = nullptr;
  QPushButton* font_button_ = nullptr;
  CColorButton* color_ = nullptr;
  QToolButton* align_[3] = {};
  QCheckBox* vertical_ = nullptr;
  QLabel* letter_label_ = nullptr;
  QLabel* line_label_ = nullptr;
  QComboBox* letter_ = nullptr;
  QComboBox* line_ = nullptr;
  // The stored spacings, kept when the list shows no entry for them.
  int letter_stored_ = 0;
  int line_stored_ = 0;
  // The box's text and width as the dialog opened, to tell an edit from a
  // confirmation of what was there.
  QString opened_text_;
  int opened_box_width_ = 0;
  // The dialog's width for the stored box width (0 when none is stored),
  // before the screen cuts it.
  int wanted_width_ = 0;
};

// Qt's font for a record (the face the font service resolves it to).
QFont QFontFromLogFont(const LogFont& lf);
// A record for a font chosen in Qt's font dialog, keeping the character set
// and the precisions of `base`.
LogFont LogFontFromQFont(const QFont& font, const LogFont& base);

}  // namespace morva
