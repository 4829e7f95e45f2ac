// Whole movies from the movie writer, read back and played by the engine:
// frame counts, labels, definitions, sound starts and drawn instances; the
// file's framing bytes; progress; and cancels and failures that leave no file.
#include <gtest/gtest.h>

#include <QImage>
#include <QRect>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "model/layer.h"
#include "model/movie.h"
#include "model/sound_character.h"
#include "model/swf_movie_writer.h"
#include "model/timeline.h"
#include "platform/file_util.h"
#include "support/temp_folder.h"
#include "swf/swf_tags.h"
#include "swfplay/swf_movie.h"
#include "swfplay/swf_player.h"
#include "tools/mrvtool/sample_movie.h"

namespace morva {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;
using swfplay::SwfFrameCommand;

std::vector<CTimeline*> AllScenes(const CMovie& movie) {
  std::vector<CTimeline*> scenes;
  for (int i = 0; i < movie.GetSceneCount(); ++i) scenes.push_back(movie.GetScene(i));
  return scenes;
}

Bytes Build(const CMovie& movie, const SwfMovieOptions& options = {}) {
  SwfNullProgress progress;
  Bytes out;
  EXPECT_TRUE(BuildSwfMovie(movie, AllScenes(movie), options, progress, out));
  return out;
}

bool HasInk(const QImage& image, const QRect& box) {
  const QRgb background = image.pixel(0, 0);
  for (int y = box.top(); y <= box.bottom(); ++y) {
    for (int x = box.left(); x <= box.right(); ++x) {
      if (image.pixel(x, y) != background) return true;
    }
  }
  return false;
}

// The full sample (pictures, tweens, guide, labels, two scenes, button,
// sprite, package, text, shape) with a sound started at frame 0.
TEST(SwfPublish, EveryCharacterKindReadsBackAndPlays) {
  testing::TempFolder temp{"publish"};
  ASSERT_FALSE(temp.path.empty());
  CSoundCharacter::SetWorkFolder(temp.path.string());
  {
    CMovie movie;
    sample::FillPublish(movie);
    const fs::path mp3 = temp.path / "tone.mp3";
    fs::copy_file(std::string(MORVA_TEST_DATA_DIR) + "/mp3/tone_22050_32k_mono.mp3", mp3);
    auto sound = std::make_unique<CSoundCharacter>();
    ASSERT_TRUE(sound->AttachFile(mp3.string()));
    const int32_t soundId = movie.character_library().Add(std::move(sound));
    auto layer = std::make_unique<CLayer>();
    layer->SetCharacterId(soundId);
    CLayer& soundLayer = *layer;
    movie.GetScene(0)->InsertLayer(std::move(layer));
    soundLayer.AddKeyFrame(nullptr, 0, kNoGuideParam);
    ASSERT_NE(soundLayer.GetKeySoundInfo(0), nullptr);

    const fs::path out = temp.path / "movie.swf";
    SwfNullProgress progress;
    std::string error;
    ASSERT_EQ(WriteSwfMovie(out.string(), movie, AllScenes(movie), SwfMovieOptions{}, progress, &error),
              SwfWriteResult::kWritten)
        << error;
    const Bytes bytes = ReadWholeFile(out.string());
    auto swf = swfplay::SwfMovie::Load(bytes);
    ASSERT_NE(swf, nullptr);

    int frames = 0;
    for (const CTimeline* t : AllScenes(movie)) {
      if (t->GetFrameCount() > 0 && t->GetLayerCount() > 0) frames += t->GetFrameCount();
    }
    EXPECT_EQ(swf->header().frame_count, frames);
    ASSERT_EQ(static_cast<int>(swf->root().frames.size()), frames);
    EXPECT_EQ(swf->root().FindLabel("start"), 0);
    EXPECT_EQ(swf->root().FindLabel("middle"), 5);
    EXPECT_NE(swf->FindFont(1), nullptr);  // fonts come first

    // The sound is defined and started in frame 0; the sprite keeps its
    // own label; the button has records.
    bool started = false;
    for (const SwfFrameCommand& c : swf->root().frames[0].commands) {
      if (c.kind == SwfFrameCommand::Kind::kStartSound && swf->FindSound(c.sound_id) != nullptr) started = true;
    }
    EXPECT_TRUE(started);
    bool spriteLabel = false, buttonRecords = false;
    for (int id = 1; id < 64; ++id) {
      const auto* ch = swf->FindCharacter(static_cast<uint16_t>(id));
      if (!ch) continue;
      if (const auto* s = std::get_if<swfplay::SwfSprite>(ch)) spriteLabel |= s->timeline.FindLabel("loop") == 2;
      if (const auto* b = std::get_if<swfplay::SwfButton>(ch)) buttonRecords |= !b->records.empty();
    }
    EXPECT_TRUE(spriteLabel);
    EXPECT_TRUE(buttonRecords);

    // Frame 0 drawn: the button (100, 100), the sprite's button (280, 200),
    // the text (120, 320) and the shape (480, 80) all leave ink; an empty
    // corner does not.
    swfplay::SwfPlayer player;
    ASSERT_TRUE(player.LoadMovie(bytes)) << player.error();
    player.GotoFrame(0);
    const QImage image = player.RenderImage(550, 400);
    EXPECT_TRUE(HasInk(image, QRect(95, 95, 10, 10)));
    EXPECT_TRUE(HasInk(image, QRect(275, 195, 10, 10)));
    EXPECT_TRUE(HasInk(image, QRect(90, 300, 60, 40)));
    EXPECT_TRUE(HasInk(image, QRect(470, 70, 20, 20)));
    EXPECT_FALSE(HasInk(image, QRect(500, 350, 40, 40)));
  }
  CSoundCharacter::SetWorkFolder("");
}

// The header's length is the file's, the file ends with the End tag and two
// zero bytes, Protect follows the background only when asked, and one scene
// alone gives its own frame count.
TEST(SwfPublish, FileFraming) {
  CMovie movie;
  sample::FillScenes(movie);
  for (const bool protect : {false, true}) {
    SwfMovieOptions options;
    options.protect = protect;
    const Bytes b = Build(movie, options);
    ASSERT_GT(b.size(), 40u);
    EXPECT_EQ(b[4] | b[5] << 8 | b[6] << 16 | static_cast<uint32_t>(b[7]) << 24, b.size());
    EXPECT_EQ(Bytes(b.end() - 4, b.end()), (Bytes{0, 0, 0, 0}));
    const size_t background = 8 + 9 + 4;  // header with a 9-byte RECT for 550 x 400
    EXPECT_EQ(b[background], 0x43);
    EXPECT_EQ(Bytes(b.begin() + background + 5, b.begin() + background + 7) == (Bytes{0x00, 0x06}), protect);
  }
  SwfNullProgress progress;
  Bytes one;
  ASSERT_TRUE(BuildSwfMovie(movie, {movie.GetScene(0)}, SwfMovieOptions{}, progress, one));
  EXPECT_EQ(one[8 + 9 + 2] | one[8 + 9 + 3] << 8, movie.GetScene(0)->GetFrameCount());
}

struct RecordingProgress : SwfProgress {
  std::vector<int> positions;
  int cancelAt = -1;  // cancel at this check (0-based), -1 never
  int checks = 0;
  void SetMessage(const std::string&) override {}
  void SetPosition(int p) override { positions.push_back(p); }
  bool IsCancelled() override { return checks++ == cancelAt; }
};

// Two scenes of 10 frames: 10 at the first scene's start, 55 at the
// second's, 100 at the end, never going back.
TEST(SwfPublish, ProgressSharesThePointsByFrames) {
  CMovie movie;
  auto& lib = movie.character_library();
  const int32_t pic = lib.Add(sample::Image("p", 8, 8, 1, false));
  movie.InsertScene();
  for (int s = 0; s < 2; ++s) {
    auto layer = std::make_unique<CLayer>();
    layer->SetCharacterId(pic);
    const CFrameXForm at = sample::At(20, 20);
    layer->AddKeyFrame(&at, 0, kNoGuideParam);
    layer->AddKeyFrame(&at, 9, kNoGuideParam);
    movie.GetScene(s)->InsertLayer(std::move(layer));
    ASSERT_EQ(movie.GetScene(s)->GetFrameCount(), 10);
  }
  RecordingProgress progress;
  Bytes out;
  ASSERT_TRUE(BuildSwfMovie(movie, AllScenes(movie), SwfMovieOptions{}, progress, out));
  const auto& p = progress.positions;
  ASSERT_GE(p.size(), 8u);
  EXPECT_EQ((std::vector<int>(p.begin(), p.begin() + 6)), (std::vector<int>{0, 3, 4, 5, 5, 9}));
  EXPECT_EQ(p[6], 10);
  EXPECT_NE(std::find(p.begin(), p.end(), 55), p.end());
  EXPECT_EQ(p.back(), 100);
  EXPECT_TRUE(std::is_sorted(p.begin(), p.end()));
}

// A cancel at any check, a folder that does not exist and a movie of more
// than 65535 frames all leave no file behind, and the last two say why. A
// file already there stays as it was after a cancel.
TEST(SwfPublish, CancelAndFailuresLeaveNoFile) {
  testing::TempFolder temp{"publish"};
  ASSERT_FALSE(temp.path.empty());
  CMovie movie;
  sample::FillScenes(movie);
  const std::string path = (temp.path / "out.swf").string();
  for (int at : {0, 3, 6, 12}) {
    RecordingProgress progress;
    progress.cancelAt = at;
    EXPECT_EQ(WriteSwfMovie(path, movie, AllScenes(movie), SwfMovieOptions{}, progress), SwfWriteResult::kCancelled)
        << at;
    EXPECT_FALSE(fs::exists(path)) << at;
  }
  WriteFileAtomically(path, Bytes{1, 2, 3});
  RecordingProgress late;
  late.cancelAt = 8;
  EXPECT_EQ(WriteSwfMovie(path, movie, AllScenes(movie), SwfMovieOptions{}, late), SwfWriteResult::kCancelled);
  EXPECT_EQ(ReadWholeFile(path), (Bytes{1, 2, 3}));

  SwfNullProgress progress;
  std::string error;
  const std::string missing = (temp.path / "none" / "out.swf").string();
  EXPECT_EQ(WriteSwfMovie(missing, movie, AllScenes(movie), SwfMovieOptions{}, progress, &error),
            SwfWriteResult::kFailed);
  EXPECT_EQ(error, kMsgSwfWriteFailed);
  EXPECT_FALSE(fs::exists(missing));

  auto layer = std::make_unique<CLayer>();
  layer->SetCharacterId(-1);
  CLayer& actions = *layer;
  movie.GetScene(0)->InsertLayer(std::move(layer));
  actions.AddKeyFrame(nullptr, 70000, kNoGuideParam);
  const std::string longMovie = (temp.path / "long.swf").string();
  error.clear();
  EXPECT_EQ(WriteSwfMovie(longMovie, movie, AllScenes(movie), SwfMovieOptions{}, progress, &error),
            SwfWriteResult::kFailed);
  EXPECT_EQ(error, kMsgSwfTooManyFrames);
  EXPECT_FALSE(fs::exists(longMovie));
}

}  // namespace
}  // namespace morva
