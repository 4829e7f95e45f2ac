// Glyfset and the shape library files: what it writes, what the reader
// accepts, and how both react to damaged files and unwritable folders.

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "glyfset/glyfset_writer.h"
#include "glyfset/shape_bank_file.h"
#include "platform/cp932.h"
#include "platform/damaged_error.h"
#include "platform/file_util.h"
#include "support/temp_folder.h"

namespace morva {
namespace {

namespace fs = std::filesystem;

// The test's folder, with the file names the tool is given.
struct Folder : testing::TempFolder {
  Folder() : TempFolder("glyfset") {}
  std::string File(const char* name) const { return (path / name).string(); }
};

std::string Cp(const char* utf8) { return Utf8ToCp932(utf8).value(); }

std::set<uint32_t> CodesExcept(std::set<uint32_t> gaps, uint32_t last = 0xFF) {
  std::set<uint32_t> codes;
  for (uint32_t c = 0x21; c <= last; ++c) {
    if (!gaps.count(c)) codes.insert(c);
  }
  return codes;
}

std::vector<std::string> SplitWords(const std::string& text) {
  std::vector<std::string> words;
  size_t start = 0;
  for (size_t pos = 0; pos <= text.size();) {
    if (pos == text.size() || text[pos] == ',') {
      words.push_back(text.substr(start, pos - start));
      start = ++pos;
    } else {
      pos += Cp932CharLength(text, pos);
    }
  }
  return words;
}

TEST(Glyfset, WritesBothFilesThatTheReaderAccepts) {
  Folder dir;
  std::string error;
  ASSERT_EQ(WriteShapeLibraryFiles(dir.path.string(), &error), 0) << error;
  EXPECT_EQ(fs::file_size(dir.File(kShapeFontsFileName)), 252u);
  EXPECT_EQ(fs::file_size(dir.File(kShapeBankFileName)), 62076u);

  const ShapeLibrary lib = ReadShapeLibrary(dir.path.string());
  ASSERT_EQ(lib.fonts.size(), 4u);
  ASSERT_EQ(lib.shapes.size(), 862u);
  EXPECT_EQ(lib.fonts, ShapeLibraryFonts());
  EXPECT_EQ(lib.shapes, ShapeLibraryGlyphs());

  const char* faces[] = {"Webdings", "Wingdings", "Wingdings 2", "Wingdings 3"};
  const uint8_t pitch[] = {18, 2, 18, 18};
  for (size_t i = 0; i < 4; ++i) {
    const LogFont& lf = lib.fonts[i];
    EXPECT_EQ(lf.FaceName(), faces[i]);
    EXPECT_EQ(lf.lfHeight, -100);
    EXPECT_EQ(lf.lfWeight, 400);
    EXPECT_EQ(lf.lfCharSet, SYMBOL_CHARSET);
    EXPECT_EQ(lf.lfPitchAndFamily, pitch[i]) << i;
  }

  // The first record, byte for byte.
  const std::vector<uint8_t> fonts = ReadWholeFile(dir.File(kShapeFontsFileName));
  const std::vector<uint8_t> head(fonts.begin(), fonts.begin() + 72);
  std::vector<uint8_t> expected = {'T', 'Q', 'W', 'N', '_', 'F', 'S', '1', 4, 0, 0, 0,
                                   0x9C, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                   0x90, 0x01, 0, 0, 0, 0, 0, 2, 3, 2, 1, 18,
                                   'W', 'e', 'b', 'd', 'i', 'n', 'g', 's'};
  expected.resize(72, 0);
  EXPECT_EQ(head, expected);
}

TEST(Glyfset, GlyphTableCoversEachFontsCodesInOrder) {
  const std::vector<ShapeBankRecord> rows = ShapeLibraryGlyphs();
  std::map<uint32_t, std::vector<uint32_t>> codes;
  uint32_t last_font = 0;
  for (const ShapeBankRecord& rec : rows) {
    ASSERT_GE(rec.font_index, last_font) << "rows are grouped by font";
    last_font = rec.font_index;
    codes[rec.font_index].push_back(rec.code);
  }
  const std::set<uint32_t> expected[] = {
      CodesExcept({}),
      CodesExcept({0x7F, 0xA0, 0xF9, 0xFA}),
      CodesExcept({0x7F, 0xA0, 0xA5}, 0xF9),
      CodesExcept({0x7F, 0xA0}, 0xF0),
  };
  const size_t sizes[] = {223, 219, 214, 206};
  for (uint32_t font = 0; font < 4; ++font) {
    const std::vector<uint32_t>& got = codes[font];
    EXPECT_EQ(got.size(), sizes[font]);
    EXPECT_TRUE(std::is_sorted(got.begin(), got.end()));
    EXPECT_EQ(std::set<uint32_t>(got.begin(), got.end()), expected[font]) << font;
  }
}

TEST(Glyfset, EveryKeywordListIsWellFormed) {
  size_t arrows_in_font3 = 0;
  for (const ShapeBankRecord& rec : ShapeLibraryGlyphs()) {
    const std::string text = rec.Keywords();
    SCOPED_TRACE(std::to_string(rec.font_index) + ":" + std::to_string(rec.code) + " " + Cp932ToUtf8(text));
    EXPECT_GE(text.size(), 2u);
    EXPECT_LE(text.size(), 43u);
    EXPECT_EQ(text.find(' '), std::string::npos);
    // Valid CP932 that comes back unchanged.
    EXPECT_EQ(Utf8ToCp932(Cp932ToUtf8(text)), text);
    // The rest of the field is NUL.
    EXPECT_TRUE(std::all_of(rec.keywords.begin() + text.size(), rec.keywords.end(),
                            [](char c) { return c == '\0'; }));
    const std::vector<std::string> words = SplitWords(text);
    EXPECT_GE(words.size(), 1u);
    EXPECT_LE(words.size(), 6u);
    for (const std::string& w : words) EXPECT_FALSE(w.empty());
    if (rec.font_index == 3 && FindCp932(text, Cp("矢印")) != std::string::npos) ++arrows_in_font3;
  }
  EXPECT_GE(arrows_in_font3, 190u);
}

TEST(Glyfset, KnownRows) {
  struct Row {
    uint32_t font;
    uint32_t code;
    const char* keywords;
  };
  const Row cases[] = {
      {0, 0x21, "クモ,くも,昆虫,動物,自然"},
      {0, 0x22, "クモの巣,くも,昆虫,自然"},
      {0, 0x23, "禁止,丸,円"},
      {0, 0x24, "めがね,サングラス"},
      {0, 0x25, "その他"},
      {0, 0xEB, "押しピン,ステーショナリー,文房具"},
      {3, 0xF0, "三角,矢印"},
  };
  std::map<std::pair<uint32_t, uint32_t>, std::string> table;
  for (const ShapeBankRecord& rec : ShapeLibraryGlyphs()) table[{rec.font_index, rec.code}] = rec.Keywords();
  for (const Row& c : cases) {
    EXPECT_EQ(Cp932ToUtf8(table[{c.font, c.code}]), c.keywords) << c.font << ":" << c.code;
  }
}

TEST(Glyfset, RunningTwiceGivesIdenticalFiles) {
  Folder dir;
  ASSERT_EQ(WriteShapeLibraryFiles(dir.path.string()), 0);
  const auto fonts = ReadWholeFile(dir.File(kShapeFontsFileName));
  const auto bank = ReadWholeFile(dir.File(kShapeBankFileName));
  ASSERT_EQ(WriteShapeLibraryFiles(dir.path.string()), 0);
  EXPECT_EQ(ReadWholeFile(dir.File(kShapeFontsFileName)), fonts);
  EXPECT_EQ(ReadWholeFile(dir.File(kShapeBankFileName)), bank);
}

// Links planted in the library's folder are replaced by the tables; the
// files they point at, outside the folder, stay as they were, and so does a
// read-only target.
TEST(Glyfset, LinksInItsFolderAreReplacedNeverWrittenThrough) {
  for (const char* name : {kShapeFontsFileName, kShapeBankFileName}) {
    for (mode_t target_mode : {mode_t{0644}, mode_t{0444}}) {
      SCOPED_TRACE(std::string(name) + (target_mode == 0444 ? ", read-only target" : ""));
      Folder dir;
      Folder outside;
      const std::string target = outside.File("precious.txt");
      std::ofstream(target) << "keep me";
      ::chmod(target.c_str(), target_mode);
      fs::create_symlink(target, dir.File(name));
      std::string error;
      ASSERT_EQ(WriteShapeLibraryFiles(dir.path.string(), &error), 0) << error;
      EXPECT_FALSE(fs::is_symlink(dir.File(name)));
      EXPECT_EQ(ReadWholeFile(dir.File(kShapeFontsFileName)), EncodeShapeFontsFile(ShapeLibraryFonts()));
      EXPECT_EQ(ReadWholeFile(dir.File(kShapeBankFileName)), EncodeShapeBankFile(ShapeLibraryGlyphs()));
      std::ifstream in(target);
      const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      EXPECT_EQ(text, "keep me");
      EXPECT_EQ(fs::status(target).permissions() & fs::perms::all, static_cast<fs::perms>(target_mode));
      // The new table has a plain table's mode, not the link's or the target's.
      EXPECT_EQ(fs::status(dir.File(name)).permissions() & fs::perms::owner_write, fs::perms::owner_write);
    }
  }
}

TEST(ShapeBankFile, EveryCutIsRefused) {
  const std::vector<uint8_t> fonts = EncodeShapeFontsFile(ShapeLibraryFonts());
  const std::vector<uint8_t> bank = EncodeShapeBankFile(ShapeLibraryGlyphs());
  for (size_t n = 0; n < fonts.size(); ++n) {
    EXPECT_THROW(ReadShapeFontsFile(std::span(fonts).first(n)), DamagedError) << n;
  }
  for (size_t n = 0; n < bank.size(); ++n) {
    EXPECT_THROW(ReadShapeBankFile(std::span(bank).first(n), 4), DamagedError) << n;
  }
  EXPECT_EQ(ReadShapeFontsFile(fonts).size(), 4u);
  EXPECT_EQ(ReadShapeBankFile(bank, 4).size(), 862u);
}

TEST(ShapeBankFile, BadHeadersAreRefused) {
  const std::vector<uint8_t> fonts = EncodeShapeFontsFile(ShapeLibraryFonts());
  const std::vector<uint8_t> bank = EncodeShapeBankFile(ShapeLibraryGlyphs());
  for (size_t i = 0; i < 8; ++i) {
    auto f = fonts;
    f[i] ^= 0x01;
    EXPECT_THROW(ReadShapeFontsFile(f), DamagedError) << i;
    auto b = bank;
    b[i] ^= 0x20;
    EXPECT_THROW(ReadShapeBankFile(b, 4), DamagedError) << i;
  }
  struct Count {
    const char* name;
    uint32_t value;
  };
  for (const Count& c : {Count{"zero", 0}, Count{"65536", 65536}, Count{"huge", 0xFFFFFFFF},
                         Count{"one more than present", 5}}) {
    auto f = fonts;
    f[8] = static_cast<uint8_t>(c.value);
    f[9] = static_cast<uint8_t>(c.value >> 8);
    f[10] = static_cast<uint8_t>(c.value >> 16);
    f[11] = static_cast<uint8_t>(c.value >> 24);
    EXPECT_THROW(ReadShapeFontsFile(f), DamagedError) << c.name;
  }
  // A face name without its NUL.
  auto f = fonts;
  std::fill(f.begin() + 12 + 28, f.begin() + 12 + 60, 'A');
  EXPECT_THROW(ReadShapeFontsFile(f), DamagedError);
}

TEST(ShapeBankFile, RecordsOfUnknownOrMissingFontsAreDropped) {
  std::vector<ShapeBankRecord> rows(4);
  for (uint32_t i = 0; i < 4; ++i) {
    rows[i].font_index = i == 3 ? 7 : i;
    rows[i].code = 0x41 + i;
  }
  // A keyword field with no NUL is read up to its end, never beyond.
  rows[1].keywords.fill('k');
  const auto bytes = EncodeShapeBankFile(rows);
  const auto kept = ReadShapeBankFile(bytes, 3, [](const ShapeBankRecord& r) { return r.font_index != 2; });
  ASSERT_EQ(kept.size(), 2u);
  EXPECT_EQ(kept[0].code, 0x41u);
  EXPECT_EQ(kept[1].Keywords(), std::string(64, 'k'));
}

TEST(ShapeBankFile, LibraryKeepsOnlyInstalledFonts) {
  Folder dir;
  ASSERT_EQ(WriteShapeLibraryFiles(dir.path.string()), 0);
  const ShapeLibrary lib =
      ReadShapeLibrary(dir.path.string(), [](const LogFont& lf) { return lf.FaceName() != "Wingdings 2"; });
  EXPECT_EQ(lib.shapes.size(), 862u - 214u);
  for (const ShapeBankRecord& rec : lib.shapes) EXPECT_NE(rec.font_index, 2u);
}

struct FailureCase {
  const char* name;
  const char* blocked;       // the file that cannot be written
  const char* message;
  bool fonts_written;
};

class GlyfsetFailure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(GlyfsetFailure, ReportsAndStops) {
  const FailureCase& c = GetParam();
  for (bool read_only : {false, true}) {
    SCOPED_TRACE(read_only ? "read-only file" : "folder in the way");
    Folder dir;
    const std::string blocked = dir.File(c.blocked);
    if (read_only) {
      const int fd = ::open(blocked.c_str(), O_CREAT | O_WRONLY, 0444);
      ASSERT_GE(fd, 0);
      ::close(fd);
    } else {
      fs::create_directory(blocked);
    }
    std::string error;
    EXPECT_EQ(WriteShapeLibraryFiles(dir.path.string(), &error), -1);
    EXPECT_EQ(error, c.message);
    EXPECT_EQ(FileExists(dir.File(kShapeFontsFileName)) && !IsExistingDirectory(dir.File(kShapeFontsFileName)) &&
                  fs::file_size(dir.File(kShapeFontsFileName)) == 252u,
              c.fonts_written);
    // Both files or neither: the one that was not blocked is not written either.
    const char* other = std::string(c.blocked) == kShapeFontsFileName ? kShapeBankFileName : kShapeFontsFileName;
    EXPECT_FALSE(FileExists(dir.File(other)));
    // The blocking file is left as it was, and no temporary file stays behind.
    if (read_only) {
      EXPECT_EQ(fs::file_size(blocked), 0u);
    }
    size_t entries = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir.path.string())) ++entries;
    EXPECT_EQ(entries, c.fonts_written ? 2u : 1u);
  }
}

// A failed run keeps the pair that was there: a new font table never stands
// beside an old glyph table.
TEST(Glyfset, FailureKeepsTheOldPair) {
  Folder dir;
  const std::string fonts = dir.File(kShapeFontsFileName);
  const std::string bank = dir.File(kShapeBankFileName);
  std::ofstream(fonts) << "old fonts";
  std::ofstream(bank) << "old bank";
  ::chmod(bank.c_str(), 0444);
  std::string error;
  EXPECT_EQ(WriteShapeLibraryFiles(dir.path.string(), &error), -1);
  EXPECT_EQ(error, kMsgCreateBankFailed);
  std::ifstream in(fonts);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, "old fonts");
  size_t entries = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir.path.string())) ++entries;
  EXPECT_EQ(entries, 2u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GlyfsetFailure,
    ::testing::Values(FailureCase{"fonts", kShapeFontsFileName, kMsgCreateFontsFailed, false},
                      FailureCase{"bank", kShapeBankFileName, kMsgCreateBankFailed, false}),
    [](const auto& info) { return std::string(info.param.name); });

#ifdef MORVA_GLYFSET
// Runs the program in `cwd`; returns its exit status and what it wrote to stderr.
std::pair<int, std::string> RunGlyfset(const std::string& cwd) {
  const std::string err_path = cwd + "/../" + fs::path(cwd).filename().string() + ".stderr";
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int fd = ::open(err_path.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0600);
    if (fd < 0 || ::dup2(fd, 2) < 0 || ::chdir(cwd.c_str()) != 0) ::_exit(127);
    // No display: a failure must not wait for someone to close its box.
    ::unsetenv("DISPLAY");
    ::unsetenv("WAYLAND_DISPLAY");
    char* const argv[] = {const_cast<char*>(MORVA_GLYFSET), nullptr};
    ::execv(MORVA_GLYFSET, argv);
    ::_exit(127);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  std::string err;
  if (FileExists(err_path)) {
    const auto bytes = ReadWholeFile(err_path);
    err.assign(bytes.begin(), bytes.end());
    fs::remove(err_path);
  }
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, err};
}

TEST(GlyfsetProgram, WritesIntoItsCurrentDirectory) {
  Folder dir;
  const auto [status, err] = RunGlyfset(dir.path.string());
  EXPECT_EQ(status, 0) << err;
  EXPECT_EQ(err, "");
  EXPECT_EQ(ReadWholeFile(dir.File(kShapeFontsFileName)), EncodeShapeFontsFile(ShapeLibraryFonts()));
  EXPECT_EQ(ReadWholeFile(dir.File(kShapeBankFileName)), EncodeShapeBankFile(ShapeLibraryGlyphs()));
}

TEST(GlyfsetProgram, FailureEndsWithMinusOneAndAMessage) {
  Folder dir;
  fs::create_directory(dir.File(kShapeFontsFileName));
  const auto [status, err] = RunGlyfset(dir.path.string());
  EXPECT_EQ(status, 255);  // -1 as an exit status
  EXPECT_NE(err.find(kMsgCreateFontsFailed), std::string::npos) << err;
  EXPECT_FALSE(FileExists(dir.File(kShapeBankFileName)));
}
#endif

}  // namespace
}  // namespace morva
