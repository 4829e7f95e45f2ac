#pragma once
// Previews: the movie (or a part of it) is written to one temporary file in
// the per-user folder and the stand-alone player is started on it. The
// publish command starts the player the same way.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "model/swf_movie_writer.h"
#include "platform/process.h"

namespace morva {

class CMovie;
class CTimeline;

inline constexpr char kPreviewMovieName[] = "flashmovie.swf";
inline constexpr char kPlayerProgramName[] = "MorvaSAPlayer";

// Program texts (UTF-8).
inline constexpr const char* kMsgPlayerStartFailed =
    "Morva SA Flash Playerの起動に失敗しました。\nアプリケーションが正しくセットアップされていません。";

// What an output needs from the windows.
class IOutputUi {
 public:
  virtual ~IOutputUi() = default;
  // A modeless progress dialog ("実行中") over the main frame, shown while
  // the returned object lives.
  virtual std::unique_ptr<SwfProgress> BeginProgress() = 0;
  // A message box with the application's title and an OK button.
  virtual void ShowMessage(const std::string& utf8) = 0;
};

struct PreviewEnvironment {
  IOutputUi& ui;
  IProcessLauncher& launcher;
  // Where the player is looked for: the running program's folder.
  std::string playerFolder;
  // The temporary movie (PreviewMoviePath).
  std::string previewPath;
};

// <app data>/temp/flashmovie.swf; the temp folder is made when missing.
// Every preview overwrites this one file.
std::string PreviewMoviePath(const std::string& appDataFolder);

// Starts <playerFolder>/MorvaSAPlayer on `moviePath` and returns at once.
// When it cannot be started the user is told (kMsgPlayerStartFailed) and
// false is returned.
bool StartPlayer(const std::string& moviePath, IOutputUi& ui, IProcessLauncher& launcher,
                 const std::string& playerFolder);

// Writes `scenes` to the preview file (no Protect tag, the preview JPEG
// quality) under a progress dialog and, when written, starts the player.
// A failed write is shown to the user.
SwfWriteResult RunPreview(const CMovie& movie, const std::vector<CTimeline*>& scenes, const PreviewEnvironment& env);

// The movie's current scene.
SwfWriteResult PreviewScene(const CMovie& movie, const PreviewEnvironment& env);
// All scenes, in movie order.
SwfWriteResult PreviewAllScenes(const CMovie& movie, const PreviewEnvironment& env);
// The button alone in a scene of its own, placed at (x, y).
SwfWriteResult PreviewButton(CMovie& movie, int32_t libraryId, int x, int y, const PreviewEnvironment& env);
// A copy of the sprite's timeline, moved by (x, y), played as the movie.
SwfWriteResult PreviewSprite(const CMovie& movie, const CTimeline& sprite, int x, int y,
                             const PreviewEnvironment& env);

// The commands on the timeline being edited (`editTarget`). The button and
// sprite commands do nothing (std::nullopt) unless the timeline belongs to a
// character of their type; they preview it at the target's base position.
std::optional<SwfWriteResult> OnButtonPreview(CMovie& movie, const CTimeline& editTarget,
                                              const PreviewEnvironment& env);
std::optional<SwfWriteResult> OnSpritePreview(CMovie& movie, const CTimeline& editTarget,
                                              const PreviewEnvironment& env);
// By the target's owner kind: the current scene, its button or its sprite.
std::optional<SwfWriteResult> OnEditTargetPreview(CMovie& movie, const CTimeline& editTarget,
                                                  const PreviewEnvironment& env);

}  // namespace morva
