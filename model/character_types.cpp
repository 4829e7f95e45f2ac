// The character classes this build knows by type code. Each class adds its
// RegisterCharacterType line here; a document holding a type that has no line
// is refused as damaged, because its record cannot be skipped.
#include "model/character.h"

namespace morva {

void RegisterBuiltinCharacterTypes() {}

}  // namespace morva
