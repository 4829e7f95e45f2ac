#include "editors/dialogs/character_edit_dialog.h"

#include "editors/dialogs/shape_edit_dlg.h"
#include "editors/dialogs/text_edit_dlg.h"
#include "model/character.h"
#include "model/shape_character.h"
#include "model/text_character.h"
#include "platform/messages.h"

namespace morva {

std::unique_ptr<QDialog> CreateCharacterEditDialog(CCharacter& character, QWidget* parent) {
  switch (character.GetType()) {
    case kCharacterText: {
      auto text = std::make_unique<CTextEditDlg>(parent);
      text->SetCharacter(static_cast<CTextCharacter*>(&character));
      return text;
    }
    case kCharacterShape: {
      auto shape = std::make_unique<CShapeEditDlg>(parent);
      shape->SetCharacter(static_cast<CShapeCharacter*>(&character));
      return shape;
    }
    default:
      return nullptr;
  }
}

bool EditCharacterInDialog(CCharacter& character, QWidget* parent, const std::function<int(QDialog&)>& run,
                           const std::function<void()>& modified) {
  const std::unique_ptr<QDialog> dialog = CreateCharacterEditDialog(character, parent);
  if (!dialog) return false;
  const int result = run ? run(*dialog) : dialog->exec();
  if (result != QDialog::Accepted) return false;
  MessageCore::Instance().SendToActiveView(UWM_TIMELINE_CHANGED, 0, 0);
  if (modified) modified();
  return true;
}

}  // namespace morva
