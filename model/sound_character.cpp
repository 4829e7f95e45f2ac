#include "model/sound_character.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <exception>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <mutex>
#include <span>
#include <unistd.h>
#include <vector>

#include "platform/cp932.h"
#include "platform/damaged_error.h"
#include "platform/file_util.h"
#include "platform/muldiv.h"
#include "platform/paths.h"
#include "swf/swf_tags.h"

namespace morva {
namespace {

constexpr char kMp3Extension[] = "mp3";
constexpr size_t kCopyBlock = 4096;
// SWF keeps sound positions in samples at this rate, whatever the sound's own.
constexpr int kSwfSampleRate = 44100;
// Room left in a 255-byte file name for a number, '.' and an extension.
constexpr size_t kMaxStemBytes = 200;
constexpr size_t kMaxExtensionBytes = 16;
// Names tried before giving up on a free one.
constexpr int kMaxNameNumber = 100000;
// Stem of a working copy whose character has no usable name.
constexpr char kFallbackStem[] = "sound";

std::mutex& WorkFolderMutex() {
  static std::mutex m;
  return m;
}

std::string& WorkFolderOverride() {
  static std::string folder;
  return folder;
}

std::string NormalFolder(const std::string& folder) {
  std::string s = std::filesystem::path(folder).lexically_normal().string();
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  return s;
}

// True when `path` names an entry directly inside `folder`, after "." and
// ".." are resolved lexically.
bool IsDirectlyInside(const std::string& path, const std::string& folder) {
  if (path.empty() || folder.empty()) return false;
  const std::filesystem::path p = std::filesystem::path(path).lexically_normal();
  if (!p.has_filename() || p.filename() == "." || p.filename() == "..") return false;
  return NormalFolder(p.parent_path().string()) == NormalFolder(folder);
}

// The extension a loaded record asks for, reduced to letters and digits so
// it can add nothing but a plain suffix to the file name.
std::string SafeExtension(std::string_view ext) {
  std::string out;
  for (char c : ext) {
    if (out.size() >= kMaxExtensionBytes) break;
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) out += c;
  }
  return out;
}

// Cuts UTF-8 text to at most `max` bytes without splitting a character.
std::string CutUtf8(std::string text, size_t max) {
  if (text.size() <= max) return text;
  size_t end = max;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  text.resize(end);
  return text;
}

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() { Close(); }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int get() const { return fd_; }
  bool Close() {
    if (fd_ < 0) return true;
    const int rc = ::close(fd_);
    fd_ = -1;
    return rc == 0;
  }

 private:
  int fd_;
};

bool WriteAll(int fd, std::span<const uint8_t> bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const size_t want = std::min(kCopyBlock, bytes.size() - done);
    const ssize_t n = ::write(fd, bytes.data() + done, want);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// Creates the file `<prefix><n><suffix>` for the first n that is free and
// writes `bytes` into it; n starts at `first`, and -1 means "no number" is
// tried before 1. The file is made exclusively, so an existing file or a
// link planted under the name is never written through. Returns the path,
// or "" when no file could be made and written.
std::string CreateNumberedFile(const std::string& folder, const std::string& prefix, const std::string& suffix,
                               int first, std::span<const uint8_t> bytes) {
  for (int n = first; n <= kMaxNameNumber; ++n) {
    if (n == 0) continue;
    const std::string path = prefix + (n < 0 ? std::string() : std::to_string(n)) + suffix;
    if (!folder.empty() && !IsDirectlyInside(path, folder)) return "";
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return "";
    }
    FileDescriptor file(fd);
    const bool written = WriteAll(fd, bytes);
    if (!file.Close() || !written) {
      ::unlink(path.c_str());
      return "";
    }
    return path;
  }
  return "";
}

}  // namespace

// ---- work folder and file names ---------------------------------------------

void CSoundCharacter::SetWorkFolder(const std::string& folder) {
  std::lock_guard lock(WorkFolderMutex());
  WorkFolderOverride() = folder;
}

std::string CSoundCharacter::GetWorkFolder() {
  std::lock_guard lock(WorkFolderMutex());
  if (!WorkFolderOverride().empty()) return WorkFolderOverride();
  // Resolved once, as the fallback folder is a new one at every call.
  static const std::string folder = MakeAppTempFolder(ResolveAppDataFolder().path);
  return folder;
}

std::string CSoundCharacter::MakeSafeFileStem(std::string_view cp932_name) {
  const std::string utf8 = Cp932ToUtf8(cp932_name);
  std::string out;
  out.reserve(utf8.size());
  for (char c : utf8) {
    if (c == '/' || c == '\0') {
      out += '_';
    } else if (c == '.' && (out.empty() || out.back() == '.')) {
      // No leading dot (hidden file, "." or "..") and no ".." anywhere.
      out += '_';
    } else {
      out += c;
    }
  }
  out = CutUtf8(std::move(out), kMaxStemBytes);
  // A trailing dot would meet the extension's dot as "..".
  if (!out.empty() && out.back() == '.') out.back() = '_';
  if (out.empty()) out = kFallbackStem;
  return out;
}

// ---- life of the working copy -----------------------------------------------

CSoundCharacter::~CSoundCharacter() { ReleaseWorkingCopy(); }

void CSoundCharacter::ReleaseWorkingCopy() {
  if (!path_.empty() && IsDirectlyInside(path_, GetWorkFolder())) ::unlink(path_.c_str());
  path_.clear();
}

void CSoundCharacter::Clear() {
  path_.clear();
  info_ = Mp3Info{};
}

bool CSoundCharacter::AttachFile(const std::string& path) {
  if (path.empty() || path.find('\0') != std::string::npos || !FileExists(path)) return false;
  path_ = path;
  CMp3Analyzer analyzer(path);
  const int ok = analyzer.AnalyzeMp3File(info_);
  result_ = analyzer.error();
  if (ok != 0 && IsLoaded()) return true;
  Clear();
  return false;
}

bool CSoundCharacter::IsLoaded() const {
  // The rate is checked too: the description and the SWF points divide by it.
  return !path_.empty() && FileExists(path_) && info_.data_length != 0 && info_.frame_count != 0 &&
         info_.sample_count != 0 && info_.sample_rate > 0;
}

bool CSoundCharacter::IsSupportedFormat() const {
  if (!IsLoaded()) return false;
  const int rate = info_.sample_rate;
  if (rate != 5512 && rate != 11025 && rate != 22050 && rate != 44100) return false;
  return info_.channel_mode >= 0 && info_.channel_mode <= 3;
}

void CSoundCharacter::CopyFrom(const CSoundCharacter& other) {
  ReleaseWorkingCopy();
  Clear();
  const std::string& from = other.path_;
  if (from.size() < 4) return;
  std::vector<uint8_t> bytes;
  try {
    bytes = ReadWholeFile(from);
  } catch (const std::exception&) {
    return;
  }
  // The copy goes beside the original: its name without the last four
  // characters (".mp3"), then a number and ".mp3".
  const std::string prefix = from.substr(0, from.size() - 4);
  const std::string copy = CreateNumberedFile(FolderOfPath(from), prefix, ".mp3", 1, bytes);
  if (copy.empty()) return;
  path_ = copy;
  info_ = other.info_;
  result_ = other.result_;
}

// ---- document form ----------------------------------------------------------

void CSoundCharacter::Serialize(Archive& ar) {
  CCharacter::Serialize(ar);
  if (ar.IsStoring()) {
    Store(ar);
  } else {
    Load(ar);
  }
}

void CSoundCharacter::Store(Archive& ar) {
  std::vector<uint8_t> bytes;
  bool readable = false;
  if (!path_.empty()) {
    try {
      bytes = ReadWholeFile(path_);
      readable = true;
    } catch (const std::exception&) {
      bytes.clear();
    }
  }
  const size_t block = ar.BeginBlock();
  ar.WriteString(readable ? kMp3Extension : "");
  ar.WriteU32(static_cast<uint32_t>(bytes.size()));
  for (size_t at = 0; at < bytes.size(); at += kCopyBlock) {
    const size_t n = std::min(kCopyBlock, bytes.size() - at);
    ar.writer().WriteBytes(std::span<const uint8_t>(bytes.data() + at, n));
  }
  ar.EndBlock(block);
}

void CSoundCharacter::Load(Archive& ar) {
  ar.BeginBlock();
  const std::string ext = SafeExtension(ar.ReadString());
  const uint32_t count = ar.ReadU32();
  // Everything is read before any file is made, so a short record changes
  // nothing on disk.
  const std::span<const uint8_t> bytes = ar.reader().ReadBytes(count);

  ReleaseWorkingCopy();
  Clear();
  if (count == 0) return;
  const std::string path = CreateWorkingCopy(name_, "." + ext, bytes);
  if (path.empty()) return;
  if (!AttachFile(path)) ::unlink(path.c_str());
}

std::string CSoundCharacter::CreateWorkingCopy(std::string_view cp932_name, const std::string& extension,
                                               std::span<const uint8_t> bytes) {
  const std::string folder = GetWorkFolder();
  if (folder.empty()) return "";
  // The name comes from the document or a file name, so it is made safe
  // before it becomes part of a path.
  const std::string prefix = JoinPath(folder, MakeSafeFileStem(cp932_name));
  return CreateNumberedFile(folder, prefix, extension, -1, bytes);
}

// ---- description ------------------------------------------------------------

std::string CSoundCharacter::GetInfoText() const {
  if (!IsLoaded()) return kMsgSoundNotLoaded;
  {
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path_.c_str(), "rb"), &std::fclose);
    if (!file) return kMsgSoundCannotOpen;
  }
  static constexpr const char* kVersions[] = {"2.5\r\n", "不明\r\n", "2.0\r\n", "1.0\r\n"};
  static constexpr const char* kLayers[] = {"不明\r\n", "Layer III\r\n", "Layer II\r\n", "Layer I\r\n"};
  static constexpr const char* kModes[] = {"ステレオ\r\n", "ジョイントステレオ\r\n", "多重\r\n", "モノラル\r\n"};
  auto pick = [](const char* const (&table)[4], int32_t index) -> std::string {
    return index >= 0 && index < 4 ? table[index] : "不明\r\n";
  };
  const std::string name = std::filesystem::path(path_).filename().string();
  std::string text;
  text += "ファイル : " + name + "\r\n";
  text += "バージョン : " + pick(kVersions, info_.version_bits);
  text += "レイヤー : " + pick(kLayers, info_.layer_bits);
  text += "チャンネルモード : " + pick(kModes, info_.channel_mode);
  char line[128];
  std::snprintf(line, sizeof line, "ビットレート(bps) : %d\r\n", info_.bitrate);
  text += line;
  std::snprintf(line, sizeof line, "サンプルレート(Hz) : %d\r\n", info_.sample_rate);
  text += line;
  const int32_t rate = info_.sample_rate;
  const int32_t seconds = info_.sample_count / rate;
  const int32_t hundredths = MulDiv(info_.sample_count % rate, 1000, rate) / 10;
  std::snprintf(line, sizeof line, "時間 : %d分 %d秒%02d\r\n", seconds / 60, seconds % 60, hundredths);
  text += line;
  return text;
}

// ---- SWF --------------------------------------------------------------------

void CSoundCharacter::WriteSwfStartSound(const CKeyframeSoundInfo& info, uint16_t soundId, Archive& ar) const {
  CSwfStartSoundTag tag;
  tag.soundId = soundId;
  tag.SetSyncStop(info.stop);
  tag.SetSyncNoMultiple(info.no_multiple);
  if (info.loop_count != CKeyframeSoundInfo::kLoopNotSet && info.loop_count > 1) tag.SetLoopCount(info.loop_count);
  // Points need a known rate to be scaled; a negative point (only -1 is
  // written) would become an enormous unsigned sample number.
  const int rate = info_.sample_rate;
  if (rate > 0) {
    if (info.in_point != CKeyframeSoundInfo::kWholeSound && info.in_point >= 0) {
      tag.SetInPoint(static_cast<uint32_t>(MulDiv(info.in_point, kSwfSampleRate, rate)));
    }
    if (info.out_point != CKeyframeSoundInfo::kWholeSound && info.out_point >= 0) {
      tag.SetOutPoint(static_cast<uint32_t>(MulDiv(info.out_point, kSwfSampleRate, rate)));
    }
  }
  tag.Write(ar);
}

}  // namespace morva
