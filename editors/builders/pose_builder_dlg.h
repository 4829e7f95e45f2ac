#pragma once
// The pose builder: a mascot posed part by part. Each of the fifteen parts
// turns about its joint by dragging its handle on the canvas or by typing
// its angle; the body also moves. The figure can be scaled and mirrored,
// tried as a short movement and named. Its third mode edits a mascot's
// initial pose adjustment, where only the angles change.

#include <QDialog>
#include <QPointer>

#include <array>

#include "model/mascot_pose.h"
#include "platform/geometry.h"
#include "platform/messages.h"
#include "platform/region.h"

class QCheckBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QScrollArea;

namespace morva {

class CMascotCharacter;
class CPreviewCanvas;

inline constexpr int kPoseBuilderAdjustment = 2;
inline constexpr int kPoseBuilderHelpContext = 156;
inline constexpr int kPoseAdjustmentHelpContext = 112;

// Handle codes, named after the cursors they show.
inline constexpr int kHandleTurn = 1007;
inline constexpr int kHandleMove = 1008;

class CPoseBuilderDlg : public QDialog, public IMessageTarget {
  Q_OBJECT

 public:
  static constexpr int kPartCount = CMascotPose::kAngleCount;
  // The pose's angle slot of each builder part (parts are numbered in the
  // order the builder lists them).
  static const std::array<int, kPartCount> kPartSlot;

  CPoseBuilderDlg(MsgHandle owner, int mode, QWidget* parent = nullptr);
  ~CPoseBuilderDlg() override;

  void SkipLibraryNameCheck() { skip_name_check_ = true; }
  // A window hidden once this builder first has the focus (the builder
  // that opened it); the opener shows it again.
  void SetWindowToHide(QWidget* window) { window_to_hide_ = window; }
  // 1088 keep, 2 discard.
  int DoModal();
  // Everything DoModal does before the dialog runs (tests call it and show).
  void InitDialog();

  CMascotCharacter* m_pCharacter = nullptr;
  CMascotPose m_Pose;

  LRESULT OnMessage(uint32_t msg, WPARAM w, LPARAM l) override;
  MsgHandle handle() const { return handle_; }

  // The drawing: pivot and handle of a part in canvas client coordinates.
  POINT PivotOf(int part) const;
  POINT HandlePoint(int part) const;
  int HandleAt(POINT p) const;
  int PartAt(POINT p) const;
  int selected_part() const { return selected_; }
  void SelectPart(int part);
  int extent() const { return r_; }
  const Region& drawn_region() const { return drawn_; }

  // Redraws the figure from the pose and rewrites every edit.
  void Render();
  void FillEdits();
  // The nine frames of the Test button.
  void OnTest();

  CPreviewCanvas* canvas() const { return canvas_; }
  QLineEdit* angle_edit(int part) const { return angle_edits_[part]; }
  QRadioButton* part_button(int part) const { return part_buttons_[part]; }
  QLineEdit* x_edit() const { return x_edit_; }
  QLineEdit* y_edit() const { return y_edit_; }
  QLineEdit* scale_edit() const { return scale_edit_; }
  QLineEdit* name_edit() const { return name_edit_; }
  QCheckBox* mirror_check() const { return mirror_; }
  QPushButton* ok_button() const { return ok_; }
  QPushButton* test_button() const { return test_; }

 public slots:
  void reject() override;
  void OnOK();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void OnCanvasMouse(int kind, QPoint screen);
  void OnCanvasPaint(QPainter& painter, bool before_copy);
  LRESULT OnCanvasSetCursor();
  void OnAngleEdited(int part);
  void OnPositionEdited();
  void OnScaleEdited();
  void RewriteAngle(int part);
  void RewritePosition();
  void RewriteScale();
  void HideOpener();

  MsgHandle handle_ = 0;
  MsgHandle owner_;
  int mode_;
  bool skip_name_check_ = false;
  bool initialised_ = false;
  QPointer<QWidget> window_to_hide_;
  int r_ = 1;
  int selected_ = -1;
  Region drawn_;
  // Drag state: kind (0, turn or move), press point, angle and position at the press.
  int drag_ = 0;
  QPoint press_;
  double press_angle_ = 0.0;
  int32_t press_x_ = 0;
  int32_t press_y_ = 0;

  CPreviewCanvas* canvas_ = nullptr;
  QScrollArea* scroll_ = nullptr;
  std::array<QRadioButton*, kPartCount> part_buttons_{};
  std::array<QLineEdit*, kPartCount> angle_edits_{};
  QLineEdit* x_edit_ = nullptr;
  QLineEdit* y_edit_ = nullptr;
  QLineEdit* scale_edit_ = nullptr;
  QLineEdit* name_edit_ = nullptr;
  QCheckBox* mirror_ = nullptr;
  QPushButton* ok_ = nullptr;
  QPushButton* cancel_ = nullptr;
  QPushButton* test_ = nullptr;
};

// Runs the pose builder on `pose` for `from`, the frame editor inside
// another builder: that builder's window hides while the pose builder is up
// and shows again afterwards; the name check is skipped. True, with `pose`
// changed, when the user kept the pose.
bool EditPoseFromBuilder(QWidget* from, MsgHandle owner, CMascotCharacter* mascot, CMascotPose& pose);

// Trims leading and trailing blanks of a name typed into a builder
// (Shift-JIS aware) and returns it as the model's bytes.
std::string TrimmedBuilderName(const QLineEdit& edit);

}  // namespace morva
