#pragma once
// "フレームプロパティー": the placement of a layer's instance at one frame of
// the edited timeline (position, scale, rotation, skew, flip, opacity,
// colour effect, visibility) and the layer's name. Changes at a frame that
// is not a keyframe first add a keyframe there, after asking.

#include <QDialog>

#include <cstdint>
#include <functional>

#include "editors/dialogs/dialog_fields.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSlider;

namespace morva {

class CColorTransformDlg;
class CLayer;
class CTextColorTransformDlg;

inline constexpr int kFramePropertiesChanged = 1120;
inline constexpr const char* kMsgAskAddKeyframe = "変更を反映するために、キーフレームを追加します。よろしいですか？";

// The summary of a colour effect: "CX(r,g,b) BR(r,g,b)" marks.
QString ColorEffectSummary(const float mul[3], const int add[3]);

// The layer header rows (layer_name, character_name, kind, frame, key_note)
// come with LayerHeaderFields.
class CFramePropertiesDlg : public QDialog, public LayerHeaderFields {
  Q_OBJECT

 public:
  static constexpr int kMaxPosition = 2880;
  static constexpr double kMaxScale = 8000.0;

  explicit CFramePropertiesDlg(QWidget* parent = nullptr);

  // Set before DoModal.
  CLayer* m_pLayer = nullptr;
  int32_t m_nFrame = 0;
  bool m_bKeyFrame = false;

  // 1120 when OK renamed the layer or wrote the placement, else IDCANCEL.
  int DoModal();
  void OnInitDialog();
  void OnOK();
  void OnColor();

  // The keyframe question (OK / Cancel) and the colour dialogs; tests
  // replace them, the program shows them modally.
  std::function<bool(const QString&)> ask;
  std::function<int(CColorTransformDlg&)> run_color_dialog;
  std::function<int(CTextColorTransformDlg&)> run_text_color_dialog;

  bool changed() const { return changed_; }

  QLineEdit* pos_x = nullptr;
  QLineEdit* pos_y = nullptr;
  QLineEdit* scale_x = nullptr;
  QLineEdit* scale_y = nullptr;
  QLineEdit* rotation = nullptr;
  QLineEdit* skew = nullptr;
  QCheckBox* flip = nullptr;
  QSlider* opacity = nullptr;
  QLabel* opacity_value = nullptr;
  QPushButton* color_button = nullptr;
  QLabel* color_summary = nullptr;
  QRadioButton* shown = nullptr;
  QRadioButton* hidden = nullptr;
  QPushButton* ok = nullptr;
  QPushButton* cancel = nullptr;

  // Applies the clean-up of an edit that was changed and is being left.
  void LeaveEdit(QLineEdit* edit);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void ShowColorSummary();

  bool changed_ = false;
  bool initialised_ = false;
  int alpha_ = 256;
  int add_[3] = {0, 0, 0};
  float mul_[3] = {1.0f, 1.0f, 1.0f};
};

}  // namespace morva
