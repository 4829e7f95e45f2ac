/*
 * Sets a character up as a timeline owned by a button and builds its property text, which takes
 * the size from the bounds and calls a timeline without layers invalid.
 */
#include "model/button_character.h"

#include "platform/cp932.h"

namespace morva {

CButtonCharacter::CButtonCharacter(CCharacterLibrary& library)
    : CTimelineCharacter(&library, CTimeline::kOwnerButton) {}

std::string CButtonCharacter::GetPropertyText() const {
  const RECT r = GetBounds();
  std::string text = PropertyHeader("ボタン", r.right - r.left, r.bottom - r.top);
  text += "　　（UPステートの描画サイズ）\r\n";
  const int layers = GetTimeline()->GetLayerCount();
  if (layers == 0) {
    text += "レイヤーカウント: なし\r\n　　（無効なボタン）\r\n";
  } else {
    text += "レイヤーカウント: " + std::to_string(layers) + "\r\n";
  }
  return text;
}

}  // namespace morva
