#include "model/qas_character.h"

#include <cstdio>
#include <cstring>
#include <span>
#include <system_error>

#include "platform/cp932.h"
#include "platform/damaged_error.h"
#include "platform/file_util.h"
#include "platform/image_file.h"

namespace morva {

namespace {

// The preview's registration point is its centre and white shows through.
constexpr COLORREF kPreviewTransparent = 0xFFFFFF;
constexpr size_t kMagicSize = sizeof(kQasMagic) - 1;

[[noreturn]] void Refuse(DamagedError::Cause cause, const char* message) { throw DamagedError(cause, message); }

void WriteArray16(Archive& ar, const std::vector<uint16_t>& values) {
  ar.WriteCount(static_cast<uint32_t>(values.size()));
  for (uint16_t v : values) ar.WriteU16(v);
}

std::vector<uint16_t> ReadArray16(Archive& ar) {
  const uint32_t n = ar.ReadCount(2);
  std::vector<uint16_t> values(n);
  for (auto& v : values) v = ar.ReadU16();
  return values;
}

std::vector<uint8_t> ReadTagBytes(Archive& ar, uint32_t count) {
  ar.reader().RequireItems(count, 1);
  const auto bytes = ar.reader().ReadBytes(count);
  return {bytes.begin(), bytes.end()};
}

// Whether the bytes are a run of whole SWF tag records (short or long
// headers, every body inside the run) without an End tag. A movie takes
// these bytes among its own tags: anything else would cut the movie short or
// turn the tags after them into noise.
bool IsWholeTagRun(std::span<const uint8_t> bytes) {
  size_t at = 0;
  while (at < bytes.size()) {
    if (bytes.size() - at < 2) return false;
    const uint16_t header = static_cast<uint16_t>(bytes[at] | (bytes[at + 1] << 8));
    at += 2;
    if ((header >> 6) == 0) return false;
    uint64_t length = header & 0x3F;
    if (length == 0x3F) {
      if (bytes.size() - at < 4) return false;
      length = static_cast<uint64_t>(bytes[at]) | (static_cast<uint64_t>(bytes[at + 1]) << 8) |
               (static_cast<uint64_t>(bytes[at + 2]) << 16) | (static_cast<uint64_t>(bytes[at + 3]) << 24);
      at += 4;
    }
    if (length > bytes.size() - at) return false;
    at += static_cast<size_t>(length);
  }
  return true;
}

}  // namespace

bool CQasCharacter::IsConsistent(const Package& p) {
  const uint64_t size = p.tags.size();
  if (p.writeStart < 0 || p.writeLength < 0) return false;
  if (static_cast<uint64_t>(p.writeStart) + static_cast<uint64_t>(p.writeLength) > size) return false;
  if (p.idOffsets.size() != p.idValues.size()) return false;
  // Instances place the package's last id; a package with none would place
  // its neighbour's.
  if (p.idsUsed == 0) return false;
  for (size_t i = 0; i < p.idOffsets.size(); ++i) {
    if (static_cast<uint64_t>(p.idOffsets[i]) + 2 > size) return false;
    // Any other value would be renumbered into another character's id.
    if (p.idValues[i] < 1 || p.idValues[i] > p.idsUsed) return false;
  }
  return true;
}

void CQasCharacter::Take(Package p) {
  tags_ = std::move(p.tags);
  writeStart_ = p.writeStart;
  writeLength_ = p.writeLength;
  idsUsed_ = p.idsUsed;
  idOffsets_ = std::move(p.idOffsets);
  idValues_ = std::move(p.idValues);
  description_ = std::move(p.description);
}

void CQasCharacter::LoadPackage(const std::string& path) {
  std::vector<uint8_t> bytes;
  try {
    bytes = ReadWholeFile(path);
  } catch (const std::system_error&) {
    Refuse(DamagedError::Cause::kEndOfFile, kMsgQasReadFailed);
  } catch (const DamagedError&) {
    Refuse(DamagedError::Cause::kEndOfFile, kMsgQasReadFailed);
  }
  LoadPackageBytes(bytes);
}

void CQasCharacter::LoadPackageBytes(std::span<const uint8_t> bytes) {
  Archive ar(bytes);
  Package p;
  std::vector<uint8_t> png;
  try {
    const auto magic = ar.reader().ReadBytes(kMagicSize);
    if (std::memcmp(magic.data(), kQasMagic, kMagicSize) != 0) {
      Refuse(DamagedError::Cause::kNotDocument, kMsgQasNotPackage);
    }
    if (ar.ReadU16() != kQasVersion) Refuse(DamagedError::Cause::kNewerVersion, kMsgQasNewerVersion);
    const uint32_t tagCount = ar.ReadU32();
    p.writeStart = static_cast<int32_t>(ar.ReadU32());
    p.writeLength = static_cast<int32_t>(ar.ReadU32());
    p.idsUsed = ar.ReadU16();
    p.idOffsets = ar.ReadArray32();
    p.idValues = ReadArray16(ar);
    p.tags = ReadTagBytes(ar, tagCount);
    // The offsets and the write range are checked before anything reads or
    // writes through them, then every listed offset must hold the id it
    // claims.
    if (!IsConsistent(p)) Refuse(DamagedError::Cause::kBadFormat, kMsgQasBadPlace);
    const auto written = std::span(p.tags).subspan(static_cast<size_t>(p.writeStart), static_cast<size_t>(p.writeLength));
    if (!IsWholeTagRun(written)) Refuse(DamagedError::Cause::kBadFormat, kMsgQasBadPlace);
    for (size_t i = 0; i < p.idOffsets.size(); ++i) {
      const size_t at = p.idOffsets[i];
      const uint16_t id = static_cast<uint16_t>(p.tags[at] | (p.tags[at + 1] << 8));
      if (id != p.idValues[i]) Refuse(DamagedError::Cause::kBadFormat, kMsgQasBadPlace);
    }
    const uint32_t pngCount = ar.ReadU32();
    ar.reader().RequireItems(pngCount, 1);
    const auto pngBytes = ar.reader().ReadBytes(pngCount);
    png.assign(pngBytes.begin(), pngBytes.end());
    p.description = ar.ReadString();
  } catch (const DamagedError& e) {
    // A file cut short is one that could not be read.
    if (e.cause() == DamagedError::Cause::kEndOfFile) Refuse(DamagedError::Cause::kEndOfFile, kMsgQasReadFailed);
    throw;
  }

  // The preview is decoded from memory; it needs no temporary file.
  Dib dib;
  AlphaMask mask;
  try {
    const ImageFile image = ImageFile::Decode(png, ImageLoadMode::kKeepTransparency);
    dib = image.ToDib24();
    mask = image.TransparencyMask();
  } catch (const DamagedError&) {
    Refuse(DamagedError::Cause::kBadFormat, kMsgQasNoPreview);
  }
  if (dib.IsNull()) Refuse(DamagedError::Cause::kBadFormat, kMsgQasNoPreview);
  const int32_t w = dib.width();
  const int32_t h = dib.height();
  SetBitmap(std::move(dib), std::move(mask), w / 2, h / 2, kPreviewTransparent, 0);
  Take(std::move(p));
}

void CQasCharacter::Serialize(Archive& ar) {
  if (ar.IsStoring()) {
    const size_t block = StoreRecordHead(ar);
    CImageCharacter::Serialize(ar);
    ar.WriteU32(static_cast<uint32_t>(tags_.size()));
    ar.writer().WriteBytes(tags_);
    ar.WriteU32(static_cast<uint32_t>(writeStart_));
    ar.WriteU32(static_cast<uint32_t>(writeLength_));
    ar.WriteU16(idsUsed_);
    ar.WriteArray32(idOffsets_);
    WriteArray16(ar, idValues_);
    ar.WriteString(description_);
    ar.EndBlock(block);
    return;
  }

  // Everything is read into a scratch character first: a damaged record
  // changes nothing.
  CQasCharacter read;
  const std::string outerName = read.LoadRecordHead(ar);
  read.CImageCharacter::Serialize(ar);
  Package p;
  const uint32_t tagCount = ar.ReadU32();
  p.tags = ReadTagBytes(ar, tagCount);
  p.writeStart = static_cast<int32_t>(ar.ReadU32());
  p.writeLength = static_cast<int32_t>(ar.ReadU32());
  p.idsUsed = ar.ReadU16();
  p.idOffsets = ar.ReadArray32();
  p.idValues = ReadArray16(ar);
  p.description = ar.ReadString();
  // A document is outside input as much as a package file: the output
  // writes through these offsets, so they are checked here too. (Whether each
  // offset still holds its expected id is the package file's own check: the
  // output overwrites those bytes anyway.)
  if (!IsConsistent(p)) ThrowDamaged();
  CImageCharacter::CopyFrom(read);
  Take(std::move(p));
  name_ = outerName;
}

std::optional<std::vector<uint8_t>> CQasCharacter::RenumberIds(uint32_t firstId) const {
  if (firstId == 0 || idsUsed_ == 0 || firstId + idsUsed_ - 1 > 0xFFFFu) return std::nullopt;
  if (!WriteRange()) return std::nullopt;
  std::vector<uint8_t> tags = tags_;
  for (size_t i = 0; i < idOffsets_.size(); ++i) {
    // Checked when the package was read; a stale offset is skipped rather
    // than written outside the block.
    const uint64_t at = idOffsets_[i];
    if (at + 2 > tags.size()) continue;
    const uint32_t id = firstId + idValues_[i] - 1;
    tags[at] = static_cast<uint8_t>(id & 0xFF);
    tags[at + 1] = static_cast<uint8_t>(id >> 8);
  }
  const size_t start = static_cast<size_t>(writeStart_);
  return std::vector<uint8_t>(tags.begin() + static_cast<ptrdiff_t>(start),
                              tags.begin() + static_cast<ptrdiff_t>(start + static_cast<size_t>(writeLength_)));
}

std::optional<std::span<const uint8_t>> CQasCharacter::WriteRange() const {
  if (writeStart_ < 0 || writeLength_ < 0 ||
      static_cast<uint64_t>(writeStart_) + static_cast<uint64_t>(writeLength_) > tags_.size()) {
    return std::nullopt;
  }
  return std::span(tags_).subspan(static_cast<size_t>(writeStart_), static_cast<size_t>(writeLength_));
}

bool CQasCharacter::WritesWholeTags() const {
  const auto range = WriteRange();
  return range && IsWholeTagRun(*range);
}

void CQasCharacter::CopyFrom(const CQasCharacter& other) {
  tags_ = other.tags_;
  writeStart_ = other.writeStart_;
  writeLength_ = other.writeLength_;
  idsUsed_ = other.idsUsed_;
  idOffsets_ = other.idOffsets_;
  idValues_ = other.idValues_;
  description_ = other.description_;
  CImageCharacter::CopyFrom(other);
}

std::string CQasCharacter::GetPropertyText() const {
  const SIZE size = GetSize();
  std::string text = PropertyHeader("MORVA ACTION SCRIPT PACKAGE(QAS)", size.cx, size.cy);
  text += "その他: \r\n";
  text += Cp932ToUtf8(description_);
  return text;
}

}  // namespace morva
