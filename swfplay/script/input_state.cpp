// What scripts see of the user's input that the player keeps: the field
// that has the keyboard and its selection, and the mouse pointer's
// visibility.

#include "swfplay/script/clip_geometry.h"
#include "swfplay/script/machine.h"
#include "swfplay/swf_player.h"

namespace morva::swfplay::script {

void Machine::SetMouseHidden(bool hidden) {
  mouse_hidden_ = hidden;
  if (player_.host_ != nullptr) player_.host_->OnMouseVisibility(!hidden);
}

SwfInstance* Machine::FocusedField() const {
  SwfInstance* field = player_.focused_text_;
  return field != nullptr && field->edit ? field : nullptr;
}

bool Machine::FocusField(SwfInstance* field) { return player_.FocusEditText(field); }

Machine::Selection Machine::FieldSelection() {
  Selection s;
  s.begin = player_.SelectionBeginIndex();
  s.end = player_.SelectionEndIndex();
  s.caret = player_.SelectionCaretIndex();
  return s;
}

void Machine::SetFieldSelection(int begin, int end) { player_.SetEditTextSelection(begin, end); }

std::string Machine::FieldPath(const SwfInstance& field) const {
  const auto* def = std::get_if<SwfEditText>(field.character);
  return DotPath(field.parent) + "." + (def != nullptr ? def->variable : std::string());
}

}  // namespace morva::swfplay::script
