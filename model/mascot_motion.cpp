/*
 * Keeps a motion as two parallel vectors, key poses and their frame numbers, and edits, samples
 * and stores them. Loading accepts only frames that start at 0, rise strictly and stay within
 * kMaxKeyFrame; the edits rely on that order, and sampling divides by the gap between neighbouring
 * keys. Both loaders read into locals, check them and only then replace the members, so damaged
 * input leaves the motion as it was.
 */
#include "model/mascot_motion.h"

#include <algorithm>

#include "platform/damaged_error.h"
#include "platform/flat_io.h"

namespace morva {

CMascotMotion::CMascotMotion() : CMascotAction(kTypeMotion) {
  auto pose = std::make_unique<CMascotPose>();
  pose->SetName(kUntitledPoseName);
  poses_.push_back(std::move(pose));
  frames_.push_back(0);
}

CMascotMotion::CMascotMotion(const CMascotPose& a, const CMascotPose& b, int32_t n)
    : CMascotAction(kTypeNone) {
  poses_.push_back(std::make_unique<CMascotPose>(a));
  frames_.push_back(0);
  poses_.push_back(std::make_unique<CMascotPose>(b));
  // A preview needs the second key after the first.
  frames_.push_back(std::clamp(n, 1, kMaxKeyFrame));
}

CMascotMotion::CMascotMotion(const CMascotMotion& other) : CMascotAction(other.type_) { Copy(other); }

// Frames count from 0, so keys at 0 and 10 make a motion of 11 frames.
int CMascotMotion::GetLength() const { return frames_.empty() ? 0 : frames_.back() + 1; }

int CMascotMotion::FindKey(int32_t frame) const {
  for (size_t i = 0; i < frames_.size(); ++i) {
    if (frames_[i] == frame) return static_cast<int>(i);
  }
  return -1;
}

bool CMascotMotion::GetKeyPose(int key, CMascotPose& out) const {
  if (key < 0 || key >= GetKeyCount()) return false;
  out.CopyFrom(*poses_[key]);
  return true;
}

bool CMascotMotion::SetKeyPose(int key, const CMascotPose& pose) {
  if (key < 0 || key >= GetKeyCount()) return false;
  poses_[key]->CopyFrom(pose);
  return true;
}

std::string CMascotMotion::GetKeyPoseName(int key) const {
  if (key < 0 || key >= GetKeyCount()) return {};
  return poses_[key]->GetName();
}

// The result is the key count in every case, so a refused insert shows only as an unchanged count.
int CMascotMotion::InsertKey(const CMascotPose& pose, int32_t frame) {
  // Below key 0 nothing is inserted; checked before the empty-motion append.
  if (frame < 0 || frame > kMaxKeyFrame) return GetKeyCount();
  auto copy = std::make_unique<CMascotPose>(pose);
  if (frames_.empty() || frame > frames_.back()) {
    poses_.push_back(std::move(copy));
    frames_.push_back(frame);
    return GetKeyCount();
  }
  size_t at = 0;  // the last key at or before the frame
  for (size_t i = 0; i < frames_.size(); ++i) {
    if (frames_[i] <= frame) at = i;
  }
  // With keys at 0, 5 and 10, frame 7 finds index 1 and goes in at index 2. Frame 5 also finds
  // index 1, but there the old keys move to 6 and 11 and the new one takes index 1, giving 0, 5,
  // 6, 11.
  if (frames_[at] != frame) {
    ++at;
  } else {
    // A key already sits there: it and every later key move one frame on.
    if (frames_.back() >= kMaxKeyFrame) return GetKeyCount();
    for (size_t i = at; i < frames_.size(); ++i) ++frames_[i];
  }
  poses_.insert(poses_.begin() + static_cast<ptrdiff_t>(at), std::move(copy));
  frames_.insert(frames_.begin() + static_cast<ptrdiff_t>(at), frame);
  return GetKeyCount();
}

bool CMascotMotion::DeleteKey(int key) {
  if (key < 0 || key >= GetKeyCount() || GetKeyCount() < 2) return false;
  if (key == 0) {
    // Key 1 becomes the new key 0 at frame 0; the rest keep their spacing.
    const int32_t base = frames_[1];
    // Keys at 0, 4 and 9 become 0 and 5 once the old key 0 is erased. The base has to be a copy,
    // because the first pass sets frames_[1] itself to 0.
    for (size_t i = 1; i < frames_.size(); ++i) frames_[i] -= base;
  }
  poses_.erase(poses_.begin() + key);
  frames_.erase(frames_.begin() + key);
  return true;
}

int32_t CMascotMotion::MoveKey(int key, int32_t frame) {
  // Key 0 is refused because a motion has to start at frame 0.
  if (key <= 0 || key >= GetKeyCount()) return -1;
  // The key stays strictly between its neighbours: with keys at 0, 5 and 10, moving key 1 to frame
  // 12 puts it at 9, and moving it to -3 puts it at 1.
  frame = std::max(frame, frames_[key - 1] + 1);
  if (key < GetKeyCount() - 1) {
    frame = std::min(frame, frames_[key + 1] - 1);
  } else {
    frame = std::min(frame, kMaxKeyFrame);
  }
  frames_[key] = frame;
  return frame;
}

bool CMascotMotion::InsertFrames(int32_t frame, int32_t count) {
  if (frame < 0 || count <= 0 || GetKeyCount() < 2 || frame > frames_.back()) return false;
  // Written as a subtraction because adding a huge count to the last frame could overflow.
  if (count > kMaxKeyFrame - frames_.back()) return false;
  // Starting at key 1 keeps key 0 at frame 0 even when the frames go in at 0.
  for (size_t i = 1; i < frames_.size(); ++i) {
    if (frames_[i] >= frame) frames_[i] += count;
  }
  return true;
}

int CMascotMotion::DeleteFrames(int32_t frame, int32_t count) {
  if (frame < 0 || count <= 0 || GetKeyCount() < 2 || frame > frames_.back()) return 0;
  // At frame 0 no key lies before the frame: nothing moves, yet the
  // operation counts as done.
  if (frame == 0) return -1;
  // The search ends inside the vector because the frame is not past the last key, and it passes
  // key 0 because the frame is above 0.
  size_t at = 0;
  while (frames_[at] < frame) ++at;
  if (frames_[at] - frame < count) return 0;  // frames cannot be deleted across a key
  // With keys at 0, 5 and 10, deleting 3 frames at frame 2 gives 0, 2 and 7; a count of 4 was
  // refused above, so the order holds.
  for (size_t i = at; i < frames_.size(); ++i) frames_[i] -= count;
  return -1;
}

// Gives 0 when a key sits on the frame itself. A positive result is also the largest count
// DeleteFrames accepts at that frame.
int CMascotMotion::GetFramesToNextKey(int32_t frame) const {
  if (frame <= 0 || GetKeyCount() < 2 || frame > frames_.back()) return -1;
  size_t at = 0;
  while (frames_[at] < frame) ++at;
  return frames_[at] - frame;
}

bool CMascotMotion::GetPoseAt(CMascotPose& out, int frame) const {
  if (frame < 0) return false;
  if (frames_.empty()) {
    out.Reset();
    return true;
  }
  if (frames_.size() == 1 || frame == 0) {
    out.CopyFrom(*poses_[0]);
    return true;
  }
  const int32_t last = frames_.back();
  // Playback repeats: with the last key at 10, frame 11 shows frame 0 again and frame 21 shows
  // frame 10.
  const int32_t g = frame % (last + 1);
  // The last key is handled apart because the search below needs a key after g and would run off
  // the end.
  if (g == last) {
    out.CopyFrom(*poses_.back());
    return true;
  }
  size_t i = 1;
  while (frames_[i] <= g) ++i;
  const int32_t k0 = frames_[i - 1];
  const int32_t k1 = frames_[i];
  // The fraction is held as a float; stage drawing and the SWF output depend
  // on the exact values this gives (0 to 100 over ten frames is 69 at frame 7).
  const float t = static_cast<float>(static_cast<double>(g - k0) / static_cast<double>(k1 - k0));
  // The nearest float to 0.7 is slightly below it, so 100 times it is about 69.999999 and
  // truncates to 69; a fraction computed in double throughout would give 70.
  const double td = t;
  const double sd = 1.0 - td;
  const CMascotPose& p0 = *poses_[i - 1];
  const CMascotPose& p1 = *poses_[i];
  for (int a = 0; a < CMascotPose::kAngleCount; ++a) {
    // Angles blend as plain numbers with no shortest way round: halfway from 350 to 10 is 180.
    out.angle[a] = static_cast<float>(sd * static_cast<double>(p0.angle[a]) +
                                      td * static_cast<double>(p1.angle[a]));
  }
  // Between two 32-bit values, so the truncation always fits.
  out.x = static_cast<int32_t>(sd * p0.x + td * p1.x);
  out.y = static_cast<int32_t>(sd * p0.y + td * p1.y);
  out.scale = static_cast<int32_t>(sd * p0.scale + td * p1.scale);
  // A mirror cannot be blended, so the earlier key's flip holds until the next key is reached.
  out.flip = p0.flip;
  return true;
}

// The poses are duplicated, so the two motions share none. type_ is not copied here, which is why
// the copy constructor hands it to the base.
void CMascotMotion::Copy(const CMascotMotion& other) {
  if (&other == this) return;
  std::vector<std::unique_ptr<CMascotPose>> poses;
  for (const auto& p : other.poses_) poses.push_back(std::make_unique<CMascotPose>(*p));
  poses_ = std::move(poses);
  frames_ = other.frames_;
  name_ = other.name_;
}

void CMascotMotion::CheckKeyFrames(const std::vector<int32_t>& frames) {
  if (frames.empty() || frames[0] != 0) ThrowDamaged();
  for (size_t i = 1; i < frames.size(); ++i) {
    if (frames[i] <= frames[i - 1] || frames[i] > kMaxKeyFrame) ThrowDamaged();
  }
}

void CMascotMotion::Serialize(Archive& ar) {
  if (ar.IsStoring()) {
    CMascotAction::Serialize(ar);
    const size_t block = ar.BeginBlock();
    ar.WriteArray32(std::vector<uint32_t>(frames_.begin(), frames_.end()));
    for (const auto& p : poses_) p->Serialize(ar);
    ar.EndBlock(block);
    return;
  }
  // The name goes into a local instead of through the base Serialize, which would change name_
  // before the rest had been checked.
  std::string name = ar.ReadString();
  ar.BeginBlock();
  const std::vector<uint32_t> raw = ar.ReadArray32();
  // A stored word too large for int32_t turns negative here and then fails CheckKeyFrames.
  std::vector<int32_t> frames(raw.begin(), raw.end());
  CheckKeyFrames(frames);
  ar.reader().RequireItems(frames.size(), CMascotPose::kMinDocumentSize);
  std::vector<std::unique_ptr<CMascotPose>> poses;
  for (size_t i = 0; i < frames.size(); ++i) {
    auto pose = std::make_unique<CMascotPose>();
    pose->Serialize(ar);
    poses.push_back(std::move(pose));
  }
  name_ = std::move(name);
  frames_ = std::move(frames);
  poses_ = std::move(poses);
}

size_t CMascotMotion::GetFlatSize() const {
  // Has to agree with WriteFlat: the 4 bytes per key are its frame number, and each pose adds its
  // own size.
  size_t size = name_.size() + 13 + 4 * frames_.size();
  for (const auto& p : poses_) size += p->GetFlatSize();
  return size;
}

void CMascotMotion::WriteFlat(ByteWriter& w) const {
  w.WriteI32(type_);
  WriteFlatName(w, name_);
  w.WriteU32(static_cast<uint32_t>(frames_.size()));
  // Each frame number is followed by its pose, unlike the document form, which stores all the
  // frame numbers first.
  for (size_t i = 0; i < frames_.size(); ++i) {
    w.WriteI32(frames_[i]);
    poses_[i]->WriteFlat(w);
  }
}

// The depth goes unused because a motion holds only poses, so nothing nests further.
void CMascotMotion::ReadFlatNested(ByteReader& r, int /*depth*/) {
  const int32_t type = r.ReadI32();
  std::string name = ReadFlatName(r);
  const uint32_t count = r.ReadU32();
  r.RequireItems(count, 4 + CMascotPose::kMinFlatSize);
  std::vector<int32_t> frames;
  std::vector<std::unique_ptr<CMascotPose>> poses;
  for (uint32_t i = 0; i < count; ++i) {
    frames.push_back(r.ReadI32());
    auto pose = std::make_unique<CMascotPose>();
    pose->ReadFlat(r);
    poses.push_back(std::move(pose));
  }
  CheckKeyFrames(frames);
  // The type word is kept as read, so writing the flat form again gives the same word.
  type_ = type;
  name_ = std::move(name);
  frames_ = std::move(frames);
  poses_ = std::move(poses);
}

std::unique_ptr<CMascotAction> CMascotMotion::Clone() const { return std::make_unique<CMascotMotion>(*this); }

}  // namespace morva
