// SWF output of layers and of the picture and mascot characters: the
// display-list tags of each frame (golden bytes), definitions, the mascot's
// per-part placements, and characters that could not be defined.
#include "model/layer.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "model/character_library.h"
#include "model/character_swf.h"
#include "model/image_character.h"
#include "model/mascot_character.h"
#include "model/sound_character.h"
#include "model/swf_output_context.h"
#include "platform/byte_io.h"
#include "platform/image_file.h"
#include "swf/swf_tags.h"
#include "support/swf_tag_split.h"
#include "tools/mrvtool/sample_movie.h"

namespace morva {
namespace {

using testing::Bytes;
using testing::Codes;
using testing::SplitTags;
using testing::Tag;
using testing::U16At;

CFrameXForm At(int x, int y) { return sample::At(x, y); }

struct LayerSwfTest : ::testing::Test {
  CCharacterLibrary lib;

  std::unique_ptr<CLayer> LayerOf(int32_t characterId) {
    auto layer = std::make_unique<CLayer>();
    layer->SetLibrary(&lib);
    layer->SetCharacterId(characterId);
    return layer;
  }

  // Writes frames first..last as the movie writer does, feeding back the
  // placed flag; returns each frame's bytes and flag.
  struct FrameOut {
    Bytes bytes;
    int placed = 0;
  };
  static std::vector<FrameOut> WriteFrames(CLayer& layer, uint16_t id, uint16_t depth, int32_t last) {
    std::vector<FrameOut> out;
    int placed = 0;
    for (int32_t f = 0; f <= last; ++f) {
      Archive ar;
      placed = layer.WriteFrameToSwf(f, id, depth, placed, ar);
      out.push_back({ar.TakeBytes(), placed});
    }
    return out;
  }
};

// The instance is placed once while it holds, moves with only what changed,
// is removed while hidden, placed afresh when shown again and removed once
// after its last keyframe.
TEST_F(LayerSwfTest, PictureLayerFrameByFrame) {
  const int32_t picture = lib.Add(sample::Image("pic", 20, 10, 0, false));
  auto layer = LayerOf(picture);
  const CFrameXForm a = At(10, 20);
  CFrameXForm faded = a;
  faded.alpha = 128;
  CFrameXForm moved = faded;
  moved.x = 30;
  CFrameXForm hidden = moved;
  hidden.hidden = 1;
  layer->AddKeyFrame(&a, 0, kNoGuideParam);
  layer->AddKeyFrame(&a, 4, kNoGuideParam);
  layer->AddKeyFrame(&faded, 5, kNoGuideParam);
  layer->AddKeyFrame(&moved, 6, kNoGuideParam);
  layer->AddKeyFrame(&hidden, 7, kNoGuideParam);
  layer->AddKeyFrame(&a, 8, kNoGuideParam);
  ASSERT_EQ(layer->GetSwfDepthCount(), 1);
  layer->AllocSwfExportState(1);

  // Picture id 5 (its shape is 6) at depth 3.
  const Bytes place = {0x9E, 0x06, 0x0E, 0x03, 0x00, 0x06, 0x00, 0xC9, 0x00, 0x00, 0x40, 0x00,
                       0x32, 0x00, 0x00, 0x00, 0x00, 0x05, 0x19, 0x0C, 0x80, 0xE9, 0x00, 0x40,
                       0x10, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
  const Bytes alphaOnly = {0x8E, 0x06, 0x09, 0x03, 0x00, 0xE9, 0x00, 0x40,
                           0x10, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
  const Bytes moveOnly = {0x91, 0x06, 0x05, 0x03, 0x00, 0xC9, 0x00, 0x00, 0x40, 0x00,
                          0x32, 0x00, 0x00, 0x00, 0x00, 0x05, 0xA5, 0x83, 0x20};
  const Bytes remove = {0x02, 0x07, 0x03, 0x00};
  const struct {
    Bytes bytes;
    int placed;
  } expected[] = {
      {place, 1}, {{}, 1}, {{}, 1},     {{}, 1},     {{}, 1}, {alphaOnly, 1},
      {moveOnly, 1}, {remove, 0}, {place, 1}, {remove, 0}, {{}, 0},
  };
  const auto frames = WriteFrames(*layer, 5, 3, 10);
  for (size_t f = 0; f < frames.size(); ++f) {
    SCOPED_TRACE("frame " + std::to_string(f));
    EXPECT_EQ(frames[f].bytes, expected[f].bytes);
    EXPECT_EQ(frames[f].placed, expected[f].placed);
  }

  // Before the next scene a still placed instance is always removed.
  Archive ar;
  layer->WriteRemoveToSwf(3, ar);
  EXPECT_EQ(ar.bytes(), remove);
  layer->FreeSwfExportState();
}

// Ten frames between equal keys (fractions like 1/10 that float cannot
// hold) cost nothing after the first placement.
TEST_F(LayerSwfTest, HeldOverTenFramesIsPlacedOnce) {
  const int32_t picture = lib.Add(sample::Image("pic", 8, 8, 0, false));
  for (float mul : {1.0f, 0.5f, 2.5f}) {
    SCOPED_TRACE(mul);
    auto layer = LayerOf(picture);
    CFrameXForm a = At(10, 10);
    a.rotation = 33.0f;
    a.mulRed = mul;
    a.addGreen = 40;
    layer->AddKeyFrame(&a, 0, kNoGuideParam);
    layer->AddKeyFrame(&a, 10, kNoGuideParam);
    layer->AllocSwfExportState(1);
    const auto frames = WriteFrames(*layer, 1, 1, 10);
    EXPECT_EQ(SplitTags(frames[0].bytes).size(), 1u);
    for (size_t f = 1; f < frames.size(); ++f) EXPECT_TRUE(frames[f].bytes.empty()) << f;
  }
}

TEST_F(LayerSwfTest, TweenMovesEveryFrameWithOnlyTheMatrix) {
  const int32_t picture = lib.Add(sample::Image("pic", 8, 8, 0, false));
  auto layer = LayerOf(picture);
  const CFrameXForm a = At(0, 0);
  CFrameXForm b = At(40, 0);
  b.rotation = 90.0f;
  layer->AddKeyFrame(&a, 0, kNoGuideParam);
  layer->AddKeyFrame(&b, 4, kNoGuideParam);
  layer->AllocSwfExportState(layer->GetSwfDepthCount());
  const auto frames = WriteFrames(*layer, 1, 1, 4);
  for (size_t f = 0; f < frames.size(); ++f) {
    SCOPED_TRACE("frame " + std::to_string(f));
    const auto tags = SplitTags(frames[f].bytes);
    ASSERT_EQ(tags.size(), 1u);
    EXPECT_EQ(tags[0].code, swf::kTagPlaceObject2);
    // New with matrix and colour at first, then moves with a matrix alone.
    EXPECT_EQ(tags[0].body[0], f == 0 ? 0x0E : 0x05);
    EXPECT_EQ(U16At(tags[0].body, 1), 1);
  }
}

TEST_F(LayerSwfTest, SoundAndActionLayersWriteAtTheirKeyframes) {
  const int32_t sound = lib.Add(std::make_unique<CSoundCharacter>());
  auto soundLayer = LayerOf(sound);
  soundLayer->AddKeyFrame(nullptr, 2, kNoGuideParam);
  EXPECT_EQ(soundLayer->GetSwfDepthCount(), 0);
  const auto soundFrames = WriteFrames(*soundLayer, 7, 0, 3);
  // StartSound (long header) of sound 7, no second copy.
  const Bytes start = {0xFF, 0x03, 0x03, 0x00, 0x00, 0x00, 0x07, 0x00, 0x10};
  for (size_t f = 0; f < soundFrames.size(); ++f) {
    EXPECT_EQ(soundFrames[f].bytes, f == 2 ? start : Bytes{}) << f;
    EXPECT_EQ(soundFrames[f].placed, 0);
  }
  // A sound that could not be defined starts nothing.
  for (const auto& f : WriteFrames(*soundLayer, 0, 0, 3)) EXPECT_TRUE(f.bytes.empty());

  auto actions = LayerOf(CCharacterLibrary::kActionLayerId);
  actions->AddKeyFrame(nullptr, 1, kNoGuideParam);
  actions->GetKeyActions(1)->InsertStop(0);
  actions->AddKeyFrame(nullptr, 3, kNoGuideParam);  // no actions: no tag
  const auto actionFrames = WriteFrames(*actions, 0, 0, 3);
  const Bytes stop = {0x3F, 0x03, 0x02, 0x00, 0x00, 0x00, 0x07, 0x00};
  for (size_t f = 0; f < actionFrames.size(); ++f) {
    EXPECT_EQ(actionFrames[f].bytes, f == 1 ? stop : Bytes{}) << f;
  }
}

TEST_F(LayerSwfTest, DepthCountsByKindAndVisibility) {
  const int32_t picture = lib.Add(sample::Image("pic", 8, 8, 0, false));
  const int32_t empty = lib.Add(std::make_unique<CImageCharacter>());
  const int32_t mascot = lib.Add(sample::BodyAndHead());
  const struct {
    const char* name;
    int32_t id;
    int visible;
    int depths;
  } cases[] = {
      {"picture", picture, 1, 1},       {"hidden layer", picture, 0, 0},
      {"picture without bitmap", empty, 1, 0}, {"mascot parts", mascot, 1, 2},
      {"action layer", CCharacterLibrary::kActionLayerId, 1, 0}, {"deleted character", 999, 1, 0},
  };
  for (const auto& c : cases) {
    auto layer = LayerOf(c.id);
    layer->SetVisible(c.visible);
    EXPECT_EQ(layer->GetSwfDepthCount(), c.depths) << c.name;
  }
}

// A character that took no id is never placed, so it cannot show up as
// whatever character the id belongs to.
TEST_F(LayerSwfTest, CharacterWithoutIdIsSkipped) {
  const int32_t picture = lib.Add(sample::Image("pic", 8, 8, 0, false));
  auto layer = LayerOf(picture);
  const CFrameXForm a = At(5, 5);
  layer->AddKeyFrame(&a, 0, kNoGuideParam);
  layer->AddKeyFrame(&a, 2, kNoGuideParam);
  layer->AllocSwfExportState(1);
  for (const auto& f : WriteFrames(*layer, 0, 1, 3)) {
    EXPECT_TRUE(f.bytes.empty());
    EXPECT_EQ(f.placed, 0);
  }

  // Definitions that fail write nothing and use no id.
  Archive ar;
  CImageCharacter noBitmap;
  EXPECT_EQ(noBitmap.WriteSwfDefinition(1, ar, SwfOutputContext{}), 0);
  CCharacter plain;
  EXPECT_EQ(plain.WriteSwfDefinition(1, ar, SwfOutputContext{}), 0);
  auto broken = sample::BodyAndHead();
  // A registration point no shape can hold (a damaged document): the head
  // cannot be written, so the output stops with the program's message and
  // no part of the figure is written.
  broken->GetPart(CMascotCharacter::kHead)
      ->SetBitmap(sample::Picture(6, 6, 2), AlphaMask(), 200000000, 0, 0xFF0000, 0);
  try {
    broken->WriteSwfDefinition(1, ar, SwfOutputContext{});
    ADD_FAILURE() << "a figure without its head was written";
  } catch (const SwfOutputError& e) {
    EXPECT_STREQ(e.what(), kMsgSwfRecordTooLarge);
  }
  EXPECT_TRUE(ar.bytes().empty());
}

TEST_F(LayerSwfTest, PictureDefinitionIsBitmapThenShape) {
  const struct {
    const char* name;
    bool masked;
    uint16_t bitmapCode;
  } cases[] = {{"opaque", false, swf::kTagDefineBitsJpeg2}, {"masked", true, swf::kTagDefineBitsJpeg3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto image = sample::Image("pic", 20, 10, 0, c.masked);
    Archive ar;
    ASSERT_EQ(image->WriteSwfDefinition(40, ar, SwfOutputContext{}), 2);
    const auto tags = SplitTags(ar.bytes());
    ASSERT_EQ(Codes(tags), (std::vector<uint16_t>{c.bitmapCode, swf::kTagDefineShape}));
    EXPECT_EQ(U16At(tags[0].body, 0), 40);
    EXPECT_EQ(U16At(tags[1].body, 0), 41);
    // The JPEG decodes back to the picture.
    const size_t jpegAt = c.masked ? 6 : 2;
    ByteReader header(tags[0].body);
    header.Skip(2);
    const size_t jpegSize = c.masked ? header.ReadU32() : tags[0].body.size() - 2;
    const Bytes jpeg(tags[0].body.begin() + static_cast<long>(jpegAt),
                     tags[0].body.begin() + static_cast<long>(jpegAt + jpegSize));
    const ImageFile decoded = ImageFile::Decode(jpeg, ImageLoadMode::kPlain);
    EXPECT_EQ(decoded.width(), 20);
    EXPECT_EQ(decoded.height(), 10);
    // Instances show the shape.
    Archive place;
    image->WriteSwfPlaceObject(At(0, 0), "ignored", kSwfPlaceAll, 40, 2, 0, place);
    const auto placed = SplitTags(place.bytes());
    ASSERT_EQ(placed.size(), 1u);
    EXPECT_EQ(placed[0].body[0], 0x0E);  // no name for a picture
    EXPECT_EQ(U16At(placed[0].body, 3), 41);
  }
}

TEST_F(LayerSwfTest, JpegQualityComesFromTheOutput) {
  auto image = sample::Image("pic", 64, 64, 3, false);
  auto jpegSize = [&](int quality) {
    Archive ar;
    SwfOutputContext context;
    context.jpegQuality = quality;
    EXPECT_EQ(image->WriteSwfDefinition(1, ar, context), 2);
    return SplitTags(ar.bytes()).at(0).body.size();
  };
  EXPECT_EQ(SwfOutputContext{}.jpegQuality, 80);
  EXPECT_LT(jpegSize(10), jpegSize(80));
  EXPECT_LT(jpegSize(80), jpegSize(100));
}

TEST_F(LayerSwfTest, MascotPartsTakeTwoIdsAndOneDepthEach) {
  auto m = sample::BodyAndHead();
  Archive def;
  ASSERT_EQ(m->WriteSwfDefinition(10, def, SwfOutputContext{}), 4);
  const auto tags = SplitTags(def.bytes());
  // Paint order: body, then head (masked).
  ASSERT_EQ(Codes(tags), (std::vector<uint16_t>{swf::kTagDefineBitsJpeg2, swf::kTagDefineShape,
                                                 swf::kTagDefineBitsJpeg3, swf::kTagDefineShape}));
  for (size_t i = 0; i < tags.size(); ++i) EXPECT_EQ(U16At(tags[i].body, 0), 10 + i);

  // First placement: both parts, new, at depths 3 and 4 showing shapes 11 and 13.
  std::vector<CFrameXForm> last(2);
  CMascotPose pose;
  const CFrameXForm f = At(100, 50);
  Archive first;
  m->WriteSwfPlaceObject(pose, f, 10, 3, 0, first, last);
  auto placed = SplitTags(first.bytes());
  ASSERT_EQ(placed.size(), 2u);
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(placed[i].body[0], 0x0E);
    EXPECT_EQ(U16At(placed[i].body, 1), 3 + i);
    EXPECT_EQ(U16At(placed[i].body, 3), 11 + 2 * i);
  }
  // The head hangs on body joint 0: (11, 0) from the registration (6, 4).
  EXPECT_EQ(last[1].x, 105);
  EXPECT_EQ(last[1].y, 46);

  // Unchanged: nothing at all.
  Archive same;
  m->WriteSwfPlaceObject(pose, f, 10, 3, 1, same, last);
  EXPECT_TRUE(same.bytes().empty());

  // Only the head turns: one move of depth 4 with a matrix.
  pose.angle[CMascotCharacter::kHead] = 30.0f;
  Archive turned;
  m->WriteSwfPlaceObject(pose, f, 10, 3, 1, turned, last);
  placed = SplitTags(turned.bytes());
  ASSERT_EQ(placed.size(), 1u);
  EXPECT_EQ(placed[0].body[0], 0x05);
  EXPECT_EQ(U16At(placed[0].body, 1), 4);
  EXPECT_FLOAT_EQ(last[1].rotation, 30.0f);

  // The same walk without writing.
  std::vector<CFrameXForm> xforms;
  std::vector<uint16_t> ids;
  std::vector<uint16_t> depths;
  m->GetPartPlacements(pose, f, 10, 3, xforms, ids, depths);
  EXPECT_EQ(ids, (std::vector<uint16_t>{11, 13}));
  EXPECT_EQ(depths, (std::vector<uint16_t>{3, 4}));
  ASSERT_EQ(xforms.size(), 2u);
  EXPECT_TRUE(xforms[1].IsEqual(last[1]));

  Archive removed;
  m->WriteSwfRemoveObject(3, 1, removed);
  EXPECT_EQ(removed.bytes(), (Bytes{0x02, 0x07, 0x03, 0x00, 0x02, 0x07, 0x04, 0x00}));
}

TEST_F(LayerSwfTest, MascotLayerPlacesPartsAndRemovesThemWhenHidden) {
  const int32_t mascot = lib.Add(sample::BodyAndHead());
  auto layer = LayerOf(mascot);
  CFrameXForm a = At(100, 50);
  a.alpha = 200;
  CFrameXForm hidden = a;
  hidden.hidden = 1;
  layer->AddKeyFrame(&a, 0, kNoGuideParam);
  layer->AddKeyFrame(&a, 1, kNoGuideParam);
  layer->AddKeyFrame(&hidden, 2, kNoGuideParam);
  layer->AddKeyFrame(&a, 3, kNoGuideParam);
  layer->AllocSwfExportState(layer->GetSwfDepthCount());
  const auto frames = WriteFrames(*layer, 20, 5, 4);
  const std::vector<std::vector<uint16_t>> codes = {
      {swf::kTagPlaceObject2, swf::kTagPlaceObject2},
      {},
      {swf::kTagRemoveObject2, swf::kTagRemoveObject2},
      {swf::kTagPlaceObject2, swf::kTagPlaceObject2},
      {swf::kTagRemoveObject2, swf::kTagRemoveObject2},
  };
  const int placed[] = {1, 1, 0, 1, 0};
  for (size_t f = 0; f < frames.size(); ++f) {
    SCOPED_TRACE("frame " + std::to_string(f));
    const auto tags = SplitTags(frames[f].bytes);
    EXPECT_EQ(Codes(tags), codes[f]);
    EXPECT_EQ(frames[f].placed, placed[f]);
    // Shown again, the parts are placed afresh.
    if (f == 3) {
      EXPECT_EQ(tags[0].body[0], 0x0E);
      EXPECT_EQ(U16At(tags[1].body, 3), 23);
    }
  }
}

// A character of the kinds that plug their own writers in (buttons,
// sprites, packages) recording what the layer asks of it.
class RecordingCharacter : public CCharacter {
 public:
  struct Place {
    std::string name;
    uint32_t mask;
    uint16_t id;
    uint16_t depth;
    int move;
  };
  int32_t GetType() const override { return kCharacterSprite; }
  void WriteSwfPlaceObject(const CFrameXForm& /*xform*/, const std::string& instanceName, uint32_t mask,
                           uint16_t id, uint16_t depth, int move, Archive& /*ar*/) override {
    places.push_back({instanceName, mask, id, depth, move});
  }
  int GetSwfPlacedIdOffset() const override { return 2; }
  std::vector<Place> places;
};

TEST_F(LayerSwfTest, PluggedInCharactersGetTheLayerNameAndChangeMask) {
  auto owned = std::make_unique<RecordingCharacter>();
  RecordingCharacter* sprite = owned.get();
  auto layer = LayerOf(lib.Add(std::move(owned)));
  layer->SetName("\x83\x8C");  // レ
  const CFrameXForm a = At(0, 0);
  CFrameXForm b = a;
  b.alpha = 100;
  layer->AddKeyFrame(&a, 0, kNoGuideParam);
  layer->AddKeyFrame(&b, 1, kNoGuideParam);
  EXPECT_EQ(layer->GetSwfDepthCount(), 1);
  layer->AllocSwfExportState(1);
  WriteFrames(*layer, 9, 2, 1);
  ASSERT_EQ(sprite->places.size(), 2u);
  EXPECT_EQ(sprite->places[0].name, "\x83\x8C");
  EXPECT_EQ(sprite->places[0].mask, kSwfPlaceAll);
  EXPECT_EQ(sprite->places[0].move, 0);
  EXPECT_EQ(sprite->places[1].mask, static_cast<uint32_t>(kXFormDiffAlpha));
  EXPECT_EQ(sprite->places[1].move, 1);
  EXPECT_EQ(sprite->places[1].id, 9);
  EXPECT_EQ(sprite->places[1].depth, 2);

  CSwfDefineButton2Tag button(1);
  CSwfDefineButtonSoundTag sounds(1);
  layer->MakeButtonRecords(button, sounds, 9, 2);
  EXPECT_EQ(button.GetRecordCount(), 2);  // up, over (the rest has no placement)
}

// The instance name goes with the first placement only, counted in the
// tag's length and ended by a NUL.
TEST_F(LayerSwfTest, InstanceNameOnFirstPlacementOnly) {
  const std::string name = "\x83\x8C";
  const struct {
    const char* label;
    int move;
    Bytes bytes;
  } cases[] = {
      {"new", 0, {0x88, 0x06, 0x22, 0x01, 0x00, 0x02, 0x00, 0x83, 0x8C, 0x00}},
      {"move", 1, {0x83, 0x06, 0x01, 0x01, 0x00}},
  };
  for (const auto& c : cases) {
    Archive ar;
    SwfWritePlaceObject(At(0, 0), 0, 2, 1, c.move, &name, ar);
    EXPECT_EQ(ar.bytes(), c.bytes) << c.label;
  }
}

TEST_F(LayerSwfTest, ButtonSoundsByState) {
  const int32_t sound = lib.Add(std::make_unique<CSoundCharacter>());
  auto layer = LayerOf(sound);
  layer->AddKeyFrame(nullptr, 1, kNoGuideParam);
  layer->AddKeyFrame(nullptr, 5, kNoGuideParam);  // not a button state
  CSwfDefineButton2Tag button(9);
  CSwfDefineButtonSoundTag sounds(9);
  layer->MakeButtonRecords(button, sounds, 7, 1);
  EXPECT_EQ(button.GetRecordCount(), 0);
  Archive ar;
  sounds.Write(ar);
  // Slot 1 (idle to over) starts sound 7; the others are empty.
  EXPECT_EQ(ar.bytes(), (Bytes{0x7F, 0x04, 0x0B, 0x00, 0x00, 0x00, 0x09, 0x00, 0x00, 0x00, 0x07, 0x00, 0x10, 0x00,
                               0x00, 0x00, 0x00}));
}

}  // namespace
}  // namespace morva
