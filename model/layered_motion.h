#pragma once
// A stack of layers, each a private copy of a pose, a motion or another
// layered motion, active over a frame range and started at an offset into its
// own time. At a frame the active layers are summed into one pose. The same
// class holds the motion rows of a mascot layer in a movie timeline.

#include <cstdint>
#include <memory>
#include <vector>

#include "model/mascot_pose.h"

namespace morva {

class CLayeredMotion : public CMascotAction {
 public:
  static constexpr size_t kMinDocumentSize = 1 + 4 + 2 + 2 + 2;
  static constexpr size_t kMinFlatSize = 4 + 4 + 1 + 4;
  // One layer's frame range alone (the motion-layer clipboard record).
  static constexpr size_t kRangeFlatSize = 12;

  CLayeredMotion();
  CLayeredMotion(const CLayeredMotion& other);
  CLayeredMotion& operator=(const CLayeredMotion&) = delete;

  int GetLength() const;
  bool GetPoseAt(CMascotPose& out, int frame) const;

  // Layer-indexed operations take indexes that exist; any other index
  // throws std::out_of_range.
  int GetLayerCount() const { return static_cast<int>(actions_.size()); }
  int32_t GetLayerType(int layer) const;
  const CMascotAction& GetLayerAction(int layer) const;
  void GetLayerRange(int layer, int32_t& start, int32_t& end) const;
  int SetLayerRange(int layer, int32_t start, int32_t end);
  int32_t GetLayerOffset(int layer) const;
  std::string GetLayerName(int layer) const;
  void SetLayerName(int layer, const std::string& name);
  int InsertLayer(const CMascotAction& action, int32_t start, int32_t end, int32_t offset, int index);
  void RemoveLayer(int layer);
  void RemoveAll();

  void Copy(const CLayeredMotion& other);

  void Serialize(Archive& ar) override;
  size_t GetFlatSize() const override;
  void WriteFlat(ByteWriter& w) const override;
  void ReadFlatNested(ByteReader& r, int depth) override;
  std::unique_ptr<CMascotAction> Clone() const override;

 private:
  void CheckLayer(int layer) const;

  std::vector<std::unique_ptr<CMascotAction>> actions_;
  std::vector<int32_t> starts_;
  std::vector<int32_t> ends_;
  std::vector<int32_t> offsets_;
};

}  // namespace morva
