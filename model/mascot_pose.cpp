/*
 * Sets, compares, adds up and stores one posture. The document form and the flat form share
 * WriteValues and ReadValues, so those two must keep the same field order. Both loading paths fill
 * a temporary pose and call CopyFrom only after the last value is read, so damaged input that
 * throws leaves this pose as it was.
 */
#include "model/mascot_pose.h"

#include <cmath>

#include "platform/damaged_error.h"
#include "platform/flat_io.h"
#include "platform/muldiv.h"

namespace morva {

CMascotPose::CMascotPose() : CMascotAction(kTypePose) { name_ = kUntitledName; }

CMascotPose::CMascotPose(const CMascotPose& other) : CMascotAction(kTypePose) { CopyFrom(other); }

// Leaves type_ alone; ReadFlatNested has to set it separately.
void CMascotPose::CopyFrom(const CMascotPose& other) {
  name_ = other.name_;
  angle = other.angle;
  x = other.x;
  y = other.y;
  scale = other.scale;
  flip = other.flip;
}

// The name survives a reset.
void CMascotPose::Reset() {
  angle.fill(0.0f);
  x = 0;
  y = 0;
  scale = kNeutralScale;
  flip = 0;
}

// Compares the posture only: poses that differ just in name or type count as equal.
bool CMascotPose::IsEqual(const CMascotPose& other) const {
  return angle == other.angle && x == other.x && y == other.y && scale == other.scale &&
         flip == other.flip;
}

void CMascotPose::Accumulate(const CMascotPose& other) {
  for (int i = 0; i < kAngleCount; ++i) angle[i] = angle[i] + other.angle[i];
  // Offsets wrap as 32-bit sums do; only crafted values get near the limits.
  x = static_cast<int32_t>(static_cast<uint32_t>(x) + static_cast<uint32_t>(other.x));
  y = static_cast<int32_t>(static_cast<uint32_t>(y) + static_cast<uint32_t>(other.y));
  // Per-mille scales multiply: 1500 and 500 give 750, and 1000 changes nothing.
  scale = MulDiv(scale, other.scale, 1000);
  // Two mirrorings cancel out: 1 ^ 1 is 0.
  flip = flip ^ other.flip;
}

CMascotPose CMascotPose::Combine(const CMascotPose& other) const {
  CMascotPose result(*this);
  result.name_ = kUntitledName;
  result.Accumulate(other);
  return result;
}

void CMascotPose::WriteValues(ByteWriter& w) const {
  for (float a : angle) w.WriteFloat(a);
  w.WriteI32(x);
  w.WriteI32(y);
  w.WriteI32(scale);
  w.WriteI32(flip);
}

void CMascotPose::ReadValues(ByteReader& r) {
  for (float& a : angle) {
    a = r.ReadFloat();
    // A joint turned by something that is not a finite number draws
    // nothing and poisons every motion through it: the record is damaged.
    if (!std::isfinite(a)) ThrowDamaged();
  }
  x = r.ReadI32();
  y = r.ReadI32();
  scale = r.ReadI32();
  flip = r.ReadI32();
}

void CMascotPose::Serialize(Archive& ar) {
  if (ar.IsStoring()) {
    CMascotAction::Serialize(ar);
    const size_t block = ar.BeginBlock();
    WriteValues(ar.writer());
    ar.EndBlock(block);
    return;
  }
  CMascotPose read;
  read.CMascotAction::Serialize(ar);
  ar.BeginBlock();
  read.ReadValues(ar.reader());
  CopyFrom(read);
}

// 85 equals kMinFlatSize: 4 bytes of type, 5 around the name and 76 of values. It must match what
// WriteFlat writes; a 4-byte name gives 89.
size_t CMascotPose::GetFlatSize() const { return name_.size() + 85; }

void CMascotPose::WriteFlat(ByteWriter& w) const {
  w.WriteI32(type_);
  WriteFlatName(w, name_);
  WriteValues(w);
}

void CMascotPose::ReadFlatNested(ByteReader& r, int /*depth*/) {
  CMascotPose read;
  // Held in a local until ReadValues has succeeded, so a throw cannot change type_ either.
  const int32_t type = r.ReadI32();
  read.name_ = ReadFlatName(r);
  read.ReadValues(r);
  // The type comes from the form, as the clipboard record says it.
  type_ = type;
  CopyFrom(read);
}

std::unique_ptr<CMascotAction> CMascotPose::Clone() const { return std::make_unique<CMascotPose>(*this); }

}  // namespace morva
