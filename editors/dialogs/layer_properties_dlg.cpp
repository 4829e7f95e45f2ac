#include "editors/dialogs/layer_properties_dlg.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <climits>

#include "model/character.h"
#include "model/character_library.h"
#include "model/character_name.h"
#include "model/editor_services.h"
#include "model/layer.h"
#include "model/motion_guide.h"
#include "platform/cp932.h"
#include "platform/messages.h"
#include "ui/controls/cp932_input_guard.h"
#include "ui/controls/help_context.h"
#include "widgets/read_only_look.h"

namespace morva {

namespace {

QString FromCp932(const std::string& s) { return QString::fromStdString(Cp932ToUtf8(s)); }

const char* KindText(int32_t kind) {
  switch (kind) {
    case kCharacterImage: return "IMAGE";
    case kCharacterMascot: return "MASCOT";
    case kCharacterText: return "TEXT";
    case kCharacterSound: return "SOUND";
    case kActionLayerKind: return "ACTION";
    case kCharacterShape: return "SHAPE";
    case kCharacterButton: return "BUTTON";
    case kCharacterSprite: return "SPRITE";
    case kCharacterQas: return "QAS";
    default: return "";
  }
}

// The OK and Cancel of the property dialogs. Enter in an edit does not close
// them: neither button is a default button.
QPushButton* PlainButton(QWidget* parent, const QString& text) {
  auto* b = new QPushButton(text, parent);
  b->setAccessibleName(text);
  b->setAutoDefault(false);
  return b;
}

QLineEdit* ReadOnlyEdit(QWidget* parent, bool centred) {
  auto* e = new QLineEdit(parent);
  SetReadOnlyLook(e);
  if (centred) e->setAlignment(Qt::AlignCenter);
  return e;
}

}  // namespace

int ReadFrameNumber(const QString& text) {
  const QString s = text.trimmed();
  int i = 0;
  bool negative = false;
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) negative = s[i++] == '-';
  int64_t v = 0;
  bool any = false;
  while (i < s.size() && s[i].isDigit() && s[i].unicode() < 128) {
    v = std::min<int64_t>(v * 10 + (s[i].unicode() - '0'), static_cast<int64_t>(INT_MAX) + 1);
    any = true;
    ++i;
  }
  if (!any) return 0;
  if (negative) v = -v;
  return static_cast<int>(std::clamp<int64_t>(v, INT_MIN, INT_MAX));
}

CMovieLayerPropertiesDlg::CMovieLayerPropertiesDlg(QWidget* parent) : QDialog(parent) {
  SetHelpContext(this, 54, QStringLiteral("メインレイヤーのプロパティー"));
  setWindowTitle(QStringLiteral("ムービーレイヤープロパティー"));
  name_ = new QLineEdit(this);
  name_->setAccessibleName(QStringLiteral("レイヤー名"));
  Cp932InputGuard::Install(name_);
  LayerNameField::Install(name_);
  character_ = ReadOnlyEdit(this, false);
  character_->setAccessibleName(QStringLiteral("キャラクター名"));
  kind_ = ReadOnlyEdit(this, false);
  kind_->setAccessibleName(QStringLiteral("種類"));
  first_ = ReadOnlyEdit(this, true);
  last_ = ReadOnlyEdit(this, true);
  first_->setAccessibleName(QStringLiteral("フレーム範囲"));
  last_->setAccessibleName(QStringLiteral("フレーム範囲"));
  shown_ = new QRadioButton(QStringLiteral("表示"), this);
  hidden_ = new QRadioButton(QStringLiteral("非表示"), this);
  locked_ = new QRadioButton(QStringLiteral("する"), this);
  unlocked_ = new QRadioButton(QStringLiteral("しない"), this);
  for (QRadioButton* r : {shown_, hidden_, locked_, unlocked_}) r->setAccessibleName(r->text());
  auto* showGroup = new QButtonGroup(this);
  showGroup->addButton(shown_);
  showGroup->addButton(hidden_);
  auto* lockGroup = new QButtonGroup(this);
  lockGroup->addButton(locked_);
  lockGroup->addButton(unlocked_);
  shown_->setChecked(true);
  unlocked_->setChecked(true);
  ok_ = PlainButton(this, QStringLiteral("OK"));
  auto* cancel = PlainButton(this, QStringLiteral("ｷｬﾝｾﾙ"));
  connect(ok_, &QPushButton::clicked, this, &CMovieLayerPropertiesDlg::OnOK);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

  auto* grid = new QGridLayout;
  grid->addWidget(new QLabel(QStringLiteral("レイヤー名"), this), 0, 0);
  grid->addWidget(name_, 0, 1, 1, 3);
  grid->addWidget(new QLabel(QStringLiteral("キャラクター名"), this), 1, 0);
  grid->addWidget(character_, 1, 1, 1, 3);
  grid->addWidget(new QLabel(QStringLiteral("種類"), this), 2, 0);
  grid->addWidget(kind_, 2, 1, 1, 3);
  grid->addWidget(new QLabel(QStringLiteral("フレーム範囲"), this), 3, 0);
  grid->addWidget(first_, 3, 1);
  grid->addWidget(new QLabel(QStringLiteral("～"), this), 3, 2);
  grid->addWidget(last_, 3, 3);
  auto* showBox = new QGroupBox(QStringLiteral("表示・非表示"), this);
  auto* sb = new QHBoxLayout(showBox);
  sb->addWidget(shown_);
  sb->addWidget(hidden_);
  auto* lockBox = new QGroupBox(QStringLiteral("編集ロック"), this);
  auto* lb = new QHBoxLayout(lockBox);
  lb->addWidget(locked_);
  lb->addWidget(unlocked_);
  auto* boxes = new QHBoxLayout;
  boxes->addWidget(showBox);
  boxes->addWidget(lockBox);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(ok_);
  buttons->addWidget(cancel);
  auto* v = new QVBoxLayout(this);
  v->addLayout(grid);
  v->addLayout(boxes);
  v->addLayout(buttons);
}

void CMovieLayerPropertiesDlg::SetLayer(CLayer* layer) {
  layer_ = layer;
  if (layer == nullptr) return;
  const int32_t kind = layer->GetKind();
  const int32_t id = layer->GetCharacterId();
  CCharacterLibrary* lib = layer->GetLibrary();
  if (id == CCharacterLibrary::kActionLayerId) character_->setText(QStringLiteral("---"));
  else if (lib != nullptr && lib->FindById(id) != nullptr) character_->setText(FromCp932(lib->GetNameById(id)));
  kind_->setText(QString::fromLatin1(KindText(kind)));
  const bool fixed = kind == kCharacterSound || kind == kActionLayerKind;
  for (QRadioButton* r : {shown_, hidden_, locked_, unlocked_}) r->setEnabled(!fixed);
  if (layer->GetKeyCount() > 0) {
    first_->setText(QString::number(layer->GetKeyFrameAt(0)));
    last_->setText(QString::number(layer->GetKeyFrameAt(layer->GetKeyCount() - 1)));
  }
  name_->setText(FromCp932(layer->GetName()));
  (layer->IsLocked() ? locked_ : unlocked_)->setChecked(true);
  (layer->IsVisible() ? shown_ : hidden_)->setChecked(true);
}

void CMovieLayerPropertiesDlg::Say(const char* text) {
  message_ = QString::fromUtf8(text);
  EditorServices().ShowMessage(text);
}

void CMovieLayerPropertiesDlg::OnOK() {
  if (layer_ == nullptr) {
    reject();
    return;
  }
  const std::string name = CleanCharacterName(Cp932TextOf(*name_).value_or(std::string()));
  if (name.empty()) {
    Say(kMsgMovieLayerNameEmpty);
    name_->setFocus();
    return;
  }
  bool changed = false;
  if (name != layer_->GetName()) {
    const LRESULT free = MessageCore::Instance().SendToMainFrame(
        UWM_IS_LAYER_NAME_FREE, reinterpret_cast<WPARAM>(name.c_str()), reinterpret_cast<LPARAM>(layer_));
    if (free == 0) {
      Say(kMsgLayerNameUsed);
      name_->setFocus();
      return;
    }
    layer_->SetName(name);
    changed = true;
  }
  const int32_t locked = locked_->isChecked() ? 1 : 0;
  const int32_t visible = shown_->isChecked() ? 1 : 0;
  if ((layer_->IsLocked() != 0) != (locked != 0)) {
    layer_->SetLocked(locked);
    changed = true;
  }
  if ((layer_->IsVisible() != 0) != (visible != 0)) {
    layer_->SetVisible(visible);
    changed = true;
  }
  done(changed ? kLayerDialogOk : QDialog::Rejected);
}

CGuideLayerPropertiesDlg::CGuideLayerPropertiesDlg(QWidget* parent) : QDialog(parent) {
  SetHelpContext(this, 56, QStringLiteral("モーションガイドレイヤーのプロパティー"));
  setWindowTitle(QStringLiteral("ガイドレイヤープロパティー"));
  start_ = new QLineEdit(this);
  end_ = new QLineEdit(this);
  start_->setAlignment(Qt::AlignCenter);
  end_->setAlignment(Qt::AlignCenter);
  start_->setAccessibleName(QStringLiteral("開始フレーム"));
  end_->setAccessibleName(QStringLiteral("終了フレーム"));
  start_->installEventFilter(this);
  end_->installEventFilter(this);
  rotate_ = new QCheckBox(QStringLiteral("ガイドに合わせて回転"), this);
  rotate_->setAccessibleName(rotate_->text());
  ok_ = PlainButton(this, QStringLiteral("OK"));
  auto* cancel = PlainButton(this, QStringLiteral("ｷｬﾝｾﾙ"));
  connect(ok_, &QPushButton::clicked, this, &CGuideLayerPropertiesDlg::OnOK);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  auto* grid = new QGridLayout;
  grid->addWidget(new QLabel(QStringLiteral("開始フレーム"), this), 0, 0);
  grid->addWidget(start_, 0, 1);
  grid->addWidget(new QLabel(QStringLiteral("終了フレーム"), this), 1, 0);
  grid->addWidget(end_, 1, 1);
  grid->addWidget(rotate_, 2, 0, 1, 2);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(ok_);
  buttons->addWidget(cancel);
  auto* v = new QVBoxLayout(this);
  v->addLayout(grid);
  v->addLayout(buttons);
}

void CGuideLayerPropertiesDlg::SetGuide(CMotionGuide* guide) {
  guide_ = guide;
  if (guide == nullptr) return;
  rotate_->setChecked(guide->orientToPath != 0);
  // The range is shown as its packed form holds it: 16 bits each.
  const uint32_t range = static_cast<uint32_t>(guide->GetFrameRange());
  start_->setText(QString::number(static_cast<int>(range >> 16)));
  end_->setText(QString::number(static_cast<int>(range & 0xFFFF)));
}

bool CGuideLayerPropertiesDlg::eventFilter(QObject* watched, QEvent* e) {
  if ((watched == start_ || watched == end_) && e->type() == QEvent::FocusOut) {
    auto* edit = static_cast<QLineEdit*>(watched);
    edit->setText(QString::number(ReadFrameNumber(edit->text())));
  }
  return QDialog::eventFilter(watched, e);
}

void CGuideLayerPropertiesDlg::OnOK() {
  if (guide_ == nullptr) {
    reject();
    return;
  }
  guide_->SetFrameRange(ReadFrameNumber(start_->text()), ReadFrameNumber(end_->text()));
  guide_->orientToPath = rotate_->isChecked() ? 1 : 0;
  done(kLayerDialogOk);
}

}  // namespace morva
