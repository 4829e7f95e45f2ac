// What scripts see of the user's input that the player keeps: the field
// that has the keyboard and its selection, and the mouse pointer's
// visibility.

#include <algorithm>

#include "platform/cp932.h"
#include "swfplay/script/clip_geometry.h"
#include "swfplay/script/machine.h"
#include "swfplay/swf_player.h"

namespace morva::swfplay::script {

namespace {

// Characters of a Shift-JIS text before byte `offset`, and back.
int CharIndex(const std::string& text, size_t offset) {
  int n = 0;
  for (size_t i = 0; i < offset && i < text.size(); i += Cp932CharLength(text, i)) ++n;
  return n;
}

size_t ByteOffset(const std::string& text, int index) {
  size_t i = 0;
  for (int n = 0; n < index && i < text.size(); ++n) i += Cp932CharLength(text, i);
  return std::min(i, text.size());
}

}  // namespace

void Machine::SetMouseHidden(bool hidden) {
  mouse_hidden_ = hidden;
  if (player_.host_ != nullptr) player_.host_->OnMouseVisibility(!hidden);
}

SwfInstance* Machine::FocusedField() const {
  SwfInstance* field = player_.focused_text_;
  return field != nullptr && field->edit ? field : nullptr;
}

bool Machine::FocusField(SwfInstance* field) {
  if (SwfInstance* old = FocusedField()) old->edit->focused = false;
  player_.focused_text_ = nullptr;
  selection_field_ = nullptr;
  if (field == nullptr) return true;
  const auto* def = std::get_if<SwfEditText>(field->character);
  if (def == nullptr || !field->edit || def->Has(kEditReadOnly)) return false;
  player_.focused_text_ = field;
  SwfEditState& state = *field->edit;
  state.focused = true;
  player_.LayOutEditText(state, *def);
  state.caret = state.styled.plain.size();
  SwfMatrix m = field->matrix;
  if (field->parent != nullptr) m = Concat(StageMatrix(field->parent), m);
  player_.focused_text_matrix_ = m;
  return true;
}

Machine::Selection Machine::FieldSelection() {
  SwfInstance* field = FocusedField();
  if (field == nullptr) return {};
  SwfEditState& state = *field->edit;
  player_.LayOutEditText(state, std::get<SwfEditText>(*field->character));
  const std::string& text = state.styled.plain;
  const size_t caret = std::min(state.caret, text.size());
  const size_t anchor =
      selection_field_ == field && selection_caret_ == caret ? std::min(selection_anchor_, text.size()) : caret;
  Selection s;
  s.caret = CharIndex(text, caret);
  s.begin = CharIndex(text, std::min(anchor, caret));
  s.end = CharIndex(text, std::max(anchor, caret));
  return s;
}

void Machine::SetFieldSelection(int begin, int end) {
  SwfInstance* field = FocusedField();
  if (field == nullptr) return;
  SwfEditState& state = *field->edit;
  player_.LayOutEditText(state, std::get<SwfEditText>(*field->character));
  const std::string& text = state.styled.plain;
  state.caret = ByteOffset(text, std::max(end, 0));
  selection_field_ = field;
  selection_caret_ = state.caret;
  selection_anchor_ = ByteOffset(text, std::max(begin, 0));
}

std::string Machine::FieldPath(const SwfInstance& field) const {
  const auto* def = std::get_if<SwfEditText>(field.character);
  return DotPath(field.parent) + "." + (def != nullptr ? def->variable : std::string());
}

}  // namespace morva::swfplay::script
