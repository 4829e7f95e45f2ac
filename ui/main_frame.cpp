#include "ui/main_frame.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QToolBar>

#include "model/movie.h"
#include "platform/message_records.h"
#include "platform/recent_file_list.h"
#include "ui/command_ids.h"
#include "ui/mascot_jorin_app.h"
#include "ui/mascot_jorin_view.h"

namespace morva {

CMainFrame::CMainFrame(CMascotJorinApp& app)
    : app_(app), m_pMovie(std::make_unique<CMovie>()), target_(this) {
  app_.m_pMainFrame = this;
  MessageCore::Instance().SetMainFrame(target_.handle());
  CreateMenus();
  CreateToolBar();
  // Until a document is loaded the first scene is the only edit target.
  OnSelectScene(0);
  zoom_pane_ = new QLabel(QStringLiteral("ズーム : 100.0%"), this);
  statusBar()->addPermanentWidget(zoom_pane_);
  resize(900, 640);
}

CMainFrame::~CMainFrame() {
  if (MessageCore::Instance().main_frame() == target_.handle()) MessageCore::Instance().SetMainFrame(0);
  if (app_.m_pMainFrame == this) app_.m_pMainFrame = nullptr;
}

void CMainFrame::ReplaceMovie(std::unique_ptr<CMovie> movie) {
  if (!movie) return;
  // The stack points into the old movie; the loaded one is shown once the
  // view's initial update reports it.
  ClearEditTargets();
  m_pMovie = std::move(movie);
}

void CMainFrame::Serialize(Archive& ar) { m_pMovie->Serialize(ar); }

void CMainFrame::SetView(CMascotJorinView* view) {
  m_pView = view;
  setCentralWidget(view);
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
      return 1;
    case UWM_DOCUMENT_LOADED:
      OnSelectScene(0);
      return 1;
    case UWM_GET_MOVIE_SIZE: {
      auto* size = reinterpret_cast<MovieSizeRecord*>(w);
      if (size == nullptr) return 0;
      size->width = m_pMovie->settings().width;
      size->height = m_pMovie->settings().height;
      return 1;
    }
    case UWM_GET_STAGE_COLOR:
      return static_cast<LRESULT>(m_pMovie->settings().background);
    case UWM_GET_MOTION_LIBRARY:
      return reinterpret_cast<LRESULT>(&m_pMovie->motion_library());
    case UWM_GET_CURRENT_TIMELINE:
      if (w != 0) return reinterpret_cast<LRESULT>(GetCurrentEditTarget());
      {
        const int scene = m_pMovie->GetCurrentScene();
        return reinterpret_cast<LRESULT>(m_pMovie->GetScene(scene >= 0 && scene < m_pMovie->GetSceneCount() ? scene : 0));
      }
    case UWM_PUSH_EDIT_TARGET:
      return PushEditTarget(reinterpret_cast<CTimeline*>(w), l != 0);
    case UWM_POP_EDIT_TARGET:
      return OnPopEditTarget();
    case UWM_SELECT_SCENE:
      OnSelectScene(static_cast<int>(w));
      return 0;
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
    case UWM_CHARACTER_DELETED:
      return OnCharacterDeleted(static_cast<int32_t>(w));
    case UWM_REFRESH_EDIT_TARGET_NAMES:
      return OnRefreshEditTargetNames();
    case UWM_IS_CHARACTER_USED:
      return OnIsCharacterUsed(static_cast<int32_t>(w));
    case UWM_IS_LAYER_NAME_FREE:
      return OnIsLayerNameFree(reinterpret_cast<const char*>(w), reinterpret_cast<const CLayer*>(l));
    case UWM_COUNT_FRAME_LABELS:
      return OnCountFrameLabels(reinterpret_cast<const char*>(w), l != 0);
    default:
      return 0;
  }
}

QAction* CMainFrame::AddCommand(QMenu* menu, const QString& text, uint32_t id, const QKeySequence& shortcut) {
  QAction* action = menu->addAction(text);
  action->setData(static_cast<uint>(id));
  if (!shortcut.isEmpty()) action->setShortcut(shortcut);
  connect(action, &QAction::triggered, this, [this, id] { OnCommand(id); });
  actions_[id] = action;
  return action;
}

void CMainFrame::CreateMenus() {
  file_menu_ = menuBar()->addMenu(QStringLiteral("ファイル(&F)"));
  AddCommand(file_menu_, QStringLiteral("新規作成(&N)"), ID_FILE_NEW, QKeySequence(Qt::CTRL | Qt::Key_N));
  AddCommand(file_menu_, QStringLiteral("開く(&O)..."), ID_FILE_OPEN, QKeySequence(Qt::CTRL | Qt::Key_O));
  AddCommand(file_menu_, QStringLiteral("上書き保存(&S)"), ID_FILE_SAVE, QKeySequence(Qt::CTRL | Qt::Key_S));
  AddCommand(file_menu_, QStringLiteral("名前を付けて保存(&A)..."), ID_FILE_SAVE_AS);
  recent_separator_ = file_menu_->addSeparator();
  recent_placeholder_ = file_menu_->addAction(QStringLiteral("最近使ったファイル"));
  recent_placeholder_->setEnabled(false);
  for (uint32_t i = 0; i < 4; ++i) {
    QAction* action = AddCommand(file_menu_, QString(), ID_FILE_MRU_FILE1 + i);
    action->setVisible(false);
    recent_actions_.push_back(action);
  }
  file_menu_->addSeparator();
  AddCommand(file_menu_, QStringLiteral("アプリケーションの終了(&X)"), ID_APP_EXIT);
  connect(file_menu_, &QMenu::aboutToShow, this, &CMainFrame::RebuildRecentFileMenu);

  QMenu* edit = menuBar()->addMenu(QStringLiteral("編集(&E)"));
  AddCommand(edit, QStringLiteral("元に戻す(&U)"), ID_EDIT_UNDO, QKeySequence(Qt::CTRL | Qt::Key_Z));
  AddCommand(edit, QStringLiteral("やり直し(&R)"), ID_EDIT_REDO, QKeySequence(Qt::CTRL | Qt::Key_Y));
  connect(edit, &QMenu::aboutToShow, this, &CMainFrame::UpdateUndoCommands);
  // Shortcuts work with the menu closed; the commands check for themselves.
  connect(edit, &QMenu::aboutToHide, this, [this] {
    ActionFor(ID_EDIT_UNDO)->setEnabled(true);
    ActionFor(ID_EDIT_REDO)->setEnabled(true);
  });

  QMenu* view = menuBar()->addMenu(QStringLiteral("表示(&V)"));
  QMenu* zoom = view->addMenu(QStringLiteral("ズーム"));
  AddCommand(zoom, QStringLiteral("25%"), ID_ZOOM_25);
  AddCommand(zoom, QStringLiteral("50%"), ID_ZOOM_50);
  AddCommand(zoom, QStringLiteral("100%"), ID_ZOOM_100);
  AddCommand(zoom, QStringLiteral("200%"), ID_ZOOM_200);
  zoom->addSeparator();
  AddCommand(zoom, QStringLiteral("ウィンドウサイズに合わせる"), ID_ZOOM_FIT);

  QMenu* movie = menuBar()->addMenu(QStringLiteral("ムービー出力(&M)"));
  AddCommand(movie, QStringLiteral("ステージ内再生(&P)"), ID_PLAY_IN_STAGE);
  // The view decides whether its commands can run (a movie with frames to play).
  connect(movie, &QMenu::aboutToShow, this, [this, movie] {
    for (QAction* action : movie->actions()) {
      const uint32_t id = action->data().toUInt();
      if (m_pView == nullptr) continue;
      if (const std::optional<bool> enabled = m_pView->IsCommandEnabled(id)) action->setEnabled(*enabled);
    }
  });

  QMenu* help = menuBar()->addMenu(QStringLiteral("ヘルプ(&H)"));
  AddCommand(help, QStringLiteral("トピックの検索(&H)"), ID_HELP_FINDER, QKeySequence(Qt::Key_F1));
  AddCommand(help, QStringLiteral("バージョン情報(&A)..."), ID_APP_ABOUT);
}

void CMainFrame::CreateToolBar() {
  tool_bar_ = addToolBar(QStringLiteral("ツールバー"));
  tool_bar_->setObjectName(QStringLiteral("ToolBar"));
  m_wndEditTargetList = new QComboBox(tool_bar_);
  m_wndEditTargetList->setObjectName(QStringLiteral("EditTargetList"));
  m_wndEditTargetList->setFixedWidth(200);
  m_wndEditTargetList->setEditable(false);
  tool_bar_->addWidget(m_wndEditTargetList);
  // Only the user's choice: the stack's own changes block the signals.
  connect(m_wndEditTargetList, &QComboBox::activated, this, [this](int) { SelectEditTarget(); });
}

void CMainFrame::UpdateUndoCommands() {
  const CTimeline* target = GetCurrentEditTarget();
  ActionFor(ID_EDIT_UNDO)->setEnabled(target->IsUndoAvailable());
  ActionFor(ID_EDIT_REDO)->setEnabled(target->IsRedoAvailable());
}

void CMainFrame::RebuildRecentFileMenu() {
  const CRecentFileList& list = app_.recent_files();
  for (size_t i = 0; i < recent_actions_.size(); ++i) {
    QAction* action = recent_actions_[i];
    if (i < list.size()) {
      // '&' in a path would become a mnemonic; doubled it shows as itself.
      QString path = QString::fromStdString(list[i]);
      path.replace('&', QStringLiteral("&&"));
      action->setText(QStringLiteral("&%1 %2").arg(i + 1).arg(path));
      action->setVisible(true);
    } else {
      action->setVisible(false);
    }
  }
  recent_placeholder_->setVisible(list.size() == 0);
}

void CMainFrame::SetPaneText(int pane, const QString& text) {
  if (pane == 1) zoom_pane_->setText(text);
}

QString CMainFrame::PaneText(int pane) const { return pane == 1 ? zoom_pane_->text() : QString(); }

QAction* CMainFrame::ActionFor(uint32_t id) const {
  auto it = actions_.find(id);
  return it == actions_.end() ? nullptr : it->second;
}

bool CMainFrame::OnCommand(uint32_t id) {
  if (m_pView != nullptr && m_pView->OnCommand(id)) return true;
  CMascotJorinDoc* doc = app_.document();
  switch (id) {
    case ID_FILE_NEW: app_.OnFileNew(); return true;
    case ID_FILE_OPEN: app_.OnFileOpen(); return true;
    case ID_FILE_SAVE: if (doc) doc->OnFileSave(); return true;
    case ID_FILE_SAVE_AS: if (doc) doc->OnFileSaveAs(); return true;
    case ID_APP_EXIT: close(); return true;
    case ID_APP_ABOUT: app_.OnAppAbout(); return true;
    case ID_HELP_FINDER: app_.OnHelpFinder(); return true;
    case ID_EDIT_UNDO: OnEditUndo(); return true;
    case ID_EDIT_REDO: OnEditRedo(); return true;
    default:
      if (id >= ID_FILE_MRU_FILE1 && id < ID_FILE_MRU_FILE1 + 4) {
        app_.OnOpenRecentFile(id - ID_FILE_MRU_FILE1);
        return true;
      }
      return false;
  }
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
  event->accept();
}

}  // namespace morva
