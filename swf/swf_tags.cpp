#include "swf/swf_tags.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <limits>
#include <memory>

#include "platform/muldiv.h"
#include "platform/sin_cos.h"

namespace morva {

namespace {

constexpr size_t kMaxU16 = 0xFFFF;
constexpr double kDegreesToRadians = 0.017453292519943278;

void WriteMatrix(ByteWriter& w, const SwfMatrix& m) { SwfAppendBitRecord(w, m, SwfMatrixSize(m), SwfWriteMatrix); }

void WriteCxform(ByteWriter& w, const SwfCxformWithAlpha& c) {
  SwfAppendBitRecord(w, c, SwfCxformSize(c), SwfWriteCxformWithAlpha);
}

uint16_t CheckedFrameCount(int frames) {
  if (frames < 0 || frames > static_cast<int>(kMaxU16)) throw SwfOutputError(kMsgSwfTooManyFrames);
  return static_cast<uint16_t>(frames);
}

}  // namespace

// ---- Tag header ------------------------------------------------------------

size_t SwfTagHeaderSize(size_t length, bool alwaysLong) {
  return (!alwaysLong && length <= swf::kTagMaxShortLength) ? 2 : 6;
}

namespace {

uint8_t* PutU16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
  return p + 2;
}

// Stores a header of SwfTagHeaderSize bytes at p; the caller has checked
// that a long length fits its 32 bits.
uint8_t* PutTagHeader(uint8_t* p, uint16_t code, size_t length, bool alwaysLong) {
  const uint16_t word = static_cast<uint16_t>(code << swf::kTagCodeShift);
  if (!alwaysLong && length <= swf::kTagMaxShortLength) return PutU16(p, static_cast<uint16_t>(word | length));
  p = PutU16(p, static_cast<uint16_t>(word | swf::kTagLongLength));
  const auto n = static_cast<uint32_t>(length);
  p = PutU16(p, static_cast<uint16_t>(n & 0xFFFFu));
  return PutU16(p, static_cast<uint16_t>(n >> 16));
}

}  // namespace

void SwfWriteTagHeader(ByteWriter& w, uint16_t code, size_t length, bool alwaysLong) {
  if (length > std::numeric_limits<uint32_t>::max()) throw SwfOutputError(kMsgSwfRecordTooLarge);
  PutTagHeader(w.AppendZeros(SwfTagHeaderSize(length, alwaysLong)), code, length, alwaysLong);
}

// ---- File header -----------------------------------------------------------

void CSwfHeader::Write(Archive& ar) {
  if (ar.IsLoading()) return;
  const uint16_t frames = CheckedFrameCount(frameCount);
  ByteWriter& w = ar.writer();
  w.WriteBytes(std::string_view("FWS"));
  w.WriteU8(version);
  w.WriteU32(fileLength);
  std::vector<uint8_t> rect(static_cast<size_t>(SwfRectSize(frameSize)), 0);
  int offset = 0;
  SwfWriteRect(frameSize, rect.data(), offset);
  w.WriteBytes(rect);
  // 8.8 fixed point, truncated; a rate outside the field is held at its ends.
  const double rate = std::trunc(static_cast<double>(frameRate) * 256.0);
  w.WriteU16(static_cast<uint16_t>(std::clamp(rate, 0.0, static_cast<double>(kMaxU16))));
  w.WriteU16(frames);
}

void CSwfHeader::PatchFileLength(Archive& ar, size_t headerStart) {
  if (ar.IsLoading()) return;
  const size_t length = ar.writer().position() - headerStart;
  if (length > std::numeric_limits<uint32_t>::max()) throw SwfOutputError(kMsgSwfRecordTooLarge);
  ar.writer().PatchU32(headerStart + swf::kHeaderFileLengthOffset, static_cast<uint32_t>(length));
}

// ---- Control tags ----------------------------------------------------------

void CSwfEndTag::Write(Archive& ar) {
  if (ar.IsLoading()) return;
  length_ = 0;
  SwfWriteTagHeader(ar.writer(), code_, 0, false);
}

void CSwfShowFrameTag::Write(Archive& ar) {
  if (ar.IsLoading()) return;
  length_ = 0;
  SwfWriteTagHeader(ar.writer(), code_, 0, false);
}

void CSwfProtectTag::Write(Archive& ar) {
  if (ar.IsLoading()) return;
  length_ = 0;
  SwfWriteTagHeader(ar.writer(), code_, 0, false);
}

void CSwfSetBackgroundColorTag::Write(Archive& ar) {
  if (ar.IsLoading()) return;
  length_ = 3;
  ByteWriter& w = ar.writer();
  SwfWriteTagHeader(w, code_, length_, false);
  w.WriteU8(GetRValue(color));
  w.WriteU8(GetGValue(color));
  w.WriteU8(GetBValue(color));
}

void CSwfFrameLabelTag::Write(Archive& ar) {
  if (ar.IsLoading()) return;
  // A label is a C string in the file: anything after an embedded NUL would
  // be read as the next tag.
  const std::string_view label(name.data(), std::min(name.size(), name.find('\0')));
  length_ = label.size() + 1;
  ByteWriter& w = ar.writer();
  SwfWriteTagHeader(w, code_, length_, false);
  w.WriteBytes(label);
  w.WriteU8(0);
}

void CSwfRemoveObject2Tag::Write(Archive& ar) {
  if (ar.IsLoading()) return;
  length_ = 2;
  ByteWriter& w = ar.writer();
  SwfWriteTagHeader(w, code_, length_, false);
  w.WriteU16(depth);
}

// ---- PlaceObject2 ----------------------------------------------------------

namespace {

// Scale and skew fields are at least 18 bits wide, so small changes between
// frames keep one width; a value that needs more gets its real width, up to
// the 31 bits the 5-bit count can state.
constexpr int kMinScaleBits = 18;
constexpr double kMaxFixedFactor = 16383.99998;  // |value| * 65536 stays within 31 signed bits

// The width of the four scale and skew fields: the widest value's signed
// width (one bit above the highest bit that differs from its sign), within
// the limits above. ORing the values' magnitudes (a negative value's
// complement) gives the widest one's highest bit in one measure.
int ScaleBits(const SwfMatrix& m) {
  uint32_t spread = 0;
  for (double v : {m.scaleX, m.scaleY, m.rotateSkew0, m.rotateSkew1}) {
    const int32_t fixed = SwfToFixed16(v);
    spread |= static_cast<uint32_t>(fixed < 0 ? ~fixed : fixed);
  }
  const int bits = static_cast<int>(std::bit_width(spread)) + 1;
  return std::clamp(bits, kMinScaleBits, swf::kMatrixMaxFieldBits);
}

// The angle in (-360, 360) that fmod gives; an angle already inside is its
// own remainder, and most are, so the division is skipped for them.
double ReduceDegrees(double angle) { return std::fabs(angle) < 360.0 ? angle : std::fmod(angle, 360.0); }

int ClampTwips(int v) {
  constexpr int kLimit = (1 << 30) - 1;  // signed 31 bits
  return std::clamp(v, -kLimit - 1, kLimit);
}

}  // namespace

void CSwfPlaceObject2Tag::SetMatrix(int translateX, int translateY, double angle, double skewAngle,
                                    double scaleXPercent, double scaleYPercent, int mirror) {
  const double theta = ReduceDegrees(angle);
  const double theta2 = ReduceDegrees(theta + skewAngle);
  const double sx = scaleXPercent * 0.01;
  const double sy = scaleYPercent * 0.01;
  const double r1 = theta * kDegreesToRadians;
  const double r2 = theta2 * kDegreesToRadians;

  double sin1, cos1, sin2, cos2;
  SinCos(r1, sin1, cos1);
  // Without a skew both angles are the same number (a placement almost
  // always): one sine and cosine serve both.
  if (r2 == r1) {
    sin2 = sin1;
    cos2 = cos1;
  } else {
    SinCos(r2, sin2, cos2);
  }
  double scaleX = sx * cos1;
  if (mirror) scaleX = -scaleX;
  const double skew0 = sx * sin1;
  double skew1 = -(sy * sin2);
  if (mirror) skew1 = -skew1;
  const double scaleY = sy * cos2;

  auto limit = [](double v) { return std::clamp(v, -kMaxFixedFactor, kMaxFixedFactor); };
  matrix.hasScale = 1;
  matrix.scaleX = limit(scaleX);
  matrix.scaleY = limit(scaleY);
  matrix.hasRotate = 1;
  matrix.rotateSkew0 = limit(skew0);
  matrix.rotateSkew1 = limit(skew1);
  const int bits = ScaleBits(matrix);
  matrix.nScaleBits = bits;
  matrix.nRotateBits = bits;

  // Positions take the bits they need, so a far-off instance is not wrapped
  // to the other side of the stage.
  matrix.translateX = ClampTwips(translateX);
  matrix.translateY = ClampTwips(translateY);
  matrix.nTranslateBits = std::max(SwfBitCount(matrix.translateX, true), SwfBitCount(matrix.translateY, true));
}

void CSwfPlaceObject2Tag::SetName(std::string instanceName) {
  name = std::move(instanceName);
  flags |= swf::kPlaceHasName;
}

CSwfPlaceObject2Tag::Layout CSwfPlaceObject2Tag::Measure() const {
  Layout l;
  if (flags & swf::kPlaceHasMatrix) l.matrixSize = static_cast<size_t>(SwfMatrixSize(matrix));
  if (flags & swf::kPlaceHasColorTransform) l.cxformSize = static_cast<size_t>(SwfCxformSize(cxform));
  // The name is a C string in the file: an embedded NUL would end it early.
  if (flags & swf::kPlaceHasName) l.nameLength = std::min(name.size(), name.find('\0'));
  l.body = 3 + l.matrixSize + l.cxformSize;
  if (flags & swf::kPlaceHasCharacter) l.body += 2;
  if (flags & swf::kPlaceHasName) l.body += l.nameLength + 1;
  if (flags & swf::kPlaceHasRatio) l.body += 2;
  if (flags & swf::kPlaceHasClipDepth) l.body += 2;
  return l;
}

size_t CSwfPlaceObject2Tag::GetBodySize() const { return Measure().body; }

void CSwfPlaceObject2Tag::Write(Archive& ar) {
  if (ar.IsLoading()) return;
  // Clip actions would need a record list this tag does not hold; a set
  // flag would make players read the next tag as one.
  flags = static_cast<uint8_t>(flags & ~swf::kPlaceHasClipActions);
  const Layout l = Measure();
  length_ = l.body;
  if (length_ > std::numeric_limits<uint32_t>::max()) throw SwfOutputError(kMsgSwfRecordTooLarge);
  // Every placement of every frame is one of these: the whole tag is
  // reserved at once, zeroed for the bit records, and filled in place.
  const size_t headerSize = SwfTagHeaderSize(length_, false);
  uint8_t* p = PutTagHeader(ar.writer().AppendZeros(headerSize + length_), code_, length_, false);
  *p++ = flags;
  p = PutU16(p, depth);
  if (flags & swf::kPlaceHasCharacter) p = PutU16(p, characterId);
  int bitOffset = 0;
  if (flags & swf::kPlaceHasMatrix) {
    SwfWriteMatrix(matrix, p, bitOffset);
    p += l.matrixSize;
  }
  if (flags & swf::kPlaceHasColorTransform) {
    bitOffset = 0;
    SwfWriteCxformWithAlpha(cxform, p, bitOffset);
    p += l.cxformSize;
  }
  if (flags & swf::kPlaceHasRatio) p = PutU16(p, ratio);
  if (flags & swf::kPlaceHasName) {
    std::memcpy(p, name.data(), l.nameLength);
    p += l.nameLength + 1;  // and the NUL the zeroed bytes already hold
  }
  if (flags & swf::kPlaceHasClipDepth) PutU16(p, clipDepth);
}

// ---- DoAction --------------------------------------------------------------

size_t SwfActionRecordSize(const ActionRecord& record) {
  return record.code >= swf::kActionHasLength ? 3 + record.payload.size() : 1;
}

void SwfWriteActionRecord(ByteWriter& w, const ActionRecord& record) {
  w.WriteU8(record.code);
  if (record.code < swf::kActionHasLength) return;
  if (record.payload.size() > kMaxU16) throw SwfOutputError(kMsgSwfRecordTooLarge);
  w.WriteU16(static_cast<uint16_t>(record.payload.size()));
  w.WriteBytes(record.payload);
}

size_t CSwfDoActionTag::GetBodySize() const {
  size_t n = 1;  // the end byte
  for (const ActionRecord& r : records_) n += SwfActionRecordSize(r);
  return n;
}

void CSwfDoActionTag::Write(Archive& ar) {
  if (ar.IsLoading() || records_.empty()) return;
  length_ = GetBodySize();
  ByteWriter& w = ar.writer();
  SwfWriteTagHeader(w, code_, length_, true);
  for (const ActionRecord& r : records_) SwfWriteActionRecord(w, r);
  w.WriteU8(swf::kActionEnd);
}

// ---- StartSound ------------------------------------------------------------

void CSwfStartSoundTag::SetLoopCount(int n) {
  if (n >= 2 && n <= 32766) {
    hasLoops_ = true;
    loopCount_ = static_cast<uint16_t>(n);
  } else {
    hasLoops_ = false;
  }
}

void CSwfStartSoundTag::SetInPoint(uint32_t samples) {
  hasInPoint_ = samples != 0;
  inPoint_ = samples;
}

void CSwfStartSoundTag::SetOutPoint(uint32_t samples) {
  hasOutPoint_ = samples != 0;
  outPoint_ = samples;
}

size_t CSwfStartSoundTag::GetBodySize() const {
  if (syncStop_) return 3;
  return 3 + (hasInPoint_ ? 4 : 0) + (hasOutPoint_ ? 4 : 0) + (hasLoops_ ? 2 : 0);
}

void CSwfStartSoundTag::WriteBody(ByteWriter& w) const {
  w.WriteU16(soundId);
  uint8_t info = 0;
  if (syncStop_) info |= swf::kSoundSyncStop;
  if (syncNoMultiple_) info |= swf::kSoundSyncNoMultiple;
  // A stop carries nothing else.
  if (!syncStop_) {
    if (hasLoops_) info |= swf::kSoundHasLoops;
    if (hasOutPoint_) info |= swf::kSoundHasOutPoint;
    if (hasInPoint_) info |= swf::kSoundHasInPoint;
  }
  w.WriteU8(info);
  if (syncStop_) return;
  if (hasInPoint_) w.WriteU32(inPoint_);
  if (hasOutPoint_) w.WriteU32(outPoint_);
  if (hasLoops_) w.WriteU16(loopCount_);
}

void CSwfStartSoundTag::Write(Archive& ar) {
  if (ar.IsLoading()) return;
  length_ = GetBodySize();
  SwfWriteTagHeader(ar.writer(), code_, length_, true);
  WriteBody(ar.writer());
}

// ---- DefineButtonSound -----------------------------------------------------

int CSwfDefineButtonSoundTag::SetStateSound(int slot, uint16_t soundId, int syncStop, int syncNoMultiple,
                                            int inPoint, int outPoint, int loopCount, int sampleRate) {
  if (slot < 0 || slot >= kSlotCount) return 0;
  CSwfStartSoundTag& s = slots_[static_cast<size_t>(slot)];
  if (s.HasSound()) return 0;
  s.soundId = soundId;
  s.SetSyncStop(syncStop);
  s.SetSyncNoMultiple(syncNoMultiple);
  if (loopCount != kNoLoopCount && loopCount > 1) s.SetLoopCount(loopCount);
  if (inPoint != kNoPoint) s.SetInPoint(static_cast<uint32_t>(MulDiv(inPoint, 44100, sampleRate)));
  if (outPoint != kNoPoint) s.SetOutPoint(static_cast<uint32_t>(MulDiv(outPoint, 44100, sampleRate)));
  return 1;
}

size_t CSwfDefineButtonSoundTag::GetBodySize() const {
  size_t n = 2;
  for (const CSwfStartSoundTag& s : slots_) n += s.HasSound() ? s.GetBodySize() : 2;
  return n;
}

void CSwfDefineButtonSoundTag::Write(Archive& ar) {
  if (ar.IsLoading()) return;
  if (std::none_of(slots_.begin(), slots_.end(), [](const CSwfStartSoundTag& s) { return s.HasSound(); })) {
    return;
  }
  length_ = GetBodySize();
  ByteWriter& w = ar.writer();
  SwfWriteTagHeader(w, code_, length_, true);
  w.WriteU16(buttonId);
  for (const CSwfStartSoundTag& s : slots_) {
    if (s.HasSound()) {
      s.WriteBody(w);
    } else {
      w.WriteU16(0);
    }
  }
}

// ---- DefineButton2 ---------------------------------------------------------

int CSwfDefineButton2Tag::AddCondition(SwfButtonCondition condition) {
  conditions_.push_back(std::move(condition));
  return static_cast<int>(conditions_.size());
}

int CSwfDefineButton2Tag::AddConditionAction(int index, const ActionRecord& action) {
  if (index < 1 || index > static_cast<int>(conditions_.size())) return 0;
  std::vector<ActionRecord>& actions = conditions_[static_cast<size_t>(index - 1)].actions;
  actions.push_back(action);
  return static_cast<int>(actions.size());
}

std::vector<uint8_t> CSwfDefineButton2Tag::BuildBody() const {
  ByteWriter w;
  w.WriteU16(buttonId);
  w.WriteU8(trackAsMenu != 0 ? 1 : 0);
  const size_t actionOffsetAt = w.position();
  w.WriteU16(0);
  for (const SwfButtonRecord& r : records_) {
    // A record without a state would read as the end of the list.
    if ((r.stateFlags & (swf::kButtonStateUp | swf::kButtonStateOver | swf::kButtonStateDown |
                         swf::kButtonStateHitTest)) == 0) {
      continue;
    }
    w.WriteU8(r.stateFlags);
    w.WriteU16(r.characterId);
    w.WriteU16(r.depth);
    WriteMatrix(w, r.matrix);
    WriteCxform(w, r.cxform);
  }
  w.WriteU8(0);
  if (!conditions_.empty()) {
    const size_t offset = w.position() - actionOffsetAt;
    if (offset > kMaxU16) throw SwfOutputError(kMsgSwfRecordTooLarge);
    w.PatchU16(actionOffsetAt, static_cast<uint16_t>(offset));
  }
  for (size_t i = 0; i < conditions_.size(); ++i) {
    const SwfButtonCondition& c = conditions_[i];
    const size_t start = w.position();
    w.WriteU16(0);
    w.WriteU8(c.transitionFlags);
    w.WriteU8(static_cast<uint8_t>((c.keyCode << swf::kButtonKeyCodeShift) | (c.overDownToIdle ? 1 : 0)));
    for (const ActionRecord& a : c.actions) SwfWriteActionRecord(w, a);
    w.WriteU8(swf::kActionEnd);
    if (i + 1 < conditions_.size()) {
      const size_t size = w.position() - start;
      // A wrapped size would send players into the middle of an action.
      if (size > kMaxU16) throw SwfOutputError(kMsgSwfRecordTooLarge);
      w.PatchU16(start, static_cast<uint16_t>(size));
    }
  }
  return w.TakeBytes();
}

size_t CSwfDefineButton2Tag::GetBodySize() const { return BuildBody().size(); }

void CSwfDefineButton2Tag::Write(Archive& ar) {
  if (ar.IsLoading()) return;
  const std::vector<uint8_t> body = BuildBody();
  length_ = body.size();
  SwfWriteTagHeader(ar.writer(), code_, length_, true);
  ar.writer().WriteBytes(body);
}

// ---- DefineSound -----------------------------------------------------------

SwfMp3Layout CSwfDefineSoundTag::ToSwfMp3Layout(const Mp3Info& info) {
  // The analysis holds non-negative counts; a negative one (never produced)
  // becomes an empty sound rather than a huge length.
  auto count = [](int32_t v) { return v < 0 ? 0u : static_cast<uint32_t>(v); };
  SwfMp3Layout layout;
  layout.sampleRate = info.sample_rate;
  layout.channelMode = info.channel_mode;
  layout.sampleCount = count(info.sample_count);
  layout.dataOffset = count(info.first_frame_offset);
  layout.dataLength = count(info.data_length);
  return layout;
}

int CSwfDefineSoundTag::Load(const SwfMp3Layout& layout) {
  loaded_ = false;
  const auto* rate = std::find(std::begin(swf::kSoundRates), std::end(swf::kSoundRates), layout.sampleRate);
  if (rate == std::end(swf::kSoundRates)) return 0;
  rate_ = static_cast<uint8_t>(rate - std::begin(swf::kSoundRates));
  switch (layout.channelMode) {
    case 0:
    case 1:
    case 2: type_ = swf::kSoundTypeStereo; break;
    case 3: type_ = swf::kSoundTypeMono; break;
    default: return 0;
  }
  format_ = swf::kSoundFormatMp3;
  size_ = swf::kSoundSize16Bit;
  sampleCount_ = layout.sampleCount;
  dataOffset_ = layout.dataOffset;
  dataLength_ = layout.dataLength;
  length_ = GetBodySize();
  loaded_ = true;
  return 1;
}

void CSwfDefineSoundTag::Write(Archive& ar) {
  if (ar.IsLoading() || !loaded_) return;
  length_ = GetBodySize();
  std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
  if (!file || std::fseek(file.get(), static_cast<long>(dataOffset_), SEEK_SET) != 0) {
    throw SwfOutputError(kMsgSwfSoundReadFailed);
  }
  ByteWriter& w = ar.writer();
  SwfWriteTagHeader(w, code_, length_, true);
  w.WriteU16(id);
  w.WriteU8(static_cast<uint8_t>((format_ << 4) | (rate_ << 2) | (size_ << 1) | type_));
  w.WriteU32(sampleCount_);
  w.WriteU16(0);  // seek samples
  uint8_t block[1024];
  size_t left = dataLength_;
  while (left > 0) {
    const size_t want = std::min(left, sizeof block);
    const size_t got = std::fread(block, 1, want, file.get());
    // A file that shrank since it was analysed would leave the tag short of
    // its declared length and break every tag after it.
    if (got != want) throw SwfOutputError(kMsgSwfSoundReadFailed);
    w.WriteBytes(std::span<const uint8_t>(block, got));
    left -= got;
  }
}

// ---- DefineSprite ----------------------------------------------------------

void CSwfDefineSpriteTag::Begin(Archive& ar) {
  if (ar.IsLoading()) return;
  const uint16_t frames = CheckedFrameCount(frameCount);
  ByteWriter& w = ar.writer();
  w.WriteU16(static_cast<uint16_t>((code_ << swf::kTagCodeShift) | swf::kTagLongLength));
  lengthAt_ = w.position();
  w.WriteU32(0);
  w.WriteU16(id);
  w.WriteU16(frames);
  open_ = true;
}

void CSwfDefineSpriteTag::End(Archive& ar) {
  if (ar.IsLoading() || !open_) return;
  ByteWriter& w = ar.writer();
  w.WriteU32(0);  // the End tag and two zero bytes
  length_ = w.position() - (lengthAt_ + 4);
  if (length_ > std::numeric_limits<uint32_t>::max()) throw SwfOutputError(kMsgSwfRecordTooLarge);
  w.PatchU32(lengthAt_, static_cast<uint32_t>(length_));
  open_ = false;
}

}  // namespace morva
