#pragma once
// The movie properties dialog: stage size (typed in the size dialog or picked
// from preset and user-defined sizes), the anchor that stays put when the
// size changes, the background colour and the frame rate. It ends with
// Accepted only when something was changed.

#include <QDialog>

#include <array>
#include <functional>

#include "platform/geometry.h"

class QLineEdit;
class QMenu;
class QPushButton;

namespace morva {

class CColorButton;

inline constexpr int kMoviePropertiesHelpContext = 24;
inline constexpr uint32_t kFirstPresetSizeCommand = 32893;
inline constexpr uint32_t kFirstUserSizeCommand = 32925;

// "%.2f" without trailing zeros and a final point: 12, 12.5, 0.1.
QString FrameRateText(float rate);
// What the frame-rate edit makes of its text: below 0.1 (or not a number)
// 12, above 120 120.
float ParseFrameRate(const QString& text);

class CMoviePropertiesDlg : public QDialog {
  Q_OBJECT

 public:
  explicit CMoviePropertiesDlg(QWidget* parent = nullptr);

  // Set before exec, read after Accepted.
  float m_fFrameRate = 0.0f;
  int m_nWidth = 0;
  int m_nHeight = 0;
  COLORREF m_crBackground = 0xFFFFFF;
  int m_nAnchor = 0;

  // Fills the controls from the members (exec does it too).
  void OnInitDialog();
  bool changed() const { return changed_; }

  void SetAnchor(int anchor);
  // A size from the preset menu or the size dialog.
  void SetSize(int width, int height);
  void OnFrameRateEdited();
  void OnColorButton();
  void OnSizeButton();
  // The preset menu as the ▼ button shows it (built afresh each time).
  QMenu* BuildPresetMenu();

  // The colour and size dialogs; tests answer instead.
  void SetColorPicker(std::function<bool(COLORREF&)> pick) { pick_color_ = std::move(pick); }
  void SetSizeAsker(std::function<bool(int&, int&)> ask) { ask_size_ = std::move(ask); }

  QLineEdit* rate_edit() const { return rate_edit_; }
  QPushButton* size_button() const { return size_button_; }
  QPushButton* preset_button() const { return preset_button_; }
  CColorButton* color_button() const { return color_button_; }
  QPushButton* anchor_button(int i) const { return anchors_[static_cast<size_t>(i)]; }
  QPushButton* ok_button() const { return ok_; }
  // The picture an anchor button shows for the current anchor.
  QString AnchorPicture(int button) const;

  int exec() override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void accept() override;

 private:
  void UpdateSizeText();
  void UpdateColorText();

  bool changed_ = false;
  bool initialised_ = false;
  CColorButton* color_button_ = nullptr;
  QPushButton* size_button_ = nullptr;
  QPushButton* preset_button_ = nullptr;
  QLineEdit* rate_edit_ = nullptr;
  QPushButton* ok_ = nullptr;
  std::array<QPushButton*, 9> anchors_{};
  QMenu* preset_menu_ = nullptr;
  std::function<bool(COLORREF&)> pick_color_;
  std::function<bool(int&, int&)> ask_size_;
};

}  // namespace morva
