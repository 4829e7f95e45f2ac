#include "model/layer.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstddef>
#include <memory>
#include <new>
#include <vector>

#include "model/block_pool.h"
#include "model/character_library.h"
#include "model/float_rules.h"
#include "model/mascot_motion.h"
#include "platform/flat_io.h"

namespace morva {

namespace {

// Bytes a keyframe needs at least in the document form: 60 transform,
// 18 sound settings, the action list's count.
constexpr size_t kMinDocumentKeyBytes = CFrameXForm::kFlatSize + CKeyframeSoundInfo::kFlatSize + 2;
// ... and in the flat form: guide position, frame, transform, sound, count.
constexpr size_t kMinFlatKeyBytes = 8 + CFrameXForm::kFlatSize + CKeyframeSoundInfo::kFlatSize + 2;

// Brings an angle difference into (-180, 180].
double WrapHalfTurn(double a) {
  if (a > 180.0) return a - 360.0;
  if (a <= -180.0) return a + 360.0;
  return a;
}

// Frames must be non-negative and strictly ascending.
void CheckKeyFrames(const std::vector<int32_t>& frames) {
  for (size_t i = 0; i < frames.size(); ++i) {
    if (frames[i] < 0 || (i > 0 && frames[i] <= frames[i - 1])) ThrowDamaged();
  }
}

}  // namespace

CLayer::CLayer() = default;
CLayer::~CLayer() = default;

// Keyframe data comes from the pool of blocks of its size. Every keyframe
// has a block, made and freed with each edit, and an edit reads its
// neighbours' blocks:
// from the general heap, a layer of thousands of keys leaves that heap so
// fragmented that each new block cost more than the rest of the edit.
void* CLayer::KeyData::operator new(size_t size) {
  BlockPool& pool = BlockPool::OfSize<sizeof(KeyData)>();
  if (size > pool.BlockBytes()) throw std::bad_alloc();
  return pool.Take();
}
void CLayer::KeyData::operator delete(void* p, size_t) noexcept { BlockPool::OfSize<sizeof(KeyData)>().Give(p); }

CLayer::Key CLayer::MakeKey(int32_t frame, GuideParam guide, const CFrameXForm* xform) {
  Key k;
  k.frame = frame;
  k.guide = guide;
  k.data = std::make_unique<KeyData>();
  if (xform) k.data->xform.CopyFrom(*xform);
  return k;
}

int32_t CLayer::GetKind() const {
  if (characterId_ == CCharacterLibrary::kActionLayerId) return kActionLayerKind;
  if (!library_) return kCharacterNone;
  return library_->GetTypeById(characterId_);
}

CCharacter* CLayer::GetCharacter() const {
  if (!library_ || characterId_ == CCharacterLibrary::kActionLayerId) return nullptr;
  return library_->FindById(characterId_);
}

int CLayer::GetRowCount() const { return 1 + (hasGuide_ ? 1 : 0) + motionRows_.GetLayerCount(); }

int CLayer::GetSelectedRowOffset() const {
  if (selectedRow_ == kMainRow) return 0;
  if (selectedRow_ == kGuideRow) return 1;
  return selectedRow_ + (hasGuide_ ? 2 : 1);
}

std::string CLayer::GetSelectedRowName() const {
  if (selectedRow_ == kMainRow) return name_;
  if (selectedRow_ == kGuideRow) return kGuideRowName;
  if (selectedRow_ >= 0 && selectedRow_ < motionRows_.GetLayerCount()) return motionRows_.GetLayerName(selectedRow_);
  return std::string();
}

void CLayer::SetRowName(int32_t row, const std::string& name) {
  if (row == kMainRow) {
    name_ = name;
  } else if (row >= 0 && row < motionRows_.GetLayerCount()) {
    motionRows_.SetLayerName(row, name);
  }
}

void CLayer::CopyFrom(const CLayer& other) {
  name_ = other.name_;
  library_ = other.library_;
  characterId_ = other.characterId_;
  guide_.CopyFrom(other.guide_);
  guide_.orientToPath = other.guide_.orientToPath;
  motionRows_.Copy(other.motionRows_);
  hasGuide_ = other.hasGuide_;
  buttonCondition_ = other.buttonCondition_;
  keyCode_ = other.keyCode_;
  locked_ = other.locked_;
  visible_ = other.visible_;
  keys_.clear();
  for (const Key& k : other.keys_) {
    Key c = MakeKey(k.frame, k.guide, &k.data->xform);
    c.data->sound.CopyFrom(k.data->sound);
    c.data->actions.CopyFrom(k.data->actions);
    keys_.push_back(std::move(c));
  }
}

// ---------------------------------------------------------------------------
// Stored forms

size_t CLayer::GetFlatSize() const {
  size_t size = 23 + name_.size() + motionRows_.GetFlatSize() + keys_.size() * 8 + 4 + guide_.GetFlatSize();
  for (const Key& k : keys_) {
    size += k.data->xform.GetFlatSize() + k.data->sound.GetFlatSize() + k.data->actions.GetFlatSize();
  }
  return size;
}

void CLayer::WriteFlat(ByteWriter& w) const {
  w.WriteI32(characterId_);
  WriteFlatName(w, name_);
  motionRows_.WriteFlat(w);
  w.WriteU8(buttonCondition_);
  w.WriteU8(keyCode_);
  w.WriteI32(locked_);
  w.WriteI32(visible_);
  w.WriteI32(static_cast<int32_t>(keys_.size()));
  for (const Key& k : keys_) {
    w.WriteI32(k.guide);
    w.WriteI32(k.frame);
    k.data->xform.WriteFlat(w);
    k.data->sound.WriteFlat(w);
    k.data->actions.WriteFlat(w);
  }
  w.WriteI32(hasGuide_);
  guide_.WriteFlat(w);
}

bool CLayer::ReadFlat(ByteReader& r) {
  const int32_t id = r.ReadI32();
  if (id != CCharacterLibrary::kActionLayerId && (!library_ || library_->GetTypeById(id) == kCharacterNone)) {
    return false;
  }
  // Everything is read into locals first so a damaged payload changes nothing.
  std::string name = ReadFlatName(r);
  CLayeredMotion rows;
  rows.ReadFlat(r);
  const uint8_t condition = r.ReadU8();
  const uint8_t keyCode = r.ReadU8();
  const int32_t locked = r.ReadI32();
  const int32_t visible = r.ReadI32();
  const int32_t count = r.ReadI32();
  if (count < 0) ThrowDamaged();
  r.RequireItems(static_cast<uint32_t>(count), kMinFlatKeyBytes);
  std::vector<Key> keys;
  std::vector<int32_t> frames;
  for (int32_t i = 0; i < count; ++i) {
    const GuideParam g = r.ReadI32();
    const int32_t f = r.ReadI32();
    Key k = MakeKey(f, g, nullptr);
    k.data->xform.ReadFlat(r);
    k.data->sound.ReadFlat(r);
    k.data->actions.ReadFlat(r);
    frames.push_back(f);
    keys.push_back(std::move(k));
  }
  CheckKeyFrames(frames);
  const int32_t hasGuide = r.ReadI32();
  CMotionGuide guide;
  guide.ReadFlat(r);
  for (const Key& k : keys) guide.CheckParamFromDocument(k.guide);

  characterId_ = id;
  name_ = std::move(name);
  motionRows_.Copy(rows);
  buttonCondition_ = condition;
  keyCode_ = keyCode;
  locked_ = locked;
  visible_ = visible;
  keys_ = std::move(keys);
  hasGuide_ = hasGuide;
  guide_.CopyFrom(guide);
  drawn_ = 0;
  if (selectedRow_ >= motionRows_.GetLayerCount() || (selectedRow_ == kGuideRow && !hasGuide_)) {
    selectedRow_ = kMainRow;
  }
  return true;
}

void CLayer::Serialize(Archive& ar) {
  if (ar.IsStoring()) {
    ar.WriteString(name_);
    ar.WriteI32(characterId_);
    const size_t block = ar.BeginBlock();
    guide_.Serialize(ar);
    motionRows_.Serialize(ar);
    ar.WriteI32(hasGuide_);
    ar.WriteI32(static_cast<int32_t>(keys_.size()));
    std::vector<uint32_t> frames, guides;
    for (const Key& k : keys_) {
      frames.push_back(static_cast<uint32_t>(k.frame));
      guides.push_back(static_cast<uint32_t>(k.guide));
    }
    ar.WriteArray32(frames);
    ar.WriteArray32(guides);
    for (Key& k : keys_) {
      k.data->xform.Serialize(ar);
      k.data->sound.Serialize(ar);
      k.data->actions.Serialize(ar);
    }
    ar.WriteU8(buttonCondition_);
    ar.WriteU8(keyCode_);
    ar.WriteI32(visible_);
    ar.WriteI32(locked_);
    ar.EndBlock(block);
    return;
  }

  std::string name = ar.ReadString();
  const int32_t id = ar.ReadI32();
  ar.BeginBlock();
  CMotionGuide guide;
  guide.Serialize(ar);
  CLayeredMotion rows;
  rows.Serialize(ar);
  const int32_t hasGuide = ar.ReadI32();
  const int32_t count = ar.ReadI32();
  if (count < 0) ThrowDamaged();
  ar.reader().RequireItems(static_cast<uint32_t>(count), kMinDocumentKeyBytes);
  const std::vector<uint32_t> frames = ar.ReadArray32();
  const std::vector<uint32_t> guides = ar.ReadArray32();
  if (frames.size() != static_cast<size_t>(count) || guides.size() != static_cast<size_t>(count)) ThrowDamaged();
  std::vector<int32_t> signedFrames(frames.begin(), frames.end());
  CheckKeyFrames(signedFrames);
  std::vector<Key> keys;
  for (int32_t i = 0; i < count; ++i) {
    const GuideParam g = static_cast<GuideParam>(guides[i]);
    guide.CheckParamFromDocument(g);
    Key k = MakeKey(signedFrames[i], g, nullptr);
    k.data->xform.Serialize(ar);
    k.data->sound.Serialize(ar);
    k.data->actions.Serialize(ar);
    keys.push_back(std::move(k));
  }
  const uint8_t condition = ar.ReadU8();
  const uint8_t keyCode = ar.ReadU8();
  const int32_t visible = ar.ReadI32();
  const int32_t locked = ar.ReadI32();

  name_ = std::move(name);
  characterId_ = id;
  guide_.CopyFrom(guide);
  guide_.orientToPath = guide.orientToPath;
  motionRows_.Copy(rows);
  hasGuide_ = hasGuide;
  keys_ = std::move(keys);
  buttonCondition_ = condition;
  keyCode_ = keyCode;
  visible_ = visible;
  locked_ = locked;
  selectedRow_ = kMainRow;
  drawn_ = 0;
}

// ---------------------------------------------------------------------------
// Queries

// Keyframes are kept in ascending frames, so they are found by halving.
size_t CLayer::LowerKey(int32_t frame) const {
  return keys_.LowerBound(frame, [](const Key& k, int32_t f) { return k.frame < f; });
}

int CLayer::FindKey(int32_t frame) const {
  const size_t i = LowerKey(frame);
  return i < keys_.size() && keys_.SortKeyAt(i) == frame ? static_cast<int>(i) : -1;
}

int32_t CLayer::GetLastFrame(bool withRows) const {
  if (keys_.empty()) return -1;
  int32_t last = keys_.back().frame;
  if (withRows) {
    last = std::max(last, guide_.endFrame);
    last = std::max(last, motionRows_.GetLength() - 1);
  }
  return last;
}

CKeyframeSoundInfo* CLayer::GetKeySoundInfo(int32_t frame) {
  const int i = FindKey(frame);
  return i < 0 ? nullptr : &keys_[i].data->sound;
}

CActionRecList* CLayer::GetKeyActions(int32_t frame) {
  const int i = FindKey(frame);
  return i < 0 ? nullptr : &keys_[i].data->actions;
}

CFrameXForm* CLayer::GetKeyXForm(int32_t frame) {
  const int i = FindKey(frame);
  return i < 0 ? nullptr : &keys_[i].data->xform;
}

// ---------------------------------------------------------------------------
// Keyframe editing

int CLayer::AddKeyFrame(const CFrameXForm* xform, int32_t frame, GuideParam guide) {
  if (frame < 0) return 0;
  const size_t at = LowerKey(frame);
  if (at < keys_.size() && keys_.SortKeyAt(at) == frame) return 0;
  AddKeyAt(at, xform, frame, guide);
  return 1;
}

void CLayer::AddKeyAt(size_t at, const CFrameXForm* xform, int32_t frame, GuideParam guide) {
  keys_.insert(at, MakeKey(frame, guide, xform));
  KeyAdded(at);
}

void CLayer::KeyAdded(size_t at) {
  if (!hasGuide_) return;
  Key& k = keys_[at];
  if (guide_.IsFrameInRange(k.frame)) {
    SnapKeysToGuide();
  } else if (guide_.IsValid()) {
    // Outside the guide's frames a key has no place on the path.
    k.guide = kNoGuideParam;
  }
}

int CLayer::InsertKeyFrame(int32_t frame) {
  if (keys_.empty() || frame < 0) return 0;
  // One search finds both the place and the neighbours to tween between.
  const size_t b = LowerKey(frame);
  if (b < keys_.size() && keys_.SortKeyAt(b) == frame) return 0;
  if (frame < keys_.front().frame) {
    const CFrameXForm copy = keys_.front().data->xform;
    return AddKeyFrame(&copy, frame, keys_.front().guide);
  }
  if (frame > keys_.back().frame) {
    const CFrameXForm copy = keys_.back().data->xform;
    return AddKeyFrame(&copy, frame, keys_.back().guide);
  }
  const Key& ka = keys_[b - 1];
  const Key& kb = keys_[b];
  const KeyData* da = ka.data.get();
  const KeyData* db = kb.data.get();
  const GuideParam ga = ka.guide;
  const GuideParam gb = kb.guide;
  const float t = static_cast<float>(frame - ka.frame) / static_cast<float>(kb.frame - ka.frame);
  keys_.insert(b, MakeKey(frame, kNoGuideParam, nullptr));
  Key& k = keys_[b];
  CFrameXForm& x = k.data->xform;
  CFrameXForm::Interpolate(da->xform, db->xform, t, x);
  if (hasGuide_ && guide_.IsValid() && ga != kNoGuideParam && gb != kNoGuideParam) {
    const uint32_t l0 = guide_.GetLengthAtParam(ga);
    const uint32_t l1 = guide_.GetLengthAtParam(gb);
    const uint32_t l =
        static_cast<uint32_t>(int64_t{l0} + TruncToInt(static_cast<double>(l1) * t - static_cast<double>(l0) * t));
    const POINT p = guide_.GetPointAtLength(l);
    x.x = p.x;
    x.y = p.y;
    k.guide = guide_.GetParamAtLength(l);
    const double o = static_cast<double>(da->xform.rotation) - guide_.GetAngleAtLength(l0);
    const double turn = WrapHalfTurn(std::fmod((db->xform.rotation - guide_.GetAngleAtLength(l1)) - o, 360.0));
    const double r = WrapHalfTurn(std::fmod(guide_.GetAngleAtLength(l) + turn * t + o, 360.0));
    x.rotation = static_cast<float>(r);
  }
  KeyAdded(b);
  return 1;
}

void CLayer::DeleteKeyFrame(int32_t frame) {
  const int i = FindKey(frame);
  if (i >= 0) keys_.erase(static_cast<size_t>(i));
}

int32_t CLayer::MoveKeyFrame(int32_t frame, int32_t target) {
  if (selectedRow_ == kGuideRow) {
    const int32_t s = guide_.startFrame;
    const int32_t e = guide_.endFrame;
    if (frame == s) {
      target < e ? guide_.SetFrameRange(target, e) : guide_.SetFrameRange(e, target);
    } else if (frame == e) {
      target > s ? guide_.SetFrameRange(s, target) : guide_.SetFrameRange(target, s);
    }
    SnapKeysToGuide();
    return target;
  }
  if (selectedRow_ >= 0) {
    if (selectedRow_ < motionRows_.GetLayerCount()) {
      int32_t s = 0, e = 0;
      motionRows_.GetLayerRange(selectedRow_, s, e);
      if (frame == s) {
        s = target;
      } else if (frame == e) {
        e = target;
      }
      motionRows_.SetLayerRange(selectedRow_, std::min(s, e), std::max(s, e));
    }
    return target;
  }
  const int i = FindKey(frame);
  if (i < 0) return target;
  const int32_t lo = i == 0 ? 0 : keys_.SortKeyAt(i - 1) + 1;
  const int32_t hi = i + 1 == GetKeyCount() ? kLastPossibleFrame : keys_.SortKeyAt(i + 1) - 1;
  const int32_t used = std::clamp(target, lo, hi);
  keys_[i].frame = used;
  keys_.Refresh(static_cast<size_t>(i));
  if (hasGuide_) SnapKeysToGuide();
  return used;
}

int32_t CLayer::ShiftFrames(int32_t delta) {
  if (keys_.empty()) return 0;
  int64_t m = keys_.front().frame;
  if (hasGuide_) m = std::min<int64_t>(m, guide_.startFrame);
  for (int i = 0; i < motionRows_.GetLayerCount(); ++i) {
    int32_t s = 0, e = 0;
    motionRows_.GetLayerRange(i, s, e);
    m = std::min<int64_t>(m, s);
  }
  int64_t d = delta;
  if (m + d < 0) d = -m;
  // Nothing may pass the last frame number either.
  int64_t top = keys_.back().frame;
  if (hasGuide_) top = std::max<int64_t>(top, guide_.endFrame);
  for (int i = 0; i < motionRows_.GetLayerCount(); ++i) {
    int32_t s = 0, e = 0;
    motionRows_.GetLayerRange(i, s, e);
    top = std::max<int64_t>(top, e);
  }
  if (top + d > kLastPossibleFrame) d = kLastPossibleFrame - top;
  if (d == 0) return 0;
  const int32_t d32 = static_cast<int32_t>(d);
  for (Key& k : keys_) k.frame += d32;
  keys_.RefreshAll();
  if (hasGuide_) {
    guide_.SetFrameRange(guide_.startFrame + d32, guide_.endFrame + d32);
    SnapKeysToGuide();
  }
  for (int i = 0; i < motionRows_.GetLayerCount(); ++i) {
    int32_t s = 0, e = 0;
    motionRows_.GetLayerRange(i, s, e);
    motionRows_.SetLayerRange(i, s + d32, e + d32);
  }
  return d32;
}

void CLayer::SetKeyPosition(int32_t frame, int x, int y) {
  const int i = FindKey(frame);
  if (i < 0) return;
  if (hasGuide_ && guide_.IsValid() && guide_.IsFrameInRange(frame)) {
    POINT p;
    int distance = 0;
    keys_[i].guide = guide_.FindNearestPoint(x, y, p, distance);
    x = p.x;
    y = p.y;
  }
  keys_[i].data->xform.x = x;
  keys_[i].data->xform.y = y;
}

void CLayer::SetKeyRotation(int32_t frame, float degrees) {
  if (CFrameXForm* x = GetKeyXForm(frame)) x->rotation = degrees;
}
void CLayer::SetKeySkew(int32_t frame, float degrees) {
  if (CFrameXForm* x = GetKeyXForm(frame)) x->skew = degrees;
}
void CLayer::SetKeyScaleX(int32_t frame, int32_t perMille) {
  if (CFrameXForm* x = GetKeyXForm(frame)) x->scaleX = perMille;
}
void CLayer::SetKeyScaleY(int32_t frame, int32_t perMille) {
  if (CFrameXForm* x = GetKeyXForm(frame)) x->scaleY = perMille;
}
void CLayer::SetKeyAlpha(int32_t frame, int32_t alpha) {
  if (CFrameXForm* x = GetKeyXForm(frame)) x->alpha = alpha;
}
void CLayer::SetKeyFlip(int32_t frame, int32_t flip) {
  if (CFrameXForm* x = GetKeyXForm(frame)) x->flip = flip;
}
void CLayer::SetKeyHidden(int32_t frame, int32_t hidden) {
  if (CFrameXForm* x = GetKeyXForm(frame)) x->hidden = hidden;
}
void CLayer::SetKeyColorTransform(int32_t frame, int addRed, int addGreen, int addBlue, float mulRed,
                                  float mulGreen, float mulBlue) {
  if (CFrameXForm* x = GetKeyXForm(frame)) {
    x->addRed = addRed;
    x->addGreen = addGreen;
    x->addBlue = addBlue;
    x->mulRed = mulRed;
    x->mulGreen = mulGreen;
    x->mulBlue = mulBlue;
  }
}

// ---------------------------------------------------------------------------
// Guide

void CLayer::SetGuide(int32_t flag) {
  if (flag) {
    // The range comes from the keyframes; without any there is nothing to
    // attach the guide to.
    if (keys_.empty()) return;
    hasGuide_ = flag;
    for (Key& k : keys_) k.guide = kNoGuideParam;
    guide_.Clear();
    guide_.SetFrameRange(keys_.front().frame, keys_.back().frame);
    return;
  }
  hasGuide_ = 0;
  for (Key& k : keys_) k.guide = kNoGuideParam;
  guide_.Clear();
  selectedRow_ = kMainRow;
}

void CLayer::SnapKeysToGuide() {
  if (!guide_.IsValid()) return;
  nearest_.Follow(guide_);
  for (Key& k : keys_) {
    if (!guide_.IsFrameInRange(k.frame)) {
      k.guide = kNoGuideParam;
      continue;
    }
    CFrameXForm& x = k.data->xform;
    POINT p;
    k.guide = nearest_.Find(guide_, x.x, x.y, p);
    x.x = p.x;
    x.y = p.y;
  }
}

void CLayer::UpdateKeysFromGuide() {
  if (!guide_.IsValid()) return;
  for (Key& k : keys_) {
    if (!guide_.IsFrameInRange(k.frame)) {
      k.guide = kNoGuideParam;
    } else if (k.guide != kNoGuideParam) {
      const POINT p = guide_.GetPoint(k.guide);
      k.data->xform.x = p.x;
      k.data->xform.y = p.y;
    }
  }
}

}  // namespace morva
