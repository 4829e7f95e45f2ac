#pragma once
// What the motion and layered-motion builders share: the mascot canvas in
// its scrolling area, the name edit and the OK, Cancel and Play buttons, the
// frame shown on the canvas, playback at the movie's frame rate behind the
// playback dialog, the name check on OK and the owner protocol. Each builder
// adds its own frame editor (the frame strip or the motion layer timeline)
// and says which motion it edits.

#include <QDialog>

#include <functional>

#include "model/mascot_pose.h"
#include "platform/messages.h"
#include "platform/region.h"

class QHBoxLayout;
class QLineEdit;
class QPushButton;
class QScrollArea;

namespace morva {

class CMascotAction;
class CMascotCharacter;
class CPlaybackProgressDlg;
class CPreviewCanvas;

class CMotionBuilderBase : public QDialog, public IMessageTarget {
  Q_OBJECT

 public:
  ~CMotionBuilderBase() override;

  int DoModal();
  void InitDialog();

  CMascotCharacter* m_pCharacter = nullptr;
  CMascotPose m_Pose;

  // Shows the motion at a frame.
  void ShowFrame(int frame);
  // Plays from the frame editor's current frame until the playback dialog
  // is aborted.
  void OnPlay();
  // Tests: called after each frame shown and at each pause poll.
  void SetPlaybackHook(std::function<void(CPlaybackProgressDlg&, int frame)> hook) { hook_ = std::move(hook); }

  LRESULT OnMessage(uint32_t msg, WPARAM w, LPARAM l) override;
  MsgHandle handle() const { return handle_; }

  CPreviewCanvas* canvas() const { return canvas_; }
  QLineEdit* name_edit() const { return name_edit_; }
  QPushButton* ok_button() const { return ok_; }
  QPushButton* play_button() const { return play_; }
  const Region& drawn_region() const { return drawn_; }

 public slots:
  void reject() override;
  void OnOK();

 protected:
  // `canvas_name` is the canvas's accessible name.
  CMotionBuilderBase(MsgHandle owner, int mode, QWidget* parent, const QString& title, const QString& canvas_name);

  // The motion being edited.
  virtual CMascotAction& EditedMotion() = 0;
  virtual int MotionLength() const = 0;
  virtual void EvaluateAt(int frame, CMascotPose& pose) const = 0;
  // Hands the motion and the character to the frame editor.
  virtual void AttachFrameEditor() = 0;
  // Where playback starts, and the frame editor following it.
  virtual int PlaybackStart() const = 0;
  virtual void FollowPlayback(int frame) = 0;
  // False, with the user told why, when the motion may not be stored.
  virtual bool CanStore() { return true; }

  // The bottom row: the name label and edit and the three buttons, with
  // the free room before the buttons or after them.
  QHBoxLayout* MakeBottomRow(bool buttons_right);

  void keyPressEvent(QKeyEvent* event) override;

  bool skip_name_check_ = false;
  QScrollArea* scroll_ = nullptr;

 private:
  void Render();

  MsgHandle handle_ = 0;
  MsgHandle owner_;
  int mode_;
  Region drawn_;
  std::function<void(CPlaybackProgressDlg&, int)> hook_;
  CPreviewCanvas* canvas_ = nullptr;
  QLineEdit* name_edit_ = nullptr;
  QPushButton* ok_ = nullptr;
  QPushButton* cancel_ = nullptr;
  QPushButton* play_ = nullptr;
};

}  // namespace morva
