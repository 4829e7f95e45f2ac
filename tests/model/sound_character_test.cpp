/*
 * Exercises sound characters against real files in a throwaway folder: attaching an MP3, storing
 * it in a document record, loading it back into a working copy, copying it and writing it out as
 * SWF sound tags. Records are built by hand with SoundRecord and compared with what Serialize
 * gives, so format and code are checked against each other. The work folder is a static setting
 * shared by all sounds; the fixture sets it before each test and resets it afterwards. Most file
 * checks list that folder, since working copies must disappear with their sounds.
 */
#include "model/sound_character.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "model/character_library.h"
#include "platform/damaged_error.h"
#include "platform/file_util.h"
#include "platform/paths.h"
#include "swf/swf_tags.h"

namespace morva {
namespace {

namespace fs = std::filesystem;

// An MPEG-1 Layer III header, 32 kbit/s, 44100 Hz, no CRC, single channel:
// frames of 104 bytes (144 * 32000 / 44100) holding 1152 samples each.
constexpr uint32_t kMonoHeader44k = 0xFFFB10C0;
// The same at 48000 Hz: 96-byte frames.
constexpr uint32_t kMonoHeader48k = 0xFFFB18C0;

// `frames` frames with zero bodies and one trailing byte, so the last frame
// counts too (a frame counts when something follows it).
std::vector<uint8_t> MakeMp3(uint32_t header, int frames) {
  std::vector<uint8_t> out;
  // Comes from the analyzer under test, and includes the four header bytes: 104 for the 44100 Hz
  // header, so 100 zeros follow each header.
  const int length = CMp3Analyzer::GetFrameLength(header);
  for (int f = 0; f < frames; ++f) {
    // High byte first, as MPEG headers are laid out: FF FB 10 C0.
    for (int i = 3; i >= 0; --i) out.push_back(uint8_t(header >> (8 * i)));
    out.insert(out.end(), size_t(length - 4), 0);
  }
  out.push_back(0);
  return out;
}



// A sound record as the document holds it: name, block length, extension,
// byte count, bytes.
std::vector<uint8_t> SoundRecord(const std::string& name, const std::string& ext, const std::vector<uint8_t>& mp3) {
  // Writes the fields without going through CSoundCharacter, so it can also make records that
  // class would not write, such as hostile names or data that is not MP3. BeginBlock leaves room
  // for the length and EndBlock fills it in.
  Archive ar;
  ar.WriteString(name);
  const size_t block = ar.BeginBlock();
  ar.WriteString(ext);
  ar.WriteU32(uint32_t(mp3.size()));
  ar.writer().WriteBytes(mp3);
  ar.EndBlock(block);
  return ar.TakeBytes();
}

std::vector<uint8_t> Store(CSoundCharacter& sound) {
  Archive ar;
  sound.Serialize(ar);
  return ar.TakeBytes();
}

// For records that must load completely; damaged ones call Serialize directly, because the
// exception is what those tests look for.
void Load(CSoundCharacter& sound, const std::vector<uint8_t>& bytes) {
  Archive ar(bytes);
  sound.Serialize(ar);
  EXPECT_TRUE(ar.reader().AtEnd());
}

// File names without their folder, not descending into subfolders. A set makes comparisons
// independent of the order in which the directory lists them.
std::set<std::string> Entries(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.insert(e.path().filename().string());
  return names;
}

void WriteFile(const fs::path& path, const std::vector<uint8_t>& bytes) { WriteFileAtomically(path.string(), bytes); }

std::string DataFile(const char* name) { return std::string(MORVA_TEST_DATA_DIR) + "/mp3/" + name; }

// Each test gets <root>/temp as the work folder, so anything that escapes it
// shows up in <root>.
class SoundCharacterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string base = (fs::temp_directory_path() / "sound-XXXXXX").string();
    // mkdtemp replaces the X characters in place, so it needs a writable buffer, and the name is
    // taken into root_ only afterwards.
    ASSERT_NE(mkdtemp(base.data()), nullptr);
    root_ = base;
    work_ = root_ / "temp";
    fs::create_directories(work_);
    CSoundCharacter::SetWorkFolder(work_.string());
  }
  // Sounds local to a test body are already destroyed here, so their files were removed while the
  // work folder was still set. The error_code overload keeps a failed clean-up from throwing.
  void TearDown() override {
    CSoundCharacter::SetWorkFolder("");
    std::error_code ec;
    fs::remove_all(root_, ec);
  }

  // A sound attached to a copy of `mp3` in the work folder, as the library
  // panel makes one.
  std::unique_ptr<CSoundCharacter> Attached(const std::string& name, const std::vector<uint8_t>& mp3) {
    auto sound = std::make_unique<CSoundCharacter>();
    sound->SetName(name);
    const fs::path path = work_ / ("added-" + name + ".mp3");
    WriteFile(path, mp3);
    EXPECT_TRUE(sound->AttachFile(path.string()));
    return sound;
  }

  fs::path root_;
  fs::path work_;
};

TEST_F(SoundCharacterTest, DocumentFormRoundTripsByteForByte) {
  const std::vector<uint8_t> mp3 = MakeMp3(kMonoHeader44k, 3);
  auto original = Attached("snd", mp3);
  EXPECT_EQ(original->GetType(), kCharacterSound);

  const std::vector<uint8_t> golden = SoundRecord("snd", "mp3", mp3);
  // The fixed part spelled out: name, block length (1+3+4+313), extension, count.
  const std::vector<uint8_t> head = {3, 's', 'n', 'd', 0x41, 0x01, 0, 0, 3, 'm', 'p', '3', 0x39, 0x01, 0, 0};
  // Checked before the bytes are compared: three frames of 104 and the trailing byte make 313, or
  // 0x139, which is the count in `head`. The block length 321 is 0x141.
  ASSERT_EQ(mp3.size(), 313u);
  ASSERT_TRUE(std::equal(head.begin(), head.end(), golden.begin()));
  ASSERT_EQ(Store(*original), golden);

  // Two sounds of the same name loaded from one document: "snd.mp3", "snd1.mp3".
  CSoundCharacter first;
  CSoundCharacter second;
  Load(first, golden);
  Load(second, golden);
  EXPECT_EQ(first.GetName(), "snd");
  EXPECT_EQ(first.GetFileName(), (work_ / "snd.mp3").string());
  EXPECT_EQ(second.GetFileName(), (work_ / "snd1.mp3").string());
  EXPECT_EQ(ReadWholeFile(first.GetFileName()), mp3);
  EXPECT_EQ(first.GetMp3Info(), original->GetMp3Info());
  EXPECT_EQ(first.GetAnalysisResult(), 0);
  EXPECT_TRUE(first.IsLoaded());
  EXPECT_EQ(Store(first), golden);
  // The number added to the second working copy belongs to the file alone. The character's name
  // stays "snd", so both sounds store the same bytes.
  EXPECT_EQ(Store(second), golden);
}

TEST_F(SoundCharacterTest, SoundWithoutReadableCopyStoresNothingAndLoadsEmpty) {
  CSoundCharacter empty;
  empty.SetName("x");
  // The block length 5 covers an empty extension (one length byte) and a byte count of zero.
  const std::vector<uint8_t> record = {1, 'x', 5, 0, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(Store(empty), record);

  CSoundCharacter loaded;
  Load(loaded, record);
  EXPECT_EQ(loaded.GetFileName(), "");
  EXPECT_FALSE(loaded.IsLoaded());
  EXPECT_TRUE(Entries(work_).empty());
}

TEST_F(SoundCharacterTest, BytesThatAreNotMp3LeaveNoWorkingCopy) {
  CSoundCharacter sound;
  // The record itself is well formed, so loading does not throw. The content fails the analysis
  // instead: the sound ends up without a file, and the result code tells why.
  Load(sound, SoundRecord("noise", "mp3", {1, 2, 3, 4, 5, 6, 7, 8}));
  EXPECT_EQ(sound.GetFileName(), "");
  EXPECT_EQ(sound.GetAnalysisResult(), CMp3Analyzer::kNoFrameHeader);
  EXPECT_EQ(sound.GetMp3Info(), Mp3Info{});
  EXPECT_TRUE(Entries(work_).empty());
}

TEST_F(SoundCharacterTest, DamagedRecordsAreRefusedWithoutMakingFiles) {
  const std::vector<uint8_t> golden = SoundRecord("snd", "mp3", MakeMp3(kMonoHeader44k, 2));
  // Every cut of the record, and a count that claims more than is there.
  std::vector<std::vector<uint8_t>> damaged;
  for (size_t n = 0; n < golden.size(); ++n) damaged.emplace_back(golden.begin(), golden.begin() + long(n));
  // Claims 0xFFFFFFFF bytes with two present, so the count has to be checked against what is left
  // in the input.
  std::vector<uint8_t> huge = {3, 's', 'n', 'd', 0, 0, 0, 0, 3, 'm', 'p', '3', 0xFF, 0xFF, 0xFF, 0xFF, 1, 2};
  damaged.push_back(huge);
  for (const auto& bytes : damaged) {
    SCOPED_TRACE(bytes.size());
    CSoundCharacter sound;
    Archive ar(bytes);
    EXPECT_THROW(sound.Serialize(ar), DamagedError);
    // The exception must leave the sound without a file name, whichever field the cut falls in.
    EXPECT_EQ(sound.GetFileName(), "");
  }
  EXPECT_TRUE(Entries(work_).empty());
}

TEST_F(SoundCharacterTest, WorkingCopyNameIsMadeSafeAndStaysInTheWorkFolder) {
  const std::vector<uint8_t> mp3 = MakeMp3(kMonoHeader44k, 2);
  struct Case {
    const char* label;
    std::string name;
    std::string ext;
  };
  const std::vector<Case> cases = {
      {"parent", "../x", "mp3"},
      {"absolute", "/etc/passwd", "mp3"},
      {"hidden", ".hidden", "mp3"},
      {"empty", "", "mp3"},
      {"dot", ".", "mp3"},
      {"dotdot", "..", "mp3"},
      {"deep", "a/../../../b", "mp3"},
      {"nul", std::string("a\0/../b", 7), "mp3"},
      {"trailing dot", "name.", "mp3"},
      {"long", std::string(300, 'n'), "mp3"},
      {"double-byte", "\x83\x54\x83\x45\x83\x93\x83\x68", "mp3"},  // サウンド
      {"hostile extension", "ok", "/../../evil"},
      {"dot extension", "ok", ".."},
  };
  // Keeps every sound alive until the end. A destroyed sound would take its file along and free
  // the name, and the count of files below would prove nothing.
  std::vector<std::unique_ptr<CSoundCharacter>> sounds;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    auto sound = std::make_unique<CSoundCharacter>();
    Load(*sound, SoundRecord(c.name, c.ext, mp3));
    const fs::path path = sound->GetFileName();
    // Has to stop the test here, because front() on an empty file name below would be undefined.
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(path.parent_path(), work_);
    const std::string file = path.filename().string();
    EXPECT_NE(file.front(), '.');
    EXPECT_EQ(file.find('/'), std::string::npos);
    EXPECT_EQ(file.find(".."), std::string::npos);
    // 255 bytes is the usual limit for one file name on Linux file systems; the 300-character name
    // has to be cut to leave room for the extension and a number.
    EXPECT_LE(file.size(), 255u);
    EXPECT_TRUE(fs::is_regular_file(path));
    EXPECT_EQ(ReadWholeFile(path.string()), mp3);
    sounds.push_back(std::move(sound));
  }
  // Nothing escaped into the folder above, and every sound has a file of its own.
  EXPECT_EQ(Entries(root_), std::set<std::string>{"temp"});
  // Several cases share a stem, such as the two named "ok". Equal counts show that no sound took
  // over another's file.
  EXPECT_EQ(Entries(work_).size(), cases.size());
  EXPECT_EQ(CSoundCharacter::MakeSafeFileStem("\x83\x54\x83\x45\x83\x93\x83\x68"), "サウンド");
  EXPECT_EQ(CSoundCharacter::MakeSafeFileStem("a.b"), "a.b");  // an inner single dot is kept

  // Deleting the characters deletes their working copies and nothing else.
  sounds.clear();
  EXPECT_TRUE(Entries(work_).empty());
}

TEST_F(SoundCharacterTest, ExistingFileOrLinkUnderTheNameIsNeverWritten) {
  const std::vector<uint8_t> mp3 = MakeMp3(kMonoHeader44k, 2);
  const fs::path outside = root_ / "victim";
  WriteFile(outside, {'k', 'e', 'e', 'p'});
  // Opening this name for writing would follow the link and overwrite the file outside. The name
  // counts as taken, so the sound moves on to "snd1.mp3".
  fs::create_symlink(outside, work_ / "snd.mp3");
  CSoundCharacter sound;
  Load(sound, SoundRecord("snd", "mp3", mp3));
  EXPECT_EQ(sound.GetFileName(), (work_ / "snd1.mp3").string());
  EXPECT_EQ(ReadWholeFile(outside.string()), (std::vector<uint8_t>{'k', 'e', 'e', 'p'}));
}

TEST_F(SoundCharacterTest, DeletionRemovesOnlyWorkingCopiesInTheWorkFolder) {
  const std::vector<uint8_t> mp3 = MakeMp3(kMonoHeader44k, 2);
  const fs::path outside = root_ / "user.mp3";
  WriteFile(outside, mp3);
  fs::path inside;
  {
    // Attaching uses the file where it lies, here outside the work folder, so the destructor at
    // the end of this block must leave it alone. The loaded sound's file was made in the work
    // folder and must go.
    CSoundCharacter attached_outside;
    ASSERT_TRUE(attached_outside.AttachFile(outside.string()));
    CSoundCharacter loaded;
    Load(loaded, SoundRecord("snd", "mp3", mp3));
    inside = loaded.GetFileName();
    ASSERT_TRUE(fs::exists(inside));
  }
  EXPECT_FALSE(fs::exists(inside));
  EXPECT_TRUE(fs::exists(outside));

  // Loading over a sound replaces its working copy instead of leaking it.
  CSoundCharacter sound;
  Load(sound, SoundRecord("a", "mp3", mp3));
  Load(sound, SoundRecord("b", "mp3", mp3));
  EXPECT_EQ(Entries(work_), std::set<std::string>{"b.mp3"});
}

TEST_F(SoundCharacterTest, AttachFileRefusalsAndFailures) {
  CSoundCharacter sound;
  EXPECT_FALSE(sound.AttachFile(""));
  EXPECT_FALSE(sound.AttachFile((work_ / "missing.mp3").string()));
  // The empty path and the missing file are refused before any analysis, so the result keeps its
  // initial 0. A nonzero code means that content was read and rejected.
  EXPECT_EQ(sound.GetAnalysisResult(), 0);  // nothing was analysed

  const fs::path junk = work_ / "junk.mp3";
  WriteFile(junk, {0, 1, 2, 3});
  EXPECT_FALSE(sound.AttachFile(junk.string()));
  EXPECT_EQ(sound.GetAnalysisResult(), CMp3Analyzer::kNoFrameHeader);
  EXPECT_EQ(sound.GetFileName(), "");
  EXPECT_TRUE(fs::exists(junk));  // a refused file is left where it is
  EXPECT_EQ(sound.GetInfoText(), "ロードされていません。");
}

TEST_F(SoundCharacterTest, SampleFilesAreAnalysedAndSupported) {
  struct Case {
    const char* file;
    int rate;
  };
  for (const Case& c : {Case{"tone_11025_16k_mono.mp3", 11025}, Case{"tone_22050_32k_mono.mp3", 22050},
                        Case{"tone_44100_64k_mono.mp3", 44100}}) {
    SCOPED_TRACE(c.file);
    const fs::path copy = work_ / c.file;
    // Works on a copy in the work folder, so the sample in the test data is never the file a sound
    // is attached to.
    fs::copy_file(DataFile(c.file), copy);
    CSoundCharacter sound;
    ASSERT_TRUE(sound.AttachFile(copy.string()));
    EXPECT_TRUE(sound.IsSupportedFormat());
    EXPECT_EQ(sound.GetMp3Info().sample_rate, c.rate);
    // 3 is the MPEG channel mode for a single channel.
    EXPECT_EQ(sound.GetMp3Info().channel_mode, 3);
    // The DefineSound tag takes the analysis as it stands.
    CSwfDefineSoundTag tag(sound.GetFileName());
    ASSERT_EQ(tag.Load(sound.GetMp3Info()), 1);
    // The 9 bytes before the sound data are the id (2), the format byte (1), the sample count (4)
    // and the MP3 seek samples (2). The written tag adds a long header of 6: code and length
    // marker in 2, the length in 4.
    EXPECT_EQ(tag.GetBodySize(), size_t(sound.GetMp3Info().data_length) + 9);
    Archive ar;
    tag.Write(ar);
    EXPECT_EQ(ar.bytes().size(), 6 + tag.GetBodySize());
  }
}

// SWF sound has no 48000 Hz rate. Such a sound can still be kept in a document, so loading
// succeeds, and the refusal comes from IsSupportedFormat and from the tag's Load, which returns 0.
TEST_F(SoundCharacterTest, A48kHzSoundLoadsButIsNotSupported) {
  auto sound = Attached("s48", MakeMp3(kMonoHeader48k, 2));
  EXPECT_TRUE(sound->IsLoaded());
  EXPECT_FALSE(sound->IsSupportedFormat());
  CSwfDefineSoundTag tag(sound->GetFileName());
  EXPECT_EQ(tag.Load(sound->GetMp3Info()), 0);
}

TEST_F(SoundCharacterTest, InfoTextDescribesTheAnalysis) {
  // 40 frames of 1152 samples: 46080 samples = 1 s and 1980 samples, whose
  // hundredths are MulDiv(1980, 1000, 44100) / 10 = 45 / 10 = 4.
  auto sound = Attached("info", MakeMp3(kMonoHeader44k, 40));
  // The file is shown without its folder, and the 4 hundredths are padded to "04".
  EXPECT_EQ(sound->GetInfoText(),
            "ファイル : added-info.mp3\r\n"
            "バージョン : 1.0\r\n"
            "レイヤー : Layer III\r\n"
            "チャンネルモード : モノラル\r\n"
            "ビットレート(bps) : 32000\r\n"
            "サンプルレート(Hz) : 44100\r\n"
            "時間 : 0分 1秒04\r\n");
}

TEST_F(SoundCharacterTest, CopyIsMadeBesideTheOriginalWithTheFirstFreeNumber) {
  const std::vector<uint8_t> mp3 = MakeMp3(kMonoHeader44k, 2);
  auto original = Attached("p", mp3);
  const std::string base = (work_ / "added-p").string();
  CSoundCharacter first;
  first.CopyFrom(*original);
  // The number goes between stem and extension, starting at 1. With 1 used by the first copy and 2
  // by a foreign file, the second copy gets 3.
  EXPECT_EQ(first.GetFileName(), base + "1.mp3");
  EXPECT_EQ(first.GetMp3Info(), original->GetMp3Info());
  EXPECT_EQ(ReadWholeFile(first.GetFileName()), mp3);
  WriteFile(base + "2.mp3", {9});  // taken: not overwritten
  CSoundCharacter second;
  second.CopyFrom(*original);
  EXPECT_EQ(second.GetFileName(), base + "3.mp3");
  EXPECT_EQ(ReadWholeFile(base + "2.mp3"), std::vector<uint8_t>{9});

  CSoundCharacter nothing;
  CSoundCharacter failed;
  // Copying a sound that has no file is not an error; the target simply has no file and an empty
  // analysis.
  failed.CopyFrom(nothing);
  EXPECT_EQ(failed.GetFileName(), "");
  EXPECT_EQ(failed.GetMp3Info(), Mp3Info{});
}

TEST_F(SoundCharacterTest, StartSoundScalesPointsTo44kHzAndFiltersLoops) {
  const fs::path copy = work_ / "t22.mp3";
  fs::copy_file(DataFile("tone_22050_32k_mono.mp3"), copy);
  CSoundCharacter sound;
  ASSERT_TRUE(sound.AttachFile(copy.string()));
  ASSERT_EQ(sound.GetMp3Info().sample_rate, 22050);

  struct Case {
    const char* label;
    CKeyframeSoundInfo info;
    std::vector<uint8_t> body;  // behind the 6-byte long tag header
  };
  // Leaves no_multiple at its default of 1, which is why 0x10 is set in every expected flag byte
  // below.
  auto info = [](int32_t stop, int32_t in, int32_t out, uint16_t loops) {
    CKeyframeSoundInfo i;
    i.stop = stop;
    i.in_point = in;
    i.out_point = out;
    i.loop_count = loops;
    return i;
  };
  // Each body is the id 7 in two bytes, a flag byte, then the fields the flags announce: 1 in
  // point, 2 out point, 4 loop count, 0x20 stop. Points double from 22050 to 44100 Hz: 22050
  // becomes 44100 (0xAC44), 11025 becomes 22050 (0x5622). A point of -1 is left out, as are loop
  // counts of 1 and 0xFFFF. Stop drops points and loops even when they are set.
  const std::vector<Case> cases = {
      {"whole sound", info(0, -1, -1, 0xFFFF), {7, 0, 0x10}},
      {"in 22050 becomes 44100", info(0, 22050, -1, 0xFFFF), {7, 0, 0x11, 0x44, 0xAC, 0, 0}},
      {"in and out", info(0, 1, 11025, 0xFFFF), {7, 0, 0x13, 2, 0, 0, 0, 0x22, 0x56, 0, 0}},
      {"one loop writes none", info(0, -1, -1, 1), {7, 0, 0x10}},
      {"three loops", info(0, -1, -1, 3), {7, 0, 0x14, 3, 0}},
      {"stop", info(1, 100, 200, 3), {7, 0, 0x30}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Archive ar;
    sound.WriteSwfStartSound(c.info, 7, ar);
    const std::vector<uint8_t>& bytes = ar.bytes();
    ASSERT_EQ(bytes.size(), 6 + c.body.size());
    // The tag code 15 sits above six length bits; 0x3F there announces a four-byte length, so the
    // first two bytes are FF 03.
    EXPECT_EQ(bytes[0] | bytes[1] << 8, (15 << 6) | 0x3F);  // StartSound, long length
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 6, bytes.end()), c.body);
  }
}

TEST_F(SoundCharacterTest, DefaultWorkFolderIsThePerUserTempFolder) {
  // An empty name brings back the default, so this test writes to the real per-user folder. The
  // sound lives in an inner block so that its file is gone before the last check.
  CSoundCharacter::SetWorkFolder("");
  const std::string expected = MakeAppTempFolder(GetAppDataFolder());
  ASSERT_FALSE(expected.empty());
  EXPECT_EQ(CSoundCharacter::GetWorkFolder(), expected);
  fs::path made;
  {
    CSoundCharacter sound;
    Load(sound, SoundRecord("default-folder", "mp3", MakeMp3(kMonoHeader44k, 2)));
    made = sound.GetFileName();
    EXPECT_EQ(made.parent_path(), fs::path(expected));
  }
  EXPECT_FALSE(fs::exists(made));
}

TEST_F(SoundCharacterTest, LibraryWithSoundsRoundTripsAndADamagedBlockLeavesNoFiles) {
  CCharacterLibrary library;
  library.Add(Attached("one", MakeMp3(kMonoHeader44k, 2)));
  library.Add(Attached("two", MakeMp3(kMonoHeader48k, 3)));
  Archive out;
  library.Serialize(out);
  const std::vector<uint8_t> block = out.TakeBytes();
  // The attached files stay in the folder as long as `library` lives. Later listings are compared
  // with this one, so only files made by loading count as leftovers.
  const std::set<std::string> before = Entries(work_);

  CCharacterLibrary loaded;
  {
    Archive in(block);
    loaded.Serialize(in);
  }
  ASSERT_EQ(loaded.GetCount(), 2);
  EXPECT_EQ(loaded.GetTypeAt(1), kCharacterSound);
  Archive again;
  loaded.Serialize(again);
  EXPECT_EQ(again.bytes(), block);
  loaded.RemoveAll();
  EXPECT_EQ(Entries(work_), before);

  // The first sound is read whole before the cut in the second is found;
  // its working copy goes with it.
  const std::vector<uint8_t> cut(block.begin(), block.end() - 10);
  CCharacterLibrary refused;
  Archive in(cut);
  EXPECT_THROW(refused.Serialize(in), DamagedError);
  // A refused load keeps nothing: the sound already read is dropped from the library as well,
  // which is what removes its file.
  EXPECT_EQ(refused.GetCount(), 0);
  EXPECT_EQ(Entries(work_), before);
}

// Goes through the type registry, as loading a library does, so it fails if sounds are not
// registered under their type code.
TEST_F(SoundCharacterTest, FactoryMakesSoundsAndPropertyTextIsTheBase) {
  CCharacterLibrary library;
  auto made = CreateCharacter(kCharacterSound, library);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->GetType(), kCharacterSound);
  EXPECT_EQ(made->GetPropertyText(), "不明なキャラクター");
}

}  // namespace
}  // namespace morva
