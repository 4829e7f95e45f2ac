#pragma once
// Third page of the mascot image wizard: everything that is not the figure
// is painted away with a lasso or round brushes (or painted back in restore
// mode). The result is the erased region in picture pixels; the later pages
// take it as the figure's background. Strokes can be taken back one by one
// while the page is open.

#include <QPoint>

#include <vector>

#include "editors/wizard/wizard_page.h"
#include "platform/dib.h"
#include "platform/region.h"

class QButtonGroup;
class QComboBox;
class QScrollBar;
class QSlider;
class QTimer;

namespace morva {

class CImageCropDlg : public CWizardPage {
  Q_OBJECT

 public:
  enum Mode { kErase = 0, kRestore = 1 };
  enum Tool { kLasso = 0, kBrush1, kBrush3, kBrush9, kBrush21 };
  // Half size of each brush's stamp, in picture pixels.
  static int BrushHalfSize(int tool);

  explicit CImageCropDlg(QWidget* parent = nullptr);
  ~CImageCropDlg() override;

  // Set by the wizard: the picture (not owned) and the erased area.
  const Dib* m_picture = nullptr;
  Region m_erased;

  int zoom() const { return zoom_; }
  POINT scroll() const { return POINT{scrollX_, scrollY_}; }
  void SetMode(int mode);
  void SetTool(int tool);
  // The erased area's colour, by the index of "消去した領域の色".
  void SetEraseColor(int index);
  // Takes the last stroke back; false when there is none.
  bool UndoStroke();
  bool CanUndo() const { return !undo_.empty(); }

  QSlider* zoomSlider() const { return zoomSlider_; }
  QScrollBar* horizontalBar() const { return hbar_; }
  QScrollBar* verticalBar() const { return vbar_; }
  QComboBox* colorCombo() const { return colorCombo_; }
  QButtonGroup* toolGroup() const { return toolGroup_; }
  QButtonGroup* modeGroup() const { return modeGroup_; }

 protected:
  void showEvent(QShowEvent* event) override;
  void OnCanvasMouse(int kind, POINT point) override;
  void OnCanvasPaint(QPainter& painter, bool before) override;

 private:
  void DrawView();
  void SetUpScrollBars();
  void OnScrolled();
  void OnZoom(int zoom);
  void OnOutlineTimer();
  POINT ToPicture(POINT view) const;
  void Combine(const Region& area);
  QRegion ErasedInView() const;

  int mode_ = kErase;
  int tool_ = kBrush9;
  int zoom_ = 100;
  int scrollX_ = 0, scrollY_ = 0;
  QBrush erasedBrush_;
  std::vector<POINT> stroke_;
  bool stroking_ = false;
  std::vector<Region> undo_;
  QRect outline_;
  bool initialised_ = false;
  QSlider* zoomSlider_ = nullptr;
  QScrollBar* hbar_ = nullptr;
  QScrollBar* vbar_ = nullptr;
  QComboBox* colorCombo_ = nullptr;
  QButtonGroup* toolGroup_ = nullptr;
  QButtonGroup* modeGroup_ = nullptr;
  class QPushButton* undoButton_ = nullptr;
  QTimer* timer_ = nullptr;
};

}  // namespace morva
