#pragma once
// Glyfset: writes the shape library's font table and glyph table into a
// folder. The glyph table is fixed data: the glyphs of four symbol fonts, each
// with its search keywords.

#include <string>
#include <vector>

#include "glyfset/shape_bank_file.h"
#include "platform/font_service.h"

namespace morva {

// Messages of the program (the spelling is the program's own).
inline constexpr const char* kMsgCreateFontsFailed = "faild to create shpfonts.dat";
inline constexpr const char* kMsgCreateBankFailed = "faild to create shpbank.dat";
inline constexpr const char* kGlyfsetErrorCaption = "ERROR";

inline constexpr uint32_t kShapeFontCount = 4;
inline constexpr uint32_t kShapeGlyphCount = 862;

// The four font records in file order; the index is what a glyph row refers to.
std::vector<LogFont> ShapeLibraryFonts();
// The 862 glyph rows, grouped by font and ascending by code within a font.
std::vector<ShapeBankRecord> ShapeLibraryGlyphs();

// Writes "shpfonts.dat" and then "shpbank.dat" into `folder` ("" or "." for
// the current directory). Returns 0, or -1 with the message in `error` when a
// file cannot be written; nothing is tried after the first failure. A file is
// replaced only once its new contents are complete on disk, so a failed run
// never leaves a half-written table behind; a read-only file is not replaced.
int WriteShapeLibraryFiles(const std::string& folder, std::string* error = nullptr);

}  // namespace morva
