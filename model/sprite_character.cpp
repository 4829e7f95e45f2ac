#include "model/sprite_character.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "model/character_library.h"
#include "platform/cp932.h"
#include "platform/messages.h"

namespace morva {

CSpriteCharacter::CSpriteCharacter(CCharacterLibrary& library)
    : CTimelineCharacter(&library, CTimeline::kOwnerSprite) {}

CSpriteCharacter::CSpriteCharacter(const CTimeline& source, int dx, int dy)
    : CTimelineCharacter(source.GetLibrary(), CTimeline::kOwnerSprite) {
  CTimeline& t = *GetTimeline();
  t.Copy(source);
  t.OffsetLayers(dx, dy);
  t.SetOwnerKind(CTimeline::kOwnerSprite);
  t.SetOwnerCharacter(this);
  t.PushUndoSnapshot();
}

std::string CSpriteCharacter::GetPropertyText() const {
  const RECT r = GetBounds();
  std::string text = PropertyHeader("スプライト", r.right - r.left, r.bottom - r.top);
  text += "　　　（ゼロフレームの描画サイズ）\r\n";
  const CTimeline& t = *GetTimeline();
  if (t.GetLayerCount() == 0) {
    text += "レイヤーカウント: なし\r\n　　　（空のスプライト）\r\n";
  } else {
    text += "レイヤーカウント: " + std::to_string(t.GetLayerCount()) + "\r\n";
    text += "フレームカウント: " + std::to_string(t.GetFrameCount()) + "\r\n";
  }
  return text;
}

std::unique_ptr<CSpriteCharacter> MakeSpriteFromScene(const CTimeline& scene, int movieWidth, int movieHeight) {
  return std::make_unique<CSpriteCharacter>(scene, -(movieWidth / 2), -(movieHeight / 2));
}

}  // namespace morva
