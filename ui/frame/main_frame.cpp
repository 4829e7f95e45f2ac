#include "ui/frame/main_frame.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDockWidget>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>

#include "model/character.h"
#include "model/movie.h"
#include "platform/message_records.h"
#include "platform/recent_file_list.h"
#include "ui/controls/help_context.h"
#include "ui/frame/command_ids.h"
#include "ui/frame/main_status_bar.h"
#include "ui/frame/mascot_jorin_app.h"
#include "ui/panels/character_library_bar.h"
#include "ui/panels/motion_library_bar.h"
#include "ui/stage/mascot_jorin_view.h"
#include "ui/stage/stage_tool.h"

namespace morva {

CMainFrame::CMainFrame(CMascotJorinApp& app) : app_(app), m_pMovie(std::make_unique<CMovie>()), target_(this) {
  app_.m_pMainFrame = this;
  MessageCore::Instance().SetMainFrame(target_.handle());
  CreateMenus();
  CreateToolBar();
  CreateDocks();
  // Until a document is loaded the first scene is the only edit target.
  OnSelectScene(0);
  status_bar_ = new CMainStatusBar(this);
  setStatusBar(status_bar_);
  status_bar_->SetZoomMenu(zoom_menu_);
  status_bar_->SetCommandSink([this](uint32_t id) { OnCommand(id); });
  resize(1000, 700);
  CreatePanels();
  ApplyDefaultLayout();
  RestoreLayout();
  UpdateCommandStates();
}

CMainFrame::~CMainFrame() {
  // The panels hide as the window goes; nothing may answer for a frame that
  // is half destroyed.
  for (QDockWidget* dock : docks_) {
    if (dock != nullptr) QObject::disconnect(dock, nullptr, this, nullptr);
  }
  if (MessageCore::Instance().main_frame() == target_.handle()) MessageCore::Instance().SetMainFrame(0);
  if (app_.m_pMainFrame == this) app_.m_pMainFrame = nullptr;
  // The panels read the movie while they are laid out or painted: they go
  // before the movie does.
  character_library_bar_ = nullptr;
  scene_bar_ = nullptr;
  motion_library_bar_ = nullptr;
  shape_library_bar_ = nullptr;
  for (QDockWidget*& dock : docks_) {
    delete dock;
    dock = nullptr;
  }
}

void CMainFrame::ReplaceMovie(std::unique_ptr<CMovie> movie) {
  if (!movie) return;
  // The stack points into the old movie; the loaded one is shown once the
  // view's initial update reports it.
  ClearEditTargets();
  m_pMovie = std::move(movie);
  // Nothing may keep pointing into the movie that has just gone; the panels
  // show the loaded one from here on.
  BindPanelsToMovie();
}

void CMainFrame::Serialize(Archive& ar) { m_pMovie->Serialize(ar); }

LRESULT CMainFrame::SendToPanel(PanelId id, uint32_t msg, WPARAM w, LPARAM l) {
  const MsgHandle target = PanelTarget(id);
  MessageCore& core = MessageCore::Instance();
  if (target == 0 || !core.IsAlive(target)) return 0;
  return core.Send(target, msg, w, l);
}

void CMainFrame::SetView(CMascotJorinView* view) {
  m_pView = view;
  if (view != nullptr) {
    view->SetTextEditor([this](CTextCharacter& text) { return EditTextOfStage(text); });
    view->SetToolChangedCallback([this](int) { UpdateToolChecks(); });
  }
  setCentralWidget(view);
  UpdateCommandStates();
}

LRESULT CMainFrame::OnMessage(uint32_t msg, WPARAM w, LPARAM l) {
  switch (msg) {
    case UWM_NEW_DOCUMENT:
      // Before every New and Open: back to a new movie, then the view resets
      // its tools. Nothing may keep pointing at the old timelines.
      ClearEditTargets();
      m_pMovie->Reset();
      MessageCore::Instance().SendToActiveView(UWM_NEW_DOCUMENT, 0, 0);
      OnSelectScene(0);
      // The panels show the emptied movie: a New is complete with that, and
      // an Open that fails shows its message over empty panels.
      BindPanelsToMovie();
      ReloadOutputOptions();
      return 1;
    case UWM_DOCUMENT_LOADED:
      // The panels were bound at the New or at the load (ReplaceMovie); the
      // first scene becomes the edit target.
      OnSelectScene(0);
      // The view is back at 100 %: the panes say what the stage shows.
      UpdateMoviePanes(true);
      // The shape library draws its glyphs on the loaded movie's colour. The
      // view took the size and colour in its own initial update.
      SendShapeLibraryStageProperties();
      // The clipboard's formats were renamed for this document: what was
      // copied before can no longer be pasted, so the panels' paste buttons
      // grey as their menu items do. Nothing else tells them: the clipboard
      // itself did not change.
      if (character_library_bar_ != nullptr) character_library_bar_->UpdateButtons();
      if (motion_library_bar_ != nullptr) motion_library_bar_->UpdateCommandStates();
      return 1;
    case UWM_GET_TIMELINE_BAR: {
      const CTimeline* target = GetCurrentEditTarget();
      const bool button = target != nullptr && target->GetOwnerKind() == CTimeline::kOwnerButton;
      return static_cast<LRESULT>(PanelTarget(button ? PanelId::ButtonTimeline : PanelId::MovieTimeline));
    }
    case UWM_REFRESH_CHARACTER_LIBRARY:
      SendToPanel(PanelId::CharacterLibrary, UWM_REFRESH_CHARACTER_LIBRARY, 0, 0);
      return 1;
    case UWM_SET_TIMELINE_BAR_RECT:
      // The docks keep their own places; the rectangle is not needed.
      return 1;
    case UWM_REFRESH_MASCOT_IMAGE_LIST:
      if (motion_library_bar_ != nullptr) motion_library_bar_->RefreshMascotImageList();
      return 1;
    case UWM_GET_MOVIE_SIZE: {
      auto* size = reinterpret_cast<MovieSizeRecord*>(w);
      if (size == nullptr) return 0;
      size->width = m_pMovie->settings().width;
      size->height = m_pMovie->settings().height;
      return 1;
    }
    case UWM_GET_STAGE_COLOR: return static_cast<LRESULT>(m_pMovie->settings().background);
    case UWM_GET_MOTION_LIBRARY: return reinterpret_cast<LRESULT>(&m_pMovie->motion_library());
    case UWM_GET_CURRENT_TIMELINE:
      if (w != 0) return reinterpret_cast<LRESULT>(GetCurrentEditTarget());
      {
        const int scene = m_pMovie->GetCurrentScene();
        return reinterpret_cast<LRESULT>(
            m_pMovie->GetScene(scene >= 0 && scene < m_pMovie->GetSceneCount() ? scene : 0));
      }
    case UWM_PUSH_EDIT_TARGET: return PushEditTarget(reinterpret_cast<CTimeline*>(w), l != 0);
    case UWM_POP_EDIT_TARGET: return OnPopEditTarget();
    case UWM_SELECT_SCENE: OnSelectScene(static_cast<int>(w)); return 0;
    case UWM_DELETE_SCENE:
      // The current scene is refused; the panel selects a neighbour first.
      if (!m_pMovie->RemoveScene(reinterpret_cast<const CTimeline*>(w))) return 0;
      SetDocumentModified();
      return 1;
    case UWM_MOVE_SCENE:
      // Indexes from a drop are checked: one outside the scenes moves nothing.
      if (!m_pMovie->MoveScene(static_cast<int>(w), static_cast<int>(l))) return 0;
      SetDocumentModified();
      return 1;
    case UWM_CHARACTER_DELETED: return OnCharacterDeleted(static_cast<int32_t>(w));
    case UWM_REFRESH_EDIT_TARGET_NAMES: return OnRefreshEditTargetNames();
    case UWM_IS_CHARACTER_USED: return OnIsCharacterUsed(static_cast<int32_t>(w));
    case UWM_IS_LAYER_NAME_FREE:
      return OnIsLayerNameFree(reinterpret_cast<const char*>(w), reinterpret_cast<const CLayer*>(l));
    case UWM_COUNT_FRAME_LABELS: return OnCountFrameLabels(reinterpret_cast<const char*>(w), l != 0);
    default: return 0;
  }
}

void CMainFrame::SetPaneText(int pane, const QString& text) { status_bar_->SetPaneText(pane, text); }

QString CMainFrame::PaneText(int pane) const { return status_bar_->PaneText(pane); }

void CMainFrame::UpdateMoviePanes(bool with_zoom) {
  if (with_zoom) {
    const LRESULT zoom = MessageCore::Instance().SendToActiveView(UWM_GET_ZOOM, 0, 0);
    SetPaneText(CMainStatusBar::kZoomPane, QString::asprintf("ズーム : %0.1f%%", static_cast<double>(zoom * 0.1f)));
  }
  const MovieSettings& settings = m_pMovie->settings();
  SetPaneText(CMainStatusBar::kSizePane, QString::asprintf("サイズ : %d x %d pixel", static_cast<int>(settings.width),
                                                           static_cast<int>(settings.height)));
  SetPaneText(CMainStatusBar::kRatePane, FrameRatePaneText(settings.frame_rate));
}

uint32_t CMainFrame::FocusedHelpContext() const {
  // F1 asks the focused panel or window for its topic, else the general one.
  const QWidget* focus = QApplication::focusWidget();
  return HelpRequestFor(focus != nullptr ? focus : this).context;
}

void CMainFrame::OnUpdateFrameTitle() {
  CMascotJorinDoc* doc = app_.document();
  const std::string title = doc != nullptr ? doc->GetTitle() : std::string();
  setWindowTitle(QString::fromStdString(app_.doc_template().Caption(title)));
}

void CMainFrame::closeEvent(QCloseEvent* event) {
  CMascotJorinDoc* doc = app_.document();
  if (doc != nullptr && !doc->SaveModified()) {
    event->ignore();
    return;
  }
  SaveLayout();
  event->accept();
}

}  // namespace morva
