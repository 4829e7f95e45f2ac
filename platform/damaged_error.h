#pragma once
// The one error type of every reader of outside bytes (documents, clipboard
// records, drag payloads, package files). It carries the program's own text,
// which the window that ran the command shows in a message box.

#include <stdexcept>
#include <string>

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

 private:
  Cause cause_;
};

[[noreturn]] inline void ThrowDamaged(const char* message = kMsgUnexpectedFormat) {
  throw DamagedError(DamagedError::Cause::kBadFormat, message);
}

}  // namespace morva
