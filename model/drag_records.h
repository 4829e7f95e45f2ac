#pragma once
// Readers for the small records the program's windows drag and paste among
// themselves. The bytes come back through the desktop's clipboard and drag
// machinery, so any program may have put them there: each reader takes a
// record of exactly its own shape and refuses everything else.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>

#include "model/action_rec_list.h"

namespace morva {

class CMascotAction;
class CMotionGuide;

// A 4-byte little-endian record: a character id, a scene, a library row, a
// timeline layer. Nothing when the payload has any other size.
std::optional<uint32_t> ReadDragIndexRecord(std::span<const uint8_t> bytes);
std::array<uint8_t, 4> MakeDragIndexRecord(uint32_t value);

// A timeline layer row dragged onto a timeline. A motion row packs its layer
// in the low 16 bits and the row under it in the high ones; a main layer row
// gives row -2 and a guide row -1.
struct TimelineLayerDrop {
  int32_t layer = 0;
  int32_t row = 0;
};
// Nothing for a format that is not a layer row or a record that is not 4 bytes.
std::optional<TimelineLayerDrop> ReadTimelineLayerDrop(uint32_t format, std::span<const uint8_t> bytes);

// One action record as the action editor copies and drags it; the record
// must fill the bytes exactly.
std::optional<ActionRecord> ReadActionRecordBlock(std::span<const uint8_t> bytes);

// A motion guide copied from a layer; false (and `out` untouched) unless the
// bytes hold one whole guide and nothing after it.
bool ReadMotionGuideRecord(std::span<const uint8_t> bytes, CMotionGuide& out);

// The frame range a copied motion layer brings along.
struct MotionLayerRange {
  int32_t start = 0;
  int32_t end = 0;
  int32_t offset = 0;
};
std::optional<MotionLayerRange> ReadMotionLayerRange(std::span<const uint8_t> bytes);

// A pose, motion or layered motion in its flat form; null for another type or
// damaged bytes. With `whole`, bytes left after the action refuse it too.
std::unique_ptr<CMascotAction> ReadMascotActionRecord(int32_t type, std::span<const uint8_t> bytes, bool whole);

}  // namespace morva
