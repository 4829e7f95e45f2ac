#include "swf/preview.h"

#include "model/character.h"
#include "model/movie.h"
#include "model/timeline.h"
#include "platform/paths.h"

namespace morva {

std::string PreviewMoviePath(const std::string& appDataFolder) {
  return JoinPath(MakeAppTempFolder(appDataFolder), kPreviewMovieName);
}

bool StartPlayer(const std::string& moviePath, IOutputUi& ui, IProcessLauncher& launcher,
                 const std::string& playerFolder) {
  // The player is named by its full path beside this program: never looked
  // up through the current folder or PATH, and the movie path is one
  // argument whatever characters it holds.
  const std::vector<std::string> argv = {JoinPath(playerFolder, kPlayerProgramName), moviePath};
  if (playerFolder.empty() || !launcher.StartDetached(argv)) {
    ui.ShowMessage(kMsgPlayerStartFailed);
    return false;
  }
  return true;
}

SwfWriteResult RunPreview(const CMovie& movie, const std::vector<CTimeline*>& scenes, const PreviewEnvironment& env) {
  SwfMovieOptions options;
  options.protect = false;
  options.jpegQuality = kPreviewJpegQuality;
  std::string error;
  SwfWriteResult result;
  {
    std::unique_ptr<SwfProgress> progress = env.ui.BeginProgress();
    SwfNullProgress none;
    result = WriteSwfMovie(env.previewPath, movie, scenes, options, progress ? *progress : none, &error);
  }
  if (result == SwfWriteResult::kWritten) {
    StartPlayer(env.previewPath, env.ui, env.launcher, env.playerFolder);
  } else if (result == SwfWriteResult::kFailed) {
    env.ui.ShowMessage(error.empty() ? kMsgSwfWriteFailed : error);
  }
  return result;
}

SwfWriteResult PreviewScene(const CMovie& movie, const PreviewEnvironment& env) {
  // GetScene throws std::out_of_range for a current index outside the list.
  return RunPreview(movie, {movie.GetScene(movie.GetCurrentScene())}, env);
}

SwfWriteResult PreviewAllScenes(const CMovie& movie, const PreviewEnvironment& env) {
  std::vector<CTimeline*> scenes;
  for (int i = 0; i < movie.GetSceneCount(); ++i) scenes.push_back(movie.GetScene(i));
  return RunPreview(movie, scenes, env);
}

SwfWriteResult PreviewButton(CMovie& movie, int32_t libraryId, int x, int y, const PreviewEnvironment& env) {
  CCharacterLibrary& library = movie.character_library();
  CTimeline scene;
  scene.SetLibrary(&library);
  scene.SetOwnerKind(CTimeline::kOwnerScene);
  scene.SetName(library.GetNameById(libraryId));
  const POINT position{x, y};
  scene.InsertLayer(libraryId, 1, &position);
  return RunPreview(movie, {&scene}, env);
}

SwfWriteResult PreviewSprite(const CMovie& movie, const CTimeline& sprite, int x, int y,
                             const PreviewEnvironment& env) {
  CTimeline copy(sprite);
  copy.OffsetLayers(x, y);
  return RunPreview(movie, {&copy}, env);
}

namespace {

// The library id of the character owning `target` when it is of `type`; 0 otherwise.
int32_t OwnerIdOfType(const CMovie& movie, const CTimeline& target, int32_t type) {
  const int32_t id = movie.character_library().GetIdOf(target.GetOwnerCharacter());
  if (id == 0 || movie.character_library().GetTypeById(id) != type) return 0;
  return id;
}

}  // namespace

std::optional<SwfWriteResult> OnButtonPreview(CMovie& movie, const CTimeline& editTarget,
                                              const PreviewEnvironment& env) {
  const int32_t id = OwnerIdOfType(movie, editTarget, kCharacterButton);
  if (id == 0) return std::nullopt;
  const CFrameXForm* base = editTarget.GetBaseXForm();
  return PreviewButton(movie, id, base->x, base->y, env);
}

std::optional<SwfWriteResult> OnSpritePreview(CMovie& movie, const CTimeline& editTarget,
                                              const PreviewEnvironment& env) {
  if (OwnerIdOfType(movie, editTarget, kCharacterSprite) == 0) return std::nullopt;
  const CFrameXForm* base = editTarget.GetBaseXForm();
  return PreviewSprite(movie, editTarget, base->x, base->y, env);
}

std::optional<SwfWriteResult> OnEditTargetPreview(CMovie& movie, const CTimeline& editTarget,
                                                  const PreviewEnvironment& env) {
  switch (editTarget.GetOwnerKind()) {
    case CTimeline::kOwnerScene:
      return PreviewScene(movie, env);
    case CTimeline::kOwnerButton:
      return OnButtonPreview(movie, editTarget, env);
    case CTimeline::kOwnerSprite:
      return OnSpritePreview(movie, editTarget, env);
    default:
      return std::nullopt;
  }
}

}  // namespace morva
