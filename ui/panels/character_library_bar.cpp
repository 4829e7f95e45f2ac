#include "ui/panels/character_library_bar.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QShortcut>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <numeric>

#include "editors/dialogs/character_edit_dialog.h"
#include "editors/dialogs/character_property_dlg.h"
#include "editors/dialogs/sound_properties_dlg.h"
#include "editors/dialogs/transparency_effect_dlg.h"
#include "model/character_library.h"
#include "model/character_name.h"
#include "model/editor_services.h"
#include "model/frame_xform.h"
#include "model/image_character.h"
#include "model/mascot_action.h"
#include "model/mascot_character.h"
#include "model/movie.h"
#include "model/shape_character.h"
#include "model/sound_character.h"
#include "model/sprite_character.h"
#include "model/text_character.h"
#include "model/timeline.h"
#include "platform/clipboard_formats.h"
#include "platform/cp932.h"
#include "platform/message_records.h"
#include "platform/paths.h"
#include "platform/profile.h"
#include "ui/controls/command_status_texts.h"
#include "ui/controls/cp932_name_delegate.h"
#include "ui/controls/drag_hover.h"
#include "ui/controls/program_file_dialog.h"
#include "ui/controls/window_caption.h"
#include "ui/panels/character_kind_icons.h"

namespace morva {

namespace {

QString FromCp932(const std::string& s) { return QString::fromStdString(Cp932ToUtf8(s)); }

struct CommandText {
  uint32_t id;
  const char* tooltip;
  const char* status;
};

// Tooltips and fly-by texts of the panel's buttons.
constexpr CommandText kButtonTexts[] = {
    {kCmdCharAddMenu, "キャラクターの追加", "キャラクターの追加"},
    {kCmdCharImport, "キャラクターのインポート",
     "他のMorva Flash Builder ドキュメントからキャラクターをインポートし、ライブラリーに追加します"},
    {kCmdCharProperties, "キャラクターのプロパティー", "キャラクターのプロパティー"},
    {kCmdCharEdit, "選択しているキャラクターの編集", "選択しているキャラクターの編集"},
    {kCmdCharCopy, "コピー", "コピー"},
    {kCmdCharPaste, "貼り付け", "貼り付け"},
    {kCmdCharDelete, "選択項目の削除", "選択項目の削除"},
};

// Left edges of the buttons under the list.
constexpr int kButtonLeft[] = {2, 27, 52, 77, 112, 137, 162};
constexpr int kButtonWidth = 23;
constexpr int kButtonHeight = 26;

// Items of the "キャラクターの追加" menu.
constexpr std::pair<uint32_t, const char*> kAddItems[] = {
    {kCmdCharAddImage, "イメージ"},   {kCmdCharAddMascot, "マスコット"}, {kCmdCharAddText, "テキスト"},
    {kCmdCharAddShape, "シェープ"},   {kCmdCharAddSound, "サウンド"},   {kCmdCharAddButton, "ボタン"},
    {kCmdCharAddSprite, "スプライト"}, {kCmdCharAddQas, "QASファイル"},
};

class QtPanelPrompts : public ICharacterPanelPrompts {
 public:
  PanelAnswer Ask(QWidget* parent, const std::string& text, const char* buttons) override {
    const std::string_view b(buttons);
    QMessageBox::StandardButtons set = QMessageBox::Ok;
    QMessageBox::Icon icon = QMessageBox::Warning;
    if (b == "okcancel") set = QMessageBox::Ok | QMessageBox::Cancel;
    if (b == "yesno") set = QMessageBox::Yes | QMessageBox::No;
    if (b == "yesnocancel") set = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    if (b != "ok") icon = QMessageBox::Question;
    QMessageBox box(icon, MessageBoxTitle(), QString::fromStdString(text), set, parent);
    switch (box.exec()) {
      case QMessageBox::Ok: return PanelAnswer::kOk;
      case QMessageBox::Yes: return PanelAnswer::kYes;
      case QMessageBox::No: return PanelAnswer::kNo;
      default: return PanelAnswer::kCancel;
    }
  }
  QString PromptForFile(QWidget* parent, const QString& title, const QString& filter,
                        const QString& folder) override {
    ProgramFileDialog dialog(parent, title, folder, filter);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // The program's own dialog, so that its captions are the program's and
    // tests can type a path into it.
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return dialog.selectedFiles().first();
  }
};

QtPanelPrompts& DefaultPrompts() {
  static QtPanelPrompts prompts;
  return prompts;
}

}  // namespace

std::string FormatProgramText(const char* format, const std::vector<std::string>& args) {
  std::string out;
  size_t next = 0;
  for (const char* p = format; *p != '\0'; ++p) {
    if (p[0] == '%' && (p[1] == 's' || p[1] == 'd')) {
      if (next < args.size()) out += args[next++];
      ++p;
    } else {
      out += *p;
    }
  }
  return out;
}

// ---- The list model -------------------------------------------------------

CCharacterListModel::CCharacterListModel(CCharacterLibraryBar* bar) : QAbstractTableModel(bar), bar_(bar) {}

int CCharacterListModel::rowCount(const QModelIndex& parent) const {
  if (parent.isValid()) return 0;
  const CCharacterLibrary* lib = bar_->library();
  return lib == nullptr ? 0 : lib->GetCount();
}

int CCharacterListModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 2; }

QVariant CCharacterListModel::data(const QModelIndex& index, int role) const {
  const CCharacterLibrary* lib = bar_->library();
  if (lib == nullptr || !index.isValid() || index.row() >= lib->GetCount()) return {};
  const int row = index.row();
  switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
    case Qt::AccessibleTextRole:
      return index.column() == 0 ? FromCp932(lib->GetNameAt(row)) : bar_->KindTextAt(row);
    case Qt::DecorationRole:
      if (index.column() == 0) return CharacterKindIcon(lib->GetTypeAt(row));
      return {};
    case Qt::UserRole:
      return lib->GetIdAt(row);
    default:
      return {};
  }
}

QVariant CCharacterListModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
  return section == 0 ? QStringLiteral("キャラクター名") : QStringLiteral("種類");
}

Qt::ItemFlags CCharacterListModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::ItemIsDropEnabled;
  Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled;
  if (index.column() == 0) f |= Qt::ItemIsEditable;
  return f;
}

bool CCharacterListModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (role != Qt::EditRole || !index.isValid() || index.column() != 0) return false;
  const bool renamed = bar_->RenameRow(index.row(), value.toString());
  if (renamed) emit dataChanged(index, index);
  return renamed;
}

QStringList CCharacterListModel::mimeTypes() const {
  return {QString::fromStdString(MakeClipboardMimeType(kCfCharactors))};
}

QMimeData* CCharacterListModel::mimeData(const QModelIndexList& indexes) const {
  if (indexes.isEmpty()) return nullptr;
  return bar_->CreateDragMimeData(indexes.first().row()).release();
}

Qt::DropActions CCharacterListModel::supportedDragActions() const {
  return Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;
}

void CCharacterListModel::Reset() {
  beginResetModel();
  endResetModel();
}

void CCharacterListModel::RowsInserted(int row) {
  beginInsertRows({}, row, row);
  endInsertRows();
}

// ---- The panel --------------------------------------------------------------

CCharacterLibraryBar::CCharacterLibraryBar(QWidget* parent) : QWidget(parent), target_(this) {
  setWindowTitle(QStringLiteral("キャラクターライブラリー"));
  setAccessibleName(windowTitle());
  setMinimumSize(kCharacterLibraryMinWidth, kCharacterLibraryMinHeight);
  setAcceptDrops(true);

  model_ = new CCharacterListModel(this);
  list_ = new QTreeView(this);
  list_->setAccessibleName(QStringLiteral("キャラクターリスト"));
  list_->setModel(model_);
  list_->setRootIsDecorated(false);
  list_->setUniformRowHeights(true);
  list_->setItemsExpandable(false);
  list_->setAllColumnsShowFocus(true);
  list_->setSelectionMode(QAbstractItemView::SingleSelection);
  list_->setSelectionBehavior(QAbstractItemView::SelectRows);
  // Qt's own click-to-rename would wake inside the properties dialog a
  // double click opens; the panel times that click itself (see eventFilter).
  list_->setEditTriggers(QAbstractItemView::EditKeyPressed);
  list_->setItemDelegate(new Cp932NameDelegate(list_));
  list_->setIconSize(QSize(16, 15));
  list_->setDragEnabled(true);
  list_->setDragDropMode(QAbstractItemView::DragOnly);
  list_->setDefaultDropAction(Qt::MoveAction);
  // The name takes what the 60-pixel type column leaves; the header keeps it
  // so as the viewport changes (a scroll bar coming or going, a hidden panel
  // laid out later).
  QHeaderView* header = list_->header();
  header->setSectionsClickable(true);
  header->setStretchLastSection(false);
  header->setMinimumSectionSize(20);
  header->setSectionResizeMode(0, QHeaderView::Stretch);
  header->setSectionResizeMode(1, QHeaderView::Fixed);
  list_->setColumnWidth(1, 60);
  list_->setContextMenuPolicy(Qt::CustomContextMenu);
  list_->viewport()->setAcceptDrops(true);
  list_->viewport()->installEventFilter(this);
  list_->installEventFilter(this);

  connect(list_->header(), &QHeaderView::sectionClicked, this, [this](int column) { SortByColumn(column); });
  connect(list_, &QTreeView::doubleClicked, this, [this](const QModelIndex& index) {
    // A double click on the name opens the properties, not the rename.
    if (index.isValid()) OnCommand(kCmdCharProperties);
  });
  connect(list_, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
    std::unique_ptr<QMenu> menu = CreateContextMenu();
    menu->exec(list_->viewport()->mapToGlobal(pos));
  });

  for (size_t i = 0; i < std::size(kButtonTexts); ++i) {
    auto* b = new QToolButton(this);
    b->setIcon(PanelButtonIcon(kButtonTexts[i].id));
    b->setIconSize(QSize(16, 15));
    b->setToolTip(QString::fromUtf8(kButtonTexts[i].tooltip));
    b->setStatusTip(QString::fromUtf8(kButtonTexts[i].status));
    b->setAccessibleName(QString::fromUtf8(kButtonTexts[i].tooltip));
    b->setFixedSize(kButtonWidth, kButtonHeight);
    b->setAutoRaise(false);
    const uint32_t id = kButtonTexts[i].id;
    buttons_[id] = b;
    connect(b, &QToolButton::clicked, this, [this, id] { OnCommand(id); });
  }

  // Keys on the list (not on an open rename edit, which keeps its own
  // copy, paste and undo keys).
  auto key = [this](const QKeySequence& seq, uint32_t id) {
    auto* s = new QShortcut(seq, list_, nullptr, nullptr, Qt::WidgetShortcut);
    connect(s, &QShortcut::activated, this, [this, id] { OnCommand(id); });
  };
  key(QKeySequence(Qt::CTRL | Qt::Key_C), kCmdCharCopy);
  key(QKeySequence(Qt::CTRL | Qt::Key_V), kCmdCharPaste);
  key(QKeySequence(Qt::Key_Delete), kCmdCharDelete);

  rename_timer_ = new QTimer(this);
  rename_timer_->setSingleShot(true);
  connect(rename_timer_, &QTimer::timeout, this, [this] {
    const QModelIndex index = model_->index(click_row_, 0);
    if (index.isValid() && list_->selectionModel()->isRowSelected(click_row_, QModelIndex())) list_->edit(index);
  });
  drag_timer_ = new QTimer(this);
  drag_timer_->setInterval(50);
  connect(drag_timer_, &QTimer::timeout, this, [this] { OnDragTimer(); });

  // The buttons' enabled states follow the selection and the clipboard.
  connect(list_->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { UpdateButtons(); });
  connect(model_, &QAbstractItemModel::modelReset, this, [this] { UpdateButtons(); });
  connect(QApplication::clipboard(), &QClipboard::dataChanged, this, [this] { UpdateButtons(); });
  UpdateButtons();
  resize(260, 320);
}

CCharacterLibraryBar::~CCharacterLibraryBar() = default;

CCharacterLibrary* CCharacterLibraryBar::library() const {
  CMovie* movie = movie_source_ ? movie_source_() : nullptr;
  return movie == nullptr ? nullptr : &movie->character_library();
}

void CCharacterLibraryBar::SetCommandHandler(uint32_t id, std::function<void()> run) {
  if (run) {
    handlers_[id] = std::move(run);
  } else {
    handlers_.erase(id);
  }
  if (auto it = buttons_.find(id); it != buttons_.end()) it->second->setEnabled(IsCommandEnabled(id));
}

void CCharacterLibraryBar::UpdateButtons() {
  for (const auto& [id, b] : buttons_) b->setEnabled(IsCommandEnabled(id));
  buttons_[kCmdCharEdit]->setToolTip(EditCommandText());
}

QToolButton* CCharacterLibraryBar::button(uint32_t id) const {
  auto it = buttons_.find(id);
  return it == buttons_.end() ? nullptr : it->second;
}

void CCharacterLibraryBar::InitBar() {
  model_->Reset();
  LayoutControls();
}

QString CCharacterLibraryBar::KindTextAt(int row) const {
  const CCharacterLibrary* lib = library();
  if (lib == nullptr) return {};
  const int32_t type = lib->GetTypeAt(row);
  return IsCharacterType(type) ? QString::fromLatin1(GetCharacterTypeName(type)) : QString();
}

int CCharacterLibraryBar::SelectedRow() const {
  const QModelIndexList rows = list_->selectionModel()->selectedRows();
  if (rows.isEmpty()) return -1;
  int first = rows.first().row();
  for (const QModelIndex& i : rows) first = std::min(first, i.row());
  return first;
}

void CCharacterLibraryBar::SelectRow(int row) {
  if (row < 0 || row >= model_->rowCount()) return;
  const QModelIndex index = model_->index(row, 0);
  list_->selectionModel()->setCurrentIndex(
      index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  list_->scrollTo(index);
}

void CCharacterLibraryBar::ShowAddedCharacter(int32_t id) {
  RefreshList();
  const CCharacterLibrary* lib = library();
  if (lib == nullptr) return;
  for (int row = 0; row < lib->GetCount(); ++row) {
    if (lib->GetIdAt(row) != id) continue;
    SelectRow(row);
    list_->setFocus();
    return;
  }
}

int32_t CCharacterLibraryBar::SelectedId() const {
  const int row = SelectedRow();
  const CCharacterLibrary* lib = library();
  if (row < 0 || lib == nullptr || row >= lib->GetCount()) return 0;
  return lib->GetIdAt(row);
}

void CCharacterLibraryBar::RefreshList() { ResetRows(SelectedRow()); }

void CCharacterLibraryBar::ResetRows(int selected) {
  model_->Reset();
  const int count = model_->rowCount();
  if (selected >= count) selected = count - 1;
  if (selected >= 0) {
    const QModelIndex index = model_->index(selected, 0);
    list_->selectionModel()->select(index, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    list_->scrollTo(index);
  }
}

void CCharacterLibraryBar::Modified() {
  if (on_modified_) on_modified_();
}

void CCharacterLibraryBar::AfterLibraryChange() {
  MessageCore::Instance().SendToMainFrame(UWM_REFRESH_MASCOT_IMAGE_LIST, 0, 0);
}

ICharacterPanelPrompts& CCharacterLibraryBar::Prompts() {
  return prompts_ != nullptr ? *prompts_ : DefaultPrompts();
}

PanelAnswer CCharacterLibraryBar::Ask(const std::string& utf8, const char* buttons) {
  return Prompts().Ask(this, utf8, buttons);
}

int CCharacterLibraryBar::InsertRow(std::unique_ptr<CCharacter> character, int index) {
  CCharacterLibrary* lib = library();
  if (lib == nullptr) return 0;
  const int count = lib->GetCount();
  const int row = (index < 0 || index > count) ? count : index;
  const int32_t id = lib->Add(std::move(character), row);
  AfterLibraryChange();
  model_->RowsInserted(row);
  const QModelIndex at = model_->index(row, 0);
  list_->selectionModel()->setCurrentIndex(at, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  list_->scrollTo(at);
  Modified();
  return id;
}

// ---- Sorting, renaming, deleting -------------------------------------------

void CCharacterLibraryBar::SortByColumn(int column) {
  CCharacterLibrary* lib = library();
  if (lib == nullptr || lib->GetCount() < 2 || column < 0 || column > 1) return;
  const int32_t selected_id = SelectedId();
  const int n = lib->GetCount();
  // Names are unique in the library, so both keys order the characters
  // strictly and any sort gives the one order an exchange sort gives; the
  // order is applied with Swap.
  struct Key {
    int32_t type;
    std::string name;
  };
  std::vector<Key> keys(n);
  for (int i = 0; i < n; ++i) keys[i] = {lib->GetTypeAt(i), lib->GetNameAt(i)};
  std::vector<int> order(n);
  std::iota(order.begin(), order.end(), 0);
  const bool ascending = sort_ascending_;
  std::sort(order.begin(), order.end(), [&](int a, int b) {
    const Key& x = keys[ascending ? a : b];
    const Key& y = keys[ascending ? b : a];
    if (column == 1 && x.type != y.type) return x.type < y.type;
    // Byte by byte, as unsigned bytes, case-sensitive.
    return x.name < y.name;
  });
  // order[k] is the old index that goes to position k; carry it out with
  // swaps, following where each entry now is.
  std::vector<int> where(n);  // old index -> current position
  std::vector<int> at(n);     // current position -> old index
  std::iota(where.begin(), where.end(), 0);
  std::iota(at.begin(), at.end(), 0);
  bool reordered = false;
  for (int k = 0; k < n; ++k) {
    const int from = where[order[k]];
    if (from == k) continue;
    lib->Swap(k, from);
    reordered = true;
    const int moved = at[k];
    std::swap(at[k], at[from]);
    where[order[k]] = k;
    where[moved] = from;
  }
  sort_ascending_ = !sort_ascending_;
  model_->Reset();
  if (selected_id != 0) {
    for (int i = 0; i < n; ++i) {
      if (lib->GetIdAt(i) == selected_id) {
        list_->selectionModel()->select(model_->index(i, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        list_->scrollTo(model_->index(i, 0));
      }
    }
  }
  // A library already in that order is no change to the document.
  if (reordered) Modified();
}

bool CCharacterLibraryBar::RenameRow(int row, const QString& typed) {
  label_editing_ = false;
  CCharacterLibrary* lib = library();
  if (lib == nullptr || row < 0 || row >= lib->GetCount() || typed.isEmpty()) return false;
  const std::optional<std::string> cp932 = Utf8ToCp932(typed.toStdString());
  // A name the document's code page cannot hold is refused where it is typed.
  if (!cp932) return false;
  // The library keeps names trimmed of single-byte blanks, which the
  // cleaning has already removed, so the name checked is the name stored.
  const std::string name = TrimCharacterName(CleanCharacterName(*cp932));
  if (name.empty()) return false;
  for (int i = 0; i < lib->GetCount(); ++i) {
    if (i != row && CompareCp932(lib->GetNameAt(i), name) == 0) {
      Ask(kMsgCharNameExists, "ok");
      return false;
    }
  }
  // The name confirmed as it was is no change to the document.
  if (lib->GetAt(row)->GetName() == name) return true;
  lib->GetAt(row)->SetName(name);
  AfterLibraryChange();
  Modified();
  return true;
}

void CCharacterLibraryBar::DeleteSelected() {
  CCharacterLibrary* lib = library();
  const int row = SelectedRow();
  if (lib == nullptr || row < 0 || row >= lib->GetCount()) return;
  if (Ask(kMsgCharDeleteConfirm, "yesno") != PanelAnswer::kYes) return;
  const int32_t id = lib->GetIdAt(row);
  const int32_t type = lib->GetTypeAt(row);
  MessageCore& core = MessageCore::Instance();
  if (core.SendToMainFrame(UWM_IS_CHARACTER_USED, static_cast<WPARAM>(id), 0) != 0) {
    if (Ask(kMsgCharInUse, "yesno") != PanelAnswer::kYes) return;
    core.SendToMainFrame(UWM_CHARACTER_DELETED, static_cast<WPARAM>(id), 0);
  } else if (type == kCharacterButton || type == kCharacterSprite) {
    // The frame leaves the character's timeline if it is being edited.
    core.SendToMainFrame(UWM_CHARACTER_DELETED, static_cast<WPARAM>(id), 0);
  }
  lib->DeleteById(id);
  ResetRows(row);
  AfterLibraryChange();
  Modified();
}

// ---- Commands ------------------------------------------------------------------

QString CCharacterLibraryBar::EditCommandText() const {
  const CCharacterLibrary* lib = library();
  const int row = SelectedRow();
  if (lib == nullptr || row < 0) return QStringLiteral("選択しているキャラクターの編集");
  switch (lib->GetTypeAt(row)) {
    case kCharacterImage: return QStringLiteral("透過効果の編集");
    case kCharacterMascot: return QStringLiteral("ポーズアジャストメント");
    case kCharacterText: return QStringLiteral("テキストの編集");
    case kCharacterShape: return QStringLiteral("シェープの編集");
    case kCharacterButton: return QStringLiteral("ボタン編集");
    case kCharacterSprite: return QStringLiteral("スプライト編集");
    default: return QStringLiteral("編集");
  }
}

bool CCharacterLibraryBar::IsCommandEnabled(uint32_t id) const {
  const CCharacterLibrary* lib = library();
  const int row = SelectedRow();
  const int32_t type = (lib != nullptr && row >= 0 && row < lib->GetCount()) ? lib->GetTypeAt(row) : 0;
  switch (id) {
    case kCmdCharAddMenu:
    case kCmdCharAddImage:
    case kCmdCharAddText:
    case kCmdCharAddSound:
    case kCmdCharAddButton:
    case kCmdCharAddSprite:
    case kCmdCharAddQas:
      return lib != nullptr;
    case kCmdCharAddMascot:
    case kCmdCharImport:
    case kCmdCharAddShape:
      return lib != nullptr && handlers_.count(id) != 0;
    case kCmdCharCopy:
    case kCmdCharDelete:
    case kCmdCharRename:
    case kCmdCharProperties:
      return row >= 0;
    case kCmdCharPaste:
      return lib != nullptr && Clipboard().HasFormat(MakeClipboardFormatName(kCfCharactors));
    case kCmdCharEdit:
      switch (type) {
        case kCharacterImage:
        case kCharacterText:
        case kCharacterShape:
        case kCharacterButton:
        case kCharacterSprite:
          return true;
        case kCharacterMascot:
          return IsCommandEnabled(kCmdCharAdjustPose);
        default:
          return false;
      }
    case kCmdCharAdjustPose:
      // The pose builder comes from the builder registry; without it the
      // adjustment cannot run.
      return type == kCharacterMascot && handlers_.count(kCmdCharAdjustPose) != 0;
    case kCmdCharPreviewButton:
      return type == kCharacterButton && handlers_.count(id) != 0;
    case kCmdCharPreviewSprite:
      return type == kCharacterSprite && handlers_.count(id) != 0;
    default:
      return false;
  }
}

bool CCharacterLibraryBar::OnCommand(uint32_t id) {
  if (!IsCommandEnabled(id)) return false;
  switch (id) {
    case kCmdCharAddMenu: {
      std::unique_ptr<QMenu> menu = CreateAddMenu(this);
      QToolButton* b = buttons_[kCmdCharAddMenu];
      menu->exec(b->mapToGlobal(b->rect().center()));
      return true;
    }
    case kCmdCharAddImage: {
      const QString path = PromptForFile("画像ファイルの指定", "画像(bmp, jpeg, gif, png)",
                                         "*.bmp *.jpg *.jpeg *.png *.gif", "ImageDir");
      if (!path.isEmpty()) AddImageFile(path.toStdString(), InsertionIndex());
      return true;
    }
    case kCmdCharAddSound: {
      const QString path = PromptForFile("サウンドファイルの指定", "サウンド(mp3)", "*.mp3", "SoundDir");
      if (!path.isEmpty()) AddSoundFile(path.toStdString(), InsertionIndex());
      return true;
    }
    case kCmdCharAddQas: {
      const QString path = PromptForFile("Morva Action Script Package の読み込み", "Morva Action Script Package(QAS)",
                                         "*.qas", "QasDir");
      if (!path.isEmpty()) AddQasPackage(path.toStdString(), InsertionIndex());
      return true;
    }
    case kCmdCharAddText:
      AddText();
      return true;
    case kCmdCharAddButton:
      AddTimelineCharacter(kCharacterButton);
      return true;
    case kCmdCharAddSprite:
      AddTimelineCharacter(kCharacterSprite);
      return true;
    case kCmdCharCopy:
      CopySelected();
      return true;
    case kCmdCharPaste:
      Paste();
      return true;
    case kCmdCharDelete:
      DeleteSelected();
      return true;
    case kCmdCharRename: {
      const QModelIndex index = model_->index(SelectedRow(), 0);
      list_->setCurrentIndex(index);
      label_editing_ = true;
      list_->edit(index);
      return true;
    }
    case kCmdCharProperties:
      ShowProperties();
      return true;
    case kCmdCharEdit:
      EditCharacter(SelectedId());
      return true;
    default:
      if (auto it = handlers_.find(id); it != handlers_.end()) {
        it->second();
        return true;
      }
      return false;
  }
}

std::unique_ptr<QMenu> CCharacterLibraryBar::CreateAddMenu(QWidget* parent) {
  auto menu = std::make_unique<QMenu>(QStringLiteral("キャラクターの追加"), parent);
  for (const auto& [id, text] : kAddItems) {
    QAction* a = menu->addAction(QString::fromUtf8(text));
    a->setStatusTip(CommandStatusText(id));
    a->setEnabled(IsCommandEnabled(id));
    const uint32_t cmd = id;
    connect(a, &QAction::triggered, this, [this, cmd] { OnCommand(cmd); });
  }
  SetMenuStatusTexts(menu.get());
  return menu;
}

std::unique_ptr<QMenu> CCharacterLibraryBar::CreateContextMenu() {
  auto menu = std::make_unique<QMenu>(this);
  auto add = [&](const QString& text, uint32_t id, const QKeySequence& keys = {}) {
    QAction* a = menu->addAction(text);
    if (!keys.isEmpty()) {
      // Shown only; the keys are the list's own shortcuts.
      a->setShortcut(keys);
      a->setShortcutContext(Qt::WidgetShortcut);
    }
    a->setStatusTip(CommandStatusText(id));
    a->setEnabled(IsCommandEnabled(id));
    connect(a, &QAction::triggered, this, [this, id] { OnCommand(id); });
    return a;
  };
  add(QStringLiteral("削除(&D)"), kCmdCharDelete, QKeySequence(Qt::Key_Delete));
  add(QStringLiteral("コピー(&C)"), kCmdCharCopy, QKeySequence(Qt::CTRL | Qt::Key_C));
  add(QStringLiteral("貼り付け(&P)"), kCmdCharPaste, QKeySequence(Qt::CTRL | Qt::Key_V));
  menu->addSeparator();
  add(QStringLiteral("名前の変更(&N)"), kCmdCharRename);
  QAction* edit = add(QStringLiteral("編集"), kCmdCharEdit);
  if (SelectedRow() >= 0) edit->setText(EditCommandText());
  const CCharacterLibrary* lib = library();
  const int row = SelectedRow();
  const int32_t type = (lib != nullptr && row >= 0) ? lib->GetTypeAt(row) : 0;
  if (type == kCharacterButton) add(QStringLiteral("ボタンプレビュー"), kCmdCharPreviewButton);
  if (type == kCharacterSprite) add(QStringLiteral("スプライトプレビュー"), kCmdCharPreviewSprite);
  add(QStringLiteral("プロパティー(&R)"), kCmdCharProperties);
  menu->addSeparator();
  QMenu* sub = CreateAddMenu(menu.get()).release();
  menu->addMenu(sub);
  add(QStringLiteral("キャラクターのインポート"), kCmdCharImport);
  SetMenuStatusTexts(menu.get());
  return menu;
}

void CCharacterLibraryBar::ShowProperties() {
  CCharacterLibrary* lib = library();
  const int row = SelectedRow();
  if (lib == nullptr || row < 0) return;
  CCharacter* c = lib->GetAt(row);
  if (c->GetType() == kCharacterSound) {
    CSoundPropertiesDlg dlg(window());
    dlg.SetCharacter(static_cast<CSoundCharacter*>(c));
    dlg.exec();
  } else {
    CCharacterPropertyDlg dlg(window());
    dlg.SetCharacter(c);
    dlg.exec();
  }
}

void CCharacterLibraryBar::EditCharacter(int32_t id) {
  CCharacterLibrary* lib = library();
  if (lib == nullptr || id == 0) return;
  CCharacter* c = lib->FindById(id);
  if (c == nullptr) return;
  MessageCore& core = MessageCore::Instance();
  switch (c->GetType()) {
    case kCharacterImage: {
      CTransparencyEffectDlg dlg(window());
      auto* image = static_cast<CImageCharacter*>(c);
      dlg.SetCharacter(image);
      if (dlg.exec() == kTransparencyEffectKeep) {
        const AlphaMask* mask = dlg.GetResultMask();
        image->SetMask(mask != nullptr ? *mask : AlphaMask());
        core.SendToActiveView(UWM_TIMELINE_CHANGED, 0, 0);
        Modified();
      }
      break;
    }
    case kCharacterText:
    case kCharacterShape:
      EditCharacterInDialog(*c, this, {}, [this] { Modified(); });
      break;
    case kCharacterButton:
    case kCharacterSprite:
      OpenTimelineForEditing(c->GetEmbeddedTimeline());
      break;
    case kCharacterMascot:
      if (auto it = handlers_.find(kCmdCharAdjustPose); it != handlers_.end()) it->second();
      break;
    default:
      break;
  }
}

void CCharacterLibraryBar::OpenTimelineForEditing(CTimeline* timeline) {
  // The character's origin sits at the centre of the stage while it is edited.
  MessageCore& core = MessageCore::Instance();
  MovieSizeRecord size;
  core.SendToMainFrame(UWM_GET_MOVIE_SIZE, reinterpret_cast<WPARAM>(&size), 0);
  CFrameXForm base;
  base.x = size.width / 2;
  base.y = size.height / 2;
  timeline->SetBaseXForm(base);
  core.SendToMainFrame(UWM_PUSH_EDIT_TARGET, reinterpret_cast<WPARAM>(timeline), 1);
}

// ---- Layout and the list's events ---------------------------------------------

void CCharacterLibraryBar::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  LayoutControls();
}

void CCharacterLibraryBar::LayoutControls() {
  const int w = width();
  const int h = height();
  list_->setGeometry(0, 0, w, std::max(0, h - 34));
  for (size_t i = 0; i < std::size(kButtonTexts); ++i) {
    buttons_[kButtonTexts[i].id]->move(kButtonLeft[i], h - 30);
  }
}

bool CCharacterLibraryBar::eventFilter(QObject* watched, QEvent* event) {
  if (watched == list_->viewport()) {
    switch (event->type()) {
      case QEvent::MouseButtonPress: {
        auto* e = static_cast<QMouseEvent*>(event);
        rename_timer_->stop();
        const QModelIndex index = list_->indexAt(e->position().toPoint());
        const bool chosen = index.isValid() && list_->selectionModel()->isRowSelected(index.row(), QModelIndex());
        click_row_ = e->button() == Qt::LeftButton && e->modifiers() == Qt::NoModifier && chosen ? index.row() : -1;
        click_pos_ = e->position().toPoint();
        break;
      }
      case QEvent::MouseButtonRelease: {
        auto* e = static_cast<QMouseEvent*>(event);
        const QModelIndex index = list_->indexAt(e->position().toPoint());
        if (click_row_ >= 0 && index.isValid() && index.row() == click_row_ &&
            (e->position().toPoint() - click_pos_).manhattanLength() < QApplication::startDragDistance()) {
          rename_timer_->start(QApplication::doubleClickInterval());
        }
        break;
      }
      case QEvent::MouseButtonDblClick:
        // The double click opens the properties and nothing else.
        rename_timer_->stop();
        click_row_ = -1;
        break;
      case QEvent::DragEnter:
      case QEvent::DragMove: {
        auto* e = static_cast<QDragMoveEvent*>(event);
        const QPoint p = list_->viewport()->mapTo(this, e->position().toPoint());
        const bool known = FollowDragHover(e->mimeData(), p);
        const bool copy = (e->modifiers() & Qt::ControlModifier) != 0;
        if (known && OnCharacterListDragOver(p, false) != 0) {
          const bool is_character =
              e->mimeData()->hasFormat(QString::fromStdString(MakeClipboardMimeType(kCfCharactors)));
          e->setDropAction(is_character && !copy ? Qt::MoveAction : Qt::CopyAction);
          e->accept();
        } else if (known && event->type() == QEvent::DragEnter) {
          AcceptDragEntry(static_cast<QDragEnterEvent*>(e));
        } else {
          e->ignore();
        }
        return true;
      }
      case QEvent::DragLeave:
        drag_timer_->stop();
        return true;
      case QEvent::Drop: {
        auto* e = static_cast<QDropEvent*>(event);
        drag_timer_->stop();
        const QPoint p = list_->viewport()->mapTo(this, e->position().toPoint());
        const bool copy = (e->modifiers() & Qt::ControlModifier) != 0;
        if (HandleDrop(e->mimeData(), p, copy)) {
          e->setDropAction(copy ? Qt::CopyAction : Qt::MoveAction);
          e->accept();
        } else {
          e->ignore();
        }
        return true;
      }
      default:
        break;
    }
  }
  if (watched == list_ && event->type() == QEvent::FocusIn) label_editing_ = false;
  return QWidget::eventFilter(watched, event);
}

void CCharacterLibraryBar::dragEnterEvent(QDragEnterEvent* event) { dragMoveEvent(event); }

void CCharacterLibraryBar::dragMoveEvent(QDragMoveEvent* event) {
  const QPoint p = event->position().toPoint();
  const bool known = FollowDragHover(event->mimeData(), p);
  if (known && OnCharacterListDragOver(p, false) != 0) {
    event->acceptProposedAction();
  } else if (known && event->type() == QEvent::DragEnter) {
    AcceptDragEntry(static_cast<QDragEnterEvent*>(event));
  } else {
    event->ignore();
  }
}

void CCharacterLibraryBar::dragLeaveEvent(QDragLeaveEvent*) { drag_timer_->stop(); }

void CCharacterLibraryBar::dropEvent(QDropEvent* event) {
  drag_timer_->stop();
  const bool copy = (event->modifiers() & Qt::ControlModifier) != 0;
  if (HandleDrop(event->mimeData(), event->position().toPoint(), copy)) {
    event->acceptProposedAction();
  } else {
    event->ignore();
  }
}

void CCharacterLibraryBar::OnDragTimer() {
  if (!drag_hover_.Running()) {
    drag_timer_->stop();
    drag_point_ = drag_tick_point_ = QPoint(-1, -1);
    return;
  }
  // The cursor rested for a tick at the same point: that row takes the
  // focus and comes into view, so resting under the list scrolls it.
  const bool resting = drag_point_ == drag_tick_point_;
  drag_tick_point_ = drag_point_;
  if (resting) OnCharacterListDragOver(drag_point_, true);
}

LRESULT CCharacterLibraryBar::OnMessage(uint32_t msg, WPARAM w, LPARAM l) {
  switch (msg) {
    case UWM_CHECK_ACTION_NAME:
      return 1;
    case UWM_REFRESH_CHARACTER_LIBRARY:
      // Characters added or removed elsewhere (import, the stage's tools).
      RefreshList();
      return 1;
    case UWM_CHARACTER_LIST_DRAGOVER:
      return OnCharacterListDragOver(QPoint(PointParamX(static_cast<LPARAM>(w)), PointParamY(static_cast<LPARAM>(w))),
                                     l != 0);
    case UWM_DROP_CHARACTER_COPY:
      return OnDropCharacterCopy(QPoint(PointParamX(static_cast<LPARAM>(w)), PointParamY(static_cast<LPARAM>(w))),
                                 static_cast<int32_t>(l));
    case UWM_DROP_CHARACTER_MOVE:
      return OnDropCharacterMove(QPoint(PointParamX(static_cast<LPARAM>(w)), PointParamY(static_cast<LPARAM>(w))),
                                 static_cast<int32_t>(l));
    case UWM_DROP_SCENE:
      return OnDropScene(QPoint(PointParamX(static_cast<LPARAM>(w)), PointParamY(static_cast<LPARAM>(w))),
                         static_cast<int>(l));
    default:
      return 0;
  }
}

}  // namespace morva
