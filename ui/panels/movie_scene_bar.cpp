/*
 * Shows the movie's scenes as a one-column list and turns buttons, menu items, the Delete key,
 * in-place edits and drops into changes to the movie. A row number doubles as a scene index, so
 * whatever changes the movie must put the same change at the same place in the list. Buttons and
 * menu items go through RunCommand, which checks IsCommandEnabled first. Drags reach DragMove and
 * Drop from the event filter or from the panel's own drag events, and go on as messages to the
 * panel's own handle, which OnMessage passes to the handlers. A chosen row drives the main frame's
 * current scene through SyncCurrentScene; refreshing_ holds that back while rows are removed or
 * rewritten.
 */
#include "ui/panels/movie_scene_bar.h"

#include <QAbstractItemDelegate>
#include <QApplication>
#include <QDrag>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QMouseEvent>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cstdio>

#include "model/character_library.h"
#include "model/character_name.h"
#include "model/drag_records.h"
#include "model/frame_xform.h"
#include "model/movie.h"
#include "model/sprite_character.h"
#include "model/timeline.h"
#include "platform/clipboard_formats.h"
#include "platform/cp932.h"
#include "platform/message_records.h"
#include "ui/controls/clipboard_adaptor.h"
#include "ui/controls/command_status_texts.h"
#include "ui/controls/cp932_name_delegate.h"
#include "ui/controls/drag_hover.h"
#include "ui/controls/lockable_list_ctrl.h"
#include "ui/controls/window_caption.h"

namespace morva {

namespace {

constexpr int kListId = 1211;
// In a panel 240 pixels high the list ends at 206; the 25-pixel buttons start at 210 and end at
// 235.
constexpr int kButtonBandHeight = 34;
constexpr int kButtonTopFromBottom = 30;
constexpr int kDropBand = 10;      // pixels under the list that still take a drop
constexpr int kRestProbeMs = 50;   // how long the cursor must rest to scroll the list

QString FromCp932(const std::string& s) { return QString::fromStdString(Cp932ToUtf8(s)); }

QString ScenesMimeType() { return QString::fromStdString(MakeClipboardMimeType(kCfMovieScenenList)); }
QString CharactersMimeType() { return QString::fromStdString(MakeClipboardMimeType(kCfCharactors)); }

// QByteArray copies the four bytes, so the local array may go out of scope on return.
QByteArray Le32(uint32_t v) {
  const std::array<uint8_t, 4> bytes = MakeDragIndexRecord(v);
  return QByteArray(reinterpret_cast<const char*>(bytes.data()), 4);
}

// A 4-byte record, or nothing when the payload has another size.
std::optional<uint32_t> ReadLe32(const QMimeData* mime, const QString& type) {
  if (mime == nullptr || !mime->hasFormat(type)) return std::nullopt;
  return ReadDragIndexRecord(PayloadBytes(mime->data(type)));
}

// One button under the list; left is its x position in panel pixels. With buttons 25 wide, 2, 27
// and 52 touch each other, and 82 leaves a gap of 5 pixels before the second group.
struct ButtonSpec {
  uint32_t id;
  const char* text;
  const char* tip;
  const char* status;
  QStyle::StandardPixmap icon;
  int left;
};

// Buttons under the list, left to right.
constexpr ButtonSpec kButtons[] = {
    {ID_SCENE_ADD, "シーンの追加", "シーンの追加", "シーンの追加", QStyle::SP_FileIcon, 2},
    {ID_IMPORT_SCENES, "ムービーシーンのインポート", "ムービーシーンのインポート",
     "他のMorva Flash Builder ドキュメントからムービーシーンをインポートします", QStyle::SP_DialogOpenButton, 27},
    {ID_SCENE_DUPLICATE, "シーンの複製", "シーンの複製", "シーンの複製", QStyle::SP_FileDialogNewFolder, 52},
    {ID_SCENE_PREVIEW, "シーンプレビュー", "選択シーンをプレビュー", "選択シーンをプレビュー", QStyle::SP_MediaPlay, 82},
    {ID_SCENE_DELETE, "シーンの削除", "シーンの削除", "シーンの削除", QStyle::SP_TrashIcon, 107},
};

}  // namespace

// Rename in place: the edit commits through the panel, which cleans the
// name and refuses a taken one, and the row's text is set only by the panel.
class SceneNameDelegate : public Cp932NameDelegate {
 public:
  // The panel is also the delegate's Qt parent: a view does not take ownership of its item
  // delegate, so the parent is what frees it.
  explicit SceneNameDelegate(CMovieSceneBar* bar) : Cp932NameDelegate(bar), bar_(bar) {}

  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    // While this is set, the panel's event filter does not treat the Delete key as the command to
    // delete the scene.
    bar_->label_editing_ = true;
    QWidget* editor = Cp932NameDelegate::createEditor(parent, option, index);
    editor->setAccessibleName(QStringLiteral("シーン名"));
    return editor;
  }
  void destroyEditor(QWidget* editor, const QModelIndex& index) const override {
    // An edit given up with Escape commits nothing and so never reaches OnEndLabelEdit; clearing
    // the flag here covers that case too.
    bar_->label_editing_ = false;
    Cp932NameDelegate::destroyEditor(editor, index);
  }
  // The model is left alone on purpose. OnEndLabelEdit writes the row itself when it accepts the
  // name, so after a refusal the row still shows the old one and the result need not be looked at.
  void setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const override {
    auto* line = qobject_cast<QLineEdit*>(editor);
    if (line != nullptr) bar_->OnEndLabelEdit(index.row(), line->text());
  }

 private:
  CMovieSceneBar* bar_;
};

CMovieSceneBar::CMovieSceneBar(QWidget* parent) : QWidget(parent) {
  // Registered before the list is built, because the list is given the handle to send its messages
  // to.
  handle_ = MessageCore::Instance().Register(this);
  setWindowTitle(QStringLiteral("ムービーシーン"));
  setAccessibleName(QStringLiteral("ムービーシーン"));
  setMinimumSize(kMinWidth, kMinHeight);
  setAcceptDrops(true);

  list_ = new CLockableListCtrl(this, handle_, kListId);
  list_->setAccessibleName(QStringLiteral("シーン名"));
  list_->setColumnCount(1);
  list_->setHeaderLabels({QStringLiteral("シーン名")});
  list_->header()->setSectionsClickable(false);
  list_->header()->setSectionsMovable(false);
  // Sorting would break the rule that row i shows scene i, on which selection, rename, delete and
  // drop rely.
  list_->setSortingEnabled(false);
  list_->setSelectionMode(QAbstractItemView::SingleSelection);
  list_->setSelectionBehavior(QAbstractItemView::SelectRows);
  list_->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
  list_->setItemDelegate(new SceneNameDelegate(this));
  list_->setColumnWidth(0, 200);
  list_->setContextMenuPolicy(Qt::CustomContextMenu);
  list_->viewport()->setAcceptDrops(true);
  // Drag and mouse events go to the viewport under the pointer rather than to the list widget, so
  // both viewports are filtered, and the list itself for its keys and focus.
  list_->viewport()->installEventFilter(this);
  list_->header()->viewport()->setAcceptDrops(true);
  list_->header()->viewport()->installEventFilter(this);
  list_->installEventFilter(this);

  menu_ = new QMenu(this);
  // The id is kept twice: in the lambda to run the command, and in the action's data, where
  // UpdateCommands reads it to set the enabled state.
  auto add_item = [this](const char* text, uint32_t id) {
    QAction* a = menu_->addAction(QString::fromUtf8(text));
    a->setData(static_cast<uint>(id));
    connect(a, &QAction::triggered, this, [this, id] { RunCommand(id); });
  };
  add_item("シーンの追加", ID_SCENE_ADD);
  add_item("シーンの複製", ID_SCENE_DUPLICATE);
  add_item("シーンの削除", ID_SCENE_DELETE);
  menu_->addSeparator();
  add_item("シーンの名前を変更", ID_SCENE_RENAME);
  add_item("シーンプレビュー", ID_SCENE_PREVIEW);
  add_item("シーンのインポート", ID_IMPORT_SCENES);
  SetMenuStatusTexts(menu_);

  // LayoutControls looks each of these buttons up by id and dereferences it, so all must exist
  // before a resize event arrives.
  for (const ButtonSpec& button : kButtons) {
    auto* b = new QToolButton(this);
    b->setIcon(style()->standardIcon(button.icon));
    b->setFixedSize(25, 25);
    b->setAutoRaise(true);
    b->setToolTip(QString::fromUtf8(button.tip));
    b->setStatusTip(QString::fromUtf8(button.status));
    b->setAccessibleName(QString::fromUtf8(button.text));
    b->setText(QString::fromUtf8(button.text));
    const uint32_t id = button.id;
    connect(b, &QToolButton::clicked, this, [this, id] { RunCommand(id); });
    buttons_[id] = b;
  }

  // Commands are updated even while refreshing_ is set; just the switch of the current scene is
  // held back, since row numbers may not match the movie at that moment.
  connect(list_, &QTreeWidget::itemSelectionChanged, this, [this] {
    if (!refreshing_) SyncCurrentScene();
    UpdateCommands();
  });
  connect(list_, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
    UpdateCommands();
    menu_->popup(list_->viewport()->mapToGlobal(pos));
  });
  // Both default prompts read their text as UTF-8, unlike scene names, which are kept in CP932.
  // SetPrompts replaces them.
  ask_ok_cancel_ = [this](const std::string& text) {
    return QMessageBox::question(this, MessageBoxTitle(), QString::fromStdString(text),
                                 QMessageBox::Ok | QMessageBox::Cancel) == QMessageBox::Ok;
  };
  show_message_ = [this](const std::string& text) {
    QMessageBox::warning(this, MessageBoxTitle(), QString::fromStdString(text));
  };
  drag_timer_ = new QTimer(this);
  drag_timer_->setInterval(kRestProbeMs);
  connect(drag_timer_, &QTimer::timeout, this, [this] { OnDragTimer(); });
  resize(180, 240);
}

CMovieSceneBar::~CMovieSceneBar() { MessageCore::Instance().Unregister(handle_); }

// The commands are updated at once because import and preview stay disabled until there is a
// runner.
void CMovieSceneBar::SetCommandRunner(std::function<void(uint32_t)> run, std::function<bool(uint32_t)> enabled) {
  run_command_ = std::move(run);
  command_enabled_ = std::move(enabled);
  UpdateCommands();
}

void CMovieSceneBar::SetPrompts(std::function<bool(const std::string&)> ask_ok_cancel,
                                std::function<void(const std::string&)> show_message) {
  ask_ok_cancel_ = std::move(ask_ok_cancel);
  show_message_ = std::move(show_message);
}

void CMovieSceneBar::InitBar() {
  FillList();
  LayoutControls();
}

QToolButton* CMovieSceneBar::button(uint32_t id) const {
  auto it = buttons_.find(id);
  return it == buttons_.end() ? nullptr : it->second;
}

// Goes by the selection, not by the current item: OnSceneListDragOver moves the current item
// during a drag without selecting it. Returns -1 when nothing is selected.
int CMovieSceneBar::SelectedRow() const {
  const QList<QTreeWidgetItem*> selected = list_->selectedItems();
  return selected.isEmpty() ? -1 : list_->indexOfTopLevelItem(selected.first());
}

// A row out of range has no item, so the call does nothing; FillList relies on this when the movie
// has no scenes.
void CMovieSceneBar::SelectRow(int row) {
  QTreeWidgetItem* item = list_->topLevelItem(row);
  if (item == nullptr) return;
  list_->setCurrentItem(item);
  item->setSelected(true);
  list_->scrollToItem(item);
}

// The item has no parent yet; the caller hands it to the list, which then owns it. Without the
// editable flag neither a double click nor BeginRename could open an editor.
QTreeWidgetItem* CMovieSceneBar::MakeItem(const CTimeline* scene) const {
  auto* item = new QTreeWidgetItem({FromCp932(scene->GetName())});
  item->setIcon(0, style()->standardIcon(QStyle::SP_FileDialogContentsView));
  item->setFlags(item->flags() | Qt::ItemIsEditable);
  item->setData(0, Qt::AccessibleTextRole, item->text(0));
  return item;
}

void CMovieSceneBar::FillList() {
  {
    // With the list's signals blocked, clearing and refilling do not run the selection handler on
    // a half-built list.
    const QSignalBlocker block(list_);
    list_->clear();
    if (movie_ != nullptr) {
      for (int i = 0; i < movie_->GetSceneCount(); ++i) list_->addTopLevelItem(MakeItem(movie_->GetScene(i)));
    }
  }
  FitColumn();
  // Row 0 is chosen like any other choice: it becomes the current scene.
  SelectRow(0);
  // If selecting row 0 has already brought the frame to this scene, this call finds them equal and
  // sends no switch.
  SyncCurrentScene();
  UpdateCommands();
}

// Rebuilds the rows and keeps the choice by row number, not by scene. If row 4 was chosen and
// three scenes remain, row 0 is chosen instead. The same happens when nothing was selected.
void CMovieSceneBar::RefreshList() {
  int remembered = SelectedRow();
  refreshing_ = true;
  {
    const QSignalBlocker block(list_);
    list_->clear();
    if (movie_ != nullptr) {
      for (int i = 0; i < movie_->GetSceneCount(); ++i) list_->addTopLevelItem(MakeItem(movie_->GetScene(i)));
    }
  }
  refreshing_ = false;
  FitColumn();
  if (remembered < 0 || remembered >= list_->topLevelItemCount()) remembered = 0;
  // Runs after refreshing_ is cleared, so the selection handler can bring the frame to the scene
  // now at this row.
  SelectRow(remembered);
  UpdateCommands();
}

// Takes the largest number after the common prefix and adds one, leaving gaps unfilled: with シーン1,
// シーン5 and Intro the result is シーン6. With no such name, or only negative numbers, largest stays 0
// and the result is シーン1. Prefix and result are in CP932, as the stored names are.
std::string CMovieSceneBar::MakeDefaultSceneName(const CMovie& movie) {
  const std::string prefix = Utf8ToCp932("シーン").value_or("");
  int largest = 0;
  for (int i = 0; i < movie.GetSceneCount(); ++i) {
    const std::string& name = movie.GetScene(i)->GetName();
    if (name.compare(0, prefix.size(), prefix) != 0) continue;
    // Read as a scan of "%d" would: blanks and a sign allowed, anything after
    // the digits ignored, no number counting as 0.
    int number = 0;
    if (std::sscanf(name.c_str() + prefix.size(), "%d", &number) != 1) number = 0;
    largest = std::max(largest, number);
  }
  return prefix + std::to_string(largest + 1);
}

void CMovieSceneBar::Modified() {
  if (on_modified_) on_modified_();
}

// With no prompt set the answer counts as OK, so a deletion goes ahead unasked.
bool CMovieSceneBar::AskOkCancel(const std::string& text) { return ask_ok_cancel_ ? ask_ok_cancel_(text) : true; }

void CMovieSceneBar::ShowMessage(const std::string& text) {
  if (show_message_) show_message_(text);
}

// Asks the main frame about each label of the scene in turn and stops at the first with a count
// above 0. Callers run it before the scene joins the movie, so that its own labels are not among
// those counted.
bool CMovieSceneBar::HasClashingLabels(const CTimeline& scene) const {
  for (int i = 0; i < scene.GetLabelCount(); ++i) {
    const std::string& name = scene.GetLabelName(i);
    if (MessageCore::Instance().SendToMainFrame(UWM_COUNT_FRAME_LABELS, reinterpret_cast<WPARAM>(name.c_str()), 1) >
        0) {
      return true;
    }
  }
  return false;
}

// Takes over the scene, puts it into the movie and then shows it in the list. The index is read
// back from the movie because the one passed in may be -1, as from OnAddScene, and the row has to
// match the place the scene really got. The caller must have checked movie_.
void CMovieSceneBar::InsertSceneRow(int index, std::unique_ptr<CTimeline> scene) {
  CTimeline* inserted = movie_->InsertScene(std::move(scene), index);
  index = movie_->IndexOfScene(inserted);
  list_->insertTopLevelItem(index, MakeItem(inserted));
  FitColumn();
  // The new row is chosen, so it becomes the current scene.
  list_->clearSelection();
  SelectRow(index);
  Modified();
  // The scene's undo history starts at its first state.
  inserted->PushUndoSnapshot();
}

void CMovieSceneBar::OnAddScene() {
  if (movie_ == nullptr) return;
  auto scene = std::make_unique<CTimeline>();
  scene->SetName(MakeDefaultSceneName(*movie_));
  InsertSceneRow(-1, std::move(scene));
}

// Puts a copy right after its source, so duplicating row 1 gives a new row 2. The copy gets a
// plain base transform and a fresh default name.
void CMovieSceneBar::OnDuplicateScene() {
  const int row = SelectedRow();
  if (movie_ == nullptr || row < 0 || row >= movie_->GetSceneCount()) return;
  auto copy = std::make_unique<CTimeline>(*movie_->GetScene(row));
  copy->SetBaseXForm(CFrameXForm());
  copy->SetName(MakeDefaultSceneName(*movie_));
  // Counted before the copy joins the movie; the source's labels clash.
  const bool clash = HasClashingLabels(*copy);
  InsertSceneRow(row + 1, std::move(copy));
  // This is a notice and not a refusal: the copy is already in the movie and keeps its labels.
  if (clash) ShowMessage(kMsgDuplicatedLabels);
}

// Asks, moves the selection off the scene, has the main frame delete it, and removes the row last.
// The last remaining scene cannot be deleted, which also guarantees that a neighbour exists.
void CMovieSceneBar::OnDeleteScene() {
  const int row = SelectedRow();
  if (movie_ == nullptr || row < 0 || movie_->GetSceneCount() < 2) return;
  if (!AskOkCancel(kMsgDeleteScene)) return;
  CTimeline* scene = movie_->GetScene(row);
  // Editing moves to the neighbour first: the frame refuses to delete the
  // scene being edited.
  const int neighbour = row + 1 < list_->topLevelItemCount() ? row + 1 : row - 1;
  list_->clearSelection();
  list_->topLevelItem(neighbour)->setSelected(true);
  // On a refusal the row stays, and so does the selection on the neighbour. The scene pointer is
  // not used again after this message.
  if (MessageCore::Instance().SendToMainFrame(UWM_DELETE_SCENE, reinterpret_cast<WPARAM>(scene)) == 0) return;
  // The movie is already one scene shorter than the list here. The flag keeps selection changes
  // from sending a wrong index until the row is gone; the sync below then runs with both in step.
  refreshing_ = true;
  delete list_->takeTopLevelItem(row);
  refreshing_ = false;
  SyncCurrentScene();
  FitColumn();
  list_->setFocus();
  UpdateCommands();
  Modified();
}

void CMovieSceneBar::OnImportScene() {
  if (run_command_) run_command_(ID_IMPORT_SCENES);
}

void CMovieSceneBar::OnScenePreview() {
  if (run_command_) run_command_(ID_SCENE_PREVIEW);
}

// With no selection the row is -1, no item is found and nothing opens, so the rename command can
// stay enabled at all times.
void CMovieSceneBar::BeginRename() {
  QTreeWidgetItem* item = list_->topLevelItem(SelectedRow());
  if (item != nullptr) list_->editItem(item, 0);
}

// Checks a typed name and, if it holds, writes it to the row and the movie. Returns false,
// changing neither, when the row is out of range, the text is empty or has no CP932 form, or
// another scene has the name.
bool CMovieSceneBar::OnEndLabelEdit(int row, const QString& typed) {
  label_editing_ = false;
  if (movie_ == nullptr || row < 0 || row >= movie_->GetSceneCount() || typed.isEmpty()) return false;
  const std::optional<std::string> cp932 = Utf8ToCp932(typed.toStdString());
  if (!cp932) return false;
  // Only an empty edit is refused: blanks alone clean to an empty name,
  // which scenes may have (nothing looks a scene up by its name).
  const std::string name = CleanCharacterName(*cp932);
  // Names are compared after cleaning, in the form they are stored in. The row's own scene is
  // skipped, or confirming an unchanged name would be refused as taken.
  for (int i = 0; i < movie_->GetSceneCount(); ++i) {
    if (i != row && movie_->GetScene(i)->GetName() == name) {
      ShowMessage(kMsgSceneNameTaken);
      return false;
    }
  }
  QTreeWidgetItem* item = list_->topLevelItem(row);
  item->setText(0, FromCp932(name));
  item->setData(0, Qt::AccessibleTextRole, item->text(0));
  // The name confirmed as it was is no change to the document.
  if (movie_->GetScene(row)->GetName() == name) return true;
  movie_->GetScene(row)->SetName(name);
  MessageCore::Instance().SendToMainFrame(UWM_REFRESH_EDIT_TARGET_NAMES);
  Modified();
  return true;
}

// Makes the scene of the selected row the frame's current one. The switch is sent only when the
// frame's answer differs, so the selection handler, mouse clicks and list updates may all call
// this without switching twice.
void CMovieSceneBar::SyncCurrentScene() {
  const int row = SelectedRow();
  if (movie_ == nullptr || row < 0 || row >= movie_->GetSceneCount()) return;
  const auto* target =
      reinterpret_cast<const CTimeline*>(MessageCore::Instance().SendToMainFrame(UWM_GET_CURRENT_TIMELINE, 1));
  if (movie_->GetScene(row) != target) {
    MessageCore::Instance().SendToMainFrame(UWM_SELECT_SCENE, static_cast<WPARAM>(row));
  }
}

// Gives the list a selection again when it has none, using the scene the frame reports. An
// existing selection is left as it is. If the scene has no row, the list stays without a
// selection.
void CMovieSceneBar::ReselectCurrentScene() {
  if (movie_ == nullptr || SelectedRow() >= 0) return;
  const auto* scene =
      reinterpret_cast<const CTimeline*>(MessageCore::Instance().SendToMainFrame(UWM_GET_CURRENT_TIMELINE, 0));
  const int row = movie_->IndexOfScene(scene);
  if (QTreeWidgetItem* item = list_->topLevelItem(row)) item->setSelected(true);
}

bool CMovieSceneBar::IsCommandEnabled(uint32_t id) const {
  const int row = SelectedRow();
  switch (id) {
    case ID_SCENE_ADD:
    case ID_SCENE_RENAME:
      return true;
    case ID_SCENE_DUPLICATE:
      return row >= 0;
    case ID_SCENE_DELETE:
      return row >= 0 && list_->topLevelItemCount() >= 2;
    case ID_IMPORT_SCENES:
    case ID_SCENE_PREVIEW:
      // The panel cannot do these two itself, so they need a runner. Without a separate check
      // function they count as enabled whenever the runner is set.
      return run_command_ && (!command_enabled_ || command_enabled_(id));
    default:
      return false;
  }
}

void CMovieSceneBar::UpdateCommands() {
  for (auto& [id, b] : buttons_) b->setEnabled(IsCommandEnabled(id));
  for (QAction* a : menu_->actions()) {
    if (!a->isSeparator()) a->setEnabled(IsCommandEnabled(a->data().toUInt()));
  }
}

// The state is checked again here because the Delete key comes in without a button or menu item
// that could be disabled.
void CMovieSceneBar::RunCommand(uint32_t id) {
  if (!IsCommandEnabled(id)) return;
  switch (id) {
    case ID_SCENE_ADD: OnAddScene(); break;
    case ID_SCENE_DUPLICATE: OnDuplicateScene(); break;
    case ID_SCENE_DELETE: OnDeleteScene(); break;
    case ID_SCENE_RENAME: BeginRename(); break;
    case ID_IMPORT_SCENES: OnImportScene(); break;
    case ID_SCENE_PREVIEW: OnScenePreview(); break;
    default: break;
  }
  // A command may have changed the selection or the number of rows; deleting one of two scenes,
  // for instance, has to disable deletion.
  UpdateCommands();
}

// The viewport is narrower when a vertical scroll bar shows, so this runs after rows are added or
// removed as well as on resizing.
void CMovieSceneBar::FitColumn() { list_->setColumnWidth(0, std::max(0, list_->viewport()->width())); }

void CMovieSceneBar::LayoutControls() {
  const int w = width();
  const int h = height();
  list_->setGeometry(0, 0, w, std::max(0, h - kButtonBandHeight));
  FitColumn();
  for (const ButtonSpec& button : kButtons) buttons_[button.id]->move(button.left, h - kButtonTopFromBottom);
}

void CMovieSceneBar::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  LayoutControls();
}

// Returns null when the row does not exist, which is how StartDrag learns that there is nothing to
// drag.
std::unique_ptr<QMimeData> CMovieSceneBar::CreateDragMimeData(int row) const {
  if (row < 0 || row >= list_->topLevelItemCount()) return nullptr;
  auto mime = std::make_unique<QMimeData>();
  mime->setData(ScenesMimeType(), Le32(static_cast<uint32_t>(row)));
  return mime;
}

int CMovieSceneBar::ReadDragIndex(const QMimeData* mime) {
  const std::optional<uint32_t> v = ReadLe32(mime, ScenesMimeType());
  // A value above 0x7FFFFFFF would turn negative as an int, so it is refused: 0x80000000 gives -1,
  // just like a missing or malformed record.
  return v && *v <= 0x7FFFFFFFu ? static_cast<int>(*v) : -1;
}

// Returns 0 for no usable record; DragMove, Drop and OnDropSprite all take 0 to mean no character.
int32_t CMovieSceneBar::ReadCharacterId(const QMimeData* mime) {
  const std::optional<uint32_t> v = ReadLe32(mime, CharactersMimeType());
  return v ? static_cast<int32_t>(*v) : 0;
}

// Turns a panel point into a row for a drop, or -1 for none. Only the height counts, as the lookup
// uses x = 1. With three 20-pixel rows starting at 0, last.bottom() is 59: y = 61 gives 3 when
// below_is_end is set and 2 otherwise, while y = 60 gives -1.
int CMovieSceneBar::DropRowAt(QPoint panel_point, bool below_is_end) const {
  const int count = list_->topLevelItemCount();
  if (count == 0) return -1;
  const QPoint p = list_->viewport()->mapFrom(this, panel_point);
  if (QTreeWidgetItem* item = list_->itemAt(QPoint(1, p.y()))) return list_->indexOfTopLevelItem(item);
  const QRect first = list_->visualItemRect(list_->topLevelItem(0));
  const QRect last = list_->visualItemRect(list_->topLevelItem(count - 1));
  if (p.y() < first.top()) return 0;
  // Strictly below the last row's bottom edge (the pixel row after it).
  if (p.y() > last.bottom() + 1) return below_is_end ? count : count - 1;
  return -1;
}

// Tells whether a drag at this panel point can be dropped and, when the pointer is resting,
// scrolls the list. For a list 206 pixels high the band extends the accepted area down to y = 215.
// An empty list still returns 1, since only the scrolling needs a row.
LRESULT CMovieSceneBar::OnSceneListDragOver(LPARAM point, bool resting) {
  const QPoint p(PointParamX(point), PointParamY(point));
  if (!list_->geometry().adjusted(0, 0, 0, kDropBand).contains(p)) return 0;
  if (!resting) return 1;
  const int count = list_->topLevelItemCount();
  const QPoint lp = list_->viewport()->mapFrom(this, p);
  int row = -1;
  if (QTreeWidgetItem* item = list_->itemAt(QPoint(1, lp.y()))) {
    row = list_->indexOfTopLevelItem(item);
  } else if (count > 0) {
    if (lp.y() < list_->visualItemRect(list_->topLevelItem(0)).top()) row = 0;
    else if (lp.y() >= list_->visualItemRect(list_->topLevelItem(count - 1)).bottom() + 1) row = count - 1;
  }
  // The row becomes the current item under NoUpdate, which leaves the selection alone; otherwise
  // dragging over the list would switch the scene being edited.
  if (row >= 0) {
    // Resting in the band under the list scrolls it down row by row.
    list_->setCurrentItem(list_->topLevelItem(row), 0, QItemSelectionModel::NoUpdate);
    list_->scrollToItem(list_->topLevelItem(row));
  }
  return 1;
}

// Moves a scene to the row under the pointer. The target has to be an existing row, so a point
// below the list means the last row and not the end position. Dropping a row on itself returns 0
// and does not mark the document modified.
LRESULT CMovieSceneBar::OnDropScene(LPARAM point, int source) {
  const int count = list_->topLevelItemCount();
  const int target = DropRowAt(QPoint(PointParamX(point), PointParamY(point)), false);
  if (movie_ == nullptr || target < 0 || source < 0 || source >= count || source == target) return 0;
  if (MessageCore::Instance().SendToMainFrame(UWM_MOVE_SCENE, static_cast<WPARAM>(source), target) == 0) return 0;
  refreshing_ = true;
  // Only the rows between the two places changed. Moving row 1 to row 3 shifts scenes 2 and 3 up
  // by one, so rows 1 to 3 take their names from the movie again and the rest stay.
  for (int i = std::min(source, target); i <= std::max(source, target); ++i) {
    QTreeWidgetItem* item = list_->topLevelItem(i);
    item->setText(0, FromCp932(movie_->GetScene(i)->GetName()));
    item->setData(0, Qt::AccessibleTextRole, item->text(0));
  }
  refreshing_ = false;
  // If the target row was already selected, selecting it again would signal nothing although it
  // now shows another scene. Clearing first makes the selection handler run.
  list_->clearSelection();
  SelectRow(target);
  Modified();
  return 1;
}

// Makes a new scene from a copy of a library sprite's timeline; the sprite stays in the library.
// The scene goes in before the row under the pointer, or at the end when dropped below the last
// row.
LRESULT CMovieSceneBar::OnDropSprite(LPARAM point, int32_t id) {
  if (movie_ == nullptr || id == 0) return 0;
  const int index = DropRowAt(QPoint(PointParamX(point), PointParamY(point)), true);
  if (index < 0) return 0;
  CCharacterLibrary& library = movie_->character_library();
  // This check has to come before the cast below, which is valid for sprites only.
  if (library.GetTypeById(id) != kCharacterSprite) return 0;
  auto* sprite = static_cast<CSpriteCharacter*>(library.FindById(id));
  auto scene = std::make_unique<CTimeline>(*sprite->GetTimeline());
  scene->SetLibrary(&library);
  scene->SetOwnerKind(CTimeline::kOwnerScene);
  scene->SetBaseXForm(CFrameXForm());
  scene->SetName(MakeDefaultSceneName(*movie_));
  // The sprite's origin goes to the centre of the stage.
  MovieSizeRecord size;
  MessageCore::Instance().SendToMainFrame(UWM_GET_MOVIE_SIZE, reinterpret_cast<WPARAM>(&size));
  // On a stage of 240 by 320 the layers move by 120 and 160. The base transform was reset above,
  // so the shift is made in the layers.
  scene->OffsetLayers(size.width / 2, size.height / 2);
  const bool clash = HasClashingLabels(*scene);
  InsertSceneRow(index, std::move(scene));
  if (clash) ShowMessage(kMsgSpriteSceneLabels);
  return 1;
}

void CMovieSceneBar::StartDrag() {
  std::unique_ptr<QMimeData> mime = CreateDragMimeData(SelectedRow());
  if (!mime) return;
  list_->setFocus();
  // The drag object takes over the mime data, and Qt deletes the drag object itself when the drag
  // is over. exec returns only after the drop, so a drop on this same list has already reordered
  // it by then.
  auto* drag = new QDrag(this);
  drag->setMimeData(mime.release());
  drag->exec(Qt::CopyAction | Qt::MoveAction);
}

bool CMovieSceneBar::eventFilter(QObject* watched, QEvent* e) {
  if (watched == list_) {
    // While a name is being edited the key passes through, so that it cannot delete the scene.
    if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Delete && !label_editing_) {
      RunCommand(ID_SCENE_DELETE);
      return true;
    }
    if (e->type() == QEvent::FocusOut) ReselectCurrentScene();
    return QWidget::eventFilter(watched, e);
  }
  if (watched == list_->header()->viewport()) {
    // The header above the rows takes drags too: resting there scrolls up.
    switch (e->type()) {
      case QEvent::DragEnter:
      case QEvent::DragMove: DragMove(static_cast<QDragMoveEvent*>(e), list_->header()->viewport()); return true;
      case QEvent::DragLeave: EndDragOver(); return true;
      case QEvent::Drop: Drop(static_cast<QDropEvent*>(e), list_->header()->viewport()); return true;
      default: return QWidget::eventFilter(watched, e);
    }
  }
  if (watched != list_->viewport()) return QWidget::eventFilter(watched, e);
  switch (e->type()) {
    case QEvent::MouseButtonPress: {
      auto* me = static_cast<QMouseEvent*>(e);
      // Only a left press on a row can become a drag; a press in empty space leaves the flag off,
      // and the moves after it do nothing here.
      pressed_ = me->button() == Qt::LeftButton && list_->itemAt(me->position().toPoint()) != nullptr;
      press_pos_ = me->position().toPoint();
      return false;
    }
    case QEvent::MouseButtonRelease: {
      pressed_ = false;
      // A click on the scene's row returns editing to the scene even when
      // the row was chosen already (a button or sprite opened from it is
      // being edited); a click into empty space leaves the current scene's
      // row chosen.
      const bool left = static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton;
      // The filter sees the release before the list does. Queuing the call lets the list finish
      // its own handling, so the selection is settled when it is read.
      QMetaObject::invokeMethod(
          this,
          [this, left] {
            if (left && !refreshing_) SyncCurrentScene();
            ReselectCurrentScene();
          },
          Qt::QueuedConnection);
      return false;
    }
    case QEvent::MouseMove: {
      auto* me = static_cast<QMouseEvent*>(e);
      // The distance is the sum of both axes: with a drag distance of 10, moving 6 right and 4
      // down starts the drag.
      if (!pressed_ || (me->position().toPoint() - press_pos_).manhattanLength() < QApplication::startDragDistance()) {
        return false;
      }
      // Cleared before the drag starts, because the drag takes the mouse and the release may not
      // arrive here to clear it.
      pressed_ = false;
      StartDrag();
      return true;
    }
    case QEvent::DragEnter:
    case QEvent::DragMove: DragMove(static_cast<QDragMoveEvent*>(e), list_->viewport()); return true;
    case QEvent::DragLeave: EndDragOver(); return true;
    case QEvent::Drop: Drop(static_cast<QDropEvent*>(e), list_->viewport()); return true;
    default:
      return false;
  }
}

// These serve the parts of the panel outside the list, such as the band below it that still takes
// drops.
void CMovieSceneBar::dragEnterEvent(QDragEnterEvent* e) { DragMove(e, this); }
void CMovieSceneBar::dragMoveEvent(QDragMoveEvent* e) { DragMove(e, this); }
void CMovieSceneBar::dragLeaveEvent(QDragLeaveEvent*) { EndDragOver(); }
void CMovieSceneBar::dropEvent(QDropEvent* e) { Drop(e, this); }

// Works out what the data would do here: scenes move, sprites are copied, anything else is
// ignored. It serves enter and move events alike, since QDragEnterEvent derives from
// QDragMoveEvent. The point is mapped from the receiving widget to the panel, because the handlers
// expect panel coordinates.
void CMovieSceneBar::DragMove(QDragMoveEvent* e, const QWidget* from) {
  const QMimeData* mime = e->mimeData();
  drag_point_ = from->mapTo(this, e->position().toPoint());
  Qt::DropAction action = Qt::IgnoreAction;
  if (mime->hasFormat(ScenesMimeType())) {
    action = Qt::MoveAction;
  } else if (const int32_t id = ReadCharacterId(mime);
             id != 0 && MessageCore::Instance().Send(handle_, UWM_IS_SPRITE_CHARACTER, static_cast<WPARAM>(id))) {
    action = Qt::CopyAction;
  }
  drag_acceptable_ = action != Qt::IgnoreAction;
  drag_hover_.Hovered();
  // The desktop reports no moves while the pointer stands still, so the rest
  // is noticed by the timer; it follows only data the panel takes.
  if (drag_acceptable_ && !drag_timer_->isActive()) drag_timer_->start();
  if (drag_acceptable_ && MessageCore::Instance().Send(handle_, UWM_SCENE_LIST_DRAGOVER,
                                                       MakePointParam(drag_point_.x(), drag_point_.y()), 0)) {
    e->setDropAction(action);
    e->accept();
  } else if (drag_acceptable_ && e->type() == QEvent::DragEnter) {
    // Qt sends no move events to a widget that ignored the enter event. Usable data is therefore
    // let in even over a spot that takes no drop; later moves over such a spot are ignored.
    AcceptDragEntry(static_cast<QDragEnterEvent*>(e));
  } else {
    e->ignore();
  }
}

void CMovieSceneBar::Drop(QDropEvent* e, const QWidget* from) {
  // A drop is not followed by a leave event, so the timer and drag state are cleared here. The
  // drop point below comes from the event and not from the cleared state.
  EndDragOver();
  const QMimeData* mime = e->mimeData();
  const QPoint p = from->mapTo(this, e->position().toPoint());
  LRESULT done = 0;
  Qt::DropAction action = Qt::MoveAction;
  if (mime->hasFormat(ScenesMimeType())) {
    const int index = ReadDragIndex(mime);
    if (index >= 0) done = MessageCore::Instance().Send(handle_, UWM_DROP_SCENE, MakePointParam(p.x(), p.y()), index);
  } else if (const int32_t id = ReadCharacterId(mime); id != 0) {
    action = Qt::CopyAction;
    done = MessageCore::Instance().Send(handle_, UWM_DROP_CHARACTER_COPY, MakePointParam(p.x(), p.y()), id);
  }
  // The handlers return 0 when they change nothing, and the drag source is then told that the drop
  // was not taken.
  if (done != 0) {
    e->setDropAction(action);
    e->accept();
  } else {
    e->ignore();
  }
}

void CMovieSceneBar::EndDragOver() {
  drag_timer_->stop();
  drag_point_ = drag_tick_point_ = QPoint(-1, -1);
  drag_acceptable_ = false;
}

// Compares the pointer's place with that of the tick before. A pointer that stops is stored on one
// tick and found resting on the next, so after 50 to 100 ms; from then on each tick can scroll
// again. When drag_hover_ stops running the drag is treated as over, even without a leave event.
void CMovieSceneBar::OnDragTimer() {
  if (!drag_hover_.Running()) {
    EndDragOver();
    return;
  }
  // The pointer stood at the same point for a whole tick: it rests there.
  const bool resting = drag_point_ == drag_tick_point_;
  drag_tick_point_ = drag_point_;
  if (resting && drag_acceptable_) {
    MessageCore::Instance().Send(handle_, UWM_SCENE_LIST_DRAGOVER, MakePointParam(drag_point_.x(), drag_point_.y()), 1);
  }
}

// Unpacks the messages the panel sends itself. The point travels packed in w, and the row, id or
// resting flag in l; for the sprite question w holds the id. The result 0 means refused or not
// handled.
LRESULT CMovieSceneBar::OnMessage(uint32_t msg, WPARAM w, LPARAM l) {
  switch (msg) {
    case UWM_SCENE_LIST_DRAGOVER:
      return OnSceneListDragOver(static_cast<LPARAM>(w), l != 0);
    case UWM_DROP_SCENE:
      return OnDropScene(static_cast<LPARAM>(w), static_cast<int>(l));
    case UWM_IS_SPRITE_CHARACTER:
      return movie_ != nullptr && movie_->character_library().GetTypeById(static_cast<int32_t>(w)) == kCharacterSprite
                 ? 1
                 : 0;
    case UWM_DROP_CHARACTER_COPY:
      return OnDropSprite(static_cast<LPARAM>(w), static_cast<int32_t>(l));
    case UWM_HEADER_TRACK_QUERY: {
      // The one column always fills the list.
      const auto* record = reinterpret_cast<const HeaderTrackRecord*>(l);
      if (record == nullptr) return 0;
      // The conditional binds more loosely than ||, so 1 is returned for a double click on a
      // divider or for column 0, and 0 for the rest.
      return record->code == HeaderTrackRecord::kDividerDoubleClick || record->column == 0 ? 1 : 0;
    }
    default:
      return 0;
  }
}

}  // namespace morva
