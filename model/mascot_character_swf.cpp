// The mascot's SWF form: every present part a picture of its own, placed at
// consecutive depths and posed through the part placements.
#include <memory>
#include <vector>

#include "model/character_swf.h"
#include "model/mascot_character.h"
#include "model/swf_output_context.h"
#include "platform/wraps_on_purpose.h"
#include "swf/swf_definitions.h"

namespace morva {

namespace {

// Pose offsets come from documents; sums wrap as 32-bit sums do instead of
// overflowing.
MORVA_WRAPS_ON_PURPOSE int32_t WrapAdd(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

}  // namespace

int CMascotCharacter::WriteSwfDefinition(uint16_t firstId, Archive& ar, const SwfOutputContext& context) {
  struct PartTags {
    CSwfDefineBitsJpegTag bitmap;
    CSwfDefineShapeTag shape;
  };
  std::vector<std::unique_ptr<PartTags>> prepared;
  uint32_t id = firstId;
  for (int slot : kPaintOrder) {
    if (!IsPartPresent(slot)) continue;
    if (id + 1 > 0xFFFF) throw SwfOutputError(kMsgSwfRecordTooLarge);
    // A part whose shape the SWF rectangle cannot hold stops the output, as
    // a lone picture does: leaving the figure out would publish a movie
    // without it and say nothing.
    if (!parts_[slot]->ShapeFitsSwfRect()) throw SwfOutputError(kMsgSwfRecordTooLarge);
    auto tags = std::make_unique<PartTags>();
    if (!parts_[slot]->PrepareSwfDefinition(static_cast<uint16_t>(id), context, tags->bitmap, tags->shape)) {
      return 0;
    }
    prepared.push_back(std::move(tags));
    id += 2;
  }
  for (auto& tags : prepared) {
    tags->bitmap.Write(ar);
    tags->shape.Write(ar);
  }
  return static_cast<int>(2 * prepared.size());
}

template <typename Visit>
void CMascotCharacter::WalkSwfPlacements(const CMascotPose& pose, const CFrameXForm& xform, uint16_t firstId,
                                         uint16_t firstDepth, Visit&& visit) {
  const uint32_t present = PresentParts();
  if (!(present >> kBody & 1u)) return;
  const CMascotPose p = AdjustedPose(pose);
  const std::array<float, kPartCount> absolute = AbsoluteAngles(p);

  // Every part shares the placement's opacity and colour change, and takes
  // the pose's scale and mirror; its position and angle come from the walk.
  CFrameXForm q;
  q.alpha = xform.alpha;
  q.flip = p.flip;
  q.scaleX = p.scale;
  q.scaleY = p.scale;
  q.addRed = xform.addRed;
  q.addGreen = xform.addGreen;
  q.addBlue = xform.addBlue;
  q.mulRed = xform.mulRed;
  q.mulGreen = xform.mulGreen;
  q.mulBlue = xform.mulBlue;

  const int32_t bodyX = WrapAdd(p.x, xform.x);
  const int32_t bodyY = WrapAdd(p.y, xform.y);
  // The back-side legs come before the body in paint order and hang on its
  // joints, so those are placed first.
  parts_[kBody]->PlaceJointsScaled(bodyX, bodyY, absolute[kBody], p.scale, p.flip);

  uint16_t id = firstId;
  uint16_t depth = firstDepth;
  size_t index = 0;
  for (int slot : kPaintOrder) {
    if (!(present >> slot & 1u)) continue;
    const int parent = GetParentSlot(slot);
    POINT at{bodyX, bodyY};
    if (parent >= 0) at = parts_[parent]->GetTransformedPoint(GetParentJoint(slot));
    q.x = at.x;
    q.y = at.y;
    q.rotation = absolute[slot];
    CImageCharacter& part = *parts_[slot];
    visit(part, q, id, depth, index);
    // The part's own joints, for the parts hanging on it; the body's are
    // down already, from the same position, angle and scale.
    if (slot != kBody) part.PlaceJointsScaled(q.x, q.y, q.rotation, q.scaleX, q.flip);
    id = static_cast<uint16_t>(id + 2);
    depth = static_cast<uint16_t>(depth + 1);
    ++index;
  }
}

void CMascotCharacter::WriteSwfPlaceObject(const CMascotPose& pose, const CFrameXForm& xform, uint16_t firstId,
                                           uint16_t firstDepth, int move, Archive& ar,
                                           std::vector<CFrameXForm>& lastPlaced) {
  WalkSwfPlacements(pose, xform, firstId, firstDepth,
                    [&](CImageCharacter& /*part*/, const CFrameXForm& q, uint16_t id, uint16_t depth, size_t index) {
                      // One entry per present part, grown as the walk
                      // reaches it; a new entry is the identity.
                      if (index >= lastPlaced.size()) lastPlaced.resize(index + 1);
                      CFrameXForm& last = lastPlaced[index];
                      const uint32_t mask = move ? q.DiffMask(last) : 0xFFu;
                      if (mask == 0) return;
                      // The part's picture is its shape, one id after the
                      // bitmap; the walk puts the part's joints down once
                      // the visit returns, so the part's own placement
                      // writer (which puts them down too) is not used.
                      SwfWritePlaceObject(q, mask, static_cast<uint16_t>(id + 1), depth, move, nullptr, ar);
                      last = q;
                    });
}

void CMascotCharacter::GetPartPlacements(const CMascotPose& pose, const CFrameXForm& xform, uint16_t firstId,
                                         uint16_t firstDepth, std::vector<CFrameXForm>& xforms,
                                         std::vector<uint16_t>& ids, std::vector<uint16_t>& depths) {
  xforms.clear();
  ids.clear();
  depths.clear();
  WalkSwfPlacements(pose, xform, firstId, firstDepth,
                    [&](CImageCharacter& /*part*/, const CFrameXForm& q, uint16_t id, uint16_t depth, size_t) {
                      xforms.push_back(q);
                      ids.push_back(static_cast<uint16_t>(id + 1));
                      depths.push_back(depth);
                    });
}

void CMascotCharacter::WriteSwfRemoveObject(uint16_t firstDepth, int placed, Archive& ar) {
  if (!placed) return;
  const int count = CountParts();
  for (int i = 0; i < count; ++i) SwfWriteRemoveObject(static_cast<uint16_t>(firstDepth + i), ar);
}

}  // namespace morva
