#include "swf/publish_options.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "model/movie.h"
#include "platform/file_util.h"
#include "platform/profile.h"
#include "swf/output_fakes.h"

namespace morva {
namespace {

namespace fs = std::filesystem;
using testing::FakePublishUi;
using testing::RecordingLauncher;

TEST(SwfPublishOptions, ConstructionValues) {
  const SwfPublishOptions o;
  EXPECT_EQ(o.sceneChoice, 0);
  EXPECT_EQ(o.protect, 1);
  EXPECT_EQ(o.jpegQuality, 60);
  EXPECT_EQ(o.versionIndex, 1);
  EXPECT_EQ(o.createHtml, 1);
  EXPECT_EQ(o.play, 1);
  EXPECT_EQ(o.menu, 1);
  EXPECT_EQ(o.loop, 1);
  EXPECT_EQ(o.htmlQuality, 4);
  EXPECT_EQ(o.windowMode, 0);
  EXPECT_TRUE(o.outputPath.empty());
}

TEST(SwfPublishOptions, LoadFromAnEmptyProfileGivesTheDefaultsAndResetsSceneAndPath) {
  MemoryProfile profile;
  SwfPublishOptions o;
  o.sceneChoice = 1;
  o.protect = 0;
  o.jpegQuality = 5;
  o.versionIndex = 3;
  o.windowMode = 2;
  o.outputPath = "/tmp/x.swf";
  LoadSwfPublishOptions(profile, o);
  SwfPublishOptions expected;
  expected.versionIndex = 3;  // not stored: kept as it was
  EXPECT_EQ(o.sceneChoice, 0);
  EXPECT_EQ(o.protect, expected.protect);
  EXPECT_EQ(o.jpegQuality, expected.jpegQuality);
  EXPECT_EQ(o.versionIndex, 3);
  EXPECT_EQ(o.windowMode, expected.windowMode);
  EXPECT_TRUE(o.outputPath.empty());
  EXPECT_EQ(profile.size(), 0u);
}

TEST(SwfPublishOptions, SaveWritesTheEightValuesByTheirNamesAndLoadReadsThemBack) {
  MemoryProfile profile;
  SwfPublishOptions o;
  o.sceneChoice = 1;
  o.protect = 0;
  o.jpegQuality = 33;
  o.versionIndex = 3;
  o.createHtml = 0;
  o.play = 0;
  o.menu = 0;
  o.loop = 0;
  o.htmlQuality = 5;
  o.windowMode = 2;
  o.outputPath = "/tmp/m.swf";
  SaveSwfPublishOptions(profile, o);

  const struct {
    const char* name;
    int32_t value;
  } stored[] = {{"SWFProtect", 0},    {"SWFJpegQuality", 33}, {"SaveHTML", 0},    {"HTMLPlayParam", 0},
                {"HTMLMenuParam", 0}, {"HTMLLoopParam", 0},   {"HTMLQuality", 5}, {"HTMLWMode", 2}};
  EXPECT_EQ(profile.size(), 8u);
  for (const auto& s : stored) {
    EXPECT_EQ(profile.GetInt("Settings\\PublishSWF", s.name, -99), s.value) << s.name;
  }

  SwfPublishOptions back;
  LoadSwfPublishOptions(profile, back);
  EXPECT_EQ(back.sceneChoice, 0);
  EXPECT_EQ(back.protect, 0);
  EXPECT_EQ(back.jpegQuality, 33);
  EXPECT_EQ(back.versionIndex, 1);
  EXPECT_EQ(back.createHtml, 0);
  EXPECT_EQ(back.play, 0);
  EXPECT_EQ(back.menu, 0);
  EXPECT_EQ(back.loop, 0);
  EXPECT_EQ(back.htmlQuality, 5);
  EXPECT_EQ(back.windowMode, 2);
  EXPECT_TRUE(back.outputPath.empty());
}

class PublishTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("morva-publish-" + std::to_string(getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string Dir() const { return dir_.string(); }
  fs::path dir_;
};

TEST_F(PublishTest, OutputPathRule) {
  const std::string d = Dir();
  const struct {
    const char* name;
    std::string text;
    OutputPathProblem problem;
    std::string path;
  } cases[] = {
      {"empty", "", OutputPathProblem::kEmpty, ""},
      {"blanks only", "  \t ", OutputPathProblem::kEmpty, ""},
      {"no folder", "movie.swf", OutputPathProblem::kNoFolder, ""},
      {"missing folder", d + "/nothere/movie.swf", OutputPathProblem::kMissingFolder, ""},
      {"extension appended", "  " + d + "/movie ", OutputPathProblem::kNone, d + "/movie.swf"},
      {"upper-case extension kept", d + "/movie.SWF", OutputPathProblem::kNone, d + "/movie.SWF"},
      {"other extension", d + "/movie.swf.bak", OutputPathProblem::kNone, d + "/movie.swf.bak.swf"},
      {"root folder", "/movie", OutputPathProblem::kNone, "/movie.swf"},
      {"long path kept whole", d + "/" + std::string(300, 'a') + ".swf", OutputPathProblem::kNone,
       d + "/" + std::string(300, 'a') + ".swf"},
  };
  for (const auto& c : cases) {
    const OutputPathCheck r = CheckOutputPath(c.text, ".swf");
    EXPECT_EQ(r.problem, c.problem) << c.name;
    EXPECT_EQ(r.path, c.path) << c.name;
  }
  EXPECT_EQ(OutputPathMessage(OutputPathProblem::kEmpty, kOutputWhatSwf), "SWFファイルの保存先を指定ください。");
  EXPECT_EQ(OutputPathMessage(OutputPathProblem::kNoFolder, kOutputWhatSwf), "SWFファイルの保存先が正しくありません。");
  EXPECT_EQ(OutputPathMessage(OutputPathProblem::kMissingFolder, kOutputWhatSwf),
            "SWFファイルの保存先が正しくありません。または、保存先のフォルダが存在しません。");
  EXPECT_EQ(OverwriteQuestion(kOverwriteWhatSwf, "/a/b.swf"), "出力先 /a/b.swf は既に存在します。\n上書きしますか?");
  EXPECT_EQ(HtmlPathOf("/a/movie.swf"), "/a/movie.html");
  EXPECT_EQ(HtmlPathOf("/a/movie.SWF"), "/a/movie.html");
}

TEST_F(PublishTest, CancelledDialogStoresAndWritesNothing) {
  CMovie movie;
  MemoryProfile profile;
  FakePublishUi ui;
  RecordingLauncher launcher;
  SwfPublishOptions options;
  EXPECT_EQ(OnFlashMovieOutput(options, movie, ui, profile, launcher, "/opt/m"), PublishResult::kDialogCancelled);
  EXPECT_EQ(profile.size(), 0u);
  EXPECT_EQ(ui.progress_count, 0);
}

TEST_F(PublishTest, WritesMovieAndPageThenOpensThePage) {
  CMovie movie;
  MemoryProfile profile;
  FakePublishUi ui;
  RecordingLauncher launcher;
  ui.dialog_result = std::make_unique<SwfPublishOptions>();
  ui.dialog_result->outputPath = Dir() + "/movie.swf";
  ui.dialog_result->versionIndex = 3;  // "7.0" is shown only
  ui.answers = {true};
  SwfPublishOptions options;
  EXPECT_EQ(OnFlashMovieOutput(options, movie, ui, profile, launcher, "/opt/m"), PublishResult::kPublished);
  EXPECT_EQ(options.outputPath, Dir() + "/movie.swf");
  EXPECT_EQ(profile.size(), 8u);
  const auto swf = ReadWholeFile(Dir() + "/movie.swf");
  ASSERT_GT(swf.size(), 8u);
  EXPECT_EQ(swf[0], 'F');
  EXPECT_EQ(swf[3], 5);
  EXPECT_TRUE(FileExists(Dir() + "/movie.html"));
  EXPECT_EQ(ui.questions, (std::vector<std::string>{kMsgPublishDoneWithHtml}));
  EXPECT_EQ(ui.opened, (std::vector<std::string>{Dir() + "/movie.html"}));
  EXPECT_TRUE(launcher.started.empty());
  EXPECT_TRUE(ui.messages.empty());
}

TEST_F(PublishTest, WithoutPageYesStartsThePlayerOnTheMovie) {
  CMovie movie;
  MemoryProfile profile;
  FakePublishUi ui;
  RecordingLauncher launcher;
  ui.dialog_result = std::make_unique<SwfPublishOptions>();
  ui.dialog_result->outputPath = Dir() + "/my movie.swf";
  ui.dialog_result->createHtml = 0;
  ui.answers = {true};
  SwfPublishOptions options;
  EXPECT_EQ(OnFlashMovieOutput(options, movie, ui, profile, launcher, "/opt/m"), PublishResult::kPublished);
  EXPECT_FALSE(FileExists(Dir() + "/my movie.html"));
  EXPECT_EQ(ui.questions, (std::vector<std::string>{kMsgPublishDone}));
  ASSERT_EQ(launcher.started.size(), 1u);
  EXPECT_EQ(launcher.started[0], (std::vector<std::string>{"/opt/m/MorvaSAPlayer", Dir() + "/my movie.swf"}));
}

TEST_F(PublishTest, CancelledWriteLeavesNoFilesAndAsksNothing) {
  CMovie movie;
  MemoryProfile profile;
  FakePublishUi ui;
  ui.cancel_progress = true;
  RecordingLauncher launcher;
  ui.dialog_result = std::make_unique<SwfPublishOptions>();
  ui.dialog_result->outputPath = Dir() + "/movie.swf";
  SwfPublishOptions options;
  EXPECT_EQ(OnFlashMovieOutput(options, movie, ui, profile, launcher, "/opt/m"), PublishResult::kWriteCancelled);
  EXPECT_FALSE(FileExists(Dir() + "/movie.swf"));
  EXPECT_FALSE(FileExists(Dir() + "/movie.html"));
  EXPECT_TRUE(ui.questions.empty());
  EXPECT_TRUE(ui.messages.empty());
}

TEST_F(PublishTest, PageThatCannotBeWrittenIsReported) {
  CMovie movie;
  MemoryProfile profile;
  FakePublishUi ui;
  RecordingLauncher launcher;
  // A folder in the page's place cannot be replaced by a file.
  fs::create_directories(dir_ / "movie.html");
  ui.dialog_result = std::make_unique<SwfPublishOptions>();
  ui.dialog_result->outputPath = Dir() + "/movie.swf";
  SwfPublishOptions options;
  EXPECT_EQ(OnFlashMovieOutput(options, movie, ui, profile, launcher, "/opt/m"), PublishResult::kHtmlFailed);
  EXPECT_TRUE(FileExists(Dir() + "/movie.swf"));
  EXPECT_EQ(ui.messages, (std::vector<std::string>{kMsgHtmlWriteFailed}));
  EXPECT_TRUE(ui.questions.empty());
}

}  // namespace
}  // namespace morva
