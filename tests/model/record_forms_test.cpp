// Golden bytes of every record's document and flat forms. One table drives
// the writer (the record built in code must give the bytes), the reader (the
// bytes read and written again must give the same bytes) and the damaged-input
// check (every shorter prefix is refused, never read past).

#include <gtest/gtest.h>

#include <functional>

#include "model/action_rec_list.h"
#include "model/character_library.h"
#include "model/keyframe_sound_info.h"
#include "model/layered_motion.h"
#include "model/mascot_motion.h"
#include "model/motion_library.h"
#include "record_fixtures.h"

namespace morva {
namespace {

using test::Bytes;
using test::Cat;
using test::Hex;
using test::NeutralPoseValues;
using test::Zeros;

// One row of the table. The two closures own what they need, so a row can be copied into a test
// and run long after Fixtures() has returned. `golden` is both the expected output and the input
// of `reread`. `name` becomes part of the test name, so it must be unique and hold letters, digits
// and underscores, no blanks or dashes.
struct RecordFixture {
  std::string name;
  std::function<Bytes()> write;
  std::function<Bytes(std::span<const uint8_t>)> reread;
  Bytes golden;
};

// Builds a row for types with a two-way Serialize: an empty Archive stores, one constructed over
// bytes loads. Each closure makes a fresh T, so the reader starts from defaults and nothing set by
// `make` can hide a field that was not read.
template <typename T>
RecordFixture DocumentFixture(std::string name, std::function<void(T&)> make, Bytes golden) {
  return {std::move(name),
          [make] {
            T obj;
            make(obj);
            Archive ar;
            obj.Serialize(ar);
            return ar.TakeBytes();
          },
          [](std::span<const uint8_t> bytes) {
            T obj;
            Archive in(bytes);
            obj.Serialize(in);
            // A reader that stops early could still write the same bytes again, so the leftover
            // has to be checked here. On a truncated input Serialize throws first and this line is
            // not reached.
            EXPECT_TRUE(in.reader().AtEnd());
            Archive out;
            obj.Serialize(out);
            return out.TakeBytes();
          },
          std::move(golden)};
}

// The flat counterpart, for types with separate WriteFlat and ReadFlat. It also holds GetFlatSize
// to the number of bytes really written; the check comes before TakeBytes hands the buffer over.
template <typename T>
RecordFixture FlatFixture(std::string name, std::function<void(T&)> make, Bytes golden) {
  return {std::move(name),
          [make] {
            T obj;
            make(obj);
            ByteWriter w;
            obj.WriteFlat(w);
            EXPECT_EQ(w.bytes().size(), obj.GetFlatSize());
            return w.TakeBytes();
          },
          [](std::span<const uint8_t> bytes) {
            T obj;
            ByteReader r(bytes);
            obj.ReadFlat(r);
            EXPECT_TRUE(r.AtEnd());
            ByteWriter w;
            obj.WriteFlat(w);
            return w.TakeBytes();
          },
          std::move(golden)};
}

// A pose named "P" with head 90 degrees, x -3, y 7, scale 500, flip 1.
void MakeSetPose(CMascotPose& p) {
  p.SetName("P");
  p.angle[1] = 90.0f;
  p.x = -3;
  p.y = 7;
  p.scale = 500;
  p.flip = 1;
}
// Nineteen values of four bytes, 76 in all: fifteen angles, then x, y, scale and flip. angle[1]
// sits at offset 4, and 90.0f is 0x42B40000, stored low byte first. -3 becomes fdffffff and 500
// (0x1F4) becomes f4010000.
const Bytes kSetPoseValues = Cat({Zeros(4), Hex("0000b442"), Zeros(52), Hex("fdffffff 07000000 f4010000 01000000")});
// Neutral but for the body angle of 90 degrees.
const Bytes kBodyTurnedValues = Cat({Hex("0000b442"), Zeros(64), Hex("e8030000 00000000")});
// The name a new pose has before SetName. The flat form counts its closing zero (length 5), the
// document form does not (length 4).
const Bytes kUntitled = Hex("96b391e8");
// The ten-byte name of the key pose that a new motion starts with, hence the 0a before it in the
// motion library row.
const Bytes kUntitledPose = Hex("96b391e8 837c815b 8359");

// A new motion already has a key at frame 0, so the first pose replaces that key's pose and only
// the second is inserted, at frame 10.
void MakeTwoKeyMotion(CMascotMotion& m) {
  m.SetName("M");
  CMascotPose a, b;
  a.SetName("a");
  b.SetName("b");
  b.angle[0] = 90.0f;
  m.SetKeyPose(0, a);
  m.InsertKey(b, 10);
}

// One pose layer over frames 0 to 4 and an empty layered motion over 2 to 9, so the writer has to
// put a type code before each layer's content.
void MakeTwoLayerMotion(CLayeredMotion& l) {
  l.SetName("L");
  CMascotPose a;
  a.SetName("a");
  CLayeredMotion nested;
  nested.SetName("N");
  l.InsertLayer(a, 0, 4, 0, 0);
  l.InsertLayer(nested, 2, 9, 1, 1);
}

std::vector<RecordFixture> Fixtures() {
  std::vector<RecordFixture> f;
  f.push_back(DocumentFixture<CKeyframeSoundInfo>("sound_info_defaults", [](auto&) {},
                                                 Hex("00000000 01000000 ffffffff ffffffff ffff")));
  // Every field differs from its default, so a field that is skipped or swapped shows up: 100 is
  // 64000000, 2000 is d0070000, and the loop count takes two bytes.
  f.push_back(FlatFixture<CKeyframeSoundInfo>(
      "sound_info_flat",
      [](CKeyframeSoundInfo& s) {
        s.stop = 1;
        s.no_multiple = 0;
        s.in_point = 100;
        s.out_point = 2000;
        s.loop_count = 3;
      },
      Hex("01000000 00000000 64000000 d0070000 0300")));
  f.push_back(FlatFixture<CMascotPose>("pose_default_flat", [](auto&) {},
                                       Cat({Hex("01000000 05000000"), kUntitled, Hex("00"), NeutralPoseValues()})));
  f.push_back(DocumentFixture<CMascotPose>("pose_default_document", [](auto&) {},
                                           Cat({Hex("04"), kUntitled, Hex("4c000000"), NeutralPoseValues()})));
  f.push_back(FlatFixture<CMascotPose>("pose_flat", MakeSetPose,
                                       Cat({Hex("01000000 02000000 5000"), kSetPoseValues})));
  f.push_back(DocumentFixture<CMascotPose>("pose_document", MakeSetPose, Cat({Hex("01 50 4c000000"), kSetPoseValues})));
  // The block length ae is 174: a two-byte count and two four-byte frame numbers make 10, and each
  // key pose takes 82 (name 2, its own block length 4, values 76). All frame numbers come before
  // the poses; the flat form puts each one in front of its pose.
  f.push_back(DocumentFixture<CMascotMotion>(
      "motion_document", MakeTwoKeyMotion,
      Cat({Hex("01 4d ae000000 0200 00000000 0a000000"), Hex("01 61 4c000000"), NeutralPoseValues(),
           Hex("01 62 4c000000"), kBodyTurnedValues})));
  f.push_back(FlatFixture<CMascotMotion>(
      "motion_flat", MakeTwoKeyMotion,
      Cat({Hex("02000000 02000000 4d00 02000000"), Hex("00000000 01000000 02000000 6100"), NeutralPoseValues(),
           Hex("0a000000 01000000 02000000 6200"), kBodyTurnedValues})));
  f.push_back(FlatFixture<CLayeredMotion>(
      "layered_flat_one_default_pose",
      [](CLayeredMotion& l) {
        l.SetName("abcd");
        l.InsertLayer(CMascotPose(), 0, 4, 0, 0);
      },
      Cat({Hex("03000000 05000000 6162636400 01000000 00000000 04000000 00000000"), Hex("01000000 05000000"),
           kUntitled, Hex("00"), NeutralPoseValues()})));
  // The document form stores columns, each with its own count: starts 0 and 2, ends 4 and 9, then
  // the flags, then the layers. The empty nested motion is three zero counts, 6 bytes. The block
  // length 84 is 132 = 30 + 86 + 16.
  f.push_back(DocumentFixture<CLayeredMotion>(
      "layered_document", MakeTwoLayerMotion,
      Cat({Hex("01 4c 84000000"), Hex("0200 00000000 02000000"), Hex("0200 04000000 09000000"),
           Hex("0200 00000000 01000000"), Hex("01000000 01 61 4c000000"), NeutralPoseValues(),
           Hex("03000000 01 4e 06000000 0000 0000 0000")})));
  f.push_back(FlatFixture<CLayeredMotion>(
      "layered_flat_nested", MakeTwoLayerMotion,
      Cat({Hex("03000000 02000000 4c00 02000000"), Hex("00000000 04000000 00000000"),
           Hex("01000000 02000000 6100"), NeutralPoseValues(), Hex("02000000 09000000 01000000"),
           Hex("03000000 02000000 4e00 00000000")})));
  f.push_back(DocumentFixture<CMotionLibrary>("motion_library_empty", [](auto&) {}, Hex("04000000 00000000")));
  // The block length c4 is 196: the count takes 4, the pose entry 86 and the motion entry 106,
  // each entry starting with a four-byte type code. The motion has no name, so its name is a
  // single zero byte.
  f.push_back(DocumentFixture<CMotionLibrary>(
      "motion_library_pose_and_new_motion",
      [](CMotionLibrary& lib) {
        auto pose = std::make_unique<CMascotPose>();
        pose->SetName("a");
        lib.Add(std::move(pose));
        lib.Add(std::make_unique<CMascotMotion>());
      },
      Cat({Hex("c4000000 02000000"), Hex("01000000 01 61 4c000000"), NeutralPoseValues(),
           Hex("02000000 00 61000000 0100 00000000"), Hex("0a"), kUntitledPose, Hex("4c000000"),
           NeutralPoseValues()})));
  f.push_back(FlatFixture<CActionRecList>(
      "actions_play_goto3",
      [](CActionRecList& l) {
        l.InsertPlay(0);
        l.InsertGotoFrame(1, 3);
      },
      Hex("02000000 060000 8102000300")));
  // Action lists have no block length even in the document form. Each record is a code, a two-byte
  // length and its data: 258 is stored as 0201, followed by the skip count 05.
  f.push_back(DocumentFixture<CActionRecList>(
      "actions_get_url_wait",
      [](CActionRecList& l) {
        l.InsertGetUrl(0, "a", "_b");
        l.InsertWaitForFrame(1, 258, 5);
      },
      Hex("02000000 83050061005f6200 8a0300 020105")));
  // ReadFlat is static here and returns the record, so the templates above do not fit and the row
  // is written out.
  f.push_back(RecordFixture{"action_record_alone",
                            [] {
                              ByteWriter w;
                              ActionRecord{kActionGotoLabel, {'x', 0}}.WriteFlat(w);
                              return w.TakeBytes();
                            },
                            [](std::span<const uint8_t> bytes) {
                              ByteReader r(bytes);
                              auto rec = ActionRecord::ReadFlat(r);
                              EXPECT_TRUE(r.AtEnd());
                              ByteWriter w;
                              rec.WriteFlat(w);
                              return w.TakeBytes();
                            },
                            Hex("8c 0200 7800")});
  f.push_back(DocumentFixture<CCharacterLibrary>("character_library_empty", [](auto&) {}, Hex("04000000 00000000")));
  // Deleting id 2 leaves a gap, and the last character must keep id 3 through storing and loading.
  // The block length 28 is 40: the count takes 4 and each entry 18.
  f.push_back(DocumentFixture<CCharacterLibrary>(
      "character_library_two_stubs",
      [](CCharacterLibrary& lib) {
        auto a = std::make_unique<test::StubCharacter>(kCharacterShape, 7);
        a->SetName("s");
        lib.Add(std::move(a));
        auto b = std::make_unique<test::StubCharacter>(kCharacterSound, 9);
        b->SetName("t");
        lib.Add(std::move(b));
        auto c = std::make_unique<test::StubCharacter>(kCharacterShape, 0);
        c->SetName("u");
        lib.Add(std::move(c));
        lib.DeleteById(2);
      },
      Hex("28000000 02000000 06000000 01000000 0173 04000000 07000000"
          "06000000 03000000 0175 04000000 00000000")));
  return f;
}

// Being a member, the stubs are registered before each test body and the previous makers put back
// after it. Loading the library row needs them to make its characters.
class RecordForms : public ::testing::TestWithParam<RecordFixture> {
 protected:
  test::ScopedStubCharacters stubs_;
};

// Compares with fixed bytes because a mistake made alike in writer and reader would survive a
// round trip.
TEST_P(RecordForms, WriterGivesTheGoldenBytes) { EXPECT_EQ(GetParam().write(), GetParam().golden); }

TEST_P(RecordForms, ReaderKeepsEveryByte) { EXPECT_EQ(GetParam().reread(GetParam().golden), GetParam().golden); }

// Starts at 0, so empty input must be refused too. A row fits this table only if no shorter prefix
// of its bytes is a complete record.
TEST_P(RecordForms, EveryTruncationIsRefused) {
  const Bytes& golden = GetParam().golden;
  for (size_t cut = 0; cut < golden.size(); ++cut) {
    // A copy of exactly `cut` bytes, so AddressSanitizer sees any read past it.
    const Bytes part(golden.begin(), golden.begin() + static_cast<ptrdiff_t>(cut));
    EXPECT_THROW(GetParam().reread(part), DamagedError) << "cut at " << cut;
  }
}

INSTANTIATE_TEST_SUITE_P(Model, RecordForms, ::testing::ValuesIn(Fixtures()),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace morva
