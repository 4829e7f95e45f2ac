#include "model/mascot_character.h"

#include <algorithm>
#include <bit>
#include <cstdio>

#include "platform/cp932.h"
#include "platform/wraps_on_purpose.h"

namespace morva {

namespace {

// Slot -> (slot it hangs on, joint of that slot).
constexpr int kParent[CMascotCharacter::kPartCount] = {-1, 0, 1, 1, 0, 0, 4, 5, 0, 0, 8, 9, 0, 12, 13};
constexpr int kJoint[CMascotCharacter::kPartCount] = {0, 0, 0, 1, 1, 1, 0, 0, 2, 2, 0, 0, 3, 0, 0};

// The parts the box and the extent measure: the back-side legs and ankles
// are hidden behind the body and left out.
bool IsFrontPart(int slot) {
  return slot != CMascotCharacter::kFrontLegBack && slot != CMascotCharacter::kFrontAnkleBack &&
         slot != CMascotCharacter::kRearLegBack && slot != CMascotCharacter::kRearAnkleBack;
}

// Pose offsets come from documents; sums wrap as 32-bit sums do instead of
// overflowing.
MORVA_WRAPS_ON_PURPOSE int32_t WrapAdd(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

}  // namespace

const std::array<int, CMascotCharacter::kPartCount> CMascotCharacter::kPaintOrder = {
    kRearLegBack,  kRearAnkleBack,  kFrontLegBack,  kFrontAnkleBack, kBody,
    kHead,         kEars,           kNose,          kFrontLegFront,  kFrontAnkleFront,
    kRearLegFront, kRearAnkleFront, kTailBase,      kTailMiddle,     kTailTip,
};

const std::array<int, CMascotCharacter::kPartCount> CMascotCharacter::kDocumentOrder = {
    kBody,          kHead,          kFrontLegFront,   kRearLegFront,  kFrontLegBack,
    kRearLegBack,   kTailBase,      kEars,            kNose,          kFrontAnkleFront,
    kFrontAnkleBack, kRearAnkleFront, kRearAnkleBack, kTailMiddle,    kTailTip,
};

int CMascotCharacter::GetParentSlot(int slot) { return slot >= 0 && slot < kPartCount ? kParent[slot] : -1; }

int CMascotCharacter::GetParentJoint(int slot) { return slot >= 0 && slot < kPartCount ? kJoint[slot] : 0; }

CMascotCharacter::CMascotCharacter() { adjustment_.SetName(kAdjustmentPoseName); }

void CMascotCharacter::CreateParts() {
  for (auto& part : parts_) part = std::make_unique<CImageCharacter>();
  partsMade_ = 1;
}

void CMascotCharacter::CopyFrom(const CMascotCharacter& other) {
  CreateParts();
  for (int i = 0; i < kPartCount; ++i) {
    if (other.parts_[i]) parts_[i]->CopyFrom(*other.parts_[i]);
  }
  adjustment_.CopyFrom(other.adjustment_);
  partsMade_ = 1;
}

CImageCharacter* CMascotCharacter::GetPart(int slot) {
  return slot >= 0 && slot < kPartCount ? parts_[slot].get() : nullptr;
}

const CImageCharacter* CMascotCharacter::GetPart(int slot) const {
  return slot >= 0 && slot < kPartCount ? parts_[slot].get() : nullptr;
}

bool CMascotCharacter::IsPartPresent(int slot) const {
  for (int s = slot; s >= 0; s = GetParentSlot(s)) {
    const CImageCharacter* part = GetPart(s);
    if (!part || !part->HasBitmap()) return false;
  }
  return slot >= 0 && slot < kPartCount;
}

uint32_t CMascotCharacter::PresentParts() const {
  uint32_t present = 0;
  for (int slot = 0; slot < kPartCount; ++slot) {
    if (IsPartPresent(slot)) present |= 1u << slot;
  }
  return present;
}

int CMascotCharacter::CountParts() const { return std::popcount(PresentParts()); }

CMascotPose CMascotCharacter::AdjustedPose(const CMascotPose& pose) const { return pose.Combine(adjustment_); }

std::array<float, CMascotCharacter::kPartCount> CMascotCharacter::AbsoluteAngles(const CMascotPose& pose) {
  // Slots are numbered so that every parent comes before its children.
  std::array<float, kPartCount> absolute{};
  for (int slot = 0; slot < kPartCount; ++slot) {
    const int parent = kParent[slot];
    absolute[slot] = parent < 0 ? pose.angle[slot] : absolute[parent] + pose.angle[slot];
  }
  return absolute;
}

void CMascotCharacter::DrawPose(Dib& dst, int x, int y, const CMascotPose& pose, Region& region, int alpha) {
  region.Clear();
  if (!IsPartPresent(kBody)) {
    colorTable_ = nullptr;
    return;
  }
  const CMascotPose p = AdjustedPose(pose);
  const std::array<float, kPartCount> absolute = AbsoluteAngles(p);
  const int bodyX = WrapAdd(x, p.x);
  const int bodyY = WrapAdd(y, p.y);
  // The back-side legs draw before the body does, so they need its joints now.
  parts_[kBody]->PlaceJointsScaled(bodyX, bodyY, absolute[kBody], p.scale, p.flip);
  for (int slot : kPaintOrder) {
    if (!IsPartPresent(slot)) continue;
    POINT at{bodyX, bodyY};
    if (kParent[slot] >= 0) at = parts_[kParent[slot]]->GetTransformedPoint(kJoint[slot]);
    CImageCharacter& part = *parts_[slot];
    part.SetColorTable(colorTable_);
    // Each draw places the part's own joints, which its sub-parts (later in
    // the paint order) hang on.
    part.DrawScaled(dst, at.x, at.y, absolute[slot], p.scale, p.flip, alpha);
    region.Union(part.GetRegion());
  }
  colorTable_ = nullptr;
}

void CMascotCharacter::DrawXForm(Dib& dst, const CFrameXForm& xform, const CMascotPose& pose, Region& region) {
  region.Clear();
  if (!IsPartPresent(kBody)) {
    colorTable_ = nullptr;
    return;
  }
  const CMascotPose p = AdjustedPose(pose);
  const std::array<float, kPartCount> absolute = AbsoluteAngles(p);

  // Joint phase, in the pose's own space and unmirrored; parents come first
  // in slot order.
  std::array<POINT, kPartCount> attach{};
  for (int slot = 0; slot < kPartCount; ++slot) {
    if (!IsPartPresent(slot)) continue;
    attach[slot] = kParent[slot] < 0 ? POINT{p.x, p.y} : parts_[kParent[slot]]->GetTransformedPoint(kJoint[slot]);
    parts_[slot]->PlaceJointsScaled(attach[slot].x, attach[slot].y, absolute[slot], p.scale, 0);
  }

  // A flipped pose under a flipped placement cancels out; the mirror is a
  // negative x scale of (a copy of) the placement.
  CFrameXForm f = xform;
  if ((f.flip != 0) != (p.flip != 0)) f.scaleX = -f.scaleX;

  for (int slot : kPaintOrder) {
    if (!IsPartPresent(slot)) continue;
    CFrameXForm t;
    t.x = attach[slot].x;
    t.y = attach[slot].y;
    t.rotation = absolute[slot];
    t.scaleX = p.scale;
    t.scaleY = p.scale;
    t.Compose(f);
    CImageCharacter& part = *parts_[slot];
    part.SetColorTable(colorTable_);
    part.DrawXForm(dst, t.x, t.y, t.rotation, t.skew, t.scaleX, t.scaleY, 0, xform.alpha);
    region.Union(part.GetRegion());
  }
  colorTable_ = nullptr;
}

RECT CMascotCharacter::GetBounds() const {
  if (!IsPartPresent(kBody)) return RECT{};
  const CImageCharacter& body = *parts_[kBody];
  const SIZE bodySize = body.GetSize();
  RECT r{0, 0, bodySize.cx, bodySize.cy};
  // Where each part's picture lies in the rest pose, the body's at (0, 0).
  std::array<POINT, kPartCount> origin{};
  for (int slot = 1; slot < kPartCount; ++slot) {
    if (!IsPartPresent(slot)) continue;
    const CImageCharacter& part = *parts_[slot];
    const POINT base = origin[kParent[slot]];
    const POINT joint = parts_[kParent[slot]]->GetOutlinePoint(kJoint[slot]);
    const POINT reg = part.GetRegistrationPoint();
    origin[slot] = POINT{WrapAdd(base.x, joint.x - reg.x), WrapAdd(base.y, joint.y - reg.y)};
    if (!IsFrontPart(slot)) continue;
    const SIZE size = part.GetSize();
    r.left = std::min(r.left, origin[slot].x);
    r.top = std::min(r.top, origin[slot].y);
    r.right = std::max(r.right, origin[slot].x + size.cx);
    r.bottom = std::max(r.bottom, origin[slot].y + size.cy);
  }
  const POINT reg = body.GetRegistrationPoint();
  return RECT{r.left - reg.x, r.top - reg.y, r.right - reg.x, r.bottom - reg.y};
}

int CMascotCharacter::GetExtent() const {
  if (!IsPartPresent(kBody)) return 0;
  int extent = std::max(parts_[kBody]->GetReach(), 0);
  // Distance from the body's registration point to where each part hangs,
  // summed along its chain.
  std::array<int, kPartCount> chain{};
  for (int slot = 1; slot < kPartCount; ++slot) {
    if (!IsPartPresent(slot)) continue;
    chain[slot] = chain[kParent[slot]] + parts_[kParent[slot]]->GetJointDistance(kJoint[slot]);
    if (IsFrontPart(slot)) extent = std::max(extent, chain[slot] + parts_[slot]->GetReach());
  }
  return extent;
}

void CMascotCharacter::Serialize(Archive& ar) {
  if (ar.IsStoring()) {
    const size_t block = StoreRecordHead(ar);
    // A mascot whose parts were never made stores fifteen empty parts, the
    // same bytes it would store right after CreateParts.
    CImageCharacter empty;
    for (int slot : kDocumentOrder) {
      if (parts_[slot]) {
        parts_[slot]->Serialize(ar);
      } else {
        empty.Serialize(ar);
      }
    }
    adjustment_.Serialize(ar);
    ar.EndBlock(block);
    return;
  }

  // Everything is read into new objects first: a damaged record changes nothing.
  const std::string newName = LoadRecordHead(ar);
  std::array<std::unique_ptr<CImageCharacter>, kPartCount> parts;
  for (int slot : kDocumentOrder) {
    parts[slot] = std::make_unique<CImageCharacter>();
    parts[slot]->Serialize(ar);
  }
  CMascotPose adjustment;
  adjustment.Serialize(ar);

  name_ = newName;
  parts_ = std::move(parts);
  adjustment_.CopyFrom(adjustment);
  partsMade_ = 1;
}

std::string CMascotCharacter::GetPropertyText() const {
  const RECT bounds = GetBounds();
  std::string text = PropertyHeader("マスコット", bounds.right - bounds.left, bounds.bottom - bounds.top);
  // Only the values count: an adjustment renamed but left neutral is none.
  text += adjustment_.IsEqual(CMascotPose()) ? "その他: アジャストメントなし\r\n"
                                             : "その他: アジャストメントあり\r\n";
  return text;
}

}  // namespace morva
