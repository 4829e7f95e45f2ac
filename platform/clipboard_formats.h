#pragma once
// Names of the program's private clipboard and drag formats, and the
// clipboard the model writes to and reads from.
//
// A format name is its base name followed by a per-run suffix that changes at
// every New and Open, so records are understood only by the same running
// program and only until the next document. Writers and readers ask for the
// name again each time they need it. The clipboard of the desktop carries each
// format under the MIME type "application/x-morva-" + name; every payload
// read back is outside bytes and is checked by its reader.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace morva {

enum ClipboardFormatId : uint32_t {
  kCfPose = 140,
  kCfMotion = 141,
  kCfLayered = 142,
  kCfMotionLayer = 143,
  kCfActions = 144,
  kCfCharactors = 145,
  kCfMovieMainLayer = 147,
  kCfMovieGuidLayer = 148,
  kCfMovieMotionLayer = 149,
  kCfActionRecord = 150,
  kCfFontShapeLibrary = 151,
  kCfMovieScenenList = 152,
  kCfMovieFrameXform = 154,
  kCfMovieFrameSndInfo = 155,
  kCfMovieFrameActionRecord = 156,
};

struct ClipboardFormatEntry {
  ClipboardFormatId id;
  std::string_view base_name;
};
// All fifteen formats in id order.
std::span<const ClipboardFormatEntry> ClipboardFormatTable();

inline constexpr char kClipboardMimePrefix[] = "application/x-morva-";

// Sets a new per-run suffix: a steady millisecond tick count in lower-case
// hexadecimal. It always differs from the suffix before it.
void InitClipboardFormatSuffix();
// The current suffix; "" before the first InitClipboardFormatSuffix.
std::string ClipboardFormatSuffix();
// Base name of `id` followed by the current suffix; "" for an unknown id.
std::string MakeClipboardFormatName(uint32_t id);
// "application/x-morva-" + MakeClipboardFormatName(id); "" for an unknown id.
std::string MakeClipboardMimeType(uint32_t id);

// One record on the clipboard: a format name and its bytes.
struct ClipboardRecord {
  std::string format;
  std::vector<uint8_t> bytes;
};

class IClipboard {
 public:
  virtual ~IClipboard() = default;
  // Replaces the whole clipboard with these records (one copy may put
  // several formats side by side). False when the clipboard refused them.
  virtual bool SetRecords(const std::vector<ClipboardRecord>& records) = 0;
  virtual bool HasFormat(const std::string& format) = 0;
  virtual std::optional<std::vector<uint8_t>> GetData(const std::string& format) = 0;
};

// A clipboard inside the process: the model's tests use it, and it stands in
// until the window program installs the desktop's clipboard.
class MemoryClipboard : public IClipboard {
 public:
  bool SetRecords(const std::vector<ClipboardRecord>& records) override;
  bool HasFormat(const std::string& format) override;
  std::optional<std::vector<uint8_t>> GetData(const std::string& format) override;
  const std::vector<ClipboardRecord>& records() const { return records_; }

 private:
  std::vector<ClipboardRecord> records_;
};

// The process-wide clipboard. A MemoryClipboard until one is installed.
IClipboard& Clipboard();
// Installs `clipboard` (not owned; nullptr goes back to the built-in memory
// clipboard) and returns the one installed before.
IClipboard* SetClipboard(IClipboard* clipboard);

// Installs a clipboard for the life of a scope.
class ScopedClipboard {
 public:
  explicit ScopedClipboard(IClipboard* clipboard) : previous_(SetClipboard(clipboard)) {}
  ~ScopedClipboard() { SetClipboard(previous_); }
  ScopedClipboard(const ScopedClipboard&) = delete;
  ScopedClipboard& operator=(const ScopedClipboard&) = delete;

 private:
  IClipboard* previous_;
};

}  // namespace morva
