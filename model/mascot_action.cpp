/*
 * Maps the type codes in a document to pose, motion and layered motion objects and back: a
 * container's code picks an empty object, which then loads the rest of its record itself.
 */
#include "model/mascot_action.h"

#include "model/layered_motion.h"
#include "model/mascot_motion.h"
#include "model/mascot_pose.h"
#include "platform/damaged_error.h"

namespace morva {

void CMascotAction::Serialize(Archive& ar) { ar.Xfer(name_); }

std::unique_ptr<CMascotAction> CreateMascotAction(int32_t type) {
  switch (type) {
    case CMascotAction::kTypePose:
      return std::make_unique<CMascotPose>();
    case CMascotAction::kTypeMotion:
      return std::make_unique<CMascotMotion>();
    case CMascotAction::kTypeLayered:
      return std::make_unique<CLayeredMotion>();
    default:
      return nullptr;
  }
}

int32_t GetStoredType(const CMascotAction& action) {
  // The class decides here, not the type word: a motion built from two poses carries kTypeNone but
  // is stored as kTypeMotion, a code CreateMascotAction can turn back into an object.
  if (dynamic_cast<const CMascotPose*>(&action)) return CMascotAction::kTypePose;
  if (dynamic_cast<const CMascotMotion*>(&action)) return CMascotAction::kTypeMotion;
  if (dynamic_cast<const CLayeredMotion*>(&action)) return CMascotAction::kTypeLayered;
  return action.GetType();
}

std::unique_ptr<CMascotAction> ReadMascotActionRecord(Archive& ar) {
  auto action = CreateMascotAction(ar.ReadI32());
  if (!action) ThrowDamaged();
  action->Serialize(ar);
  return action;
}

int32_t PeekFlatType(const ByteReader& r) {
  ByteReader peek = r;
  return peek.ReadI32();
}

}  // namespace morva
