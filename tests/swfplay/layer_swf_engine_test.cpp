// What the layer and character SWF writers emit, read back by the engine:
// whole movies of a picture layer and a mascot layer, and button records.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "model/character_library.h"
#include "model/image_character.h"
#include "model/layer.h"
#include "model/mascot_character.h"
#include "model/swf_output_context.h"
#include "swf/swf_tags.h"
#include "swfplay/swf_movie.h"
#include "swfplay/swf_reader.h"
#include "tools/mrvtool/sample_movie.h"

namespace morva {
namespace {

using Bytes = std::vector<uint8_t>;
using swfplay::SwfFrameCommand;

struct LayerSwfEngineTest : ::testing::Test {
  CCharacterLibrary lib;

  std::unique_ptr<CLayer> LayerOf(int32_t characterId) {
    auto layer = std::make_unique<CLayer>();
    layer->SetLibrary(&lib);
    layer->SetCharacterId(characterId);
    return layer;
  }
};

// A picture layer that holds, moves and hides, and a turned mascot layer,
// written as a whole movie the engine must accept.
TEST_F(LayerSwfEngineTest, EngineLoadsTheFramesTheLayersWrite) {
  const int32_t pictureId = lib.Add(sample::Image("pic", 20, 10, 0, true));
  CCharacter* picture = lib.FindById(pictureId);
  ASSERT_NE(picture, nullptr);
  CFrameXForm p0 = sample::At(50, 40);
  CFrameXForm p2 = sample::At(90, 40);
  p2.alpha = 128;
  CFrameXForm p3 = p2;
  p3.hidden = 1;
  auto pictureLayer = LayerOf(pictureId);
  pictureLayer->AddKeyFrame(&p0, 0, kNoGuideParam);
  pictureLayer->AddKeyFrame(&p2, 2, kNoGuideParam);
  pictureLayer->AddKeyFrame(&p3, 3, kNoGuideParam);

  const int32_t mascotId = lib.Add(sample::BodyAndHead());
  auto mascotLayer = LayerOf(mascotId);
  CFrameXForm m0 = sample::At(100, 60, 90.0f);
  mascotLayer->AddKeyFrame(&m0, 0, kNoGuideParam);
  mascotLayer->AddKeyFrame(&m0, 3, kNoGuideParam);

  constexpr int kFrames = 4;
  Archive ar;
  CSwfHeader header;
  header.frameSize = SwfRect{0, 0, 0, 4000, 3000};
  header.frameCount = kFrames;
  header.Write(ar);
  const SwfOutputContext context;
  ASSERT_EQ(picture->WriteSwfDefinition(1, ar, context), 2);
  ASSERT_EQ(lib.FindById(mascotId)->WriteSwfDefinition(3, ar, context), 4);

  // Depths as the movie writer gives them: the mascot's two parts below the picture.
  mascotLayer->AllocSwfExportState(mascotLayer->GetSwfDepthCount());
  pictureLayer->AllocSwfExportState(pictureLayer->GetSwfDepthCount());
  int mascotPlaced = 0;
  int picturePlaced = 0;
  for (int f = 0; f < kFrames; ++f) {
    mascotPlaced = mascotLayer->WriteFrameToSwf(f, 3, 1, mascotPlaced, ar);
    picturePlaced = pictureLayer->WriteFrameToSwf(f, 1, 3, picturePlaced, ar);
    CSwfShowFrameTag().Write(ar);
  }
  CSwfEndTag().Write(ar);
  CSwfHeader::PatchFileLength(ar, 0);

  const auto movie = swfplay::SwfMovie::Load(ar.bytes());
  ASSERT_NE(movie, nullptr);
  ASSERT_NE(movie->FindBitmap(1), nullptr);
  EXPECT_EQ(movie->FindBitmap(1)->image.width(), 20);
  const auto* shape = std::get_if<swfplay::SwfShape>(movie->FindCharacter(2));
  ASSERT_NE(shape, nullptr);
  // The rectangle has the picture's registration point at its origin.
  EXPECT_EQ(shape->bounds.xmin, -200);
  EXPECT_EQ(shape->bounds.ymax, 100);
  bool fillsWithBitmap = false;
  for (const auto& part : shape->parts) {
    fillsWithBitmap |= part.fill.kind == swfplay::SwfFillStyle::Kind::kBitmap && part.fill.bitmap_id == 1;
  }
  EXPECT_TRUE(fillsWithBitmap);
  for (uint16_t id : {4, 6}) EXPECT_NE(movie->FindCharacter(id), nullptr) << id;

  const auto& frames = movie->root().frames;
  ASSERT_EQ(frames.size(), static_cast<size_t>(kFrames));

  // Frame 0: the two mascot parts, then the picture, all new.
  const auto& first = frames[0].commands;
  ASSERT_EQ(first.size(), 3u);
  const uint16_t depths[] = {1, 2, 3};
  const uint16_t ids[] = {4, 6, 2};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(first[i].kind, SwfFrameCommand::Kind::kPlace);
    EXPECT_FALSE(first[i].place.move);
    EXPECT_EQ(first[i].place.depth, depths[i]);
    EXPECT_EQ(first[i].place.char_id, ids[i]);
  }
  // The placement's quarter turn reaches the parts through the pose.
  const swfplay::SwfMatrix body = *first[0].place.matrix;
  EXPECT_NEAR(body.a, 0.0, 1e-4);
  EXPECT_NEAR(body.b, 1.0, 1e-4);
  EXPECT_NEAR(body.c, -1.0, 1e-4);
  EXPECT_EQ(body.tx, 2000);
  EXPECT_EQ(body.ty, 1200);
  const swfplay::SwfMatrix pic = *first[2].place.matrix;
  EXPECT_EQ(pic.tx, 1000);
  EXPECT_EQ(pic.ty, 800);

  // Frame 1: the picture is half way and half faded; the mascot is still.
  ASSERT_EQ(frames[1].commands.size(), 1u);
  const auto& half = frames[1].commands[0].place;
  EXPECT_TRUE(half.move);
  EXPECT_EQ(half.depth, 3);
  EXPECT_EQ(half.matrix->tx, 1400);
  EXPECT_EQ(half.cxform->am, 192);

  // Frame 3: the picture is hidden.
  ASSERT_EQ(frames[3].commands.size(), 1u);
  EXPECT_EQ(frames[3].commands[0].kind, SwfFrameCommand::Kind::kRemove);
  EXPECT_EQ(frames[3].commands[0].place.depth, 3);
}

// The button tag the layers filled, as the engine reads it; its actions
// point into `bytes`.
swfplay::SwfButton ParseButton(CSwfDefineButton2Tag& button, Bytes& bytes) {
  Archive ar;
  button.Write(ar);
  CSwfEndTag().Write(ar);
  bytes = ar.TakeBytes();
  const auto tags = swfplay::ReadSwfTags(bytes);
  EXPECT_GE(tags.size(), 1u);
  uint16_t id = 0;
  return swfplay::ParseDefineButton2(tags.at(0).body, &id);
}

TEST_F(LayerSwfEngineTest, ButtonStatesShareRecordsWhenEqual) {
  const int32_t picture = lib.Add(sample::Image("pic", 8, 8, 0, false));
  const CFrameXForm a = sample::At(10, 10);
  const CFrameXForm b = sample::At(20, 10);
  const CFrameXForm c = sample::At(30, 10);
  CFrameXForm hidden = a;
  hidden.hidden = 1;
  struct Key {
    int32_t frame;
    CFrameXForm xform;
  };
  struct Record {
    uint8_t states;
    int tx;
  };
  const struct {
    const char* name;
    std::vector<Key> keys;
    std::vector<Record> records;
  } cases[] = {
      {"all four equal", {{0, a}, {3, a}}, {{0x0F, 200}}},
      {"up and down equal, over and hit differ",
       {{0, a}, {1, b}, {2, a}, {3, c}},
       {{0x05, 200}, {0x02, 400}, {0x08, 600}}},
      {"hit equals over", {{0, a}, {1, b}, {2, a}, {3, b}}, {{0x05, 200}, {0x0A, 400}}},
      {"hidden over state", {{0, a}, {1, hidden}, {2, a}, {3, a}}, {{0x0D, 200}}},
      {"up and over only", {{0, a}, {1, b}}, {{0x01, 200}, {0x02, 400}}},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.name);
    auto layer = LayerOf(picture);
    for (const Key& k : tc.keys) layer->AddKeyFrame(&k.xform, k.frame, kNoGuideParam);
    CSwfDefineButton2Tag button(30);
    CSwfDefineButtonSoundTag sounds(30);
    layer->MakeButtonRecords(button, sounds, 20, 4);
    Bytes bytes;
    const swfplay::SwfButton parsed = ParseButton(button, bytes);
    ASSERT_EQ(parsed.records.size(), tc.records.size());
    for (size_t i = 0; i < tc.records.size(); ++i) {
      EXPECT_EQ(parsed.records[i].states, tc.records[i].states) << i;
      EXPECT_EQ(parsed.records[i].char_id, 21) << i;  // the picture's shape
      EXPECT_EQ(parsed.records[i].depth, 4) << i;
      EXPECT_EQ(parsed.records[i].matrix.tx, tc.records[i].tx) << i;
    }
  }
}

TEST_F(LayerSwfEngineTest, ButtonActionsComeFromFrameZeroOnly) {
  const int32_t picture = lib.Add(sample::Image("pic", 8, 8, 0, false));
  for (int32_t actionFrame : {0, 2}) {
    SCOPED_TRACE(actionFrame);
    auto shown = LayerOf(picture);
    const CFrameXForm a = sample::At(10, 10);
    shown->AddKeyFrame(&a, 0, kNoGuideParam);
    shown->AddKeyFrame(&a, 3, kNoGuideParam);
    auto actions = LayerOf(CCharacterLibrary::kActionLayerId);
    actions->AddKeyFrame(nullptr, actionFrame, kNoGuideParam);
    actions->GetKeyActions(actionFrame)->InsertStop(0);
    actions->SetButtonCondition(0x88);  // the high bit is not an event
    CSwfDefineButton2Tag button(30);
    CSwfDefineButtonSoundTag sounds(30);
    actions->MakeButtonRecords(button, sounds, 0, 0);
    shown->MakeButtonRecords(button, sounds, 20, 1);
    Bytes bytes;
    const swfplay::SwfButton parsed = ParseButton(button, bytes);
    ASSERT_EQ(parsed.records.size(), 1u);
    if (actionFrame != 0) {
      EXPECT_TRUE(parsed.actions.empty());
      continue;
    }
    ASSERT_EQ(parsed.actions.size(), 1u);
    EXPECT_EQ(parsed.actions[0].conditions, swfplay::kCondOverDownToOverUp);
    ASSERT_FALSE(parsed.actions[0].actions.empty());
    EXPECT_EQ(parsed.actions[0].actions[0], 0x07);  // Stop
  }
}

TEST_F(LayerSwfEngineTest, MascotInAButtonGivesOneRecordPerPart) {
  const int32_t mascot = lib.Add(sample::BodyAndHead());
  auto layer = LayerOf(mascot);
  const CFrameXForm a = sample::At(40, 30);
  layer->AddKeyFrame(&a, 0, kNoGuideParam);
  layer->AddKeyFrame(&a, 3, kNoGuideParam);
  CSwfDefineButton2Tag button(30);
  CSwfDefineButtonSoundTag sounds(30);
  layer->MakeButtonRecords(button, sounds, 10, 5);
  Bytes bytes;
  const swfplay::SwfButton parsed = ParseButton(button, bytes);
  ASSERT_EQ(parsed.records.size(), 2u);
  EXPECT_EQ(parsed.records[0].states, 0x0F);
  EXPECT_EQ(parsed.records[0].char_id, 11);
  EXPECT_EQ(parsed.records[0].depth, 5);
  EXPECT_EQ(parsed.records[0].matrix.tx, 800);
  EXPECT_EQ(parsed.records[1].states, 0x0F);
  EXPECT_EQ(parsed.records[1].char_id, 13);
  EXPECT_EQ(parsed.records[1].depth, 6);
  // The head on body joint 0: (11, 0) from the body's registration (6, 4).
  EXPECT_EQ(parsed.records[1].matrix.tx, 900);
  EXPECT_EQ(parsed.records[1].matrix.ty, 520);
}

}  // namespace
}  // namespace morva
