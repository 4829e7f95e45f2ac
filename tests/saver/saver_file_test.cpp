/*
 * Builds screen saver files from a program stub, a movie and a trailer, then reads them back as
 * the saver would. The trailer is read first; the record it fills says where the movie lies, and
 * extraction uses it to copy the movie to a temporary file, whose header can then be parsed. The
 * fixture gives each of its tests a folder of its own and deletes it afterwards. The plain tests
 * at the end cover the title taken from a path and the lock that admits one instance; the last of
 * them changes environment variables and has to put them back.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/paths.h"
#include "saver/saver_file.h"
#include "saver/saver_test_fixture.h"

using namespace morva;
using namespace morva::testing;
namespace fs = std::filesystem;

namespace {

class SaverFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The folder carries the running test's name, so tests do not see each other's files. Two
    // fixture tests of the same name would share it.
    dir_ = fs::path(GetSystemTempFolder()) / ::testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::create_directories(dir_ / "tmp");
    path_ = (dir_ / "saver.scr").string();
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Lists only the folder handed to extraction. The saver file itself lies one level up, so any
  // name found here is a file that extraction left behind.
  std::vector<std::string> TempFiles() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_ / "tmp")) names.push_back(e.path().filename().string());
    return names;
  }
  std::string temp() const { return (dir_ / "tmp").string(); }

  fs::path dir_;
  std::string path_;
};

// The switches are a mix of 1 and 0 and the texts differ in length, so fields read in the wrong
// order or from the wrong place show up in the comparison.
ScreenSaverTrailer Options() {
  ScreenSaverTrailer t;
  t.EnableKeyborad = 1;
  t.EnableMouse = 1;
  t.HideOutside = 0;
  t.Zoom = 0;
  t.Background = 0x00808080;
  t.author = "\x8e\x52\x93\x63";  // CP932 "山田"
  t.comment = "comment";
  return t;
}

}  // namespace

TEST_F(SaverFileTest, RoundTripReadsOptionsTextsAndMovie) {
  // Movies around the 1,024-byte copy piece, including exact multiples.
  for (const size_t body : {0u, 1024u - 21u, 2048u - 21u, 3000u}) {
    // The 21 bytes taken off in the list make the whole movie come out even: 1,003 + 21 = 1,024
    // and 2,027 + 21 = 2,048. An exact multiple is where a copy loop could drop the last piece or
    // write one too many.
    const auto swf = MakeTinySwf(12800, 9600, body);
    WriteFile(path_, JoinScreenSaver(MakeStub(2048), swf, Options()));
    ScreenSaverTrailer t;
    ASSERT_EQ(ReadScreenSaverTrailer(path_, t), TrailerStatus::kOk) << body;
    EXPECT_EQ(t.SwfLength, swf.size());
    // Texts are counted in CP932 bytes, each with its terminating zero: 4 + 1 for the author and 7
    // + 1 for the comment, 13 in all. Counting characters would give 2 for the author.
    EXPECT_EQ(t.TextLength, 4 + 1 + 7 + 1);
    EXPECT_EQ(t.EnableKeyborad, 1u);
    EXPECT_EQ(t.EnableMouse, 1u);
    EXPECT_EQ(t.HideOutside, 0u);
    EXPECT_EQ(t.Zoom, 0u);
    EXPECT_EQ(t.Background, 0x00808080u);
    EXPECT_EQ(t.author, "\x8e\x52\x93\x63");
    EXPECT_EQ(t.comment, "comment");

    const std::string movie = ExtractMovieToTemp(path_, t, temp());
    ASSERT_FALSE(movie.empty());
    EXPECT_EQ(fs::path(movie).parent_path(), dir_ / "tmp");
    // rfind with start position 0 can match only at the beginning, so this is a test for the
    // prefix.
    EXPECT_EQ(fs::path(movie).filename().string().rfind("SWF", 0), 0u);
    EXPECT_EQ(ReadFile(movie), swf) << "body " << body;
    // Only the owner may read or write the extracted movie. The mask leaves out special bits such
    // as set-group-ID, which are not part of this check.
    EXPECT_EQ(fs::status(movie).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    { TempFileRemover remover(movie); }
    // The remover deletes the file in its destructor, at the closing brace above, so the file must
    // be gone by now.
    EXPECT_FALSE(fs::exists(movie));
  }
}

TEST_F(SaverFileTest, CompressedMovieAndEmptyTexts) {
  std::vector<uint8_t> cws = {'C', 'W', 'S', 6, 50, 0, 0, 0, 0x78, 0x9c, 1, 2, 3};
  WriteFile(path_, JoinScreenSaver(MakeStub(100), cws, ScreenSaverTrailer{}));
  ScreenSaverTrailer t;
  ASSERT_EQ(ReadScreenSaverTrailer(path_, t), TrailerStatus::kOk);
  // Empty texts still store their terminating zeros, one each, which makes 2 and not 0.
  EXPECT_EQ(t.TextLength, 2);
  EXPECT_EQ(t.author, "");
  EXPECT_EQ(t.comment, "");
  const std::string movie = ExtractMovieToTemp(path_, t, temp());
  TempFileRemover remover(movie);
  SaverSwfHeader h;
  ASSERT_TRUE(ParseSaverSwfHeader(movie, h));
  EXPECT_TRUE(h.compressed);
  EXPECT_EQ(h.version, 6);
  // The frame rectangle of a compressed movie lies inside the compressed part. The parser accepts
  // the file and leaves the size at 0, and the saver's layout has to manage without it.
  EXPECT_EQ(h.Xmax, 0);
}

TEST_F(SaverFileTest, DamagedFilesAreRefusedAndLeaveTheRecordAlone) {
  const auto swf = MakeTinySwf(2000, 2000, 10);
  const auto good = JoinScreenSaver(MakeStub(64), swf, Options());
  // The trailer has a fixed size and ends the file, so it is located from the end. The offsets
  // below count from here.
  const size_t trailer_at = good.size() - kScreenSaverTrailerSize;
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    TrailerStatus status;
  };
  // Copies the good file and changes one byte, so each case has a single fault and its status can
  // be traced to that byte.
  auto with = [&](size_t at, uint8_t value) {
    auto b = good;
    b[at] = value;
    return b;
  };
  // Index 64 is the movie's first byte, right after the 64-byte stub. Setting the top byte of
  // SwfLength to 0x01 adds 16 MiB, far more than the file holds; 0xFF brings it close to 4 GiB,
  // where a sum in 32 bits could wrap and seem to fit. The cut-off stub loses 65 bytes, so the
  // lengths exceed the file by exactly one.
  std::vector<Case> cases = {
      {"bare program", MakeStub(5000), TrailerStatus::kBadMagic},
      {"empty file", {}, TrailerStatus::kTooShort},
      {"39 bytes", std::vector<uint8_t>(good.end() - 39, good.end()), TrailerStatus::kTooShort},
      {"bad magic", with(trailer_at + 3, 'X'), TrailerStatus::kBadMagic},
      {"SwfLength past the start", with(trailer_at + 7, 0x01), TrailerStatus::kLengthsPastFile},
      {"SwfLength of 4 GiB", with(trailer_at + 7, 0xFF), TrailerStatus::kLengthsPastFile},
      {"TextLength past the start", with(trailer_at + 9, 0xFF), TrailerStatus::kLengthsPastFile},
      {"no signature", with(64, 'X'), TrailerStatus::kNoMovie},
      {"stub cut off", std::vector<uint8_t>(good.begin() + 64 + 1, good.end()), TrailerStatus::kLengthsPastFile},
  };
  // A trailer that claims the whole file: movie of length 2 leaves no signature.
  {
    std::vector<uint8_t> b = {'F', 'W'};
    ScreenSaverTrailer t;
    // The lengths add up to the file's size with no stub in front, so the length check passes and
    // the refusal has to come from the signature check.
    const auto tail = MakeScreenSaverTail(t, 2);
    b.insert(b.end(), tail.begin(), tail.end());
    cases.push_back({"movie shorter than a signature", b, TrailerStatus::kNoMovie});
  }
  for (const Case& c : cases) {
    WriteFile(path_, c.bytes);
    ScreenSaverTrailer t;
    // A value is put in beforehand to show that a failed read does not clear or half fill the
    // caller's record.
    t.author = "keep";
    EXPECT_EQ(ReadScreenSaverTrailer(path_, t), c.status) << c.name;
    EXPECT_EQ(t.author, "keep") << c.name;
  }
  ScreenSaverTrailer t;
  EXPECT_EQ(ReadScreenSaverTrailer((dir_ / "missing").string(), t), TrailerStatus::kCannotOpen);
  EXPECT_EQ(ReadScreenSaverTrailer("", t), TrailerStatus::kCannotOpen);
}

TEST_F(SaverFileTest, ExtractionFailuresLeaveNoTemporaryFile) {
  const auto swf = MakeTinySwf(2000, 2000, 3000);
  WriteFile(path_, JoinScreenSaver(MakeStub(64), swf, Options()));
  ScreenSaverTrailer t;
  ASSERT_EQ(ReadScreenSaverTrailer(path_, t), TrailerStatus::kOk);

  // The file shrank after the trailer was read: the lengths no longer fit.
  fs::resize_file(path_, 1000);
  // Extraction must compare the lengths with the file as it is now and not rely on the earlier
  // read. It reports failure as an empty path and leaves no partly written file.
  EXPECT_EQ(ExtractMovieToTemp(path_, t, temp()), "");
  EXPECT_TRUE(TempFiles().empty());

  fs::remove(path_);
  EXPECT_EQ(ExtractMovieToTemp(path_, t, temp()), "");
  EXPECT_TRUE(TempFiles().empty());

  EXPECT_EQ(ExtractMovieToTemp(path_, t, (dir_ / "no-such-folder").string()), "");
}

TEST_F(SaverFileTest, SwfHeaderCases) {
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    bool valid;
    int32_t xmax, ymax;
  };
  auto tiny = MakeTinySwf(12800, 9600);
  auto reaching = tiny;  // the declared length ends where the header ends
  // Only the low byte of the length field is changed. The tiny movie has two bytes after its
  // header, so size - 2 ends exactly at the header and is refused, while size - 1 leaves one byte
  // and is accepted.
  reaching[4] = static_cast<uint8_t>(tiny.size() - 2);
  auto one_more = tiny;
  one_more[4] = static_cast<uint8_t>(tiny.size() - 1);
  // Despite the variable's name, this is a frame of 0 x 0. The parser accepts it; dealing with an
  // empty frame is left to the layout.
  auto negative = MakeTinySwf(0, 0);
  const Case cases[] = {
      {"640x480", tiny, true, 12800, 9600},
      {"12 bytes", std::vector<uint8_t>(tiny.begin(), tiny.begin() + 12), false, 0, 0},
      {"bad signature", {'G', 'W', 'S', 5, 100, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, false, 0, 0},
      {"header reaches the declared length", reaching, false, 0, 0},
      {"one byte after the header", one_more, true, 12800, 9600},
      {"empty frame", negative, true, 0, 0},
  };
  for (const Case& c : cases) {
    const std::string movie = (dir_ / "movie.swf").string();
    WriteFile(movie, c.bytes);
    SaverSwfHeader h;
    EXPECT_EQ(ParseSaverSwfHeader(movie, h), c.valid) << c.name;
    // The fields are compared only for accepted headers, since nothing is promised here about them
    // after a refusal.
    if (c.valid) {
      EXPECT_FALSE(h.compressed) << c.name;
      EXPECT_EQ(h.version, 5) << c.name;
      EXPECT_EQ(h.Xmin, 0) << c.name;
      EXPECT_EQ(h.Xmax, c.xmax) << c.name;
      EXPECT_EQ(h.Ymax, c.ymax) << c.name;
    }
  }
}

// The folder and the last extension are removed, and only the last, so "My Saver.v2.scr" keeps its
// ".v2". A name without a dot stays whole.
TEST(SaverNames, ProgramTitle) {
  EXPECT_EQ(ProgramTitleFromPath("/home/u/My Saver.v2.scr"), "My Saver.v2");
  EXPECT_EQ(ProgramTitleFromPath("/usr/bin/MorvaScreenSaver"), "MorvaScreenSaver");
  EXPECT_EQ(ProgramTitleFromPath("saver.scr"), "saver");
}

TEST(SaverLock, SecondLockFailsUntilTheFirstIsReleased) {
  const std::string folder = GetSystemTempFolder();
  {
    SingleInstanceLock first("Morva Flash Screen Saver", folder);
    ASSERT_TRUE(first.acquired());
    // The lock holds even within one process. The failed second lock is destroyed before the first
    // and must leave nothing behind that would block the lock taken after the block.
    SingleInstanceLock second("Morva Flash Screen Saver", folder);
    EXPECT_FALSE(second.acquired());
  }
  SingleInstanceLock again("Morva Flash Screen Saver", folder);
  EXPECT_TRUE(again.acquired());
}

// The default lock lives where no other user can reach it: the runtime
// folder only when it is private, else the per-user data folder.
TEST(SaverLock, DefaultLockIsInAPrivateFolder) {
  namespace fs = std::filesystem;
  const fs::path root = fs::temp_directory_path() / "saver_lock_places";
  fs::remove_all(root);
  fs::create_directories(root / "data");
  fs::create_directories(root / "shared");
  // Open to everyone, with the sticky bit, like a common temporary folder. It exists and can be
  // written to, so only its permissions can rule it out.
  fs::permissions(root / "shared", fs::perms::all | fs::perms::sticky_bit);
  // The values are copied into strings because the pointers from getenv may become invalid once
  // setenv is called.
  const std::string saved_runtime = std::getenv("XDG_RUNTIME_DIR") ? std::getenv("XDG_RUNTIME_DIR") : "";
  const std::string saved_data = std::getenv("XDG_DATA_HOME") ? std::getenv("XDG_DATA_HOME") : "";
  ::setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
  // This has to come after XDG_DATA_HOME is set, so that the expected path lies under the test's
  // own folder and not in the user's real data.
  const std::string data_lock = GetAppDataFolder() + "/locktest.lock";
  for (const char* runtime : {static_cast<const char*>(nullptr), "relative/folder", (root / "shared").c_str()}) {
    SCOPED_TRACE(runtime ? runtime : "unset");
    if (runtime) {
      ::setenv("XDG_RUNTIME_DIR", runtime, 1);
    } else {
      ::unsetenv("XDG_RUNTIME_DIR");
    }
    {
      SingleInstanceLock lock("locktest");
      // These are EXPECT and not ASSERT on purpose: an ASSERT would leave the function and skip
      // restoring the environment below. The file checks run while the lock is held.
      EXPECT_TRUE(lock.acquired());
      EXPECT_TRUE(fs::exists(data_lock));
      EXPECT_FALSE(fs::exists(root / "shared" / "locktest.lock"));
      EXPECT_FALSE(fs::exists(fs::path(GetSystemTempFolder()) / "locktest.lock"));
    }
    // The file is removed so that the next round has to create it again; otherwise its existence
    // would prove nothing.
    fs::remove(data_lock);
  }
  // An empty saved value stands for an unset variable, so one that was set but empty ends up
  // unset.
  saved_runtime.empty() ? ::unsetenv("XDG_RUNTIME_DIR") : ::setenv("XDG_RUNTIME_DIR", saved_runtime.c_str(), 1);
  saved_data.empty() ? ::unsetenv("XDG_DATA_HOME") : ::setenv("XDG_DATA_HOME", saved_data.c_str(), 1);
  fs::remove_all(root);
}
