#include "platform/file_util.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <system_error>

#include "platform/damaged_error.h"

namespace morva {
namespace {

[[noreturn]] void ThrowErrno(const std::string& what) {
  throw std::system_error(errno, std::generic_category(), what);
}

}  // namespace

int OpenRegularFileForReading(const std::string& path) {
  // Opening a FIFO for reading waits for a writer, and a device may block or
  // never end: open without waiting, refuse anything but a plain file, then
  // read as usual.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return -1;
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    const int e = errno;
    ::close(fd);
    errno = e;
    return -1;
  }
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    return -1;
  }
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  return fd;
}

std::vector<uint8_t> ReadWholeFile(const std::string& path, uint64_t max_bytes) {
  const int fd = OpenRegularFileForReading(path);
  if (fd < 0) ThrowErrno(path);
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    const int e = errno;
    ::close(fd);
    errno = e;
    ThrowErrno(path);
  }
  if (static_cast<uint64_t>(st.st_size) > max_bytes) {
    ::close(fd);
    ThrowDamaged();
  }
  std::vector<uint8_t> bytes;
  bytes.reserve(static_cast<size_t>(st.st_size));
  uint8_t buf[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      const int e = errno;
      ::close(fd);
      errno = e;
      ThrowErrno(path);
    }
    if (n == 0) break;
    if (bytes.size() + static_cast<size_t>(n) > max_bytes) {
      ::close(fd);
      ThrowDamaged();
    }
    bytes.insert(bytes.end(), buf, buf + n);
  }
  ::close(fd);
  return bytes;
}

namespace {

// Follows a chain of symbolic links to the name that is really written, so a
// save through a link updates the linked file instead of replacing the link
// with a copy. A dangling link resolves to the file it names.
std::string ResolveLinks(std::string path) {
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    std::string target(4096, '\0');
    const ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
    if (n < 0 || static_cast<size_t>(n) >= target.size()) ThrowErrno(path);
    target.resize(static_cast<size_t>(n));
    if (target.empty()) {
      errno = ENOENT;
      ThrowErrno(path);
    }
    if (target[0] != '/') {
      const std::string folder = FolderOfPath(path);
      target = (folder.empty() ? std::string(".") : folder) + (folder == "/" ? "" : "/") + target;
    }
    path = std::move(target);
  }
  errno = ELOOP;
  ThrowErrno(path);
}

}  // namespace

StagedFile::StagedFile(const std::string& requested, std::span<const uint8_t> bytes, LinkHandling links)
    : StagedFile(
          requested,
          [&](int fd) {
            size_t done = 0;
            while (done < bytes.size()) {
              const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
              if (n < 0) {
                if (errno == EINTR) continue;
                throw std::system_error(errno, std::generic_category(), requested);
              }
              done += static_cast<size_t>(n);
            }
          },
          links) {}

StagedFile::StagedFile(const std::string& requested, const std::function<void(int fd)>& write, LinkHandling links)
    : path_(links == LinkHandling::kFollow ? ResolveLinks(requested) : requested) {
  bool replaces_link = false;
  {
    // Renaming over a FIFO, a device or a socket would replace it with a
    // plain file; only plain files (or a new name) are written.
    struct stat st {};
    const bool exists = ::lstat(path_.c_str(), &st) == 0;
    replaces_link = exists && S_ISLNK(st.st_mode);
    if (exists && !S_ISREG(st.st_mode) && !replaces_link) {
      errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
      ThrowErrno(requested);
    }
  }
  std::string folder = FolderOfPath(path_);
  if (folder.empty()) folder = ".";
  RemoveStaleSaveFiles(folder);
  // The writer's process id is part of the name, so that a later save in
  // this folder can tell a leftover of a killed process from a save that is
  // still running.
  temp_ = folder + "/" + kSaveTempPrefix + std::to_string(::getpid()) + "-XXXXXX";
  const int fd = ::mkstemp(temp_.data());
  if (fd < 0) {
    temp_.clear();
    ThrowErrno(path_);
  }
  auto fail = [&](int e) {
    ::close(fd);
    ::unlink(temp_.c_str());
    temp_.clear();
    errno = e;
    ThrowErrno(path_);
  };
  // Keep the permissions of the file being replaced; a new file gets the
  // usual mode for documents under the user's umask.
  struct stat st {};
  mode_t mode;
  if (!replaces_link && ::stat(path_.c_str(), &st) == 0) {
    mode = st.st_mode & 07777;
  } else {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    mode = 0666 & ~mask;
  }
  if (::fchmod(fd, mode) != 0) fail(errno);
  try {
    write(fd);
  } catch (...) {
    ::close(fd);
    ::unlink(temp_.c_str());
    temp_.clear();
    throw;
  }
  if (::fsync(fd) != 0) fail(errno);
  if (::close(fd) != 0) {
    const int e = errno;
    ::unlink(temp_.c_str());
    temp_.clear();
    errno = e;
    ThrowErrno(path_);
  }
}

StagedFile::~StagedFile() {
  if (!temp_.empty()) ::unlink(temp_.c_str());
}

void StagedFile::Commit() {
  if (temp_.empty()) return;
  if (::rename(temp_.c_str(), path_.c_str()) != 0) {
    const int e = errno;
    ::unlink(temp_.c_str());
    temp_.clear();
    errno = e;
    ThrowErrno(path_);
  }
  temp_.clear();
}

void WriteFileAtomically(const std::string& path, std::span<const uint8_t> bytes) {
  StagedFile(path, bytes).Commit();
}

bool IsProcessGone(long pid) {
  if (pid <= 0) return false;
  return ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

void RemoveStaleSaveFiles(const std::string& folder) {
  DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
  if (!dir) return;
  const std::string prefix = kSaveTempPrefix;
  while (const dirent* e = ::readdir(dir)) {
    const std::string name = e->d_name;
    if (name.compare(0, prefix.size(), prefix) != 0) continue;
    // ".morva-save-<pid>-XXXXXX": only a file whose writer is gone is removed.
    const size_t dash = name.find('-', prefix.size());
    if (dash == std::string::npos || dash == prefix.size() || name.size() != dash + 7) continue;
    char* end = nullptr;
    const long pid = std::strtol(name.c_str() + prefix.size(), &end, 10);
    if (end != name.c_str() + dash || !IsProcessGone(pid)) continue;
    const std::string path = (folder.empty() ? std::string(".") : folder) + "/" + name;
    struct stat st {};
    // Only our own plain files: never follow a link someone put there.
    if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid()) ::unlink(path.c_str());
  }
  ::closedir(dir);
}

std::string FolderOfPath(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return {};
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

bool IsExistingDirectory(const std::string& path) {
  struct stat st {};
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool FileExists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

bool IsReadOnlyFile(const std::string& path) {
  // No write bit at all counts as read-only even for root, who may write anyway.
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return false;
  return (st.st_mode & 0222) == 0 || ::access(path.c_str(), W_OK) != 0;
}

}  // namespace morva
