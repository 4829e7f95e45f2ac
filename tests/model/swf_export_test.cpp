// The export passes: depths, definitions written once with their ids, a
// definition that fails, timelines that contain themselves, fonts of hidden
// layers, and the tag bytes of sprite, button and package definitions.
#include "model/swf_export.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "model/button_character.h"
#include "model/character_library.h"
#include "model/character_swf.h"
#include "model/image_character.h"
#include "model/layer.h"
#include "model/qas_character.h"
#include "model/sprite_character.h"
#include "model/text_character.h"
#include "model/timeline.h"
#include "platform/byte_io.h"
#include "swf/swf_definitions.h"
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

struct SwfExportTest : ::testing::Test {
  CCharacterLibrary lib;

  CLayer& Place(CTimeline& t, int32_t id, int32_t frame = 0, const char* name = "layer") {
    auto layer = std::make_unique<CLayer>();
    layer->SetLibrary(&lib);
    layer->SetCharacterId(id);
    layer->SetName(name);
    if (id != -1) {
      const CFrameXForm at = sample::At(10, 10);
      layer->AddKeyFrame(&at, frame, kNoGuideParam);
    }
    CLayer& ref = *layer;
    t.InsertLayer(std::move(layer));
    return ref;
  }
  std::unique_ptr<CTimeline> Scene() {
    auto t = std::make_unique<CTimeline>();
    t->SetLibrary(&lib);
    return t;
  }
  int32_t Picture(int seed = 1) { return lib.Add(sample::Image("p", 8, 6, seed, false)); }
};

TEST_F(SwfExportTest, DepthsRunFromTheLastLayerUpward) {
  auto t = Scene();
  const int32_t pic = Picture();
  Place(*t, pic);                                  // A: 1 depth
  Place(*t, pic).SetVisible(0);                    // B: hidden, none
  Place(*t, pic);                                  // C: 1 depth
  Place(*t, -1);                                   // D: actions, none
  CSwfCharacterDictionary dictionary(&lib);
  CSwfFrameWriter frames(t.get(), &dictionary);
  frames.AssignDepths();
  EXPECT_EQ(frames.GetBaseDepth(0), 2);
  EXPECT_EQ(frames.GetBaseDepth(1), 0);
  EXPECT_EQ(frames.GetBaseDepth(2), 1);
  EXPECT_EQ(frames.GetBaseDepth(3), 0);
  EXPECT_EQ(frames.GetNextDepth(), 3);
}

// A picture used in scenes 1 and 3 is defined once, before scene 1's
// frames; scene 3's layers use its id. A button showing a picture: the
// picture takes n and n + 1, the button n + 2.
TEST_F(SwfExportTest, DefinitionsAreWrittenOnceBeforeTheirFirstUse) {
  const int32_t pic = Picture();
  const int32_t button = lib.Add(std::make_unique<CButtonCharacter>(lib));
  auto* b = static_cast<CButtonCharacter*>(lib.FindById(button));
  const int32_t inner = Picture(2);
  Place(*b->GetTimeline(), inner);
  auto s1 = Scene(), s2 = Scene(), s3 = Scene();
  Place(*s1, pic);
  Place(*s3, pic);
  Place(*s3, button);

  CSwfCharacterDictionary dictionary(&lib);
  dictionary.SetNextId(5);
  Archive ar;
  EXPECT_EQ(dictionary.WriteCharacters(s1.get(), nullptr, nullptr, ar), 7);
  const size_t afterScene1 = ar.bytes().size();
  EXPECT_EQ(dictionary.WriteCharacters(s2.get(), nullptr, nullptr, ar), 7);
  EXPECT_EQ(dictionary.WriteCharacters(s3.get(), nullptr, nullptr, ar), 10);
  EXPECT_EQ(dictionary.GetSwfId(pic), 5);
  EXPECT_EQ(dictionary.GetSwfId(inner), 7);
  EXPECT_EQ(dictionary.GetSwfId(button), 9);
  const auto tags = SplitTags(ar.TakeBytes());
  EXPECT_EQ(Codes(tags), (std::vector<uint16_t>{swf::kTagDefineBitsJpeg2, swf::kTagDefineShape,
                                                swf::kTagDefineBitsJpeg2, swf::kTagDefineShape,
                                                swf::kTagDefineButton2}));
  EXPECT_GT(afterScene1, 0u);
  // The button's record shows the inner picture's shape.
  EXPECT_EQ(U16At(tags[4].body, 0), 9);
  EXPECT_EQ(U16At(tags[4].body, 6), 8);
}

// A definition that cannot be written takes no id: the next character gets
// the id, and the failed character's layer never reaches the display list.
TEST_F(SwfExportTest, AFailedDefinitionTakesNoId) {
  const int32_t empty = lib.Add(std::make_unique<CImageCharacter>());
  const int32_t pic = Picture();
  auto t = Scene();
  Place(*t, empty);
  Place(*t, pic);
  CSwfCharacterDictionary dictionary(&lib);
  dictionary.SetNextId(1);
  Archive defs;
  EXPECT_EQ(dictionary.WriteCharacters(t.get(), nullptr, nullptr, defs), 3);
  EXPECT_TRUE(dictionary.IsWritten(empty));
  EXPECT_EQ(dictionary.GetSwfId(empty), 0);
  EXPECT_EQ(dictionary.GetSwfId(pic), 1);

  CSwfFrameWriter frames(t.get(), &dictionary);
  frames.AssignDepths();
  Archive frame;
  frames.WriteFrame(0, frame);
  const auto tags = SplitTags(frame.TakeBytes());
  ASSERT_EQ(tags.size(), 1u);
  EXPECT_EQ(tags[0].code, swf::kTagPlaceObject2);
  EXPECT_EQ(U16At(tags[0].body, 3), 2);  // the picture's shape, not the failed one
}

// A sprite that shows itself and a button inside a sprite inside that
// button (only damaged documents have them): each is written once and the
// inner use of a timeline being written is left out.
TEST_F(SwfExportTest, TimelinesThatContainThemselvesAreWrittenOnce) {
  const int32_t pic = Picture();
  const int32_t sprite = lib.Add(std::make_unique<CSpriteCharacter>(lib));
  const int32_t button = lib.Add(std::make_unique<CButtonCharacter>(lib));
  auto* s = static_cast<CSpriteCharacter*>(lib.FindById(sprite));
  auto* b = static_cast<CButtonCharacter*>(lib.FindById(button));
  Place(*s->GetTimeline(), sprite, 0, "self");
  Place(*s->GetTimeline(), pic, 0, "pic");
  Place(*s->GetTimeline(), button, 0, "button");
  Place(*b->GetTimeline(), sprite, 0, "outer");
  auto t = Scene();
  Place(*t, sprite);

  CSwfFontCollection fonts;
  fonts.SetNextId(1);
  fonts.CollectFonts(t.get());
  CSwfSoundCollection sounds;
  sounds.SetNextId(1);
  sounds.CollectSounds(t.get());
  CSwfCharacterDictionary dictionary(&lib);
  dictionary.SetNextId(1);
  Archive ar;
  EXPECT_EQ(dictionary.WriteCharacters(t.get(), &fonts, &sounds, ar), 5);
  EXPECT_EQ(dictionary.GetSwfId(pic), 1);
  EXPECT_EQ(dictionary.GetSwfId(button), 3);
  EXPECT_EQ(dictionary.GetSwfId(sprite), 4);
  const auto tags = SplitTags(ar.TakeBytes());
  ASSERT_EQ(Codes(tags), (std::vector<uint16_t>{swf::kTagDefineBitsJpeg2, swf::kTagDefineShape,
                                                swf::kTagDefineButton2, swf::kTagDefineSprite}));
  // The button has no record (the sprite was not defined yet); the sprite
  // places the picture and the button, never itself.
  EXPECT_EQ(tags[2].body.size(), 6u);
  const auto inner = SplitTags(Bytes(tags[3].body.begin() + 4, tags[3].body.end() - 2));
  std::vector<uint16_t> placed;
  for (const Tag& tag : inner) {
    if (tag.code == swf::kTagPlaceObject2 && (tag.body[0] & swf::kPlaceHasCharacter)) placed.push_back(U16At(tag.body, 3));
  }
  EXPECT_EQ(placed, (std::vector<uint16_t>{2, 3}));
}

// Sprites: the long header, id, frame count, every frame's tags with a
// ShowFrame, the End tag and two zero bytes.
TEST_F(SwfExportTest, SpriteDefinitionBytes) {
  const int32_t empty = lib.Add(std::make_unique<CSpriteCharacter>(lib));
  CSwfCharacterDictionary dictionary(&lib);
  SwfOutputContext context;
  context.dictionary = &dictionary;
  Archive ar;
  EXPECT_EQ(lib.FindById(empty)->WriteSwfDefinition(7, ar, context), 1);
  EXPECT_EQ(ar.bytes(), (Bytes{0xFF, 0x09, 8, 0, 0, 0, 7, 0, 0, 0, 0, 0, 0, 0}));

  const int32_t pic = Picture();
  const int32_t sprite = lib.Add(std::make_unique<CSpriteCharacter>(lib));
  auto* s = static_cast<CSpriteCharacter*>(lib.FindById(sprite));
  Place(*s->GetTimeline(), pic, 0, "pic");
  s->GetTimeline()->AddLabel("go", 0);
  dictionary.SetNextId(1);
  auto t = Scene();
  Place(*t, sprite);
  Archive defs;
  dictionary.WriteCharacters(t.get(), nullptr, nullptr, defs);
  const auto tags = SplitTags(defs.TakeBytes());
  ASSERT_EQ(tags.size(), 3u);
  const Bytes& body = tags[2].body;
  EXPECT_EQ(U16At(body, 0), 3);
  EXPECT_EQ(U16At(body, 2), 1);
  const auto inner = SplitTags(Bytes(body.begin() + 4, body.end() - 2));
  EXPECT_EQ(Codes(inner), (std::vector<uint16_t>{swf::kTagFrameLabel, swf::kTagPlaceObject2, swf::kTagShowFrame,
                                                 swf::kTagEnd}));
}

// Packages write their renumbered bytes and take their ids; instances place
// the last id and carry the layer's name.
TEST_F(SwfExportTest, PackageDefinitionAndPlacement) {
  auto q = std::make_unique<CQasCharacter>();
  q->LoadPackageBytes(sample::PackageFile(sample::SamplePackage()));
  CQasCharacter& package = *q;
  lib.Add(std::move(q));
  Archive ar;
  EXPECT_EQ(package.WriteSwfDefinition(10, ar, SwfOutputContext{}), 3);
  EXPECT_EQ(ar.bytes(), *package.RenumberIds(10));
  Archive place;
  package.WriteSwfPlaceObject(sample::At(1, 2), "q1", kSwfPlaceAll, 10, 4, 0, place);
  const auto tags = SplitTags(place.TakeBytes());
  ASSERT_EQ(tags.size(), 1u);
  const Bytes& b = tags[0].body;
  EXPECT_EQ(b[0] & (swf::kPlaceHasCharacter | swf::kPlaceHasName), swf::kPlaceHasCharacter | swf::kPlaceHasName);
  EXPECT_EQ(U16At(b, 3), 12);
  EXPECT_EQ(Bytes(b.end() - 3, b.end()), (Bytes{'q', '1', 0}));
  EXPECT_EQ(package.GetSwfPlacedIdOffset(), 2);
  // Ids beyond the 16-bit space: nothing written, no id used.
  Archive high;
  EXPECT_EQ(package.WriteSwfDefinition(0xFFFE, high, SwfOutputContext{}), 0);
  EXPECT_TRUE(high.bytes().empty());
}

// Fonts come from every layer, hidden ones too; the text of a hidden layer
// is not defined. One font record per distinct font.
TEST_F(SwfExportTest, FontsOfHiddenLayersAreCollected) {
  LogFont lf;
  lf.lfHeight = -16;
  lf.SetFaceName("IPAGothic");
  auto shown = std::make_unique<CTextCharacter>();
  shown->SetFont(lf);
  shown->SetText("AB");
  auto hidden = std::make_unique<CTextCharacter>();
  hidden->SetFont(lf);
  hidden->SetText("C");
  const int32_t a = lib.Add(std::move(shown));
  const int32_t c = lib.Add(std::move(hidden));
  auto t = Scene();
  Place(*t, a);
  Place(*t, c).SetVisible(0);
  CSwfFontCollection fonts;
  fonts.SetNextId(1);
  fonts.CollectFonts(t.get());
  EXPECT_EQ(fonts.GetFontCount(), 1);
  std::vector<uint32_t> codes;
  EXPECT_EQ(fonts.FindFont(lf, codes), 1);
  EXPECT_EQ(codes, (std::vector<uint32_t>{'A', 'B', 'C'}));
  CSwfCharacterDictionary dictionary(&lib);
  dictionary.SetNextId(2);
  Archive ar;
  EXPECT_EQ(dictionary.WriteCharacters(t.get(), &fonts, nullptr, ar), 3);
  EXPECT_EQ(dictionary.GetSwfId(a), 2);
  EXPECT_FALSE(dictionary.IsWritten(c));
  // Without the font pass a text takes no id.
  CSwfCharacterDictionary bare(&lib);
  bare.SetNextId(2);
  Archive none;
  EXPECT_EQ(bare.WriteCharacters(t.get(), nullptr, nullptr, none), 2);
  EXPECT_EQ(bare.GetSwfId(a), 0);
}

}  // namespace
}  // namespace morva
