#pragma once
// What the mascot image wizard's pages share: a modal dialog with a canvas
// (CPreviewCanvas) that reports mouse input and painting to the page, the
// "back", "next" and "cancel" buttons, and the helpers the pages draw with.
// A page ends with QDialog::Accepted (next), kBack or QDialog::Rejected.

#include <QBrush>
#include <QDialog>
#include <QRegion>

#include <functional>
#include <optional>
#include <span>

#include "platform/dib.h"
#include "platform/geometry.h"
#include "platform/messages.h"
#include "platform/region.h"

class QBoxLayout;
class QGridLayout;
class QHBoxLayout;
class QPainter;
class QPushButton;
class QVBoxLayout;

namespace morva {

class CImageCharacter;
class CPreviewCanvas;

class CWizardPage : public QDialog, public IMessageTarget {
  Q_OBJECT

 public:
  static constexpr int kBack = 3;
  // The canvas every page shows the picture on; the corrected picture of
  // the scale and tilt page has exactly this size.
  static constexpr int kCanvasWidth = 300;
  static constexpr int kCanvasHeight = 320;
  static constexpr COLORREF kCanvasBackground = RGB(0x80, 0x80, 0x80);
  // Every page has this one size (the room the fullest page needs), so the
  // buttons stay under the pointer from page to page.
  static constexpr int kPageWidth = 620;
  static constexpr int kPageHeight = 420;

  CWizardPage(const QString& caption, bool hasBack, const QString& nextText, QWidget* parent = nullptr);
  ~CWizardPage() override;

  CPreviewCanvas* canvas() const { return canvas_; }
  QPushButton* nextButton() const { return next_; }
  QPushButton* backButton() const { return back_; }
  QPushButton* cancelButton() const { return cancel_; }

  LRESULT OnMessage(uint32_t msg, WPARAM w, LPARAM l) override;

  // The check pattern (8 x 8, squares of 4, white and light grey) that shows
  // erased areas and the places parts have left.
  static QBrush PatternBrush();
  // A region as a Qt region, scaled by zoom / 100 and moved by (dx, dy).
  static QRegion ToQRegion(const Region& region, int zoom = 100, int dx = 0, int dy = 0);

 protected:
  // Mouse input on the canvas: 1 pressed, 0 moved while pressed, 2 released
  // (or the mouse lost), at a canvas point.
  virtual void OnCanvasMouse(int kind, POINT point) { (void)kind, (void)point; }
  // Around the canvas's own painting: before (clip set up here) and after.
  virtual void OnCanvasPaint(QPainter& painter, bool before) { (void)painter, (void)before; }

  // The row holding the canvas and, to its right, the page's controls.
  QVBoxLayout* instructionArea() const { return instructions_; }
  QVBoxLayout* controlsColumn() const { return controls_; }
  // The canvas sits in cell (0, 0); scroll bars may take (0, 1) and (1, 0).
  QGridLayout* canvasGrid() const { return canvasGrid_; }
  // Redraws the canvas now.
  void RepaintCanvas();
  void showEvent(QShowEvent* event) override;

 private:
  ScopedMessageTarget target_;
  CPreviewCanvas* canvas_ = nullptr;
  QVBoxLayout* instructions_ = nullptr;
  QVBoxLayout* controls_ = nullptr;
  QGridLayout* canvasGrid_ = nullptr;
  QPushButton* back_ = nullptr;
  QPushButton* next_ = nullptr;
  QPushButton* cancel_ = nullptr;
};

// A page on which each movable part is marked by one drag from its joint
// into the part: the drag shows as a line and ends in a detection run.
class CJointDragPage : public CWizardPage {
  Q_OBJECT

 public:
  using CWizardPage::CWizardPage;
  // One drag from `start` to `end` (start != end), as the mouse makes it.
  virtual void Detect(POINT start, POINT end) = 0;

 protected:
  // Whether a drag may start at this canvas point.
  virtual bool CanStartDrag(POINT point) = 0;
  void OnCanvasMouse(int kind, POINT point) override;
  // The line of the drag in progress, drawn after the canvas.
  void DrawDragLine(QPainter& painter) const;

 private:
  bool armed_ = false;
  POINT dragStart_, dragEnd_;
};

// Turns a part about `joint` through `angles` (degrees) on the canvas as a
// preview: each frame draws it, shows it (with `current`, when given, set
// to the pixels it drew), waits `delayMs` and calls `redraw` to put the
// page's own picture back.
void WiggleOnCanvas(CPreviewCanvas& canvas, CImageCharacter& image, POINT joint, std::span<const int> angles,
                    int delayMs, std::optional<Region>* current, const std::function<void()>& redraw);

// Copies a picture 1:1 onto the canvas from its top-left corner after
// clearing it to the background colour.
void DrawPictureOnCanvas(CPreviewCanvas& canvas, const Dib& picture);

}  // namespace morva
