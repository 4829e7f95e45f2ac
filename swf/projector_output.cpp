#include "swf/projector_output.h"

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <system_error>
#include <utility>

#include "swf/swf_tags.h"
#include "platform/byte_io.h"
#include "platform/damaged_error.h"
#include "platform/process.h"
#include "platform/file_util.h"
#include "platform/paths.h"
#include "platform/profile.h"
#include "swf/screen_saver_output.h"

namespace morva {
namespace {

// A stub is a small program; anything far larger is not one of ours.
constexpr uint64_t kMaxStubBytes = 256ull << 20;

}  // namespace

void MakeExecutable(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) throw std::system_error(errno, std::generic_category(), path);
  const mode_t mode = (st.st_mode & 07777) | ((st.st_mode & 0444) >> 2);
  if (::chmod(path.c_str(), mode) != 0) throw std::system_error(errno, std::generic_category(), path);
}

std::vector<uint8_t> JoinProjector(std::span<const uint8_t> stub, std::span<const uint8_t> swf,
                                   const ProjectorTrailer& trailer) {
  const size_t text_length = ProjectorTextLength(trailer);
  // A longer text block would wrap the 16-bit length and the stub would
  // look for its movie in the wrong place.
  if (text_length > kProjectorMaxTextLength) {
    throw DamagedError(DamagedError::Cause::kUnsupported, kMsgProjectorTextsTooLong);
  }
  for (const std::string* text : {&trailer.title, &trailer.author, &trailer.comment}) {
    if (text->find('\0') != std::string::npos) ThrowDamaged();
  }
  if (swf.size() > 0xFFFFFFFFu) ThrowDamaged(kMsgSwfWriteFailed);
  ByteWriter w;
  w.WriteBytes(stub);
  w.WriteBytes(swf);
  for (const std::string* text : {&trailer.title, &trailer.author, &trailer.comment}) {
    w.WriteBytes(*text);
    w.WriteU8(0);
  }
  w.WriteBytes(EncodeProjectorTrailer(trailer, static_cast<uint32_t>(swf.size()),
                                      static_cast<uint16_t>(text_length)));
  return w.TakeBytes();
}

ProjectorWriteResult WriteProjector(const std::string& output_path, const CMovie& movie,
                                    const std::vector<CTimeline*>& scenes, const SwfMovieOptions& options,
                                    const ProjectorTrailer& trailer, SwfProgress& progress, std::string* error,
                                    const std::string& stub_folder) {
  auto fail = [&](const char* message) {
    if (error) *error = message;
    return ProjectorWriteResult::kFailed;
  };
  // The texts are checked first: nothing is worth building for an output
  // that cannot be written.
  if (ProjectorTextLength(trailer) > kProjectorMaxTextLength) return fail(kMsgProjectorTextsTooLong);

  // The stub is read before the movie is built, so a missing installation
  // is reported at once rather than after a long build.
  const std::string folder = stub_folder.empty() ? ExecutableFolder() : stub_folder;
  if (folder.empty()) return fail(kMsgProjectorStubUnreadable);
  std::vector<uint8_t> stub;
  try {
    stub = ReadWholeFile(JoinPath(folder, kProjectorStubName), kMaxStubBytes);
  } catch (const std::exception&) {
    return fail(kMsgProjectorStubUnreadable);
  }

  std::vector<uint8_t> swf;
  try {
    if (!BuildSwfMovie(movie, scenes, options, progress, swf)) return ProjectorWriteResult::kCancelled;
  } catch (const SwfOutputError& e) {
    if (error) *error = e.what();
    return ProjectorWriteResult::kFailed;
  } catch (const std::bad_alloc&) {
    return fail(kMsgSwfRecordTooLarge);
  }

  progress.SetMessage(kMsgProjectorJoining);
  progress.SetDetail(kMsgJoinInOneStep);
  progress.SetPosition(0);
  if (progress.IsCancelled()) return ProjectorWriteResult::kCancelled;
  try {
    const std::vector<uint8_t> joined = JoinProjector(stub, swf, trailer);
    WriteFileAtomically(output_path, joined);
  } catch (const DamagedError& e) {
    if (error) *error = e.what();
    return ProjectorWriteResult::kFailed;
  } catch (const std::system_error&) {
    return fail(kMsgProjectorNotWritable);
  } catch (const std::bad_alloc&) {
    return fail(kMsgProjectorNotWritable);
  }
  try {
    MakeExecutable(output_path);
  } catch (const std::system_error&) {
    // A projector that cannot be started is no output at all.
    ::unlink(output_path.c_str());
    return fail(kMsgProjectorNotWritable);
  }
  progress.SetPosition(100);
  return ProjectorWriteResult::kWritten;
}

bool StartProjector(const std::string& path, std::string* error) {
  return ProcessLauncher().StartDetached({path}, error);
}

namespace {

// Registry names in the order the options are stored; the reserved word has none.
template <typename Trailer>
auto StoredOptions(Trailer& t) {
  return std::array<std::pair<const char*, decltype(&t.WndState)>, 23>{{
      {"WndState", &t.WndState},
      {"ShowTitleBar", &t.ShowTitleBar},
      {"ShowSystemMenu", &t.ShowSystemMenu},
      {"UseHelpFile", &t.UseHelpFile},
      {"ShowMaximizeBox", &t.ShowMaximizeBox},
      {"ShowMinimizeBox", &t.ShowMinimizeBox},
      {"ResizableWindow", &t.ResizableWindow},
      {"ShowTaskbarIcon", &t.ShowTaskbarIcon},
      {"FullscreenOnMaximixed", &t.FullscreenOnMaximixed},
      {"ContextMenu", &t.ContextMenu},
      {"DragWndOnClient", &t.DragWndOnClient},
      {"HideMouse", &t.HideMouse},
      {"ExitFullscrWithEscKey", &t.ExitFullscrWithEscKey},
      {"HideOutside", &t.HideOutside},
      {"MiniMovieMargin", &t.MiniMovieMargin},
      {"BkgColor", &t.BkgColor},
      {"MovieAlign", &t.MovieAlign},
      {"FitToWindowSize", &t.FitToWindowSize},
      {"WindowAlign", &t.WindowAlign},
      {"WindowSizeX", &t.WindowSizeX},
      {"WindowSizeY", &t.WindowSizeY},
      {"WindowSizeUnitX", &t.WindowSizeUnitX},
      {"WindowSizeUnitY", &t.WindowSizeUnitY},
  }};
}

}  // namespace

void LoadProjectorOptions(IProfile& profile, ProjectorTrailer& trailer) {
  trailer = ProjectorTrailer{};
  for (const auto& [name, field] : StoredOptions(trailer)) {
    *field = profile.GetInt(kSectionFlashProjector, name, *field);
  }
  LoadAutherCopyright(profile, trailer.author, trailer.comment);
}

void SaveProjectorOptions(IProfile& profile, const ProjectorTrailer& trailer) {
  for (const auto& [name, field] : StoredOptions(trailer)) {
    profile.WriteInt(kSectionFlashProjector, name, *field);
  }
  SaveAutherCopyright(profile, trailer.author, trailer.comment);
}

}  // namespace morva
