#pragma once
// Whole-file reading and crash-safe writing.
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace morva {

// Opens a plain file for reading and returns its descriptor (close it with
// ::close). A FIFO, device, socket or folder is refused without blocking:
// -1 with errno set, as for a file that does not exist.
int OpenRegularFileForReading(const std::string& path);

// Reads a whole file (plain files only); throws std::system_error when it cannot be read, and
// DamagedError when it is larger than `max_bytes`.
std::vector<uint8_t> ReadWholeFile(const std::string& path, uint64_t max_bytes = 1ull << 31);

// Writes to a temporary file in the same folder, flushes it to disk and
// renames it over `path`, keeping the mode of a file that was there. On any
// failure the temporary file is removed, the previous file stays as it was,
// and std::system_error is thrown. A symbolic link is followed, so the file
// it names is the one replaced; a target that exists and is not a plain file
// (folder, FIFO, device, socket) is refused.
void WriteFileAtomically(const std::string& path, std::span<const uint8_t> bytes);

// The name prefix of the temporary files a save writes beside its target.
inline constexpr const char* kSaveTempPrefix = ".morva-save-";

// A file written in two steps, so that several files can be replaced
// together: the constructor writes the bytes to a temporary file beside the
// target (after following links, refusing targets that are not plain files)
// and flushes it to disk, throwing std::system_error on failure; Commit()
// renames it over the target. A staged file never committed is removed.
//
// With kReplaceLink a symbolic link at `path` is not followed: the link
// itself is replaced by the new file and whatever it pointed at stays as it
// was. For files a program keeps in a folder of its own, where a planted
// link must not send its writes elsewhere.
enum class LinkHandling { kFollow, kReplaceLink };

class StagedFile {
 public:
  StagedFile(const std::string& path, std::span<const uint8_t> bytes, LinkHandling links = LinkHandling::kFollow);
  // The same with the bytes written by `write` to the temporary file's
  // descriptor (at offset 0); whatever it throws removes the file and passes on.
  StagedFile(const std::string& path, const std::function<void(int fd)>& write,
             LinkHandling links = LinkHandling::kFollow);
  ~StagedFile();
  StagedFile(const StagedFile&) = delete;
  StagedFile& operator=(const StagedFile&) = delete;
  void Commit();

 private:
  std::string path_;
  std::string temp_;
};

// Removes the save temporaries in `folder` that a killed process left
// behind: only files of our own prefix, owned by this user, whose writing
// process no longer exists.
void RemoveStaleSaveFiles(const std::string& folder);

// True when no process with this id exists.
bool IsProcessGone(long pid);

// The folder part of a path: the text before the last '/', or "" when there is none.
std::string FolderOfPath(const std::string& path);

bool IsExistingDirectory(const std::string& path);
bool FileExists(const std::string& path);
// True when the file exists and this user may not write to it.
bool IsReadOnlyFile(const std::string& path);

}  // namespace morva
