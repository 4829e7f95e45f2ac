// Layer editing beyond plain keyframe work: guide anchors that keep the keys
// on their places along the path, the mascot motion rows and their builders,
// and the clipboard.
#include <algorithm>
#include <climits>
#include <cmath>

#include "model/character_library.h"
#include "model/drag_records.h"
#include "model/editor_services.h"
#include "model/layer.h"
#include "model/layered_motion.h"
#include "model/mascot_motion.h"
#include "model/mascot_pose.h"
#include "platform/clipboard_formats.h"
#include "platform/damaged_error.h"

namespace morva {

namespace {

// Default names of new motion rows (Shift-JIS).
constexpr char kUntitledMotionName[] = "\x96\xB3\x91\xE8\x83\x82\x81\x5B\x83\x56\x83\x87\x83\x93";  // 無題モーション
constexpr char kUntitledLayeredName[] =
    "\x96\xB3\x91\xE8\x83\x8C\x83\x43\x83\x84\x81\x5B\x83\x68\x83\x82\x81\x5B\x83\x56\x83\x87\x83\x93";  // 無題レイヤードモーション

// A pose row lasts this many frames.
constexpr int32_t kPoseRowLength = 5;

GuideParam MakeParam(int32_t segment, double fraction) {
  return static_cast<GuideParam>((static_cast<uint32_t>(segment) << 16) |
                                 (static_cast<uint32_t>(static_cast<int64_t>(fraction * 65536.0)) & 0xFFFFu));
}

int32_t ActionLength(const CMascotAction& action) {
  switch (GetStoredType(action)) {
    case CMascotAction::kTypePose:
      return kPoseRowLength;
    case CMascotAction::kTypeMotion:
      return static_cast<const CMascotMotion&>(action).GetLength();
    case CMascotAction::kTypeLayered:
      return static_cast<const CLayeredMotion&>(action).GetLength();
    default:
      return 0;
  }
}

// An action's flat form, to tell whether a builder changed it.
std::vector<uint8_t> FlatBytes(const CMascotAction& action) {
  ByteWriter w;
  action.WriteFlat(w);
  return w.TakeBytes();
}

// Copies an action into another of the same class; false when they differ.
bool CopyAction(CMascotAction& to, const CMascotAction& from) {
  if (GetStoredType(to) != GetStoredType(from)) return false;
  switch (GetStoredType(from)) {
    case CMascotAction::kTypePose:
      static_cast<CMascotPose&>(to).CopyFrom(static_cast<const CMascotPose&>(from));
      return true;
    case CMascotAction::kTypeMotion:
      static_cast<CMascotMotion&>(to).Copy(static_cast<const CMascotMotion&>(from));
      return true;
    case CMascotAction::kTypeLayered:
      static_cast<CLayeredMotion&>(to).Copy(static_cast<const CLayeredMotion&>(from));
      return true;
    default:
      return false;
  }
}

uint32_t ActionFormat(int32_t type) {
  switch (type) {
    case CMascotAction::kTypePose:
      return kCfPose;
    case CMascotAction::kTypeMotion:
      return kCfMotion;
    case CMascotAction::kTypeLayered:
      return kCfLayered;
    default:
      return 0;
  }
}

// The frame format that fits a layer kind; 0 for none.
uint32_t FrameFormat(int32_t kind) {
  switch (kind) {
    case kCharacterSound:
      return kCfMovieFrameSndInfo;
    case kActionLayerKind:
      return kCfMovieFrameActionRecord;
    case kCharacterImage:
    case kCharacterMascot:
    case kCharacterText:
    case kCharacterShape:
    case kCharacterButton:
    case kCharacterSprite:
    case kCharacterQas:
      return kCfMovieFrameXform;
    default:
      return 0;
  }
}

bool Put(std::vector<ClipboardRecord> records) { return Clipboard().SetRecords(records); }

ClipboardRecord Record(uint32_t format, std::vector<uint8_t> bytes) {
  return ClipboardRecord{MakeClipboardFormatName(format), std::move(bytes)};
}

std::optional<std::vector<uint8_t>> Get(uint32_t format) {
  const std::string name = MakeClipboardFormatName(format);
  if (!Clipboard().HasFormat(name)) return std::nullopt;
  return Clipboard().GetData(name);
}

}  // namespace

// ---------------------------------------------------------------------------
// Guide anchors

void CLayer::RemoveGuideAnchor(int anchor) {
  if (!guide_.IsValid()) return;
  const int before = guide_.GetPointCount();
  guide_.RemoveAnchor(anchor);
  const int c = guide_.GetPointCount();
  if (c == before) return;  // not an anchor of this path
  const int a = anchor;
  for (Key& k : keys_) {
    if (!guide_.IsFrameInRange(k.frame)) {
      k.guide = kNoGuideParam;
      continue;
    }
    if (k.guide == kNoGuideParam) continue;
    const uint32_t g = static_cast<uint32_t>(k.guide);
    const int32_t s = static_cast<int32_t>(g >> 16);
    const double u = static_cast<double>(g & 0xFFFFu) / 65536.0;
    const int64_t d = 3 * static_cast<int64_t>(s);
    if (a - 3 <= d && d < a + 3) {
      // On one of the two segments that met at the removed anchor: each
      // becomes one half of the joined segment.
      double v = d < a ? u / 2.0 : (u + 1.0) / 2.0;
      if (a / 3 == 0) {
        k.guide = 0;
      } else {
        int32_t e = a / 3 - 1;
        if (e >= (c - 1) / 3) {
          v = 0.0;
          e = (c - 1) / 3;
        }
        k.guide = MakeParam(e, v);
      }
    } else if (d >= a + 3) {
      k.guide = g > 0xFFFFu ? static_cast<GuideParam>(g - 0x10000u) : 0;
    }
    const POINT p = guide_.GetPoint(k.guide);
    k.data->xform.x = p.x;
    k.data->xform.y = p.y;
  }
}

void CLayer::InsertGuideAnchor(int x, int y) {
  if (!guide_.IsValid()) return;
  const GuideParam split = guide_.InsertAnchor(x, y);
  const double P = static_cast<double>(split) / 65536.0;
  const double lo = std::floor(P);
  const double hi = std::ceil(P);
  for (Key& k : keys_) {
    if (!guide_.IsFrameInRange(k.frame)) {
      k.guide = kNoGuideParam;
      continue;
    }
    if (k.guide == kNoGuideParam) continue;
    const uint32_t g = static_cast<uint32_t>(k.guide);
    const double G = static_cast<double>(g) / 65536.0;
    const int32_t s = static_cast<int32_t>(g >> 16);
    const double u = static_cast<double>(g & 0xFFFFu) / 65536.0;
    if (lo <= G && G < hi) {
      // On the split segment: rescaled into the half it now lies in.
      k.guide = G < P ? MakeParam(s, u / (P - lo)) : MakeParam(s + 1, (G - P) / (hi - P));
    } else if (G >= hi) {
      k.guide = g > 0xFFFFu ? static_cast<GuideParam>(g + 0x10000u) : 0;
    }
    const POINT p = guide_.GetPoint(k.guide);
    k.data->xform.x = p.x;
    k.data->xform.y = p.y;
  }
}

// ---------------------------------------------------------------------------
// Motion rows

int CLayer::AddMotionRow(const CMascotAction& action, int32_t start) {
  // An empty action still gets a row of one frame, so its end never lies
  // before its start; the end is held to the last frame number.
  const int32_t length = std::max(ActionLength(action), 1);
  const int32_t end = static_cast<int32_t>(std::min<int64_t>(static_cast<int64_t>(start) + length - 1, INT_MAX));
  const int index = std::clamp<int>(selectedRow_, 0, motionRows_.GetLayerCount());
  motionRows_.InsertLayer(action, start, end, 0, index);
  selectedRow_ = index;
  return index;
}

void CLayer::DeleteMotionRow(int row) {
  if (row < 0 || row >= motionRows_.GetLayerCount()) return;
  motionRows_.RemoveLayer(row);
  if (selectedRow_ >= motionRows_.GetLayerCount()) {
    if (motionRows_.GetLayerCount() > 0) {
      selectedRow_ = motionRows_.GetLayerCount() - 1;
    } else {
      selectedRow_ = hasGuide_ ? kGuideRow : kMainRow;
    }
  }
}

int CLayer::EditMotionRow(MsgHandle parent, int row) {
  if (row < 0 || row >= motionRows_.GetLayerCount()) return 0;
  const CMascotAction& action = motionRows_.GetLayerAction(row);
  const int32_t type = GetStoredType(action);
  if (!ActionFormat(type)) return 0;
  std::unique_ptr<IActionBuilder> builder = EditorServices().CreateBuilder(type, parent, kBuilderEdit);
  if (!builder) return 0;
  builder->SetMascot(GetCharacter());
  if (!CopyAction(builder->GetAction(), action)) return 0;
  const std::vector<uint8_t> opened = FlatBytes(builder->GetAction());
  if (builder->DoModal() != kBuilderConfirmed) return 0;
  // Confirmed as it was opened, the row has not changed: the caller then
  // marks nothing and takes no undo step.
  if (FlatBytes(builder->GetAction()) == opened) return 0;
  // The row keeps its range and offset and takes the edited action.
  int32_t s = 0, e = 0;
  motionRows_.GetLayerRange(row, s, e);
  const int32_t offset = motionRows_.GetLayerOffset(row);
  motionRows_.RemoveLayer(row);
  motionRows_.InsertLayer(builder->GetAction(), s, e, offset, row);
  return 1;
}

int CLayer::NewMotionRow(MsgHandle parent, int32_t frame, int type) {
  const char* name = nullptr;
  switch (type) {
    case CMascotAction::kTypePose:
      name = kUntitledPoseName;
      break;
    case CMascotAction::kTypeMotion:
      name = kUntitledMotionName;
      break;
    case CMascotAction::kTypeLayered:
      name = kUntitledLayeredName;
      break;
    default:
      return 0;
  }
  std::unique_ptr<IActionBuilder> builder = EditorServices().CreateBuilder(type, parent, kBuilderNew);
  if (!builder) return 0;
  builder->SetMascot(GetCharacter());
  builder->GetAction().SetName(name);
  // A row's action is its own copy; its name need not be free in the library.
  if (type != CMascotAction::kTypeLayered) builder->SkipLibraryNameCheck();
  if (builder->DoModal() != kBuilderConfirmed) return 0;
  AddMotionRow(builder->GetAction(), frame);
  return 1;
}

// ---------------------------------------------------------------------------
// Clipboard

bool CLayer::CopySelectedRow() const {
  ByteWriter w;
  if (selectedRow_ == kMainRow) {
    WriteFlat(w);
    return Put({Record(kCfMovieMainLayer, w.TakeBytes())});
  }
  if (selectedRow_ == kGuideRow) {
    guide_.WriteFlat(w);
    return Put({Record(kCfMovieGuidLayer, w.TakeBytes())});
  }
  if (selectedRow_ >= motionRows_.GetLayerCount()) return false;
  const CMascotAction& action = motionRows_.GetLayerAction(selectedRow_);
  const uint32_t format = ActionFormat(GetStoredType(action));
  if (!format) return false;
  int32_t s = 0, e = 0;
  motionRows_.GetLayerRange(selectedRow_, s, e);
  w.WriteI32(s);
  w.WriteI32(e);
  w.WriteI32(motionRows_.GetLayerOffset(selectedRow_));
  ByteWriter a;
  action.WriteFlat(a);
  return Put({Record(kCfMovieMotionLayer, w.TakeBytes()), Record(format, a.TakeBytes())});
}

bool CLayer::CopyFrame(int32_t frame) const {
  const int32_t kind = GetKind();
  const uint32_t format = FrameFormat(kind);
  if (!format) return false;
  ByteWriter w;
  if (kind == kCharacterSound || kind == kActionLayerKind) {
    const int i = FindKey(frame);
    if (i < 0) return false;  // nothing to copy away from a keyframe
    if (kind == kCharacterSound) {
      keys_[i].data->sound.WriteFlat(w);
    } else {
      keys_[i].data->actions.WriteFlat(w);
    }
  } else {
    CFrameXForm x;
    if (!GetXFormAtFrame(frame, x)) return false;
    x.WriteFlat(w);
  }
  return Put({Record(format, w.TakeBytes())});
}

bool CLayer::CanPasteFrame() const {
  const uint32_t format = FrameFormat(GetKind());
  return format && Clipboard().HasFormat(MakeClipboardFormatName(format));
}

int CLayer::PasteFrame(int32_t frame) {
  const int32_t kind = GetKind();
  const uint32_t format = FrameFormat(kind);
  if (!format) return 0;
  const auto bytes = Get(format);
  if (!bytes) return 0;
  // Everything is read and checked before the layer changes: the payload
  // must be exactly one record of its kind.
  CKeyframeSoundInfo sound;
  CActionRecList actions;
  CFrameXForm xform;
  try {
    ByteReader r(*bytes);
    if (kind == kCharacterSound) {
      sound.ReadFlat(r);
    } else if (kind == kActionLayerKind) {
      actions.ReadFlat(r);
    } else {
      xform.ReadFlat(r);
    }
    if (!r.AtEnd()) return 0;
  } catch (const DamagedError&) {
    return 0;
  }
  if (!IsKeyFrame(frame) && !InsertKeyFrame(frame)) return 0;
  const int i = FindKey(frame);
  if (i < 0) return 0;
  Key& k = keys_[static_cast<size_t>(i)];
  if (kind == kCharacterSound) {
    k.data->sound.CopyFrom(sound);
    return 1;
  }
  if (kind == kActionLayerKind) {
    k.data->actions.CopyFrom(actions);
    return 1;
  }
  xform.alpha = std::clamp(xform.alpha, 0, CFrameXForm::kOpaque);
  k.data->xform.CopyFrom(xform);
  if (hasGuide_ && guide_.IsFrameInRange(frame)) {
    SnapKeysToGuide();
  } else {
    k.guide = kNoGuideParam;
  }
  CFrameXForm& x = keys_[static_cast<size_t>(FindKey(frame))].data->xform;
  if (kind == kCharacterMascot) {
    x.skew = 0.0f;
    x.scaleY = x.scaleX;
  } else if (kind == kCharacterText) {
    if (x.mulRed != 1.0f) x.mulRed = 1.0f, x.addRed = 0;
    if (x.mulGreen != 1.0f) x.mulGreen = 1.0f, x.addGreen = 0;
    if (x.mulBlue != 1.0f) x.mulBlue = 1.0f, x.addBlue = 0;
    x.flip = 0;
  } else {
    x.flip = 0;
  }
  return 1;
}

bool ReadClipboardMotionRow(ClipboardMotionRow& out) {
  const auto bytes = Get(kCfMovieMotionLayer);
  const std::optional<MotionLayerRange> range = bytes ? ReadMotionLayerRange(*bytes) : std::nullopt;
  if (!range || range->start < 0 || range->end < range->start) return false;
  for (uint32_t format : {kCfPose, kCfMotion, kCfLayered}) {
    const auto record = Get(format);
    if (!record) continue;
    const int32_t type = format == kCfPose ? CMascotAction::kTypePose
                         : format == kCfMotion ? CMascotAction::kTypeMotion
                                               : CMascotAction::kTypeLayered;
    std::unique_ptr<CMascotAction> action = ReadMascotActionRecord(type, *record, true);
    if (!action) return false;
    out.action = std::move(action);
    out.start = range->start;
    out.end = range->end;
    out.offset = range->offset;
    return true;
  }
  return false;
}

std::optional<std::vector<uint8_t>> ReadClipboardLayer() { return Get(kCfMovieMainLayer); }

}  // namespace morva
