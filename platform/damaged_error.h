#pragma once
// The one error type of every reader of outside bytes (documents, clipboard
// records, drag payloads, package files, movies). It carries the program's
// own text, which the window that ran the command shows in a message box,
// and where the damage was met, which only logs and tests read.

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

namespace morva {

// Program texts used by the readers (UTF-8; the windows show them as they are).
inline constexpr const char* kMsgUnexpectedFormat = "予期しないファイル形式です。";
inline constexpr const char* kMsgOpenFailed = "ドキュメントを開くことに失敗しました。";
inline constexpr const char* kMsgSaveFailed = "ドキュメントの保存に失敗しました。";

class DamagedError : public std::runtime_error {
 public:
  enum class Cause {
    kEndOfFile,     // a read ran past the end of the bytes
    kBadFormat,     // the bytes are there but make no sense
    kNotDocument,   // wrong magic
    kNewerVersion,  // a version this program does not know
    kUnsupported,   // a well-formed input of a kind this program cannot read
  };

  explicit DamagedError(Cause cause, const std::string& message = kMsgUnexpectedFormat)
      : std::runtime_error(message), cause_(cause) {}

  Cause cause() const { return cause_; }

  // Where the damage was met, for logs and tests; the user sees only what().
  // The record (or tag) being read and the byte offset where it starts in
  // the input; empty and std::nullopt when no reader said.
  const std::string& record() const { return record_; }
  std::optional<uint64_t> offset() const { return offset_; }
  // "<record> at byte <offset>", or "" when no reader said.
  std::string Where() const { return offset_ ? record_ + " at byte " + std::to_string(*offset_) : std::string(); }
  // Readers call this as the error passes a record on its way out; the
  // innermost record keeps its place, so outer records do not overwrite it.
  void Locate(std::string record, uint64_t offset) {
    if (offset_) return;
    record_ = std::move(record);
    offset_ = offset;
  }

 private:
  Cause cause_;
  std::string record_;
  std::optional<uint64_t> offset_;
};

[[noreturn]] inline void ThrowDamaged(const char* message = kMsgUnexpectedFormat) {
  throw DamagedError(DamagedError::Cause::kBadFormat, message);
}

}  // namespace morva
