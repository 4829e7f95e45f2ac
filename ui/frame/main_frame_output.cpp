// The main frame's output commands: publish, the previews in the player,
// the screen saver and the projector. The writers live in swf/; this file
// runs their dialogs and reports what they did.

#include "model/character.h"
#include "model/movie.h"
#include "model/timeline.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "platform/profile.h"
#include "swf/preview.h"
#include "swf/projector_output.h"
#include "swf/publish_options.h"
#include "swf/screen_saver_output.h"
#include "ui/controls/progress_dlg.h"
#include "ui/frame/command_ids.h"
#include "ui/frame/main_frame.h"
#include "ui/frame/mascot_jorin_app.h"
#include "ui/output/flash_movie_output_dlg.h"
#include "ui/output/projector_dlg.h"
#include "ui/output/screen_saver_dlg.h"

namespace morva {

namespace {

// The publish options' JPEG quality and protect flag; previews keep their own.
SwfMovieOptions OutputOptions(const SwfPublishOptions& options) {
  SwfMovieOptions out;
  out.protect = options.protect != 0;
  out.jpegQuality = options.jpegQuality;
  return out;
}

// Only the two publish values the screen saver and projector show.
void SaveSwfProtectAndQuality(IProfile& profile, const SwfPublishOptions& options) {
  profile.WriteInt(kSectionPublishSwf, kValueSwfProtect, options.protect);
  profile.WriteInt(kSectionPublishSwf, kValueSwfJpegQuality, options.jpegQuality);
}

class DialogProgress : public SwfProgress {
 public:
  explicit DialogProgress(QWidget* owner) { dialog_.CreateModeless(owner); }
  void SetMessage(const std::string& utf8) override { dialog_.SetMessageText(QString::fromStdString(utf8)); }
  void SetDetail(const std::string& utf8) override { dialog_.SetDetailText(QString::fromStdString(utf8)); }
  void SetPosition(int position) override { dialog_.SetPos(position); }
  bool IsCancelled() override { return dialog_.CheckCancel(); }
  void Close() { dialog_.DestroyWindow(); }

 private:
  CProgressDlg dialog_;
};

}  // namespace

IPublishUi& CMainFrame::publish_ui() {
  if (publish_ui_ != nullptr) return *publish_ui_;
  if (!own_publish_ui_) own_publish_ui_ = std::make_unique<QtPublishUi>(this);
  return *own_publish_ui_;
}

std::vector<CTimeline*> CMainFrame::OutputScenes(int32_t scene_choice) const {
  std::vector<CTimeline*> scenes;
  if (scene_choice == 0) {
    for (int i = 0; i < m_pMovie->GetSceneCount(); ++i) scenes.push_back(m_pMovie->GetScene(i));
  } else {
    const int current = m_pMovie->GetCurrentScene();
    scenes.push_back(m_pMovie->GetScene(current >= 0 && current < m_pMovie->GetSceneCount() ? current : 0));
  }
  return scenes;
}

void CMainFrame::ReloadOutputOptions() {
  IProfile& profile = Profile();
  LoadSwfPublishOptions(profile, m_SwfPublishOptions);
  m_ScreenSaverTrailer = ScreenSaverTrailer{};
  LoadScreenSaverOptions(profile, m_ScreenSaverTrailer);
  m_strScreenSaverPath.clear();
  LoadProjectorOptions(profile, m_ProjectorTrailer);
  m_strProjectorPath.clear();
}

void CMainFrame::OnPublish() {
  OnFlashMovieOutput(m_SwfPublishOptions, *m_pMovie, publish_ui(), Profile(), ProcessLauncher(), ExecutableFolder());
}

PreviewEnvironment CMainFrame::MakePreviewEnvironment() {
  return PreviewEnvironment{publish_ui(), ProcessLauncher(), ExecutableFolder(),
                            PreviewMoviePath(app_.m_strAppDataFolder)};
}

void CMainFrame::RunPreview(uint32_t id) {
  const PreviewEnvironment env = MakePreviewEnvironment();
  CTimeline* target = GetCurrentEditTarget();
  switch (id) {
    case ID_PREVIEW_SCENE: OnEditTargetPreview(*m_pMovie, *target, env); break;
    case ID_PREVIEW_ALL_SCENES: PreviewAllScenes(*m_pMovie, env); break;
    case ID_PREVIEW_CURRENT_SCENE: PreviewScene(*m_pMovie, env); break;
    case ID_PREVIEW_BUTTON: OnButtonPreview(*m_pMovie, *target, env); break;
    case ID_PREVIEW_SPRITE: OnSpritePreview(*m_pMovie, *target, env); break;
    default: break;
  }
}

void CMainFrame::PreviewLibraryCharacter(int32_t id) {
  CCharacter* character = m_pMovie->character_library().FindById(id);
  if (character == nullptr) return;
  const PreviewEnvironment env = MakePreviewEnvironment();
  // The character stands at the centre of the movie.
  const int x = m_pMovie->settings().width / 2;
  const int y = m_pMovie->settings().height / 2;
  if (character->GetType() == kCharacterButton) {
    PreviewButton(*m_pMovie, id, x, y, env);
  } else if (character->GetType() == kCharacterSprite && character->GetEmbeddedTimeline() != nullptr) {
    PreviewSprite(*m_pMovie, *character->GetEmbeddedTimeline(), x, y, env);
  }
}

}  // namespace morva

namespace morva {

bool CMainFrame::AskYesNo(const std::string& utf8) { return publish_ui().AskYesNo(utf8); }

void CMainFrame::OnScreenSaverOutput() {
  ScreenSaverTrailer trailer = m_ScreenSaverTrailer;
  SwfPublishOptions options = m_SwfPublishOptions;
  std::string path = m_strScreenSaverPath;
  if (output_dialog_runner_) {
    if (!output_dialog_runner_(ID_SCREEN_SAVER_OUTPUT, &trailer, &options, path)) return;
  } else {
    CScreenSaverDlg dialog(trailer, options, this);
    dialog.SetPath(path);
    if (dialog.exec() != QDialog::Accepted) return;
    path = dialog.m_strPath;
  }
  m_ScreenSaverTrailer = trailer;
  m_SwfPublishOptions = options;
  m_strScreenSaverPath = path;
  IProfile& profile = Profile();
  SaveSwfProtectAndQuality(profile, options);
  SaveScreenSaverOptions(profile, trailer);

  std::string error;
  ScreenSaverWriteResult result;
  {
    DialogProgress progress(this);
    result = WriteScreenSaver(path, *m_pMovie, OutputScenes(options.sceneChoice), OutputOptions(options), trailer,
                              progress, &error);
    progress.Close();
  }
  if (result == ScreenSaverWriteResult::kFailed) {
    if (!error.empty()) publish_ui().ShowMessage(error);
    return;
  }
  if (result != ScreenSaverWriteResult::kWritten) return;
  if (!AskYesNo(kMsgScreenSaverAskPlay)) return;
  if (!StartScreenSaver(path)) publish_ui().ShowMessage(kMsgScreenSaverStartFailed);
}

void CMainFrame::OnProjectorOutput() {
  ProjectorTrailer trailer = m_ProjectorTrailer;
  SwfPublishOptions options = m_SwfPublishOptions;
  std::string path = m_strProjectorPath;
  bool ok = false;
  if (output_dialog_runner_) {
    ok = output_dialog_runner_(ID_PROJECTOR_OUTPUT, &trailer, &options, path);
  } else {
    CProjectorDlg dialog(trailer, options, this);
    dialog.SetPath(path);
    ok = dialog.exec() == QDialog::Accepted;
    // The path comes back on Cancel too.
    path = dialog.m_strPath;
  }
  m_strProjectorPath = path;
  if (!ok) return;
  m_ProjectorTrailer = trailer;
  m_SwfPublishOptions = options;
  IProfile& profile = Profile();
  SaveSwfProtectAndQuality(profile, options);
  SaveProjectorOptions(profile, trailer);

  std::string error;
  ProjectorWriteResult result;
  {
    DialogProgress progress(this);
    result = WriteProjector(path, *m_pMovie, OutputScenes(options.sceneChoice), OutputOptions(options), trailer,
                            progress, &error);
    progress.Close();
  }
  if (result == ProjectorWriteResult::kFailed) {
    if (!error.empty()) publish_ui().ShowMessage(error);
    return;
  }
  if (result != ProjectorWriteResult::kWritten) return;
  if (!AskYesNo(kMsgProjectorAskPlay)) return;
  if (!StartProjector(path)) publish_ui().ShowMessage(kMsgProjectorStartFailed);
}

}  // namespace morva
