#include "platform/byte_io.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

namespace morva {
namespace {

[[noreturn]] void ThrowFileError() { throw std::system_error(errno, std::generic_category(), "file"); }

// Reads up to n bytes; fewer only at the end of the file.
size_t ReadUpTo(int fd, uint8_t* out, size_t n) {
  size_t done = 0;
  while (done < n) {
    const ssize_t got = ::read(fd, out + done, n - done);
    if (got < 0) {
      if (errno == EINTR) continue;
      ThrowFileError();
    }
    if (got == 0) break;
    done += static_cast<size_t>(got);
  }
  return done;
}

void WriteAll(int fd, const uint8_t* bytes, size_t n) {
  while (n > 0) {
    const ssize_t put = ::write(fd, bytes, n);
    if (put <= 0) {
      if (put < 0 && errno == EINTR) continue;
      if (put == 0) errno = EIO;
      ThrowFileError();
    }
    bytes += put;
    n -= static_cast<size_t>(put);
  }
}

}  // namespace

void ByteReader::ThrowAtEnd() {
  pos_ = bytes_.size();
  base_ = size_ - pos_;
  throw DamagedError(DamagedError::Cause::kEndOfFile);
}

const uint8_t* ByteReader::TakeBeyondPiece(size_t n) {
  if (source_ == nullptr || n > remaining()) ThrowAtEnd();
  // The unread rest of the piece moves to the front, then the file fills
  // the piece up to its usual size, or to n bytes when more are asked.
  const size_t keep = bytes_.size() - pos_;
  const size_t want = std::min(std::max({n, source_->piece_bytes, size_t{1}}), remaining());
  std::vector<uint8_t>& piece = source_->piece;
  if (piece.size() < want) {
    std::vector<uint8_t> bigger(want);
    std::copy_n(bytes_.data() + pos_, keep, bigger.data());
    piece.swap(bigger);
  } else if (keep > 0) {
    std::copy(bytes_.data() + pos_, bytes_.data() + pos_ + keep, piece.data());
  }
  base_ += pos_;
  const size_t got = keep + ReadUpTo(source_->fd, piece.data() + keep, want - keep);
  bytes_ = std::span<const uint8_t>(piece.data(), got);
  pos_ = 0;
  if (got < n) {
    // The file is shorter than it was when the reading began.
    size_ = base_ + got;
    ThrowAtEnd();
  }
  pos_ = n;
  return bytes_.data();
}

void ByteReader::ReadInto(uint8_t* out, size_t n) {
  const size_t here = bytes_.size() - pos_;
  if (n <= here || source_ == nullptr || n > remaining()) {
    std::copy_n(Take(n), n, out);
    return;
  }
  std::copy_n(bytes_.data() + pos_, here, out);
  base_ += bytes_.size();
  bytes_ = {};
  pos_ = 0;
  const size_t got = ReadUpTo(source_->fd, out + here, n - here);
  base_ += got;
  if (got < n - here) {
    size_ = base_;
    ThrowAtEnd();
  }
}

void ByteWriter::SpillTo(int fd, size_t limit) {
  fd_ = fd;
  limit_ = limit;
  file_start_ = ::lseek(fd, 0, SEEK_CUR) - static_cast<int64_t>(sent_);
}

void ByteWriter::Flush() {
  if (fd_ < 0 || buf_.empty()) return;
  WriteAll(fd_, buf_.data(), buf_.size());
  sent_ += buf_.size();
  buf_.clear();
}

void ByteWriter::Send(std::span<const uint8_t> bytes) {
  Flush();
  WriteAll(fd_, bytes.data(), bytes.size());
  sent_ += bytes.size();
}

void ByteWriter::PatchSent(size_t at, uint8_t v) {
  for (;;) {
    const ssize_t put = ::pwrite(fd_, &v, 1, static_cast<off_t>(file_start_ + static_cast<int64_t>(at)));
    if (put == 1) return;
    if (put < 0 && errno == EINTR) continue;
    if (put == 0) errno = EIO;
    ThrowFileError();
  }
}

}  // namespace morva
