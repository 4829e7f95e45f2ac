// Screen-saver files as the output command writes them: stub, movie, texts
// and trailer as one executable; the failures and the cancel that write
// nothing; the start of the show; the stored options.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "model/movie.h"
#include "model/swf_movie_writer.h"
#include "output_fakes.h"
#include "platform/cp932.h"
#include "platform/file_util.h"
#include "platform/process.h"
#include "platform/profile.h"
#include "swf/projector_trailer.h"
#include "swf/screen_saver_output.h"

namespace morva {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

struct TempFolder {
  fs::path path;
  TempFolder() {
    std::string base = (fs::temp_directory_path() / "saver-out-XXXXXX").string();
    if (mkdtemp(base.data()) != nullptr) path = base;
  }
  ~TempFolder() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
};

std::string Sjis(const char* utf8) { return Utf8ToCp932(utf8).value(); }

struct ScreenSaverOutput : ::testing::Test {
  TempFolder folder;
  CMovie movie;
  SwfNullProgress progress;
  ScreenSaverTrailer trailer;

  void SetUp() override {
    trailer.EnableKeyborad = 1;
    trailer.EnableMouse = 1;
    trailer.HideOutside = 0;
    trailer.Zoom = 0;
    trailer.Background = 0x00123456;
    trailer.author = Sjis("作者");
    trailer.comment = Sjis("コメント");
  }
  std::vector<CTimeline*> Scenes() { return {movie.GetScene(0)}; }
  void WriteStub(const Bytes& bytes) {
    std::ofstream(folder.path / kScreenSaverStubName, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  ScreenSaverWriteResult Write(const fs::path& out, SwfProgress& p, std::string* error,
                               const SwfMovieOptions& options = {}) {
    return WriteScreenSaver(out.string(), movie, Scenes(), options, trailer, p, error, folder.path.string());
  }
};

TEST_F(ScreenSaverOutput, WritesStubMovieTextsAndTrailerAsAnExecutable) {
  const Bytes stub(2048, 0xA5);  // a multiple of the old copy block
  WriteStub(stub);
  const fs::path out = folder.path / "my saver.scr";
  SwfMovieOptions options;
  options.protect = true;
  options.jpegQuality = 30;
  std::string error;
  ASSERT_EQ(Write(out, progress, &error, options), ScreenSaverWriteResult::kWritten) << error;

  Bytes swf;
  ASSERT_TRUE(BuildSwfMovie(movie, Scenes(), options, progress, swf));
  const Bytes file = ReadWholeFile(out.string());
  EXPECT_EQ(file, JoinScreenSaver(stub, swf, trailer));

  // Read back from the end as the saver does.
  ASSERT_GT(file.size(), kScreenSaverTrailerSize);
  const ScreenSaverTrailer back = DecodeScreenSaverTrailer(
      std::span<const uint8_t>(file).subspan(file.size() - kScreenSaverTrailerSize));
  EXPECT_EQ(back.SwfLength, swf.size());
  EXPECT_EQ(back.TextLength, trailer.author.size() + trailer.comment.size() + 2);
  EXPECT_EQ(back.EnableKeyborad, 1u);
  EXPECT_EQ(back.HideOutside, 0u);
  EXPECT_EQ(back.Background, 0x00123456u);
  const size_t texts_at = file.size() - kScreenSaverTrailerSize - back.TextLength;
  std::string author, comment;
  SplitScreenSaverTextBlock(std::span<const uint8_t>(file).subspan(texts_at, back.TextLength), author, comment);
  EXPECT_EQ(author, trailer.author);
  EXPECT_EQ(comment, trailer.comment);
  EXPECT_TRUE(std::equal(swf.begin(), swf.end(), file.begin() + static_cast<std::ptrdiff_t>(stub.size())));

  struct stat st {};
  ASSERT_EQ(::stat(out.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0100, 0100u);
  EXPECT_EQ(st.st_mode & 0111, (st.st_mode & 0444) >> 2) << std::oct << st.st_mode;
}

TEST_F(ScreenSaverOutput, JoinSaysItIsOneStep) {
  WriteStub({1, 2, 3});
  testing::RecordingProgress recording;
  ASSERT_EQ(Write(folder.path / "out.scr", recording, nullptr), ScreenSaverWriteResult::kWritten);
  const std::vector<std::string> join(recording.log.end() - 4, recording.log.end());
  EXPECT_EQ(join, (std::vector<std::string>{std::string("message:") + kMsgScreenSaverJoining,
                                            std::string("detail:") + kMsgJoinInOneStep, "position:0", "position:100"}));
}

TEST_F(ScreenSaverOutput, FailuresWriteNothing) {
  struct Case {
    const char* name;
    bool stub;
    size_t comment_size;
    const char* subfolder;
    const char* message;
  };
  const Case cases[] = {
      {"no stub beside the program", false, 0, nullptr, kMsgScreenSaverStubUnreadable},
      {"texts beyond TextLength", true, 65534, nullptr, kMsgScreenSaverTextTooLong},
      {"missing folder", true, 0, "missing", kMsgScreenSaverNotWritable},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(folder.path / kScreenSaverStubName);
    if (c.stub) WriteStub({1, 2, 3});
    trailer.comment = std::string(c.comment_size, 'c');
    const fs::path out = c.subfolder ? folder.path / c.subfolder / "out.scr" : folder.path / "out.scr";
    std::string error;
    EXPECT_EQ(Write(out, progress, &error), ScreenSaverWriteResult::kFailed);
    EXPECT_EQ(error, c.message);
    EXPECT_FALSE(fs::exists(out));
  }
}

TEST_F(ScreenSaverOutput, CancelWritesNothingAndKeepsAnOldFile) {
  WriteStub({1, 2, 3});
  struct CancelAt : SwfProgress {
    bool at_join;
    bool joining = false;
    explicit CancelAt(bool join) : at_join(join) {}
    void SetMessage(const std::string& m) override { joining = m == kMsgScreenSaverJoining; }
    void SetPosition(int) override {}
    bool IsCancelled() override { return !at_join || joining; }
  };
  for (bool at_join : {false, true}) {
    SCOPED_TRACE(at_join ? "while joining" : "while building");
    const fs::path fresh = folder.path / "new.scr";
    CancelAt cancel(at_join);
    EXPECT_EQ(Write(fresh, cancel, nullptr), ScreenSaverWriteResult::kCancelled);
    EXPECT_FALSE(fs::exists(fresh));

    const fs::path old = folder.path / "old.scr";
    std::ofstream(old) << "old";
    EXPECT_EQ(Write(old, cancel, nullptr), ScreenSaverWriteResult::kCancelled);
    EXPECT_EQ(fs::file_size(old), 3u);
  }
}

TEST(ScreenSaverStart, AsksTheLauncherForTheShowSwitch) {
  testing::RecordingLauncher launcher;
  IProcessLauncher* before = SetProcessLauncher(&launcher);
  std::string error;
  EXPECT_TRUE(StartScreenSaver("/home/me/my saver.scr", &error));
  launcher.succeed = false;
  EXPECT_FALSE(StartScreenSaver("/x.scr", &error));
  SetProcessLauncher(before);
  ASSERT_EQ(launcher.started.size(), 2u);
  EXPECT_EQ(launcher.started[0], (std::vector<std::string>{"/home/me/my saver.scr", "/s"}));
}

TEST(ScreenSaverSettings, DefaultsAndRoundTripWithTheSharedAuthorSection) {
  MemoryProfile profile;
  ScreenSaverTrailer loaded;
  loaded.Zoom = 0;
  loaded.author = "x";
  LoadScreenSaverOptions(profile, loaded);
  EXPECT_EQ(loaded.EnableKeyborad, 0u);
  EXPECT_EQ(loaded.EnableMouse, 0u);
  EXPECT_EQ(loaded.HideOutside, 1u);
  EXPECT_EQ(loaded.Zoom, 1u);
  EXPECT_EQ(loaded.Background, 0u);
  EXPECT_EQ(loaded.author, "");

  ScreenSaverTrailer t;
  t.EnableKeyborad = 1;
  t.EnableMouse = 1;
  t.HideOutside = 0;
  t.Zoom = 0;
  t.Background = 0x00ABCDEF;
  t.author = Sjis("山田");
  t.comment = Sjis("説明");
  SaveScreenSaverOptions(profile, t);
  EXPECT_EQ(profile.GetInt("Settings\\ScreenSaver", "EnableKeyborad", 0), 1);
  EXPECT_EQ(profile.GetInt("Settings\\ScreenSaver", "Background", 0), 0x00ABCDEF);
  EXPECT_EQ(profile.GetString("Settings\\AutherCopyright", "AutherName"), "山田");
  EXPECT_EQ(profile.GetString("Settings\\AutherCopyright", "AutherComment"), "説明");
  ScreenSaverTrailer back;
  LoadScreenSaverOptions(profile, back);
  EXPECT_EQ(EncodeScreenSaverTrailer(back), EncodeScreenSaverTrailer(t));
  EXPECT_EQ(back.author, t.author);
  EXPECT_EQ(back.comment, t.comment);
}

}  // namespace
}  // namespace morva
