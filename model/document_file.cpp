#include "model/document_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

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

namespace {

std::unique_ptr<CMovie> ReadDocument(Archive& ar) {
  auto movie = std::make_unique<CMovie>();
  SerializeDocumentHeader(ar);
  movie->Serialize(ar);
  return movie;
}

// Bytes a save holds before it sends them to the file.
constexpr size_t kSaveBufferBytes = size_t{1} << 20;
// Largest document read.
constexpr uint64_t kMaxDocumentBytes = uint64_t{1} << 31;

}  // namespace

std::unique_ptr<CMovie> ReadDocumentBytes(std::span<const uint8_t> bytes) {
  Archive ar(bytes);
  return ReadDocument(ar);
}

// Saving and loading go through the file in pieces: the pictures pass
// between the model and the file directly, so a large document is never
// held twice in memory.
void SaveDocumentFile(const std::string& path, CMovie& movie) {
  StagedFile staged(path, [&movie](int fd) {
    Archive ar;
    ar.writer().SpillTo(fd, kSaveBufferBytes);
    SerializeDocumentHeader(ar);
    movie.Serialize(ar);
    ar.writer().Flush();
  });
  staged.Commit();
}

std::unique_ptr<CMovie> LoadDocumentFile(const std::string& path) {
  const int fd = OpenRegularFileForReading(path);
  if (fd < 0) throw std::system_error(errno, std::generic_category(), path);
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat st {};
  if (::fstat(fd, &st) != 0) throw std::system_error(errno, std::generic_category(), path);
  if (static_cast<uint64_t>(st.st_size) > kMaxDocumentBytes) ThrowDamaged();
  ByteSource source{fd, static_cast<uint64_t>(st.st_size), {}};
  Archive ar(source);
  return ReadDocument(ar);
}

}  // namespace morva
