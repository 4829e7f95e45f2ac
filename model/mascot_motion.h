#pragma once
// A motion: key poses at strictly ascending frames from frame 0, played by
// linear interpolation between neighbouring keys and repeated from frame 0
// once the frame passes the last key.

#include <cstdint>
#include <memory>
#include <vector>

#include "model/mascot_pose.h"

namespace morva {

class CMascotMotion : public CMascotAction {
 public:
  // Key frames stay below this, so the length (last key + 1) fits an int.
  static constexpr int32_t kMaxKeyFrame = 0x7FFFFFFE;
  static constexpr size_t kMinDocumentSize = 1 + 4 + 2;
  static constexpr size_t kMinFlatSize = 4 + 4 + 1 + 4;

  // One key: a new pose named "無題ポーズ" at frame 0.
  CMascotMotion();
  // Two keys, a at frame 0 and b at frame n, for a builder's preview; its type is 0.
  CMascotMotion(const CMascotPose& a, const CMascotPose& b, int32_t n);
  CMascotMotion(const CMascotMotion& other);
  CMascotMotion& operator=(const CMascotMotion&) = delete;

  int GetKeyCount() const { return static_cast<int>(frames_.size()); }
  int32_t GetKeyFrame(int key) const { return frames_.at(key); }
  int GetLength() const;
  int FindKey(int32_t frame) const;
  bool GetKeyPose(int key, CMascotPose& out) const;
  bool SetKeyPose(int key, const CMascotPose& pose);
  std::string GetKeyPoseName(int key) const;

  int InsertKey(const CMascotPose& pose, int32_t frame);
  bool DeleteKey(int key);
  int32_t MoveKey(int key, int32_t frame);
  bool InsertFrames(int32_t frame, int32_t count);
  int DeleteFrames(int32_t frame, int32_t count);
  int GetFramesToNextKey(int32_t frame) const;
  bool GetPoseAt(CMascotPose& out, int frame) const;

  void Copy(const CMascotMotion& other);

  void Serialize(Archive& ar) override;
  size_t GetFlatSize() const override;
  void WriteFlat(ByteWriter& w) const override;
  void ReadFlatNested(ByteReader& r, int depth) override;
  std::unique_ptr<CMascotAction> Clone() const override;

 private:
  // Refuses key frames that are not strictly ascending from 0 (equal frames
  // would divide by zero while interpolating).
  static void CheckKeyFrames(const std::vector<int32_t>& frames);

  std::vector<std::unique_ptr<CMascotPose>> poses_;
  std::vector<int32_t> frames_;
};

}  // namespace morva
