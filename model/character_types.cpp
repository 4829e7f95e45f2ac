// The character classes this build knows by type code. Each class adds its
// RegisterCharacterType line here; a document holding a type that has no line
// is refused as damaged, because its record cannot be skipped.
#include "model/button_character.h"
#include "model/character.h"
#include "model/image_character.h"
#include "model/mascot_character.h"
#include "model/qas_character.h"
#include "model/shape_character.h"
#include "model/sound_character.h"
#include "model/sprite_character.h"
#include "model/text_character.h"

namespace morva {

void RegisterBuiltinCharacterTypes() {
  RegisterCharacterType(kCharacterImage, [](CCharacterLibrary&) -> std::unique_ptr<CCharacter> {
    return std::make_unique<CImageCharacter>();
  });
  RegisterCharacterType(kCharacterMascot, [](CCharacterLibrary&) -> std::unique_ptr<CCharacter> {
    return std::make_unique<CMascotCharacter>();
  });
  RegisterCharacterType(kCharacterText, [](CCharacterLibrary&) -> std::unique_ptr<CCharacter> {
    return std::make_unique<CTextCharacter>();
  });
  RegisterCharacterType(kCharacterShape, [](CCharacterLibrary&) -> std::unique_ptr<CCharacter> {
    return std::make_unique<CShapeCharacter>();
  });
  RegisterCharacterType(kCharacterSound, [](CCharacterLibrary&) -> std::unique_ptr<CCharacter> {
    return std::make_unique<CSoundCharacter>();
  });
  RegisterCharacterType(kCharacterButton, [](CCharacterLibrary& library) -> std::unique_ptr<CCharacter> {
    return std::make_unique<CButtonCharacter>(library);
  });
  RegisterCharacterType(kCharacterSprite, [](CCharacterLibrary& library) -> std::unique_ptr<CCharacter> {
    return std::make_unique<CSpriteCharacter>(library);
  });
  RegisterCharacterType(kCharacterQas, [](CCharacterLibrary&) -> std::unique_ptr<CCharacter> {
    return std::make_unique<CQasCharacter>();
  });
}

}  // namespace morva
