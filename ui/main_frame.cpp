#include "ui/main_frame.h"

#include <QAction>
#include <QCloseEvent>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>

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
  zoom_pane_ = new QLabel(QStringLiteral("ズーム : 100.0%"), this);
  statusBar()->addPermanentWidget(zoom_pane_);
  resize(900, 640);
}

CMainFrame::~CMainFrame() {
  if (MessageCore::Instance().main_frame() == target_.handle()) MessageCore::Instance().SetMainFrame(0);
  if (app_.m_pMainFrame == this) app_.m_pMainFrame = nullptr;
}

void CMainFrame::ReplaceMovie(std::unique_ptr<CMovie> movie) {
  if (movie) m_pMovie = std::move(movie);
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
      // its tools.
      m_pMovie->Reset();
      MessageCore::Instance().SendToActiveView(UWM_NEW_DOCUMENT, 0, 0);
      return 1;
    case UWM_DOCUMENT_LOADED:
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
    case UWM_GET_CURRENT_TIMELINE:
      // Scenes are the only edit targets so far: both the scene and the
      // edit target are the current scene.
      {
        const int scene = m_pMovie->GetCurrentScene();
        return reinterpret_cast<LRESULT>(m_pMovie->GetScene(scene >= 0 && scene < m_pMovie->GetSceneCount() ? scene : 0));
      }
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

  QMenu* view = menuBar()->addMenu(QStringLiteral("表示(&V)"));
  QMenu* zoom = view->addMenu(QStringLiteral("ズーム"));
  AddCommand(zoom, QStringLiteral("25%"), ID_ZOOM_25);
  AddCommand(zoom, QStringLiteral("50%"), ID_ZOOM_50);
  AddCommand(zoom, QStringLiteral("100%"), ID_ZOOM_100);
  AddCommand(zoom, QStringLiteral("200%"), ID_ZOOM_200);
  zoom->addSeparator();
  AddCommand(zoom, QStringLiteral("ウィンドウサイズに合わせる"), ID_ZOOM_FIT);

  QMenu* help = menuBar()->addMenu(QStringLiteral("ヘルプ(&H)"));
  AddCommand(help, QStringLiteral("トピックの検索(&H)"), ID_HELP_FINDER, QKeySequence(Qt::Key_F1));
  AddCommand(help, QStringLiteral("バージョン情報(&A)..."), ID_APP_ABOUT);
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
