#include "editors/dialogs/character_property_dlg.h"

#include <QFontDatabase>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "editors/dialogs/dialog_common.h"
#include "model/frame_xform.h"
#include "model/image_character.h"
#include "model/mascot_character.h"
#include "model/mascot_pose.h"
#include "model/shape_character.h"
#include "model/sprite_character.h"
#include "model/text_character.h"
#include "platform/region.h"
#include "ui/controls/help_context.h"
#include "ui/controls/preview_canvas.h"
#include "widgets/read_only_look.h"

namespace morva {

bool DrawCharacterFitted(CCharacter& c, Dib& dib) {
  if (dib.IsNull()) return false;
  RECT bounds{};
  switch (c.GetType()) {
    case kCharacterImage:
    case kCharacterQas: bounds = static_cast<CImageCharacter&>(c).GetBounds(); break;
    case kCharacterMascot: bounds = static_cast<CMascotCharacter&>(c).GetBounds(); break;
    case kCharacterText: bounds = static_cast<CTextCharacter&>(c).GetBounds(); break;
    case kCharacterShape: bounds = static_cast<CShapeCharacter&>(c).GetBounds(); break;
    case kCharacterButton:
    case kCharacterSprite: bounds = static_cast<CTimelineCharacter&>(c).GetBounds(); break;
    default: return false;
  }
  // An empty text, button or sprite has no size to scale by.
  const std::optional<FitPlacement> fit = FitToCanvas(dib.width(), dib.height(), bounds);
  if (!fit) return false;
  CFrameXForm xf;
  xf.x = fit->x;
  xf.y = fit->y;
  xf.scaleX = fit->scale;
  xf.scaleY = fit->scale;
  switch (c.GetType()) {
    case kCharacterImage:
    case kCharacterQas:
      static_cast<CImageCharacter&>(c).DrawScaled(dib, fit->x, fit->y, 0.0f, fit->scale, 0, CFrameXForm::kOpaque);
      break;
    case kCharacterMascot: {
      // The plain mascot: its own initial adjustment is not applied.
      CMascotPose pose;
      pose.scale = fit->scale;
      Region region;
      static_cast<CMascotCharacter&>(c).DrawPose(dib, fit->x, fit->y, pose, region, CFrameXForm::kOpaque);
      break;
    }
    case kCharacterText: static_cast<CTextCharacter&>(c).Draw(dib, xf); break;
    case kCharacterShape: static_cast<CShapeCharacter&>(c).Draw(dib, xf); break;
    default: static_cast<CTimelineCharacter&>(c).Draw(dib, xf, 1000, true); break;
  }
  return true;
}

CCharacterPropertyDlg::CCharacterPropertyDlg(QWidget* parent) : QDialog(parent) {
  SetHelpContext(this, kCharacterPropertyHelpContext);
  setWindowTitle(QStringLiteral("キャラクタープロパティー"));
  auto* layout = new QVBoxLayout(this);
  canvas_ = new CPreviewCanvas(this);
  canvas_->setFixedSize(164, 154);
  canvas_->setAccessibleName(QStringLiteral("プレビュー"));
  layout->addWidget(canvas_, 0, Qt::AlignHCenter);
  info_ = new QPlainTextEdit(this);
  info_->setReadOnly(true);
  SetReadOnlyLookOfTextArea(info_);
  info_->setAccessibleName(QStringLiteral("プロパティー"));
  info_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  info_->setMinimumSize(246, 156);
  layout->addWidget(info_);
  auto* close = new QPushButton(QStringLiteral("閉じる"), this);
  close->setDefault(true);
  layout->addWidget(close, 0, Qt::AlignHCenter);
  connect(close, &QPushButton::clicked, this, &QDialog::accept);
}

void CCharacterPropertyDlg::SetCharacter(CCharacter* character) {
  character_ = character;
  canvas_->SetBackgroundColor(StageColorForDialogs(), true);
  canvas_->CreateBitmap(canvas_->width(), canvas_->height());
  if (character == nullptr) return;
  info_->setPlainText(QString::fromStdString(character->GetPropertyText()));
  DrawCharacterFitted(*character, canvas_->dib());
  canvas_->update();
}

}  // namespace morva
