/*
 * Edits the fill, the line and the line width of a shape character, with a live preview.
 * SetCharacter copies the character's settings into members, the controls change those copies, and
 * DrawPreview applies them to a temporary character after each change. The real character is
 * written in accept, so Cancel leaves it untouched. SetCharacter has to come before the dialog is
 * used, since without a character there is no preview and OK stores nothing.
 */
#include "editors/dialogs/shape_edit_dlg.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

#include "editors/dialogs/character_property_dlg.h"
#include "editors/dialogs/dialog_common.h"
#include "model/shape_character.h"
#include "platform/cp932.h"
#include "ui/controls/color_button.h"
#include "ui/controls/help_context.h"
#include "ui/controls/preview_canvas.h"
#include "widgets/read_only_look.h"

namespace morva {

CShapeEditDlg::CShapeEditDlg(QWidget* parent) : QDialog(parent) {
  SetHelpContext(this, 122, QStringLiteral("シェープの編集"));
  setWindowTitle(QStringLiteral("シェープの編集"));
  auto* top = new QHBoxLayout(this);
  auto* left = new QVBoxLayout;
  top->addLayout(left);
  fill_button_ = new CColorButton(QStringLiteral("塗りつぶし"), this);
  fill_button_->setAccessibleName(QStringLiteral("塗りつぶし"));
  line_button_ = new CColorButton(QStringLiteral("線の色"), this);
  line_button_->setAccessibleName(QStringLiteral("線の色"));
  left->addWidget(fill_button_);
  left->addWidget(line_button_);
  left->addWidget(new QLabel(QStringLiteral("線の太さ"), this));
  width_ = new QSlider(Qt::Horizontal, this);
  width_->setRange(1, 10);
  width_->setTickPosition(QSlider::TicksBelow);
  width_->setAccessibleName(QStringLiteral("線の太さ"));
  left->addWidget(width_);
  no_fill_ = new QCheckBox(QStringLiteral("塗りつぶしなし"), this);
  no_line_ = new QCheckBox(QStringLiteral("線なし"), this);
  left->addWidget(no_fill_);
  left->addWidget(no_line_);
  left->addWidget(new QLabel(QStringLiteral("キャラクター名"), this));
  name_ = new QLineEdit(this);
  SetReadOnlyLook(name_);
  name_->setAccessibleName(QStringLiteral("キャラクター名"));
  left->addWidget(name_);
  left->addStretch();
  auto* right = new QVBoxLayout;
  top->addLayout(right);
  canvas_ = new CPreviewCanvas(this);
  // The size is fixed here because SetCharacter makes the preview bitmap from the canvas's width
  // and height.
  canvas_->setFixedSize(150, 150);
  canvas_->setAccessibleName(QStringLiteral("プレビュー"));
  right->addWidget(canvas_);
  auto* ok = new QPushButton(QStringLiteral("OK"), this);
  ok->setDefault(true);
  auto* cancel = new QPushButton(QStringLiteral("ｷｬﾝｾﾙ"), this);
  right->addWidget(ok);
  right->addWidget(cancel);
  right->addStretch();
  connect(ok, &QPushButton::clicked, this, &CShapeEditDlg::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(fill_button_, &QPushButton::clicked, this, [this] {
    if (fill_button_->PickColor()) SetFillColor(fill_button_->GetColor());
  });
  connect(line_button_, &QPushButton::clicked, this, [this] {
    if (line_button_->PickColor()) SetLineColor(line_button_->GetColor());
  });
  // clicked reports the user's clicks but not setChecked, so each handler can change the other box
  // without setting off that box's handler.
  connect(no_fill_, &QCheckBox::clicked, this, &CShapeEditDlg::OnNoFillClicked);
  connect(no_line_, &QCheckBox::clicked, this, &CShapeEditDlg::OnNoLineClicked);
  connect(width_, &QSlider::valueChanged, this, &CShapeEditDlg::OnWidthChanged);
}

// The pointer is kept and used again by DrawPreview and accept, so the character must outlive the
// editing. Null leaves the controls as they are.
void CShapeEditDlg::SetCharacter(CShapeCharacter* character) {
  character_ = character;
  if (character == nullptr) return;
  name_->setText(QString::fromStdString(Cp932ToUtf8(character->GetName())));
  canvas_->SetBackgroundColor(StageColorForDialogs(), true);
  // Must come before DrawPreview, which does nothing while the canvas has no bitmap.
  canvas_->CreateBitmap(canvas_->width(), canvas_->height());
  fill_color_ = character->GetFillColor();
  line_color_ = character->GetLineColor();
  fill_on_ = character->IsFillOn();
  line_on_ = character->IsLineOn();
  line_width_ = character->GetLineWidth();
  no_fill_->setChecked(!fill_on_);
  no_line_->setChecked(!line_on_);
  fill_button_->setEnabled(fill_on_);
  line_button_->setEnabled(line_on_);
  fill_button_->SetColor(fill_color_);
  fill_button_->UpdateTextColor();
  line_button_->SetColor(line_color_);
  line_button_->UpdateTextColor();
  {
    // setValue limits a width to 1..10 and would report the result through OnWidthChanged.
    // Blocked, a character with width 20 shows the slider at 10 while line_width_ stays 20 until
    // the slider is moved.
    const QSignalBlocker block(width_);
    width_->setValue(line_width_);
  }
  DrawPreview();
}

void CShapeEditDlg::SetFillColor(COLORREF c) {
  fill_color_ = c;
  fill_button_->SetColor(c);
  fill_button_->UpdateTextColor();
  DrawPreview();
}

void CShapeEditDlg::SetLineColor(COLORREF c) {
  line_color_ = c;
  line_button_->SetColor(c);
  line_button_->UpdateTextColor();
  DrawPreview();
}

// With the fill already off, ticking "no line" turns the fill back on and unticks its box.
// Unticking it just restores the line and leaves the fill alone.
void CShapeEditDlg::OnNoLineClicked() {
  if (no_line_->isChecked()) {
    line_button_->setEnabled(false);
    line_on_ = false;
    // A shape always keeps a fill or a line.
    if (!fill_on_) {
      fill_on_ = true;
      fill_button_->setEnabled(true);
      no_fill_->setChecked(false);
    }
  } else {
    line_button_->setEnabled(true);
    line_on_ = true;
  }
  DrawPreview();
}

// The mirror of OnNoLineClicked: switching off the fill while the line is off brings the line
// back.
void CShapeEditDlg::OnNoFillClicked() {
  if (no_fill_->isChecked()) {
    fill_button_->setEnabled(false);
    fill_on_ = false;
    if (!line_on_) {
      line_on_ = true;
      line_button_->setEnabled(true);
      no_line_->setChecked(false);
    }
  } else {
    fill_button_->setEnabled(true);
    fill_on_ = true;
  }
  DrawPreview();
}

void CShapeEditDlg::OnWidthChanged(int value) {
  if (value == line_width_) return;
  line_width_ = value;
  // With the line off the width does not show, so it is just remembered; switching the line on
  // redraws with it.
  if (line_on_) DrawPreview();
}

void CShapeEditDlg::DrawPreview() {
  if (character_ == nullptr || !canvas_->HasBitmap()) return;
  canvas_->Clear();
  // A temporary character takes the unsaved settings, along with the font and code of the real
  // one, which is only read here.
  CShapeCharacter temp;
  temp.SetFont(character_->GetFont());
  temp.SetFillOn(fill_on_);
  temp.SetFillColor(fill_color_);
  temp.SetLineOn(line_on_);
  temp.SetLineColor(line_color_);
  temp.SetLineWidth(line_width_);
  // Set after the font and styles; accept also calls SetGlyph last, so the preview and the saved
  // shape go through the same order of calls.
  temp.SetGlyph(character_->GetCode());
  DrawCharacterFitted(temp, canvas_->dib());
  canvas_->update();
}

// The font and the code are not edited here, so the character keeps its own font and is given its
// own code again after the new styles.
void CShapeEditDlg::accept() {
  if (character_ != nullptr) {
    character_->SetFillOn(fill_on_);
    character_->SetFillColor(fill_color_);
    character_->SetLineOn(line_on_);
    character_->SetLineColor(line_color_);
    character_->SetLineWidth(line_width_);
    character_->SetGlyph(character_->GetCode());
  }
  QDialog::accept();
}

}  // namespace morva
