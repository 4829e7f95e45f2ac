#pragma once
// The motion builder: a motion built from key poses. The canvas shows the
// figure in the pose of the current frame; the frame strip below edits the
// keys and frames; Play runs the motion at the movie's frame rate behind the
// playback dialog until it is aborted.

#include "editors/builders/motion_builder_base.h"
#include "model/mascot_motion.h"

namespace morva {

class CMotionFrameStrip;

inline constexpr int kMotionBuilderHelpContext = 158;

class CMotionBuilderDlg : public CMotionBuilderBase {
  Q_OBJECT

 public:
  CMotionBuilderDlg(MsgHandle owner, int mode, QWidget* parent = nullptr);

  void SkipLibraryNameCheck() { skip_name_check_ = true; }

  CMascotMotion m_Motion;

  CMotionFrameStrip* strip() const { return strip_; }

 protected:
  CMascotAction& EditedMotion() override { return m_Motion; }
  int MotionLength() const override { return m_Motion.GetLength(); }
  void EvaluateAt(int frame, CMascotPose& pose) const override { m_Motion.GetPoseAt(pose, frame); }
  void AttachFrameEditor() override;
  int PlaybackStart() const override;
  void FollowPlayback(int frame) override;

 private:
  CMotionFrameStrip* strip_ = nullptr;
};

}  // namespace morva
