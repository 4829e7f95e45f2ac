#include "editors/dialogs/dialog_fields.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <cmath>
#include <cstdio>

#include "model/character_library.h"
#include "model/character_name.h"
#include "model/editor_services.h"
#include "model/layer.h"
#include "platform/cp932.h"
#include "platform/messages.h"
#include "platform/number_text.h"
#include "widgets/read_only_look.h"

namespace morva {

namespace {

// Skips leading blanks and returns the C string the parse starts at.
std::string Latin(const QString& text) { return text.toStdString(); }

}  // namespace

std::optional<long> ParseLeadingInt(const QString& text) {
  const std::string s = Latin(text);
  long v = 0;
  if (std::sscanf(s.c_str(), "%ld", &v) != 1) return std::nullopt;
  return v;
}

std::optional<double> ParseLeadingFloat(const QString& text) {
  const std::string s = Latin(text);
  // Read without the user's locale (the program runs in it, and scanf's %f
  // follows it), so "." is the decimal point and a comma never is.
  const char* begin = s.c_str();
  while (*begin == ' ' || *begin == '\t') ++begin;
  const std::optional<double> v = ReadLeadingDouble(begin);
  // "nan", "inf" and numbers past the double range read too; none is a
  // number a field can hold, so they count as unreadable.
  if (!v || !std::isfinite(*v)) return std::nullopt;
  return v;
}

QString FormatFixed(double v, int decimals) {
  if (decimals <= 0) return QString::number(static_cast<long long>(v));
  return QString::number(v, 'f', decimals);
}

void ShowDialogMessage(const char* text) { EditorServices().ShowMessage(text); }

LayerNameField* LayerNameField::Install(QLineEdit* edit) { return new LayerNameField(edit); }

LayerNameField::LayerNameField(QLineEdit* edit) : QObject(edit), edit_(edit) {
  at_focus_ = edit->text();
  edit->installEventFilter(this);
  // A text the program puts in (not typed) is the one to go back to.
  connect(edit, &QLineEdit::textChanged, this, [this] {
    if (!edit_->isModified()) at_focus_ = edit_->text();
  });
}

bool LayerNameField::eventFilter(QObject* watched, QEvent* event) {
  if (watched == edit_) {
    if (event->type() == QEvent::FocusIn) at_focus_ = edit_->text();
    if (event->type() == QEvent::FocusOut) CleanUp();
  }
  return QObject::eventFilter(watched, event);
}

void LayerNameField::CleanUp() {
  if (!edit_->isModified()) return;
  const std::string bytes = Utf8ToCp932(edit_->text().toStdString()).value_or(std::string());
  const std::string cleaned = CleanCharacterName(bytes);
  if (cleaned.empty()) {
    edit_->setText(at_focus_);
  } else {
    edit_->setText(QString::fromStdString(Cp932ToUtf8(cleaned)));
  }
  edit_->setModified(false);
}

bool AcceptLayerName(QLineEdit* edit, CLayer* layer, bool& renamed) {
  renamed = false;
  const std::string name = TrimCp932(Utf8ToCp932(edit->text().toStdString()).value_or(std::string()));
  if (name.empty()) {
    ShowDialogMessage(kMsgLayerNameBlank);
    edit->setFocus();
    return false;
  }
  if (layer == nullptr || name == layer->GetName()) return true;
  const LRESULT free = MessageCore::Instance().SendToMainFrame(
      UWM_IS_LAYER_NAME_FREE, reinterpret_cast<WPARAM>(name.c_str()), reinterpret_cast<LPARAM>(layer));
  if (free == 0) {
    ShowDialogMessage(kMsgLayerNameUsed);
    edit->setFocus();
    return false;
  }
  layer->SetName(name);
  renamed = true;
  return true;
}

QHBoxLayout* MakeOkCancelRow(QPushButton*& ok, QPushButton*& cancel) {
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  ok = new QPushButton(QStringLiteral("OK"));
  cancel = new QPushButton(QStringLiteral("ｷｬﾝｾﾙ"));
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  return buttons;
}

QGridLayout* MakeLayerHeader(LayerHeaderFields& out) {
  auto readOnly = [](bool centred, const char* name) {
    auto* e = new QLineEdit;
    SetReadOnlyLook(e);
    if (centred) e->setAlignment(Qt::AlignHCenter);
    e->setAccessibleName(QString::fromUtf8(name));
    return e;
  };
  out.layer_name = new QLineEdit;
  out.layer_name->setAccessibleName(QStringLiteral("レイヤー名"));
  out.character_name = readOnly(false, "キャラクター名");
  out.kind = readOnly(false, "種類");
  out.frame = readOnly(true, "フレーム位置");
  out.key_note = readOnly(false, "キーフレーム");
  out.key_note->setFrame(false);
  auto* top = new QGridLayout;
  top->addWidget(new QLabel(QStringLiteral("レイヤー名")), 0, 0);
  top->addWidget(out.layer_name, 0, 1, 1, 3);
  top->addWidget(new QLabel(QStringLiteral("キャラクター名")), 1, 0);
  top->addWidget(out.character_name, 1, 1, 1, 3);
  top->addWidget(new QLabel(QStringLiteral("種類")), 2, 0);
  top->addWidget(out.kind, 2, 1);
  top->addWidget(new QLabel(QStringLiteral("フレーム位置")), 3, 0);
  top->addWidget(out.frame, 3, 1);
  top->addWidget(out.key_note, 3, 2, 1, 2);
  LayerNameField::Install(out.layer_name);
  return top;
}

void FillLayerHeader(const LayerHeaderFields& f, const CLayer& layer, int32_t frame, bool keyFrame) {
  const auto text = [](const std::string& cp932) { return QString::fromStdString(Cp932ToUtf8(cp932)); };
  f.layer_name->setText(text(layer.GetName()));
  f.layer_name->setModified(false);
  if (const CCharacterLibrary* library = layer.GetLibrary()) {
    f.character_name->setText(text(library->GetNameById(layer.GetCharacterId())));
    f.kind->setText(text(library->GetTypeName(layer.GetCharacterId())));
  }
  f.frame->setText(QString::number(frame));
  f.key_note->setText(keyFrame ? QStringLiteral("キーフレーム") : QString());
}

}  // namespace morva
