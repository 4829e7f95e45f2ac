#pragma once
// The logical-font record (60 bytes, little-endian, as documents, the profile
// and the shape library files store it), and its reading and writing.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace morva {

class Archive;
class ByteReader;
class ByteWriter;

inline constexpr size_t kLogFontSize = 60;
inline constexpr size_t kLfFaceSize = 32;

inline constexpr uint8_t ANSI_CHARSET = 0;
inline constexpr uint8_t DEFAULT_CHARSET = 1;
inline constexpr uint8_t SYMBOL_CHARSET = 2;
inline constexpr uint8_t SHIFTJIS_CHARSET = 128;

inline constexpr int32_t FW_NORMAL = 400;
inline constexpr int32_t FW_SEMIBOLD = 600;

struct LogFont {
  int32_t lfHeight = 0;
  int32_t lfWidth = 0;
  int32_t lfEscapement = 0;
  int32_t lfOrientation = 0;
  int32_t lfWeight = 0;
  uint8_t lfItalic = 0;
  uint8_t lfUnderline = 0;
  uint8_t lfStrikeOut = 0;
  uint8_t lfCharSet = 0;
  uint8_t lfOutPrecision = 0;
  uint8_t lfClipPrecision = 0;
  uint8_t lfQuality = 0;
  uint8_t lfPitchAndFamily = 0;
  // CP932 bytes, NUL-terminated. Bytes after the NUL are kept exactly as they
  // were read, so a record written back is the record that was read.
  std::array<char, kLfFaceSize> lfFaceName{};

  // The face name up to its NUL.
  std::string FaceName() const;
  // Sets the face name, cut to 31 bytes without splitting a double-byte
  // character; the rest of the field becomes NUL.
  void SetFaceName(std::string_view cp932);
  // A face name beginning with "@" asks for vertical writing.
  bool IsVertical() const { return lfFaceName[0] == '@'; }

  // Every byte of the record is a member, so this is byte-wise equality.
  bool operator==(const LogFont&) const = default;
};

// The 60 bytes of the record.
std::array<uint8_t, kLogFontSize> LogFontBytes(const LogFont& lf);
// Parses a record; throws DamagedError when the span is not exactly 60 bytes
// or the face name has no terminating NUL.
LogFont LogFontFromBytes(std::span<const uint8_t> bytes);
// As LogFontFromBytes, but std::nullopt instead of the error (for profile
// values, which are simply ignored when they are not a valid record).
std::optional<LogFont> TryLogFontFromBytes(std::span<const uint8_t> bytes);
void WriteLogFont(ByteWriter& out, const LogFont& lf);
// Reads 60 bytes and validates them like LogFontFromBytes.
LogFont ReadLogFont(ByteReader& in);
// Both directions through the document archive.
void XferLogFont(Archive& ar, LogFont& lf);

}  // namespace morva
