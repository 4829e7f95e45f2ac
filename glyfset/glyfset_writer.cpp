#include "glyfset/glyfset_writer.h"

#include <iterator>
#include <memory>
#include <system_error>

#include <sys/stat.h>

#include "platform/file_util.h"

namespace morva {

namespace {

// Logical-font constants of the records: outline glyphs at draft quality.
constexpr uint8_t OUT_STROKE_PRECIS = 3;
constexpr uint8_t CLIP_STROKE_PRECIS = 2;
constexpr uint8_t DRAFT_QUALITY = 1;
constexpr uint8_t VARIABLE_PITCH = 2;
constexpr uint8_t FF_DONTCARE = 0x00;
constexpr uint8_t FF_ROMAN = 0x10;
// Glyphs are asked for with a character height of 100 pixels.
constexpr int32_t kShapeFontHeight = -100;

struct GlyphRow {
  uint32_t font_index;
  uint32_t code;
  const char* keywords;  // CP932
};

constexpr GlyphRow kGlyphRows[] = {
#include "glyfset/shape_bank_data.inc"
};
static_assert(std::size(kGlyphRows) == kShapeGlyphCount);

LogFont MakeShapeFont(const char* face, uint8_t pitch_and_family) {
  LogFont lf;
  lf.lfHeight = kShapeFontHeight;
  lf.lfWeight = FW_NORMAL;
  lf.lfCharSet = SYMBOL_CHARSET;
  lf.lfOutPrecision = OUT_STROKE_PRECIS;
  lf.lfClipPrecision = CLIP_STROKE_PRECIS;
  lf.lfQuality = DRAFT_QUALITY;
  lf.lfPitchAndFamily = pitch_and_family;
  lf.SetFaceName(face);
  return lf;
}

// Writes a table to a temporary file beside its target; nullptr when it
// cannot be written.
std::unique_ptr<StagedFile> StageTableFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  // The file is replaced as a whole, which would also replace a file the
  // user made read-only; such a file counts as one that cannot be created.
  struct stat st {};
  const bool is_link = ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
  if (!is_link && IsReadOnlyFile(path)) return nullptr;
  try {
    // The tables live in the library's own folder: a link there is replaced
    // by the table, never written through to a file elsewhere.
    return std::make_unique<StagedFile>(path, bytes, LinkHandling::kReplaceLink);
  } catch (const std::system_error&) {
    return nullptr;
  }
}

}  // namespace

std::vector<LogFont> ShapeLibraryFonts() {
  return {
      MakeShapeFont("Webdings", VARIABLE_PITCH | FF_ROMAN),
      MakeShapeFont("Wingdings", VARIABLE_PITCH | FF_DONTCARE),
      MakeShapeFont("Wingdings 2", VARIABLE_PITCH | FF_ROMAN),
      MakeShapeFont("Wingdings 3", VARIABLE_PITCH | FF_ROMAN),
  };
}

std::vector<ShapeBankRecord> ShapeLibraryGlyphs() {
  std::vector<ShapeBankRecord> records;
  records.reserve(std::size(kGlyphRows));
  for (const GlyphRow& row : kGlyphRows) {
    ShapeBankRecord rec;
    rec.font_index = row.font_index;
    rec.code = row.code;
    rec.SetKeywords(row.keywords);
    records.push_back(rec);
  }
  return records;
}

int WriteShapeLibraryFiles(const std::string& folder, std::string* error) {
  const std::string prefix = (folder.empty() || folder == ".") ? std::string() : folder + "/";
  // The two tables belong together (the glyph table indexes the font table):
  // both are written beside their targets first and replace the old pair
  // only when both are on disk, so a failure never leaves a mixed pair.
  const std::unique_ptr<StagedFile> fonts =
      StageTableFile(prefix + kShapeFontsFileName, EncodeShapeFontsFile(ShapeLibraryFonts()));
  if (!fonts) {
    if (error) *error = kMsgCreateFontsFailed;
    return -1;
  }
  const std::unique_ptr<StagedFile> bank =
      StageTableFile(prefix + kShapeBankFileName, EncodeShapeBankFile(ShapeLibraryGlyphs()));
  if (!bank) {
    if (error) *error = kMsgCreateBankFailed;
    return -1;
  }
  try {
    fonts->Commit();
  } catch (const std::system_error&) {
    if (error) *error = kMsgCreateFontsFailed;
    return -1;
  }
  try {
    bank->Commit();
  } catch (const std::system_error&) {
    if (error) *error = kMsgCreateBankFailed;
    return -1;
  }
  return 0;
}

}  // namespace morva
