// The main frame's commands on the movie as a whole: its properties (size
// with an anchor, background, frame rate) and opening a button or sprite of
// the stage for editing.
#include <QDockWidget>

#include "editors/dialogs/movie_properties_dlg.h"
#include "model/character.h"
#include "model/layer.h"
#include "model/movie.h"
#include "platform/message_records.h"
#include "ui/main_frame.h"
#include "ui/main_status_bar.h"
#include "ui/mascot_jorin_app.h"
#include "ui/mascot_jorin_doc.h"
#include "ui/shape_library_bar.h"

namespace morva {

POINT AnchorShift(int anchor, int dw, int dh) {
  if (anchor < 0 || anchor > 8) return POINT{0, 0};
  const int column = anchor % 3;
  const int row = anchor / 3;
  // Halves truncate toward zero: 101 / 2 = 50, -101 / 2 = -50.
  return POINT{column == 0 ? 0 : column == 1 ? dw / 2 : dw, row == 0 ? 0 : row == 1 ? dh / 2 : dh};
}

void CMainFrame::ApplyMovieProperties(float rate, int width, int height, COLORREF background, int anchor) {
  MovieSettings& settings = m_pMovie->settings();
  if (width != settings.width || height != settings.height) {
    // Taken as new size minus old, so it has to be worked out before the settings are overwritten
    // below; a shrinking movie gives negative shifts.
    const POINT shift = AnchorShift(anchor, width - settings.width, height - settings.height);
    if (shift.x != 0 || shift.y != 0) {
      for (int i = 0; i < m_pMovie->GetSceneCount(); ++i) {
        // Every scene moves, not just the open one, and each takes its undo snapshot after its
        // layers have been offset.
        CTimeline* scene = m_pMovie->GetScene(i);
        scene->OffsetLayers(shift.x, shift.y);
        scene->PushUndoSnapshot();
      }
      // An open button or sprite keeps its place over the moved scene.
      for (CTimeline* target : m_EditTargets) {
        const int32_t kind = target->GetOwnerKind();
        // Scenes on the stack were already moved in the loop above; a button or sprite timeline is
        // shifted through its base transform, which leaves its own layers alone.
        if (kind != CTimeline::kOwnerButton && kind != CTimeline::kOwnerSprite) continue;
        CFrameXForm base = *target->GetBaseXForm();
        base.x += shift.x;
        base.y += shift.y;
        target->SetBaseXForm(base);
      }
    }
    settings.width = width;
    settings.height = height;
  }
  settings.frame_rate = rate;
  // Keeps the low 24 bits, the three colour bytes of a COLORREF: 0xFF123456 is stored as
  // 0x00123456.
  settings.background = background & 0x00FFFFFF;
  UpdateMoviePanes(false);
  // Reads the size and background back from the settings, so it must follow the assignments above.
  SendStageProperties();
  SetDocumentModified();
}

void CMainFrame::SendStageProperties() {
  const MovieSettings& settings = m_pMovie->settings();
  MovieSizeRecord size{settings.width, settings.height};
  MessageCore& core = MessageCore::Instance();
  // The record is a local passed by address: a receiver has to copy what it needs before this
  // method returns.
  core.SendToActiveView(UWM_SET_STAGE_PROPERTIES, reinterpret_cast<WPARAM>(&size),
                        static_cast<LPARAM>(settings.background));
  if (shape_library_bar_ != nullptr && shape_library_ready_) {
    core.Send(shape_library_bar_->handle(), UWM_SET_STAGE_PROPERTIES, reinterpret_cast<WPARAM>(&size),
              static_cast<LPARAM>(settings.background));
  }
}

void CMainFrame::OnMovieProperties() {
  CMoviePropertiesDlg dialog(this);
  const MovieSettings& settings = m_pMovie->settings();
  dialog.m_fFrameRate = settings.frame_rate;
  dialog.m_nWidth = settings.width;
  dialog.m_nHeight = settings.height;
  dialog.m_crBackground = settings.background;
  // A runner stands in for exec(), so the dialog is initialised by hand first. A false result,
  // like a cancelled dialog, leaves the movie untouched.
  if (movie_properties_runner_) {
    dialog.OnInitDialog();
    if (!movie_properties_runner_(dialog)) return;
  } else if (dialog.exec() != QDialog::Accepted) {
    return;
  }
  ApplyMovieProperties(dialog.m_fFrameRate, dialog.m_nWidth, dialog.m_nHeight, dialog.m_crBackground,
                       dialog.m_nAnchor);
}

void CMainFrame::OnEditButtonOrSprite() {
  CTimeline* current = GetCurrentEditTarget();
  CLayer* layer = current != nullptr ? current->GetCurrentLayer() : nullptr;
  if (layer == nullptr) return;
  CCharacter* character = m_pMovie->character_library().FindById(layer->GetCharacterId());
  if (character == nullptr) return;
  const int32_t type = character->GetType();
  if (type != kCharacterButton && type != kCharacterSprite) return;
  CTimeline* timeline = character->GetEmbeddedTimeline();
  if (timeline == nullptr) return;
  // Drawn where the instance stands on the stage.
  CFrameXForm base;
  const POINT at = layer->GetDrawnPosition(true);
  base.x = at.x;
  base.y = at.y;
  // Set before the push, so the timeline already has its place when it becomes the edit target.
  timeline->SetBaseXForm(base);
  PushEditTarget(timeline, false);
}

bool CMainFrame::CanEditButtonOrSprite(int32_t type) const {
  const CTimeline* current = GetCurrentEditTarget();
  const CLayer* layer = current != nullptr ? current->GetCurrentLayer() : nullptr;
  if (layer == nullptr) return false;
  const CCharacter* character = m_pMovie->character_library().FindById(layer->GetCharacterId());
  return character != nullptr && character->GetType() == type;
}

}  // namespace morva
