#pragma once
// A projector is one executable file: our player stub, then the movie, then
// the title, author and comment texts (Shift-JIS, each with a NUL), then the
// 120-byte ProjectorTrailer. The stub finds everything from the end of its
// own file, so the stub's own length is never stored.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "model/swf_movie_writer.h"
#include "swf/projector_trailer.h"

namespace morva {

class CMovie;
class CTimeline;

// Appends movie, texts and trailer to `stub`. Throws DamagedError with
// kMsgProjectorTextsTooLong when the texts do not fit TextLength, and when a
// text holds a NUL (the stub could not find the next one).
std::vector<uint8_t> JoinProjector(std::span<const uint8_t> stub, std::span<const uint8_t> swf,
                                   const ProjectorTrailer& trailer);

class IProfile;

inline constexpr char kSectionFlashProjector[] = "Settings\\FlashProjector";

// The window and playback options under "Settings\FlashProjector" (defaults
// where a value is missing; the title is never stored) and the shared author
// texts.
void LoadProjectorOptions(IProfile& profile, ProjectorTrailer& trailer);
// Stores the options in the order the dialog lists them, then the author texts.
void SaveProjectorOptions(IProfile& profile, const ProjectorTrailer& trailer);

enum class ProjectorWriteResult { kWritten, kCancelled, kFailed };

// Writes a projector to `output_path`: the stub `kProjectorStubName` from
// `stub_folder` (the running program's folder when empty), the movie built
// from `scenes`, the texts and the trailer. The file is put in place in one
// step and gets execute bits wherever it has read bits, so a failure or a
// cancel never leaves a partial file. On a failure `error` (when given)
// receives the message to show.
ProjectorWriteResult WriteProjector(const std::string& output_path, const CMovie& movie,
                                    const std::vector<CTimeline*>& scenes, const SwfMovieOptions& options,
                                    const ProjectorTrailer& trailer, SwfProgress& progress,
                                    std::string* error = nullptr, const std::string& stub_folder = {});

// Adds an execute bit for every class that may read the file (written
// programs must be startable). Throws std::system_error.
void MakeExecutable(const std::string& path);

// Starts a written projector with no arguments and does not wait for it.
// False (and the reason in `error`) when it could not be started.
bool StartProjector(const std::string& path, std::string* error = nullptr);

}  // namespace morva
