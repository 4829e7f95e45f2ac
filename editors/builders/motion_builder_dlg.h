#pragma once
// The motion builder: a motion built from key poses. The canvas shows the
// figure in the pose of the current frame; the frame strip below edits the
// keys and frames; Play runs the motion at the movie's frame rate behind the
// playback dialog until it is aborted.

#include <QDialog>

#include <functional>

#include "model/mascot_motion.h"
#include "model/mascot_pose.h"
#include "platform/messages.h"
#include "platform/region.h"

class QLineEdit;
class QPushButton;
class QScrollArea;

namespace morva {

class CMascotCharacter;
class CMotionFrameStrip;
class CPlaybackProgressDlg;
class CPreviewCanvas;

inline constexpr int kMotionBuilderHelpContext = 158;

class CMotionBuilderDlg : public QDialog, public IMessageTarget {
  Q_OBJECT

 public:
  CMotionBuilderDlg(MsgHandle owner, int mode, QWidget* parent = nullptr);
  ~CMotionBuilderDlg() override;

  void SkipLibraryNameCheck() { skip_name_check_ = true; }
  int DoModal();
  void InitDialog();

  CMascotCharacter* m_pCharacter = nullptr;
  CMascotMotion m_Motion;
  CMascotPose m_Pose;

  // Shows the motion at a frame.
  void ShowFrame(int frame);
  // Plays from the strip's current frame until the playback dialog is
  // aborted. `on_frame` (tests) is called after each frame is shown.
  void OnPlay();
  void SetPlaybackHook(std::function<void(CPlaybackProgressDlg&, int frame)> hook) { hook_ = std::move(hook); }

  LRESULT OnMessage(uint32_t msg, WPARAM w, LPARAM l) override;
  MsgHandle handle() const { return handle_; }

  CPreviewCanvas* canvas() const { return canvas_; }
  CMotionFrameStrip* strip() const { return strip_; }
  QLineEdit* name_edit() const { return name_edit_; }
  QPushButton* ok_button() const { return ok_; }
  QPushButton* play_button() const { return play_; }
  const Region& drawn_region() const { return drawn_; }

 public slots:
  void reject() override;
  void OnOK();

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void Render();

  MsgHandle handle_ = 0;
  MsgHandle owner_;
  int mode_;
  bool skip_name_check_ = false;
  Region drawn_;
  std::function<void(CPlaybackProgressDlg&, int)> hook_;
  CPreviewCanvas* canvas_ = nullptr;
  QScrollArea* scroll_ = nullptr;
  CMotionFrameStrip* strip_ = nullptr;
  QLineEdit* name_edit_ = nullptr;
  QPushButton* ok_ = nullptr;
  QPushButton* cancel_ = nullptr;
  QPushButton* play_ = nullptr;
};

}  // namespace morva
