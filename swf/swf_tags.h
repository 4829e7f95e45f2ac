#pragma once
// The SWF 5 file header and the tag records of the display list, frames,
// actions, sounds, buttons and sprites. One class per tag: each computes its
// body length, then writes the tag header (short for lengths up to 62, long
// otherwise or where the tag is always written long) and the body into a
// storing archive. A loading archive is left alone.
//
// Whatever would not fit its field (a frame count above 65535, a body longer
// than a 32-bit length, a button condition longer than its 16-bit size) is
// refused with SwfOutputError instead of being written wrapped.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "model/action_rec_list.h"
#include "model/mp3_analyser.h"
#include "platform/archive.h"
#include "platform/byte_io.h"
#include "platform/geometry.h"
#include "swf/swf_bits.h"
#include "swf/swf_format.h"
#include "swf/swf_output_error.h"

namespace morva {

// The tag header: (code << 6) | length as one word for lengths 0..62 unless
// `alwaysLong`; otherwise the word with 0x3F and a 32-bit length.
void SwfWriteTagHeader(ByteWriter& w, uint16_t code, size_t length, bool alwaysLong);
// Bytes SwfWriteTagHeader writes for that body.
size_t SwfTagHeaderSize(size_t length, bool alwaysLong);

// Base of every tag record: its code and the body length it last computed.
class CSwfTag {
 public:
  explicit CSwfTag(uint16_t code) : code_(code) {}
  virtual ~CSwfTag() = default;
  CSwfTag(const CSwfTag&) = default;
  CSwfTag& operator=(const CSwfTag&) = default;

  virtual void Write(Archive& ar) = 0;

  uint16_t GetCode() const { return code_; }
  size_t GetLength() const { return length_; }

 protected:
  uint16_t code_;
  size_t length_ = 0;
};

// ---- File header -----------------------------------------------------------

class CSwfHeader {
 public:
  uint8_t version = swf::kSwfVersion;
  uint32_t fileLength = 0;  // patched by PatchFileLength once the movie is complete
  SwfRect frameSize{15, 0, 0, 0, 0};
  float frameRate = 12.0f;  // written as 8.8 fixed point, truncated
  int frameCount = 0;       // 0..65535; more is refused with SwfOutputError

  // Writes the header at the archive's current position.
  void Write(Archive& ar);
  // Sets the file length of the header written at `headerStart` to the
  // number of bytes from there to the end of the archive.
  static void PatchFileLength(Archive& ar, size_t headerStart);
};

// ---- Control tags ----------------------------------------------------------

class CSwfEndTag : public CSwfTag {
 public:
  CSwfEndTag() : CSwfTag(swf::kTagEnd) {}
  void Write(Archive& ar) override;
};

class CSwfShowFrameTag : public CSwfTag {
 public:
  CSwfShowFrameTag() : CSwfTag(swf::kTagShowFrame) {}
  void Write(Archive& ar) override;
};

class CSwfProtectTag : public CSwfTag {
 public:
  CSwfProtectTag() : CSwfTag(swf::kTagProtect) {}
  void Write(Archive& ar) override;
};

class CSwfSetBackgroundColorTag : public CSwfTag {
 public:
  CSwfSetBackgroundColorTag() : CSwfTag(swf::kTagSetBackgroundColor) {}
  explicit CSwfSetBackgroundColorTag(COLORREF c) : CSwfTag(swf::kTagSetBackgroundColor), color(c) {}
  void Write(Archive& ar) override;

  COLORREF color = RGB(0, 0, 0);
};

class CSwfFrameLabelTag : public CSwfTag {
 public:
  CSwfFrameLabelTag() : CSwfTag(swf::kTagFrameLabel) {}
  explicit CSwfFrameLabelTag(std::string label) : CSwfTag(swf::kTagFrameLabel), name(std::move(label)) {}
  void Write(Archive& ar) override;

  std::string name;  // Shift-JIS bytes, written with a NUL
};

class CSwfRemoveObject2Tag : public CSwfTag {
 public:
  explicit CSwfRemoveObject2Tag(uint16_t d = 0) : CSwfTag(swf::kTagRemoveObject2), depth(d) {}
  void Write(Archive& ar) override;

  uint16_t depth;
};

// ---- PlaceObject2 ----------------------------------------------------------

// The optional fields are written in file order, each only when its flag is
// set: character id, MATRIX, CXFORMWITHALPHA, ratio, instance name, clip
// depth. Clip actions are never written (the flag is dropped).
class CSwfPlaceObject2Tag : public CSwfTag {
 public:
  CSwfPlaceObject2Tag() : CSwfTag(swf::kTagPlaceObject2) {}

  // Rotation, skew (degrees) and scale (percent) into the MATRIX: scale and
  // rotate terms always present, at least 18 bits wide.
  void SetMatrix(int translateX, int translateY, double angle, double skewAngle, double scaleXPercent,
                 double scaleYPercent, int mirror);
  // Sets the instance name (Shift-JIS, without NUL) and its flag.
  void SetName(std::string instanceName);

  size_t GetBodySize() const;
  void Write(Archive& ar) override;

  uint8_t flags = 0;
  uint16_t depth = 0;
  uint16_t characterId = 0;
  SwfMatrix matrix{};
  SwfCxformWithAlpha cxform{};
  uint16_t ratio = 0;
  std::string name;
  uint16_t clipDepth = 0;

 private:
  // Byte counts of the variable parts, measured once for both the length
  // and the writing.
  struct Layout {
    size_t matrixSize = 0;
    size_t cxformSize = 0;
    size_t nameLength = 0;
    size_t body = 0;
  };
  Layout Measure() const;
};

// ---- DoAction --------------------------------------------------------------

// Bytes of one action record in a SWF action stream: the code, and for codes
// of 0x80 and above the 16-bit length and the payload. Codes below 0x80
// never carry a length in SWF, so a payload they hold is not written.
size_t SwfActionRecordSize(const ActionRecord& record);
void SwfWriteActionRecord(ByteWriter& w, const ActionRecord& record);

class CSwfDoActionTag : public CSwfTag {
 public:
  // The records stay owned by the caller and must outlive the tag.
  explicit CSwfDoActionTag(std::span<const ActionRecord> records)
      : CSwfTag(swf::kTagDoAction), records_(records) {}

  size_t GetBodySize() const;
  // Writes nothing at all for an empty list.
  void Write(Archive& ar) override;

 private:
  std::span<const ActionRecord> records_;
};

// ---- StartSound and SOUNDINFO ----------------------------------------------

class CSwfStartSoundTag : public CSwfTag {
 public:
  CSwfStartSoundTag() : CSwfTag(swf::kTagStartSound) {}

  void SetSyncStop(int flag) { syncStop_ = flag != 0; }
  void SetSyncNoMultiple(int flag) { syncNoMultiple_ = flag != 0; }
  // 2..32766 loops are written; any other count plays once.
  void SetLoopCount(int n);
  // Sample numbers at 44100 Hz; 0 clears the point.
  void SetInPoint(uint32_t samples);
  void SetOutPoint(uint32_t samples);

  bool HasSound() const { return soundId != 0; }
  // Sound id and SOUNDINFO.
  size_t GetBodySize() const;
  void Write(Archive& ar) override;
  // The body without a tag header, as a button sound slot writes it.
  void WriteBody(ByteWriter& w) const;
  void WriteBody(Archive& ar) const { WriteBody(ar.writer()); }

  uint16_t soundId = 0;

 private:
  bool syncStop_ = false;
  bool syncNoMultiple_ = false;
  bool hasLoops_ = false;
  bool hasOutPoint_ = false;
  bool hasInPoint_ = false;
  uint32_t inPoint_ = 0;
  uint32_t outPoint_ = 0;
  uint16_t loopCount_ = 0;
};

// ---- DefineButtonSound -----------------------------------------------------

class CSwfDefineButtonSoundTag : public CSwfTag {
 public:
  // Slots are indexed by swf::ButtonSoundSlot.
  static constexpr int kSlotCount = 4;
  static constexpr int kNoPoint = -1;
  static constexpr int kNoLoopCount = 0xFFFF;

  explicit CSwfDefineButtonSoundTag(uint16_t id) : CSwfTag(swf::kTagDefineButtonSound), buttonId(id) {}

  // The first sound offered for a slot wins: 0 when the slot already has one
  // (or the slot does not exist), else 1. In and out points are samples at
  // `sampleRate` (kNoPoint for none) and are written at 44100 Hz.
  int SetStateSound(int slot, uint16_t soundId, int syncStop, int syncNoMultiple, int inPoint, int outPoint,
                    int loopCount, int sampleRate);
  const CSwfStartSoundTag& GetSlot(int slot) const { return slots_.at(static_cast<size_t>(slot)); }

  size_t GetBodySize() const;
  // Writes nothing when no slot has a sound.
  void Write(Archive& ar) override;

  uint16_t buttonId;

 private:
  std::array<CSwfStartSoundTag, kSlotCount> slots_{};
};

// ---- DefineButton2 ---------------------------------------------------------

struct SwfButtonRecord {
  uint8_t stateFlags = 0;  // 1 up, 2 over, 4 down, 8 hit test
  uint16_t characterId = 0;
  uint16_t depth = 0;
  SwfMatrix matrix{};
  SwfCxformWithAlpha cxform{};
};

struct SwfButtonCondition {
  uint8_t transitionFlags = 0;  // the button event condition bits
  uint8_t keyCode = 0;          // SWF key code, 0 for none
  uint8_t overDownToIdle = 0;
  std::vector<ActionRecord> actions;
};

class CSwfDefineButton2Tag : public CSwfTag {
 public:
  CSwfDefineButton2Tag() : CSwfTag(swf::kTagDefineButton2) {}
  explicit CSwfDefineButton2Tag(uint16_t id) : CSwfTag(swf::kTagDefineButton2), buttonId(id) {}

  void AddButtonRecord(const SwfButtonRecord& record) { records_.push_back(record); }
  // Appends the condition with the actions it carries; returns its 1-based index.
  int AddCondition(SwfButtonCondition condition);
  // Appends a copy of the action to condition `index` (1-based); returns the
  // condition's new action count, or 0 for an index outside 1..count.
  int AddConditionAction(int index, const ActionRecord& action);

  int GetRecordCount() const { return static_cast<int>(records_.size()); }
  int GetConditionCount() const { return static_cast<int>(conditions_.size()); }

  // The exact body length.
  size_t GetBodySize() const;
  void Write(Archive& ar) override;

  uint16_t buttonId = 0;
  int trackAsMenu = 0;

 private:
  std::vector<uint8_t> BuildBody() const;

  std::vector<SwfButtonRecord> records_;
  std::vector<SwfButtonCondition> conditions_;
};

// ---- DefineSound -----------------------------------------------------------

// What the MP3 analysis tells about a file: the format of most of its frames
// and where the counted frame bytes lie.
struct SwfMp3Layout {
  int sampleRate = 0;   // Hz
  int channelMode = 0;  // 0 stereo, 1 joint stereo, 2 dual channel, 3 single channel
  uint32_t sampleCount = 0;
  uint32_t dataOffset = 0;  // of the first frame in the file
  uint32_t dataLength = 0;  // bytes of the counted frames
};

class CSwfDefineSoundTag : public CSwfTag {
 public:
  explicit CSwfDefineSoundTag(std::string filePath) : CSwfTag(swf::kTagDefineSound), path(std::move(filePath)) {}

  // Takes the analysis of the file; 1 when the file can be used (a sample
  // rate of 5512, 11025, 22050 or 44100 Hz and a known channel mode), else 0.
  int Load(const SwfMp3Layout& layout);
  // The same from the MP3 analyser's result for the file.
  int Load(const Mp3Info& info) { return Load(ToSwfMp3Layout(info)); }
  static SwfMp3Layout ToSwfMp3Layout(const Mp3Info& info);
  bool IsLoaded() const { return loaded_; }
  // File names on Linux are case-sensitive, so two paths name the same sound
  // only when they are equal.
  bool IsFile(const std::string& other) const { return other == path; }

  size_t GetBodySize() const { return static_cast<size_t>(dataLength_) + 9; }
  // Copies the frame bytes from the file, which is opened again here. A file
  // that cannot be read or has become shorter throws SwfOutputError, so the
  // tag never promises bytes it does not hold. Writes nothing when not loaded.
  void Write(Archive& ar) override;

  uint16_t id = 0;
  std::string path;

  uint8_t format() const { return format_; }
  uint8_t rateIndex() const { return rate_; }
  uint8_t type() const { return type_; }

 private:
  bool loaded_ = false;
  uint8_t format_ = swf::kSoundFormatMp3;
  uint8_t rate_ = 0;
  uint8_t size_ = swf::kSoundSize16Bit;
  uint8_t type_ = swf::kSoundTypeStereo;
  uint32_t sampleCount_ = 0;
  uint32_t dataOffset_ = 0;
  uint32_t dataLength_ = 0;
};

// ---- DefineSprite ----------------------------------------------------------

// A sprite's tags are written between Begin and End by the frame writer: the
// header is long with its length patched by End, the body the sprite id, the
// frame count, the control tags of every frame and a closing End tag plus two
// zero bytes.
class CSwfDefineSpriteTag : public CSwfTag {
 public:
  CSwfDefineSpriteTag(uint16_t spriteId, int frames)
      : CSwfTag(swf::kTagDefineSprite), id(spriteId), frameCount(frames) {}

  void Begin(Archive& ar);
  void End(Archive& ar);
  // Begin and End with no frames in between.
  void Write(Archive& ar) override {
    Begin(ar);
    End(ar);
  }

  uint16_t id;
  int frameCount;  // 0..65535; more is refused with SwfOutputError

 private:
  size_t lengthAt_ = 0;
  bool open_ = false;
};

}  // namespace morva
