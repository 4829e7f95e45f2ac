#pragma once
// The shape edit dialog: a SHAPE character's fill colour, line colour,
// whether it is filled and outlined (never neither) and its line width
// 1..10, with a preview on the stage colour.

#include <QDialog>

#include "platform/geometry.h"

class QCheckBox;
class QLineEdit;
class QSlider;

namespace morva {

class CColorButton;
class CPreviewCanvas;
class CShapeCharacter;

class CShapeEditDlg : public QDialog {
  Q_OBJECT
 public:
  explicit CShapeEditDlg(QWidget* parent = nullptr);
  // Set before exec(); OK writes into it.
  void SetCharacter(CShapeCharacter* character);

  CColorButton* fill_button() const { return fill_button_; }
  CColorButton* line_button() const { return line_button_; }
  QCheckBox* no_fill() const { return no_fill_; }
  QCheckBox* no_line() const { return no_line_; }
  QSlider* width_slider() const { return width_; }
  CPreviewCanvas* canvas() const { return canvas_; }
  bool fill_on() const { return fill_on_; }
  bool line_on() const { return line_on_; }
  int line_width() const { return line_width_; }
  void SetFillColor(COLORREF c);
  void SetLineColor(COLORREF c);

  void OnNoFillClicked();
  void OnNoLineClicked();
  void OnWidthChanged(int value);

 public slots:
  void accept() override;

 private:
  void DrawPreview();

  CShapeCharacter* character_ = nullptr;
  COLORREF fill_color_ = 0;
  COLORREF line_color_ = 0;
  bool fill_on_ = true;
  bool line_on_ = true;
  int line_width_ = 1;
  CPreviewCanvas* canvas_ = nullptr;
  QSlider* width_ = nullptr;
  CColorButton* fill_button_ = nullptr;
  CColorButton* line_button_ = nullptr;
  QCheckBox* no_fill_ = nullptr;
  QCheckBox* no_line_ = nullptr;
  QLineEdit* name_ = nullptr;
};

}  // namespace morva
