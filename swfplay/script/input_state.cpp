// What scripts see of the user's input that the player keeps: the path of
// the field that has the keyboard, and the mouse pointer's visibility.

#include "swfplay/script/machine.h"
#include "swfplay/swf_player.h"

namespace morva::swfplay::script {

void Machine::SetMouseHidden(bool hidden) {
  mouse_hidden_ = hidden;
  if (player_.host_ != nullptr) player_.host_->OnMouseVisibility(!hidden);
}

std::string Machine::FieldPath(const SwfInstance& field) const {
  const auto* def = std::get_if<SwfEditText>(field.character);
  return DotPath(field.parent) + "." + (def != nullptr ? def->variable : std::string());
}

}  // namespace morva::swfplay::script
