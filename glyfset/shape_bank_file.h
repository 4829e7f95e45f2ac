#pragma once
// The two data files of the shape library: the font table ("shpfonts.dat")
// and the glyph table ("shpbank.dat"). Both are little-endian and start with
// the same 12-byte header: the eight characters "TQWN_FS1" (no NUL) and a
// u32 record count. The font table holds 60-byte logical-font records; the
// glyph table 72-byte ShapeBankRecords (u32 font index, u32 character code,
// 64 bytes of CP932 keywords separated by "," and padded with NUL).
//
// Glyfset writes them; the shape library panel reads them with the checks
// below and has Glyfset write them again when a check fails.

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "platform/font_service.h"

namespace morva {

inline constexpr std::array<char, 8> kShapeLibraryMagic = {'T', 'Q', 'W', 'N', '_', 'F', 'S', '1'};
inline constexpr size_t kShapeFileHeaderSize = 12;
inline constexpr size_t kShapeKeywordSize = 64;
inline constexpr size_t kShapeBankRecordSize = 8 + kShapeKeywordSize;
// A count outside 1..65535 marks a damaged file.
inline constexpr uint32_t kShapeFileMaxCount = 65535;

inline constexpr const char* kShapeFontsFileName = "shpfonts.dat";
inline constexpr const char* kShapeBankFileName = "shpbank.dat";

struct ShapeBankRecord {
  uint32_t font_index = 0;
  uint32_t code = 0;
  // CP932 bytes; a field read from a file need not hold a NUL.
  std::array<char, kShapeKeywordSize> keywords{};

  // The keyword text up to its NUL, or all 64 bytes when there is none.
  std::string Keywords() const;
  // Sets the keyword text; it must leave room for the NUL (at most 63 bytes).
  void SetKeywords(std::string_view cp932);

  bool operator==(const ShapeBankRecord&) const = default;
};

// The whole bytes of each file.
std::vector<uint8_t> EncodeShapeFontsFile(std::span<const LogFont> fonts);
std::vector<uint8_t> EncodeShapeBankFile(std::span<const ShapeBankRecord> records);

// Reads the font table: the magic, a count of 1 to 65535 and that many full
// records with NUL-terminated face names. Bytes after the last record are
// ignored. Throws DamagedError otherwise.
std::vector<LogFont> ReadShapeFontsFile(std::span<const uint8_t> bytes);

// Reads the glyph table: the magic, a count of 1 to 65535 and that many full
// records. Records whose font index is not below `font_count` are dropped, as
// are those `keep` refuses (the panel keeps only glyphs of installed fonts).
// Throws DamagedError when the header is wrong or the file is cut short.
std::vector<ShapeBankRecord> ReadShapeBankFile(
    std::span<const uint8_t> bytes, size_t font_count,
    const std::function<bool(const ShapeBankRecord&)>& keep = {});

struct ShapeLibrary {
  std::vector<LogFont> fonts;
  std::vector<ShapeBankRecord> shapes;
};

// Reads both files from `folder` and keeps the glyphs whose font
// `font_installed` accepts (every font when it is empty). Throws
// std::system_error when a file cannot be read and DamagedError when one
// fails its checks; either way the caller has Glyfset write the files again.
ShapeLibrary ReadShapeLibrary(const std::string& folder,
                              const std::function<bool(const LogFont&)>& font_installed = {});

}  // namespace morva
