/*
 * Asks for a stage size and manages the named sizes that the movie properties menu offers. The
 * constructor loads the stored sizes into entries_, whose order matches the list rows, and
 * registering or deleting changes both together in memory. OnOk writes them to the profile if
 * anything was registered or deleted, so Cancel leaves the stored ones as they were. Each size
 * edit has a companion text, width_text_ or height_text_, holding the corrected value: it follows
 * the typing, replaces the edit's content when the focus leaves, and is what OnOk and OnRegister
 * read.
 */
#include "editors/dialogs/movie_size_dlg.h"

#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cstring>

#include "platform/byte_io.h"
#include "platform/cp932.h"
#include "platform/profile.h"
#include "ui/controls/help_context.h"

namespace morva {

namespace {

// The two 4-byte sides and this field make up the 68-byte record.
constexpr size_t kNameField = 60;
// One byte less than the field, so that a written name is followed by at least one zero.
constexpr size_t kMaxNameBytes = kNameField - 1;

std::string ValueName(int index) { return "UserDefined" + std::to_string(index); }

QString FromCp932(const std::string& text) { return QString::fromStdString(Cp932ToUtf8(text)); }

}  // namespace

// "640px" gives 640, "-5" and "0" give 1, and "5000" gives 2880. Text without a number, such as
// "abc" or a lone "-", gives the fallback, which is returned as it is without being limited.
int ParseMovieSide(const QString& text, int fallback) {
  // Like "%d": leading blanks, a sign and the digits that follow; the rest
  // of the text is ignored.
  const QString t = text.trimmed();
  int i = 0;
  if (i < t.size() && (t[i] == '-' || t[i] == '+')) ++i;
  // isDigit also accepts digits of other scripts, such as full-width ones; the test against 128
  // keeps to 0-9.
  int digits = 0;
  while (i + digits < t.size() && t[i + digits].isDigit() && t[i + digits].unicode() < 128) ++digits;
  if (digits == 0) return fallback;
  bool ok = false;
  const qlonglong v = t.left(i + digits).toLongLong(&ok);
  // The text is known to be a sign and digits here, so the conversion can fail only by overflow.
  // Twenty nines give 2880, and the same with a minus sign gives 1.
  if (!ok) return (t[0] == '-') ? kMinMovieSide : kMaxMovieSide;
  return static_cast<int>(std::clamp<qlonglong>(v, kMinMovieSide, kMaxMovieSide));
}

// Width at byte 0, height at byte 4, both little-endian whatever the machine, and the name from
// byte 8. A width of 640 (0x280) is stored as 80 02 00 00.
std::vector<uint8_t> UserDefinedSizeRecord(const UserDefinedSize& size) {
  std::vector<uint8_t> record(kUserDefinedSizeRecord, 0);
  const auto put = [&](size_t at, int32_t v) {
    const auto u = static_cast<uint32_t>(v);
    for (int b = 0; b < 4; ++b) record[at + b] = static_cast<uint8_t>(u >> (8 * b));
  };
  put(0, size.width);
  put(4, size.height);
  // A stored name may fill the whole field; cut it to whole characters so
  // that no lead byte is left without its trail.
  const std::string name = CutCp932(size.name, kMaxNameBytes);
  // At most 59 bytes are copied to offset 8, so they end by byte 66. The record was created
  // zeroed, so byte 67 and any unused part of the field stay zero.
  std::memcpy(record.data() + 8, name.data(), name.size());
  return record;
}

// A bad index, a missing value and a record of another length all give nullopt, so callers treat
// them alike as an empty slot. The sides are returned as stored, without limiting them.
std::optional<UserDefinedSize> LoadUserDefinedSize(int index) {
  if (index < 0 || index >= kUserDefinedSizeCount) return std::nullopt;
  const auto value = Profile().GetBinary(kSectionUserDefinedSize, ValueName(index));
  if (!value || value->size() != kUserDefinedSizeRecord) return std::nullopt;
  const auto get = [&](size_t at) {
    uint32_t u = 0;
    // Each byte is widened to unsigned before the shift, so a top byte of 0x80 or more does not
    // overflow a signed int.
    for (int b = 0; b < 4; ++b) u |= static_cast<uint32_t>((*value)[at + b]) << (8 * b);
    return static_cast<int32_t>(u);
  };
  UserDefinedSize size;
  size.width = get(0);
  size.height = get(4);
  const char* name = reinterpret_cast<const char*>(value->data() + 8);
  // A stored name may use all 60 bytes without a closing zero; strnlen stops at the end of the
  // field.
  size.name.assign(name, strnlen(name, kNameField));
  return size;
}

// Sizes are written without gaps. With three sizes, values 0..2 are written and 3..9 removed, so
// deleted entries do not come back on the next load. Sizes beyond the tenth are dropped.
void SaveUserDefinedSizes(const std::vector<UserDefinedSize>& sizes) {
  const int n = std::min<int>(static_cast<int>(sizes.size()), kUserDefinedSizeCount);
  for (int i = 0; i < n; ++i) {
    Profile().WriteBinary(kSectionUserDefinedSize, ValueName(i), UserDefinedSizeRecord(sizes[static_cast<size_t>(i)]));
  }
  for (int i = n; i < kUserDefinedSizeCount; ++i) Profile().RemoveValue(kSectionUserDefinedSize, ValueName(i));
}

CMovieSizeDlg::CMovieSizeDlg(QWidget* parent) : QDialog(parent) {
  SetHelpContext(this, 26, QStringLiteral("ムービーステージのサイズ"));
  setWindowTitle(QStringLiteral("ムービーサイズ"));
  width_edit_ = new QLineEdit(this);
  height_edit_ = new QLineEdit(this);
  width_edit_->setAccessibleName(QStringLiteral("幅"));
  height_edit_->setAccessibleName(QStringLiteral("高さ"));
  name_edit_ = new QLineEdit(this);
  name_edit_->setAccessibleName(QStringLiteral("登録名"));
  list_ = new QListWidget(this);
  list_->setAccessibleName(QStringLiteral("ユーザ定義サイズの登録"));
  register_ = new QPushButton(QStringLiteral("登録"), this);
  delete_ = new QPushButton(QStringLiteral("削除"), this);
  register_->setEnabled(false);
  delete_->setEnabled(false);
  ok_ = new QPushButton(QStringLiteral("OK"), this);
  auto* cancel = new QPushButton(QStringLiteral("ｷｬﾝｾﾙ"), this);
  // No default button: Enter does nothing here.
  for (QPushButton* b : {register_, delete_, ok_, cancel}) {
    b->setAutoDefault(false);
    b->setDefault(false);
  }

  auto* size = new QGridLayout;
  size->addWidget(new QLabel(QStringLiteral("幅"), this), 0, 0);
  size->addWidget(width_edit_, 0, 1);
  size->addWidget(new QLabel(QStringLiteral("ピクセル"), this), 0, 2);
  size->addWidget(new QLabel(QStringLiteral("高さ"), this), 1, 0);
  size->addWidget(height_edit_, 1, 1);
  size->addWidget(new QLabel(QStringLiteral("ピクセル"), this), 1, 2);
  auto* group = new QGroupBox(QStringLiteral("ユーザ定義サイズの登録"), this);
  auto* g = new QGridLayout(group);
  g->addWidget(new QLabel(QStringLiteral("登録名"), group), 0, 0);
  g->addWidget(name_edit_, 0, 1);
  g->addWidget(register_, 0, 2);
  g->addWidget(list_, 1, 0, 1, 2);
  g->addWidget(delete_, 1, 2, Qt::AlignTop);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(ok_);
  buttons->addWidget(cancel);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(size);
  layout->addWidget(group);
  layout->addLayout(buttons);

  // Empty slots are skipped, so an entry's index equals its list row but not necessarily its slot
  // number. Saving later closes the gaps.
  for (int i = 0; i < kUserDefinedSizeCount; ++i) {
    if (auto entry = LoadUserDefinedSize(i)) {
      entries_.push_back(*entry);
      list_->addItem(FromCp932(entry->name));
    }
  }

  // textEdited reports typing but not setText, so code that fills the edits must set the companion
  // text itself, as SetSize does. The edit is not corrected here, which would disturb half-typed
  // numbers: typing "28" on the way to "280" stays as it is.
  connect(width_edit_, &QLineEdit::textEdited, this,
          [this](const QString& t) { width_text_ = QString::number(ParseMovieSide(t, 550)); });
  connect(height_edit_, &QLineEdit::textEdited, this,
          [this](const QString& t) { height_text_ = QString::number(ParseMovieSide(t, 400)); });
  // textChanged is used here because it also reports setText and clear: picking a list entry
  // enables the button and clearing the name disables it.
  connect(name_edit_, &QLineEdit::textChanged, this,
          [this](const QString& t) { register_->setEnabled(!t.trimmed().isEmpty()); });
  connect(list_, &QListWidget::itemSelectionChanged, this, &CMovieSizeDlg::OnSelectionChanged);
  connect(register_, &QPushButton::clicked, this, &CMovieSizeDlg::OnRegister);
  connect(delete_, &QPushButton::clicked, this, &CMovieSizeDlg::OnDelete);
  connect(ok_, &QPushButton::clicked, this, &CMovieSizeDlg::OnOk);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  for (QLineEdit* edit : {width_edit_, height_edit_, name_edit_}) edit->installEventFilter(this);

  ask_ = [this](const QString& text) {
    return QMessageBox::question(this, QString::fromUtf8(kTitleSizeRegister), text,
                                 QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
  };
  inform_ = [this](const QString& text) { QMessageBox::information(this, windowTitle(), text); };
}

// Shows the size as given; the limits apply when OnOk parses it. Until then width() and height()
// return these values.
void CMovieSizeDlg::SetSize(int width, int height) {
  width_ = width;
  height_ = height;
  width_text_ = QString::number(width);
  height_text_ = QString::number(height);
  width_edit_->setText(width_text_);
  height_edit_->setText(height_text_);
}

bool CMovieSizeDlg::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::FocusOut) {
    // Leaving a size edit shows the corrected value.
    if (watched == width_edit_) width_edit_->setText(width_text_);
    if (watched == height_edit_) height_edit_->setText(height_text_);
  } else if (event->type() == QEvent::FocusIn) {
    // Entering any of the three edits drops the list selection. The current row is reset as well
    // as the selection, because OnDelete goes by the current row. With the list's signals blocked
    // OnSelectionChanged does not run, so the delete button is disabled by hand.
    const QSignalBlocker block(list_);
    list_->clearSelection();
    list_->setCurrentRow(-1);
    delete_->setEnabled(false);
  }
  return QDialog::eventFilter(watched, event);
}

void CMovieSizeDlg::keyPressEvent(QKeyEvent* event) {
  // Enter does nothing; Esc cancels.
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) return;
  QDialog::keyPressEvent(event);
}

// Copies the selected entry into the edits and their companion texts, so that it can be used with
// OK or registered again under another name.
void CMovieSizeDlg::OnSelectionChanged() {
  const QList<QListWidgetItem*> selected = list_->selectedItems();
  if (selected.isEmpty()) {
    delete_->setEnabled(false);
    return;
  }
  delete_->setEnabled(true);
  const UserDefinedSize& entry = entries_[static_cast<size_t>(list_->row(selected.front()))];
  // The list keeps the sizes as 16-bit halves, as they were stored.
  width_text_ = QString::number(static_cast<int16_t>(entry.width & 0xFFFF));
  // The low 16 bits are read as a signed number: sides up to 2880 come through unchanged, while a
  // stored 40000 shows as -25536.
  height_text_ = QString::number(static_cast<int16_t>(entry.height & 0xFFFF));
  width_edit_->setText(width_text_);
  height_edit_->setText(height_text_);
  name_edit_->setText(FromCp932(entry.name));
}

// Adds the current size under the typed name, or replaces the entry of that name after asking. It
// changes entries_ and the list but not the profile.
void CMovieSizeDlg::OnRegister() {
  delete_->setEnabled(false);
  // Text that has no Shift-JIS form cannot be stored.
  std::optional<std::string> name = Utf8ToCp932(name_edit_->text().toStdString());
  if (!name) return;
  // Cut to the storable length before the search, so that names are compared in the form they are
  // saved in. Forty two-byte characters take 80 bytes and are cut to 29 characters, 58 bytes,
  // because the thirtieth would be split.
  std::string trimmed = CutCp932(TrimCp932(*name), kMaxNameBytes);
  if (trimmed.empty()) return;
  for (size_t i = 0; i < entries_.size(); ++i) {
    if (CompareCp932(entries_[i].name, trimmed) != 0) continue;
    if (!ask_ || !ask_(QString::fromUtf8(kMsgSizeExists))) return;
    entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(i));
    delete list_->takeItem(static_cast<int>(i));
    break;
  }
  // Checked after the search, so with ten entries an existing name can still be replaced: its
  // removal has left nine.
  if (static_cast<int>(entries_.size()) >= kUserDefinedSizeCount) {
    if (inform_) inform_(QString::fromUtf8(kMsgSizeLimit));
    return;
  }
  UserDefinedSize entry;
  entry.name = trimmed;
  // The companion text is already corrected, so the fallback matters only when it is still empty.
  entry.width = ParseMovieSide(width_text_, 550);
  entry.height = ParseMovieSide(height_text_, 400);
  entries_.push_back(entry);
  list_->addItem(FromCp932(trimmed));
  {
    // Selects the new row without OnSelectionChanged rewriting the edits.
    const QSignalBlocker block(list_);
    list_->setCurrentRow(list_->count() - 1);
  }
  delete_->setEnabled(true);
  name_edit_->clear();
  registrations_changed_ = true;
}

void CMovieSizeDlg::OnDelete() {
  const int row = list_->currentRow();
  if (row < 0 || row >= static_cast<int>(entries_.size())) return;
  entries_.erase(entries_.begin() + row);
  {
    // entries_ is already one shorter than the list here. Removing an item can move the selection,
    // and OnSelectionChanged would then look up a row that no longer matches its entry.
    const QSignalBlocker block(list_);
    delete list_->takeItem(row);
    list_->clearSelection();
    list_->setCurrentRow(-1);
  }
  name_edit_->clear();
  delete_->setEnabled(false);
  registrations_changed_ = true;
}

// The registrations are saved before the dialog closes, so a preset menu built afterwards finds
// them.
void CMovieSizeDlg::OnOk() {
  width_ = ParseMovieSide(width_text_, 550);
  height_ = ParseMovieSide(height_text_, 400);
  if (registrations_changed_) SaveUserDefinedSizes(entries_);
  accept();
}

}  // namespace morva
