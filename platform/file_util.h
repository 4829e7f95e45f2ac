#pragma once
// Whole-file reading and crash-safe writing.
#include <cstdint>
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

// The folder part of a path: the text before the last '/', or "" when there is none.
std::string FolderOfPath(const std::string& path);

bool IsExistingDirectory(const std::string& path);
bool FileExists(const std::string& path);
// True when the file exists and this user may not write to it.
bool IsReadOnlyFile(const std::string& path);

}  // namespace morva
