/*
 * Turns small byte payloads back into values and answers nothing, false or null when the shape is
 * wrong. Fixed-size records are checked by length before they are read; the others are parsed with
 * a ByteReader, and a DamagedError on the way becomes a refusal. Results are built in locals, so a
 * caller does not receive a half-read one.
 */
#include "model/drag_records.h"

#include <exception>

#include "model/layered_motion.h"
#include "model/mascot_action.h"
#include "model/motion_guide.h"
#include "platform/byte_io.h"
#include "platform/clipboard_formats.h"
#include "platform/damaged_error.h"

namespace morva {

std::optional<uint32_t> ReadDragIndexRecord(std::span<const uint8_t> bytes) {
  if (bytes.size() != 4) return std::nullopt;
  uint32_t v = 0;
  // Lowest byte first: 01 02 00 00 gives 0x0201, which is 513.
  for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(bytes[i]) << (8 * i);
  return v;
}

std::array<uint8_t, 4> MakeDragIndexRecord(uint32_t value) {
  std::array<uint8_t, 4> bytes{};
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<uint8_t>(value >> (8 * i));
  return bytes;
}

std::optional<TimelineLayerDrop> ReadTimelineLayerDrop(uint32_t format, std::span<const uint8_t> bytes) {
  const std::optional<uint32_t> v = ReadDragIndexRecord(bytes);
  if (!v) return std::nullopt;
  switch (format) {
    // For example, 0x00030002 is layer 2 with row 3.
    case kCfMovieMotionLayer: return TimelineLayerDrop{static_cast<int32_t>(*v & 0xFFFF), static_cast<int32_t>(*v >> 16)};
    case kCfMovieMainLayer: return TimelineLayerDrop{static_cast<int32_t>(*v), -2};
    case kCfMovieGuidLayer: return TimelineLayerDrop{static_cast<int32_t>(*v), -1};
    default: return std::nullopt;
  }
}

std::optional<ActionRecord> ReadActionRecordBlock(std::span<const uint8_t> bytes) {
  try {
    ByteReader r(bytes);
    ActionRecord record = ActionRecord::ReadFlat(r);
    if (r.remaining() != 0) return std::nullopt;
    return record;
  } catch (const DamagedError&) {
    return std::nullopt;
  }
}

bool ReadMotionGuideRecord(std::span<const uint8_t> bytes, CMotionGuide& out) {
  // Reading into a local and copying only after the end check is what leaves `out` alone on a
  // refusal.
  CMotionGuide guide;
  try {
    ByteReader r(bytes);
    guide.ReadFlat(r);
    if (!r.AtEnd()) return false;
  } catch (const DamagedError&) {
    return false;
  }
  out.CopyFrom(guide);
  return true;
}

std::optional<MotionLayerRange> ReadMotionLayerRange(std::span<const uint8_t> bytes) {
  // The length is settled here, so the reads below need no end check.
  if (bytes.size() != CLayeredMotion::kRangeFlatSize) return std::nullopt;
  ByteReader r(bytes);
  MotionLayerRange range;
  range.start = r.ReadI32();
  range.end = r.ReadI32();
  range.offset = r.ReadI32();
  return range;
}

std::unique_ptr<CMascotAction> ReadMascotActionRecord(int32_t type, std::span<const uint8_t> bytes, bool whole) {
  // Only these three types reach CreateMascotAction, whose result is used without a null check.
  if (type != CMascotAction::kTypePose && type != CMascotAction::kTypeMotion && type != CMascotAction::kTypeLayered) {
    return nullptr;
  }
  std::unique_ptr<CMascotAction> action = CreateMascotAction(type);
  try {
    ByteReader r(bytes);
    action->ReadFlat(r);
    // Without `whole`, a caller may pass a block in which more data follows the action.
    if (whole && !r.AtEnd()) return nullptr;
  } catch (const std::exception&) {
    // Damaged bytes give nothing, whatever put them there.
    return nullptr;
  }
  return action;
}

}  // namespace morva
