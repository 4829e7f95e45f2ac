#pragma once
// Writes one SWF 5 movie (uncompressed) from chosen scenes of a movie: every
// SWF output of the program (publish, previews, screen saver, projector)
// goes through WriteSwfMovie. The movie is built in memory and then put in
// place in one step, so a cancel or a failure never leaves a partial file.

#include <cstdint>
#include <string>
#include <vector>

#include "model/swf_output_context.h"

namespace morva {

class CMovie;
class CTimeline;

// Program texts (UTF-8).
inline constexpr const char* kMsgSwfWriting = "SWFファイルを出力中";
inline constexpr const char* kMsgSwfWriteFailed = "SWFファイルの書き込みに失敗しました。";

// Progress and cancel of a running output. The window side shows a modeless
// progress dialog; tests and the command-line tool use SwfNullProgress.
class SwfProgress {
 public:
  virtual ~SwfProgress() = default;
  virtual void SetMessage(const std::string& utf8) = 0;
  // A second line under the message saying how the step runs; the next
  // message clears it.
  virtual void SetDetail(const std::string& /*utf8*/) {}
  // 0..100.
  virtual void SetPosition(int position) = 0;
  // Asked after most position changes; true stops the output.
  virtual bool IsCancelled() = 0;
};

class SwfNullProgress : public SwfProgress {
 public:
  void SetMessage(const std::string&) override {}
  void SetPosition(int) override {}
  bool IsCancelled() override { return false; }
};

struct SwfMovieOptions {
  bool protect = false;
  int jpegQuality = kPreviewJpegQuality;
};

enum class SwfWriteResult { kWritten, kCancelled, kFailed };

// Builds the movie's bytes. Returns false when the progress reported a
// cancel; throws SwfOutputError when the movie cannot be written as it
// stands (too many frames, ids or depths, a sound file that went away).
bool BuildSwfMovie(const CMovie& movie, const std::vector<CTimeline*>& scenes, const SwfMovieOptions& options,
                   SwfProgress& progress, std::vector<uint8_t>& out);

// Builds the movie and writes it to `path`. On a cancel nothing is written;
// on a failure nothing is written and `error` (when given) receives the
// message to show. A file already at `path` is replaced only by a complete
// movie.
SwfWriteResult WriteSwfMovie(const std::string& path, const CMovie& movie, const std::vector<CTimeline*>& scenes,
                             const SwfMovieOptions& options, SwfProgress& progress, std::string* error = nullptr);

}  // namespace morva
