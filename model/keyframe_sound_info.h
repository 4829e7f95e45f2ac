#pragma once
// What a keyframe of a SOUND layer says about its sound: start or stop, no
// second copy while one plays, the part of the sound and the repeat count.
// The document form and the flat (clipboard) form are the same 18 bytes.

#include <cstddef>
#include <cstdint>

#include "platform/archive.h"
#include "platform/byte_io.h"

namespace morva {

class CKeyframeSoundInfo {
 public:
  static constexpr size_t kFlatSize = 18;
  static constexpr int32_t kWholeSound = -1;     // in or out point not set
  static constexpr uint16_t kLoopNotSet = 0xFFFF;

  int32_t stop = 0;          // non-zero: the keyframe stops the sound
  int32_t no_multiple = 1;   // non-zero: do not start it while it plays
  int32_t in_point = kWholeSound;   // first sample, in the sound's own rate
  int32_t out_point = kWholeSound;  // last sample, in the sound's own rate
  uint16_t loop_count = kLoopNotSet;

  void CopyFrom(const CKeyframeSoundInfo& other) { *this = other; }

  void Serialize(Archive& ar);

  size_t GetFlatSize() const { return kFlatSize; }
  void WriteFlat(ByteWriter& w) const;
  // Reads the 18 bytes; a short span throws DamagedError and changes nothing.
  void ReadFlat(ByteReader& r);

  bool operator==(const CKeyframeSoundInfo&) const = default;
};

}  // namespace morva
