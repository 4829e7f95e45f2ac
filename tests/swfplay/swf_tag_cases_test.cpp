// The engine reads the writer's golden tags back: every case of the shared
// table parses, and means what the writer was asked to write. The writer and
// the reader keep separate code; this and the vocabulary check below are where
// they must agree.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "support/swf_tag_cases.h"
#include "swf/swf_format.h"
#include "swfplay/swf_movie.h"
#include "swfplay/swf_reader.h"

namespace morva::swfplay {
namespace {

using Check = std::function<void(const SwfTag&)>;

// Callers compare only the string this returns, so bytes left in the body after the string do not
// fail a check.
std::string Text(std::span<const uint8_t> body) {
  SwfBitReader r(body);
  return r.ReadString();
}

// The sound's id stands before its sound info, and one reader does both reads: taking the id first
// moves it to where ParseSoundInfo must start. The id goes out through `id`, which must not be
// null.
SwfSoundInfo StartSoundInfo(const SwfTag& tag, uint16_t* id) {
  SwfBitReader r(tag.body);
  *id = r.ReadU16();
  return ParseSoundInfo(r);
}

// Serves every StartSound row, so each of those golden cases has to name sound 3. The ASSERT on
// the code leaves only this helper, before a tag of another kind is parsed as a sound.
void ExpectSound(const SwfTag& tag, const SwfSoundInfo& want) {
  ASSERT_EQ(tag.code, kTagStartSound);
  uint16_t id = 0;
  const SwfSoundInfo got = StartSoundInfo(tag, &id);
  EXPECT_EQ(id, 3);
  EXPECT_EQ(got.sync_stop, want.sync_stop);
  EXPECT_EQ(got.no_multiple, want.no_multiple);
  EXPECT_EQ(got.has_in, want.has_in);
  EXPECT_EQ(got.has_out, want.has_out);
  // The points are compared even when their flags are unset: a reader that finds no point must
  // leave 0 here, as Sound does by default.
  EXPECT_EQ(got.in_point, want.in_point);
  EXPECT_EQ(got.out_point, want.out_point);
  EXPECT_EQ(got.loops, want.loops);
}

// Builds the result a StartSound row expects. The point flags follow from the values: in = 100 and
// out = 200 set both has_in and has_out, while the defaults of 0 leave both unset. A point that is
// present but 0 therefore cannot be asked for through this helper.
SwfSoundInfo Sound(bool stop, bool no_multiple, uint16_t loops, uint32_t in = 0, uint32_t out = 0) {
  SwfSoundInfo s;
  s.sync_stop = stop;
  s.no_multiple = no_multiple;
  s.loops = loops;
  s.has_in = in != 0;
  s.has_out = out != 0;
  s.in_point = in;
  s.out_point = out;
  return s;
}

// One plain button record: every state, character 1 at depth 1, identity.
void ExpectPlainRecord(const SwfButton& b) {
  // Must be fatal, as the lines below index records[0]. It ends this helper only; the calling
  // check goes on with the button's actions.
  ASSERT_EQ(b.records.size(), 1u);
  EXPECT_EQ(b.records[0].states, kStateUp | kStateOver | kStateDown | kStateHit);
  EXPECT_EQ(b.records[0].char_id, 1);
  EXPECT_EQ(b.records[0].depth, 1);
  EXPECT_TRUE(b.records[0].cxform.IsIdentity());
}

// Maps a golden case's name to the check of its parsed tag. The keys must match the shared table's
// names letter for letter, and must differ among themselves, since a map keeps only one of two
// rows with the same key.
const std::map<std::string, Check>& ReaderChecks() {
  // Built on the first call and shared after that. The test compares an iterator from one call
  // with end() from another, which is valid only because both calls return the same map.
  static const std::map<std::string, Check> checks = {
      {"ShowFrame",
       [](const SwfTag& t) {
         EXPECT_EQ(t.code, kTagShowFrame);
         EXPECT_TRUE(t.body.empty());
       }},
      {"Protect",
       [](const SwfTag& t) {
         EXPECT_EQ(t.code, kTagProtect);
         EXPECT_TRUE(t.body.empty());
       }},
      {"SetBackgroundColor",
       [](const SwfTag& t) {
         ASSERT_EQ(t.code, kTagSetBackgroundColor);
         SwfBitReader r(t.body);
         // The tag's colour has no alpha; the reader is expected to fill in 255, opaque.
         EXPECT_EQ(r.ReadRgb(), (SwfRgba{0x12, 0x34, 0x56, 255}));
       }},
      {"RemoveObject2",
       [](const SwfTag& t) {
         ASSERT_EQ(t.code, kTagRemoveObject2);
         SwfBitReader r(t.body);
         EXPECT_EQ(r.ReadU16(), 5);
       }},
      {"FrameLabel",
       [](const SwfTag& t) {
         EXPECT_EQ(t.code, kTagFrameLabel);
         EXPECT_EQ(Text(t.body), "ab");
       }},
      {"FrameLabelStopsAtNul",
       [](const SwfTag& t) {
         EXPECT_EQ(t.code, kTagFrameLabel);
         EXPECT_EQ(Text(t.body), "a");
       }},
      {"DoActionPlay",
       [](const SwfTag& t) {
         EXPECT_EQ(t.code, kTagDoAction);
         EXPECT_EQ(std::vector<uint8_t>(t.body.begin(), t.body.end()), (std::vector<uint8_t>{0x06, 0x00}));
       }},
      {"DoActionPayloadOnlyFromCode0x80",
       [](const SwfTag& t) {
         ASSERT_EQ(t.code, kTagDoAction);
         SwfBitReader r(t.body);
         EXPECT_EQ(r.ReadU8(), 0x81);  // GotoFrame 3: a length and its payload
         EXPECT_EQ(r.ReadU16(), 2);
         EXPECT_EQ(r.ReadU16(), 3);
         EXPECT_EQ(r.ReadU8(), 0x06);  // Play: no length
         EXPECT_EQ(r.ReadU8(), 0x00);
         // Nothing may follow the end code. A length written after Play, whose code 0x06 is below
         // 0x80, would show up here or in the read before.
         EXPECT_TRUE(r.AtEnd());
       }},
      {"PlaceObject2Move",
       [](const SwfTag& t) {
         ASSERT_EQ(t.code, kTagPlaceObject2);
         const SwfPlace p = ParsePlaceObject2(t.body);
         EXPECT_EQ(p.depth, 2);
         EXPECT_TRUE(p.move);
         EXPECT_FALSE(p.char_id);
         // Fatal because the matrix is optional and is dereferenced next.
         ASSERT_TRUE(p.matrix);
         EXPECT_EQ(p.matrix->a, 1.0);
         EXPECT_EQ(p.matrix->tx, 0.0);
       }},
      {"PlaceObject2Cxform",
       [](const SwfTag& t) {
         ASSERT_EQ(t.code, kTagPlaceObject2);
         const SwfPlace p = ParsePlaceObject2(t.body);
         EXPECT_EQ(p.depth, 3);
         EXPECT_FALSE(p.move);
         ASSERT_TRUE(p.cxform);
         // All factors 1 and all offsets 0 change no colour, yet the transform must be reported as
         // present, not dropped as an identity.
         EXPECT_EQ(*p.cxform, (SwfCxform{1, 1, 1, 1, 0, 0, 0, 0}));
       }},
      {"PlaceObject2NameAfterCxform",
       [](const SwfTag& t) {
         ASSERT_EQ(t.code, kTagPlaceObject2);
         const SwfPlace p = ParsePlaceObject2(t.body);
         EXPECT_EQ(p.depth, 1);
         EXPECT_EQ(p.char_id, 7);
         ASSERT_TRUE(p.cxform);
         EXPECT_TRUE(p.cxform->IsIdentity());
         // The name follows the colour transform, so a transform read at the wrong length would
         // garble it. Its first two bytes are one Shift-JIS character whose second byte equals an
         // ASCII backslash; they must arrive unconverted. The bytes are listed singly because in a
         // string literal the 'b' would be taken as a further digit of the hex escape.
         EXPECT_EQ(p.name, (std::string{'\x83', '\x5C', 'b'}));
       }},
      {"PlaceObject2RatioAndClipDepth",
       [](const SwfTag& t) {
         ASSERT_EQ(t.code, kTagPlaceObject2);
         const SwfPlace p = ParsePlaceObject2(t.body);
         EXPECT_EQ(p.depth, 1);
         // The clip depth comes after the ratio in the tag, so a reader that left the ratio unread
         // would get this value wrong.
         EXPECT_EQ(p.clip_depth, 9);
         EXPECT_FALSE(p.char_id);
       }},
      {"StartSoundLoops2", [](const SwfTag& t) { ExpectSound(t, Sound(false, false, 2)); }},
      {"StartSoundLoops1And65535Dropped", [](const SwfTag& t) { ExpectSound(t, Sound(false, false, 1)); }},
      {"StartSoundPoints", [](const SwfTag& t) { ExpectSound(t, Sound(false, false, 1, 100, 200)); }},
      {"StartSoundSyncStopCarriesNothingElse", [](const SwfTag& t) { ExpectSound(t, Sound(true, false, 1)); }},
      {"StartSoundSyncStopNoMultiple", [](const SwfTag& t) { ExpectSound(t, Sound(true, true, 1)); }},
      {"DefineButtonSoundOneSlot",
       [](const SwfTag& t) {
         ASSERT_EQ(t.code, kTagDefineButtonSound);
         SwfBitReader r(t.body);
         EXPECT_EQ(r.ReadU16(), 9);
         const uint16_t slotSounds[4] = {0, 4, 0, 0};  // only idle to over-up plays a sound
         for (uint16_t want : slotSounds) {
           EXPECT_EQ(r.ReadU16(), want);
           // Only a slot with a sound carries sound info. Parsing it after a 0 would eat the next
           // slot's id; not parsing it after the 4 would leave its bytes to be read as the third
           // slot.
           if (want != 0) ParseSoundInfo(r);
         }
         EXPECT_TRUE(r.AtEnd());
       }},
      {"DefineSpriteEmpty",
       [](const SwfTag& t) {
         ASSERT_EQ(t.code, kTagDefineSprite);
         SwfBitReader r(t.body);
         EXPECT_EQ(r.ReadU16(), 5);
         EXPECT_EQ(r.ReadU16(), 0);
         EXPECT_TRUE(ReadSwfTags(r.Rest()).empty());  // only End inside
       }},
      {"DefineButton2NoConditions",
       [](const SwfTag& t) {
         ASSERT_EQ(t.code, kTagDefineButton2);
         uint16_t id = 0;
         const SwfButton b = ParseDefineButton2(t.body, &id);
         EXPECT_EQ(id, 2);
         ExpectPlainRecord(b);
         EXPECT_TRUE(b.actions.empty());
       }},
      {"DefineButton2OneCondition",
       [](const SwfTag& t) {
         ASSERT_EQ(t.code, kTagDefineButton2);
         uint16_t id = 0;
         const SwfButton b = ParseDefineButton2(t.body, &id);
         ExpectPlainRecord(b);
         ASSERT_EQ(b.actions.size(), 1u);
         // Equality, not a bit test: the key shares the 16-bit field with the conditions and must
         // be split off before they are compared.
         EXPECT_EQ(b.actions[0].conditions, kCondOverDownToOverUp);
         EXPECT_EQ(b.actions[0].key, 0);
         EXPECT_EQ(std::vector<uint8_t>(b.actions[0].actions.begin(), b.actions[0].actions.end()),
                   (std::vector<uint8_t>{0x06, 0x00}));
       }},
      {"DefineButton2TwoConditionsAndKey",
       [](const SwfTag& t) {
         ASSERT_EQ(t.code, kTagDefineButton2);
         uint16_t id = 0;
         const SwfButton b = ParseDefineButton2(t.body, &id);
         EXPECT_TRUE(b.track_as_menu);
         EXPECT_TRUE(b.records.empty());
         ASSERT_EQ(b.actions.size(), 2u);
         EXPECT_EQ(b.actions[0].conditions, kCondOverUpToOverDown);
         // GotoFrame takes 5 bytes (code, 2 of length, 2 of frame), Play 1 and the end code 1,
         // which makes 7.
         EXPECT_EQ(b.actions[0].actions.size(), 7u);  // GotoFrame, Play, end
         EXPECT_EQ(b.actions[1].conditions, kCondOverDownToIdle);
         EXPECT_EQ(b.actions[1].key, 13);
       }},
  };
  return checks;
}

TEST(SwfTagCasesTest, TheEngineReadsEveryGoldenTagAsWritten) {
  for (const auto& c : morva::testing::SwfTagCases()) {
    SCOPED_TRACE(c.name);
    const std::string name = c.name;
    // Skipped before the lookup, so such a case needs no row in ReaderChecks.
    if (c.bytes.empty()) continue;  // a case where the writer writes nothing
    // ReadSwfTags ends at End without reporting it, so there is no tag to hand to a check.
    if (name == "End") {
      EXPECT_TRUE(ReadSwfTags(c.bytes).empty());
      continue;
    }
    const auto it = ReaderChecks().find(name);
    // A new golden case without a row fails here and ends the whole test, leaving later cases
    // unread. An ASSERT inside a check, by contrast, leaves only that check, and the loop goes on.
    ASSERT_NE(it, ReaderChecks().end()) << "a golden tag the reader does not check";
    std::vector<uint8_t> stream = c.bytes;
    stream.insert(stream.end(), {0x00, 0x00});  // End
    const std::vector<SwfTag> tags = ReadSwfTags(stream);
    // Exactly one tag: a wrong length in the golden header would swallow the End or leave bytes to
    // be read as further tags.
    ASSERT_EQ(tags.size(), 1u);
    it->second(tags.front());
  }
}

// Names with `swf::` are the writer's constants, those without are the reader's own. The golden
// tags exercise only some of them, so the values are also compared directly.
TEST(SwfTagCasesTest, WriterAndReaderShareTagCodesAndFlagBits) {
  struct Pair {
    const char* name;
    unsigned writer;
    unsigned reader;
  };
  // Rows pair constants by meaning, not by spelling: the writer's kPlaceHasColorTransform goes
  // with the reader's kPlaceHasCxform. A constant added on both sides is compared only once it has
  // a row here.
  const Pair pairs[] = {
      {"End", swf::kTagEnd, kTagEnd},
      {"ShowFrame", swf::kTagShowFrame, kTagShowFrame},
      {"DefineShape", swf::kTagDefineShape, kTagDefineShape},
      {"SetBackgroundColor", swf::kTagSetBackgroundColor, kTagSetBackgroundColor},
      {"DefineText", swf::kTagDefineText, kTagDefineText},
      {"DoAction", swf::kTagDoAction, kTagDoAction},
      {"DefineSound", swf::kTagDefineSound, kTagDefineSound},
      {"StartSound", swf::kTagStartSound, kTagStartSound},
      {"DefineButtonSound", swf::kTagDefineButtonSound, kTagDefineButtonSound},
      {"DefineBitsJpeg2", swf::kTagDefineBitsJpeg2, kTagDefineBitsJpeg2},
      {"Protect", swf::kTagProtect, kTagProtect},
      {"PlaceObject2", swf::kTagPlaceObject2, kTagPlaceObject2},
      {"RemoveObject2", swf::kTagRemoveObject2, kTagRemoveObject2},
      {"DefineButton2", swf::kTagDefineButton2, kTagDefineButton2},
      {"DefineBitsJpeg3", swf::kTagDefineBitsJpeg3, kTagDefineBitsJpeg3},
      {"DefineSprite", swf::kTagDefineSprite, kTagDefineSprite},
      {"FrameLabel", swf::kTagFrameLabel, kTagFrameLabel},
      {"DefineFont2", swf::kTagDefineFont2, kTagDefineFont2},
      {"PlaceMove", swf::kPlaceMove, kPlaceMove},
      {"PlaceHasCharacter", swf::kPlaceHasCharacter, kPlaceHasCharacter},
      {"PlaceHasMatrix", swf::kPlaceHasMatrix, kPlaceHasMatrix},
      {"PlaceHasColorTransform", swf::kPlaceHasColorTransform, kPlaceHasCxform},
      {"PlaceHasRatio", swf::kPlaceHasRatio, kPlaceHasRatio},
      {"PlaceHasName", swf::kPlaceHasName, kPlaceHasName},
      {"PlaceHasClipDepth", swf::kPlaceHasClipDepth, kPlaceHasClipDepth},
      {"PlaceHasClipActions", swf::kPlaceHasClipActions, kPlaceHasClipActions},
      {"SoundSyncStop", swf::kSoundSyncStop, kSoundSyncStop},
      {"SoundSyncNoMultiple", swf::kSoundSyncNoMultiple, kSoundSyncNoMultiple},
      {"SoundHasEnvelope", swf::kSoundHasEnvelope, kSoundHasEnvelope},
      {"SoundHasLoops", swf::kSoundHasLoops, kSoundHasLoops},
      {"SoundHasOutPoint", swf::kSoundHasOutPoint, kSoundHasOutPoint},
      {"SoundHasInPoint", swf::kSoundHasInPoint, kSoundHasInPoint},
      {"ButtonStateUp", swf::kButtonStateUp, kStateUp},
      {"ButtonStateOver", swf::kButtonStateOver, kStateOver},
      {"ButtonStateDown", swf::kButtonStateDown, kStateDown},
      {"ButtonStateHitTest", swf::kButtonStateHitTest, kStateHit},
  };
  // EXPECT rather than ASSERT, so one run names every pair that differs.
  for (const Pair& p : pairs) EXPECT_EQ(p.writer, p.reader) << p.name;
}

}  // namespace
}  // namespace morva::swfplay
