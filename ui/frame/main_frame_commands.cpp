// The main frame's menus, toolbar and command states: each command id is
// one QAction, run through OnCommand and enabled by IsCommandEnabled.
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
#include "ui/controls/command_status_texts.h"
#include "ui/controls/help_context.h"
#include "ui/frame/command_ids.h"
#include "ui/frame/main_status_bar.h"
#include "ui/frame/mascot_jorin_app.h"
#include "ui/panels/motion_library_bar.h"
#include "ui/stage/mascot_jorin_view.h"
#include "ui/stage/stage_tool.h"

namespace morva {

// Makes one menu item for a command and ties it to the frame in three ways: the id travels as the
// action's data, a trigger runs OnCommand with that id, and actions_ maps the id back to the
// action. An id may be added once only: a second call would replace the map entry, and the first
// item would then miss UpdateCommandStates.
QAction* CMainFrame::AddCommand(QMenu* menu, const QString& text, uint32_t id, const QKeySequence& shortcut) {
  QAction* action = menu->addAction(text);
  // The enable pass in CreateMenus reads the id back from here and skips actions without data.
  action->setData(static_cast<uint>(id));
  if (!shortcut.isEmpty()) action->setShortcut(shortcut);
  connect(action, &QAction::triggered, this, [this, id] { OnCommand(id); });
  actions_[id] = action;
  return action;
}

// Must run before CreateToolBar, whose shared buttons look up the actions made here and are left
// out when the lookup finds nothing.
void CMainFrame::CreateMenus() {
  file_menu_ = menuBar()->addMenu(QStringLiteral("ﾌｧｲﾙ(&F)"));
  AddCommand(file_menu_, QStringLiteral("新規作成(&N)"), ID_FILE_NEW, QKeySequence(Qt::CTRL | Qt::Key_N));
  AddCommand(file_menu_, QStringLiteral("開く(&O)..."), ID_FILE_OPEN, QKeySequence(Qt::CTRL | Qt::Key_O));
  AddCommand(file_menu_, QStringLiteral("上書き保存(&S)"), ID_FILE_SAVE, QKeySequence(Qt::CTRL | Qt::Key_S));
  AddCommand(file_menu_, QStringLiteral("名前を付けて保存(&A)..."), ID_FILE_SAVE_AS);
  file_menu_->addSeparator();
  QMenu* load = file_menu_->addMenu(QStringLiteral("読み込み"));
  AddCommand(load, QStringLiteral("イメージファイル"), ID_LOAD_IMAGE);
  AddCommand(load, QStringLiteral("サウンドファイル"), ID_LOAD_SOUND);
  AddCommand(load, QStringLiteral("マスコットイメージ"), ID_LOAD_MASCOT);
  AddCommand(load, QStringLiteral("QASファイル"), ID_LOAD_QAS);
  QMenu* import = file_menu_->addMenu(QStringLiteral("インポート"));
  AddCommand(import, QStringLiteral("キャラクター"), ID_IMPORT_CHARACTERS);
  AddCommand(import, QStringLiteral("マスコットモーション"), ID_IMPORT_MOTIONS);
  AddCommand(import, QStringLiteral("ムービーシーン"), ID_IMPORT_SCENES);
  recent_separator_ = file_menu_->addSeparator();
  // Added without AddCommand, so it has no id and no entry in actions_. Both enable passes
  // therefore pass it by and it stays grey; only its visibility changes.
  recent_placeholder_ = file_menu_->addAction(QStringLiteral("最近使ったファイル"));
  recent_placeholder_->setEnabled(false);
  // Four hidden slots with consecutive ids. The position in recent_actions_ equals the id's offset
  // from ID_FILE_MRU_FILE1, which is also the index DispatchCommand hands to the application, so
  // the three must stay in step.
  for (uint32_t i = 0; i < 4; ++i) {
    QAction* action = AddCommand(file_menu_, QString(), ID_FILE_MRU_FILE1 + i);
    action->setVisible(false);
    recent_actions_.push_back(action);
  }
  file_menu_->addSeparator();
  AddCommand(file_menu_, QStringLiteral("アプリケーションの終了(&X)"), ID_APP_EXIT);
  // The slots are refilled each time the menu opens, so a change to the list needs no notice to
  // the frame.
  connect(file_menu_, &QMenu::aboutToShow, this, &CMainFrame::RebuildRecentFileMenu);

  QMenu* edit = menuBar()->addMenu(QStringLiteral("編集(&E)"));
  AddCommand(edit, QStringLiteral("元に戻す(&U)"), ID_EDIT_UNDO, QKeySequence(Qt::CTRL | Qt::Key_Z));
  AddCommand(edit, QStringLiteral("やり直し(&R)"), ID_EDIT_REDO, QKeySequence(Qt::CTRL | Qt::Key_Y));
  edit->addSeparator();
  AddCommand(edit, QStringLiteral("ボタンの編集"), ID_EDIT_BUTTON);
  AddCommand(edit, QStringLiteral("スプライトの編集"), ID_EDIT_SPRITE);

  QMenu* view = menuBar()->addMenu(QStringLiteral("表示(&V)"));
  AddCommand(view, QStringLiteral("ムービープロパティー(&M)"), ID_MOVIE_PROPERTIES);
  QMenu* zoom = view->addMenu(QStringLiteral("ズーム"));
  AddCommand(zoom, QStringLiteral("25%"), ID_ZOOM_25);
  AddCommand(zoom, QStringLiteral("50%"), ID_ZOOM_50);
  AddCommand(zoom, QStringLiteral("100%"), ID_ZOOM_100);
  AddCommand(zoom, QStringLiteral("200%"), ID_ZOOM_200);
  zoom->addSeparator();
  AddCommand(zoom, QStringLiteral("ウィンドウサイズに合わせる"), ID_ZOOM_FIT);
  zoom_menu_ = zoom;
  view->addSeparator();
  // Qt flips the mark of a checkable item on a click by itself; UpdateCommandStates then sets it
  // from the bar's real state, so the mark cannot drift from what is on screen.
  AddCommand(view, QStringLiteral("ツール バー(&T)"), ID_VIEW_TOOLBAR)->setCheckable(true);
  AddCommand(view, QStringLiteral("ステータス バー(&S)"), ID_VIEW_STATUS_BAR)->setCheckable(true);

  QMenu* movie = menuBar()->addMenu(QStringLiteral("ムービー出力(&M)"));
  AddCommand(movie, QStringLiteral("ステージ内再生(&P)"), ID_PLAY_IN_STAGE);
  movie->addSeparator();
  AddCommand(movie, QStringLiteral("シーンプレビュー(&S)"), ID_PREVIEW_SCENE);
  AddCommand(movie, QStringLiteral("オールシーン プレビュー(&A)"), ID_PREVIEW_ALL_SCENES);
  AddCommand(movie, QStringLiteral("ボタンキャラクターのプレビュー"), ID_PREVIEW_BUTTON);
  AddCommand(movie, QStringLiteral("スプライトキャラクターのプレビュー"), ID_PREVIEW_SPRITE);
  movie->addSeparator();
  AddCommand(movie, QStringLiteral("Flashムービーの出力(&O)"), ID_PUBLISH_FLASH);
  AddCommand(movie, QStringLiteral("スクリーンセーバーの出力"), ID_SCREEN_SAVER_OUTPUT);
  AddCommand(movie, QStringLiteral("プロジェクターの出力"), ID_PROJECTOR_OUTPUT);

  QMenu* window = menuBar()->addMenu(QStringLiteral("ウインドウ(&W)"));
  AddCommand(window, QStringLiteral("キャラクターライブラリー"), ID_VIEW_CHARACTER_LIBRARY)->setCheckable(true);
  AddCommand(window, QStringLiteral("ムービーシーン"), ID_VIEW_SCENES)->setCheckable(true);
  AddCommand(window, QStringLiteral("モーションライブラリー"), ID_VIEW_MOTION_LIBRARY)->setCheckable(true);
  AddCommand(window, QStringLiteral("ムービータイムライン"), ID_VIEW_TIMELINE)->setCheckable(true);
  AddCommand(window, QStringLiteral("シェープライブラリー"), ID_VIEW_SHAPE_LIBRARY)->setCheckable(true);
  window->addSeparator();
  AddCommand(window, QStringLiteral("ﾊﾟﾈﾙの初期ﾚｲｱｳﾄ"), ID_RESET_LAYOUT);

  QMenu* help = menuBar()->addMenu(QStringLiteral("ヘルプ(&H)"));
  AddCommand(help, QStringLiteral("トピックの検索(&H)"), ID_HELP_FINDER, QKeySequence(Qt::Key_F1));
  AddCommand(help, QStringLiteral("Morva Flash Builder ﾊﾞｰｼﾞｮﾝ情報(&A)..."), ID_APP_ABOUT);

  // A command's status text shows while its item is under the mouse.
  for (QMenu* menu : {file_menu_, edit, view, movie, window, help}) SetMenuStatusTexts(menu);

  // The enable pass runs before any menu shows. Items that can run at all
  // are enabled again when it closes, so shortcuts and toolbar buttons reach
  // commands that check for themselves.
  for (QMenu* menu : {file_menu_, edit, view, movie, window, help, zoom, load, import}) {
    // The pass covers only the direct items of the menu being opened, which is why the submenus
    // with commands are in the list beside the top-level menus.
    connect(menu, &QMenu::aboutToShow, this, [this, menu] {
      for (QAction* action : menu->actions()) {
        if (action->menu() != nullptr || action->isSeparator() || action->data().isNull()) continue;
        const uint32_t id = action->data().toUInt();
        // Recent-file slots are shown or hidden by RebuildRecentFileMenu and take no part in
        // enabling.
        if (id >= ID_FILE_MRU_FILE1 && id < ID_FILE_MRU_FILE1 + 4) continue;
        action->setEnabled(IsCommandEnabled(id));
      }
      UpdatePanelChecks();
    });
    connect(menu, &QMenu::aboutToHide, this, [this] { UpdateCommandStates(); });
  }
}

// Fills the toolbar from two sources: file, undo and playback buttons reuse the menu actions,
// while the tool buttons are created here because no menu holds them. The edit-target list closes
// the row.
void CMainFrame::CreateToolBar() {
  tool_bar_ = addToolBar(QStringLiteral("ツールバー"));
  // Qt's saveState and restoreState recognise a toolbar by its object name, so a changed name
  // would no longer match a stored state.
  tool_bar_->setObjectName(QStringLiteral("ToolBar"));
  struct Button {
    uint32_t id;
    QStyle::StandardPixmap icon;
  };
  // New, Open, Save | Undo, Redo | playback and previews | tools. Buttons
  // share the menu's actions, so their state and tooltips follow them.
  auto add = [this](uint32_t id, const QIcon& icon) {
    QAction* action = ActionFor(id);
    if (action == nullptr) return;
    // The action is shared, so the icon is set on the menu item's action as well.
    action->setIcon(icon);
    tool_bar_->addAction(action);
  };
  QStyle* st = style();
  add(ID_FILE_NEW, st->standardIcon(QStyle::SP_FileIcon));
  add(ID_FILE_OPEN, st->standardIcon(QStyle::SP_DialogOpenButton));
  add(ID_FILE_SAVE, st->standardIcon(QStyle::SP_DialogSaveButton));
  tool_bar_->addSeparator();
  add(ID_EDIT_UNDO, st->standardIcon(QStyle::SP_ArrowBack));
  add(ID_EDIT_REDO, st->standardIcon(QStyle::SP_ArrowForward));
  tool_bar_->addSeparator();
  add(ID_PLAY_IN_STAGE, st->standardIcon(QStyle::SP_MediaPlay));
  add(ID_PREVIEW_SCENE, st->standardIcon(QStyle::SP_MediaSeekForward));
  add(ID_PREVIEW_ALL_SCENES, st->standardIcon(QStyle::SP_MediaSkipForward));
  tool_bar_->addSeparator();
  // These three are created on the toolbar itself, so they must set their own data, status tip and
  // connection, which AddCommand and SetMenuStatusTexts see to for menu items.
  for (const auto& [id, text] :
       {std::pair{ID_TOOL_SELECT, "選択ツール"}, std::pair{ID_TOOL_MOTION_GUIDE, "モーションガイドツール"},
        std::pair{ID_TOOL_TEXT, "テキストツール"}}) {
    QAction* action = tool_bar_->addAction(QString::fromUtf8(text));
    action->setData(static_cast<uint>(id));
    action->setStatusTip(CommandStatusText(id));
    action->setCheckable(true);
    // A click on the tool already in use would switch its button off, as Qt toggles a checkable
    // action before it emits triggered. UpdateToolChecks runs after the command to put the marks
    // back to the tool the view really has.
    connect(action, &QAction::triggered, this, [this, id = id] {
      OnCommand(id);
      UpdateToolChecks();
    });
    // Registered like the menu actions so that UpdateCommandStates and UpdateToolChecks can reach
    // the buttons through their ids.
    actions_[id] = action;
  }
  tool_bar_->addSeparator();
  m_wndEditTargetList = new QComboBox(tool_bar_);
  m_wndEditTargetList->setObjectName(QStringLiteral("EditTargetList"));
  m_wndEditTargetList->setAccessibleName(QStringLiteral("編集対象"));
  m_wndEditTargetList->setFixedWidth(200);
  m_wndEditTargetList->setEditable(false);
  tool_bar_->addWidget(m_wndEditTargetList);
  // Only the user's choice: the stack's own changes block the signals.
  connect(m_wndEditTargetList, &QComboBox::activated, this, [this](int) { SelectEditTarget(); });
}

// An empty `run` removes the handler, and the id falls back to the frame's own handling if it has
// any. While a handler is set it comes before the frame's case for the same id. The closing update
// greys or frees the item at once.
void CMainFrame::SetCommandHandler(uint32_t id, std::function<void()> run, std::function<bool()> enabled) {
  if (run) {
    handlers_[id] = CommandHandler{std::move(run), std::move(enabled)};
  } else {
    handlers_.erase(id);
  }
  UpdateCommandStates();
}

// The fixed list of what the frame takes on. It has to match the cases of DispatchCommand: an id
// with a case there but absent here would be greyed out unless the view or a handler takes it, and
// an id listed only here would look enabled and do nothing.
bool CMainFrame::IsFrameCommand(uint32_t id) const {
  if (id >= ID_FILE_MRU_FILE1 && id < ID_FILE_MRU_FILE1 + 4) return true;
  // A range test, so the zoom ids must stay consecutive from ID_ZOOM_25 to ID_ZOOM_FIT.
  // DispatchCommand has no frame case for them; they count only while there is a view to carry
  // them out.
  if (id >= ID_ZOOM_25 && id <= ID_ZOOM_FIT) return m_pView != nullptr;
  switch (id) {
    case ID_FILE_NEW:
    case ID_FILE_OPEN:
    case ID_FILE_SAVE:
    case ID_FILE_SAVE_AS:
    case ID_APP_EXIT:
    case ID_APP_ABOUT:
    case ID_HELP_FINDER:
    case ID_EDIT_UNDO:
    case ID_EDIT_REDO:
    case ID_VIEW_MOTION_LIBRARY:
    case ID_VIEW_CHARACTER_LIBRARY:
    case ID_VIEW_TIMELINE:
    case ID_VIEW_SHAPE_LIBRARY:
    case ID_VIEW_SCENES:
    case ID_RESET_LAYOUT:
    case ID_VIEW_TOOLBAR:
    case ID_VIEW_STATUS_BAR:
    case ID_MOVIE_PROPERTIES:
    case ID_EDIT_BUTTON:
    case ID_EDIT_SPRITE:
    case ID_EDIT_CHARACTER:
    case ID_IMPORT_CHARACTERS:
    case ID_IMPORT_MOTIONS:
    case ID_IMPORT_SCENES:
    case ID_PUBLISH_FLASH:
    case ID_PREVIEW_SCENE:
    case ID_PREVIEW_ALL_SCENES:
    case ID_PREVIEW_CURRENT_SCENE:
    case ID_PREVIEW_BUTTON:
    case ID_PREVIEW_SPRITE:
    case ID_SCREEN_SAVER_OUTPUT:
    case ID_PROJECTOR_OUTPUT: return true;
    default: return false;
  }
}

// The strict answer, used while a menu is open. It asks in the same order as DispatchCommand
// (view, handler, frame), so the state shown comes from whoever would run the command.
bool CMainFrame::IsCommandEnabled(uint32_t id) const {
  if (m_pView != nullptr) {
    // An empty optional means the command is not the view's and the question moves on; a false is
    // final and neither handler nor frame is asked.
    if (const std::optional<bool> enabled = m_pView->IsCommandEnabled(id)) return *enabled;
  }
  if (auto it = handlers_.find(id); it != handlers_.end()) return !it->second.enabled || it->second.enabled();
  switch (id) {
    // This and the following target questions use the current edit target directly, so a timeline
    // must exist whenever the pass runs.
    case ID_EDIT_UNDO: return GetCurrentEditTarget()->IsUndoAvailable();
    case ID_EDIT_REDO: return GetCurrentEditTarget()->IsRedoAvailable();
    case ID_EDIT_BUTTON: return CanEditButtonOrSprite(kCharacterButton);
    case ID_EDIT_SPRITE: return CanEditButtonOrSprite(kCharacterSprite);
    // Button and sprite previews need that kind of timeline being edited.
    case ID_PREVIEW_BUTTON: return GetCurrentEditTarget()->GetOwnerKind() == CTimeline::kOwnerButton;
    case ID_PREVIEW_SPRITE: return GetCurrentEditTarget()->GetOwnerKind() == CTimeline::kOwnerSprite;
    // Frame commands without a case above have no condition and are always enabled; an unknown id
    // gives false.
    default: return IsFrameCommand(id);
  }
}

// Looser than IsCommandEnabled: it asks whether anyone knows the command, not whether it can run
// now. With nothing to undo, IsCommandEnabled says false for ID_EDIT_UNDO but this says true, so
// Ctrl+Z stays live for an edit made after the last menu pass.
bool CMainFrame::HasTaker(uint32_t id) const {
  if (m_pView != nullptr && m_pView->IsCommandEnabled(id).has_value()) return true;
  return handlers_.count(id) != 0 || IsFrameCommand(id);
}

void CMainFrame::UpdateCommandStates() {
  // Greyed out: commands nobody can carry out yet. The rest stay enabled
  // between menu passes and check for themselves when they run.
  for (const auto& [id, action] : actions_) {
    if (id >= ID_FILE_MRU_FILE1 && id < ID_FILE_MRU_FILE1 + 4) continue;
    action->setEnabled(HasTaker(id));
  }
  UpdateToolChecks();
  // isHidden tells the bar's own state, whereas isVisible would also turn false when the whole
  // frame is hidden. setChecked does not emit triggered, so no command runs from here.
  if (QAction* a = ActionFor(ID_VIEW_TOOLBAR)) a->setChecked(tool_bar_ != nullptr && !tool_bar_->isHidden());
  if (QAction* a = ActionFor(ID_VIEW_STATUS_BAR)) a->setChecked(!statusBar()->isHidden());
  UpdatePanelChecks();
}

// Keeps the three buttons exclusive, as no action group does it for them. Without a view the
// selection tool is shown. With kToolText the marks become off, off, on.
void CMainFrame::UpdateToolChecks() {
  // The stage's tool is on; the other two are off.
  const int tool = m_pView != nullptr ? m_pView->tool() : kToolSelect;
  const std::pair<uint32_t, int> tools[] = {
      {ID_TOOL_SELECT, kToolSelect}, {ID_TOOL_MOTION_GUIDE, kToolGuide}, {ID_TOOL_TEXT, kToolText}};
  for (const auto& [id, which] : tools) {
    if (QAction* a = ActionFor(id)) a->setChecked(tool == which);
  }
}

// Sets the exact availability, unlike UpdateCommandStates, which enables both again on its next
// run. CreateMenus must have run, because the two actions are used without a null check.
void CMainFrame::UpdateUndoCommands() {
  const CTimeline* target = GetCurrentEditTarget();
  ActionFor(ID_EDIT_UNDO)->setEnabled(target->IsUndoAvailable());
  ActionFor(ID_EDIT_REDO)->setEnabled(target->IsRedoAvailable());
}

// Slots beyond the end of the list are hidden, and list entries beyond the last slot are not
// shown.
void CMainFrame::RebuildRecentFileMenu() {
  const CRecentFileList& list = app_.recent_files();
  for (size_t i = 0; i < recent_actions_.size(); ++i) {
    QAction* action = recent_actions_[i];
    if (i < list.size()) {
      // '&' in a path would become a mnemonic; doubled it shows as itself.
      QString path = QString::fromStdString(list[i]);
      path.replace('&', QStringLiteral("&&"));
      // The first slot with path "a&b" gets "&1 a&&b", so the digit is its access key. The path
      // goes in last, so a "%1" inside it is not taken for a placeholder.
      action->setText(QStringLiteral("&%1 %2").arg(i + 1).arg(path));
      action->setVisible(true);
    } else {
      action->setVisible(false);
    }
  }
  recent_placeholder_->setVisible(list.size() == 0);
}

// Gives null for an id without an action; callers test for it where the action may not exist.
QAction* CMainFrame::ActionFor(uint32_t id) const {
  auto it = actions_.find(id);
  return it == actions_.end() ? nullptr : it->second;
}

// The result says whether someone took the command, not whether it achieved anything: Save without
// a document still gives true. The status text is cleared for refused commands too.
bool CMainFrame::OnCommand(uint32_t id) {
  const bool handled = DispatchCommand(id);
  ShowIdleStatusText();
  return handled;
}

void CMainFrame::ShowIdleStatusText() {
  // A command's help text stands in the status bar while its item or button
  // is under the pointer, until the pointer leaves it. A command that runs a
  // modal window (a progress box, a file dialog) takes that leave away: the
  // frame is blocked when the pointer moves off, so the text would stay
  // through every later command. Once a command is done the text has served
  // its purpose, wherever the pointer went.
  statusBar()->clearMessage();
}

// The first taker ends the search: view, then handler, then the frame's own cases.
bool CMainFrame::DispatchCommand(uint32_t id) {
  if (m_pView != nullptr && m_pView->OnCommand(id)) return true;
  if (auto it = handlers_.find(id); it != handlers_.end()) {
    // A copy: the handler may replace itself while it runs.
    const CommandHandler handler = it->second;
    // Checked again here because actions stay enabled between menu passes. A refusal ends the
    // command; it does not fall through to the frame's case for the same id.
    if (handler.enabled && !handler.enabled()) return false;
    handler.run();
    return true;
  }
  CMascotJorinDoc* doc = app_.document();
  switch (id) {
    case ID_FILE_NEW: app_.OnFileNew(); return true;
    case ID_FILE_OPEN: app_.OnFileOpen(); return true;
    case ID_FILE_SAVE:
      if (doc) doc->OnFileSave();
      return true;
    case ID_FILE_SAVE_AS:
      if (doc) doc->OnFileSaveAs();
      return true;
    // Goes through closeEvent like the window's close button, so the handling there applies to
    // this command as well.
    case ID_APP_EXIT: close(); return true;
    case ID_APP_ABOUT: app_.OnAppAbout(); return true;
    case ID_HELP_FINDER: RequestHelpForFocus(); return true;
    // The result is dropped: an undo that changes nothing still counts as handled.
    case ID_EDIT_UNDO: OnEditUndo(); return true;
    case ID_EDIT_REDO: OnEditRedo(); return true;
    case ID_VIEW_MOTION_LIBRARY:
    case ID_VIEW_CHARACTER_LIBRARY:
    case ID_VIEW_TIMELINE:
    case ID_VIEW_SHAPE_LIBRARY:
    case ID_VIEW_SCENES: TogglePanel(id); return true;
    case ID_RESET_LAYOUT: OnResetLayout(); return true;
    case ID_MOVIE_PROPERTIES: OnMovieProperties(); return true;
    case ID_PUBLISH_FLASH: OnPublish(); return true;
    case ID_PREVIEW_SCENE:
    case ID_PREVIEW_ALL_SCENES:
    case ID_PREVIEW_CURRENT_SCENE:
    case ID_PREVIEW_BUTTON:
    case ID_PREVIEW_SPRITE: RunPreview(id); return true;
    case ID_SCREEN_SAVER_OUTPUT: OnScreenSaverOutput(); return true;
    case ID_PROJECTOR_OUTPUT: OnProjectorOutput(); return true;
    // The id is not passed on, so both items make the same call and what opens does not depend on
    // which was chosen.
    case ID_EDIT_BUTTON:
    case ID_EDIT_SPRITE: OnEditButtonOrSprite(); return true;
    case ID_EDIT_CHARACTER: OnEditCharacter(); return true;
    case ID_IMPORT_CHARACTERS:
    case ID_IMPORT_MOTIONS:
    case ID_IMPORT_SCENES: OnImport(id); return true;
    case ID_VIEW_TOOLBAR:
      // Shows the bar if it was hidden and hides it otherwise; the update that follows brings the
      // menu's check mark in line.
      tool_bar_->setVisible(tool_bar_->isHidden());
      UpdateCommandStates();
      return true;
    case ID_VIEW_STATUS_BAR:
      statusBar()->setVisible(statusBar()->isHidden());
      UpdateCommandStates();
      return true;
    default:
      if (id >= ID_FILE_MRU_FILE1 && id < ID_FILE_MRU_FILE1 + 4) {
        // The offset is the index in the recent list, from 0 to 3: the item labelled 3 has the id
        // ID_FILE_MRU_FILE1 + 2 and opens entry 2.
        app_.OnOpenRecentFile(id - ID_FILE_MRU_FILE1);
        return true;
      }
      // Zoom and tool commands end here when neither the view nor a handler took them.
      return false;
  }
}

}  // namespace morva
