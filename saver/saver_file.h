#pragma once
// The screen saver reads its own file: the trailer at the end, the texts and
// the movie before it. Every offset is checked against the file's length, so
// a bare program (no movie joined) or a damaged file is refused, never read
// outside its bytes.

#include <cstdint>
#include <string>

#include "swf/screen_saver_trailer.h"

namespace morva {

inline constexpr const char* kMsgSaverReadFailed =
    "Morva Flash Screen Saver内の情報の読み取りに失敗しました。";

enum class TrailerStatus {
  kOk,
  kCannotOpen,      // the file cannot be opened or measured
  kTooShort,        // shorter than a trailer
  kBadMagic,        // no "MRQV" in the last 40 bytes: nothing joined
  kLengthsPastFile, // movie + texts + trailer longer than the file
  kNoMovie,         // no "FWS"/"CWS" where the movie should start
  kShortRead,       // the file changed or failed while being read
};

// A short English explanation for the log.
const char* TrailerStatusText(TrailerStatus status);

// Reads and checks the trailer and the texts of `path`. On kOk `trailer`
// holds the options and both texts; otherwise it is left unchanged.
TrailerStatus ReadScreenSaverTrailer(const std::string& path, ScreenSaverTrailer& trailer);

// Copies the movie of `path` into a new file "SWFxxxxxx" in `temp_folder`
// (mode 0600) in pieces of at most 1,024 bytes. Returns its path, or "" when
// anything fails; a failed copy leaves no temporary file.
std::string ExtractMovieToTemp(const std::string& path, const ScreenSaverTrailer& trailer,
                               const std::string& temp_folder);
// The same in the system temporary folder.
std::string ExtractMovieToTemp(const std::string& path, const ScreenSaverTrailer& trailer);

// The header of the extracted movie, as the full-screen layout needs it.
struct SaverSwfHeader {
  bool compressed = false;  // "CWS": the frame is not read and stays zero
  uint8_t version = 0;
  uint32_t file_length = 0;
  int32_t Xmin = 0, Ymin = 0, Xmax = 0, Ymax = 0;  // twips
};

// Reads at most 30 bytes of the movie's header. False when fewer than 13
// bytes are there, the signature is wrong, or (uncompressed) the header
// reaches the length the header declares.
bool ParseSaverSwfHeader(const std::string& movie_path, SaverSwfHeader& header);

// The running program's full path (/proc/self/exe); "" when unknown.
std::string GetOwnPath();

// The program's title: its file name without the folder and without the
// part from the last '.'.
std::string ProgramTitleFromPath(const std::string& path);

// Removes a file when it goes out of scope (the extracted movie).
class TempFileRemover {
 public:
  explicit TempFileRemover(std::string path) : path_(std::move(path)) {}
  ~TempFileRemover();
  TempFileRemover(const TempFileRemover&) = delete;
  TempFileRemover& operator=(const TempFileRemover&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// Only one full-screen saver at a time: an exclusive flock on a file named
// after the saver in $XDG_RUNTIME_DIR when that is this user's private
// folder, else in the per-user data folder (never a shared folder). The
// lock is held as long as the object lives.
class SingleInstanceLock {
 public:
  // `folder` "" picks the default.
  explicit SingleInstanceLock(const std::string& name, const std::string& folder = "");
  ~SingleInstanceLock();
  SingleInstanceLock(const SingleInstanceLock&) = delete;
  SingleInstanceLock& operator=(const SingleInstanceLock&) = delete;
  // False when another process holds it or the lock file cannot be made.
  bool acquired() const { return acquired_; }

 private:
  int fd_ = -1;
  bool acquired_ = false;
};

}  // namespace morva
