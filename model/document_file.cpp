#include "model/document_file.h"

#include <cstring>

#include "model/movie.h"
#include "platform/damaged_error.h"
#include "platform/file_util.h"

namespace morva {

uint16_t SerializeDocumentHeader(Archive& ar) {
  if (ar.IsStoring()) {
    ar.writer().WriteBytes(std::string_view(kDocumentMagic, 7));
    ar.WriteU16(kDocumentVersion);
    return kDocumentVersion;
  }
  // The magic is compared as a NUL-terminated string, so bytes after an
  // early NUL are not looked at.
  auto magic = ar.reader().ReadBytes(7);
  char text[8] = {};
  std::memcpy(text, magic.data(), 7);
  if (std::strcmp(text, kDocumentMagic) != 0) {
    throw DamagedError(DamagedError::Cause::kNotDocument, kMsgNotDocument);
  }
  const uint16_t version = ar.ReadU16();
  if (version != kDocumentVersion) {
    throw DamagedError(DamagedError::Cause::kNewerVersion, kMsgNewerVersion);
  }
  return version;
}

std::vector<uint8_t> WriteDocumentBytes(CMovie& movie) {
  Archive ar;
  SerializeDocumentHeader(ar);
  movie.Serialize(ar);
  return ar.TakeBytes();
}

std::unique_ptr<CMovie> ReadDocumentBytes(std::span<const uint8_t> bytes) {
  auto movie = std::make_unique<CMovie>();
  Archive ar(bytes);
  SerializeDocumentHeader(ar);
  movie->Serialize(ar);
  return movie;
}

void SaveDocumentFile(const std::string& path, CMovie& movie) {
  WriteFileAtomically(path, WriteDocumentBytes(movie));
}

std::unique_ptr<CMovie> LoadDocumentFile(const std::string& path) {
  const std::vector<uint8_t> bytes = ReadWholeFile(path);
  return ReadDocumentBytes(bytes);
}

}  // namespace morva
