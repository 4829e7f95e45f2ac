// The main frame's panels: six docks that float or dock, each created here
// with its caption. A panel's window is made in CreatePanels, one block per
// panel.
#include <QAbstractButton>
#include <QAction>
#include <QDockWidget>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPointer>
#include <QScreen>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTimer>
#include <QVBoxLayout>

#include "editors/builders/builder_factory.h"
#include "editors/wizard/mascot_image_wizard.h"
#include "model/movie.h"
#include "platform/geometry.h"
#include "platform/paths.h"
#include "platform/profile.h"
#include "ui/controls/help_context.h"
#include "ui/frame/command_ids.h"
#include "ui/frame/editor_services.h"
#include "ui/frame/main_frame.h"
#include "ui/frame/mascot_jorin_app.h"
#include "ui/panels/character_library_bar.h"
#include "ui/panels/motion_library_bar.h"
#include "ui/panels/movie_scene_bar.h"
#include "ui/panels/shape_library_bar.h"
#include "ui/timeline/movie_timeline_bar.h"
#include "ui/timeline/movie_timeline_wnd.h"
#include "widgets/frame_on_screen.h"

namespace morva {

namespace {

struct PanelInfo {
  PanelId id;
  const char* object_name;
  const char* caption;
  Qt::DockWidgetArea area;
  uint help_context;         // F1 in the panel
  const char* help_keyword;  // the topic's title, for topics the help also finds by it
};

constexpr PanelInfo kPanels[kPanelCount] = {
    {PanelId::CharacterLibrary, "CharacterLibraryPanel", "キャラクターライブラリー", Qt::RightDockWidgetArea, 30, ""},
    {PanelId::Scene, "ScenePanel", "ムービーシーン", Qt::RightDockWidgetArea, 164, ""},
    {PanelId::MotionLibrary, "MotionLibraryPanel", "マスコットモーションライブラリー", Qt::RightDockWidgetArea, 154,
     ""},
    {PanelId::MovieTimeline, "MovieTimelinePanel", "ムービータイムライン", Qt::BottomDockWidgetArea, 42, ""},
    {PanelId::ShapeLibrary, "ShapeLibraryPanel", "シェープライブラリー", Qt::LeftDockWidgetArea, 172, ""},
    {PanelId::ButtonTimeline, "ButtonTimelinePanel", "ボタン", Qt::BottomDockWidgetArea, 132,
     "ボタン編集用タイムライン"},
};

// Status texts stop at the window they were shown in, and a floating panel
// is a window: this takes them from the panels to the frame's status bar.
class StatusTipRelay : public QObject {
 public:
  explicit StatusTipRelay(QMainWindow* frame) : QObject(frame), frame_(frame) {}

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() != QEvent::StatusTip) return false;
    frame_->statusBar()->showMessage(static_cast<QStatusTipEvent*>(event)->tip());
    return true;
  }

 private:
  QMainWindow* frame_;
};

}  // namespace

// Docked panels keep the size the layout or the user gave them: shrinking
// the frame squeezes them (the centre cannot give more), and growing it
// again would hand all the room to the centre, leaving the timeline a ruler
// with no rows. After every resize of the frame each docked panel smaller
// than its kept size asks for it back; sizes the user sets by dragging a
// separator (the frame's size unchanged) become the kept ones.
class DockSizeKeeper : public QObject {
 public:
  explicit DockSizeKeeper(QMainWindow* frame) : QObject(frame), frame_(frame) { frame->installEventFilter(this); }

  void Watch(QDockWidget* dock) {
    docks_.push_back({dock, QSize()});
    dock->installEventFilter(this);
  }
  // A new arrangement: its sizes are kept once it has been laid out.
  void Forget() {
    for (Kept& k : docks_) k.size = QSize();
    QTimer::singleShot(0, this, [this] { KeepUnknownSizes(); });
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::Resize) return false;
    if (watched == frame_) {
      // The frame lays its docks out after this filter; the kept sizes are
      // asked for once that is done, and the docks' resizes until then are
      // the frame's doing.
      ++frame_resizing_;
      QTimer::singleShot(0, this, [this] { RestoreSizes(); });
      return false;
    }
    // The frame lays its docks out for a new size before it reports that
    // size; a dock resized while the frame is not at the size it settled
    // at is the frame's doing too.
    if (frame_resizing_ == 0 && frame_->size() == settled_size_) {
      for (Kept& k : docks_) {
        if (k.dock == watched && Docked(k.dock)) k.size = k.dock->size();
      }
    }
    return false;
  }

 private:
  struct Kept {
    QPointer<QDockWidget> dock;
    QSize size;
  };

  bool Docked(const QDockWidget* dock) const {
    return dock != nullptr && dock->isVisible() && !dock->isFloating() &&
           frame_->dockWidgetArea(const_cast<QDockWidget*>(dock)) != Qt::NoDockWidgetArea;
  }

  void RestoreSizes() {
    // Panels laid out for the first time keep the size they got.
    for (Kept& k : docks_) {
      if (!k.size.isValid() && Docked(k.dock)) k.size = k.dock->size();
    }
    AskForKeptSizes(kRetries);
  }

  // Asks for the kept sizes; a layout still on its way may undo the request,
  // so a panel still short when it has run is asked for again.
  void AskForKeptSizes(int retries) {
    bool asked = false;
    for (Qt::DockWidgetArea area :
         {Qt::LeftDockWidgetArea, Qt::RightDockWidgetArea, Qt::TopDockWidgetArea, Qt::BottomDockWidgetArea}) {
      const bool side = area == Qt::LeftDockWidgetArea || area == Qt::RightDockWidgetArea;
      QList<QDockWidget*> docks;
      QList<int> across;  // width of a side panel, height of a top or bottom one
      QList<int> along;   // the heights of the panels stacked at a side
      bool short_across = false;
      bool short_along = false;
      for (const Kept& k : docks_) {
        if (!Docked(k.dock) || frame_->dockWidgetArea(k.dock) != area || !k.size.isValid()) continue;
        const QSize now = k.dock->size();
        docks << k.dock;
        across << (side ? k.size.width() : k.size.height());
        along << k.size.height();
        short_across = short_across || (side ? now.width() < k.size.width() : now.height() < k.size.height());
        short_along = short_along || (side && now.height() < k.size.height());
      }
      if (short_across) frame_->resizeDocks(docks, across, side ? Qt::Horizontal : Qt::Vertical);
      if (short_along && docks.size() > 1) frame_->resizeDocks(docks, along, Qt::Vertical);
      asked = asked || short_across || (short_along && docks.size() > 1);
    }
    // The sizes asked for are laid out by a request queued behind this one.
    QTimer::singleShot(0, this, [this, asked, retries] {
      if (asked && retries > 0) {
        AskForKeptSizes(retries - 1);
        return;
      }
      if (frame_resizing_ > 0) --frame_resizing_;
      if (frame_resizing_ == 0) settled_size_ = frame_->size();
      KeepUnknownSizes();
    });
  }

  void KeepUnknownSizes() {
    if (frame_resizing_ > 0) return;
    for (Kept& k : docks_) {
      if (!k.size.isValid() && Docked(k.dock)) k.size = k.dock->size();
    }
  }

  static constexpr int kRetries = 3;
  QMainWindow* frame_;
  std::vector<Kept> docks_;
  int frame_resizing_ = 0;
  QSize settled_size_;
};

namespace {

// An empty panel body carrying its caption for assistive tools.
QWidget* EmptyShell(const QString& caption) {
  auto* shell = new QWidget;
  shell->setAccessibleName(caption);
  shell->setMinimumSize(120, 60);
  return shell;
}

}  // namespace

void CMainFrame::CreateDocks() {
  auto* status_relay = new StatusTipRelay(this);
  dock_sizes_ = new DockSizeKeeper(this);
  setDockOptions(QMainWindow::AnimatedDocks | QMainWindow::AllowNestedDocks | QMainWindow::AllowTabbedDocks);
  for (const PanelInfo& info : kPanels) {
    const QString caption = QString::fromUtf8(info.caption);
    auto* dock = new QDockWidget(caption, this);
    dock->setObjectName(QString::fromUtf8(info.object_name));
    dock->setAccessibleName(caption);
    dock->setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable |
                      QDockWidget::DockWidgetClosable);
    dock->setWidget(EmptyShell(caption));
    addDockWidget(info.area, dock);
    docks_[static_cast<size_t>(info.id)] = dock;
    connect(dock, &QDockWidget::visibilityChanged, this, [this] { UpdatePanelChecks(); });
    SetHelpContext(dock, info.help_context, QString::fromUtf8(info.help_keyword));
    dock->installEventFilter(status_relay);
    dock_sizes_->Watch(dock);
  }
  // The two timeline panels take turns at one place.
  tabifyDockWidget(PanelDock(PanelId::MovieTimeline), PanelDock(PanelId::ButtonTimeline));
}

void CMainFrame::SetPanelWidget(PanelId id, QWidget* widget) {
  QDockWidget* dock = PanelDock(id);
  if (dock == nullptr || widget == nullptr) return;
  QWidget* old = dock->widget();
  if (widget->accessibleName().isEmpty()) widget->setAccessibleName(dock->windowTitle());
  dock->setWidget(widget);
  if (old != nullptr && old != widget) old->deleteLater();
}

void CMainFrame::CreatePanels() {
  // ---- Motion library.
  {
    auto* bar = new CMotionLibraryBar;
    motion_library_bar_ = bar;
    bar->SetModifiedCallback([this] { SetDocumentModified(); });
    SetPanelWidget(PanelId::MotionLibrary, bar);
    bar->SetLibraries(&m_pMovie->motion_library(), &m_pMovie->character_library());
    bar->SetImportHandler([this] { OnCommand(ID_IMPORT_MOTIONS); });
    bar->InitBar();
    // New poses, motions and layered motions, and edits of them, open the builders.
    for (int32_t type : {1, 2, 3}) {
      RegisterBuilderFactory(type,
                             [type](MsgHandle parent, int mode) { return CreateMascotBuilder(type, parent, mode); });
    }
  }

  // ---- Character library: its own commands, and the file menu's reading
  // of pictures, sounds and packages runs through it.
  {
    auto* bar = new CCharacterLibraryBar;
    character_library_bar_ = bar;
    bar->SetMovieSource([this] { return m_pMovie.get(); });
    bar->SetModifiedCallback([this] { SetDocumentModified(); });
    SetPanelWidget(PanelId::CharacterLibrary, bar);
    SetPanelTarget(PanelId::CharacterLibrary, bar->handle());
    for (uint32_t id : {ID_LOAD_IMAGE, ID_LOAD_SOUND, ID_LOAD_QAS}) {
      SetCommandHandler(
          id, [bar, id] { bar->OnCommand(id); }, [bar, id] { return bar->IsCommandEnabled(id); });
    }
    // A mascot made from one photo: the file menu's import and the panel's "add mascot".
    auto addMascot = [this] {
      const int32_t id = RunAddMascotCommand(m_pMovie->character_library(), this, [this] { SetDocumentModified(); });
      if (character_library_bar_ == nullptr) return;
      // After 完了 the new mascot's row is the one selected.
      if (id != 0) {
        character_library_bar_->ShowAddedCharacter(id);
      } else {
        character_library_bar_->RefreshList();
      }
    };
    SetCommandHandler(ID_LOAD_MASCOT, addMascot);
    bar->SetCommandHandler(ID_LOAD_MASCOT, addMascot);
    bar->SetCommandHandler(ID_IMPORT_CHARACTERS, [this] { OnCommand(ID_IMPORT_CHARACTERS); });
    bar->SetCommandHandler(kCmdCharAddShape, [this] {
      QDockWidget* dock = PanelDock(PanelId::ShapeLibrary);
      dock->show();
      dock->raise();
      UpdatePanelChecks();
    });
    bar->SetCommandHandler(kCmdCharAdjustPose, [this, bar] { AdjustInitialPose(bar->SelectedId()); });
    for (uint32_t id : {kCmdCharPreviewButton, kCmdCharPreviewSprite}) {
      bar->SetCommandHandler(id, [this, bar] { PreviewLibraryCharacter(bar->SelectedId()); });
    }
    bar->RefreshList();
  }

  // ---- Scenes.
  {
    auto* bar = new CMovieSceneBar;
    scene_bar_ = bar;
    bar->SetMovie(m_pMovie.get());
    bar->SetModifiedCallback([this] { SetDocumentModified(); });
    // The preview (32880) is on no menu of the frame, so the panel asks the
    // frame's enabling rule rather than a menu action.
    bar->SetCommandRunner([this](uint32_t id) { OnCommand(id); }, [this](uint32_t id) { return IsCommandEnabled(id); });
    SetPanelWidget(PanelId::Scene, bar);
    bar->InitBar();
  }

  // ---- Movie and button timelines: each follows the edit target it is given.
  for (PanelId id : {PanelId::MovieTimeline, PanelId::ButtonTimeline}) {
    CMovieTimelineBar* bar = id == PanelId::MovieTimeline ? new CMovieTimelineBar : new CButtonTimelineBar;
    bar->window()->SetModifiedCallback([this] { SetDocumentModified(); });
    SetPanelWidget(id, bar);
    SetPanelTarget(id, bar->handle());
    SetTimelineBinder(id, [bar](CTimeline* t) { bar->SetTimeline(t); });
  }

  // ---- Shape library: its window reads the shape store, which may first
  // have to be made, so that waits until the panel is first shown.
  {
    auto* bar = new CShapeLibraryBar;
    shape_library_bar_ = bar;
    SetPanelWidget(PanelId::ShapeLibrary, bar);
    QDockWidget* dock = PanelDock(PanelId::ShapeLibrary);
    connect(dock, &QDockWidget::visibilityChanged, this, [this](bool visible) {
      if (!visible || shape_library_ready_ || shape_library_bar_ == nullptr) return;
      shape_library_ready_ = true;
      shape_library_bar_->InitBar();
    });
  }

  // The panels' buttons carry out their commands themselves; once one is
  // done the status bar is back at its idle text, as after the frame's own.
  for (const PanelInfo& info : kPanels) {
    for (QAbstractButton* button : PanelDock(info.id)->widget()->findChildren<QAbstractButton*>()) {
      connect(button, &QAbstractButton::clicked, this, [this] { ShowIdleStatusText(); });
    }
  }
}

void CMainFrame::BindPanelsToMovie() {
  // Each panel is filled once here.
  if (motion_library_bar_ != nullptr) {
    motion_library_bar_->SetLibraries(&m_pMovie->motion_library(), &m_pMovie->character_library());
    // Its new-document answer empties the mascot box and fills the list.
    MessageCore::Instance().Send(motion_library_bar_->handle(), UWM_NEW_DOCUMENT, 0, 0);
    motion_library_bar_->RefreshMascotImageList();
  }
  if (scene_bar_ != nullptr) {
    scene_bar_->SetMovie(m_pMovie.get());
    scene_bar_->FillList();
  }
  if (character_library_bar_ != nullptr) character_library_bar_->RefreshList();
  // The timeline panels take the edit target when it is theirs and let go
  // of the old timelines otherwise.
  for (PanelId id : {PanelId::MovieTimeline, PanelId::ButtonTimeline}) SendToPanel(id, UWM_NEW_DOCUMENT, 0, 0);
}

void CMainFrame::ApplyDefaultLayout(bool keep_shape_library) {
  for (const PanelInfo& info : kPanels) {
    if (keep_shape_library && info.id == PanelId::ShapeLibrary) continue;
    QDockWidget* dock = PanelDock(info.id);
    dock->setFloating(false);
    addDockWidget(info.area, dock);
  }
  tabifyDockWidget(PanelDock(PanelId::MovieTimeline), PanelDock(PanelId::ButtonTimeline));
  // The libraries and the scenes share the right side; the timeline of the
  // edit target runs along the bottom.
  resizeDocks({PanelDock(PanelId::CharacterLibrary), PanelDock(PanelId::Scene), PanelDock(PanelId::MotionLibrary)},
              {240, 100, 240}, Qt::Vertical);
  resizeDocks({PanelDock(PanelId::CharacterLibrary)}, {250}, Qt::Horizontal);
  resizeDocks({PanelDock(PanelId::MovieTimeline)}, {160}, Qt::Vertical);
  for (PanelId id : {PanelId::CharacterLibrary, PanelId::Scene, PanelId::MotionLibrary}) PanelDock(id)->show();
  if (!keep_shape_library) PanelDock(PanelId::ShapeLibrary)->hide();
  const bool button =
      GetCurrentEditTarget() != nullptr && GetCurrentEditTarget()->GetOwnerKind() == CTimeline::kOwnerButton;
  PanelDock(button ? PanelId::MovieTimeline : PanelId::ButtonTimeline)->hide();
  PanelDock(button ? PanelId::ButtonTimeline : PanelId::MovieTimeline)->show();
  dock_sizes_->Forget();
}

void CMainFrame::BringShapeLibraryOntoDesktop() {
  // The shape panel keeps its place through a layout reset; only a floating
  // panel that sticks out of the desktop comes back to its top-left corner.
  QDockWidget* dock = PanelDock(PanelId::ShapeLibrary);
  if (dock->isHidden() || !dock->isFloating()) return;
  const QScreen* screen = dock->screen() != nullptr ? dock->screen() : QGuiApplication::primaryScreen();
  if (screen == nullptr) return;
  const QRect desktop = screen->virtualGeometry();
  if (!desktop.contains(dock->frameGeometry())) dock->move(desktop.topLeft());
}

QDockWidget* CMainFrame::DockForCommand(uint32_t id) const {
  switch (id) {
    case ID_VIEW_MOTION_LIBRARY: return PanelDock(PanelId::MotionLibrary);
    case ID_VIEW_CHARACTER_LIBRARY: return PanelDock(PanelId::CharacterLibrary);
    case ID_VIEW_SHAPE_LIBRARY: return PanelDock(PanelId::ShapeLibrary);
    case ID_VIEW_SCENES: return PanelDock(PanelId::Scene);
    case ID_VIEW_TIMELINE: {
      // The timeline panel of the edit target: a button's timeline has its own.
      const CTimeline* target = GetCurrentEditTarget();
      const bool button = target != nullptr && target->GetOwnerKind() == CTimeline::kOwnerButton;
      return PanelDock(button ? PanelId::ButtonTimeline : PanelId::MovieTimeline);
    }
    default: return nullptr;
  }
}

void CMainFrame::TogglePanel(uint32_t id) {
  QDockWidget* dock = DockForCommand(id);
  if (dock == nullptr) return;
  if (dock->isHidden()) {
    dock->show();
    dock->raise();
  } else {
    dock->hide();
  }
  UpdatePanelChecks();
}

void CMainFrame::UpdatePanelChecks() {
  for (uint32_t id :
       {ID_VIEW_MOTION_LIBRARY, ID_VIEW_CHARACTER_LIBRARY, ID_VIEW_SHAPE_LIBRARY, ID_VIEW_SCENES, ID_VIEW_TIMELINE}) {
    QAction* action = ActionFor(id);
    QDockWidget* dock = DockForCommand(id);
    if (action != nullptr && dock != nullptr) action->setChecked(!dock->isHidden());
  }
}

}  // namespace morva

namespace morva {

constexpr const char* kMsgAskResetLayout = "パネルおよびウィンドウのサイズと位置を初期状態に戻します。よろしいですか?";

void CMainFrame::OnResetLayout() {
  const QString text = QString::fromUtf8(kMsgAskResetLayout);
  const bool yes = confirm_ ? confirm_(text)
                            : QMessageBox::question(this, windowTitle(), text, QMessageBox::Yes | QMessageBox::No) ==
                                  QMessageBox::Yes;
  if (!yes) return;
  ApplyDefaultLayout(true);
  BringShapeLibraryOntoDesktop();
  UpdatePanelChecks();
}

}  // namespace morva

namespace morva {

namespace {

// The panels whose place is saved; the shape library and button timeline
// panels always start from the default layout.
struct SavedPanel {
  PanelId id;
  const char* prefix;
};
constexpr SavedPanel kSavedPanels[] = {
    {PanelId::CharacterLibrary, "CharactorLib"},
    {PanelId::Scene, "SceneMan"},
    {PanelId::MotionLibrary, "MotionLib"},
    {PanelId::MovieTimeline, "TimeLine"},
};
constexpr char kValueDockState[] = "PanelDockState";
constexpr int32_t kStatusBarShown = 0x10000000;

std::string Value(const char* prefix, const char* what) { return std::string(prefix) + what; }

QSize ScreenSize(const QWidget* widget) {
  const QScreen* screen = widget->screen() != nullptr ? widget->screen() : QGuiApplication::primaryScreen();
  return screen != nullptr ? screen->availableGeometry().size() : QSize();
}

}  // namespace

void CMainFrame::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  if (!placed_on_screen_) {
    placed_on_screen_ = true;
    WhenFirstExposed(this, [this] { KeepWholeOnScreen(); });
  }
}

void CMainFrame::KeepWholeOnScreen() {
  // The saved place is the client area's; a window manager adds its frame
  // around it, so only now can the caption above and the borders below be
  // kept on the screen. A saved size gives way to a screen too small for
  // its frame; the default size only moves, its caption kept on the screen.
  if (windowState() == Qt::WindowNoState) KeepFrameOnFreeArea(this, saved_place_restored_);
  for (QDockWidget* dock : docks_) {
    if (dock != nullptr && dock->isFloating() && dock->isVisible()) KeepFrameOnFreeArea(dock, true);
  }
}

void CMainFrame::SaveLayout() {
  IProfile& profile = Profile();
  const QSize screen = ScreenSize(this);
  profile.WriteInt(kSectionSettings, "CXFULLSCREEN", screen.width());
  profile.WriteInt(kSectionSettings, "CYFULLSCREEN", screen.height());
  const QRect normal = isMaximized() || isFullScreen() ? normalGeometry() : geometry();
  profile.WriteInt(kSectionSettings, "FrameWndLeft", normal.left());
  profile.WriteInt(kSectionSettings, "FrameWndTop", normal.top());
  profile.WriteInt(kSectionSettings, "FrameWndRight", normal.left() + normal.width());
  profile.WriteInt(kSectionSettings, "FrameWndBottom", normal.top() + normal.height());
  for (const SavedPanel& panel : kSavedPanels) {
    const QDockWidget* dock = PanelDock(panel.id);
    const QRect place(dock->mapToGlobal(QPoint(0, 0)), dock->size());
    profile.WriteInt(kSectionSettings, Value(panel.prefix, "Visible"), dock->isHidden() ? 0 : 1);
    profile.WriteInt(kSectionSettings, Value(panel.prefix, "Left"), place.left());
    profile.WriteInt(kSectionSettings, Value(panel.prefix, "Top"), place.top());
    profile.WriteInt(kSectionSettings, Value(panel.prefix, "Width"), place.width());
    profile.WriteInt(kSectionSettings, Value(panel.prefix, "Height"), place.height());
  }
  // Docked or floating, and where: Qt's own record of the arrangement.
  const QByteArray state = saveState();
  profile.WriteBinary(kSectionSettings, kValueDockState, std::vector<uint8_t>(state.begin(), state.end()));
  profile.WriteInt(kSectionSettings, "StatusBarShow", statusBar()->isHidden() ? 0 : kStatusBarShown);
}

bool CMainFrame::RestoreLayout() {
  IProfile& profile = Profile();
  if (profile.GetInt(kSectionSettings, "StatusBarShow", 1) == 0) statusBar()->hide();
  const QSize screen = ScreenSize(this);
  // A layout saved on a screen of another size starts from the default.
  if (profile.GetInt(kSectionSettings, "CXFULLSCREEN", 0) != screen.width() ||
      profile.GetInt(kSectionSettings, "CYFULLSCREEN", 0) != screen.height()) {
    return false;
  }
  QRect frame(QPoint(profile.GetInt(kSectionSettings, "FrameWndLeft", x()),
                     profile.GetInt(kSectionSettings, "FrameWndTop", y())),
              QPoint(profile.GetInt(kSectionSettings, "FrameWndRight", x() + width()) - 1,
                     profile.GetInt(kSectionSettings, "FrameWndBottom", y() + height()) - 1));
  if (frame.width() >= 200 && frame.height() >= 150 && frame.width() <= 4 * screen.width() &&
      frame.height() <= 4 * screen.height()) {
    // A place saved partly off the screen (dragged past an edge, or a panel
    // of the desktop that moved) comes back onto it; the top-left corner
    // wins for a window larger than the screen. The frame around it is
    // brought whole onto the screen once the window is shown.
    const QScreen* on = this->screen() != nullptr ? this->screen() : QGuiApplication::primaryScreen();
    const QRect area = on != nullptr ? on->availableGeometry() : frame;
    frame.moveTo(KeepOnArea(frame.left(), frame.width(), area.left(), area.width()),
                 KeepOnArea(frame.top(), frame.height(), area.top(), area.height()));
    setGeometry(frame);
    saved_place_restored_ = true;
  }
  const std::optional<std::vector<uint8_t>> state = profile.GetBinary(kSectionSettings, kValueDockState);
  const QByteArray bytes =
      state ? QByteArray(reinterpret_cast<const char*>(state->data()), static_cast<qsizetype>(state->size()))
            : QByteArray();
  // A damaged record (Qt checks its own format) gives the default layout.
  if (bytes.isEmpty() || !restoreState(bytes)) {
    ApplyDefaultLayout();
    return false;
  }
  for (const SavedPanel& panel : kSavedPanels) {
    QDockWidget* dock = PanelDock(panel.id);
    const int visible = profile.GetInt(kSectionSettings, Value(panel.prefix, "Visible"), 1);
    dock->setVisible(visible != 0);
  }
  dock_sizes_->Forget();
  // The shape library and the button timeline start hidden every time.
  PanelDock(PanelId::ShapeLibrary)->hide();
  PanelDock(PanelId::ButtonTimeline)->hide();
  UpdatePanelChecks();
  return true;
}

}  // namespace morva
