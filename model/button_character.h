#pragma once
// The BUTTON character: a timeline whose frames 0 to 3 are the states UP,
// OVER, DOWN and HIT. On the stage and in previews it shows its UP state.

#include <cstdint>
#include <string>

#include "model/timeline_character.h"

namespace morva {

class CButtonCharacter : public CTimelineCharacter {
 public:
  static constexpr int32_t kUpState = 0;
  static constexpr int32_t kOverState = 1;
  static constexpr int32_t kDownState = 2;
  static constexpr int32_t kHitState = 3;

  explicit CButtonCharacter(CCharacterLibrary& library);

  int32_t GetType() const override { return kCharacterButton; }
  std::string GetPropertyText() const override;
  // A DefineButton2 of id firstId from the states' records, conditions and
  // actions, then its DefineButtonSound; uses one id.
  int WriteSwfDefinition(uint16_t firstId, Archive& ar, const SwfOutputContext& context) override;
};

}  // namespace morva
