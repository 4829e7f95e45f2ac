#pragma once
// The MASCOT character: a figure cut into a body and fourteen movable parts,
// each a picture of its own (CImageCharacter) with a registration point and
// joint points. The parts hang from each other at joint points, so a part's
// absolute angle is the sum of the pose angles along its chain from the body.
// An initial pose adjustment is combined with every pose before use.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "model/character.h"
#include "model/frame_xform.h"
#include "model/image_character.h"
#include "model/mascot_pose.h"
#include "platform/archive.h"
#include "platform/dib.h"
#include "platform/geometry.h"
#include "platform/region.h"

namespace morva {

// The adjustment pose's name (Shift-JIS: 初期ポーズアジャストメント).
inline constexpr char kAdjustmentPoseName[] =
    "\x8F\x89\x8A\xFA\x83\x7C\x81\x5B\x83\x59\x83\x41\x83\x57\x83\x83\x83\x58\x83\x67\x83\x81\x83\x93\x83\x67";

class CMascotCharacter : public CCharacter {
 public:
  // Part slots; slot i is moved by pose angle i.
  enum Slot : int {
    kBody = 0,
    kHead,
    kEars,
    kNose,
    kFrontLegFront,
    kFrontLegBack,
    kFrontAnkleFront,
    kFrontAnkleBack,
    kRearLegFront,
    kRearLegBack,
    kRearAnkleFront,
    kRearAnkleBack,
    kTailBase,
    kTailMiddle,
    kTailTip,
  };
  static constexpr int kPartCount = CMascotPose::kAngleCount;

  // Back-side legs and ankles first (behind the body), then the body and
  // the parts in front of it.
  static const std::array<int, kPartCount> kPaintOrder;
  // The order the document stores the parts in.
  static const std::array<int, kPartCount> kDocumentOrder;
  // The slot a part hangs on (-1 for the body) and the joint of that part.
  static int GetParentSlot(int slot);
  static int GetParentJoint(int slot);

  CMascotCharacter();

  int32_t GetType() const override { return kCharacterMascot; }
  // Document form after the name: a block holding the fifteen parts in
  // document order, each in the full picture form, then the adjustment pose.
  // A damaged record throws DamagedError and leaves the mascot as it was.
  void Serialize(Archive& ar) override;
  std::string GetPropertyText() const override;

  // Fifteen empty parts; until then (or a copy or a load) there are none.
  void CreateParts();
  bool ArePartsMade() const { return partsMade_ != 0; }
  void CopyFrom(const CMascotCharacter& other);
  // The part in a slot, null before the parts are made or for a slot
  // outside 0..14.
  CImageCharacter* GetPart(int slot);
  const CImageCharacter* GetPart(int slot) const;
  CMascotPose& GetAdjustment() { return adjustment_; }
  const CMascotPose& GetAdjustment() const { return adjustment_; }

  // A part counts when it has a picture and every part above it does.
  bool IsPartPresent(int slot) const;
  int CountParts() const;

  // Colour tables (768 bytes) for the next draw of every part.
  void SetColorTable(const uint8_t* tables) { colorTable_ = tables; }

  // Preview and stage draw: the pose (after the adjustment) at (x, y), every
  // part scaled by the pose's scale and mirrored by its flip, with alpha
  // 0..256. `region` receives the pixels drawn.
  void DrawPose(Dib& dst, int x, int y, const CMascotPose& pose, Region& region, int alpha);
  // Draw under a full placement (inside buttons and sprites): the figure is
  // posed in its own space and each part then placed through `xform`, skew
  // and y scale included. Mirrored when exactly one of the pose and the
  // placement is flipped.
  void DrawXForm(Dib& dst, const CFrameXForm& xform, const CMascotPose& pose, Region& region);

  // The rest pose's box around the body's registration point (back-side
  // parts left out); all zero without a body.
  RECT GetBounds() const;
  // A radius that holds the figure in any pose.
  int GetExtent() const;

  // SWF output (mascot_character_swf.cpp). Every present part, in paint
  // order, is a picture definition of two ids (bitmap, shape) and one
  // instance at a depth of its own, from the first depth on.
  //
  // Writes the parts' definitions; returns the ids used (two per part).
  // When one part cannot be written none is, and the result is 0: the ids
  // of the parts after it would no longer be where the placements expect.
  // A part whose edges the shape's rectangle cannot hold throws
  // SwfOutputError with the program's message.
  int WriteSwfDefinition(uint16_t firstId, Archive& ar, const SwfOutputContext& context) override;
  // The placement of a mascot is its pose: see the overload below.
  using CCharacter::WriteSwfPlaceObject;
  // Places the parts posed by `pose`; of `xform` only the position, alpha
  // and colour terms apply (the layer folds the rest into the pose). With
  // `move` set only the parts whose placement differs from their entry in
  // `lastPlaced` (one per present part, in paint order; made to fit when it
  // does not) are written, as moves. Every written placement is kept there.
  void WriteSwfPlaceObject(const CMascotPose& pose, const CFrameXForm& xform, uint16_t firstId, uint16_t firstDepth,
                           int move, Archive& ar, std::vector<CFrameXForm>& lastPlaced);
  // The placement of every present part without writing it: its transform,
  // the id its instance shows (the part's shape) and its depth.
  void GetPartPlacements(const CMascotPose& pose, const CFrameXForm& xform, uint16_t firstId, uint16_t firstDepth,
                         std::vector<CFrameXForm>& xforms, std::vector<uint16_t>& ids,
                         std::vector<uint16_t>& depths);
  // A RemoveObject2 for each part's depth when `placed` is set.
  void WriteSwfRemoveObject(uint16_t firstDepth, int placed, Archive& ar) override;

 private:
  // Walks the present parts in paint order, placing their joints as the
  // SWF placement does, and hands each part's placement, definition id,
  // depth and index to `visit`.
  // `visit` is called as visit(CImageCharacter& part, const CFrameXForm&
  // placement, uint16_t id, uint16_t depth, size_t index).
  template <typename Visit>
  void WalkSwfPlacements(const CMascotPose& pose, const CFrameXForm& xform, uint16_t firstId, uint16_t firstDepth,
                         Visit&& visit);
  // Bit `slot` set for each part IsPartPresent finds present.
  uint32_t PresentParts() const;

  // The pose the parts take: the given one with the adjustment folded in.
  CMascotPose AdjustedPose(const CMascotPose& pose) const;
  // Absolute angle of every slot, summed along its chain in single precision.
  static std::array<float, kPartCount> AbsoluteAngles(const CMascotPose& pose);

  int32_t partsMade_ = 0;
  CMascotPose adjustment_;
  std::array<std::unique_ptr<CImageCharacter>, kPartCount> parts_;
  const uint8_t* colorTable_ = nullptr;
};

}  // namespace morva
