// The character classes this build knows by type code. Each class adds its
// RegisterCharacterType line here; a document holding a type that has no line
// is refused as damaged, because its record cannot be skipped.
#include "model/character.h"
#include "model/image_character.h"
#include "model/shape_character.h"
#include "model/sound_character.h"
#include "model/text_character.h"

namespace morva {

void RegisterBuiltinCharacterTypes() {
  RegisterCharacterType(kCharacterImage, [](CCharacterLibrary&) -> std::unique_ptr<CCharacter> {
    return std::make_unique<CImageCharacter>();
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
}

}  // namespace morva
