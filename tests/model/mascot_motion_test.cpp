/*
 * Checks how mascot poses are added together and read from their flat form, and how a motion built
 * from such poses is played, edited, stored and loaded. The helpers build poses and motions that
 * differ in a few values, and the tests read back key frames, key names or the pose at a frame. A
 * motion starts with one key at frame 0 and keeps a key there through each edit tried here, with
 * the later keys in rising order. The damaged inputs must throw and leave their target as it was
 * wherever that is checked.
 */
#include <gtest/gtest.h>

#include "model/layered_motion.h"
#include "model/mascot_motion.h"
#include "model/motion_library.h"
#include "platform/muldiv.h"
#include "record_fixtures.h"

namespace morva {
namespace {

using test::Bytes;
using test::Cat;
using test::Hex;
using test::NeutralPoseValues;

// The values not named here stay neutral, and the body's turn is the only angle set. The default
// name "k" differs from the untitled name of a new pose, so a test can tell which one it got.
CMascotPose PoseWith(float body, int32_t x, int32_t scale = 1000, int32_t flip = 0, const char* name = "k") {
  CMascotPose p;
  p.SetName(name);
  p.angle[0] = body;
  p.x = x;
  p.scale = scale;
  p.flip = flip;
  return p;
}

// A motion whose keys are (frame, pose) pairs; key 0 must be at frame 0.
CMascotMotion MotionOf(std::initializer_list<std::pair<int32_t, CMascotPose>> keys) {
  // A new motion already has its key at frame 0, so the first pair overwrites that key's pose and
  // its frame number is ignored. The others should come in rising order, because inserting on an
  // occupied frame pushes the later keys along.
  CMascotMotion m;
  bool first = true;
  for (const auto& [frame, pose] : keys) {
    if (first) {
      m.SetKeyPose(0, pose);
      first = false;
    } else {
      m.InsertKey(pose, frame);
    }
  }
  return m;
}

std::vector<int32_t> FramesOf(const CMascotMotion& m) {
  std::vector<int32_t> f;
  for (int i = 0; i < m.GetKeyCount(); ++i) f.push_back(m.GetKeyFrame(i));
  return f;
}

TEST(MascotPose, AccumulateRoundsScaleAndCombinesFlips) {
  struct Case {
    const char* name;
    int32_t scale, other_scale, expected_scale;
  } cases[] = {
      {"half_rounds_up", 333, 1500, 500},
      {"half_rounds_away_from_zero", -333, 1500, -500},
      {"neutral", 1000, 1000, 1000},
      // A product beyond the int range saturates rather than turning negative.
      {"overflow_saturates", 2000000000, 2000000000, 2147483647},
  };
  // Scales multiply in thousandths: 333 x 1500 / 1000 = 499.5 becomes 500, and the negative case
  // -500. Turns and shifts add, 10 + 20.5 and 3 - 5, and two flips of 1 cancel to 0.
  for (const auto& c : cases) {
    CMascotPose a = PoseWith(10.0f, 3, c.scale, 1);
    a.Accumulate(PoseWith(20.5f, -5, c.other_scale, 1));
    EXPECT_EQ(a.scale, c.expected_scale) << c.name;
    EXPECT_EQ(a.angle[0], 30.5f) << c.name;
    EXPECT_EQ(a.x, -2) << c.name;
    EXPECT_EQ(a.flip, 0) << c.name;
  }
}

TEST(MascotPose, CombineIsANewUntitledPoseAndEqualityIgnoresTheName) {
  const CMascotPose a = PoseWith(1.0f, 1, 1000, 1, "a");
  const CMascotPose b = PoseWith(1.0f, 1, 1000, 1, "b");
  EXPECT_TRUE(a.IsEqual(b));
  // Combine leaves both poses alone, unlike Accumulate, which changes the pose it is called on.
  // The result has a turn of 2, a shift of 2 and no flip, so it differs from a in three values.
  const CMascotPose c = a.Combine(b);
  EXPECT_EQ(c.GetName(), kUntitledName);
  EXPECT_EQ(c.flip, 0);
  EXPECT_EQ(a.flip, 1);
  EXPECT_FALSE(c.IsEqual(a));
}

TEST(MascotPose, FlatReadTakesTheTypeWordAndRefusesBadNames) {
  CMascotPose pose;
  // The flat form is a type word, a name length that counts the closing zero, the name and then
  // the values. Here the type is 2 and the name "a" takes two bytes.
  const Bytes typed2 = Cat({Hex("02000000 02000000 6100"), NeutralPoseValues()});
  ByteReader r(typed2);
  pose.ReadFlat(r);
  EXPECT_EQ(pose.GetType(), 2);
  EXPECT_EQ(pose.GetName(), "a");

  // In the last three cases the type and the name are good and only one of the fifteen turns is
  // bad. The name must still be the untitled one afterwards, so nothing may be stored in the pose
  // until all the turns are checked.
  struct Bad {
    const char* name;
    Bytes bytes;
  } bad[] = {
      {"zero_name_length", Cat({Hex("01000000 00000000"), NeutralPoseValues()})},
      {"name_without_nul", Cat({Hex("01000000 02000000 6161"), NeutralPoseValues()})},
      {"name_length_past_end", Cat({Hex("01000000 ffffff7f 6100"), NeutralPoseValues()})},
      // Joint turns that are not finite numbers (a typed "nan" or "inf"
      // once saved): the first and the last of the fifteen.
      {"nan_body_turn", Cat({Hex("01000000 02000000 6100 0000c07f"), test::Zeros(64), Hex("e8030000 00000000")})},
      {"inf_last_turn", Cat({Hex("01000000 02000000 6100"), test::Zeros(56), Hex("0000807f"), test::Zeros(8),
                             Hex("e8030000 00000000")})},
      {"minus_inf_turn", Cat({Hex("01000000 02000000 6100 000080ff"), test::Zeros(64), Hex("e8030000 00000000")})},
  };
  for (const auto& b : bad) {
    CMascotPose p;
    ByteReader br(b.bytes);
    EXPECT_THROW(p.ReadFlat(br), DamagedError) << b.name;
    EXPECT_EQ(p.GetName(), kUntitledName) << b.name;
  }
}

TEST(MascotMotion, InterpolationAtFrames) {
  // The last key is on frame 10, so the motion is 11 frames long and frame 11 is played as frame
  // 0. That is why the turn goes back to 0 and does not stay at 90.
  const CMascotMotion m90 = MotionOf({{0, PoseWith(0, 0)}, {10, PoseWith(90, 0, 1000, 0, "last")}});
  const CMascotMotion x3 = MotionOf({{0, PoseWith(0, 0)}, {3, PoseWith(0, 10)}});
  const CMascotMotion xneg = MotionOf({{0, PoseWith(0, 0)}, {3, PoseWith(0, -10)}});
  // At frame 7 the fraction as a float is about 0.69999999, and times 100 that is just under 70,
  // cut to 69. The product has to be kept wider than a float, since a float would round it to 70.
  const CMascotMotion x100 = MotionOf({{0, PoseWith(0, 0)}, {10, PoseWith(0, 100)}});
  const CMascotMotion flips = MotionOf({{0, PoseWith(0, 0, 1000, 0)}, {4, PoseWith(0, 0, 1000, 1)}});
  struct Case {
    const char* name;
    const CMascotMotion* motion;
    int frame;
    float body;
    int32_t x;
    int32_t flip;
  } cases[] = {
      {"halfway_angle", &m90, 5, 45.0f, 0, 0},
      {"past_the_end_repeats", &m90, 11, 0.0f, 0, 0},
      {"last_key_exactly", &m90, 10, 90.0f, 0, 0},
      {"third_truncates", &x3, 1, 0, 3, 0},
      {"two_thirds_truncates", &x3, 2, 0, 6, 0},
      {"negative_truncates_toward_zero", &xneg, 1, 0, -3, 0},
      // The fraction 0.7 held as a float is just below 0.7, so 70 becomes 69.
      {"float_fraction_seven_tenths", &x100, 7, 0, 69, 0},
      {"float_fraction_nine_tenths", &x100, 9, 0, 89, 0},
      {"flip_of_the_earlier_key", &flips, 3, 0, 0, 0},
      {"flip_of_the_last_key", &flips, 4, 0, 0, 1},
  };
  for (const auto& c : cases) {
    CMascotPose out;
    out.SetName("out");
    ASSERT_TRUE(c.motion->GetPoseAt(out, c.frame)) << c.name;
    EXPECT_EQ(out.angle[0], c.body) << c.name;
    EXPECT_EQ(out.x, c.x) << c.name;
    EXPECT_EQ(out.flip, c.flip) << c.name;
  }
  CMascotPose out;
  out.SetName("out");
  // Exactly on a key the whole pose is copied, name included. Between keys only the values are
  // written, and a negative frame is refused with the pose left untouched.
  m90.GetPoseAt(out, 10);
  EXPECT_EQ(out.GetName(), "last");
  m90.GetPoseAt(out, 5);
  EXPECT_EQ(out.GetName(), "last");  // an interpolated frame leaves the name alone
  out.SetName("kept");
  EXPECT_FALSE(m90.GetPoseAt(out, -1));
  EXPECT_EQ(out.GetName(), "kept");
}

TEST(MascotMotion, EqualScalesStayExactForEveryGap) {
  // Blending two equal scales must not lose a unit to truncation, which would turn 1000 into 999.
  // Frames 1 to gap - 1 are tried, since the keys themselves are not blended.
  for (int gap = 2; gap <= 300; ++gap) {
    const CMascotMotion m = MotionOf({{0, PoseWith(0, 0)}, {gap, PoseWith(0, 0)}});
    for (int f = 1; f < gap; ++f) {
      CMascotPose out;
      m.GetPoseAt(out, f);
      ASSERT_EQ(out.scale, 1000) << "gap " << gap << " frame " << f;
    }
  }
}

TEST(MascotMotion, KeyEdits) {
  struct Case {
    const char* name;
    std::vector<int32_t> keys;
    // The result differs by method: InsertKey gives the number of keys, MoveKey the frame reached
    // or -1, DeleteFrames -1 when it goes through and 0 when refused. The true or false results
    // are cast to int to share one column.
    std::function<int(CMascotMotion&)> edit;
    int result;
    std::vector<int32_t> after;
  } cases[] = {
      {"insert_on_a_key_shifts_it", {0, 5, 9}, [](auto& m) { return m.InsertKey(CMascotPose(), 5); }, 4, {0, 5, 6, 10}},
      {"insert_between", {0, 5}, [](auto& m) { return m.InsertKey(CMascotPose(), 3); }, 3, {0, 3, 5}},
      {"insert_after_last", {0, 5}, [](auto& m) { return m.InsertKey(CMascotPose(), 8); }, 3, {0, 5, 8}},
      {"insert_negative_refused", {0, 5}, [](auto& m) { return m.InsertKey(CMascotPose(), -1); }, 2, {0, 5}},
      {"delete_key0_rebases", {0, 4, 10}, [](auto& m) { return int(m.DeleteKey(0)); }, 1, {0, 6}},
      {"delete_middle", {0, 4, 10}, [](auto& m) { return int(m.DeleteKey(1)); }, 1, {0, 10}},
      {"delete_only_key_refused", {0}, [](auto& m) { return int(m.DeleteKey(0)); }, 0, {0}},
      {"delete_bad_index", {0, 4}, [](auto& m) { return int(m.DeleteKey(2)); }, 0, {0, 4}},
      {"move_clamped_before_next", {0, 4, 10}, [](auto& m) { return m.MoveKey(1, 20); }, 9, {0, 9, 10}},
      {"move_clamped_after_previous", {0, 4, 10}, [](auto& m) { return m.MoveKey(2, 2); }, 5, {0, 4, 5}},
      {"move_last_far", {0, 4, 10}, [](auto& m) { return m.MoveKey(2, 1000); }, 1000, {0, 4, 1000}},
      {"move_key0_refused", {0, 4}, [](auto& m) { return m.MoveKey(0, 3); }, -1, {0, 4}},
      {"insert_frames", {0, 4, 10}, [](auto& m) { return int(m.InsertFrames(4, 3)); }, 1, {0, 7, 13}},
      {"insert_frames_at_0_keeps_key0", {0, 4}, [](auto& m) { return int(m.InsertFrames(0, 2)); }, 1, {0, 6}},
      {"insert_frames_past_end", {0, 4}, [](auto& m) { return int(m.InsertFrames(5, 2)); }, 0, {0, 4}},
      {"insert_frames_one_key", {0}, [](auto& m) { return int(m.InsertFrames(0, 2)); }, 0, {0}},
      {"delete_frames_across_key", {0, 4}, [](auto& m) { return m.DeleteFrames(2, 3); }, 0, {0, 4}},
      {"delete_frames_up_to_key", {0, 4}, [](auto& m) { return m.DeleteFrames(2, 2); }, -1, {0, 2}},
      {"delete_frames_at_0_moves_nothing", {0, 4}, [](auto& m) { return m.DeleteFrames(0, 2); }, -1, {0, 4}},
      {"delete_frames_zero_count", {0, 4}, [](auto& m) { return m.DeleteFrames(1, 0); }, 0, {0, 4}},
      {"frames_to_next_key", {0, 4, 10}, [](auto& m) { return m.GetFramesToNextKey(6); }, 4, {0, 4, 10}},
      {"frames_to_next_key_on_key", {0, 4, 10}, [](auto& m) { return m.GetFramesToNextKey(4); }, 0, {0, 4, 10}},
      {"frames_to_next_key_at_0", {0, 4}, [](auto& m) { return m.GetFramesToNextKey(0); }, -1, {0, 4}},
      {"frames_to_next_key_past_end", {0, 4}, [](auto& m) { return m.GetFramesToNextKey(5); }, -1, {0, 4}},
  };
  for (auto& c : cases) {
    CMascotMotion m;
    // Starts at 1 because the new motion already has its key at frame 0. The check below stops the
    // test if the starting keys are not the ones listed, as the result would then mean nothing.
    for (size_t i = 1; i < c.keys.size(); ++i) m.InsertKey(CMascotPose(), c.keys[i]);
    ASSERT_EQ(FramesOf(m), c.keys) << c.name;
    EXPECT_EQ(c.edit(m), c.result) << c.name;
    EXPECT_EQ(FramesOf(m), c.after) << c.name;
  }
}

TEST(MascotMotion, LoadReplacesTheDefaultKey) {
  CMotionLibrary lib;
  auto motion = std::make_unique<CMascotMotion>();
  motion->InsertKey(PoseWith(5, 5), 7);
  // Deleting the first key moves the rest back so that the next one starts at 0; here frame 7
  // becomes 0. If loading added to the default key instead of replacing it, the count would be 2.
  motion->DeleteKey(0);  // one key, at frame 0, named "k"
  lib.Add(std::move(motion));
  Archive out;
  lib.Serialize(out);
  CMotionLibrary back;
  Archive in(out.bytes());
  back.Serialize(in);
  auto* loaded = dynamic_cast<CMascotMotion*>(back.GetAt(0));
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(loaded->GetKeyCount(), 1);
  EXPECT_EQ(loaded->GetKeyPoseName(0), "k");
}

// A motion record with the given key frames and a neutral pose for each.
Bytes MotionDocument(std::vector<uint32_t> frames, size_t pose_count) {
  // The number of poses is given apart from the frames so that the two can disagree. Frames are
  // unsigned so that a negative one can be written as its bit pattern, and EndBlock must come
  // after the poses for the block to include them.
  Archive ar;
  ar.WriteString("m");
  const size_t block = ar.BeginBlock();
  ar.WriteArray32(frames);
  for (size_t i = 0; i < pose_count; ++i) CMascotPose().Serialize(ar);
  ar.EndBlock(block);
  return ar.TakeBytes();
}

TEST(MascotMotion, DamagedKeyFramesAreRefused) {
  struct Case {
    const char* name;
    Bytes bytes;
  } cases[] = {
      {"no_keys", MotionDocument({}, 0)},
      {"first_key_not_at_0", MotionDocument({1, 5}, 2)},
      {"equal_frames", MotionDocument({0, 5, 5}, 3)},
      {"descending", MotionDocument({0, 9, 5}, 3)},
      {"negative_frame", MotionDocument({0, 0xFFFFFFF0u}, 2)},
      {"last_frame_too_large", MotionDocument({0, 0x7FFFFFFFu}, 2)},
      {"fewer_poses_than_frames", MotionDocument({0, 5}, 1)},
      {"huge_frame_count", Cat({Hex("01 6d 00000000 ffff ffffff0f")})},
  };
  for (const auto& c : cases) {
    // Each case loads into a new motion, whose single key at frame 0 must survive. A last frame of
    // 0x7FFFFFFF is refused although it is positive: the length is one more than the last frame,
    // which would not fit in 32 bits.
    CMascotMotion m;
    Archive in(c.bytes);
    EXPECT_THROW(m.Serialize(in), DamagedError) << c.name;
    EXPECT_EQ(FramesOf(m), std::vector<int32_t>{0}) << c.name;  // unchanged
  }
  // The flat form is checked the same way.
  const Bytes flat_unsorted = Cat({Hex("02000000 01000000 00 02000000"), Hex("00000000 01000000 01000000 00"),
                                   NeutralPoseValues(), Hex("00000000 01000000 01000000 00"), NeutralPoseValues()});
  CMascotMotion m;
  ByteReader r(flat_unsorted);
  EXPECT_THROW(m.ReadFlat(r), DamagedError);
}

}  // namespace
}  // namespace morva
