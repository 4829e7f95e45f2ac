/*
 * Shows the motion library as a list and lets the user create, edit and reorder its items, with a
 * combo box choosing the mascot image handed to the builders. The list is a copy of the library in
 * the same order, so a row number doubles as a library index and each change to the library is
 * followed by RefreshList. Builders receive the panel's handle and can check names and store items
 * through OnMessage. Dragging passes through the event filter, which turns drag events into
 * messages to the panel itself. The libraries are held by plain pointer and may be null.
 */
#include "ui/motion_library_bar.h"

#include <QApplication>
#include <QDrag>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QHeaderView>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QVBoxLayout>

#include <cstring>

#include "model/character.h"
#include "model/character_library.h"
#include "model/editor_services.h"
#include "model/mascot_action.h"
#include "model/motion_library.h"
#include "platform/clipboard_formats.h"
#include "platform/cp932.h"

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
  list_->setColumnWidth(0, 200);
  list_->setColumnWidth(1, 70);
  // An item view gets its mouse and drag events on the viewport, so both drop acceptance and the
  // event filter belong there rather than on the list.
  list_->viewport()->setAcceptDrops(true);
  list_->viewport()->installEventFilter(this);
  combo_ = new QComboBox(this);
  combo_->setToolTip(QStringLiteral("参照するマスコットのイメージを指定します。"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(list_, 1);
  layout->addWidget(new QLabel(QStringLiteral("マスコットイメージ"), this));
  layout->addWidget(combo_);
  // The combo entry carries the character's id, not its index, so the pointer is looked up afresh
  // in the library. It stays null when no character has that id.
  connect(combo_, &QComboBox::currentIndexChanged, this, [this](int index) {
    mascot_ = nullptr;
    if (index < 0 || characters_ == nullptr) return;
    const int32_t id = combo_->itemData(index).toInt();
    for (int i = 0; i < characters_->GetCount(); ++i) {
      if (characters_->GetIdAt(i) == id) mascot_ = characters_->GetAt(i);
    }
  });
  connect(list_, &QTreeWidget::itemDoubleClicked, this, [this] { EditSelectedItem(); });
}

CMotionLibraryBar::~CMotionLibraryBar() { MessageCore::Instance().Unregister(handle_); }

void CMotionLibraryBar::InitBar() {
  RefreshList();
  RefreshMascotImageList();
}

// The current item alone is not enough: OnDragOver moves the current item without selecting it,
// and such a row must not count as the selection.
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
  // Clearing the list loses the selection, so its row number is kept and clamped to the new
  // length. With row 4 selected and three items left, row 2 is selected; an empty list ends at -1
  // and selects nothing.
  int selected = SelectedRow();
  list_->clear();
  if (motions_ == nullptr) return;
  for (int i = 0; i < motions_->GetCount(); ++i) {
    const CMascotAction* action = motions_->GetAt(i);
    auto* item = new QTreeWidgetItem({FromCp932(action->GetName()), QString::fromLatin1(KindText(action->GetType()))});
    list_->addTopLevelItem(item);
  }
  if (selected >= list_->topLevelItemCount()) selected = list_->topLevelItemCount() - 1;
  if (selected >= 0) SelectRow(selected);
}

void CMotionLibraryBar::RefreshMascotImageList() {
  // Entries are updated in place instead of being rebuilt, which keeps the user's choice. Blocked
  // signals stop the index handler from running at each step, so this method has to set mascot_
  // itself at the end.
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
  // Runs backwards so that removing an entry does not shift the ones still to be visited. An entry
  // stays while its id still belongs to a character of the mascot kind.
  for (int at = combo_->count() - 1; at >= 0; --at) {
    const int32_t id = combo_->itemData(at).toInt();
    bool alive = false;
    if (characters_ != nullptr) {
      for (int i = 0; i < characters_->GetCount(); ++i) {
        alive = alive || (characters_->GetIdAt(i) == id && characters_->GetTypeAt(i) == kCharacterMascot);
      }
    }
    if (!alive) {
      // Keeps the remembered index on the same entry: with 3 remembered, removing entry 1 makes it
      // 2, while removing entry 3 itself makes it -1, and the first remaining entry is chosen
      // below.
      if (at == remembered) remembered = -1;
      else if (at < remembered) --remembered;
      combo_->removeItem(at);
    }
  }
  if (remembered < 0) remembered = combo_->count() > 0 ? 0 : -1;
  combo_->setCurrentIndex(remembered);
  // The old pointer may belong to a character that has gone, so it is dropped before the lookup by
  // id.
  mascot_ = nullptr;
  if (remembered >= 0 && characters_ != nullptr) {
    const int32_t id = combo_->itemData(remembered).toInt();
    for (int i = 0; i < characters_->GetCount(); ++i) {
      if (characters_->GetIdAt(i) == id) mascot_ = characters_->GetAt(i);
    }
  }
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
  // Without a chosen mascot image nothing is created, and no message is shown.
  if (motions_ == nullptr || mascot_ == nullptr) return;
  std::unique_ptr<IActionBuilder> builder = EditorServices().CreateBuilder(type, handle_, kBuilderNew);
  if (!builder) return;
  builder->SetMascot(mascot_);
  const char* base = type == CMascotAction::kTypePose     ? "無題ポーズ"
                     : type == CMascotAction::kTypeMotion ? "無題モーション"
                                                          : "無題レイヤードモーション";
  const std::string base_cp932 = Utf8ToCp932(base).value_or("");
  std::string name = base_cp932;
  // Tries the bare name first, then appends 1, 2 and so on until no item bears it: if the base
  // name and base name 1 exist, the new item gets 2.
  for (int n = 1; FindItemByName(name) >= 0; ++n) name = base_cp932 + std::to_string(n);
  builder->GetAction().SetName(name);
  if (builder->DoModal() == kBuilderConfirmed) {
    // The builder keeps its own action, so the library is given a clone. The name is read before
    // the move below empties the pointer.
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

// The builder works on its own action, filled from the item through a flat byte record, and the
// item is written back when the dialog is confirmed. The name is set separately from the record in
// both directions.
void CMotionLibraryBar::EditSelectedItem() {
  const int row = SelectedRow();
  if (motions_ == nullptr || row < 0) return;
  if (mascot_ == nullptr) {
    EditorServices().ShowMessage("参照するマスコットイメージが見つかりません。または、選択されていません。");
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
  // Read after the edit, as confirming may have renamed the item; the rebuilt list is then
  // searched for this name.
  const std::string name = target->GetName();
  RefreshList();
  SelectRowByName(name);
}

std::unique_ptr<QMimeData> CMotionLibraryBar::CreateDragMimeData(int row) const {
  if (row < 0 || row >= list_->topLevelItemCount()) return nullptr;
  const int32_t index = row;
  char bytes[4];
  // The row is stored lowest byte first whatever the machine's byte order: row 258 becomes 2, 1,
  // 0, 0. ReadDragIndex puts the bytes together in the same order.
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<char>(static_cast<uint32_t>(index) >> (8 * i));
  auto mime = std::make_unique<QMimeData>();
  mime->setData(ActionsMimeType(), QByteArray(bytes, 4));
  return mime;
}

int CMotionLibraryBar::ReadDragIndex(const QMimeData* mime) {
  if (mime == nullptr || !mime->hasFormat(ActionsMimeType())) return -1;
  const QByteArray bytes = mime->data(ActionsMimeType());
  // A record of another length is refused. The index is not checked against the library here;
  // OnDropItem does that.
  if (bytes.size() != 4) return -1;
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(static_cast<uint8_t>(bytes[i])) << (8 * i);
  return static_cast<int32_t>(v);
}

int CMotionLibraryBar::RowAtListPoint(QPoint p) const {
  const int count = list_->topLevelItemCount();
  if (count == 0) return -1;
  // A fixed x of 1 makes the height alone decide the row, wherever the cursor stands across the
  // columns.
  if (QTreeWidgetItem* item = list_->itemAt(QPoint(1, p.y()))) return list_->indexOfTopLevelItem(item);
  if (p.y() < list_->visualItemRect(list_->topLevelItem(0)).top()) return 0;
  if (p.y() >= list_->visualItemRect(list_->topLevelItem(count - 1)).bottom()) return count - 1;
  return -1;
}

LRESULT CMotionLibraryBar::OnDragOver(LPARAM point, bool resting) {
  const QPoint p(PointParamX(point), PointParamY(point));
  // The point is in panel coordinates. The accepted area reaches 10 pixels below the list, so a
  // drop just under it still counts.
  if (!list_->geometry().adjusted(0, 0, 0, 10).contains(p)) return 0;
  // A moving cursor is accepted without further effect; the list scrolls and marks a row once the
  // cursor rests.
  if (!resting) return 1;
  const int row = RowAtListPoint(list_->viewport()->mapFrom(this, p));
  if (row >= 0) {
    // NoUpdate moves the current item but leaves the selection as it is.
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
  // A refused move still answers 1, but the list is not rebuilt and the document is not marked
  // modified.
  if (!motions_->Move(source, target)) return 1;
  RefreshList();
  // RefreshList has just restored the old row number, so the selection is then moved to the target
  // row.
  SelectRow(target);
  Modified();
  return 1;
}

// Returning false lets the list handle the event as well; returning true ends it here. Presses and
// releases are just noted, so normal selection goes on working.
bool CMotionLibraryBar::eventFilter(QObject* watched, QEvent* e) {
  if (watched != list_->viewport()) return QWidget::eventFilter(watched, e);
  switch (e->type()) {
    case QEvent::MouseButtonPress: {
      auto* me = static_cast<QMouseEvent*>(e);
      pressed_ = me->button() == Qt::LeftButton;
      press_pos_ = me->position().toPoint();
      return false;
    }
    case QEvent::MouseButtonRelease:
      pressed_ = false;
      return false;
    case QEvent::MouseMove: {
      auto* me = static_cast<QMouseEvent*>(e);
      // A press becomes a drag once the cursor has travelled the platform's start distance, which
      // keeps a slightly shaky click from starting one.
      if (!pressed_ || (me->position().toPoint() - press_pos_).manhattanLength() < QApplication::startDragDistance()) {
        return false;
      }
      // Cleared before the drag starts, because exec() runs until the drop and the button release
      // may not reach this filter.
      pressed_ = false;
      const int row = SelectedRow();
      std::unique_ptr<QMimeData> mime = CreateDragMimeData(row);
      if (!mime) return false;
      setFocus();
      auto* drag = new QDrag(this);
      // QDrag takes ownership of the mime data, hence the release().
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
      // Events carry viewport coordinates, while the message handlers expect those of the panel.
      const QPoint p = mapFrom(list_->viewport(), de->position().toPoint());
      // A cursor that stands where it stood at the last report rests.
      const bool resting = p == last_drag_point_;
      last_drag_point_ = p;
      const LRESULT r =
          MessageCore::Instance().Send(handle_, UWM_ACTION_LIST_DRAGOVER, MakePointParam(p.x(), p.y()), resting ? 1 : 0);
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
      const QPoint p = mapFrom(list_->viewport(), de->position().toPoint());
      // Forgets the last point, so the next drag over the list does not begin as resting where
      // this one ended.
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
    default:
      return false;
  }
}

LRESULT CMotionLibraryBar::OnMessage(uint32_t msg, WPARAM w, LPARAM l) {
  switch (msg) {
    case UWM_CHECK_ACTION_NAME: {
      const auto* name = reinterpret_cast<const std::string*>(w);
      if (name == nullptr || motions_ == nullptr) return 0;
      // With l == 1 the name is for a new item and must be unused; with l == 0 it renames the
      // selected row. The answer is 1 for a free name and 0 for a taken one, a null name or
      // another value of l.
      const int found = FindItemByName(*name);
      const int selected = SelectedRow();
      // Renaming with no row selected is checked as a new name.
      if (l == 1 || (l == 0 && selected < 0)) return found < 0 ? 1 : 0;
      if (l != 0) return 0;
      // Keeping its own name is allowed, so the selected row is passed over in the search for
      // duplicates below.
      if (CompareCp932(motions_->GetAt(selected)->GetName(), *name) == 0) return 1;
      for (int i = 0; i < motions_->GetCount(); ++i) {
        if (i != selected && CompareCp932(motions_->GetAt(i)->GetName(), *name) == 0) return 0;
      }
      return 1;
    }
    case UWM_STORE_ACTION: {
      // The action is borrowed from the sender, and the library receives a clone or a copy of its
      // contents. With l == 1 an item of the same name is overwritten; other values add a new item
      // without checking the name.
      const auto* action = reinterpret_cast<const CMascotAction*>(w);
      if (action == nullptr || motions_ == nullptr) return 0;
      const int selected = SelectedRow();
      const std::string remembered = selected >= 0 ? motions_->GetAt(selected)->GetName() : std::string();
      const int existing = l == 1 ? FindItemByName(action->GetName()) : -1;
      if (existing >= 0) {
        // Overwriting through a byte record keeps the existing object and its place in the
        // library, so pointers and row numbers remain valid.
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
    case UWM_GET_MOTION_LIBRARY:
      return reinterpret_cast<LRESULT>(motions_);
    case UWM_NEW_DOCUMENT:
      combo_->clear();
      mascot_ = nullptr;
      // Emptied first, so RefreshList finds no selected row and does not carry the old document's
      // selection over. The combo box stays empty until the mascot image list is refreshed.
      list_->clear();
      RefreshList();
      return 1;
    case UWM_ACTION_LIST_DRAGOVER:
      return OnDragOver(static_cast<LPARAM>(w), l != 0);
    case UWM_DROP_ACTION_ITEM:
      return OnDropItem(static_cast<LPARAM>(w), static_cast<int>(l));
    case UWM_REFRESH_MASCOT_IMAGE_LIST:
      RefreshMascotImageList();
      return 1;
    default:
      return 0;
  }
}

}  // namespace morva
