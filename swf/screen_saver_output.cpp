#include "swf/screen_saver_output.h"

#include <unistd.h>

#include <new>
#include <stdexcept>
#include <system_error>

#include "platform/cp932.h"
#include "platform/damaged_error.h"
#include "platform/file_util.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "platform/profile.h"
#include "swf/projector_output.h"
#include "swf/swf_tags.h"

namespace morva {
namespace {

// A stub is a small program; anything far larger is not one of ours.
constexpr uint64_t kMaxStubBytes = 256ull << 20;

std::string StoredText(IProfile& profile, const char* name) {
  return Utf8ToCp932(profile.GetString(kSectionAutherCopyright, name)).value_or(std::string());
}

}  // namespace

void LoadAutherCopyright(IProfile& profile, std::string& author, std::string& comment) {
  author = StoredText(profile, kValueAutherName);
  comment = StoredText(profile, kValueAutherComment);
}

void SaveAutherCopyright(IProfile& profile, const std::string& author, const std::string& comment) {
  profile.WriteString(kSectionAutherCopyright, kValueAutherName, Cp932ToUtf8(author));
  profile.WriteString(kSectionAutherCopyright, kValueAutherComment, Cp932ToUtf8(comment));
}

void LoadScreenSaverOptions(IProfile& profile, ScreenSaverTrailer& trailer) {
  const ScreenSaverTrailer defaults;
  auto get = [&](const char* name, uint32_t fallback) {
    return static_cast<uint32_t>(profile.GetInt(kSectionScreenSaver, name, static_cast<int32_t>(fallback)));
  };
  trailer.EnableKeyborad = get(kValueEnableKeyborad, defaults.EnableKeyborad);
  trailer.EnableMouse = get(kValueEnableMouse, defaults.EnableMouse);
  trailer.HideOutside = get(kValueHideOutside, defaults.HideOutside);
  trailer.Zoom = get(kValueZoom, defaults.Zoom);
  trailer.Background = get(kValueBackground, defaults.Background);
  LoadAutherCopyright(profile, trailer.author, trailer.comment);
}

void SaveScreenSaverOptions(IProfile& profile, const ScreenSaverTrailer& trailer) {
  profile.WriteInt(kSectionScreenSaver, kValueEnableKeyborad, static_cast<int32_t>(trailer.EnableKeyborad));
  profile.WriteInt(kSectionScreenSaver, kValueEnableMouse, static_cast<int32_t>(trailer.EnableMouse));
  profile.WriteInt(kSectionScreenSaver, kValueHideOutside, static_cast<int32_t>(trailer.HideOutside));
  profile.WriteInt(kSectionScreenSaver, kValueZoom, static_cast<int32_t>(trailer.Zoom));
  profile.WriteInt(kSectionScreenSaver, kValueBackground, static_cast<int32_t>(trailer.Background));
  SaveAutherCopyright(profile, trailer.author, trailer.comment);
}

ScreenSaverWriteResult WriteScreenSaver(const std::string& output_path, const CMovie& movie,
                                        const std::vector<CTimeline*>& scenes, const SwfMovieOptions& options,
                                        const ScreenSaverTrailer& trailer, SwfProgress& progress,
                                        std::string* error, const std::string& stub_folder) {
  auto fail = [&](const char* message) {
    if (error) *error = message;
    return ScreenSaverWriteResult::kFailed;
  };
  // A text block longer than TextLength can say would make a saver that
  // finds no movie; refuse before anything is built.
  if (trailer.author.size() + trailer.comment.size() + 2 > kScreenSaverMaxTextLength) {
    return fail(kMsgScreenSaverTextTooLong);
  }

  // The stub first, so a missing installation is reported at once rather
  // than after a long build.
  const std::string folder = stub_folder.empty() ? ExecutableFolder() : stub_folder;
  if (folder.empty()) return fail(kMsgScreenSaverStubUnreadable);
  std::vector<uint8_t> stub;
  try {
    stub = ReadWholeFile(JoinPath(folder, kScreenSaverStubName), kMaxStubBytes);
  } catch (const std::exception&) {
    return fail(kMsgScreenSaverStubUnreadable);
  }

  std::vector<uint8_t> swf;
  try {
    if (!BuildSwfMovie(movie, scenes, options, progress, swf)) return ScreenSaverWriteResult::kCancelled;
  } catch (const SwfOutputError& e) {
    if (error) *error = e.what();
    return ScreenSaverWriteResult::kFailed;
  } catch (const std::bad_alloc&) {
    return fail(kMsgSwfRecordTooLarge);
  }
  if (swf.size() > 0xFFFFFFFFu) return fail(kMsgSwfWriteFailed);

  progress.SetMessage(kMsgScreenSaverJoining);
  progress.SetDetail(kMsgJoinInOneStep);
  progress.SetPosition(0);
  if (progress.IsCancelled()) return ScreenSaverWriteResult::kCancelled;
  try {
    WriteFileAtomically(output_path, JoinScreenSaver(stub, swf, trailer));
  } catch (const std::length_error&) {
    return fail(kMsgScreenSaverTextTooLong);
  } catch (const std::system_error&) {
    return fail(kMsgScreenSaverNotWritable);
  } catch (const std::bad_alloc&) {
    return fail(kMsgScreenSaverNotWritable);
  }
  try {
    MakeExecutable(output_path);
  } catch (const std::system_error&) {
    // A saver that cannot be started is no output at all.
    ::unlink(output_path.c_str());
    return fail(kMsgScreenSaverNotWritable);
  }
  progress.SetPosition(100);
  return ScreenSaverWriteResult::kWritten;
}

bool StartScreenSaver(const std::string& path, std::string* error) {
  return ProcessLauncher().StartDetached({path, kScreenSaverShowSwitch}, error);
}

}  // namespace morva
