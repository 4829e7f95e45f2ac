/*
 * Turns a font description into a fixed-layout byte record and back. One writer and one reader
 * hold the field order, and the array, span and archive forms all go through them, so the two must
 * change together. The record is five 32-bit values, eight single bytes, then the face name field,
 * which therefore starts at byte 28.
 */
#include "platform/log_font.h"

#include <algorithm>

#include "platform/archive.h"
#include "platform/byte_io.h"
#include "platform/cp932.h"
#include "platform/damaged_error.h"

namespace morva {

std::string LogFont::FaceName() const {
  // With no zero in the field, the search stops at its end and the whole field is the name.
  const auto end = std::find(lfFaceName.begin(), lfFaceName.end(), '\0');
  return std::string(lfFaceName.begin(), end);
}

void LogFont::SetFaceName(std::string_view cp932) {
  const std::string cut = CutCp932(cp932.substr(0, cp932.find('\0')), kLfFaceSize - 1);
  // Clearing first leaves no tail of a longer old name, which WriteLogFont would otherwise store.
  lfFaceName.fill('\0');
  std::copy(cut.begin(), cut.end(), lfFaceName.begin());
}

std::array<uint8_t, kLogFontSize> LogFontBytes(const LogFont& lf) {
  ByteWriter out;
  WriteLogFont(out, lf);
  std::array<uint8_t, kLogFontSize> bytes{};
  std::copy(out.bytes().begin(), out.bytes().end(), bytes.begin());
  return bytes;
}

LogFont ReadLogFont(ByteReader& in) {
  LogFont lf;
  lf.lfHeight = in.ReadI32();
  lf.lfWidth = in.ReadI32();
  lf.lfEscapement = in.ReadI32();
  lf.lfOrientation = in.ReadI32();
  lf.lfWeight = in.ReadI32();
  lf.lfItalic = in.ReadU8();
  lf.lfUnderline = in.ReadU8();
  lf.lfStrikeOut = in.ReadU8();
  lf.lfCharSet = in.ReadU8();
  lf.lfOutPrecision = in.ReadU8();
  lf.lfClipPrecision = in.ReadU8();
  lf.lfQuality = in.ReadU8();
  lf.lfPitchAndFamily = in.ReadU8();
  const auto face = in.ReadBytes(kLfFaceSize);
  std::copy(face.begin(), face.end(), lf.lfFaceName.begin());
  // A face name that runs to the end of its field has no end: whoever wrote
  // the record wrote something else there.
  if (std::find(lf.lfFaceName.begin(), lf.lfFaceName.end(), '\0') == lf.lfFaceName.end()) {
    ThrowDamaged();
  }
  return lf;
}

void WriteLogFont(ByteWriter& out, const LogFont& lf) {
  out.WriteI32(lf.lfHeight);
  out.WriteI32(lf.lfWidth);
  out.WriteI32(lf.lfEscapement);
  out.WriteI32(lf.lfOrientation);
  out.WriteI32(lf.lfWeight);
  out.WriteU8(lf.lfItalic);
  out.WriteU8(lf.lfUnderline);
  out.WriteU8(lf.lfStrikeOut);
  out.WriteU8(lf.lfCharSet);
  out.WriteU8(lf.lfOutPrecision);
  out.WriteU8(lf.lfClipPrecision);
  out.WriteU8(lf.lfQuality);
  out.WriteU8(lf.lfPitchAndFamily);
  // The whole field goes out, bytes after the ending zero included, so a record that was read is
  // written back unchanged.
  for (char c : lf.lfFaceName) out.WriteU8(static_cast<uint8_t>(c));
}

LogFont LogFontFromBytes(std::span<const uint8_t> bytes) {
  // Longer input is refused too, as ReadLogFont would not notice leftover bytes.
  if (bytes.size() != kLogFontSize) ThrowDamaged();
  ByteReader in(bytes);
  return ReadLogFont(in);
}

std::optional<LogFont> TryLogFontFromBytes(std::span<const uint8_t> bytes) {
  try {
    return LogFontFromBytes(bytes);
  } catch (const DamagedError&) {
    return std::nullopt;
  }
}

void XferLogFont(Archive& ar, LogFont& lf) {
  if (ar.IsStoring()) {
    WriteLogFont(ar.writer(), lf);
  } else {
    // When the read throws, `lf` keeps its old value.
    lf = ReadLogFont(ar.reader());
  }
}

}  // namespace morva
