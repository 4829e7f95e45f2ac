#include "saver/saver_file.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/file_util.h"
#include "platform/paths.h"

namespace morva {
namespace {

constexpr size_t kCopyPiece = 1024;
constexpr size_t kMaxSwfHeader = 30;
constexpr size_t kMinSwfHeader = 13;

// An open file descriptor closed on scope exit.
class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  bool ok() const { return fd_ >= 0; }
  // Closes now and reports whether the close (and so the last writes) succeeded.
  bool Close() {
    const int fd = fd_;
    fd_ = -1;
    return fd < 0 || ::close(fd) == 0;
  }

 private:
  int fd_;
};

// Reads exactly `n` bytes at `offset`; false on a short read or an error.
bool ReadAt(int fd, uint8_t* buf, size_t n, uint64_t offset) {
  size_t done = 0;
  while (done < n) {
    const ssize_t got = ::pread(fd, buf + done, n - done, static_cast<off_t>(offset + done));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    done += static_cast<size_t>(got);
  }
  return true;
}

bool WriteAll(int fd, const uint8_t* buf, size_t n) {
  size_t done = 0;
  while (done < n) {
    const ssize_t put = ::write(fd, buf + done, n - done);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    done += static_cast<size_t>(put);
  }
  return true;
}

bool FileLength(int fd, uint64_t& length) {
  struct stat st {};
  if (::fstat(fd, &st) != 0 || st.st_size < 0) return false;
  length = static_cast<uint64_t>(st.st_size);
  return true;
}

// Where the movie starts, when movie + texts + trailer fit into `file_length`.
// The sums are taken in 64 bits, so 32-bit lengths cannot wrap.
bool MovieOffset(const ScreenSaverTrailer& t, uint64_t file_length, uint64_t& offset) {
  const uint64_t tail = uint64_t{t.SwfLength} + t.TextLength + kScreenSaverTrailerSize;
  if (tail > file_length) return false;
  offset = file_length - tail;
  return true;
}

bool IsSwfSignature(const uint8_t* p) {
  return (p[0] == 'F' || p[0] == 'C') && p[1] == 'W' && p[2] == 'S';
}

}  // namespace

const char* TrailerStatusText(TrailerStatus status) {
  switch (status) {
    case TrailerStatus::kOk: return "ok";
    case TrailerStatus::kCannotOpen: return "the program file cannot be read";
    case TrailerStatus::kTooShort: return "the program file is shorter than a trailer";
    case TrailerStatus::kBadMagic: return "no movie is joined to the program (no MRQV trailer)";
    case TrailerStatus::kLengthsPastFile: return "the trailer's lengths reach past the start of the file";
    case TrailerStatus::kNoMovie: return "no SWF signature where the movie should start";
    case TrailerStatus::kShortRead: return "the program file could not be read to the end";
  }
  return "unknown";
}

TrailerStatus ReadScreenSaverTrailer(const std::string& path, ScreenSaverTrailer& trailer) {
  if (path.empty()) return TrailerStatus::kCannotOpen;
  Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  uint64_t length = 0;
  if (!fd.ok() || !FileLength(fd.get(), length)) return TrailerStatus::kCannotOpen;
  if (length < kScreenSaverTrailerSize) return TrailerStatus::kTooShort;

  uint8_t raw[kScreenSaverTrailerSize];
  if (!ReadAt(fd.get(), raw, sizeof raw, length - kScreenSaverTrailerSize)) return TrailerStatus::kShortRead;
  if (std::memcmp(raw, kScreenSaverMagic, 4) != 0) return TrailerStatus::kBadMagic;
  ScreenSaverTrailer t = DecodeScreenSaverTrailer(raw);

  uint64_t movie_at = 0;
  if (!MovieOffset(t, length, movie_at)) return TrailerStatus::kLengthsPastFile;
  // A movie shorter than its signature cannot start with one.
  uint8_t signature[3];
  if (t.SwfLength < 3) return TrailerStatus::kNoMovie;
  if (!ReadAt(fd.get(), signature, 3, movie_at)) return TrailerStatus::kShortRead;
  if (!IsSwfSignature(signature)) return TrailerStatus::kNoMovie;

  std::vector<uint8_t> block(t.TextLength, 0);
  if (!ReadAt(fd.get(), block.data(), block.size(), length - kScreenSaverTrailerSize - t.TextLength)) {
    return TrailerStatus::kShortRead;
  }
  SplitScreenSaverTextBlock(block, t.author, t.comment);
  trailer = std::move(t);
  return TrailerStatus::kOk;
}

std::string ExtractMovieToTemp(const std::string& path, const ScreenSaverTrailer& trailer,
                               const std::string& temp_folder) {
  std::string temp;
  // The movie is written through the descriptor mkstemp opened: reopening
  // the name in a shared folder could follow a link planted there.
  Fd out(OpenNewTempFile(temp_folder, kTempPrefixSwf, "", temp));
  if (!out.ok()) return "";
  auto fail = [&temp] {
    ::unlink(temp.c_str());
    return std::string();
  };
  Fd in(OpenRegularFileForReading(path));
  if (!in.ok()) return fail();

  // The file is measured again: it may have changed since the trailer was read.
  uint64_t length = 0;
  uint64_t offset = 0;
  if (!FileLength(in.get(), length) || !MovieOffset(trailer, length, offset)) return fail();
  uint8_t piece[kCopyPiece];
  uint64_t remaining = trailer.SwfLength;
  while (remaining > 0) {
    const size_t n = static_cast<size_t>(std::min<uint64_t>(kCopyPiece, remaining));
    if (!ReadAt(in.get(), piece, n, offset)) return fail();
    if (!WriteAll(out.get(), piece, n)) return fail();
    offset += n;
    remaining -= n;
  }
  if (!out.Close()) return fail();
  return temp;
}

std::string ExtractMovieToTemp(const std::string& path, const ScreenSaverTrailer& trailer) {
  return ExtractMovieToTemp(path, trailer, GetSystemTempFolder());
}

bool ParseSaverSwfHeader(const std::string& movie_path, SaverSwfHeader& header) {
  Fd fd(::open(movie_path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
  if (!fd.ok()) return false;
  uint8_t h[kMaxSwfHeader] = {};  // missing bytes count as zero
  size_t got = 0;
  while (got < kMaxSwfHeader) {
    const ssize_t n = ::read(fd.get(), h + got, kMaxSwfHeader - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  if (got < kMinSwfHeader || !IsSwfSignature(h)) return false;

  SaverSwfHeader out;
  out.compressed = h[0] == 'C';
  out.version = h[3];
  out.file_length = static_cast<uint32_t>(h[4]) | (static_cast<uint32_t>(h[5]) << 8) |
                    (static_cast<uint32_t>(h[6]) << 16) | (static_cast<uint32_t>(h[7]) << 24);
  if (out.compressed) {
    header = out;
    return true;
  }
  // The frame rectangle: a 5-bit field size, then four signed fields, MSB first.
  size_t bit = 8 * 8;
  auto read_bits = [&](int count) {
    uint32_t v = 0;
    for (int i = 0; i < count; ++i, ++bit) {
      v = (v << 1) | ((h[bit / 8] >> (7 - bit % 8)) & 1u);
    }
    return v;
  };
  auto read_signed = [&](int count) -> int32_t {
    if (count == 0) return 0;
    const uint32_t v = read_bits(count);
    const uint32_t sign = 1u << (count - 1);
    return static_cast<int32_t>((v ^ sign) - sign);
  };
  const int nbits = static_cast<int>(read_bits(5));  // at most 31: 5 + 4 * 31 bits fit in 30 bytes
  out.Xmin = read_signed(nbits);
  out.Xmax = read_signed(nbits);
  out.Ymin = read_signed(nbits);
  out.Ymax = read_signed(nbits);
  const size_t after = (bit + 7) / 8 + 2 + 2;  // frame rate and frame count
  if (after >= out.file_length) return false;
  header = out;
  return true;
}

std::string GetOwnPath() {
  std::vector<char> buf(4096);
  const ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size() - 1);
  if (n <= 0) return "";
  return std::string(buf.data(), static_cast<size_t>(n));
}

std::string ProgramTitleFromPath(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  const size_t dot = name.find_last_of('.');
  if (dot != std::string::npos) name.resize(dot);
  return name;
}

TempFileRemover::~TempFileRemover() {
  if (!path_.empty()) ::unlink(path_.c_str());
}

SingleInstanceLock::SingleInstanceLock(const std::string& name, const std::string& folder) {
  std::string dir = folder;
  if (dir.empty()) {
    // Only a folder no other user can write to: in a shared folder anybody
    // could hold or pre-create the lock file and keep the saver from ever
    // showing. The runtime folder counts when it is this user's and private.
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    struct stat st {};
    if (runtime != nullptr && runtime[0] == '/' && ::stat(runtime, &st) == 0 && S_ISDIR(st.st_mode) &&
        st.st_uid == ::geteuid() && (st.st_mode & 077) == 0) {
      dir = runtime;
    } else {
      dir = GetAppDataFolder();
    }
  }
  if (dir.empty()) {
    // No private place for the lock: showing twice is better than never.
    acquired_ = true;
    return;
  }
  const std::string lock_path = JoinPath(dir, name + ".lock");
  fd_ = ::open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd_ < 0) return;
  acquired_ = ::flock(fd_, LOCK_EX | LOCK_NB) == 0;
}

SingleInstanceLock::~SingleInstanceLock() {
  if (fd_ >= 0) ::close(fd_);
}

}  // namespace morva
