#include "ui/panels/motion_library_bar.h"

#include <QAbstractItemDelegate>
#include <QAction>
#include <QApplication>
#include <QDrag>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QMouseEvent>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <cstring>

#include "model/character.h"
#include "model/character_library.h"
#include "model/drag_records.h"
#include "model/editor_services.h"
#include "model/mascot_action.h"
#include "model/motion_library.h"
#include "platform/clipboard_formats.h"
#include "platform/cp932.h"
#include "ui/controls/action_clipboard.h"
#include "ui/controls/action_icons.h"
#include "ui/controls/clipboard_adaptor.h"
#include "ui/controls/command_status_texts.h"
#include "ui/controls/cp932_input_guard.h"
#include "ui/controls/cp932_name_delegate.h"

namespace morva {

namespace {

QString FromCp932(const std::string& s) { return QString::fromStdString(Cp932ToUtf8(s)); }

const char* KindText(int32_t type) {
  switch (type) {
    case CMascotAction::kTypePose: return "POSE";
    case CMascotAction::kTypeMotion: return "MOTION";
    case CMascotAction::kTypeLayered: return "LAYERED";
    default: return "";
  }
}

QString ActionsMimeType() { return QString::fromStdString(MakeClipboardMimeType(kCfActions)); }

// The clipboard format of each kind, in the order a paste looks for them.
constexpr std::array<std::pair<uint32_t, int32_t>, 3> kActionFormats = {{
    {kCfPose, CMascotAction::kTypePose},
    {kCfMotion, CMascotAction::kTypeMotion},
    {kCfLayered, CMascotAction::kTypeLayered},
}};

// One sort direction for the whole run: every sort turns it.
bool g_sort_ascending = false;

}  // namespace

CMotionLibraryBar::CMotionLibraryBar(QWidget* parent) : QWidget(parent) {
  handle_ = MessageCore::Instance().Register(this);
  setWindowTitle(QStringLiteral("マスコットモーションライブラリー"));
  setMinimumSize(200, 100);
  list_ = new QTreeWidget(this);
  list_->setColumnCount(2);
  list_->setHeaderLabels({QStringLiteral("モーション名"), QStringLiteral("種類")});
  list_->setRootIsDecorated(false);
  list_->setSelectionMode(QAbstractItemView::SingleSelection);
  list_->setSelectionBehavior(QAbstractItemView::SelectRows);
  // The name column takes the width the kind column (75 pixels) leaves.
  list_->header()->setStretchLastSection(false);
  list_->header()->setSectionResizeMode(0, QHeaderView::Stretch);
  list_->setColumnWidth(1, 75);
  list_->viewport()->setAcceptDrops(true);
  list_->viewport()->installEventFilter(this);
  // A press held near the list's edge would have the view scroll (and
  // choose the rows it scrolls past) for as long as the drag that follows
  // runs; the drag-over rests scroll the list instead.
  list_->setAutoScroll(false);
  combo_ = new QComboBox(this);
  combo_->setToolTip(QStringLiteral("参照するマスコットのイメージを指定します。"));
  combo_->setStatusTip(combo_->toolTip());
  combo_->setAccessibleName(QStringLiteral("マスコットイメージ"));
  list_->setAccessibleName(QStringLiteral("マスコットモーションライブラリー"));
  list_->installEventFilter(this);
  list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  list_->setContextMenuPolicy(Qt::CustomContextMenu);
  list_->header()->setSectionsClickable(true);
  connect(list_->header(), &QHeaderView::sectionClicked, this, [this](int column) { SortByColumn(column); });
  connect(list_, &QWidget::customContextMenuRequested, this, [this](QPoint p) {
    if (QMenu* menu = PrepareContextMenu()) menu->popup(list_->viewport()->mapToGlobal(p));
  });
  list_->setItemDelegate(new Cp932NameDelegate(list_));
  connect(list_->itemDelegate(), &QAbstractItemDelegate::closeEditor, this, [this] { OnLabelEditEnded(); });
  connect(list_, &QTreeWidget::itemSelectionChanged, this, [this] { UpdateCommandStates(); });

  CommandAction(ID_ACTION_DELETE, QStringLiteral("削除(&D)\tDelete"));
  CommandAction(ID_ACTION_COPY, QStringLiteral("コピー(&C)\tCtrl + C"));
  CommandAction(ID_ACTION_PASTE, QStringLiteral("貼り付け(&P)\tCtrl + V"));
  CommandAction(ID_ACTION_RENAME, QStringLiteral("名前の変更(&N)"));
  CommandAction(ID_ACTION_EDIT, QStringLiteral("編集(&E)"));
  CommandAction(ID_ACTION_CREATE_POSE, QStringLiteral("ポーズの作成(&P)"));
  CommandAction(ID_ACTION_CREATE_MOTION, QStringLiteral("モーションの作成(&M)"));
  CommandAction(ID_ACTION_CREATE_LAYERED, QStringLiteral("レイヤードモーションの作成(&L)"));
  CommandAction(ID_ACTION_IMPORT, QStringLiteral("マスコットモーションのインポート"));
  auto action = [this](uint32_t id) {
    for (QAction* a : actions_) {
      if (a->data().toUInt() == id) return a;
    }
    return static_cast<QAction*>(nullptr);
  };
  context_menu_ = new QMenu(this);
  context_menu_->addAction(action(ID_ACTION_DELETE));
  context_menu_->addAction(action(ID_ACTION_COPY));
  context_menu_->addAction(action(ID_ACTION_PASTE));
  context_menu_->addSeparator();
  context_menu_->addAction(action(ID_ACTION_RENAME));
  context_menu_->addAction(action(ID_ACTION_EDIT));
  context_menu_->addSeparator();
  QMenu* create = context_menu_->addMenu(QStringLiteral("マスコットモーションの作成"));
  add_menu_ = new QMenu(this);
  for (uint32_t id : {ID_ACTION_CREATE_POSE, ID_ACTION_CREATE_MOTION, ID_ACTION_CREATE_LAYERED}) {
    create->addAction(action(id));
    add_menu_->addAction(action(id));
  }
  context_menu_->addAction(action(ID_ACTION_IMPORT));
  SetMenuStatusTexts(context_menu_);
  SetMenuStatusTexts(add_menu_);

  struct ButtonSpec {
    uint32_t id;
    const char* tip;
    LibraryGlyph glyph;
  };
  const ButtonSpec specs[] = {
      {ID_ACTION_ADD, "マスコットモーションの追加", LibraryGlyph::Add},
      {ID_ACTION_IMPORT, "マスコットモーションのインポート", LibraryGlyph::Import},
      {ID_ACTION_EDIT, "選択項目の編集", LibraryGlyph::Edit},
      {ID_ACTION_COPY, "コピー", LibraryGlyph::Copy},
      {ID_ACTION_PASTE, "貼り付け", LibraryGlyph::Paste},
      {ID_ACTION_DELETE, "選択項目の削除", LibraryGlyph::Delete},
  };
  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(0);
  for (const ButtonSpec& button : specs) {
    auto* b = new QToolButton(this);
    b->setIcon(LibraryCommandIcon(button.glyph));
    b->setToolTip(QString::fromUtf8(button.tip));
    b->setStatusTip(CommandStatusText(button.id));
    b->setAccessibleName(QString::fromUtf8(button.tip));
    b->setFixedSize(25, 25);
    b->setAutoRaise(true);
    const uint32_t id = button.id;
    if (id == ID_ACTION_ADD) {
      connect(b, &QToolButton::clicked, this, [this, b] {
        UpdateCommandStates();
        add_menu_->popup(b->mapToGlobal(b->rect().center()));
      });
    } else {
      connect(b, &QToolButton::clicked, this, [this, id] { Run(id); });
    }
    buttons->addWidget(b);
    if (id == ID_ACTION_IMPORT) buttons->addSpacing(5);
    buttons_.emplace_back(id, b);
  }
  buttons->addStretch(1);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(list_, 1);
  layout->addWidget(new QLabel(QStringLiteral("マスコットイメージ"), this));
  layout->addWidget(combo_);
  layout->addLayout(buttons);
  connect(combo_, &QComboBox::currentIndexChanged, this, [this](int index) {
    mascot_ = nullptr;
    if (index < 0 || characters_ == nullptr) return;
    const int32_t id = combo_->itemData(index).toInt();
    for (int i = 0; i < characters_->GetCount(); ++i) {
      if (characters_->GetIdAt(i) == id) mascot_ = characters_->GetAt(i);
    }
    UpdateCommandStates();
  });
  connect(list_, &QTreeWidget::itemDoubleClicked, this, [this] { EditSelectedItem(); });
  rename_timer_ = new QTimer(this);
  rename_timer_->setSingleShot(true);
  connect(rename_timer_, &QTimer::timeout, this, [this] {
    // Only while the clicked row is still the chosen one (a key or a
    // command may have moved the selection in the meantime).
    if (click_row_ >= 0 && click_row_ == SelectedRow() && !label_editing_) Run(ID_ACTION_RENAME);
    click_row_ = -1;
  });
}

CMotionLibraryBar::~CMotionLibraryBar() { MessageCore::Instance().Unregister(handle_); }

void CMotionLibraryBar::InitBar() {
  RefreshList();
  RefreshMascotImageList();
  UpdateCommandStates();
}

int CMotionLibraryBar::SelectedRow() const {
  QTreeWidgetItem* item = list_->currentItem();
  if (item == nullptr || !item->isSelected()) return -1;
  return list_->indexOfTopLevelItem(item);
}

void CMotionLibraryBar::SelectRow(int row) {
  QTreeWidgetItem* item = list_->topLevelItem(row);
  if (item == nullptr) return;
  list_->setCurrentItem(item);
  item->setSelected(true);
  list_->scrollToItem(item);
}

void CMotionLibraryBar::RefreshList() {
  int selected = SelectedRow();
  list_->clear();
  if (motions_ == nullptr) return;
  for (int i = 0; i < motions_->GetCount(); ++i) {
    const CMascotAction* action = motions_->GetAt(i);
    auto* item = new QTreeWidgetItem({FromCp932(action->GetName()), QString::fromLatin1(KindText(action->GetType()))});
    item->setIcon(0, ActionKindIcon(GetStoredType(*action)));
    list_->addTopLevelItem(item);
  }
  if (selected >= list_->topLevelItemCount()) selected = list_->topLevelItemCount() - 1;
  if (selected >= 0) SelectRow(selected);
  UpdateCommandStates();
}

void CMotionLibraryBar::RefreshMascotImageList() {
  const QSignalBlocker block(combo_);
  int remembered = combo_->currentIndex();
  if (characters_ != nullptr) {
    for (int i = 0; i < characters_->GetCount(); ++i) {
      if (characters_->GetTypeAt(i) != kCharacterMascot) continue;
      const int32_t id = characters_->GetIdAt(i);
      const QString name = FromCp932(characters_->GetNameAt(i));
      const int at = combo_->findData(id);
      if (at < 0) {
        combo_->addItem(name, id);
      } else if (combo_->itemText(at) != name) {
        combo_->setItemText(at, name);
      }
    }
  }
  for (int at = combo_->count() - 1; at >= 0; --at) {
    const int32_t id = combo_->itemData(at).toInt();
    bool alive = false;
    if (characters_ != nullptr) {
      for (int i = 0; i < characters_->GetCount(); ++i) {
        alive = alive || (characters_->GetIdAt(i) == id && characters_->GetTypeAt(i) == kCharacterMascot);
      }
    }
    if (!alive) {
      if (at == remembered)
        remembered = -1;
      else if (at < remembered)
        --remembered;
      combo_->removeItem(at);
    }
  }
  if (remembered < 0) remembered = combo_->count() > 0 ? 0 : -1;
  combo_->setCurrentIndex(remembered);
  mascot_ = nullptr;
  if (remembered >= 0 && characters_ != nullptr) {
    const int32_t id = combo_->itemData(remembered).toInt();
    for (int i = 0; i < characters_->GetCount(); ++i) {
      if (characters_->GetIdAt(i) == id) mascot_ = characters_->GetAt(i);
    }
  }
  UpdateCommandStates();
}

int CMotionLibraryBar::FindItemByName(const std::string& name) const {
  if (motions_ == nullptr) return -1;
  for (int i = 0; i < motions_->GetCount(); ++i) {
    if (CompareCp932(motions_->GetAt(i)->GetName(), name) == 0) return i;
  }
  return -1;
}

void CMotionLibraryBar::SelectRowByName(const std::string& name) {
  const int row = FindItemByName(name);
  if (row >= 0) SelectRow(row);
}

void CMotionLibraryBar::Modified() {
  if (on_modified_) on_modified_();
}

void CMotionLibraryBar::CreateItem(int32_t type) {
  if (motions_ == nullptr || mascot_ == nullptr) return;
  std::unique_ptr<IActionBuilder> builder = EditorServices().CreateBuilder(type, handle_, kBuilderNew);
  if (!builder) return;
  builder->SetMascot(mascot_);
  const char* base = type == CMascotAction::kTypePose     ? "無題ポーズ"
                     : type == CMascotAction::kTypeMotion ? "無題モーション"
                                                          : "無題レイヤードモーション";
  const std::string base_cp932 = Utf8ToCp932(base).value_or("");
  std::string name = base_cp932;
  for (int n = 1; FindItemByName(name) >= 0; ++n) name = base_cp932 + std::to_string(n);
  builder->GetAction().SetName(name);
  if (builder->DoModal() == kBuilderConfirmed) {
    std::unique_ptr<CMascotAction> item = builder->GetAction().Clone();
    const std::string stored = item->GetName();
    motions_->Add(std::move(item));
    RefreshList();
    SelectRowByName(stored);
    Modified();
  } else {
    RefreshList();
  }
}

void CMotionLibraryBar::EditSelectedItem() {
  const int row = SelectedRow();
  if (motions_ == nullptr || row < 0) return;
  if (mascot_ == nullptr) {
    EditorServices().ShowMessage(kMsgNoMascotImage);
    return;
  }
  CMascotAction* target = motions_->GetAt(row);
  std::unique_ptr<IActionBuilder> builder = EditorServices().CreateBuilder(target->GetType(), handle_, kBuilderEdit);
  if (!builder) return;
  builder->SetMascot(mascot_);
  std::unique_ptr<CMascotAction> copy = target->Clone();
  builder->GetAction().SetName(copy->GetName());
  ByteWriter w;
  target->WriteFlat(w);
  {
    ByteReader r(w.bytes());
    builder->GetAction().ReadFlat(r);
  }
  if (builder->DoModal() == kBuilderConfirmed) {
    ByteWriter out;
    builder->GetAction().WriteFlat(out);
    ByteReader r(out.bytes());
    target->ReadFlat(r);
    target->SetName(builder->GetAction().GetName());
    Modified();
  }
  const std::string name = target->GetName();
  RefreshList();
  SelectRowByName(name);
}

std::unique_ptr<QMimeData> CMotionLibraryBar::CreateDragMimeData(int row) const {
  if (row < 0 || row >= list_->topLevelItemCount()) return nullptr;
  const int32_t index = row;
  const std::array<uint8_t, 4> bytes = MakeDragIndexRecord(static_cast<uint32_t>(index));
  auto mime = std::make_unique<QMimeData>();
  mime->setData(ActionsMimeType(), QByteArray(reinterpret_cast<const char*>(bytes.data()), 4));
  return mime;
}

int CMotionLibraryBar::ReadDragIndex(const QMimeData* mime) {
  if (mime == nullptr || !mime->hasFormat(ActionsMimeType())) return -1;
  const std::optional<uint32_t> v = ReadDragIndexRecord(PayloadBytes(mime->data(ActionsMimeType())));
  return v ? static_cast<int32_t>(*v) : -1;
}

int CMotionLibraryBar::RowAtListPoint(QPoint p) const {
  const int count = list_->topLevelItemCount();
  if (count == 0) return -1;
  if (QTreeWidgetItem* item = list_->itemAt(QPoint(1, p.y()))) return list_->indexOfTopLevelItem(item);
  if (p.y() < list_->visualItemRect(list_->topLevelItem(0)).top()) return 0;
  if (p.y() >= list_->visualItemRect(list_->topLevelItem(count - 1)).bottom()) return count - 1;
  return -1;
}

LRESULT CMotionLibraryBar::OnDragOver(LPARAM point, bool resting) {
  const QPoint p(PointParamX(point), PointParamY(point));
  if (!list_->geometry().adjusted(0, 0, 0, 10).contains(p)) return 0;
  if (!resting) return 1;
  const int row = RowAtListPoint(list_->viewport()->mapFrom(this, p));
  if (row >= 0) {
    list_->setCurrentItem(list_->topLevelItem(row), 0, QItemSelectionModel::NoUpdate);
    list_->scrollToItem(list_->topLevelItem(row));
  }
  return 1;
}

LRESULT CMotionLibraryBar::OnDropItem(LPARAM point, int source) {
  const int count = list_->topLevelItemCount();
  if (source < 0 || source >= count || motions_ == nullptr) return 0;
  const QPoint p(PointParamX(point), PointParamY(point));
  if (!list_->geometry().adjusted(0, 0, 0, 10).contains(p)) return 0;
  const int target = RowAtListPoint(list_->viewport()->mapFrom(this, p));
  if (target < 0 || target == source || target >= count) return 0;
  if (!motions_->Move(source, target)) return 1;
  RefreshList();
  SelectRow(target);
  Modified();
  return 1;
}

bool CMotionLibraryBar::eventFilter(QObject* watched, QEvent* e) {
  if (watched == list_ && e->type() == QEvent::KeyPress && !label_editing_) {
    auto* ke = static_cast<QKeyEvent*>(e);
    const bool ctrl = (ke->modifiers() & Qt::ControlModifier) != 0;
    uint32_t id = 0;
    if (ke->key() == Qt::Key_Delete && !ctrl) id = ID_ACTION_DELETE;
    if (ke->key() == Qt::Key_C && ctrl) id = ID_ACTION_COPY;
    if (ke->key() == Qt::Key_V && ctrl) id = ID_ACTION_PASTE;
    // F2 renames in place, as in the scene and character libraries; it
    // takes the command's road so the label edit flag is set as for the
    // menu item.
    if (ke->key() == Qt::Key_F2 && ke->modifiers() == Qt::NoModifier) id = ID_ACTION_RENAME;
    if (id != 0) {
      Run(id);
      return true;
    }
    return false;
  }
  if (watched != list_->viewport()) return QWidget::eventFilter(watched, e);
  switch (e->type()) {
    case QEvent::MouseButtonPress: {
      auto* me = static_cast<QMouseEvent*>(e);
      pressed_ = me->button() == Qt::LeftButton;
      press_pos_ = me->position().toPoint();
      QTreeWidgetItem* item = list_->itemAt(press_pos_);
      pressed_row_ = item != nullptr ? list_->indexOfTopLevelItem(item) : -1;
      // The list has not yet chosen the pressed row: a row chosen already
      // is one the user clicks a second time.
      rename_timer_->stop();
      const bool chosen = pressed_row_ >= 0 && pressed_row_ == SelectedRow();
      click_row_ = pressed_ && me->modifiers() == Qt::NoModifier && chosen ? pressed_row_ : -1;
      return false;
    }
    case QEvent::MouseButtonRelease: {
      auto* me = static_cast<QMouseEvent*>(e);
      pressed_ = false;
      const QPoint at = me->position().toPoint();
      QTreeWidgetItem* item = list_->itemAt(at);
      const int row = item != nullptr ? list_->indexOfTopLevelItem(item) : -1;
      if (me->button() == Qt::LeftButton && click_row_ >= 0 && row == click_row_ &&
          (at - press_pos_).manhattanLength() < QApplication::startDragDistance()) {
        rename_timer_->start(QApplication::doubleClickInterval());
      }
      return false;
    }
    case QEvent::MouseButtonDblClick:
      // The double click edits the item in its builder and nothing else.
      rename_timer_->stop();
      click_row_ = -1;
      return false;
    case QEvent::MouseMove: {
      auto* me = static_cast<QMouseEvent*>(e);
      if (!pressed_ || (me->position().toPoint() - press_pos_).manhattanLength() < QApplication::startDragDistance()) {
        return false;
      }
      pressed_ = false;
      click_row_ = -1;
      // The drag carries the row the button went down on.
      const int row = pressed_row_ >= 0 ? pressed_row_ : SelectedRow();
      std::unique_ptr<QMimeData> mime = CreateDragMimeData(row);
      if (!mime) return false;
      setFocus();
      if (drag_runner_) {
        drag_runner_(*mime);
        return true;
      }
      auto* drag = new QDrag(this);
      drag->setMimeData(mime.release());
      drag->exec(Qt::CopyAction | Qt::MoveAction);
      return true;
    }
    case QEvent::DragEnter:
    case QEvent::DragMove: {
      auto* de = static_cast<QDragMoveEvent*>(e);
      if (!de->mimeData()->hasFormat(ActionsMimeType())) {
        de->ignore();
        return true;
      }
      const QPoint p = list_->viewport()->mapTo(this, de->position().toPoint());
      // A cursor that stands where it stood at the last report rests.
      const bool resting = p == last_drag_point_;
      last_drag_point_ = p;
      const LRESULT r = MessageCore::Instance().Send(handle_, UWM_ACTION_LIST_DRAGOVER, MakePointParam(p.x(), p.y()),
                                                     resting ? 1 : 0);
      if (r != 0) {
        de->setDropAction(Qt::MoveAction);
        de->accept();
      } else {
        de->ignore();
      }
      return true;
    }
    case QEvent::Drop: {
      auto* de = static_cast<QDropEvent*>(e);
      const int index = ReadDragIndex(de->mimeData());
      const QPoint p = list_->viewport()->mapTo(this, de->position().toPoint());
      last_drag_point_ = QPoint(-1, -1);
      if (index >= 0 &&
          MessageCore::Instance().Send(handle_, UWM_DROP_ACTION_ITEM, MakePointParam(p.x(), p.y()), index) != 0) {
        de->setDropAction(Qt::MoveAction);
        de->accept();
      } else {
        de->ignore();
      }
      return true;
    }
    default: return false;
  }
}

QAction* CMotionLibraryBar::CommandAction(uint32_t id, const QString& text) {
  auto* a = new QAction(text, this);
  a->setData(static_cast<uint>(id));
  connect(a, &QAction::triggered, this, [this, id] { Run(id); });
  actions_.push_back(a);
  return a;
}

void CMotionLibraryBar::SetImportHandler(std::function<void()> handler) {
  on_import_ = std::move(handler);
  UpdateCommandStates();
}

QToolButton* CMotionLibraryBar::button(uint32_t id) const {
  for (const auto& [bid, b] : buttons_) {
    if (bid == id) return b;
  }
  return nullptr;
}

bool CMotionLibraryBar::IsEnabled(uint32_t id) const {
  const bool row = SelectedRow() >= 0;
  switch (id) {
    case ID_ACTION_CREATE_POSE:
    case ID_ACTION_CREATE_MOTION:
    case ID_ACTION_CREATE_LAYERED:
    case ID_ACTION_ADD: return mascot_ != nullptr;
    case ID_ACTION_EDIT: return mascot_ != nullptr && row;
    case ID_ACTION_DELETE: return row && !label_editing_;
    case ID_ACTION_RENAME:
    case ID_ACTION_COPY: return row;
    case ID_ACTION_PASTE:
      for (const auto& [format, type] : kActionFormats) {
        if (Clipboard().HasFormat(MakeClipboardFormatName(format))) return true;
      }
      return false;
    case ID_ACTION_IMPORT: return static_cast<bool>(on_import_);
    default: return false;
  }
}

void CMotionLibraryBar::UpdateCommandStates() {
  for (QAction* a : actions_) a->setEnabled(IsEnabled(a->data().toUInt()));
  for (const auto& [id, b] : buttons_) b->setEnabled(IsEnabled(id));
}

QMenu* CMotionLibraryBar::PrepareContextMenu() {
  UpdateCommandStates();
  return context_menu_;
}

void CMotionLibraryBar::Run(uint32_t id) {
  if (!IsEnabled(id)) return;
  switch (id) {
    case ID_ACTION_CREATE_POSE: CreateItem(CMascotAction::kTypePose); break;
    case ID_ACTION_CREATE_MOTION: CreateItem(CMascotAction::kTypeMotion); break;
    case ID_ACTION_CREATE_LAYERED: CreateItem(CMascotAction::kTypeLayered); break;
    case ID_ACTION_EDIT: EditSelectedItem(); break;
    case ID_ACTION_DELETE: DeleteSelectedItem(); break;
    case ID_ACTION_RENAME: RenameSelectedItem(); break;
    case ID_ACTION_COPY: CopySelectedItem(); break;
    case ID_ACTION_PASTE: PasteItem(); break;
    case ID_ACTION_IMPORT: on_import_(); break;
    case ID_ACTION_ADD:
      if (QToolButton* b = button(ID_ACTION_ADD)) add_menu_->popup(b->mapToGlobal(b->rect().center()));
      break;
    default: break;
  }
  UpdateCommandStates();
}

void CMotionLibraryBar::DeleteSelectedItem() {
  const int row = SelectedRow();
  if (motions_ == nullptr || row < 0) return;
  const QString question = QString::fromUtf8(kMsgConfirmDeleteAction);
  const bool yes =
      ask_ ? ask_(question)
           : QMessageBox::question(this, QString(), question, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
  if (!yes) return;
  motions_->RemoveAt(row);
  RefreshList();
  Modified();
}

void CMotionLibraryBar::RenameSelectedItem() {
  const int row = SelectedRow();
  if (row < 0) return;
  QTreeWidgetItem* item = list_->topLevelItem(row);
  label_editing_ = true;
  label_before_ = item->text(0);
  item->setFlags(item->flags() | Qt::ItemIsEditable);
  list_->editItem(item, 0);
}

void CMotionLibraryBar::OnLabelEditEnded() {
  if (!label_editing_) return;
  label_editing_ = false;
  const int row = SelectedRow();
  QTreeWidgetItem* item = row >= 0 ? list_->topLevelItem(row) : nullptr;
  if (item == nullptr || motions_ == nullptr) return;
  item->setFlags(item->flags() & ~Qt::ItemIsEditable);
  const QString typed = item->text(0);
  if (typed.isEmpty() || typed == label_before_) {
    item->setText(0, label_before_);
    return;
  }
  const std::optional<std::string> name = Utf8ToCp932(typed.toStdString());
  if (!name) {
    item->setText(0, label_before_);
    EditorServices().ShowMessage(kMsgNotCp932);
    return;
  }
  for (int i = 0; i < motions_->GetCount(); ++i) {
    if (i != row && CompareCp932(motions_->GetAt(i)->GetName(), *name) == 0) {
      item->setText(0, label_before_);
      EditorServices().ShowMessage(kMsgActionNameExists);
      return;
    }
  }
  motions_->GetAt(row)->SetName(*name);
  Modified();
  UpdateCommandStates();
}

void CMotionLibraryBar::CopySelectedItem() {
  const int row = SelectedRow();
  if (motions_ == nullptr || row < 0) return;
  PutActionOnClipboard(*motions_->GetAt(row));
}

void CMotionLibraryBar::PasteItem() {
  if (motions_ == nullptr) return;
  for (const auto& [format, type] : kActionFormats) {
    if (!Clipboard().HasFormat(MakeClipboardFormatName(format))) continue;
    std::unique_ptr<CMascotAction> item = ReadActionFromClipboard(type);
    if (!item) return;
    const std::string base = item->GetName();
    std::string candidate = base;
    for (int n = 1; FindItemByName(candidate) >= 0; ++n) candidate = base + std::to_string(n);
    item->SetName(candidate);
    motions_->Add(std::move(item));
    RefreshList();
    SelectRowByName(candidate);
    Modified();
    return;
  }
}

void CMotionLibraryBar::SortByColumn(int column) {
  if (motions_ == nullptr || motions_->GetCount() < 2) return;
  const int selected = SelectedRow();
  const std::string remembered = selected >= 0 ? motions_->GetAt(selected)->GetName() : std::string();
  g_sort_ascending = !g_sort_ascending;
  auto before = [column](const CMascotAction& a, const CMascotAction& b) {
    if (column == 1 && a.GetType() != b.GetType()) return a.GetType() < b.GetType();
    return CompareCp932(a.GetName(), b.GetName()) < 0;
  };
  // A selection sort by exchanging items, so the library keeps its own objects.
  const int count = motions_->GetCount();
  bool reordered = false;
  for (int i = 0; i < count - 1; ++i) {
    int best = i;
    for (int j = i + 1; j < count; ++j) {
      const CMascotAction& cand = *motions_->GetAt(j);
      const CMascotAction& cur = *motions_->GetAt(best);
      if (g_sort_ascending ? before(cand, cur) : before(cur, cand)) best = j;
    }
    if (best != i) {
      motions_->Swap(i, best);
      reordered = true;
    }
  }
  RefreshList();
  if (selected >= 0) SelectRowByName(remembered);
  // A library already in that order is no change to the document.
  if (reordered) Modified();
}

LRESULT CMotionLibraryBar::OnMessage(uint32_t msg, WPARAM w, LPARAM l) {
  switch (msg) {
    case UWM_CHECK_ACTION_NAME: {
      const auto* name = reinterpret_cast<const std::string*>(w);
      if (name == nullptr || motions_ == nullptr) return 0;
      const int found = FindItemByName(*name);
      const int selected = SelectedRow();
      // Renaming with no row selected is checked as a new name.
      if (l == 1 || (l == 0 && selected < 0)) return found < 0 ? 1 : 0;
      if (l != 0) return 0;
      if (CompareCp932(motions_->GetAt(selected)->GetName(), *name) == 0) return 1;
      for (int i = 0; i < motions_->GetCount(); ++i) {
        if (i != selected && CompareCp932(motions_->GetAt(i)->GetName(), *name) == 0) return 0;
      }
      return 1;
    }
    case UWM_STORE_ACTION: {
      const auto* action = reinterpret_cast<const CMascotAction*>(w);
      if (action == nullptr || motions_ == nullptr) return 0;
      const int selected = SelectedRow();
      const std::string remembered = selected >= 0 ? motions_->GetAt(selected)->GetName() : std::string();
      const int existing = l == 1 ? FindItemByName(action->GetName()) : -1;
      if (existing >= 0) {
        ByteWriter out;
        action->WriteFlat(out);
        ByteReader r(out.bytes());
        CMascotAction* target = motions_->GetAt(existing);
        target->ReadFlat(r);
        target->SetName(action->GetName());
      } else {
        // An overwrite of a name no item bears adds the item instead.
        motions_->Add(action->Clone());
      }
      RefreshList();
      if (selected >= 0) SelectRowByName(remembered);
      Modified();
      return 1;
    }
    case UWM_GET_MOTION_LIBRARY: return reinterpret_cast<LRESULT>(motions_);
    case UWM_NEW_DOCUMENT:
      combo_->clear();
      mascot_ = nullptr;
      list_->clear();
      RefreshList();
      return 1;
    case UWM_ACTION_LIST_DRAGOVER: return OnDragOver(static_cast<LPARAM>(w), l != 0);
    case UWM_DROP_ACTION_ITEM: return OnDropItem(static_cast<LPARAM>(w), static_cast<int>(l));
    case UWM_REFRESH_MASCOT_IMAGE_LIST: RefreshMascotImageList(); return 1;
    default: return 0;
  }
}

}  // namespace morva
