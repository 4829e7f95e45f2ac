/*
 * Checks layered motions and the motion library that holds poses and motions. The layered cases
 * build stacks with InsertLayer, whose last three arguments are the end frame, a frame offset and
 * the index to insert at, and read them back as one combined pose through GetPoseAt. Storage is
 * tested in two forms, the document form through Serialize and the flat form through WriteFlat and
 * ReadFlat. An Archive made without bytes is written to and one made over bytes is read, so the
 * same Serialize call does both jobs. The damaged document inputs must throw and leave the target
 * with the entries it had.
 */
#include <gtest/gtest.h>

#include "model/layered_motion.h"
#include "model/mascot_motion.h"
#include "model/motion_library.h"
#include "record_fixtures.h"

namespace morva {
namespace {

using test::Bytes;
using test::Cat;
using test::Hex;

// The defaults are the neutral values, scale 1000 and no flip, so a case only shows the terms it
// sets itself. The head angle goes to angle[1], the one angle the evaluation table compares.
CMascotPose Pose(float head, int32_t scale = 1000, int32_t flip = 0, int32_t x = 0) {
  CMascotPose p;
  p.angle[1] = head;
  p.scale = scale;
  p.flip = flip;
  p.x = x;
  return p;
}

// A motion whose x runs 0, 1, 2, ... one per frame up to frame 9.
CMascotMotion Counter() {
  CMascotMotion m;
  // The one inserted key puts x = 9 at frame 9, and the frames before it are tweened from x = 0.
  // The whole-number step makes x tell directly which local frame was evaluated.
  m.InsertKey(Pose(0, 1000, 0, 9), 9);
  return m;
}

TEST(LayeredMotion, EvaluationAtFrames) {
  CLayeredMotion two_poses;
  two_poses.InsertLayer(Pose(10, 1000), 0, 9, 0, 0);
  two_poses.InsertLayer(Pose(20, 500), 0, 9, 0, 1);

  CLayeredMotion motion_at_10;
  motion_at_10.InsertLayer(Counter(), 10, 30, 0, 0);
  CLayeredMotion motion_offset_3;
  motion_offset_3.InsertLayer(Counter(), 10, 30, 3, 0);
  CLayeredMotion negative_offset;
  // Starts at local frame -5. The pose in the second layer shows that a layer without a valid
  // local frame is skipped alone and does not stop the others.
  negative_offset.InsertLayer(Counter(), 0, 30, -5, 0);
  negative_offset.InsertLayer(Pose(1), 0, 30, 0, 1);

  CLayeredMotion length4;  // the nested motion: x = frame, over 0..3
  CMascotMotion short_counter;
  short_counter.InsertKey(Pose(0, 1000, 0, 3), 3);
  length4.InsertLayer(short_counter, 0, 3, 0, 0);
  CLayeredMotion nested;
  // The local frame runs past the inner length of 4 and wraps: frame 3 plus offset 2 is 5, and 5
  // mod 4 gives x = 1.
  nested.InsertLayer(length4, 0, 20, 2, 0);
  CLayeredMotion empty_nested;
  // An inner motion of length 0 has no frame to wrap to, so it has to be skipped before a
  // remainder by its length is taken.
  empty_nested.InsertLayer(CLayeredMotion(), 0, 20, 0, 0);

  // The second flip covers only frames 3 to 5, so frame 2 sees one flip and frame 4 sees two,
  // which cancel.
  CLayeredMotion flips;
  flips.InsertLayer(Pose(0, 1000, 1), 0, 5, 0, 0);
  flips.InsertLayer(Pose(0, 1000, 1), 3, 5, 0, 1);

  // A motion layer is read at frame - start + offset: frame 14 in a layer starting at 10 gives x =
  // 4, and frame 10 with offset 3 gives x = 3. Head angles add (10 + 20 = 30), while scales
  // multiply in thousandths (1000 * 500 / 1000 = 500).
  struct Case {
    const char* name;
    const CLayeredMotion* motion;
    int frame;
    float head;
    int32_t x, scale, flip;
  } cases[] = {
      {"poses_add_and_scales_multiply", &two_poses, 5, 30, 0, 500, 0},
      {"past_the_length_is_neutral", &two_poses, 10, 0, 0, 1000, 0},
      {"motion_from_its_start", &motion_at_10, 10, 0, 0, 1000, 0},
      {"motion_later", &motion_at_10, 14, 0, 4, 1000, 0},
      {"before_the_range_is_neutral", &motion_at_10, 9, 0, 0, 1000, 0},
      {"motion_with_offset", &motion_offset_3, 10, 0, 3, 1000, 0},
      {"negative_local_frame_contributes_nothing", &negative_offset, 2, 1, 0, 1000, 0},
      {"negative_offset_once_positive", &negative_offset, 7, 1, 2, 1000, 0},
      {"nested_wraps_its_length", &nested, 3, 0, 1, 1000, 0},
      {"empty_nested_contributes_nothing", &empty_nested, 3, 0, 0, 1000, 0},
      {"one_flip", &flips, 2, 0, 0, 1000, 1},
      {"two_flips_cancel", &flips, 4, 0, 0, 1000, 0},
  };
  for (const auto& c : cases) {
    CMascotPose out;
    // Evaluation must reset the output pose, name included, so nothing from an earlier use of it
    // remains.
    out.SetName("out");
    ASSERT_TRUE(c.motion->GetPoseAt(out, c.frame)) << c.name;
    EXPECT_EQ(out.angle[1], c.head) << c.name;
    EXPECT_EQ(out.x, c.x) << c.name;
    EXPECT_EQ(out.scale, c.scale) << c.name;
    EXPECT_EQ(out.flip, c.flip) << c.name;
    EXPECT_EQ(out.GetName(), kUntitledName) << c.name;
  }
  // End frames are inclusive, so a last end frame of 9 makes a length of 10.
  EXPECT_EQ(two_poses.GetLength(), 10);
  CMascotPose out;
  // A negative frame is refused, whereas a frame past the length succeeds with a neutral pose.
  EXPECT_FALSE(two_poses.GetPoseAt(out, -1));
}

TEST(LayeredMotion, LayerOperationsAndBounds) {
  CLayeredMotion l;
  EXPECT_EQ(l.GetLength(), 0);
  l.InsertLayer(Pose(1), 0, 4, 0, 0);
  // Index 0 pushes the pose to index 1. The length follows the latest end frame, 7 + 1 = 8, and
  // falls back to 4 + 1 = 5 once this layer is removed.
  l.InsertLayer(Counter(), 2, 7, 0, 0);  // before the pose
  EXPECT_EQ(l.GetLayerType(0), CMascotAction::kTypeMotion);
  EXPECT_EQ(l.GetLayerType(1), CMascotAction::kTypePose);
  EXPECT_EQ(l.GetLength(), 8);
  l.SetLayerName(1, "p");
  EXPECT_EQ(l.GetLayerName(1), "p");
  EXPECT_THROW(l.GetLayerType(2), std::out_of_range);
  EXPECT_THROW(l.RemoveLayer(-1), std::out_of_range);
  l.RemoveLayer(0);
  EXPECT_EQ(l.GetLayerCount(), 1);
  EXPECT_EQ(l.GetLength(), 5);
}

TEST(LayeredMotion, LoadReplacesExistingLayers) {
  CLayeredMotion source;
  source.SetName("src");
  source.InsertLayer(Pose(3), 1, 2, 0, 0);
  Archive out;
  source.Serialize(out);
  CLayeredMotion target;
  target.InsertLayer(Pose(9), 0, 9, 0, 0);
  target.InsertLayer(Pose(9), 0, 9, 0, 0);
  Archive in(out.bytes());
  target.Serialize(in);
  EXPECT_EQ(target.GetLayerCount(), 1);
  EXPECT_EQ(target.GetName(), "src");
  int32_t s = 0, e = 0;
  target.GetLayerRange(0, s, e);
  EXPECT_EQ(s, 1);
  EXPECT_EQ(e, 2);
}

// Returns a chain of the given number of motions, counting the empty innermost one, so Nest(1) is
// a single motion without layers.
CLayeredMotion Nest(int levels) {
  CLayeredMotion inner;
  for (int i = 1; i < levels; ++i) {
    CLayeredMotion outer;
    outer.InsertLayer(inner, 0, 1, 0, 0);
    inner.Copy(outer);
  }
  return inner;
}

TEST(LayeredMotion, NestingIsLimitedInBothForms) {
  // Tests both sides of the limit: the deepest chain that still loads and one level more. Storing
  // succeeds for both; the refusal comes on reading.
  for (int levels : {Archive::kMaxNesting, Archive::kMaxNesting + 1}) {
    const CLayeredMotion deep = Nest(levels);
    const bool refused = levels > Archive::kMaxNesting;
    Archive doc;
    // Serialize is not const because it also loads; here it only stores.
    const_cast<CLayeredMotion&>(deep).Serialize(doc);
    CLayeredMotion from_doc;
    Archive in(doc.bytes());
    if (refused) {
      EXPECT_THROW(from_doc.Serialize(in), DamagedError) << levels;
    } else {
      EXPECT_NO_THROW(from_doc.Serialize(in)) << levels;
    }
    ByteWriter flat;
    deep.WriteFlat(flat);
    CLayeredMotion from_flat;
    ByteReader r(flat.bytes());
    if (refused) {
      EXPECT_THROW(from_flat.ReadFlat(r), DamagedError) << levels;
    } else {
      EXPECT_NO_THROW(from_flat.ReadFlat(r)) << levels;
    }
  }
}

TEST(LayeredMotion, DamagedRecordsAreRefused) {
  struct Case {
    const char* name;
    Bytes bytes;
  } cases[] = {
      {"fewer_end_frames", Hex("01 4c 00000000 0100 00000000 0000 0100 00000000 "
                               "01000000 00 4c000000" + std::string(152, '0'))},
      {"more_offsets", Hex("01 4c 00000000 0000 0000 0100 00000000")},
      {"unknown_layer_type", Hex("01 4c 00000000 0100 00000000 0100 00000000 0100 00000000 "
                                 "04000000 01 4e 06000000 0000 0000 0000")},
      {"layer_count_beyond_the_bytes", Hex("01 4c 00000000 ffff 00000100")},
  };
  for (const auto& c : cases) {
    CLayeredMotion l;
    // This layer must still be there after the failed load, so a record has to be read completely
    // before it replaces anything.
    l.InsertLayer(Pose(1), 0, 1, 0, 0);
    Archive in(c.bytes);
    EXPECT_THROW(l.Serialize(in), DamagedError) << c.name;
    EXPECT_EQ(l.GetLayerCount(), 1) << c.name;
  }
  const Bytes flat_unknown = Hex("03000000 01000000 00 01000000 00000000 01000000 00000000 07000000 01000000 00 00000000");
  CLayeredMotion l;
  ByteReader r(flat_unknown);
  EXPECT_THROW(l.ReadFlat(r), DamagedError);
  const Bytes flat_huge_count = Hex("03000000 01000000 00 ffffffff");
  ByteReader r2(flat_huge_count);
  EXPECT_THROW(l.ReadFlat(r2), DamagedError);
}

TEST(MotionLibrary, MoveSwapAndBounds) {
  CMotionLibrary lib;
  for (const char* n : {"a", "b", "c"}) {
    auto p = std::make_unique<CMascotPose>();
    p->SetName(n);
    lib.Add(std::move(p));
  }
  auto names = [&] {
    std::string s;
    for (int i = 0; i < lib.GetCount(); ++i) s += lib.GetAt(i)->GetName();
    return s;
  };
  EXPECT_TRUE(lib.Move(2, 0));
  EXPECT_EQ(names(), "cab");
  // The target is the index the entry has after the move: taking "c" out of "cab" and putting it
  // at 2 gives "abc".
  EXPECT_TRUE(lib.Move(0, 2));
  EXPECT_EQ(names(), "abc");
  EXPECT_FALSE(lib.Move(0, 3));
  EXPECT_FALSE(lib.Move(-1, 0));
  lib.Swap(0, 2);
  EXPECT_EQ(names(), "cba");
  // Swap ignores a bad index, Move returns false for one, and GetAt and RemoveAt throw.
  lib.Swap(0, 3);
  lib.Swap(-1, 0);
  EXPECT_EQ(names(), "cba");
  EXPECT_THROW(lib.GetAt(3), std::out_of_range);
  EXPECT_THROW(lib.RemoveAt(-1), std::out_of_range);
  lib.RemoveAt(1);
  EXPECT_EQ(names(), "ca");
}

TEST(MotionLibrary, DamagedBlockChangesNothing) {
  struct Case {
    const char* name;
    Bytes bytes;
  } cases[] = {
      {"unknown_type", Hex("0a000000 01000000 04000000 00 00000000")},
      {"type_zero", Hex("0a000000 01000000 00000000 00 00000000")},
      {"count_beyond_the_bytes", Hex("08000000 ffffffff 01000000")},
  };
  for (const auto& c : cases) {
    CMotionLibrary lib;
    lib.Add(std::make_unique<CMascotPose>());
    Archive in(c.bytes);
    EXPECT_THROW(lib.Serialize(in), DamagedError) << c.name;
    EXPECT_EQ(lib.GetCount(), 1) << c.name;
  }
}

TEST(MotionLibrary, StoredTypeFollowsTheClassNotAPastedTypeWord) {
  // A pose pasted from a clipboard form that claims type 2 still stores as a pose.
  const Bytes typed2 = Cat({Hex("02000000 01000000 00"), test::NeutralPoseValues()});
  auto pose = std::make_unique<CMascotPose>();
  ByteReader r(typed2);
  pose->ReadFlat(r);
  CMotionLibrary lib;
  lib.Add(std::move(pose));
  Archive out;
  lib.Serialize(out);
  CMotionLibrary back;
  Archive in(out.bytes());
  back.Serialize(in);
  // The cast tests the class of the object the load created, which is null here if the stored type
  // had followed the pasted word.
  EXPECT_NE(dynamic_cast<CMascotPose*>(back.GetAt(0)), nullptr);
}

}  // namespace
}  // namespace morva
