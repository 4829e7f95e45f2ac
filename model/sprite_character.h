#pragma once
// The SPRITE character: a movie clip, any number of frames played in a loop.

#include <cstdint>
#include <memory>
#include <string>

#include "model/timeline.h"
#include "model/timeline_character.h"

namespace morva {

class CSpriteCharacter : public CTimelineCharacter {
 public:
  explicit CSpriteCharacter(CCharacterLibrary& library);
  // A sprite playing a copy of `source` (layers, labels, name, library) with
  // every instance moved by (dx, dy).
  CSpriteCharacter(const CTimeline& source, int dx, int dy);

  int32_t GetType() const override { return kCharacterSprite; }
  std::string GetPropertyText() const override;
  // A DefineSprite of id firstId holding every frame of the timeline, whose
  // characters the context's dictionary has defined; uses one id.
  int WriteSwfDefinition(uint16_t firstId, Archive& ar, const SwfOutputContext& context) override;
};

// A sprite made from a whole scene: the centre of the movie's stage becomes
// the sprite's origin, and all frames, layers and labels are kept.
std::unique_ptr<CSpriteCharacter> MakeSpriteFromScene(const CTimeline& scene, int movieWidth, int movieHeight);

}  // namespace morva
