// Projector files: the trailer's bytes, joining and reading back, damaged
// and cut files, the written file (stub, movie, texts, execute bits), the
// failures that write nothing, and the stub program run on what we wrote.
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "model/movie.h"
#include "model/swf_movie_writer.h"
#include "output_fakes.h"
#include "platform/byte_io.h"
#include "platform/cp932.h"
#include "platform/damaged_error.h"
#include "platform/file_util.h"
#include "platform/profile.h"
#include "support/temp_folder.h"
#include "swf/projector_output.h"
#include "swfplay/script_assembler.h"
#include "swfplay/swf_fixture_writer.h"

extern char** environ;

namespace morva {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

std::string Sjis(const char* utf8) { return Utf8ToCp932(utf8).value(); }

// A trailer whose every option differs from its default and from the others.
ProjectorTrailer Distinct() {
  ProjectorTrailer t;
  t.WndState = 2;
  t.ShowTitleBar = 0;
  t.ShowSystemMenu = 0;
  t.ShowMaximizeBox = 0;
  t.ShowMinimizeBox = 0;
  t.ResizableWindow = 0;
  t.ShowTaskbarIcon = 0;
  t.FullscreenOnMaximixed = 1;
  t.ContextMenu = 3;
  t.UseHelpFile = 1;
  t.DragWndOnClient = 1;
  t.HideMouse = 0;
  t.ExitFullscrWithEscKey = 1;
  t.HideOutside = 0;
  t.MiniMovieMargin = 70;
  t.BkgColor = 0x00123456;
  t.MovieAlign = 8;
  t.FitToWindowSize = 0;
  t.WindowAlign = 3;
  t.WindowSizeX = 640;
  t.WindowSizeY = -1;
  t.WindowSizeUnitX = 1;
  t.WindowSizeUnitY = 0;
  return t;
}

// A small SWF header; the reader only looks at the framing.
Bytes FakeSwf(size_t size) {
  Bytes swf(size, 0x5A);
  swf[0] = 'F';
  swf[1] = 'W';
  swf[2] = 'S';
  swf[3] = 5;
  ByteWriter w;
  w.WriteU32(static_cast<uint32_t>(size));
  std::copy(w.bytes().begin(), w.bytes().end(), swf.begin() + 4);
  return swf;
}

TEST(ProjectorTrailer, GoldenBytes) {
  const auto bytes = EncodeProjectorTrailer(Distinct(), 0x01020304, 0x0A0B);
  const Bytes expected = {
      'M',  'R',  'K',  'Z',  0x04, 0x03, 0x02, 0x01, 0x0B, 0x0A, 0x00, 0x00,  //
      2,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,     // 12 WndState, 16, 20
      0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,     // 24, 28, 32
      0,    0,    0,    0,    1,    0,    0,    0,    3,    0,    0,    0,     // 36, 40, 44 ContextMenu
      1,    0,    0,    0,    0,    0,    0,    0,    1,    0,    0,    0,     // 48, 52 reserved, 56
      0,    0,    0,    0,    1,    0,    0,    0,    0,    0,    0,    0,     // 60, 64, 68
      70,   0,    0,    0,    0x56, 0x34, 0x12, 0x00, 8,    0,    0,    0,     // 72, 76 colour, 80
      0,    0,    0,    0,    3,    0,    0,    0,    0x80, 0x02, 0,    0,     // 84, 88, 92 width
      0xFF, 0xFF, 0xFF, 0xFF, 1,    0,    0,    0,    0,    0,    0,    0,     // 96 -1, 100, 104
      0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,     // references
  };
  EXPECT_EQ(Bytes(bytes.begin(), bytes.end()), expected);

  // The defaults: texts empty give TextLength 3; sizes "as the movie" are -1.
  const ProjectorTrailer defaults;
  EXPECT_EQ(ProjectorTextLength(defaults), 3u);
  const auto d = EncodeProjectorTrailer(defaults, 0, 3);
  ByteReader r(std::span<const uint8_t>(d).subspan(8));
  EXPECT_EQ(r.ReadU16(), 3);
  r.Skip(2);
  const std::vector<int32_t> options = {0, 1, 1, 1, 1, 1, 1, 0, 2, 0, 0, 0, 1, 0, 1, 20, 0x808080, 4, 1, 4, -1, -1, 0, 0};
  for (size_t i = 0; i < options.size(); ++i) EXPECT_EQ(r.ReadI32(), options[i]) << "option " << i;
}

TEST(ProjectorTrailer, JoinsAndReadsBackWithShiftJisTexts) {
  ProjectorTrailer t = Distinct();
  // "表" and "ソ" have 0x5C as their second byte; "ﾑｰﾋﾞｰ" is half-width kana.
  t.title = Sjis("表示ソフト ﾑｰﾋﾞｰ");
  t.author = Sjis("作者");
  t.comment = "";
  const Bytes stub = {0x7F, 'E', 'L', 'F', 1, 2, 3};
  const Bytes swf = FakeSwf(40);
  const Bytes joined = JoinProjector(stub, swf, t);

  const size_t texts = t.title.size() + t.author.size() + 3;
  ASSERT_EQ(joined.size(), stub.size() + swf.size() + texts + kProjectorTrailerSize);
  EXPECT_TRUE(std::equal(stub.begin(), stub.end(), joined.begin()));
  EXPECT_EQ(joined[stub.size() + swf.size() + t.title.size()], 0);
  const ProjectorContents back = ReadProjectorFile(joined);
  EXPECT_EQ(back.trailer, t);
  EXPECT_EQ(Bytes(back.movie.begin(), back.movie.end()), swf);
  EXPECT_EQ(back.movie.data(), joined.data() + stub.size());

  // With no stub at all the file still reads: the stub's length is not stored.
  EXPECT_EQ(ReadProjectorFile(JoinProjector({}, swf, t)).trailer.title, t.title);
}

TEST(ProjectorTrailer, EveryCutOfAJoinedFileIsRefused) {
  ProjectorTrailer t;
  t.title = Sjis("題名");
  t.comment = "c";
  const Bytes joined = JoinProjector(Bytes(300, 0x90), FakeSwf(64), t);
  for (size_t n = 0; n < joined.size(); ++n) {
    const Bytes cut(joined.begin(), joined.begin() + static_cast<std::ptrdiff_t>(n));
    EXPECT_THROW(ReadProjectorFile(cut), DamagedError) << "cut at " << n;
  }
}

TEST(ProjectorTrailer, DamagedTrailersAreRefused) {
  ProjectorTrailer t;
  t.author = "ab";
  const Bytes swf = FakeSwf(32);
  const Bytes good = JoinProjector(Bytes(16, 0x90), swf, t);
  const size_t trailer = good.size() - kProjectorTrailerSize;
  struct Case {
    const char* name;
    std::function<void(Bytes&)> damage;
  };
  const std::vector<Case> cases = {
      {"magic", [&](Bytes& b) { b[trailer + 3] = 'Q'; }},
      {"movie longer than the file", [&](Bytes& b) { b[trailer + 7] = 0x7F; }},
      {"movie one byte longer than the stub allows", [&](Bytes& b) { b[trailer + 4] = 32 + 16 + 1; }},
      {"text length below three", [&](Bytes& b) { b[trailer + 8] = 2; }},
      {"text length past the start", [&](Bytes& b) { b[trailer + 8] = 0xFF; b[trailer + 9] = 0xFF; }},
      {"a fourth NUL in the texts", [&](Bytes& b) { b[trailer - 3] = 0; }},
      {"the last text without its NUL", [&](Bytes& b) { b[trailer - 1] = 'x'; }},
      {"movie not a SWF", [&](Bytes& b) { b[16] = 'X'; }},
      {"SWF longer than its piece", [&](Bytes& b) { b[16 + 4] = 33; }},
  };
  EXPECT_NO_THROW(ReadProjectorFile(good));
  for (const Case& c : cases) {
    Bytes bad = good;
    c.damage(bad);
    try {
      ReadProjectorFile(bad);
      ADD_FAILURE() << c.name << " was accepted";
    } catch (const DamagedError& e) {
      EXPECT_STREQ(e.what(), kMsgProjectorDamaged) << c.name;
    }
  }
}

TEST(ProjectorTrailer, TextsMustFitSixteenBits) {
  ProjectorTrailer t;
  t.title = std::string(40000, 'a');
  t.comment = std::string(65535 - 3 - 40000, 'c');
  const Bytes fits = JoinProjector({}, FakeSwf(16), t);
  EXPECT_EQ(ReadProjectorFile(fits).trailer.comment.size(), t.comment.size());
  t.author = "x";
  try {
    JoinProjector({}, FakeSwf(16), t);
    ADD_FAILURE() << "65,536 text bytes were joined";
  } catch (const DamagedError& e) {
    EXPECT_STREQ(e.what(), kMsgProjectorTextsTooLong);
  }
}

// ----- the output command's file -----

struct ProjectorOutput : ::testing::Test {
  testing::TempFolder folder{"projector"};
  CMovie movie;
  SwfNullProgress progress;
  ProjectorTrailer trailer = Distinct();

  std::vector<CTimeline*> Scenes() { return {movie.GetScene(0)}; }
  void WriteStub(const Bytes& bytes) {
    std::ofstream(folder.path / kProjectorStubName, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  ProjectorWriteResult Write(const fs::path& out, std::string* error) {
    return WriteProjector(out.string(), movie, Scenes(), SwfMovieOptions{}, trailer, progress, error,
                          folder.path.string());
  }
};

TEST(ProjectorOptions, StoredAndReadBackWithDefaultsForMissingValues) {
  MemoryProfile profile;
  ProjectorTrailer read;
  read.title = "old title";
  LoadProjectorOptions(profile, read);
  EXPECT_EQ(read, ProjectorTrailer{});  // nothing stored: the defaults, no title

  ProjectorTrailer options;
  options.WndState = 2;
  options.ShowTitleBar = 0;
  options.ContextMenu = 3;
  options.MiniMovieMargin = 40;
  options.BkgColor = 0x123456;
  options.WindowSizeX = 75;
  options.WindowSizeUnitX = 1;
  options.title = "not stored";
  options.author = "author";
  SaveProjectorOptions(profile, options);
  EXPECT_EQ(profile.GetInt(kSectionFlashProjector, "WndState", -9), 2);
  EXPECT_EQ(profile.GetInt(kSectionFlashProjector, "BkgColor", -9), 0x123456);
  LoadProjectorOptions(profile, read);
  options.title.clear();
  EXPECT_EQ(read, options);
}

TEST_F(ProjectorOutput, WritesStubMovieTextsAndTrailerAsAnExecutable) {
  const Bytes stub(2048, 0xC3);  // a multiple of the old copy block
  WriteStub(stub);
  trailer.title = Sjis("私のムービー");
  const fs::path out = folder.path / "my projector.exe";
  std::string error;
  ASSERT_EQ(Write(out, &error), ProjectorWriteResult::kWritten) << error;

  const Bytes file = ReadWholeFile(out.string());
  EXPECT_TRUE(std::equal(stub.begin(), stub.end(), file.begin()));
  const ProjectorContents back = ReadProjectorFile(file);
  EXPECT_EQ(back.trailer, trailer);
  Bytes swf;
  ASSERT_TRUE(BuildSwfMovie(movie, Scenes(), SwfMovieOptions{}, progress, swf));
  EXPECT_EQ(Bytes(back.movie.begin(), back.movie.end()), swf);
  EXPECT_EQ(back.movie.data(), file.data() + stub.size());

  struct stat st {};
  ASSERT_EQ(::stat(out.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0100, 0100u);
  EXPECT_EQ(st.st_mode & 0111, (st.st_mode & 0444) >> 2) << std::oct << st.st_mode;
}

TEST_F(ProjectorOutput, FailuresWriteNothing) {
  const fs::path out = folder.path / "out.exe";
  std::string error;
  // No stub beside the program.
  EXPECT_EQ(Write(out, &error), ProjectorWriteResult::kFailed);
  EXPECT_EQ(error, kMsgProjectorStubUnreadable);
  EXPECT_FALSE(fs::exists(out));

  // Texts too long for the trailer.
  WriteStub({1, 2, 3});
  trailer.comment = std::string(70000, 'c');
  error.clear();
  EXPECT_EQ(Write(out, &error), ProjectorWriteResult::kFailed);
  EXPECT_EQ(error, kMsgProjectorTextsTooLong);
  EXPECT_FALSE(fs::exists(out));

  // A folder that is not there.
  trailer.comment.clear();
  error.clear();
  EXPECT_EQ(Write(folder.path / "missing" / "out.exe", &error), ProjectorWriteResult::kFailed);
  EXPECT_EQ(error, kMsgProjectorNotWritable);
}

TEST_F(ProjectorOutput, JoinSaysItIsOneStep) {
  WriteStub({1, 2, 3});
  testing::RecordingProgress recording;
  ASSERT_EQ(WriteProjector((folder.path / "out.exe").string(), movie, Scenes(), SwfMovieOptions{}, trailer, recording,
                           nullptr, folder.path.string()),
            ProjectorWriteResult::kWritten);
  const std::vector<std::string> join(recording.log.end() - 4, recording.log.end());
  EXPECT_EQ(join, (std::vector<std::string>{std::string("message:") + kMsgProjectorJoining,
                                            std::string("detail:") + kMsgJoinInOneStep, "position:0", "position:100"}));
}

TEST_F(ProjectorOutput, CancelWritesNothing) {
  WriteStub({1, 2, 3});
  struct CancelAtJoin : SwfProgress {
    bool joining = false;
    void SetMessage(const std::string& m) override { joining = m == kMsgProjectorJoining; }
    void SetPosition(int) override {}
    bool IsCancelled() override { return joining; }
  } cancel;
  const fs::path out = folder.path / "out.exe";
  EXPECT_EQ(WriteProjector(out.string(), movie, Scenes(), SwfMovieOptions{}, trailer, cancel, nullptr,
                           folder.path.string()),
            ProjectorWriteResult::kCancelled);
  EXPECT_FALSE(fs::exists(out));
}

// ----- the stub program itself -----

#ifdef MORVA_PROJECTOR
// Runs a program on the offscreen platform, asking it to quit after its
// first frame unless `smoke` is off; returns its exit status, or -1 when it
// did not end within `limit`.
int RunSmoke(const fs::path& program, bool smoke = true, std::chrono::seconds limit = std::chrono::seconds(60)) {
  std::vector<std::string> env_text;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry = *e;
    if (entry.rfind("QT_QPA_PLATFORM=", 0) == 0 || entry.rfind("MORVA_PROJECTOR_SMOKE=", 0) == 0) continue;
    env_text.push_back(entry);
  }
  env_text.push_back("QT_QPA_PLATFORM=offscreen");
  if (smoke) env_text.push_back("MORVA_PROJECTOR_SMOKE=1");
  std::vector<char*> envp;
  for (std::string& e : env_text) envp.push_back(e.data());
  envp.push_back(nullptr);
  const std::string path = program.string();
  char* const argv[] = {const_cast<char*>(path.c_str()), nullptr};
  pid_t pid = 0;
  if (posix_spawn(&pid, path.c_str(), nullptr, nullptr, argv, envp.data()) != 0) return -2;
  int status = 0;
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (::waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -3;
}

TEST_F(ProjectorOutput, StubPlaysItsJoinedMovieAndRefusesADamagedOne) {
  fs::copy_file(MORVA_PROJECTOR, folder.path / kProjectorStubName);
  trailer.title = Sjis("題名");
  const fs::path out = folder.path / "projector";
  std::string error;
  ASSERT_EQ(Write(out, &error), ProjectorWriteResult::kWritten) << error;
  EXPECT_EQ(RunSmoke(out), 0);

  // The bare stub carries no movie.
  fs::permissions(folder.path / kProjectorStubName, fs::perms::owner_exec, fs::perm_options::add);
  EXPECT_EQ(RunSmoke(folder.path / kProjectorStubName), 1);

  // The same projector cut short by one byte.
  const fs::path cut = folder.path / "cut";
  fs::copy_file(out, cut);
  fs::resize_file(cut, fs::file_size(out) - 1);
  EXPECT_EQ(RunSmoke(cut), 1);
}

TEST_F(ProjectorOutput, FsCommandQuitEndsTheProjector) {
  // Flash 5 compiles fscommand("quit") to GetURL and loadMovie("FSCommand:quit",
  // "") to GetURL2 with load flags; either ends a projector playing on its
  // own, while the same movie without it plays on until it is closed.
  fs::copy_file(MORVA_PROJECTOR, folder.path / kProjectorStubName);
  const Bytes stub = ReadWholeFile((folder.path / kProjectorStubName).string(), 1ull << 30);
  const struct {
    const char* name;
    const char* script;
    bool ends;
  } cases[] = {
      {"fscommand", "geturl \"FSCommand:quit\" \"\"", true},
      {"loadMovie", "push \"FSCommand:quit\", \"\"; geturl2 64", true},
      {"no quit", "push \"FSCommand:fullscreen\", \"false\"; geturl2 0", false},
  };
  for (const auto& c : cases) {
    // Two frames with a stop, so a movie that does not quit keeps running.
    const Bytes swf =
        swftest::Movie(100, 100, 2,
                       {swftest::DoAction(swftest::ScriptAssembler::Assemble(std::string(c.script) + "; stop")),
                        swftest::ShowFrame(), swftest::ShowFrame()},
                       false, 5);
    const fs::path out = folder.path / (std::string("quit_") + c.name);
    const Bytes joined = JoinProjector(stub, swf, trailer);
    std::ofstream(out, std::ios::binary)
        .write(reinterpret_cast<const char*>(joined.data()), static_cast<std::streamsize>(joined.size()));
    MakeExecutable(out.string());
    const int status = RunSmoke(out, false, std::chrono::seconds(c.ends ? 60 : 3));
    EXPECT_EQ(status, c.ends ? 0 : -1) << c.name;
  }
}

TEST_F(ProjectorOutput, RelativeLoadsComeFromBesideTheProjectorAndNoFurther) {
  // The projector sits in "beside/" with vars.txt and child.swf; above it
  // lies outside.txt. Each movie quits once the load went as it should, and
  // otherwise stops and plays on until the run is cut.
  fs::copy_file(MORVA_PROJECTOR, folder.path / kProjectorStubName);
  const Bytes stub = ReadWholeFile((folder.path / kProjectorStubName).string(), 1ull << 30);
  const fs::path beside = folder.path / "beside";
  fs::create_directory(beside);
  const auto write = [](const fs::path& path, const Bytes& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  };
  write(beside / "vars.txt", Bytes{'g', 'o', '=', 'y', 'e', 's'});
  write(folder.path / "outside.txt", Bytes{'g', 'o', '=', 'y', 'e', 's'});
  write(beside / "child.swf",
        swftest::Movie(100, 100, 1,
                       {swftest::DoAction(swftest::ScriptAssembler::Assemble("geturl \"FSCommand:quit\" \"\"; stop")),
                        swftest::ShowFrame()},
                       false, 5));
  const struct {
    const char* name;
    const char* load;   // frame 1
    const char* quits;  // frame 3: the value of "go" on which the movie quits
  } cases[] = {
      {"variables beside it", "push \"vars.txt\", \"_level0\"; geturl2 128", "yes"},
      {"a movie beside it into a level", "push \"child.swf\", \"_level1\"; geturl2 0", "never"},
      {"variables above its folder", "push \"../outside.txt\", \"_level0\"; geturl2 128", ""},
  };
  for (const auto& c : cases) {
    const std::string check = std::string("push \"go\"; getvariable; push \"") + c.quits +
                              "\"; stringequals; not; if wait\ngeturl \"FSCommand:quit\" \"\"\nwait: stop";
    const Bytes swf = swftest::Movie(
        100, 100, 3,
        {swftest::DoAction(swftest::ScriptAssembler::Assemble(c.load)), swftest::ShowFrame(), swftest::ShowFrame(),
         swftest::DoAction(swftest::ScriptAssembler::Assemble(check)), swftest::ShowFrame()},
        false, 5);
    const fs::path out = beside / (std::string("loads_") + std::to_string(&c - cases));
    const Bytes joined = JoinProjector(stub, swf, trailer);
    write(out, joined);
    MakeExecutable(out.string());
    EXPECT_EQ(RunSmoke(out, false, std::chrono::seconds(60)), 0) << c.name;
  }
}
#endif

}  // namespace
}  // namespace morva
