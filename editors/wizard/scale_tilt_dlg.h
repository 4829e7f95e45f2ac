#pragma once
// Second page of the mascot image wizard: the source picture enlarged or
// reduced, straightened by a tilt and moved by dragging it in the preview.
// What the preview shows on "next" is the corrected picture the later pages
// work on. Its settings and the source picture can be kept in a state file
// so that the page looks the same when the wizard comes back to it.

#include <string>

#include "editors/wizard/wizard_page.h"
#include "platform/dib.h"

class QLineEdit;
class QSlider;

namespace morva {

class CScaleTiltDlg : public CWizardPage {
  Q_OBJECT

 public:
  static constexpr int kScaleMin = 300, kScaleMax = 8000, kScaleDefault = 1000;
  static constexpr int kTiltLimit = 1800;  // tenths of a degree each way

  explicit CScaleTiltDlg(QWidget* parent = nullptr);

  // Set by the wizard before the page opens (or by LoadState).
  Dib m_source;

  // The state file: int32 scale, tilt, offset x, offset y, then the byte
  // size of the source picture's block and the block. False, writing
  // nothing, without a picture or when the file cannot be written.
  bool SaveState(const std::string& path) const;
  // False, page unchanged, when the file cannot be read or is damaged.
  bool LoadState(const std::string& path);
  // The corrected picture (the preview's pixels); the canvas keeps none.
  Dib DetachImage(size_t* size);

  int scale() const { return scale_; }
  int tilt() const { return tilt_; }
  POINT offset() const { return POINT{offsetX_, offsetY_}; }
  QSlider* scaleSlider() const { return scaleSlider_; }
  QSlider* tiltSlider() const { return tiltSlider_; }
  QLineEdit* scaleText() const { return scaleText_; }
  QLineEdit* tiltText() const { return tiltText_; }
  QLineEdit* xText() const { return xText_; }
  QLineEdit* yText() const { return yText_; }

 protected:
  void showEvent(QShowEvent* event) override;
  void OnCanvasMouse(int kind, POINT point) override;

 private:
  void Render();
  void OnScale(int position);
  void OnTilt(int position);
  void ShowTexts();

  int scale_ = kScaleDefault;
  int tilt_ = 0;
  float fit_ = 1.0f;
  int offsetX_ = 0, offsetY_ = 0;
  int dragX_ = 0, dragY_ = 0;
  POINT last_;
  Dib work_;
  bool initialised_ = false;
  QSlider* scaleSlider_ = nullptr;
  QSlider* tiltSlider_ = nullptr;
  QLineEdit* scaleText_ = nullptr;
  QLineEdit* tiltText_ = nullptr;
  QLineEdit* xText_ = nullptr;
  QLineEdit* yText_ = nullptr;
};

}  // namespace morva
