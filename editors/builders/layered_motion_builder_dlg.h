#pragma once
// The layered-motion builder: poses, motions and layered motions stacked on
// layers, each over its own frame range, added together frame by frame. The
// canvas shows the figure at the timeline's current frame; the motion layer
// timeline below carries all layer editing; Play runs the motion at the
// movie's frame rate behind the playback dialog until it is aborted.

#include <QDialog>

#include <functional>

#include "model/layered_motion.h"
#include "model/mascot_pose.h"
#include "platform/messages.h"
#include "platform/region.h"

class QLineEdit;
class QPushButton;
class QScrollArea;
class QSplitter;

namespace morva {

class CMascotCharacter;
class CMotionLayerTimeline;
class CPlaybackProgressDlg;
class CPreviewCanvas;

inline constexpr int kLayeredBuilderHelpContext = 160;
inline constexpr const char* kMsgLayeredEmpty = "このレイヤードモーションは空です。保存できません。";

class CLayeredMotionBuilderDlg : public QDialog, public IMessageTarget {
  Q_OBJECT

 public:
  CLayeredMotionBuilderDlg(MsgHandle owner, int mode, QWidget* parent = nullptr);
  ~CLayeredMotionBuilderDlg() override;

  // The layered-motion builder always asks its owner about the name.
  void SkipLibraryNameCheck() {}
  int DoModal();
  void InitDialog();

  CMascotCharacter* m_pCharacter = nullptr;
  CLayeredMotion m_Motion;
  CMascotPose m_Pose;

  void ShowFrame(int frame);
  void OnPlay();
  void SetPlaybackHook(std::function<void(CPlaybackProgressDlg&, int frame)> hook) { hook_ = std::move(hook); }

  LRESULT OnMessage(uint32_t msg, WPARAM w, LPARAM l) override;
  MsgHandle handle() const { return handle_; }

  CPreviewCanvas* canvas() const { return canvas_; }
  CMotionLayerTimeline* timeline() const { return timeline_; }
  QSplitter* splitter() const { return splitter_; }
  QLineEdit* name_edit() const { return name_edit_; }
  QPushButton* ok_button() const { return ok_; }
  QPushButton* play_button() const { return play_; }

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
  Region drawn_;
  std::function<void(CPlaybackProgressDlg&, int)> hook_;
  CPreviewCanvas* canvas_ = nullptr;
  QScrollArea* scroll_ = nullptr;
  QSplitter* splitter_ = nullptr;
  CMotionLayerTimeline* timeline_ = nullptr;
  QLineEdit* name_edit_ = nullptr;
  QPushButton* ok_ = nullptr;
  QPushButton* cancel_ = nullptr;
  QPushButton* play_ = nullptr;
};

}  // namespace morva
