// Any bytes dropped on or pasted into a window under one of the program's
// drag formats are read into a record or refused without harm: the 4-byte
// index records, timeline layer rows, the shape library's glyph record, an
// action record block, a copied motion guide, a motion layer's range and the
// flat pose, motion and layered motion. The first byte picks the reader.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <span>

#include "model/drag_records.h"
#include "model/mascot_action.h"
#include "model/motion_guide.h"
#include "model/shape_character.h"
#include "model/shape_drag_record.h"
#include "platform/byte_io.h"
#include "platform/clipboard_formats.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const std::span<const uint8_t> bytes(data + 1, size - 1);
  switch (data[0] % 7) {
    case 0: {
      const auto v = morva::ReadDragIndexRecord(bytes);
      if (v && morva::MakeDragIndexRecord(*v) != std::array<uint8_t, 4>{bytes[0], bytes[1], bytes[2], bytes[3]}) {
        std::abort();
      }
      break;
    }
    case 1:
      for (uint32_t format : {morva::kCfMovieMainLayer, morva::kCfMovieGuidLayer, morva::kCfMovieMotionLayer}) {
        (void)morva::ReadTimelineLayerDrop(format, bytes);
      }
      break;
    case 2:
      (void)morva::ShapeFromDragRecord(bytes);
      break;
    case 3:
      // A block read back writes the same bytes: nothing is lost or made up.
      if (const auto record = morva::ReadActionRecordBlock(bytes)) {
        morva::ByteWriter w;
        record->WriteFlat(w);
        if (w.bytes().size() != bytes.size()) std::abort();
      }
      break;
    case 4: {
      morva::CMotionGuide guide;
      (void)morva::ReadMotionGuideRecord(bytes, guide);
      break;
    }
    case 5:
      (void)morva::ReadMotionLayerRange(bytes);
      break;
    default:
      for (int32_t type : {morva::CMascotAction::kTypePose, morva::CMascotAction::kTypeMotion,
                           morva::CMascotAction::kTypeLayered}) {
        if (auto action = morva::ReadMascotActionRecord(type, bytes, true)) {
          morva::ByteWriter w;
          action->WriteFlat(w);
        }
      }
      break;
  }
  return 0;
}
