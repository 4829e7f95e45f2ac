// The drag and paste records: each reader takes a record of exactly its own
// shape and refuses any other length, whatever program put the bytes there.

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "model/drag_records.h"
#include "model/mascot_action.h"
#include "model/motion_guide.h"
#include "platform/byte_io.h"
#include "platform/clipboard_formats.h"

namespace morva {
namespace {

using Bytes = std::vector<uint8_t>;

TEST(DragRecordsTest, IndexAndLayerRowRecords) {
  const auto record = MakeDragIndexRecord(0x00070003);
  EXPECT_EQ(Bytes(record.begin(), record.end()), (Bytes{0x03, 0x00, 0x07, 0x00}));
  EXPECT_EQ(ReadDragIndexRecord(record), 0x00070003u);

  struct Case {
    uint32_t format;
    int32_t layer;
    int32_t row;
  };
  for (const Case& c : {Case{kCfMovieMotionLayer, 3, 7}, Case{kCfMovieMainLayer, 0x00070003, -2},
                        Case{kCfMovieGuidLayer, 0x00070003, -1}}) {
    const auto drop = ReadTimelineLayerDrop(c.format, record);
    ASSERT_TRUE(drop) << c.format;
    EXPECT_EQ(drop->layer, c.layer) << c.format;
    EXPECT_EQ(drop->row, c.row) << c.format;
  }
  EXPECT_FALSE(ReadTimelineLayerDrop(kCfCharactors, record));
}

// Every record read whole, and refused one byte short or one byte long.
TEST(DragRecordsTest, RecordsOfAnotherLengthAreRefused) {
  CMotionGuide guide;
  guide.SetPoints({{0, 0}, {10, 0}, {20, 10}, {30, 30}});
  ByteWriter guide_bytes;
  guide.WriteFlat(guide_bytes);
  ByteWriter pose_bytes;
  CreateMascotAction(CMascotAction::kTypePose)->WriteFlat(pose_bytes);
  ActionRecord action;
  action.code = 0x81;
  action.payload = {1, 0};
  ByteWriter action_bytes;
  action.WriteFlat(action_bytes);
  const auto index = MakeDragIndexRecord(5);

  struct Case {
    const char* name;
    Bytes bytes;
    std::function<bool(std::span<const uint8_t>)> read;
  };
  const std::vector<Case> cases = {
      {"index", Bytes(index.begin(), index.end()), [](auto b) { return ReadDragIndexRecord(b).has_value(); }},
      {"range", Bytes(12, 0), [](auto b) { return ReadMotionLayerRange(b).has_value(); }},
      {"action record", action_bytes.bytes(), [](auto b) { return ReadActionRecordBlock(b).has_value(); }},
      {"guide", guide_bytes.bytes(),
       [](auto b) {
         CMotionGuide out;
         return ReadMotionGuideRecord(b, out);
       }},
      {"pose", pose_bytes.bytes(),
       [](auto b) { return ReadMascotActionRecord(CMascotAction::kTypePose, b, true) != nullptr; }},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(c.read(c.bytes)) << c.name;
    EXPECT_FALSE(c.read(std::span<const uint8_t>(c.bytes).first(c.bytes.size() - 1))) << c.name;
    Bytes longer = c.bytes;
    longer.push_back(0);
    EXPECT_FALSE(c.read(longer)) << c.name;
  }
}

}  // namespace
}  // namespace morva
