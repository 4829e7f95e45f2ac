// The movie writer: header, background, fonts, then scene by scene the new
// sounds and definitions and every frame's display-list changes.
#include "model/swf_movie_writer.h"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <system_error>

#include "model/movie.h"
#include "model/swf_export.h"
#include "model/timeline.h"
#include "platform/file_util.h"
#include "swf/swf_tags.h"

namespace morva {

namespace {

// Progress points: header 3, background 4, each scene's fonts 5, all fonts
// 9, then the frames share the 90 points from 10 to 100 by their count.
constexpr int kHeaderDone = 3;
constexpr int kBackgroundDone = 4;
constexpr int kSceneFontsDone = 5;
constexpr int kFontsDone = 9;
constexpr float kFramesStart = 10.0f;

bool IsWrittenScene(const CTimeline* scene) {
  return scene && scene->GetFrameCount() > 0 && scene->GetLayerCount() > 0;
}

// Sets the position and asks whether to stop.
bool StepCancelled(SwfProgress& progress, float position) {
  progress.SetPosition(static_cast<int>(position));
  return progress.IsCancelled();
}

// Room for the frames still to come, judged by those written so far with a
// quarter to spare, so the buffer does not grow (and copy itself) again
// and again while the frames are written.
void ReserveForFrames(ByteWriter& w, size_t sceneStart, int written, int remaining) {
  const size_t perFrame = (w.position() - sceneStart) / static_cast<size_t>(written);
  const size_t expected = w.position() + perFrame * static_cast<size_t>(std::max(remaining, 0)) / 4 * 5;
  if (expected > w.capacity()) w.Reserve(expected);
}

}  // namespace

bool BuildSwfMovie(const CMovie& movie, const std::vector<CTimeline*>& scenes, const SwfMovieOptions& options,
                   SwfProgress& progress, std::vector<uint8_t>& out) {
  progress.SetMessage(kMsgSwfWriting);
  progress.SetPosition(0);
  const MovieSettings& settings = movie.settings();
  Archive ar;

  // Scenes without frames or layers are skipped and add no frames.
  int64_t totalFrames = 0;
  for (const CTimeline* scene : scenes) {
    if (IsWrittenScene(scene)) totalFrames += scene->GetFrameCount();
  }
  if (totalFrames > 0xFFFF) throw SwfOutputError(kMsgSwfTooManyFrames);
  const auto t = static_cast<int>(totalFrames);

  CSwfHeader header;
  header.frameSize = SwfRect{0, 0, 0, 20 * settings.width, 20 * settings.height};
  header.frameRate = settings.frame_rate;
  header.frameCount = t;
  header.Write(ar);
  if (StepCancelled(progress, kHeaderDone)) return false;

  CSwfSetBackgroundColorTag(settings.background).Write(ar);
  if (StepCancelled(progress, kBackgroundDone)) return false;
  if (options.protect) CSwfProtectTag().Write(ar);

  CSwfFontCollection fonts;
  fonts.SetNextId(1);
  for (const CTimeline* scene : scenes) {
    fonts.CollectFonts(scene);
    if (StepCancelled(progress, kSceneFontsDone)) return false;
  }
  int nextId = fonts.WriteAll(ar);
  if (StepCancelled(progress, kFontsDone)) return false;

  CSwfSoundCollection sounds;
  CSwfCharacterDictionary dictionary(&movie.character_library());
  dictionary.SetJpegQuality(std::clamp(options.jpegQuality, 1, 100));
  float p = kFramesStart;
  int written = 0;
  for (size_t s = 0; s < scenes.size(); ++s) {
    CTimeline* scene = scenes[s];
    if (!IsWrittenScene(scene)) continue;
    const int32_t frameCount = scene->GetFrameCount();
    p = kFramesStart + 90.0f * static_cast<float>(written) / static_cast<float>(t);
    if (StepCancelled(progress, p)) return false;

    sounds.SetNextId(nextId);
    sounds.CollectSounds(scene);
    nextId = sounds.WriteNew(ar);
    p += 4.5f * static_cast<float>(frameCount) / static_cast<float>(t);
    if (StepCancelled(progress, p)) return false;

    dictionary.SetNextId(nextId);
    nextId = dictionary.WriteCharacters(scene, &fonts, &sounds, ar);
    p += 4.5f * static_cast<float>(frameCount) / static_cast<float>(t);
    if (StepCancelled(progress, p)) return false;

    CSwfFrameWriter frames(scene, &dictionary);
    frames.AssignDepths();
    const size_t sceneStart = ar.writer().position();
    for (int32_t f = 0; f < frameCount; ++f) {
      frames.WriteFrame(f, ar);
      CSwfShowFrameTag().Write(ar);
      if (f == 0 || f == 15) ReserveForFrames(ar.writer(), sceneStart, f + 1, t - written - 1);
      ++written;
      p += 81.0f / static_cast<float>(t);
      if (StepCancelled(progress, p)) return false;
    }
    // The next scene starts on an empty display list.
    const bool laterScene = std::any_of(scenes.begin() + static_cast<std::ptrdiff_t>(s) + 1, scenes.end(),
                                        [](const CTimeline* next) { return IsWrittenScene(next); });
    if (laterScene) frames.RemoveAll(ar);
  }

  // The End tag and two more zero bytes.
  ar.WriteU32(0);
  CSwfHeader::PatchFileLength(ar, 0);
  out = ar.TakeBytes();
  progress.SetPosition(100);
  return true;
}

SwfWriteResult WriteSwfMovie(const std::string& path, const CMovie& movie, const std::vector<CTimeline*>& scenes,
                             const SwfMovieOptions& options, SwfProgress& progress, std::string* error) {
  std::string message;
  try {
    std::vector<uint8_t> bytes;
    if (!BuildSwfMovie(movie, scenes, options, progress, bytes)) return SwfWriteResult::kCancelled;
    WriteFileAtomically(path, bytes);
    return SwfWriteResult::kWritten;
  } catch (const SwfOutputError& e) {
    message = e.what();
  } catch (const std::system_error&) {
    message = kMsgSwfWriteFailed;
  } catch (const std::bad_alloc&) {
    message = kMsgSwfRecordTooLarge;
  } catch (const std::exception&) {
    message = kMsgSwfWriteFailed;
  }
  if (error) *error = message;
  return SwfWriteResult::kFailed;
}

}  // namespace morva
