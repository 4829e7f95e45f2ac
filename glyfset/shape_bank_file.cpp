#include "glyfset/shape_bank_file.h"

#include <algorithm>
#include <cstring>

#include "platform/byte_io.h"
#include "platform/damaged_error.h"
#include "platform/file_util.h"

namespace morva {

namespace {

// Both files are a few tens of kilobytes; anything far larger is not ours.
constexpr uint64_t kMaxShapeFileBytes = kShapeFileHeaderSize + uint64_t{kShapeFileMaxCount} * kShapeBankRecordSize;

void WriteHeader(ByteWriter& out, size_t count) {
  out.WriteBytes(std::string_view(kShapeLibraryMagic.data(), kShapeLibraryMagic.size()));
  out.WriteU32(static_cast<uint32_t>(count));
}

// Checks the magic and the count, and that `record_size` bytes per record
// remain, before anything is allocated for them.
uint32_t ReadHeader(ByteReader& in, size_t record_size) {
  if (in.remaining() < kShapeFileHeaderSize) {
    throw DamagedError(DamagedError::Cause::kEndOfFile);
  }
  const auto magic = in.ReadBytes(kShapeLibraryMagic.size());
  if (!std::equal(magic.begin(), magic.end(), kShapeLibraryMagic.begin(),
                  [](uint8_t a, char b) { return a == static_cast<uint8_t>(b); })) {
    throw DamagedError(DamagedError::Cause::kNotDocument);
  }
  const uint32_t count = in.ReadU32();
  if (count < 1 || count > kShapeFileMaxCount) ThrowDamaged();
  if (in.remaining() / record_size < count) {
    throw DamagedError(DamagedError::Cause::kEndOfFile);
  }
  return count;
}

}  // namespace

std::string ShapeBankRecord::Keywords() const {
  return std::string(keywords.data(), strnlen(keywords.data(), keywords.size()));
}

void ShapeBankRecord::SetKeywords(std::string_view cp932) {
  if (cp932.size() >= keywords.size()) ThrowDamaged();
  keywords.fill('\0');
  std::copy(cp932.begin(), cp932.end(), keywords.begin());
}

std::vector<uint8_t> EncodeShapeFontsFile(std::span<const LogFont> fonts) {
  ByteWriter out;
  WriteHeader(out, fonts.size());
  for (const LogFont& lf : fonts) WriteLogFont(out, lf);
  return out.TakeBytes();
}

std::vector<uint8_t> EncodeShapeBankFile(std::span<const ShapeBankRecord> records) {
  ByteWriter out;
  WriteHeader(out, records.size());
  for (const ShapeBankRecord& rec : records) {
    out.WriteU32(rec.font_index);
    out.WriteU32(rec.code);
    out.WriteBytes(std::string_view(rec.keywords.data(), rec.keywords.size()));
  }
  return out.TakeBytes();
}

std::vector<LogFont> ReadShapeFontsFile(std::span<const uint8_t> bytes) {
  ByteReader in(bytes);
  const uint32_t count = ReadHeader(in, kLogFontSize);
  std::vector<LogFont> fonts;
  fonts.reserve(count);
  for (uint32_t i = 0; i < count; ++i) fonts.push_back(ReadLogFont(in));
  return fonts;
}

std::vector<ShapeBankRecord> ReadShapeBankFile(
    std::span<const uint8_t> bytes, size_t font_count,
    const std::function<bool(const ShapeBankRecord&)>& keep) {
  ByteReader in(bytes);
  const uint32_t count = ReadHeader(in, kShapeBankRecordSize);
  std::vector<ShapeBankRecord> records;
  records.reserve(count);
  for (uint32_t i = 0; i < count; ++i) {
    ShapeBankRecord rec;
    rec.font_index = in.ReadU32();
    rec.code = in.ReadU32();
    const auto field = in.ReadBytes(kShapeKeywordSize);
    std::memcpy(rec.keywords.data(), field.data(), field.size());
    if (rec.font_index >= font_count) continue;
    if (keep && !keep(rec)) continue;
    records.push_back(rec);
  }
  return records;
}

ShapeLibrary ReadShapeLibrary(const std::string& folder,
                              const std::function<bool(const LogFont&)>& font_installed) {
  const std::string prefix = folder.empty() ? std::string() : folder + "/";
  ShapeLibrary lib;
  lib.fonts = ReadShapeFontsFile(ReadWholeFile(prefix + kShapeFontsFileName, kMaxShapeFileBytes));
  std::vector<bool> installed(lib.fonts.size(), true);
  if (font_installed) {
    for (size_t i = 0; i < lib.fonts.size(); ++i) installed[i] = font_installed(lib.fonts[i]);
  }
  lib.shapes = ReadShapeBankFile(ReadWholeFile(prefix + kShapeBankFileName, kMaxShapeFileBytes),
                                 lib.fonts.size(),
                                 [&](const ShapeBankRecord& rec) { return installed[rec.font_index]; });
  return lib;
}

}  // namespace morva
