#pragma once
// The transparency effect dialog: gives an IMAGE character a soft-edged
// transparency shape (rectangle, diamond, ellipse, circle, heart) sized and
// blurred with two sliders, optionally inverted, combined with the picture's
// own transparency or replacing it. Ends with kTransparencyEffectKeep when
// the result is to be stored.

#include <QDialog>

#include <optional>
#include <vector>

#include "editors/dialogs/transparency_masks.h"
#include "platform/dib.h"

class QButtonGroup;
class QCheckBox;
class QPushButton;
class QSlider;

namespace morva {

class CImageCharacter;
class CPreviewCanvas;

inline constexpr int kTransparencyEffectKeep = 1270;
inline constexpr int kTransparencyMinSide = 4;
inline constexpr const char* kMsgImageNotEditable = "この画像は編集できません。";
inline constexpr const char* kMsgKeepTransparency =
    "このイメージキャラクターはすでに透過処理されています。透過効果を合成しますか？\n\n"
    "既存の透過効果に別の透過効果を重ねあわす場合は、[はい]を選択してください。\n"
    "［いいえ］を選択すると、既存の透過効果を消去します。\n";

class CTransparencyEffectDlg : public QDialog {
  Q_OBJECT
 public:
  explicit CTransparencyEffectDlg(QWidget* parent = nullptr);

  // Set before exec(). Asks whether to keep the picture's own mask (when it
  // has one) through `ask_keep` if given, else with a message box.
  void SetCharacter(CImageCharacter* character, std::optional<bool> keep_answer = std::nullopt);
  // False when the picture cannot be edited (exec() then ends at once as
  // cancelled).
  bool usable() const { return usable_; }
  int exec() override;

  // The mask to store: the result mask when the picture's own was kept,
  // else the shape mask; null when every byte is 255 (no mask needed).
  const AlphaMask* GetResultMask();

  // Controls, for the person and the tests.
  void SetShape(int index);  // 0..4, -1 none
  int shape() const { return shape_; }
  QSlider* size_slider() const { return size_; }
  QSlider* blur_slider() const { return blur_; }
  QCheckBox* invert_box() const { return invert_; }
  QPushButton* drop_own_button() const { return drop_own_; }
  QPushButton* remove_all_button() const { return remove_all_; }
  QPushButton* ok_button() const { return ok_; }
  CPreviewCanvas* canvas() const { return canvas_; }
  const std::vector<uint8_t>& shape_mask() const { return shape_mask_; }

  void OnDropOwnTransparency();
  void OnRemoveAll();
  void OnOk();

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void Build(int heart_step);
  void UpdateResult();
  void DrawPreview();
  void EnableShapeControls(bool on);

  CImageCharacter* character_ = nullptr;
  bool usable_ = false;
  int width_ = 0;
  int height_ = 0;
  int shape_ = 0;
  std::vector<uint8_t> shape_mask_;
  std::optional<std::vector<uint8_t>> own_mask_;  // the picture's kept mask
  std::optional<std::vector<uint8_t>> result_;    // shape x kept mask
  AlphaMask returned_;
  CPreviewCanvas* canvas_ = nullptr;
  QButtonGroup* shapes_ = nullptr;
  QSlider* blur_ = nullptr;
  QSlider* size_ = nullptr;
  QCheckBox* invert_ = nullptr;
  QPushButton* drop_own_ = nullptr;
  QPushButton* remove_all_ = nullptr;
  QPushButton* ok_ = nullptr;
};

}  // namespace morva
