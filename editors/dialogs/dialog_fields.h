#pragma once
// What the editing dialogs share about their fields: numbers read the way
// the C library's scanf reads them in the "C" locale, whatever the user's
// locale is (leading blanks, the leading number, the rest ignored; a default
// when there is none); and the layer-name field with its clean-up on leaving
// and its checks on OK.

#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

class QGridLayout;
class QHBoxLayout;
class QLineEdit;
class QPushButton;
class QWidget;

namespace morva {

class CLayer;

inline constexpr const char* kMsgLayerNameBlank = "レイヤー名は空白にできません。";
inline constexpr const char* kMsgLayerNameUsed = "指定されたレイヤー名は既に使用されています。他の名前を指定ください。";

std::optional<long> ParseLeadingInt(const QString& text);
std::optional<double> ParseLeadingFloat(const QString& text);
// "%d", "%0.1f", "%0.2f" in the C locale.
QString FormatFixed(double v, int decimals);

// Shows a program message (UTF-8) through the installed editor services.
void ShowDialogMessage(const char* text);

// The layer name edit: on leaving it after a change the name is cleaned
// (CleanCharacterName); a name that comes out empty restores the text the
// edit had when it took the focus.
class LayerNameField : public QObject {
  Q_OBJECT
 public:
  // Watches `edit` and is deleted with it.
  static LayerNameField* Install(QLineEdit* edit);
  void CleanUp();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  explicit LayerNameField(QLineEdit* edit);
  QLineEdit* edit_;
  QString at_focus_;
};

// OK's name step: trims the edit's text; refuses an empty name and a name
// another layer of the edited timeline bears (asking the main frame), each
// with its message and the focus back in the edit. A new name is given to
// the layer at once. `renamed` tells whether the name changed.
bool AcceptLayerName(QLineEdit* edit, CLayer* layer, bool& renamed);

// The rows the keyframe dialogs open with: the layer's name (editable, with
// its clean-up), its character's name and kind, the frame and the keyframe
// note.
struct LayerHeaderFields {
  QLineEdit* layer_name = nullptr;
  QLineEdit* character_name = nullptr;
  QLineEdit* kind = nullptr;
  QLineEdit* frame = nullptr;
  QLineEdit* key_note = nullptr;
};
QGridLayout* MakeLayerHeader(LayerHeaderFields& out);

// The keyframe dialogs' bottom row: OK and "ｷｬﾝｾﾙ" at its right.
QHBoxLayout* MakeOkCancelRow(QPushButton*& ok, QPushButton*& cancel);
void FillLayerHeader(const LayerHeaderFields& fields, const CLayer& layer, int32_t frame, bool keyFrame);

}  // namespace morva
