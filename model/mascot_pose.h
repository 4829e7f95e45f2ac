#pragma once
// One posture of a mascot: fifteen joint angles (degrees, each relative to the
// part it hangs on), a position offset, a scale in per mille and a mirror flag.

#include <array>
#include <cstdint>
#include <string>

#include "model/mascot_action.h"

namespace morva {

// Default names, kept as the Shift-JIS bytes the document stores.
inline constexpr char kUntitledName[] = "\x96\xB3\x91\xE8";  // 無題
inline constexpr char kUntitledPoseName[] = "\x96\xB3\x91\xE8\x83\x7C\x81\x5B\x83\x59";  // 無題ポーズ

class CMascotPose : public CMascotAction {
 public:
  static constexpr int kAngleCount = 15;
  static constexpr uint32_t kValuesSize = 76;  // nineteen 32-bit values
  static constexpr int32_t kNeutralScale = 1000;
  // Smallest document and flat forms, for count checks before allocating.
  static constexpr size_t kMinDocumentSize = 1 + 4 + kValuesSize;
  static constexpr size_t kMinFlatSize = 4 + 4 + 1 + kValuesSize;

  CMascotPose();
  CMascotPose(const CMascotPose& other);
  CMascotPose& operator=(const CMascotPose&) = delete;

  void CopyFrom(const CMascotPose& other);
  void Reset();
  bool IsEqual(const CMascotPose& other) const;
  void Accumulate(const CMascotPose& other);
  CMascotPose Combine(const CMascotPose& other) const;

  void Serialize(Archive& ar) override;
  size_t GetFlatSize() const override;
  void WriteFlat(ByteWriter& w) const override;
  void ReadFlatNested(ByteReader& r, int depth) override;
  std::unique_ptr<CMascotAction> Clone() const override;

  // body, head, ears, nose, front legs and ankles (front side, back side),
  // rear legs and ankles, tail base, middle and tip.
  std::array<float, kAngleCount> angle{};
  int32_t x = 0;
  int32_t y = 0;
  int32_t scale = kNeutralScale;
  int32_t flip = 0;

 private:
  void WriteValues(ByteWriter& w) const;
  void ReadValues(ByteReader& r);
};

}  // namespace morva
