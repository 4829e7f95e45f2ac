#include "model/layered_motion.h"

#include <algorithm>
#include <climits>
#include <stdexcept>

#include "model/mascot_motion.h"
#include "platform/damaged_error.h"
#include "platform/flat_io.h"

namespace morva {

CLayeredMotion::CLayeredMotion() : CMascotAction(kTypeLayered) {}

CLayeredMotion::CLayeredMotion(const CLayeredMotion& other) : CMascotAction(other.type_) { Copy(other); }

int CLayeredMotion::GetLength() const {
  if (ends_.empty()) return 0;
  int64_t last = ends_[0];
  for (int32_t e : ends_) last = std::max<int64_t>(last, e);
  return static_cast<int>(std::min<int64_t>(last + 1, INT_MAX));
}

bool CLayeredMotion::GetPoseAt(CMascotPose& out, int frame) const {
  if (frame < 0) return false;
  if (actions_.empty()) {
    out.Reset();
    return true;
  }
  CMascotPose sum;
  CMascotPose part;
  for (size_t i = 0; i < actions_.size(); ++i) {
    if (frame < starts_[i] || frame > ends_[i]) continue;
    const int64_t local = static_cast<int64_t>(offsets_[i]) + frame - starts_[i];
    // Dispatch on the class: a type word taken from a clipboard form need not
    // match the object it came with.
    const CMascotAction* action = actions_[i].get();
    if (const auto* pose = dynamic_cast<const CMascotPose*>(action)) {
      sum.Accumulate(*pose);
    } else if (const auto* motion = dynamic_cast<const CMascotMotion*>(action)) {
      // A layer whose own frame falls before its start (a negative offset)
      // contributes nothing.
      if (local < 0 || local > INT_MAX) continue;
      if (motion->GetPoseAt(part, static_cast<int>(local))) sum.Accumulate(part);
    } else if (const auto* nested = dynamic_cast<const CLayeredMotion*>(action)) {
      const int length = nested->GetLength();
      if (length <= 0 || local < 0 || local > INT_MAX) continue;
      if (nested->GetPoseAt(part, static_cast<int>(local % length))) sum.Accumulate(part);
    }
  }
  out.CopyFrom(sum);
  return true;
}

void CLayeredMotion::CheckLayer(int layer) const {
  if (layer < 0 || layer >= GetLayerCount()) throw std::out_of_range("layered motion layer");
}

int32_t CLayeredMotion::GetLayerType(int layer) const {
  CheckLayer(layer);
  return actions_[layer]->GetType();
}

const CMascotAction& CLayeredMotion::GetLayerAction(int layer) const {
  CheckLayer(layer);
  return *actions_[layer];
}

void CLayeredMotion::GetLayerRange(int layer, int32_t& start, int32_t& end) const {
  CheckLayer(layer);
  start = starts_[layer];
  end = ends_[layer];
}

int CLayeredMotion::SetLayerRange(int layer, int32_t start, int32_t end) {
  CheckLayer(layer);
  starts_[layer] = start;
  ends_[layer] = end;
  return layer;
}

int32_t CLayeredMotion::GetLayerOffset(int layer) const {
  CheckLayer(layer);
  return offsets_[layer];
}

std::string CLayeredMotion::GetLayerName(int layer) const {
  CheckLayer(layer);
  return actions_[layer]->GetName();
}

void CLayeredMotion::SetLayerName(int layer, const std::string& name) {
  CheckLayer(layer);
  actions_[layer]->SetName(name);
}

int CLayeredMotion::InsertLayer(const CMascotAction& action, int32_t start, int32_t end, int32_t offset,
                                int index) {
  if (index < 0 || index > GetLayerCount()) throw std::out_of_range("layered motion layer");
  actions_.insert(actions_.begin() + index, action.Clone());
  starts_.insert(starts_.begin() + index, start);
  ends_.insert(ends_.begin() + index, end);
  offsets_.insert(offsets_.begin() + index, offset);
  return index;
}

void CLayeredMotion::RemoveLayer(int layer) {
  CheckLayer(layer);
  actions_.erase(actions_.begin() + layer);
  starts_.erase(starts_.begin() + layer);
  ends_.erase(ends_.begin() + layer);
  offsets_.erase(offsets_.begin() + layer);
}

void CLayeredMotion::RemoveAll() {
  actions_.clear();
  starts_.clear();
  ends_.clear();
  offsets_.clear();
}

void CLayeredMotion::Copy(const CLayeredMotion& other) {
  if (&other == this) return;
  std::vector<std::unique_ptr<CMascotAction>> actions;
  for (const auto& a : other.actions_) actions.push_back(a->Clone());
  actions_ = std::move(actions);
  starts_ = other.starts_;
  ends_ = other.ends_;
  offsets_ = other.offsets_;
  name_ = other.name_;
}

namespace {

std::vector<uint32_t> ToArray32(const std::vector<int32_t>& v) { return {v.begin(), v.end()}; }
std::vector<int32_t> FromArray32(const std::vector<uint32_t>& v) { return {v.begin(), v.end()}; }

}  // namespace

void CLayeredMotion::Serialize(Archive& ar) {
  if (ar.IsStoring()) {
    CMascotAction::Serialize(ar);
    const size_t block = ar.BeginBlock();
    ar.WriteArray32(ToArray32(starts_));
    ar.WriteArray32(ToArray32(ends_));
    ar.WriteArray32(ToArray32(offsets_));
    for (const auto& a : actions_) {
      ar.WriteI32(GetStoredType(*a));
      a->Serialize(ar);
    }
    ar.EndBlock(block);
    return;
  }
  Archive::NestingGuard guard(ar);
  std::string name = ar.ReadString();
  ar.BeginBlock();
  std::vector<int32_t> starts = FromArray32(ar.ReadArray32());
  std::vector<int32_t> ends = FromArray32(ar.ReadArray32());
  std::vector<int32_t> offsets = FromArray32(ar.ReadArray32());
  // Separate counts in the file; layers need all three.
  if (ends.size() != starts.size() || offsets.size() != starts.size()) ThrowDamaged();
  ar.reader().RequireItems(starts.size(), 4 + kMinDocumentSize);
  std::vector<std::unique_ptr<CMascotAction>> actions;
  for (size_t i = 0; i < starts.size(); ++i) actions.push_back(ReadMascotActionRecord(ar));
  name_ = std::move(name);
  starts_ = std::move(starts);
  ends_ = std::move(ends);
  offsets_ = std::move(offsets);
  actions_ = std::move(actions);
}

size_t CLayeredMotion::GetFlatSize() const {
  size_t size = name_.size() + 13 + 12 * actions_.size();
  for (const auto& a : actions_) size += a->GetFlatSize();
  return size;
}

void CLayeredMotion::WriteFlat(ByteWriter& w) const {
  w.WriteI32(type_);
  WriteFlatName(w, name_);
  w.WriteU32(static_cast<uint32_t>(actions_.size()));
  for (size_t i = 0; i < actions_.size(); ++i) {
    w.WriteI32(starts_[i]);
    w.WriteI32(ends_[i]);
    w.WriteI32(offsets_[i]);
    actions_[i]->WriteFlat(w);
  }
}

void CLayeredMotion::ReadFlatNested(ByteReader& r, int depth) {
  if (depth >= Archive::kMaxNesting) ThrowDamaged();
  const int32_t type = r.ReadI32();
  std::string name = ReadFlatName(r);
  const uint32_t count = r.ReadU32();
  r.RequireItems(count, 12 + kMinFlatSize);
  std::vector<std::unique_ptr<CMascotAction>> actions;
  std::vector<int32_t> starts, ends, offsets;
  for (uint32_t i = 0; i < count; ++i) {
    starts.push_back(r.ReadI32());
    ends.push_back(r.ReadI32());
    offsets.push_back(r.ReadI32());
    auto action = CreateMascotAction(PeekFlatType(r));
    if (!action) ThrowDamaged();
    action->ReadFlatNested(r, depth + 1);
    actions.push_back(std::move(action));
  }
  type_ = type;
  name_ = std::move(name);
  starts_ = std::move(starts);
  ends_ = std::move(ends);
  offsets_ = std::move(offsets);
  actions_ = std::move(actions);
}

std::unique_ptr<CMascotAction> CLayeredMotion::Clone() const { return std::make_unique<CLayeredMotion>(*this); }

}  // namespace morva
