#pragma once
// "色変形": the colour effect of an instance as a contrast (the multiplier;
// negative values invert the channel) and a brightness (the add term, shown
// as a level that does not depend on the multiplier) per channel, with a
// picture of the character before and after.

#include <QDialog>

#include <array>
#include <cstdint>

#include "editors/dialogs/marked_slider.h"
#include "model/color_lookup_table.h"

class QCheckBox;
class QLabel;
class QPushButton;
class QSlider;

namespace morva {

class CCharacterLibrary;
class ContrastScale;
class CPreviewCanvas;

// Contrast slider position (-154..154) to multiplier and back. 79 is 1.00.
float ContrastToMultiplier(int position);
int MultiplierToContrast(float multiplier);

class CColorTransformDlg : public QDialog {
  Q_OBJECT

 public:
  static constexpr int kContrastRange = 154;
  static constexpr int kContrastOne = 79;
  static constexpr int kLevelRange = 256;

  explicit CColorTransformDlg(QWidget* parent = nullptr);
  ~CColorTransformDlg() override;

  // Set before DoModal: the character shown in the previews.
  CCharacterLibrary* m_pLibrary = nullptr;
  int32_t m_nCharacterId = 0;
  // Red, green, blue.
  std::array<int, 3> m_nAdd{0, 0, 0};
  std::array<float, 3> m_fMul{1.0f, 1.0f, 1.0f};

  // IDOK (1) only when something was changed; OK without a change cancels.
  int DoModal();
  // Builds the controls' state from the terms; DoModal runs it first.
  void OnInitDialog();

  bool changed() const { return changed_; }
  std::array<MarkedSlider*, 3> contrast{};
  // "＋　ネガ反転強度　－　||　－　コントラスト　＋" over the contrast sliders.
  ContrastScale* contrast_scale = nullptr;
  std::array<QSlider*, 3> brightness{};
  std::array<QLabel*, 3> contrast_value{};
  std::array<QLabel*, 3> brightness_value{};
  QCheckBox* contrast_link = nullptr;
  QCheckBox* brightness_link = nullptr;
  QPushButton* contrast_reset = nullptr;
  QPushButton* brightness_reset = nullptr;
  QPushButton* ok = nullptr;
  CPreviewCanvas* before = nullptr;
  CPreviewCanvas* after = nullptr;

  void accept() override;

 private:
  bool SetContrast(int channel, int position);
  bool SetBrightness(int channel, int level);
  bool SetAllContrasts(int position);
  bool SetAllBrightnesses(int level);
  void ApplyChange();
  void OnContrastMoved(int channel);
  void OnBrightnessMoved(int channel);
  void OnContrastLink();
  void OnBrightnessLink();
  void DrawAfter();

  CColorLookupTable table_;
  bool contrast_linked_ = false;
  bool brightness_linked_ = false;
  bool changed_ = false;
  bool initialised_ = false;
  bool syncing_ = false;
};

}  // namespace morva
