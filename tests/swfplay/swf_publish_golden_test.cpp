// A small movie holding one of every kind the writer makes, pinned byte for
// byte: its length and SHA-256, and its tag sequence as a table, so a change
// anywhere in the writer shows, and the table tells which tag moved. The
// picture and glyph bytes come from the installed JPEG library and fonts, so
// the pins hold for the build machine's versions (Debian 12).
#include <gtest/gtest.h>

#include <QByteArray>
#include <QCryptographicHash>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "model/button_character.h"
#include "model/layer.h"
#include "model/movie.h"
#include "model/shape_character.h"
#include "model/sound_character.h"
#include "model/sprite_character.h"
#include "model/swf_movie_writer.h"
#include "model/text_character.h"
#include "model/timeline.h"
#include "platform/file_util.h"
#include "support/temp_folder.h"
#include "swfplay/swf_reader.h"
#include "tests/swfplay/publish_check.h"
#include "tools/mrvtool/sample_movie.h"

namespace morva {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

CLayer& AddLayer(CTimeline& t, int32_t id, const char* name) {
  auto layer = std::make_unique<CLayer>();
  layer->SetCharacterId(id);
  layer->SetName(name);
  CLayer& added = *layer;
  t.InsertLayer(std::move(layer));
  return added;
}

// Scene 1 (8 frames, labels "start" and "mid"): a masked picture tweened
// across, turning and fading; a text held; a button shown in frame 0 only,
// whose UP state is the picture and whose action goes to "mid"; a sprite of
// two frames holding the shape tweened, shown in frames 2 to 5; a sound started at frame 0; a stop at the last frame.
// Scene 2 (4 frames, label "two"): the shape grows from frame 0 to 3.
void FillGolden(CMovie& movie, const std::string& mp3) {
  auto& lib = movie.character_library();
  const int32_t picture = lib.Add(sample::Image("pic", 12, 8, 1, true));

  const LogFont lf = sample::GothicFont(16);
  const int32_t textId = lib.Add(sample::Text("text", lf, RGB(200, 0, 0), "Hi"));
  const int32_t shapeId = lib.Add(sample::Glyph("shape", lf, 'A'));

  const int32_t button = lib.Add(std::make_unique<CButtonCharacter>(lib));
  auto* b = static_cast<CButtonCharacter*>(lib.FindById(button));
  b->SetName("button");
  const CFrameXForm origin = sample::At(0, 0);
  AddLayer(*b->GetTimeline(), picture, "up").AddKeyFrame(&origin, 0, kNoGuideParam);
  CLayer& press = AddLayer(*b->GetTimeline(), -1, "press");
  press.AddKeyFrame(nullptr, 0, kNoGuideParam);
  ASSERT_TRUE(press.GetKeyActions(0)->InsertGotoLabel(0, "mid"));

  const int32_t sprite = lib.Add(std::make_unique<CSpriteCharacter>(lib));
  auto* s = static_cast<CSpriteCharacter*>(lib.FindById(sprite));
  s->SetName("sprite");
  CLayer& spin = AddLayer(*s->GetTimeline(), shapeId, "spin");
  const CFrameXForm s0 = sample::At(0, 0);
  const CFrameXForm s1 = sample::At(10, 0, 45.0f);
  spin.AddKeyFrame(&s0, 0, kNoGuideParam);
  spin.AddKeyFrame(&s1, 1, kNoGuideParam);
  s->GetTimeline()->AddLabel("turn", 1);

  auto sound = std::make_unique<CSoundCharacter>();
  ASSERT_TRUE(sound->AttachFile(mp3));
  const int32_t soundId = lib.Add(std::move(sound));

  CTimeline& one = *movie.GetScene(0);
  one.SetName("Scene 1");
  one.AddLabel("start", 0);
  one.AddLabel("mid", 3);
  CLayer& stop = AddLayer(one, -1, "actions");
  stop.AddKeyFrame(nullptr, 7, kNoGuideParam);
  ASSERT_TRUE(stop.GetKeyActions(7)->InsertStop(0));
  AddLayer(one, soundId, "sound").AddKeyFrame(nullptr, 0, kNoGuideParam);
  CLayer& tween = AddLayer(one, picture, "tween");
  CFrameXForm t0 = sample::At(40, 40);
  CFrameXForm t1 = sample::At(400, 300, 90.0f);
  t1.scaleX = 1500;
  t1.alpha = 96;
  tween.AddKeyFrame(&t0, 0, kNoGuideParam);
  tween.AddKeyFrame(&t1, 7, kNoGuideParam);
  const CFrameXForm at1 = sample::At(100, 200);
  CLayer& held = AddLayer(one, textId, "text");
  held.AddKeyFrame(&at1, 0, kNoGuideParam);
  held.AddKeyFrame(&at1, 7, kNoGuideParam);
  const CFrameXForm at2 = sample::At(300, 100);
  AddLayer(one, button, "b1").AddKeyFrame(&at2, 0, kNoGuideParam);
  const CFrameXForm at3 = sample::At(450, 250);
  CLayer& sp = AddLayer(one, sprite, "s1");
  sp.AddKeyFrame(&at3, 2, kNoGuideParam);
  sp.AddKeyFrame(&at3, 5, kNoGuideParam);

  CTimeline& two = *movie.InsertScene();
  two.SetName("Scene 2");
  two.AddLabel("two", 0);
  CLayer& grow = AddLayer(two, shapeId, "grow");
  const CFrameXForm g0 = sample::At(200, 200);
  CFrameXForm g1 = sample::At(200, 200);
  g1.scaleX = 3000;
  g1.scaleY = 3000;
  grow.AddKeyFrame(&g0, 0, kNoGuideParam);
  grow.AddKeyFrame(&g1, 3, kNoGuideParam);
}

// The golden movie: its tags (code, body length, name; the tags of the
// sprite indented under it), its length and its SHA-256.
constexpr const char* kGoldenTags = R"(
 9      3 SetBackgroundColor
48     83 DefineFont2
14   1158 DefineSound
35    750 DefineBitsJPEG3
 2     45 DefineShape
11     28 DefineText
34     53 DefineButton2
 2     55 DefineShape
39     68 DefineSprite
    26     28 PlaceObject2
     1      0 ShowFrame
    43      5 FrameLabel
    26     17 PlaceObject2
     1      0 ShowFrame
43      6 FrameLabel
15      3 StartSound
26     30 PlaceObject2
26     31 PlaceObject2
26     34 PlaceObject2
 1      0 ShowFrame
26     29 PlaceObject2
28      2 RemoveObject2
 1      0 ShowFrame
26     29 PlaceObject2
26     34 PlaceObject2
 1      0 ShowFrame
43      4 FrameLabel
26     29 PlaceObject2
 1      0 ShowFrame
26     29 PlaceObject2
 1      0 ShowFrame
26     29 PlaceObject2
 1      0 ShowFrame
26     29 PlaceObject2
28      2 RemoveObject2
 1      0 ShowFrame
12      2 DoAction
26     29 PlaceObject2
 1      0 ShowFrame
28      2 RemoveObject2
28      2 RemoveObject2
43      4 FrameLabel
26     31 PlaceObject2
 1      0 ShowFrame
26     18 PlaceObject2
 1      0 ShowFrame
26     18 PlaceObject2
 1      0 ShowFrame
26     18 PlaceObject2
 1      0 ShowFrame
)" + 1;
constexpr size_t kGoldenLength = 2842;
constexpr const char* kGoldenSha256 = "d18ae0f2effdc11fe4c4ada2b614ef4e24ec420d65198d0df61a809d2daeb2e5";

TEST(SwfPublishGolden, SmallMovieMatchesByteForByte) {
  testing::TempFolder temp{"golden"};
  ASSERT_FALSE(temp.path.empty());
  CSoundCharacter::SetWorkFolder(temp.path.string());
  Bytes bytes;
  {
    const fs::path mp3 = temp.path / "tone.mp3";
    fs::copy_file(std::string(MORVA_TEST_DATA_DIR) + "/mp3/tone_11025_16k_mono.mp3", mp3);
    CMovie movie;
    FillGolden(movie, mp3.string());
    if (HasFatalFailure()) return;
    SwfNullProgress progress;
    ASSERT_TRUE(BuildSwfMovie(movie, {movie.GetScene(0), movie.GetScene(1)}, SwfMovieOptions{}, progress, bytes));
  }
  CSoundCharacter::SetWorkFolder("");

  const swfplay::SwfFile file = swfplay::ReadSwfFile(bytes);
  const std::string table = swftest::TagTable(file.tags);
  const QByteArray sha = QCryptographicHash::hash(
      QByteArrayView(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size())),
      QCryptographicHash::Sha256);
  const std::string hex = sha.toHex().toStdString();

  EXPECT_EQ(file.header.frame_count, 12);
  EXPECT_EQ(table, kGoldenTags);
  EXPECT_EQ(bytes.size(), kGoldenLength);
  EXPECT_EQ(hex, kGoldenSha256);
  if (table != kGoldenTags || bytes.size() != kGoldenLength || hex != kGoldenSha256) {
    const std::string path = swftest::TestOutputFile("publish_golden.swf");
    WriteFileAtomically(path, bytes);
    ADD_FAILURE() << "the movie differs from the pinned one; written to " << path;
  }
}

}  // namespace
}  // namespace morva
