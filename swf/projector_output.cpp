#include "swf/projector_output.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <system_error>

#include "swf/swf_tags.h"
#include "platform/byte_io.h"
#include "platform/damaged_error.h"
#include "platform/process.h"
#include "platform/file_util.h"
#include "platform/paths.h"

namespace morva {
namespace {

// A stub is a small program; anything far larger is not one of ours.
constexpr uint64_t kMaxStubBytes = 256ull << 20;

// The options in trailer order, so the writer and the reader share one list.
template <typename Trailer>
auto OptionFields(Trailer& t) {
  return std::array{&t.WndState,        &t.ShowTitleBar,          &t.ShowSystemMenu,   &t.ShowMaximizeBox,
                    &t.ShowMinimizeBox, &t.ResizableWindow,       &t.ShowTaskbarIcon,  &t.FullscreenOnMaximixed,
                    &t.ContextMenu,     &t.UseHelpFile,           &t.Reserved,         &t.DragWndOnClient,
                    &t.HideMouse,       &t.ExitFullscrWithEscKey, &t.HideOutside,      &t.MiniMovieMargin,
                    &t.BkgColor,        &t.MovieAlign,            &t.FitToWindowSize,  &t.WindowAlign,
                    &t.WindowSizeX,     &t.WindowSizeY,           &t.WindowSizeUnitX,  &t.WindowSizeUnitY};
}

[[noreturn]] void ThrowProjectorDamaged() {
  throw DamagedError(DamagedError::Cause::kBadFormat, kMsgProjectorDamaged);
}

}  // namespace

void MakeExecutable(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) throw std::system_error(errno, std::generic_category(), path);
  const mode_t mode = (st.st_mode & 07777) | ((st.st_mode & 0444) >> 2);
  if (::chmod(path.c_str(), mode) != 0) throw std::system_error(errno, std::generic_category(), path);
}

size_t ProjectorTextLength(const ProjectorTrailer& trailer) {
  return trailer.title.size() + trailer.author.size() + trailer.comment.size() + 3;
}

std::array<uint8_t, kProjectorTrailerSize> EncodeProjectorTrailer(const ProjectorTrailer& trailer,
                                                                  uint32_t swf_length, uint16_t text_length) {
  ByteWriter w;
  w.WriteBytes(std::string_view(kProjectorMagic, 4));
  w.WriteU32(swf_length);
  w.WriteU16(text_length);
  w.WriteU16(0);
  ProjectorTrailer copy = trailer;
  copy.Reserved = 0;
  for (const int32_t* field : OptionFields(copy)) w.WriteI32(*field);
  for (int i = 0; i < 3; ++i) w.WriteU32(0);  // text references: only meaningful in memory
  std::array<uint8_t, kProjectorTrailerSize> out{};
  std::copy(w.bytes().begin(), w.bytes().end(), out.begin());
  return out;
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

ProjectorContents ReadProjectorFile(std::span<const uint8_t> file) {
  if (file.size() < kProjectorTrailerSize) ThrowProjectorDamaged();
  const size_t trailer_at = file.size() - kProjectorTrailerSize;
  ByteReader r(file.subspan(trailer_at));
  if (std::memcmp(r.ReadBytes(4).data(), kProjectorMagic, 4) != 0) ThrowProjectorDamaged();
  const uint32_t swf_length = r.ReadU32();
  const uint16_t text_length = r.ReadU16();
  r.Skip(2);
  ProjectorContents out;
  for (int32_t* field : OptionFields(out.trailer)) *field = r.ReadI32();

  // Texts and movie lie directly before the trailer; both must fit in front of it.
  if (text_length < 3 || text_length > trailer_at) ThrowProjectorDamaged();
  const size_t texts_at = trailer_at - text_length;
  if (swf_length > texts_at) ThrowProjectorDamaged();
  const size_t movie_at = texts_at - swf_length;

  // Exactly three NUL-terminated texts fill the text block.
  const std::span<const uint8_t> texts = file.subspan(texts_at, text_length);
  std::string* targets[3] = {&out.trailer.title, &out.trailer.author, &out.trailer.comment};
  size_t start = 0;
  for (std::string* target : targets) {
    const auto nul = std::find(texts.begin() + static_cast<std::ptrdiff_t>(start), texts.end(), uint8_t{0});
    if (nul == texts.end()) ThrowProjectorDamaged();
    const size_t end = static_cast<size_t>(nul - texts.begin());
    target->assign(reinterpret_cast<const char*>(texts.data()) + start, end - start);
    start = end + 1;
  }
  if (start != texts.size()) ThrowProjectorDamaged();

  // The movie must at least be a SWF file that fits its piece.
  out.movie = file.subspan(movie_at, swf_length);
  if (out.movie.size() < 8) ThrowProjectorDamaged();
  const bool fws = out.movie[0] == 'F' && out.movie[1] == 'W' && out.movie[2] == 'S';
  const bool cws = out.movie[0] == 'C' && out.movie[1] == 'W' && out.movie[2] == 'S';
  if (!fws && !cws) ThrowProjectorDamaged();
  if (fws) {
    ByteReader header(out.movie.subspan(4, 4));
    if (header.ReadU32() > swf_length) ThrowProjectorDamaged();
  }
  return out;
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

}  // namespace morva
