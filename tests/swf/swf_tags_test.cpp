/*
 * Checks the exact bytes the SWF writers produce, mostly by filling a tag, writing it into a fresh
 * archive and comparing the result with a shared golden table or a hand-written array. Small
 * readers here decode tag headers and placed matrices on their own, so a wrong width or length in
 * the writer shows up without relying on its own reading code. Lengths kept by a tag are read
 * after its write. Containers depend on call order: a sprite is begun, filled and ended in one
 * archive, and the file length is patched after the last tag. The remaining cases cover limits,
 * where output is refused by an exception.
 */
#include "swf/swf_tags.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "model/action_rec_list.h"
#include "support/swf_tag_cases.h"
#include "swf/swf_format.h"

namespace morva {
namespace {

using Bytes = std::vector<uint8_t>;

// Takes the tag by non-const reference because callers read GetLength from the same object
// afterwards. The archive starts empty, so byte 0 of the result is the first byte of the tag
// header, or the result is empty if the tag wrote nothing.
Bytes WriteTag(CSwfTag& tag) {
  Archive ar;
  tag.Write(ar);
  return ar.TakeBytes();
}

ActionRecord Action(uint8_t code, Bytes payload = {}) {
  ActionRecord r;
  r.code = code;
  r.payload = std::move(payload);
  return r;
}

// The state flags must be nonzero: a record without states is left out of the button's list, as
// the two-condition golden case shows.
SwfButtonRecord PlainButtonRecord() {
  SwfButtonRecord r;
  r.stateFlags = 0x0F;
  r.characterId = 1;
  r.depth = 1;
  return r;  // identity matrix and empty colour transform: one zero byte each
}

// Reads a tag header; returns the header size and stores code and length.
size_t ParseHeader(const Bytes& b, uint16_t& code, uint32_t& length) {
  // The little-endian word holds the code in its upper ten bits and the length in its lower six.
  // Bytes 7F 04 give 0x047F: code 17, length field 0x3F. An input too short for its header makes
  // at() throw instead of reading past the end.
  const uint16_t word = static_cast<uint16_t>(b.at(0) | (b.at(1) << 8));
  code = static_cast<uint16_t>(word >> 6);
  length = word & 0x3F;
  // 0x3F is the mark of the long form, not a length of 63, so a body of exactly 63 bytes already
  // needs the four-byte length that follows.
  if (length != 0x3F) return 2;
  length = static_cast<uint32_t>(b.at(2) | (b.at(3) << 8) | (b.at(4) << 16) | (b.at(5) << 24));
  return 6;
}

// How the writer makes each tag of the shared golden table.
struct TagCase {
  const char* name;
  // Returns the written bytes and reports the tag's own length and code through the two
  // references, so the test can compare them with what the header says.
  std::function<Bytes(size_t& computedLength, uint16_t& code)> write;
};

// Hides the tag type behind one signature so that different tags fit in one table. Tags that need
// constructor arguments pass their own make; the others are default-constructed.
template <typename Tag>
std::function<Bytes(size_t&, uint16_t&)> Make(std::function<void(Tag&)> fill, std::function<Tag()> make = [] {
  return Tag();
}) {
  // Captures both functions by value, since the closure outlives the arguments of Make. A new tag
  // is built on each call, so no state carries over between runs.
  return [fill, make](size_t& length, uint16_t& code) {
    Tag tag = make();
    fill(tag);
    Bytes b = WriteTag(tag);
    // Read after WriteTag, so this is the length the tag holds once its body has been written.
    length = tag.GetLength();
    code = tag.GetCode();
    return b;
  };
}

TEST(SwfTags, GoldenBytes) {
  const ActionRecord play = Action(0x06);
  // The payload is the frame number as a little-endian 16-bit value, 3 here. The length field in
  // front of it belongs to the writer and is not part of the payload.
  const ActionRecord gotoFrame3 = Action(0x81, {0x03, 0x00});
  // The golden table's lambdas capture these lists by reference, so they are declared before the
  // table and outlive it.
  const std::vector<ActionRecord> playOnly{play};
  const std::vector<ActionRecord> gotoAndPlay{gotoFrame3, play};

  // One case a block, as the golden table lists them.
  // clang-format off
  const std::vector<TagCase> cases = {
      {"ShowFrame", Make<CSwfShowFrameTag>([](auto&) {})},
      {"End", Make<CSwfEndTag>([](auto&) {})},
      {"Protect", Make<CSwfProtectTag>([](auto&) {})},
      {"SetBackgroundColor", Make<CSwfSetBackgroundColorTag>([](auto& t) { t.color = RGB(0x12, 0x34, 0x56); })},
      {"RemoveObject2", Make<CSwfRemoveObject2Tag>([](auto& t) { t.depth = 5; })},
      {"FrameLabel", Make<CSwfFrameLabelTag>([](auto& t) { t.name = "ab"; })},
      {"FrameLabelStopsAtNul", Make<CSwfFrameLabelTag>([](auto& t) { t.name = std::string("a\0b", 3); })},
      {"DoActionPlay",
       Make<CSwfDoActionTag>([](auto&) {}, [&] { return CSwfDoActionTag(playOnly); })},
      {"DoActionPayloadOnlyFromCode0x80",
       Make<CSwfDoActionTag>([](auto&) {}, [&] { return CSwfDoActionTag(gotoAndPlay); })},
      {"PlaceObject2Move",
       Make<CSwfPlaceObject2Tag>([](auto& t) {
         t.flags = swf::kPlaceMove | swf::kPlaceHasMatrix;
         t.depth = 2;
       })},
      {"PlaceObject2Cxform",
       Make<CSwfPlaceObject2Tag>([](auto& t) {
         t.flags = swf::kPlaceHasColorTransform;
         t.depth = 3;
         t.cxform.hasMult = 1;
         // Two bits are the least that hold a multiplier of 1: the fields are signed, and a single
         // 1 bit would read back as -1.
         t.cxform.nbits = 2;
         t.cxform.multR = t.cxform.multG = t.cxform.multB = t.cxform.multA = 1;
       })},
      {"PlaceObject2NameAfterCxform",
       Make<CSwfPlaceObject2Tag>([](auto& t) {
         t.flags = swf::kPlaceHasCharacter | swf::kPlaceHasColorTransform;
         t.depth = 1;
         t.characterId = 7;
         t.SetName("\x83\x5C" "b");  // a Shift-JIS character whose trail byte is '\'
       })},
      {"PlaceObject2RatioAndClipDepth",
       Make<CSwfPlaceObject2Tag>([](auto& t) {
         t.flags = swf::kPlaceHasRatio | swf::kPlaceHasClipDepth | swf::kPlaceHasClipActions;
         t.depth = 1;
         t.ratio = 0x1234;
         t.clipDepth = 9;
       })},
      {"StartSoundLoops2", Make<CSwfStartSoundTag>([](auto& t) {
         t.soundId = 3;
         t.SetLoopCount(2);
       })},
      {"StartSoundLoops1And65535Dropped", Make<CSwfStartSoundTag>([](auto& t) {
         t.soundId = 3;
         t.SetLoopCount(2);
         t.SetLoopCount(65535);
         t.SetLoopCount(1);
       })},
      {"StartSoundPoints", Make<CSwfStartSoundTag>([](auto& t) {
         t.soundId = 3;
         t.SetInPoint(100);
         t.SetOutPoint(200);
       })},
      {"StartSoundSyncStopCarriesNothingElse", Make<CSwfStartSoundTag>([](auto& t) {
         t.soundId = 3;
         t.SetSyncStop(7);
         t.SetLoopCount(5);
         t.SetInPoint(100);
         t.SetOutPoint(200);
       })},
      {"StartSoundSyncStopNoMultiple", Make<CSwfStartSoundTag>([](auto& t) {
         t.soundId = 3;
         t.SetSyncStop(1);
         t.SetSyncNoMultiple(1);
       })},
      {"DefineButtonSoundOneSlot",
       Make<CSwfDefineButtonSoundTag>(
           [](auto& t) {
             t.SetStateSound(swf::kButtonSoundIdleToOverUp, 4, 0, 0, -1, -1, 0xFFFF, 44100);
           },
           [] { return CSwfDefineButtonSoundTag(9); })},
      {"DefineButtonSoundEmptyWritesNothing",
       Make<CSwfDefineButtonSoundTag>([](auto&) {}, [] { return CSwfDefineButtonSoundTag(9); })},
      {"DefineSpriteEmpty", Make<CSwfDefineSpriteTag>([](auto&) {}, [] { return CSwfDefineSpriteTag(5, 0); })},
      {"DefineButton2NoConditions",
       Make<CSwfDefineButton2Tag>([](auto& t) { t.AddButtonRecord(PlainButtonRecord()); },
                                  [] { return CSwfDefineButton2Tag(2); })},
      {"DefineButton2OneCondition",
       Make<CSwfDefineButton2Tag>(
           [&](auto& t) {
             t.AddButtonRecord(PlainButtonRecord());
             SwfButtonCondition c;
             c.transitionFlags = 0x08;
             t.AddCondition(c);
             t.AddConditionAction(1, play);
           },
           [] { return CSwfDefineButton2Tag(2); })},  // last condition: size 0
      {"DefineButton2TwoConditionsAndKey",
       Make<CSwfDefineButton2Tag>(
           [&](auto& t) {
             t.trackAsMenu = 5;
             SwfButtonRecord stateless = PlainButtonRecord();
             stateless.stateFlags = 0;  // would end the record list early: left out
             t.AddButtonRecord(stateless);
             SwfButtonCondition first;
             first.transitionFlags = 0x04;
             first.actions = {gotoFrame3};
             // Conditions are numbered from 1 in the order they are added. That number is what
             // AddConditionAction takes, and 0 is its answer for a number that names no condition.
             EXPECT_EQ(t.AddCondition(first), 1);
             SwfButtonCondition second;
             second.keyCode = 13;
             second.overDownToIdle = 1;
             EXPECT_EQ(t.AddCondition(second), 2);
             // The first condition already holds gotoFrame3, so adding play makes two actions.
             // With two conditions present, 3 and 0 in the calls below are just outside the valid
             // range.
             EXPECT_EQ(t.AddConditionAction(1, play), 2);
             EXPECT_EQ(t.AddConditionAction(3, play), 0);
             EXPECT_EQ(t.AddConditionAction(0, play), 0);
           },
           [] { return CSwfDefineButton2Tag(2); })},
  };
  // clang-format on

  // Every golden case is written here, so none is checked by the reader alone.
  ASSERT_EQ(cases.size(), testing::SwfTagCases().size());
  for (const TagCase& c : cases) {
    SCOPED_TRACE(c.name);
    size_t length = 0;
    uint16_t code = 0;
    const Bytes got = c.write(length, code);
    EXPECT_EQ(got, testing::SwfTagCaseBytes(c.name));
    // Some cases expect no output at all, and without a header ParseHeader would throw.
    if (got.empty()) continue;
    uint16_t headerCode = 0;
    uint32_t headerLength = 0;
    const size_t headerSize = ParseHeader(got, headerCode, headerLength);
    EXPECT_EQ(headerCode, code);
    EXPECT_EQ(headerLength, got.size() - headerSize) << "header length differs from the body written";
    EXPECT_EQ(length, got.size() - headerSize) << "kept body length differs from the body written";
  }
}

// Both sides of the switch between header forms are tried with a tag that has only a string and
// with one that has fields before it. The body is the value that counts, not the string length.
TEST(SwfTags, ShortHeaderUpTo62BytesLongFrom63) {
  struct Case {
    const char* name;
    std::function<Bytes()> write;
    size_t body;
  };
  // The body is the text plus its closing zero, so 61 characters make 62 bytes and still fit the
  // short form.
  auto label = [](size_t n) {
    return [n] {
      CSwfFrameLabelTag t(std::string(n, 'x'));
      return WriteTag(t);
    };
  };
  auto placeName = [](size_t n) {
    return [n] {
      CSwfPlaceObject2Tag t;
      t.depth = 1;
      t.SetName(std::string(n, 'x'));
      // The four extra bytes are one of flags, two of depth and the name's closing zero: 58 + 4 =
      // 62. The size is asked for before writing, so it has to be right without a prior Write.
      EXPECT_EQ(t.GetBodySize(), n + 4);
      return WriteTag(t);
    };
  };
  const Case cases[] = {
      {"label 61", label(61), 62},
      {"label 62", label(62), 63},
      {"place name 58", placeName(58), 62},
      {"place name 59", placeName(59), 63},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes b = c.write();
    uint16_t code = 0;
    uint32_t length = 0;
    const size_t header = ParseHeader(b, code, length);
    EXPECT_EQ(header, c.body <= 62 ? 2u : 6u);
    EXPECT_EQ(length, c.body);
    EXPECT_EQ(b.size(), header + c.body);
    if (header == 6) {
      EXPECT_EQ(b[0] & 0x3F, 0x3F);
    }
  }
}

TEST(SwfTags, EmptyDoActionWritesNothingAndListWritesItsTag) {
  CSwfDoActionTag empty{std::span<const ActionRecord>()};
  EXPECT_TRUE(WriteTag(empty).empty());

  CActionRecList list;
  Archive none;
  list.WriteDoAction(none);
  EXPECT_TRUE(none.bytes().empty());

  // Eight body bytes are expected: 07 for the stop, 8C 03 00 'g' 'o' 00 for the label jump, and a
  // closing 00. The list uses the long header even for this small body, unlike the short form the
  // frame label test expects.
  list.InsertStop(0);
  list.InsertGotoLabel(1, "go");
  Archive ar;
  list.WriteDoAction(ar);
  EXPECT_EQ(ar.bytes(), (Bytes{0x3F, 0x03, 0x08, 0x00, 0x00, 0x00, 0x07, 0x8C, 0x03, 0x00, 'g', 'o', 0x00, 0x00}));

  // An archive built over existing bytes is for reading. WriteDoAction must leave it alone, so the
  // read position stays at 0 although the list has actions.
  const uint8_t raw[] = {1, 2, 3};
  Archive loading{std::span<const uint8_t>(raw)};
  list.WriteDoAction(loading);
  EXPECT_EQ(loading.reader().position(), 0u);
}

// ---- File header ------------------------------------------------------------

TEST(SwfHeader, WritesStageRateAndCountAndPatchesTheFileLength) {
  Archive ar;
  ar.WriteU8(0xEE);  // something before the movie: the patch counts from the header
  CSwfHeader header;
  header.frameSize.xmax = 550 * 20;
  header.frameSize.ymax = 400 * 20;
  header.frameCount = 10;
  header.Write(ar);
  CSwfEndTag end;
  end.Write(ar);
  // Runs after the end tag because the length covers everything from the header's offset, 1, to
  // the end of the archive. The archive has 24 bytes, so the patched value is 23, or 0x17.
  CSwfHeader::PatchFileLength(ar, 1);
  const Bytes expected = {0xEE, 'F', 'W', 'S', 0x05, 0x17, 0x00, 0x00, 0x00,
                          0x78, 0x00, 0x05, 0x5F, 0x00, 0x00, 0x0F, 0xA0, 0x00,
                          0x00, 0x0C, 0x0A, 0x00, 0x00, 0x00};
  EXPECT_EQ(ar.bytes(), expected);
  // The largest edge is 550 * 20 = 11000, which takes 14 bits plus a sign bit. Five bits of width
  // and four 15-bit edges make 65 bits, padded to the nine bytes starting at 0x78.
  EXPECT_EQ(header.frameSize.nbits, 15);
}

// The frame count is a 16-bit field, so 65535 is the last value that can be written. A sprite has
// the same limit and refuses already in Begin, before nested tags are written.
TEST(SwfHeader, FrameCountBeyond16BitsIsRefused) {
  CSwfHeader header;
  header.frameCount = 65535;
  Archive ok;
  EXPECT_NO_THROW(header.Write(ok));
  header.frameCount = 65536;
  Archive ar;
  EXPECT_THROW(header.Write(ar), SwfOutputError);

  CSwfDefineSpriteTag sprite(1, 70000);
  Archive sar;
  EXPECT_THROW(sprite.Begin(sar), SwfOutputError);
}

TEST(SwfDefineSprite, LengthCoversNestedTagsAndClosingZeros) {
  Archive ar;
  CSwfDefineSpriteTag sprite(3, 1);
  // Nested tags go straight into the same archive between Begin and End, so the body length is
  // known only at End. Here it is 4 bytes of id and frame count, 4 of label, 2 of show frame and 4
  // closing zeros: 14.
  sprite.Begin(ar);
  CSwfFrameLabelTag label("a");
  label.Write(ar);
  CSwfShowFrameTag show;
  show.Write(ar);
  sprite.End(ar);
  EXPECT_EQ(ar.bytes(), (Bytes{0xFF, 0x09, 0x0E, 0x00, 0x00, 0x00, 0x03, 0x00, 0x01, 0x00, 0xC2, 0x0A, 'a', 0x00,
                               0x40, 0x00, 0x00, 0x00, 0x00, 0x00}));
  EXPECT_EQ(sprite.GetLength(), 14u);
}

// ---- PlaceObject2 matrix ----------------------------------------------------

// MSB-first reader over a written MATRIX, to check what a player decodes.
struct BitReader {
  // Only a reference is kept, so the bytes must outlive the reader. Reading past the end throws
  // through at().
  const Bytes& b;
  size_t bit = 0;
  uint32_t U(int n) {
    uint32_t v = 0;
    for (int i = 0; i < n; ++i, ++bit) v = (v << 1) | ((b.at(bit / 8) >> (7 - bit % 8)) & 1u);
    return v;
  }
  // Moves the field's sign bit up to bit 31, then shifts back arithmetically to copy it down.
  // Seven bits 1000100 are 68 unsigned and become 68 - 128 = -60. Zero bits return early because a
  // shift by 32 is undefined.
  int32_t S(int n) {
    if (n == 0) return 0;
    const uint32_t v = U(n);
    return n == 32 ? static_cast<int32_t>(v) : static_cast<int32_t>(v << (32 - n)) >> (32 - n);
  }
};

// Scale and skew are raw 16.16 integers, so 65536 stands for 1.0; tx and ty are plain twips.
struct DecodedMatrix {
  int scaleBits, rotateBits, translateBits;
  int32_t scaleX, scaleY, skew0, skew1, tx, ty;
};

// Overwrites the tag's flags so that the body holds just flags, depth and matrix. Callers must
// check anything that depends on the old flags first.
DecodedMatrix DecodePlacedMatrix(CSwfPlaceObject2Tag& t) {
  t.flags = swf::kPlaceMove | swf::kPlaceHasMatrix;
  const Bytes b = WriteTag(t);
  // Skips two header bytes, one of flags and two of depth. This relies on the short header, which
  // holds because even a matrix with every width at 31 bits takes 203 bits, or 26 bytes.
  const Bytes body(b.begin() + 5, b.end());  // header, flags and depth
  BitReader r{body};
  DecodedMatrix m{};
  EXPECT_EQ(r.U(1), 1u);
  m.scaleBits = static_cast<int>(r.U(5));
  m.scaleX = r.S(m.scaleBits);
  m.scaleY = r.S(m.scaleBits);
  EXPECT_EQ(r.U(1), 1u);
  m.rotateBits = static_cast<int>(r.U(5));
  m.skew0 = r.S(m.rotateBits);
  m.skew1 = r.S(m.rotateBits);
  m.translateBits = static_cast<int>(r.U(5));
  m.tx = r.S(m.translateBits);
  m.ty = r.S(m.translateBits);
  // The bits read, rounded up to whole bytes, must use up the body, so a stray or missing byte
  // fails even when the decoded values are right.
  EXPECT_EQ((r.bit + 7) / 8, body.size());
  return m;
}

TEST(SwfPlaceObject2, SetMatrixIdentityAndMirror) {
  CSwfPlaceObject2Tag t;
  t.SetMatrix(0, 0, 0, 0, 100, 100, 0);
  EXPECT_EQ(t.matrix.scaleX, 1.0);
  EXPECT_EQ(t.matrix.scaleY, 1.0);
  EXPECT_EQ(t.matrix.rotateSkew0, 0.0);
  EXPECT_EQ(t.matrix.rotateSkew1, 0.0);
  // 1.0 is 65536, or 2^16, which takes 17 bits plus a sign bit. The skew fields get the same width
  // although they are zero, and a zero position still takes two bits.
  EXPECT_EQ(t.matrix.nScaleBits, 18);
  EXPECT_EQ(t.matrix.nRotateBits, 18);
  EXPECT_EQ(t.matrix.nTranslateBits, 2);

  t.SetMatrix(40, -60, 0, 0, 150, 50, 1);
  EXPECT_EQ(t.matrix.scaleX, -1.5);
  EXPECT_EQ(t.matrix.rotateSkew1, 0.0);
  EXPECT_EQ(t.matrix.scaleY, 0.5);
  const DecodedMatrix m = DecodePlacedMatrix(t);
  // -1.5 * 65536 = -98304; the mirror flag turns the 150 percent into a negative horizontal scale.
  // Both 40 and -60 lie within -64 to 63, hence the seven translate bits below.
  EXPECT_EQ(m.scaleX, -98304);
  EXPECT_EQ(m.scaleY, 32768);
  EXPECT_EQ(m.tx, 40);
  EXPECT_EQ(m.ty, -60);
  EXPECT_EQ(m.translateBits, 7);
}

TEST(SwfPlaceObject2, SetMatrixRotationSkewAndMirrorSigns) {
  CSwfPlaceObject2Tag t;
  t.SetMatrix(0, 0, 450, 0, 200, 100, 0);  // 450 degrees is a quarter turn
  // Compared with a tolerance because the cosine of a quarter turn is not exactly zero in floating
  // point.
  EXPECT_NEAR(t.matrix.scaleX, 0.0, 1e-12);
  EXPECT_DOUBLE_EQ(t.matrix.rotateSkew0, 2.0);
  EXPECT_DOUBLE_EQ(t.matrix.rotateSkew1, -1.0);
  // Mirroring negates the two factors that feed the x result, scaleX and rotateSkew1. Only
  // rotateSkew1 changes sign visibly here, as scaleX is close to zero at a quarter turn.
  t.SetMatrix(0, 0, 90, 0, 200, 100, 1);
  EXPECT_DOUBLE_EQ(t.matrix.rotateSkew0, 2.0);
  EXPECT_DOUBLE_EQ(t.matrix.rotateSkew1, 1.0);
  t.SetMatrix(0, 0, 0, 30, 100, 100, 0);
  EXPECT_DOUBLE_EQ(t.matrix.scaleY, std::cos(30 * 0.017453292519943278));
  EXPECT_DOUBLE_EQ(t.matrix.rotateSkew1, -std::sin(30 * 0.017453292519943278));
}

TEST(SwfPlaceObject2, LargeScaleAndFarPositionsUseTheirRealWidth) {
  struct Case {
    const char* name;
    int tx, ty;
    double scalePercent;
    int scaleBits, translateBits;
  };
  // Widths follow from the fixed-point value: 600 * 65536 = 39321600 lies between 2^25 and 2^26,
  // so it takes 26 bits plus sign, 27. The width itself is stored in five bits, which is why 31 is
  // the ceiling.
  const Case cases[] = {
      {"within the usual widths", 104857, -5, 5000, 23, 18},
      {"scale 600x needs 27 bits", 0, 0, 60000, 27, 2},
      {"3,000,000 twips needs 23 bits", 3000000, -3000000, 100, 18, 23},
      {"extreme values saturate at 31 bits", 2147483647, -2147483647 - 1, 1e9, 31, 31},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CSwfPlaceObject2Tag t;
    t.SetMatrix(c.tx, c.ty, 0, 0, c.scalePercent, c.scalePercent, 0);
    EXPECT_EQ(t.matrix.nScaleBits, c.scaleBits);
    EXPECT_EQ(t.matrix.nTranslateBits, c.translateBits);
    const DecodedMatrix m = DecodePlacedMatrix(t);
    EXPECT_EQ(m.scaleX, SwfToFixed16(t.matrix.scaleX));
    EXPECT_GT(m.scaleX, 0) << "scale wrapped to a negative value";
    // Compared with the matrix kept in the tag, not with the input, because positions too large
    // for 31 bits are limited before they are written. The exact input is checked just for the
    // narrower cases.
    EXPECT_EQ(m.tx, t.matrix.translateX);
    EXPECT_EQ(m.ty, t.matrix.translateY);
    if (c.translateBits < 31) {
      EXPECT_EQ(m.tx, c.tx);
      EXPECT_EQ(m.ty, c.ty);
    }
  }
}

TEST(SwfPlaceObject2, NegativeFactorsTakeTheirSignedWidth) {
  // A half turn makes both scale factors negative: -2^k fits k + 1 signed
  // bits, one step further out needs k + 2, and +2^k needs k + 2 as well.
  struct Case {
    const char* name;
    double angle, scalePercent;
    int scaleBits;
  };
  // 400.002 percent at a half turn is about -262145.3 in 16.16, just past -2^18 = -262144, so it
  // needs a twentieth bit. At 50 percent, -32768 would fit 16 bits, but the minimum of 18 applies.
  const Case cases[] = {
      {"-4.0 fits 19 bits", 180, 400, 19},
      {"just beyond -4.0 needs 20 bits", 180, 400.002, 20},
      {"+4.0 needs 20 bits", 0, 400, 20},
      {"-8.0 fits 20 bits", 180, 800, 20},
      {"small negative factors keep the 18-bit floor", 180, 50, 18},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CSwfPlaceObject2Tag t;
    t.SetMatrix(0, 0, c.angle, 0, c.scalePercent, c.scalePercent, 0);
    EXPECT_EQ(t.matrix.nScaleBits, c.scaleBits);
    // The skew factors are close to zero in these cases, yet their fields take the width chosen
    // for the scale.
    EXPECT_EQ(t.matrix.nRotateBits, c.scaleBits);
    const DecodedMatrix m = DecodePlacedMatrix(t);
    EXPECT_EQ(m.scaleX, SwfToFixed16(t.matrix.scaleX));
    EXPECT_EQ(m.scaleY, SwfToFixed16(t.matrix.scaleY));
  }
}

// ---- Sounds -----------------------------------------------------------------

TEST(SwfDefineButtonSound, FirstSoundPerSlotWinsAndPointsMoveTo44100) {
  CSwfDefineButtonSoundTag t(1);
  // In and out points are rescaled from the sound's rate to 44100: 1000 and 2000 at 22050 double
  // to 2000 and 4000, the D0 07 and A0 0F in the expected bytes.
  EXPECT_EQ(t.SetStateSound(0, 5, 0, 1, 1000, 2000, 3, 22050), 1);
  // Slot 0 is taken, so this call returns 0 and changes nothing. The next two fail because slots
  // run from 0 to 3.
  EXPECT_EQ(t.SetStateSound(0, 6, 1, 0, -1, -1, 0xFFFF, 44100), 0);
  EXPECT_EQ(t.SetStateSound(4, 6, 0, 0, -1, -1, 0, 44100), 0);
  EXPECT_EQ(t.SetStateSound(-1, 6, 0, 0, -1, -1, 0, 44100), 0);
  EXPECT_EQ(t.GetSlot(0).soundId, 5);
  const Bytes b = WriteTag(t);
  // The body is 0x15 = 21 bytes: 2 for the button id, 13 for the filled slot and 2 for each of the
  // three empty slots, which write just a zero sound id.
  const Bytes expected = {0x7F, 0x04, 0x15, 0x00, 0x00, 0x00, 0x01, 0x00,
                          0x05, 0x00, 0x17, 0xD0, 0x07, 0x00, 0x00, 0xA0, 0x0F, 0x00, 0x00, 0x03, 0x00,
                          0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
  EXPECT_EQ(b, expected);
  EXPECT_EQ(t.GetBodySize(), b.size() - 6);
}

class SwfDefineSoundTest : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = (std::filesystem::temp_directory_path() /
             ("swf_tags_sound_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + ".mp3"))
                .string();
  }
  // Some tests never create the file; remove then simply returns false.
  void TearDown() override { std::filesystem::remove(path_); }
  void WriteFile(const Bytes& bytes) {
    FILE* f = std::fopen(path_.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
    std::fclose(f);
  }
  std::string path_;
};

TEST_F(SwfDefineSoundTest, LoadAcceptsOnlySwfRatesAndKnownModes) {
  struct Case {
    int rate, mode;
    int loaded;
    uint8_t rateIndex, type;
  };
  // Mode 3 is a single channel and gives type 0; modes 0 to 2 give type 1. 48000 and 32000 are
  // real MP3 rates but have no index in the tag, so they are refused. No file exists here: Load
  // decides from the layout alone.
  const Case cases[] = {
      {5512, 0, 1, 0, 1}, {11025, 1, 1, 1, 1}, {22050, 3, 1, 2, 0}, {44100, 2, 1, 3, 1},
      {48000, 0, 0, 0, 0}, {32000, 0, 0, 0, 0}, {44100, 4, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rate * 10 + c.mode);
    CSwfDefineSoundTag t(path_);
    SwfMp3Layout layout;
    layout.sampleRate = c.rate;
    layout.channelMode = c.mode;
    EXPECT_EQ(t.Load(layout), c.loaded);
    EXPECT_EQ(t.IsLoaded(), c.loaded == 1);
    if (c.loaded) {
      EXPECT_EQ(t.rateIndex(), c.rateIndex);
      EXPECT_EQ(t.type(), c.type);
    } else {
      EXPECT_TRUE(WriteTag(t).empty());
    }
  }
  CSwfDefineSoundTag t(path_);
  EXPECT_TRUE(t.IsFile(path_));
  EXPECT_FALSE(t.IsFile(path_ + "x"));
}

TEST_F(SwfDefineSoundTest, WritesTheCountedFrameBytesFromTheFile) {
  Bytes file = {'I', 'D', '3'};
  // Multiplying by 7 makes neighbouring bytes differ, so a copy that starts one byte early or late
  // does not match.
  for (int i = 0; i < 1500; ++i) file.push_back(static_cast<uint8_t>(i * 7));
  file.push_back(0xAA);  // after the counted frames: not copied
  WriteFile(file);

  CSwfDefineSoundTag t(path_);
  t.id = 4;
  // The frames start at offset 3, after the leading letters, and span 1500 bytes. The sample count
  // 0x01020304 has four different bytes to show their order in the output.
  SwfMp3Layout layout{22050, 3, 0x01020304, 3, 1500};
  ASSERT_EQ(t.Load(layout), 1);
  const Bytes b = WriteTag(t);
  // The length 0x05E5 = 1509 is the 1500 frame bytes plus 9 for id, format byte, sample count and
  // a zero 16-bit field. 0x2A packs format 2, rate index 2, the 16-bit flag and type 0.
  Bytes expected = {0xBF, 0x03, 0xE5, 0x05, 0x00, 0x00, 0x04, 0x00, 0x2A, 0x04, 0x03, 0x02, 0x01, 0x00, 0x00};
  expected.insert(expected.end(), file.begin() + 3, file.end() - 1);
  EXPECT_EQ(b, expected);
  EXPECT_EQ(t.GetLength(), b.size() - 6);
}

TEST_F(SwfDefineSoundTest, FileShorterThanItsAnalysisStopsTheOutput) {
  WriteFile(Bytes(100, 0x11));
  CSwfDefineSoundTag shrunk(path_);
  // Load succeeds although the file has 100 bytes and the layout promises 2000; the mismatch
  // surfaces in Write.
  ASSERT_EQ(shrunk.Load(SwfMp3Layout{44100, 0, 1152, 0, 2000}), 1);
  Archive ar;
  EXPECT_THROW(shrunk.Write(ar), SwfOutputError);

  CSwfDefineSoundTag missing(path_ + ".gone");
  ASSERT_EQ(missing.Load(SwfMp3Layout{44100, 0, 1152, 0, 10}), 1);
  Archive ar2;
  EXPECT_THROW(missing.Write(ar2), SwfOutputError);
  EXPECT_TRUE(ar2.bytes().empty()) << "nothing written for a file that cannot be opened";
}

// ---- Limits -------------------------------------------------------------------

TEST(SwfDefineButton2, ConditionLongerThanItsSizeFieldIsRefused) {
  CSwfDefineButton2Tag t(1);
  SwfButtonCondition c;
  c.transitionFlags = 0x08;
  t.AddCondition(c);
  // The second condition makes the first one not the last, so the first has to state its size.
  t.AddCondition(c);
  // A first condition over 65535 bytes cannot state its size.
  ActionRecord big = Action(0x83, Bytes(40000, 'x'));
  t.AddConditionAction(1, big);
  t.AddConditionAction(1, big);
  Archive ar;
  EXPECT_THROW(t.Write(ar), SwfOutputError);

  // The last condition's size is never stated, so the same actions fit there.
  CSwfDefineButton2Tag last(1);
  last.AddCondition(c);
  last.AddConditionAction(1, big);
  last.AddConditionAction(1, big);
  Archive ok;
  EXPECT_NO_THROW(last.Write(ok));
  EXPECT_EQ(last.GetLength(), last.GetBodySize());
}

}  // namespace
}  // namespace morva
