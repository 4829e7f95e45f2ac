// The SWF forms of the characters that play timelines (buttons and sprites)
// and of action-script packages.
#include "model/button_character.h"
#include "model/character_swf.h"
#include "model/qas_character.h"
#include "model/sprite_character.h"
#include "model/swf_export.h"
#include "model/swf_output_context.h"
#include "model/timeline_character.h"
#include "swf/swf_output_error.h"
#include "swf/swf_tags.h"

namespace morva {

void CTimelineCharacter::WriteSwfPlaceObject(const CFrameXForm& xform, const std::string& instanceName,
                                             uint32_t mask, uint16_t id, uint16_t depth, int move, Archive& ar) {
  SwfWritePlaceObject(xform, mask, id, depth, move, &instanceName, ar);
}

int CButtonCharacter::WriteSwfDefinition(uint16_t firstId, Archive& ar, const SwfOutputContext& context) {
  CSwfFrameWriter frames(GetTimeline(), context.dictionary);
  frames.AssignDepths();
  CSwfDefineButton2Tag button(firstId);
  button.trackAsMenu = 0;
  CSwfDefineButtonSoundTag sounds(firstId);
  frames.WriteButtonRecords(button, sounds);
  button.Write(ar);
  sounds.Write(ar);
  return 1;
}

int CSpriteCharacter::WriteSwfDefinition(uint16_t firstId, Archive& ar, const SwfOutputContext& context) {
  CTimeline* timeline = GetTimeline();
  CSwfFrameWriter frames(timeline, context.dictionary);
  frames.AssignDepths();
  const int32_t frameCount = timeline->GetFrameCount();
  CSwfDefineSpriteTag sprite(firstId, frameCount);
  sprite.Begin(ar);
  for (int32_t f = 0; f < frameCount; ++f) {
    frames.WriteFrame(f, ar);
    CSwfShowFrameTag().Write(ar);
  }
  // What is still on the sprite's display list at its last frame stays: the
  // sprite loops back over it.
  sprite.End(ar);
  return 1;
}

int CQasCharacter::WriteSwfDefinition(uint16_t firstId, Archive& ar, const SwfOutputContext& /*context*/) {
  if (!WritesWholeTags()) throw SwfOutputError(kMsgQasBadPlace);
  const auto bytes = RenumberIds(firstId);
  if (!bytes) return 0;
  ar.writer().WriteBytes(*bytes);
  return idsUsed_;
}

void CQasCharacter::WriteSwfPlaceObject(const CFrameXForm& xform, const std::string& instanceName, uint32_t mask,
                                        uint16_t id, uint16_t depth, int move, Archive& ar) {
  SwfWritePlaceObject(xform, mask, static_cast<uint16_t>(id + GetSwfPlacedIdOffset()), depth, move, &instanceName,
                      ar);
}

}  // namespace morva
