#include "editors/dialogs/text_edit_dlg.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFontDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTextBlock>
#include <QTextLayout>
#include <QToolButton>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "editors/dialogs/dialog_common.h"
#include "model/character_name.h"
#include "model/text_character.h"
#include "platform/byte_io.h"
#include "platform/cp932.h"
#include "platform/profile.h"
#include "ui/controls/color_button.h"
#include "ui/controls/cp932_input_guard.h"
#include "ui/controls/help_context.h"
#include "ui/controls/window_caption.h"
#include "widgets/frame_on_screen.h"

namespace morva {

namespace {

// The desktop's resolution the point sizes of the font dialog are
// converted at, as the text character lays its text out for it.
constexpr int kScreenDpi = CTextCharacter::kScreenDpi;

// The narrowest text box a stored width opens, and the widest: a width from
// a file is any number, and a window wider than the display system allows
// cannot be made.
constexpr int kTextBoxMinWidth = 31;
constexpr int kTextBoxMaxWidth = 16000;
// The dialog's width beside the text box: its left margin and the column of
// buttons (see LayoutControls).
constexpr int kTextBoxMarginWidth = 120;
// Room kept for the window manager's frame while the dialog's own frame is
// not known yet and no framed window stands for it.
constexpr int kFrameAllowance = 16;

// Four lines of alternating length, aligned left, centred or right.
QIcon AlignmentIcon(int alignment) {
  QPixmap pm(24, 24);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setPen(QPen(Qt::black, 2));
  for (int i = 0; i < 4; ++i) {
    const int len = (i % 2 == 0) ? 18 : 11;
    const int y = 5 + i * 5;
    const int x = alignment == 0 ? 3 : alignment == 1 ? (24 - len) / 2 : 21 - len;
    p.drawLine(x, y, x + len, y);
  }
  return QIcon(pm);
}

}  // namespace

int SpacingOfEntry(int index) { return index * 10 - 50; }

int EntryOfSpacing(int percent) {
  if (percent % 10 != 0) return -1;
  const int index = percent / 10 + 5;
  return (index >= 0 && index < kSpacingEntryCount) ? index : -1;
}

std::string TextForEditing(const std::string& code_string) {
  std::string out;
  for (size_t i = 0; i < code_string.size();) {
    if (code_string.compare(i, 3, "\r\r\n") == 0) {
      i += 3;
    } else if (code_string.compare(i, 2, "\r\n") == 0) {
      out += '\n';
      i += 2;
    } else {
      out += code_string[i++];
    }
  }
  return out;
}

QFont QFontFromLogFont(const LogFont& lf) {
  LogFont plain = lf;
  std::string face = lf.FaceName();
  if (!face.empty() && face[0] == '@') plain.SetFaceName(face.substr(1));
  QFont font;
  if (std::optional<ResolvedFace> resolved = ResolveFace(plain)) {
    font.setFamily(QString::fromStdString(resolved->family));
  } else {
    font.setFamily(QString::fromStdString(Cp932ToUtf8(plain.FaceName())));
  }
  const int px = lf.lfHeight == 0 ? 16 : std::abs(lf.lfHeight);
  font.setPixelSize(std::clamp(px, 1, 1000));
  font.setWeight(static_cast<QFont::Weight>(std::clamp(lf.lfWeight == 0 ? 400 : lf.lfWeight, 1, 1000)));
  font.setItalic(lf.lfItalic != 0);
  font.setUnderline(lf.lfUnderline != 0);
  font.setStrikeOut(lf.lfStrikeOut != 0);
  return font;
}

LogFont LogFontFromQFont(const QFont& font, const LogFont& base) {
  LogFont lf = base;
  int px = font.pixelSize();
  if (px <= 0) px = static_cast<int>(std::lround(font.pointSizeF() * kScreenDpi / 72.0));
  lf.lfHeight = -std::max(px, 1);
  lf.lfWidth = 0;
  lf.lfWeight = font.weight();
  lf.lfItalic = font.italic() ? 1 : 0;
  lf.lfUnderline = font.underline() ? 1 : 0;
  lf.lfStrikeOut = font.strikeOut() ? 1 : 0;
  lf.SetFaceName(Utf8ToCp932(font.family().toStdString()).value_or(base.FaceName()));
  return lf;
}

CTextEditDlg::CTextEditDlg(QWidget* parent) : QDialog(parent) {
  SetHelpContext(this, 116, QStringLiteral("テキストキャラクターの追加"));
  setWindowTitle(QStringLiteral("テキストの編集"));
  setSizeGripEnabled(true);
  setMinimumSize(kTextEditMinWidth, kTextEditMinHeight);
  text_ = new QPlainTextEdit(this);
  text_->setAccessibleName(QStringLiteral("テキスト"));
  text_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  text_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  ok_ = new QPushButton(QStringLiteral("OK"), this);
  ok_->setDefault(false);
  ok_->setAutoDefault(false);
  cancel_ = new QPushButton(QStringLiteral("ｷｬﾝｾﾙ"), this);
  cancel_->setAutoDefault(false);
  font_button_ = new QPushButton(QStringLiteral("フォント"), this);
  font_button_->setAccessibleName(QStringLiteral("フォント"));
  color_ = new CColorButton(QStringLiteral("文字色"), this);
  color_->setAccessibleName(QStringLiteral("文字色"));
  const char* align_names[3] = {"LEFT", "CENTER", "RIGHT"};
  for (int i = 0; i < 3; ++i) {
    align_[i] = new QToolButton(this);
    align_[i]->setCheckable(true);
    align_[i]->setAutoExclusive(true);
    align_[i]->setIcon(AlignmentIcon(i));
    align_[i]->setIconSize(QSize(24, 24));
    align_[i]->setToolTip(QString::fromLatin1(align_names[i]));
    align_[i]->setAccessibleName(QString::fromLatin1(align_names[i]));
    align_[i]->setFixedSize(28, 22);
    connect(align_[i], &QToolButton::clicked, this, [this, i] { SetAlignment(i); });
  }
  vertical_ = new QCheckBox(QStringLiteral("縦書き"), this);
  letter_label_ = new QLabel(QStringLiteral("文字間"), this);
  line_label_ = new QLabel(QStringLiteral("行間"), this);
  letter_ = new QComboBox(this);
  line_ = new QComboBox(this);
  letter_->setAccessibleName(QStringLiteral("文字間"));
  line_->setAccessibleName(QStringLiteral("行間"));
  for (int i = 0; i < kSpacingEntryCount; ++i) {
    const int v = SpacingOfEntry(i);
    const QString text = v < 0 ? QString::number(v) : v == 0 ? QStringLiteral(" 0") : QStringLiteral("+%1").arg(v);
    letter_->addItem(text);
    line_->addItem(text);
  }
  connect(ok_, &QPushButton::clicked, this, &CTextEditDlg::accept);
  connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
  connect(font_button_, &QPushButton::clicked, this, &CTextEditDlg::OnFont);
  connect(color_, &QPushButton::clicked, this, &CTextEditDlg::OnColor);
  stage_color_ = StageColorForDialogs();
  lf_ = DefaultTextFont();
  resize(430, 300);
  text_->setFocus();
}

void CTextEditDlg::SetCharacter(CTextCharacter* character) {
  character_ = character;
  if (character == nullptr) return;
  text_->setPlainText(QString::fromStdString(Cp932ToUtf8(TextForEditing(character->GetCodeString()))));
  lf_ = character->GetFont();
  std::string face = lf_.FaceName();
  const bool vertical = !face.empty() && face[0] == '@';
  if (vertical) lf_.SetFaceName(face.substr(1));
  vertical_->setChecked(vertical);
  alignment_ = std::clamp(character->GetAlignment(), 0, 2);
  align_[alignment_]->setChecked(true);
  SetAlignment(alignment_);
  color_->SetColor(character->GetColor());
  color_->UpdateTextColor();
  letter_stored_ = character->GetLetterSpacing();
  line_stored_ = character->GetLineSpacing();
  letter_->setCurrentIndex(EntryOfSpacing(letter_stored_));
  line_->setCurrentIndex(EntryOfSpacing(line_stored_));
  UpdateTextBoxFont();
  UpdateTextBoxColors();
  // A vertical text keeps its tick even where its face has no vertical
  // version: the box is only greyed, and OK writes the text back vertical.
  UpdateVerticalAvailable();
  LayoutControls();
  wanted_width_ = 0;
  const int stored_width = character->GetEditorWidth();
  if (stored_width > 0) {
    // The text box gets the width the text was wrapped at last time, so it
    // wraps the same way again. What lies around that width (frame, scroll
    // bar) is measured on the box as it is laid out now.
    const int box = std::clamp(stored_width, kTextBoxMinWidth, kTextBoxMaxWidth);
    wanted_width_ = box + (text_->width() - TextBoxClientWidth()) + kTextBoxMarginWidth;
    FitStoredWidthOnScreen();
    LayoutControls();
  }
  opened_text_ = text_->toPlainText();
  opened_box_width_ = TextBoxClientWidth();
  text_->setFocus();
}

void CTextEditDlg::showEvent(QShowEvent* event) {
  // Fitted before the dialog centres itself over its window, with the frame
  // as far as it is known by now.
  if (!event->spontaneous()) FitStoredWidthOnScreen();
  QDialog::showEvent(event);
  // The dialog may have been widened on its way to the screen (a box
  // narrower than the dialog's caption allows) or narrowed to fit it: the
  // width it shows is the one a confirmation without an edit keeps.
  if (character_ != nullptr) opened_box_width_ = TextBoxClientWidth();
  if (event->spontaneous()) return;
  WhenFirstExposed(this, [this] {
    // Only now has the window manager framed and placed the dialog: it is
    // brought whole onto the screen, smaller if its frame is wider than
    // foreseen. That narrowing is the dialog's doing, not an edit.
    const int before = TextBoxClientWidth();
    KeepFrameOnFreeArea(this, true);
    if (character_ != nullptr && opened_box_width_ == before) opened_box_width_ = TextBoxClientWidth();
  });
}

void CTextEditDlg::FitStoredWidthOnScreen() {
  if (wanted_width_ <= 0) return;
  // The window the dialog opens over tells the screen and, until the dialog
  // has a frame of its own, how wide frames are on this desktop.
  const QWidget* over = parentWidget() != nullptr ? parentWidget()->window() : nullptr;
  const QScreen* on = isVisible() || over == nullptr ? screen() : over->screen();
  if (on == nullptr) return;
  QSize frame = frameGeometry().size() - size();
  if (frame.isEmpty() && over != nullptr && over->isVisible()) frame = over->frameGeometry().size() - over->size();
  if (frame.width() <= 0) frame.setWidth(kFrameAllowance);
  frame.setHeight(std::max(frame.height(), 0));
  // A stored box wider than the screen opens the widest box that fits, so
  // that OK and cancel stay within reach.
  const QRect framed(QPoint(), QSize(wanted_width_, height()) + frame);
  const int fitted = FrameOnArea(framed, on->availableGeometry()).width() - frame.width();
  if (fitted != width()) resize(fitted, height());
}

int CTextEditDlg::TextBoxClientWidth() const {
  // The box lays its viewport out when it receives its resize event, which
  // waits while the dialog is hidden: until then the viewport keeps the size
  // it was made with.
  if (text_->testAttribute(Qt::WA_PendingResizeEvent)) {
    QResizeEvent event(text_->size(), text_->size());
    QCoreApplication::sendEvent(text_, &event);
  }
  return text_->viewport()->width();
}

void CTextEditDlg::SetAlignment(int alignment) {
  alignment_ = alignment;
  QTextOption option = text_->document()->defaultTextOption();
  option.setAlignment(alignment == 1 ? Qt::AlignHCenter : alignment == 2 ? Qt::AlignRight : Qt::AlignLeft);
  text_->document()->setDefaultTextOption(option);
}

void CTextEditDlg::UpdateTextBoxFont() {
  text_->setFont(QFontFromLogFont(lf_));
  const QString face = QString::fromStdString(Cp932ToUtf8(lf_.FaceName()));
  font_button_->setToolTip(face);
  font_button_->setAccessibleName(face);
  ShowFaceOnFontButton();
}

void CTextEditDlg::ShowFaceOnFontButton() {
  // A face name longer than the button would be cut off at both ends, its
  // first letters lost; it is shortened at its end instead, the whole name
  // in the tooltip.
  const QString face = font_button_->toolTip();
  QStyleOptionButton option;
  option.initFrom(font_button_);
  const int around =
      font_button_->style()->sizeFromContents(QStyle::CT_PushButton, &option, QSize(0, 0), font_button_).width();
  const int room = std::max(0, font_button_->width() - around);
  font_button_->setText(font_button_->fontMetrics().elidedText(face, Qt::ElideRight, room));
}

void CTextEditDlg::UpdateTextBoxColors() {
  QPalette pal = text_->palette();
  pal.setColor(QPalette::Base, ColorRefToQColor(stage_color_));
  pal.setColor(QPalette::Text, ColorRefToQColor(color_->GetColor()));
  text_->setPalette(pal);
  text_->viewport()->update();
}

void CTextEditDlg::UpdateVerticalAvailable() {
  LogFont at = lf_;
  at.SetFaceName("@" + lf_.FaceName());
  const bool available = GetFontService().IsFontAvailable(at);
  vertical_->setEnabled(available);
}

void CTextEditDlg::ApplyFont(const LogFont& lf) {
  lf_ = lf;
  ByteWriter w;
  WriteLogFont(w, lf_);
  Profile().WriteBinary(kSectionSettings, kProfileTextFont, w.bytes());
  UpdateTextBoxFont();
  UpdateVerticalAvailable();
  // A face chosen without a vertical version cannot be written vertically.
  if (!vertical_->isEnabled()) vertical_->setChecked(false);
}

void CTextEditDlg::ApplyColor(COLORREF color) {
  color_->SetColor(color);
  color_->UpdateTextColor();
  Profile().WriteInt(kSectionSettings, kProfileTextColor, static_cast<int32_t>(color));
  UpdateTextBoxColors();
}

void CTextEditDlg::OnFont() {
  bool ok = false;
  const QFont chosen = QFontDialog::getFont(&ok, QFontFromLogFont(lf_), this, QStringLiteral("フォント"),
                                            QFontDialog::DontUseNativeDialog | QFontDialog::ScalableFonts);
  if (ok) ApplyFont(LogFontFromQFont(chosen, lf_));
}

void CTextEditDlg::OnColor() {
  if (color_->PickColor()) ApplyColor(color_->GetColor());
}

QString CTextEditDlg::TextWithLineBreaks() const {
  QString out;
  TextBoxClientWidth();  // the wraps of the width the box has now
  QTextDocument* doc = text_->document();
  // Blocks outside the visible part may not have been laid out yet.
  const auto* plain_layout = qobject_cast<QPlainTextDocumentLayout*>(doc->documentLayout());
  for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
    if (block != doc->begin()) out += QStringLiteral("\r\n");
    if (plain_layout != nullptr) plain_layout->ensureBlockLayout(block);
    const QString text = block.text();
    QTextLayout* layout = block.layout();
    if (layout == nullptr || layout->lineCount() <= 1) {
      out += text;
      continue;
    }
    for (int i = 0; i < layout->lineCount(); ++i) {
      const QTextLine line = layout->lineAt(i);
      if (i > 0) out += QStringLiteral("\r\r\n");
      out += text.mid(line.textStart(), line.textLength());
    }
  }
  return out;
}

std::string CTextEditDlg::MakeCharacterName() const {
  const std::optional<std::string> cp932 = Utf8ToCp932(text_->toPlainText().toStdString());
  return morva::MakeCharacterName(cp932.value_or(""));
}

void CTextEditDlg::accept() {
  if (character_ == nullptr) {
    QDialog::accept();
    return;
  }
  LogFont lf = lf_;
  if (vertical_->isChecked() && !lf.IsVertical()) lf.SetFaceName("@" + lf.FaceName());
  const int letter = letter_->currentIndex() >= 0 ? SpacingOfEntry(letter_->currentIndex()) : letter_stored_;
  const int line = line_->currentIndex() >= 0 ? SpacingOfEntry(line_->currentIndex()) : line_stored_;
  const COLORREF color = color_->GetColor();
  const int box_width = TextBoxClientWidth();
  const LogFont& old = character_->GetFont();
  const auto old_bytes = LogFontBytes(old);
  const auto new_bytes = LogFontBytes(lf);
  // The numeric fields before the face name, then the face name itself.
  const bool same_font = old.FaceName() == lf.FaceName() && std::memcmp(old_bytes.data(), new_bytes.data(), 28) == 0;
  // The same words in the same font in a box of the width it opened with
  // wrap as they did: the stored line breaks and width stay as they are,
  // even when they came from another system's fonts or from no stored width.
  std::string text = character_->GetCodeString();
  int editor_width = character_->GetEditorWidth();
  if (!same_font || box_width != opened_box_width_ || text_->toPlainText() != opened_text_) {
    const std::optional<std::string> wrapped = Utf8ToCp932(TextWithLineBreaks().toStdString());
    if (!wrapped) {
      // The document keeps Shift-JIS text; what it cannot hold is refused here.
      QMessageBox::warning(this, MessageBoxTitle(), QString::fromUtf8(kMsgNotCp932));
      return;
    }
    text = *wrapped;
    editor_width = box_width;
  }
  const bool changed = !same_font || character_->GetLetterSpacing() != letter || character_->GetLineSpacing() != line ||
                       character_->GetAlignment() != alignment_ || character_->GetColor() != color ||
                       character_->GetCodeString() != text || character_->GetEditorWidth() != editor_width;
  if (!changed) {
    // Nothing is written back: laying the text out again could move glyphs
    // that were placed with other metrics, and the document must stay as it
    // was.
    QDialog::reject();
    return;
  }
  character_->SetFont(lf);
  character_->SetLetterSpacing(letter);
  character_->SetLineSpacing(line);
  character_->SetAlignment(alignment_);
  character_->SetColor(color);
  character_->SetText(text);
  character_->SetEditorWidth(editor_width);
  QDialog::accept();
}

void CTextEditDlg::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  LayoutControls();
}

void CTextEditDlg::LayoutControls() {
  const int cw = width();
  const int ch = height();
  text_->setGeometry(10, 10, std::max(10, cw - 120), std::max(10, ch - 20));
  const int left = cw - 100;
  ok_->setGeometry(left, 10, 90, 22);
  cancel_->setGeometry(left, 34, 90, 22);
  font_button_->setGeometry(left, 80, 90, 22);
  if (!font_button_->toolTip().isEmpty()) ShowFaceOnFontButton();
  color_->setGeometry(left, 105, 90, 22);
  align_[0]->move(left, 130);
  align_[1]->move(cw - 70, 130);
  align_[2]->move(cw - 40, 130);
  vertical_->setGeometry(left, 156, 90, 18);
  letter_label_->setGeometry(left, 180, 40, 18);
  line_label_->setGeometry(left, 202, 40, 18);
  letter_->setGeometry(cw - 60, 176, 55, 20);
  line_->setGeometry(cw - 60, 198, 55, 20);
}

}  // namespace morva
