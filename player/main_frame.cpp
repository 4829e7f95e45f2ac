#include "player/main_frame.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QCursor>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QScreen>
#include <QStatusBar>
#include <QStyle>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>
#include <utility>
#include <vector>

#include "platform/damaged_error.h"
#include "platform/desktop_open.h"
#include "platform/geometry.h"
#include "platform/help_file.h"
#include "platform/number_text.h"
#include "platform/paths.h"
#include "player/about_dlg.h"
#include "player/player_icon.h"
#include "player/player_messages.h"
#include "player/player_options.h"
#include "player/status_texts.h"
#include "widgets/read_only_look.h"

namespace morva::player {
namespace {

// F1 in any of the player's windows (the frame, the About box, the movie
// properties, the open dialog) opens the player's one help topic: the
// windows have no topics of their own.
class HelpKeyFilter : public QObject {
 public:
  explicit HelpKeyFilter(CMainFrame* frame) : QObject(frame), frame_(frame) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType()) return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() != Qt::Key_F1 || key->modifiers() != Qt::NoModifier) return false;
    frame_->ShowHelp(kPlayerHelpTopic);
    return true;
  }

 private:
  CMainFrame* frame_;
};

constexpr int kCursorTimerMs = 200;
constexpr int kStillTicksBeforeHiding = 20;
constexpr int kSliderWidth = 200;
constexpr int kCounterWidth = 80;
constexpr int kLockTimerMs = 250;
const char* const kAppTitle = "MorvaSAPlayer";

}  // namespace

QString FormatFrameRate(uint16_t rate) {
  if (rate == 0) return QStringLiteral("---");
  // Without the user's locale: a German user sees "29.97", not "29,97".
  std::string text = FormatFixedNumber(rate / 256.0, 2);
  while (text.size() > 1 && text.back() == '0') text.pop_back();
  if (!text.empty() && text.back() == '.') text.pop_back();
  return QString::fromStdString(text);
}

CursorWatch::Action CursorWatch::Tick(QPoint cursor, bool screen_saver) {
  Action action = screen_saver ? Action::kHideCursor : Action::kNone;
  if (cursor == last_) {
    if (still_ > kStillTicksBeforeHiding) {
      action = Action::kHideCursor;
    } else {
      ++still_;
    }
  } else {
    last_ = cursor;
    still_ = 0;
    if (screen_saver && armed_) {
      action = Action::kLeave;
    } else if (!screen_saver) {
      action = Action::kShowCursor;
    }
  }
  armed_ = true;
  return action;
}

int NextPinnedY(int y, QPoint cursor, int bar_height, int first_button_height) {
  const bool in_band = cursor.x() >= 0 && cursor.x() < 32767 && cursor.y() >= 0 && cursor.y() < bar_height;
  if (in_band) return std::min(y + 10, 0);
  return std::max(y - 1, -first_button_height);
}

QPoint PlaceOnScreen(const QRect& frame, const QRect& area) {
  return {KeepOnArea(frame.x(), frame.width(), area.x(), area.width()),
          KeepOnArea(frame.y(), frame.height(), area.y(), area.height())};
}

void CFrameSliderBar::SetFloatingOver(QWidget* frame) {
  if (frame == nullptr) {
    floating_ = false;
    return;
  }
  floating_ = true;
  pinned_ = QPoint(0, 0);
  setParent(frame);
  adjustSize();
  move(pinned_);
  show();
  raise();
}

void CFrameSliderBar::OnPinTimer(QPoint cursor) {
  if (!floating_ || !pinning_) return;
  QWidget* first = widgetForAction(actions().value(0));
  const int first_height = first != nullptr ? first->height() : height();
  const QPoint next(0, NextPinnedY(pinned_.y(), cursor, height(), first_height));
  if (next == pinned_) return;
  pinned_ = next;
  move(pinned_);
}

CFrameSliderBar::CFrameSliderBar(QWidget* parent) : QToolBar(parent) {
  pin_timer_.setInterval(kPinTimerMs);
  connect(&pin_timer_, &QTimer::timeout, this, [this] {
    if (QWidget* frame = parentWidget()) OnPinTimer(frame->mapFromGlobal(QCursor::pos()));
  });
  pin_timer_.start();
  setObjectName(QStringLiteral("toolbar"));
  setMovable(false);
  setIconSize(QSize(16, 15));
  slider_ = new QSlider(Qt::Horizontal);
  slider_->setObjectName(QStringLiteral("frameSlider"));
  slider_->setFixedWidth(kSliderWidth);
  slider_->setRange(0, 0);
  slider_->setToolTip(QStringLiteral("再生位置スライダー"));
  slider_->setStatusTip(PlayerStatusText(ID_FRAME_SLIDER));
  slider_->setAccessibleName(slider_->toolTip());
  // The toolbar's own button for the commands a narrow window cannot show
  // has no text of its own; it is named by what it does.
  if (auto* more = findChild<QToolButton*>(QStringLiteral("qt_toolbar_ext_button"))) {
    more->setToolTip(QStringLiteral("ツール バーの続きを表示"));
    more->setAccessibleName(more->toolTip());
  }
  counter_ = new QLabel(QStringLiteral("0 / 0"));
  counter_->setObjectName(QStringLiteral("frameCounter"));
  counter_->setFixedWidth(kCounterWidth);
  counter_->setAlignment(Qt::AlignVCenter | Qt::AlignLeft);
  counter_->setToolTip(QStringLiteral("フレーム位置"));
  counter_->setStatusTip(PlayerStatusText(ID_FRAME_COUNTER));
  QFont font(QStringLiteral("MS UI Gothic"));
  font.setPointSize(9);
  counter_->setFont(font);
}

CMainFrame::CMainFrame(uint32_t options, QWidget* parent) : QMainWindow(parent), options_(options) {
  setWindowTitle(QStringLiteral("Untitled - Morva SA Flash Player"));
  setWindowIcon(PlayerIcon());
  view_ = new CMorvaSAPlayerView(&doc_, InitialDisplayMode(options_), this);
  setCentralWidget(view_);
  toolbar_ = new CFrameSliderBar(this);
  addToolBar(Qt::TopToolBarArea, toolbar_);
  // Indicators after the message pane: kana, caps, num and scroll lock.
  for (size_t i = 0; i < lock_panes_.size(); ++i) {
    static const char* const kNames[] = {"KANA", "CAP", "NUM", "SCRL"};
    auto* pane = new QLabel(this);
    pane->setObjectName(QString::fromLatin1(kNames[i]));
    pane->setAccessibleName(QString::fromLatin1(kNames[i]));
    pane->setMinimumWidth(pane->fontMetrics().horizontalAdvance(QString::fromLatin1(kNames[i])) + 8);
    pane->setAlignment(Qt::AlignCenter);
    statusBar()->addPermanentWidget(pane);
    lock_panes_[i] = pane;
  }
  lock_keys_ = CreateX11LockKeySource();
  lock_timer_.setInterval(kLockTimerMs);
  connect(&lock_timer_, &QTimer::timeout, this, &CMainFrame::UpdateLockIndicators);
  lock_timer_.start();
  UpdateLockIndicators();
  CreateActions();
  CreateMenus();
  CreatePaneKeys();
  qApp->installEventFilter(new HelpKeyFilter(this));

  view_->SetFrameLink({
      [this] { return reinterpret_cast<QSlider*>(SendPlayerMessage(UWM_PLAYER_GET_FRAME_SLIDER, 0)); },
      [this] { return reinterpret_cast<QLabel*>(SendPlayerMessage(UWM_PLAYER_GET_FRAME_COUNTER, 0)); },
      [this](int id) { OnCommand(id); },
      [this](int id) { PostCommand(id); },
      [this](const QString& path) { OpenDocumentFile(path); },
  });
  // The slider moved by the user sets the frame in every view. Only the
  // user's moves: the program moves it too (a new movie's range, the frame
  // playing), and setting the frame stops the playback.
  connect(toolbar_->slider(), &QAbstractSlider::actionTriggered, this, [this](int) {
    SendPlayerMessage(UWM_PLAYER_SET_FRAME, static_cast<WPARAM>(toolbar_->slider()->sliderPosition()));
  });
  connect(view_->control(), &CShockwaveFlash::FrameChanged, this, [this](int) { UpdateCommandUI(); });

  cursor_timer_.setInterval(kCursorTimerMs);
  connect(&cursor_timer_, &QTimer::timeout, this, [this] { OnCursorTimer(QCursor::pos()); });
  connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
    if (state != Qt::ApplicationActive) OnApplicationDeactivated();
  });

  recent_.ReadList();
  RebuildRecentMenu();
  OnNewDocument();
}

CMainFrame::~CMainFrame() = default;

void CMainFrame::SetLockKeySource(std::unique_ptr<ILockKeySource> source) {
  lock_keys_ = std::move(source);
  UpdateLockIndicators();
}

void CMainFrame::UpdateLockIndicators() {
  const LockKeyState state = lock_keys_ ? lock_keys_->Read() : LockKeyState{};
  const bool on[] = {state.kana, state.caps, state.num, state.scroll};
  for (size_t i = 0; i < lock_panes_.size(); ++i) {
    // A lock that is off leaves its pane empty, keeping its place.
    lock_panes_[i]->setText(on[i] ? lock_panes_[i]->objectName() : QString());
  }
  // Keyboards without a kana lock show no kana pane.
  lock_panes_[0]->setVisible(state.has_kana);
}

QAction* CMainFrame::action(int id) const {
  const auto it = actions_.find(id);
  return it == actions_.end() ? nullptr : it->second;
}

void CMainFrame::CreateActions() {
  struct Def {
    int id;
    const char* text;
    const char* tip;
    QKeySequence key;
    QStyle::StandardPixmap icon;
    bool tool;
  };
  const Def defs[] = {
      {ID_FILE_OPEN, "開く(&O)...", "ファイルを開く", QKeySequence(Qt::CTRL | Qt::Key_O), QStyle::SP_DialogOpenButton, true},
      {ID_MOVIE_PROPERTIES, "Flashムービープロパティー", "Flashムービーのプロパティー", {}, QStyle::SP_FileDialogInfoView, true},
      {ID_MOVIE_REWIND, "REWIND\tCtrl + ↑", "巻き戻し", QKeySequence(Qt::CTRL | Qt::Key_Up), QStyle::SP_MediaSkipBackward, true},
      {ID_MOVIE_BACK_HOLD, "", "前のフレームに移動", {}, QStyle::SP_MediaSeekBackward, true},
      {ID_MOVIE_PLAY, "PLAY\tCtrl + Enter", "再生を開始", QKeySequence(Qt::CTRL | Qt::Key_Return), QStyle::SP_MediaPlay, true},
      {ID_MOVIE_PAUSE, "PAUSE\tCtrl + C", "再生を中断", QKeySequence(Qt::CTRL | Qt::Key_C), QStyle::SP_MediaPause, true},
      {ID_MOVIE_FORWARD_HOLD, "", "次のフレームに移動", {}, QStyle::SP_MediaSeekForward, true},
      {ID_MOVIE_GOTO_END, "GOTO END\tCtrl + ↓", "最後に進む", QKeySequence(Qt::CTRL | Qt::Key_Down), QStyle::SP_MediaSkipForward, true},
      {ID_VIEW_FULLSCREEN, "フルスクリーン", "フルスクリーン表示 (Escキーで解除)", {}, QStyle::SP_TitleBarMaxButton, true},
      {ID_VIEW_LEAVE_FULLSCREEN, "", "フルスクリーンの解除", QKeySequence(Qt::Key_Escape), QStyle::SP_TitleBarNormalButton, true},
      {ID_APP_EXIT, "ｱﾌﾟﾘｹｰｼｮﾝの終了(&X)", "アプリケーションの終了", {}, QStyle::SP_DialogCloseButton, true},
      {ID_APP_ABOUT, "MorvaSAPlayer のﾊﾞｰｼﾞｮﾝ情報(&A)...", "バージョン情報", {}, QStyle::SP_MessageBoxInformation, true},
      {ID_MOVIE_FORWARD, "FORWARD\tCtrl + →", "次のフレームに移動", QKeySequence(Qt::CTRL | Qt::Key_Right), QStyle::SP_CustomBase, false},
      {ID_MOVIE_BACK, "BACK\tCtrl + ←", "前のフレームに移動", QKeySequence(Qt::CTRL | Qt::Key_Left), QStyle::SP_CustomBase, false},
      {ID_MOVIE_FIT, "ウィンドウサイズにあわす", "拡大 / 原寸の切り替え", {}, QStyle::SP_CustomBase, false},
      {ID_MOVIE_HIDE_OUTSIDE, "ステージ外を表示しない", "ステージ外の表示 / 非表示の切り替え", {}, QStyle::SP_CustomBase, false},
      {ID_FILE_PRINT, "プリント", "印刷", QKeySequence(Qt::CTRL | Qt::Key_P), QStyle::SP_CustomBase, false},
      {ID_HELP_FINDER, "トピックの検索", "トピックの検索", {}, QStyle::SP_CustomBase, false},
  };
  for (const Def& d : defs) {
    // The menu shows the key as the text after the tab has it ("Ctrl + Enter"),
    // not in Qt's own form of the shortcut.
    auto* a = new QAction(QString::fromUtf8(d.text), this);
    a->setToolTip(QString::fromUtf8(d.tip));
    a->setStatusTip(PlayerStatusText(d.id));
    if (!d.key.isEmpty()) {
      a->setShortcut(d.key);
      a->setShortcutContext(Qt::WindowShortcut);
    }
    if (d.icon != QStyle::SP_CustomBase) a->setIcon(style()->standardIcon(d.icon));
    const int id = d.id;
    connect(a, &QAction::triggered, this, [this, id] { OnCommand(id); });
    actions_[id] = a;
    addAction(a);  // shortcuts work while the menu bar is hidden
    if (d.tool) {
      if (id == ID_MOVIE_REWIND || id == ID_VIEW_FULLSCREEN || id == ID_APP_ABOUT) toolbar_->addSeparator();
      toolbar_->addAction(a);
      // The button is known by what it shows, its Japanese tooltip, not by
      // the menu's English command name.
      if (QWidget* button = toolbar_->widgetForAction(a)) button->setAccessibleName(a->toolTip());
    }
  }
  // The previous and next frame buttons repeat every 200 ms while held.
  for (int id : {ID_MOVIE_BACK_HOLD, ID_MOVIE_FORWARD_HOLD}) {
    if (auto* button = qobject_cast<QToolButton*>(toolbar_->widgetForAction(actions_[id]))) {
      button->setAutoRepeat(true);
      button->setAutoRepeatDelay(200);
      button->setAutoRepeatInterval(200);
    }
  }
  toolbar_->addWidget(toolbar_->slider());
  toolbar_->addWidget(toolbar_->counter());
  // The exit button shows only in a command-line show.
  actions_[ID_APP_EXIT]->setVisible(false);
  // Esc leaves full screen even while the leave button is hidden (a hidden
  // action takes no keys), so the key moves to an action of its own.
  leave_key_ = new QAction(this);
  leave_key_->setShortcut(actions_[ID_VIEW_LEAVE_FULLSCREEN]->shortcut());
  actions_[ID_VIEW_LEAVE_FULLSCREEN]->setShortcut(QKeySequence());
  leave_key_->setShortcutContext(Qt::WindowShortcut);
  connect(leave_key_, &QAction::triggered, this, [this] { OnCommand(ID_VIEW_LEAVE_FULLSCREEN); });
  addAction(leave_key_);
}

void CMainFrame::CreateMenus() {
  QMenu* file = menuBar()->addMenu(QStringLiteral("ﾌｧｲﾙ(&F)"));
  file->addAction(actions_[ID_FILE_OPEN]);
  file->addAction(actions_[ID_FILE_PRINT]);
  file->addSeparator();
  // The recent files stand in the file menu itself, numbered; a greyed
  // placeholder holds their place while the list is empty.
  for (size_t i = 0; i < recent_actions_.size(); ++i) {
    QAction* a = file->addAction(QString());
    a->setStatusTip(PlayerStatusText(ID_FILE_MRU_FIRST));
    connect(a, &QAction::triggered, this, [this, i] { OpenRecentFile(i); });
    recent_actions_[i] = a;
  }
  recent_placeholder_ = file->addAction(QStringLiteral("最近使ったファイル"));
  recent_placeholder_->setEnabled(false);
  recent_placeholder_->setStatusTip(PlayerStatusText(ID_FILE_MRU_FIRST));
  file->addSeparator();
  auto* exit_item = file->addAction(QStringLiteral("ｱﾌﾟﾘｹｰｼｮﾝの終了(&X)"));
  exit_item->setStatusTip(PlayerStatusText(ID_APP_EXIT));
  connect(exit_item, &QAction::triggered, this, [this] { OnCommand(ID_APP_EXIT); });
  QMenu* view = menuBar()->addMenu(QStringLiteral("表示(&V)"));
  view->addAction(actions_[ID_VIEW_FULLSCREEN]);
  view->addAction(actions_[ID_MOVIE_PROPERTIES]);
  view->addSeparator();
  QAction* bar = toolbar_->toggleViewAction();
  bar->setText(QStringLiteral("ﾂｰﾙ ﾊﾞｰ(&T)"));
  bar->setStatusTip(PlayerStatusText(ID_VIEW_TOOLBAR));
  view->addAction(bar);
  QAction* status = view->addAction(QStringLiteral("ｽﾃｰﾀｽ ﾊﾞｰ(&S)"));
  status->setCheckable(true);
  status->setChecked(true);
  status->setStatusTip(PlayerStatusText(ID_VIEW_STATUS_BAR));
  connect(status, &QAction::toggled, statusBar(), &QStatusBar::setVisible);
  QMenu* movie = menuBar()->addMenu(QStringLiteral("ムービー(&M)"));
  for (int id : {ID_MOVIE_PAUSE, ID_MOVIE_PLAY, ID_MOVIE_REWIND, ID_MOVIE_FORWARD, ID_MOVIE_BACK, ID_MOVIE_GOTO_END}) {
    movie->addAction(actions_[id]);
  }
  movie->addSeparator();
  movie->addAction(actions_[ID_MOVIE_FIT]);
  movie->addAction(actions_[ID_MOVIE_HIDE_OUTSIDE]);
  QMenu* help = menuBar()->addMenu(QStringLiteral("ﾍﾙﾌﾟ(&H)"));
  help->addAction(actions_[ID_HELP_FINDER]);
  auto* about_item = help->addAction(QStringLiteral("MorvaSAPlayer のﾊﾞｰｼﾞｮﾝ情報(&A)..."));
  about_item->setStatusTip(PlayerStatusText(ID_APP_ABOUT));
  connect(about_item, &QAction::triggered, this, [this] { OnCommand(ID_APP_ABOUT); });
  for (QMenu* m : {file, view, movie, help}) {
    connect(m, &QMenu::aboutToShow, this, &CMainFrame::UpdateCommandUI);
  }
}

void CMainFrame::CreatePaneKeys() {
  // F6 and Shift+F6 move the keyboard between the frame's panes: the movie
  // and the frame slider.
  const std::pair<QKeySequence, int> keys[] = {{QKeySequence(Qt::Key_F6), 1},
                                               {QKeySequence(Qt::SHIFT | Qt::Key_F6), -1}};
  for (const auto& [key, step] : keys) {
    auto* a = new QAction(this);
    a->setShortcut(key);
    a->setShortcutContext(Qt::WindowShortcut);
    connect(a, &QAction::triggered, this, [this, step = step] { FocusPane(step); });
    addAction(a);
  }
}

void CMainFrame::FocusPane(int step) {
  std::vector<QWidget*> panes;
  for (QWidget* w : {static_cast<QWidget*>(view_), static_cast<QWidget*>(toolbar_->slider())}) {
    if (w->isVisibleTo(this)) panes.push_back(w);
  }
  if (panes.empty()) return;
  const QWidget* focus = QApplication::focusWidget();
  int at = -1;
  for (size_t i = 0; i < panes.size(); ++i) {
    if (focus != nullptr && (focus == panes[i] || panes[i]->isAncestorOf(focus))) at = static_cast<int>(i);
  }
  const int n = static_cast<int>(panes.size());
  const int next = at < 0 ? (step > 0 ? 0 : n - 1) : ((at + step) % n + n) % n;
  panes[static_cast<size_t>(next)]->setFocus(step > 0 ? Qt::TabFocusReason : Qt::BacktabFocusReason);
}

void CMainFrame::RebuildRecentMenu() {
  for (size_t i = 0; i < recent_actions_.size(); ++i) {
    QAction* a = recent_actions_[i];
    if (i < recent_.size()) {
      // '&' in a path would become a mnemonic; doubled it shows as itself.
      QString path = QString::fromStdString(recent_[i]);
      path.replace(QLatin1Char('&'), QStringLiteral("&&"));
      a->setText(QStringLiteral("&%1 %2").arg(i + 1).arg(path));
      a->setVisible(true);
    } else {
      a->setVisible(false);
    }
  }
  recent_placeholder_->setVisible(recent_.size() == 0);
}

void CMainFrame::OnNewDocument() {
  doc_.OnNewDocument();
  setWindowTitle(QStringLiteral("Untitled - Morva SA Flash Player"));
  view_->OnInitialUpdate();
  UpdateCommandUI();
}

bool CMainFrame::OpenDocumentFile(const QString& path) {
  using OpenResult = CMorvaSAPlayerDoc::OpenResult;
  OpenResult result = doc_.OnOpenDocument(path);
  // What the engine said when it refused the movie: its size, the memory it
  // needs, or (the same text as the header's) its format.
  std::string refusal;
  if (result == OpenResult::kOpened) {
    // A header that reads may still front a body the engine refuses
    // (truncated, bad compressed data, a wrong length): that is the same
    // failure, not an empty movie.
    view_->OnInitialUpdate();
    if (view_->control()->engine().movie() == nullptr) {
      refusal = view_->control()->engine().error();
      doc_.OnNewDocument();
      result = OpenResult::kBadFormat;
    }
  }
  if (result != OpenResult::kOpened) {
    // The window shows the empty document behind the message, not the
    // half-read movie ("0 / -1").
    view_->OnInitialUpdate();
    UpdateCommandUI();
    // A file that is not there (or cannot be read) is named, so that the
    // user sees which one; only a file that opens is judged by its format.
    const QString where = QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
    ReportError(result == OpenResult::kCannotOpen
                    ? where + QLatin1Char('\n') + QString::fromUtf8(kMsgOpenFailed)
                    : QString::fromUtf8(refusal.empty() ? CMorvaSAPlayerDoc::kInvalidFormatText : refusal.c_str()));
    return false;
  }
  recent_.Add(doc_.GetPathName().toStdString());
  recent_.WriteList();
  RebuildRecentMenu();
  setWindowTitle(doc_.GetTitle() + QStringLiteral(" - Morva SA Flash Player"));
  UpdateCommandUI();
  return true;
}

void CMainFrame::OpenRecentFile(size_t index) {
  if (index >= recent_.size()) return;
  const std::string path = recent_[index];
  if (OpenDocumentFile(QString::fromStdString(path))) return;
  // An entry that no longer opens is taken off the list.
  for (size_t i = 0; i < recent_.size(); ++i) {
    if (recent_[i] == path) {
      recent_.Remove(i);
      break;
    }
  }
  recent_.WriteList();
  RebuildRecentMenu();
}

void CMainFrame::ReportError(const QString& text) {
  if (report_error_) {
    report_error_(text);
  } else {
    QMessageBox::warning(this, QString::fromUtf8(kAppTitle), text);
  }
}

void CMainFrame::OnCommand(int id) {
  if (view_->OnCommand(id)) {
    UpdateCommandUI();
    return;
  }
  switch (id) {
    case ID_FILE_OPEN: OpenWithDialog(); break;
    case ID_MOVIE_PROPERTIES:
      if (doc_.IsLoaded()) ShowProperties();
      break;
    case ID_VIEW_FULLSCREEN:
      if (doc_.IsLoaded()) EnterFullScreen();
      break;
    case ID_VIEW_LEAVE_FULLSCREEN: LeaveFullScreen(); break;
    case ID_VIEW_TOGGLE_FULLSCREEN:
      if (full_screen_) {
        PostCommand(ID_VIEW_LEAVE_FULLSCREEN);
      } else if (doc_.IsLoaded()) {
        EnterFullScreen();
      }
      break;
    case ID_APP_EXIT: close(); break;
    case ID_APP_ABOUT: ShowAbout(); break;
    case ID_HELP_FINDER: ShowHelp(0); break;
    default: break;
  }
  UpdateCommandUI();
}

void CMainFrame::PostCommand(int id) {
  QMetaObject::invokeMethod(this, [this, id] { OnCommand(id); }, Qt::QueuedConnection);
}

LRESULT CMainFrame::SendPlayerMessage(uint32_t message, WPARAM wparam) {
  switch (message) {
    case UWM_PLAYER_START_FULLSCREEN:
      command_line_show_ = true;
      screen_saver_ = wparam != 0;
      if (!screen_saver_) toolbar_->SetPinning(true);
      EnterFullScreen();
      return 1;
    case UWM_PLAYER_GET_FRAME_SLIDER: return reinterpret_cast<LRESULT>(toolbar_->slider());
    case UWM_PLAYER_GET_FRAME_COUNTER: return reinterpret_cast<LRESULT>(toolbar_->counter());
    case UWM_PLAYER_SET_FRAME:
      if (!doc_.IsLoaded()) return 0;
      return view_->OnSetFrame(static_cast<long>(wparam));
    default: return 0;
  }
}

void CMainFrame::UpdateCommandUI() {
  const bool loaded = doc_.IsLoaded();
  for (auto& [id, a] : actions_) {
    if (std::optional<bool> enabled = view_->IsCommandEnabled(id)) a->setEnabled(*enabled);
  }
  actions_[ID_MOVIE_FIT]->setText(view_->CommandText(ID_MOVIE_FIT));
  actions_[ID_MOVIE_HIDE_OUTSIDE]->setText(view_->CommandText(ID_MOVIE_HIDE_OUTSIDE));
  actions_[ID_MOVIE_PROPERTIES]->setEnabled(loaded);
  actions_[ID_VIEW_FULLSCREEN]->setEnabled(loaded && !full_screen_);
  actions_[ID_VIEW_FULLSCREEN]->setVisible(!(loaded && full_screen_));
  QAction* leave = actions_[ID_VIEW_LEAVE_FULLSCREEN];
  if (!loaded) {
    leave->setEnabled(false);
    leave->setVisible(full_screen_);
  } else if (command_line_show_ && !screen_saver_) {
    leave->setEnabled(true);
    leave->setVisible(false);
    actions_[ID_APP_EXIT]->setVisible(true);
  } else {
    leave->setEnabled(full_screen_);
    leave->setVisible(full_screen_);
  }
  leave_key_->setEnabled(loaded && (full_screen_ || command_line_show_));
  view_->UpdateFrameIndicators();
}

void CMainFrame::EnterFullScreen() {
  if (full_screen_) return;
  full_screen_ = true;
  if (command_line_show_ && screen_saver_) {
    // Out of sight, so that the first real movement can end the show.
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
      QCursor::setPos(screen, screen->geometry().right() + 1, 0);
    }
  }
  // The place and size to come back to; the window manager forgets them
  // while the window is topmost and full screen.
  normal_geometry_ = saveGeometry();
  status_bar_shown_ = statusBar()->isVisible();
  statusBar()->hide();
  tool_bar_shown_ = toolbar_->isVisible();
  if (!command_line_show_ && !screen_saver_) toolbar_->SetPinning(true);
  if (command_line_show_ && screen_saver_) {
    toolbar_->hide();
  } else {
    // The bar floats over the picture at the top of the screen.
    removeToolBar(toolbar_);
    toolbar_->SetFloatingOver(this);
  }
  menuBar()->hide();
  setWindowFlag(Qt::WindowStaysOnTopHint, true);
  showFullScreen();
  cursor_watch_.Reset();
  cursor_timer_.start();
  view_->setCursor(Qt::BlankCursor);
  raise();
  activateWindow();
  UpdateCommandUI();
  emit FullScreenChanged(true);
}

void CMainFrame::LeaveFullScreen() {
  if (command_line_show_) {
    // A show started full screen from the command line ends the program.
    // Closing a window that is already hidden does not end the event loop,
    // so the program is told to end as well.
    cursor_timer_.stop();
    hide();
    close();
    QCoreApplication::quit();
    return;
  }
  if (!full_screen_) return;
  cursor_timer_.stop();
  cursor_watch_.Reset();
  view_->unsetCursor();
  menuBar()->show();
  if (status_bar_shown_) statusBar()->show();
  if (!command_line_show_ && !screen_saver_) toolbar_->SetPinning(false);
  if (toolbar_->is_floating()) {
    toolbar_->SetFloatingOver(nullptr);
    addToolBar(Qt::TopToolBarArea, toolbar_);
  }
  toolbar_->setVisible(tool_bar_shown_);
  setWindowFlag(Qt::WindowStaysOnTopHint, false);
  showNormal();
  restoreGeometry(normal_geometry_);
  raise();
  full_screen_ = false;
  UpdateCommandUI();
  emit FullScreenChanged(false);
}

void CMainFrame::OnApplicationDeactivated() {
  if (!full_screen_) return;
  if (command_line_show_ && screen_saver_) return;
  PostCommand(ID_VIEW_LEAVE_FULLSCREEN);
}

void CMainFrame::OnCursorTimer(QPoint cursor) {
  if (!full_screen_) {
    cursor_timer_.stop();
    cursor_watch_.Reset();
    return;
  }
  if (!isFullScreen() && isVisible()) {
    cursor_watch_.Reset();
    OnCommand(ID_VIEW_LEAVE_FULLSCREEN);
    return;
  }
  switch (cursor_watch_.Tick(cursor, command_line_show_ && screen_saver_)) {
    case CursorWatch::Action::kHideCursor: view_->setCursor(Qt::BlankCursor); break;
    case CursorWatch::Action::kShowCursor: view_->unsetCursor(); break;
    case CursorWatch::Action::kLeave: OnCommand(ID_VIEW_LEAVE_FULLSCREEN); break;
    case CursorWatch::Action::kNone: break;
  }
}

void CMainFrame::MoveOntoScreen() {
  const QRect frame = frameGeometry();
  const QScreen* screen = QGuiApplication::screenAt(frame.center());
  if (screen == nullptr) screen = this->screen();
  if (screen == nullptr) return;
  const QPoint place = PlaceOnScreen(frame, screen->availableGeometry());
  if (place != frame.topLeft()) move(place);
}

void CMainFrame::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  // The frame (caption and borders) is known, and the window manager has
  // placed the window, once the window is first exposed.
  if (!placed_on_screen_ && windowHandle() != nullptr) windowHandle()->installEventFilter(this);
}

bool CMainFrame::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Expose && watched == windowHandle() && !placed_on_screen_ &&
      windowHandle()->isExposed() && windowState() == Qt::WindowNoState) {
    placed_on_screen_ = true;
    windowHandle()->removeEventFilter(this);
    MoveOntoScreen();
  }
  return QMainWindow::eventFilter(watched, event);
}

void CMainFrame::closeEvent(QCloseEvent* event) {
  cursor_timer_.stop();
  view_->control()->Stop();
  event->accept();
}

void CMainFrame::OpenWithDialog() {
  const QString path = QFileDialog::getOpenFileName(this, QString(), QString(),
                                                    QStringLiteral("Macromedia Flash (SWF) (*.swf *.SWF)"));
  if (!path.isEmpty()) OpenDocumentFile(path);
}

void CMainFrame::ShowAbout() {
  if (QWidget* grabber = QWidget::mouseGrabber()) grabber->releaseMouse();
  CAboutDlg box(this);
  box.exec();
}

void CMainFrame::ShowProperties() {
  const SwfHeaderInfo& h = doc_.header();
  QDialog dialog(this);
  dialog.setWindowTitle(QStringLiteral("Flashムービープロパティー"));
  auto* form = new QFormLayout;
  // A read-only field named by its label; `unit` follows it on its row. The
  // fields only show the header, so they look and act as the other
  // information boxes do: on the face colour, and passed over by Tab.
  auto edit_for = [](const QString& name, const QString& value) {
    auto* edit = new QLineEdit(value);
    SetReadOnlyLook(edit);
    edit->setAccessibleName(name);
    return edit;
  };
  auto field = [&](const QString& label, const QString& value, const QString& unit = QString()) {
    if (unit.isEmpty()) {
      form->addRow(label, edit_for(label, value));
      return;
    }
    auto* row = new QHBoxLayout;
    row->addWidget(edit_for(label, value), 1);
    row->addWidget(new QLabel(unit));
    form->addRow(label, row);
  };
  const int width = h.right - h.left, height = h.bottom - h.top;
  auto or_dashes = [](long long v) { return v == 0 ? QStringLiteral("---") : QString::number(v); };
  field(QStringLiteral("ファイル名"), doc_.GetTitle());
  field(QStringLiteral("SWFバージョン"), QString::number(h.version));
  field(QStringLiteral("圧縮"), doc_.IsCompressed() ? QStringLiteral("ZLib") : QStringLiteral("None"));
  field(QStringLiteral("ファイルサイズ"), QString::number(h.file_length), QStringLiteral("(bytes)"));
  {
    // Width and height are two fields, "×" between them.
    auto* row = new QHBoxLayout;
    row->addWidget(edit_for(QStringLiteral("ステージサイズ 幅"), or_dashes(width)), 1);
    row->addWidget(new QLabel(QStringLiteral("×")));
    row->addWidget(edit_for(QStringLiteral("ステージサイズ 高さ"), or_dashes(height)), 1);
    row->addWidget(new QLabel(QStringLiteral("(twips)")));
    form->addRow(QStringLiteral("ステージサイズ"), row);
  }
  field(QStringLiteral("フレームレート"), FormatFrameRate(h.frame_rate), QStringLiteral("(fps)"));
  field(QStringLiteral("フレームカウント"), or_dashes(h.frame_count));
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok);
  connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  auto* layout = new QVBoxLayout(&dialog);
  layout->addLayout(form);
  layout->addWidget(buttons);
  dialog.exec();
}

void CMainFrame::ShowHelp(int topic) {
  const std::string folder = help_folder_.isEmpty() ? ExecutableFolder() : help_folder_.toStdString();
  const std::string file = FindHelpFileIn(folder, "MorvaQS", "MorvaQS-help");
  if (file.empty()) {
    ReportError(QStringLiteral("ヘルプファイル \"MorvaQS.chm\" が見つかりません。"));
    return;
  }
  QUrl url = QUrl::fromLocalFile(QString::fromStdString(file));
  if (topic != 0 && file.ends_with(".html")) url.setFragment(QStringLiteral("topic%1").arg(topic));
  // The browser answers later; the window may have closed by then.
  const QPointer<CMainFrame> guard(this);
  DesktopOpener().Open(url.toString().toStdString(), [guard, file] {
    if (guard) {
      guard->ReportError(
          QString::fromUtf8(kMsgCannotShowHelp).replace(QStringLiteral("%s"), QString::fromStdString(file)));
    }
  });
}

}  // namespace morva::player
