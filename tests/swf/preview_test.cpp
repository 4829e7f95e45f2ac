#include "swf/preview.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "model/button_character.h"
#include "model/movie.h"
#include "model/sprite_character.h"
#include "platform/file_util.h"
#include "swf/output_fakes.h"

namespace morva {
namespace {

namespace fs = std::filesystem;
using testing::FakePublishUi;
using testing::RecordingLauncher;

class PreviewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("morva-preview-" + std::to_string(getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  PreviewEnvironment Env() {
    return PreviewEnvironment{ui, launcher, "/opt/morva bin", PreviewMoviePath(dir_.string())};
  }
  fs::path dir_;
  FakePublishUi ui;
  RecordingLauncher launcher;
  CMovie movie;
};

TEST_F(PreviewTest, WritesTheTemporaryMovieAndStartsThePlayerOnIt) {
  const PreviewEnvironment env = Env();
  EXPECT_EQ(env.previewPath, (dir_ / "temp" / "flashmovie.swf").string());
  EXPECT_EQ(PreviewAllScenes(movie, env), SwfWriteResult::kWritten);
  const auto swf = ReadWholeFile(env.previewPath);
  ASSERT_GT(swf.size(), 8u);
  EXPECT_EQ(swf[3], 5);
  ASSERT_EQ(launcher.started.size(), 1u);
  EXPECT_EQ(launcher.started[0], (std::vector<std::string>{"/opt/morva bin/MorvaSAPlayer", env.previewPath}));
  EXPECT_EQ(ui.progress_count, 1);
  EXPECT_TRUE(ui.messages.empty());
}

TEST_F(PreviewTest, MissingPlayerGivesTheSetupMessage) {
  launcher.succeed = false;
  EXPECT_EQ(PreviewScene(movie, Env()), SwfWriteResult::kWritten);
  EXPECT_EQ(ui.messages, (std::vector<std::string>{
                             "Morva SA Flash Playerの起動に失敗しました。\nアプリケーションが正しくセットアップされていません。"}));
}

TEST_F(PreviewTest, RealLauncherReportsAMissingPlayer) {
  PosixProcessLauncher real;
  EXPECT_FALSE(StartPlayer("/tmp/x.swf", ui, real, dir_.string()));
  EXPECT_EQ(ui.messages, (std::vector<std::string>{kMsgPlayerStartFailed}));
}

TEST_F(PreviewTest, CancelledPreviewStartsNothing) {
  ui.cancel_progress = true;
  const PreviewEnvironment env = Env();
  EXPECT_EQ(PreviewScene(movie, env), SwfWriteResult::kCancelled);
  EXPECT_FALSE(FileExists(env.previewPath));
  EXPECT_TRUE(launcher.started.empty());
  EXPECT_TRUE(ui.messages.empty());
}

TEST_F(PreviewTest, CharacterPreviewsFollowTheEditTarget) {
  CCharacterLibrary& lib = movie.character_library();
  const int32_t button = lib.Add(std::make_unique<CButtonCharacter>(lib));
  const int32_t sprite = lib.Add(std::make_unique<CSpriteCharacter>(lib));
  CTimeline* buttonTimeline = static_cast<CButtonCharacter*>(lib.FindById(button))->GetTimeline();
  CTimeline* spriteTimeline = static_cast<CSpriteCharacter*>(lib.FindById(sprite))->GetTimeline();
  CTimeline* scene = movie.GetScene(0);
  const PreviewEnvironment env = Env();

  // A scene has no owning character: the character commands do nothing.
  EXPECT_EQ(OnButtonPreview(movie, *scene, env), std::nullopt);
  EXPECT_EQ(OnSpritePreview(movie, *scene, env), std::nullopt);
  // The wrong kind of character does nothing either.
  EXPECT_EQ(OnButtonPreview(movie, *spriteTimeline, env), std::nullopt);
  EXPECT_EQ(OnSpritePreview(movie, *buttonTimeline, env), std::nullopt);
  EXPECT_TRUE(launcher.started.empty());

  EXPECT_EQ(OnEditTargetPreview(movie, *scene, env), SwfWriteResult::kWritten);
  EXPECT_EQ(OnEditTargetPreview(movie, *buttonTimeline, env), SwfWriteResult::kWritten);
  EXPECT_EQ(OnEditTargetPreview(movie, *spriteTimeline, env), SwfWriteResult::kWritten);
  EXPECT_EQ(launcher.started.size(), 3u);
  // The previews leave the document as it was.
  EXPECT_EQ(movie.GetSceneCount(), 1);
  EXPECT_EQ(lib.GetCount(), 2);
}

}  // namespace
}  // namespace morva
