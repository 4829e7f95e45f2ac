// A layer's SWF output: per frame, what its instance does on the display
// list (placed, moved or changed, removed), the sounds it starts and the
// actions it runs; and for a layer of a button, its button records.
#include <array>
#include <vector>

#include "model/character_swf.h"
#include "model/image_character.h"
#include "model/layer.h"
#include "model/mascot_character.h"
#include "model/sound_character.h"
#include "swf/swf_tags.h"

namespace morva {

namespace {

// Button states are frames 0 to 3 of a button's timeline.
constexpr int kButtonStateCount = 4;

// Kinds whose instance sits on the display list.
bool IsPlacedKind(int32_t kind) {
  switch (kind) {
    case kCharacterImage:
    case kCharacterMascot:
    case kCharacterText:
    case kCharacterShape:
    case kCharacterButton:
    case kCharacterSprite:
    case kCharacterQas:
      return true;
    default:
      return false;
  }
}

bool HasPicture(const CCharacter* character) {
  const auto* image = dynamic_cast<const CImageCharacter*>(character);
  return image && image->HasBitmap();
}

// Which states get a record of their own, and which states it covers: a
// state shows together with every later state that equals it, and a hidden
// state or one without a placement shows nothing. Returns the state flags
// per record-owning state (0 for the others).
template <typename Equal>
std::array<uint8_t, kButtonStateCount> MergeButtonStates(const std::array<bool, kButtonStateCount>& present,
                                                         const std::array<CFrameXForm, kButtonStateCount>& xforms,
                                                         Equal equal) {
  std::array<uint8_t, kButtonStateCount> flags{};
  std::array<bool, kButtonStateCount> merged{};
  for (int i = 0; i < kButtonStateCount; ++i) {
    if (!present[i] || merged[i] || xforms[i].hidden) continue;
    flags[i] = static_cast<uint8_t>(1u << i);
    for (int j = i + 1; j < kButtonStateCount; ++j) {
      if (present[j] && !merged[j] && equal(i, j)) {
        flags[i] = static_cast<uint8_t>(flags[i] | (1u << j));
        merged[j] = true;
      }
    }
  }
  return flags;
}

SwfButtonRecord MakeRecord(uint8_t flags, uint16_t id, uint16_t depth, const CFrameXForm& xform) {
  SwfButtonRecord record;
  record.stateFlags = flags;
  record.characterId = id;
  record.depth = depth;
  SwfFillPlaceXForm(record.matrix, record.cxform, xform);
  return record;
}

}  // namespace

int CLayer::GetSwfDepthCount() const {
  if (!visible_) return 0;
  const CCharacter* character = GetCharacter();
  switch (GetKind()) {
    case kCharacterImage:
    case kCharacterQas:
      return HasPicture(character) ? 1 : 0;
    case kCharacterMascot: {
      const auto* mascot = dynamic_cast<const CMascotCharacter*>(character);
      return mascot ? mascot->CountParts() : 0;
    }
    case kCharacterText:
    case kCharacterShape:
    case kCharacterButton:
    case kCharacterSprite:
      return 1;
    default:
      return 0;
  }
}

void CLayer::AllocSwfExportState(int count) {
  swfExportState_.assign(count > 0 ? static_cast<size_t>(count) : 0, CFrameXForm());
}

void CLayer::FreeSwfExportState() {
  swfExportState_.clear();
  swfExportState_.shrink_to_fit();
}

int CLayer::WriteFrameToSwf(int32_t frame, uint16_t swfId, uint16_t depth, int placed, Archive& ar) {
  const int32_t kind = GetKind();
  CCharacter* character = GetCharacter();

  if (kind == kCharacterSound) {
    const auto* sound = dynamic_cast<const CSoundCharacter*>(character);
    const CKeyframeSoundInfo* info = GetKeySoundInfo(frame);
    if (sound && info && swfId != 0) sound->WriteSwfStartSound(*info, swfId, ar);
    return 0;
  }
  if (kind == kActionLayerKind) {
    if (const CActionRecList* actions = GetKeyActions(frame)) actions->WriteDoAction(ar);
    return 0;
  }
  if (!IsPlacedKind(kind) || !character) return 0;

  // A character whose definition could not be written has no id: its
  // instance stays off the display list rather than showing another one.
  CFrameXForm t;
  if (swfId == 0 || !GetXFormAtFrame(frame, t)) {
    character->WriteSwfRemoveObject(depth, placed, ar);
    return 0;
  }

  if (kind == kCharacterMascot) {
    auto* mascot = dynamic_cast<CMascotCharacter*>(character);
    if (!mascot) return 0;
    if (t.hidden) {
      mascot->WriteSwfRemoveObject(depth, placed, ar);
      return 0;
    }
    // The placement's rotation, x scale and flip turn the figure through
    // its pose; each part then carries them in its own placement.
    CMascotPose pose;
    motionRows_.GetPoseAt(pose, frame);
    ApplyXFormToPose(t, pose, true);
    mascot->WriteSwfPlaceObject(pose, t, swfId, depth, placed, ar, swfExportState_);
    return 1;
  }

  if (swfExportState_.empty()) swfExportState_.resize(1);
  CFrameXForm& last = swfExportState_[0];
  if (t.hidden) {
    character->WriteSwfRemoveObject(depth, placed, ar);
    last = t;
    return 0;
  }
  if (placed && t.IsEqual(last)) return 1;
  const uint32_t mask = placed ? t.DiffMask(last) : kSwfPlaceAll;
  character->WriteSwfPlaceObject(t, name_, mask, swfId, depth, placed, ar);
  last = t;
  return 1;
}

void CLayer::WriteRemoveToSwf(uint16_t depth, Archive& ar) {
  CCharacter* character = GetCharacter();
  if (character && IsPlacedKind(GetKind())) character->WriteSwfRemoveObject(depth, 1, ar);
}

void CLayer::MakeButtonRecords(CSwfDefineButton2Tag& button, CSwfDefineButtonSoundTag& sounds, uint16_t swfId,
                               uint16_t depth) {
  const int32_t kind = GetKind();
  CCharacter* character = GetCharacter();

  if (kind == kActionLayerKind) {
    // Only the actions of frame 0 belong to the button; they run on the
    // layer's event.
    const CActionRecList* actions = GetKeyActions(0);
    if (!actions || actions->GetCount() == 0) return;
    SwfButtonCondition condition;
    condition.transitionFlags = static_cast<uint8_t>(buttonCondition_ & 0x7F);
    condition.keyCode = keyCode_;
    const int index = button.AddCondition(std::move(condition));
    for (const ActionRecord& record : actions->records()) button.AddConditionAction(index, record);
    return;
  }

  if (kind == kCharacterSound) {
    const auto* sound = dynamic_cast<const CSoundCharacter*>(character);
    if (!sound || swfId == 0) return;
    const int rate = sound->GetMp3Info().sample_rate;
    // Points are scaled by the sound's rate; without one (or with a
    // negative point) the whole sound plays.
    auto point = [rate](int32_t p) { return rate > 0 && p >= 0 ? p : CSwfDefineButtonSoundTag::kNoPoint; };
    for (int i = 0; i < kButtonStateCount; ++i) {
      const CKeyframeSoundInfo* info = GetKeySoundInfo(i);
      if (!info) continue;
      sounds.SetStateSound(i, swfId, info->stop, info->no_multiple, point(info->in_point), point(info->out_point),
                           info->loop_count, rate);
    }
    return;
  }

  if (!IsPlacedKind(kind) || !character || swfId == 0) return;

  std::array<bool, kButtonStateCount> present{};
  std::array<CFrameXForm, kButtonStateCount> xforms{};
  for (int i = 0; i < kButtonStateCount; ++i) present[i] = GetXFormAtFrame(i, xforms[i]);

  if (kind == kCharacterMascot) {
    auto* mascot = dynamic_cast<CMascotCharacter*>(character);
    if (!mascot) return;
    std::array<CMascotPose, kButtonStateCount> poses{};
    for (int i = 0; i < kButtonStateCount; ++i) {
      if (!present[i]) continue;
      motionRows_.GetPoseAt(poses[i], i);
      ApplyXFormToPose(xforms[i], poses[i], true);
    }
    const auto flags = MergeButtonStates(present, xforms, [&](int a, int b) {
      return xforms[a].IsEqual(xforms[b]) && poses[a].IsEqual(poses[b]);
    });
    std::vector<CFrameXForm> parts;
    std::vector<uint16_t> ids;
    std::vector<uint16_t> depths;
    for (int i = 0; i < kButtonStateCount; ++i) {
      if (!flags[i]) continue;
      mascot->GetPartPlacements(poses[i], xforms[i], swfId, depth, parts, ids, depths);
      for (size_t k = 0; k < parts.size(); ++k) {
        button.AddButtonRecord(MakeRecord(flags[i], ids[k], depths[k], parts[k]));
      }
    }
    return;
  }

  // Instances show what the definition places: a picture its shape, a
  // package its last id.
  const auto placedId = static_cast<uint16_t>(swfId + character->GetSwfPlacedIdOffset());
  const auto flags = MergeButtonStates(present, xforms, [&](int a, int b) { return xforms[a].IsEqual(xforms[b]); });
  for (int i = 0; i < kButtonStateCount; ++i) {
    if (flags[i]) button.AddButtonRecord(MakeRecord(flags[i], placedId, depth, xforms[i]));
  }
}

}  // namespace morva
