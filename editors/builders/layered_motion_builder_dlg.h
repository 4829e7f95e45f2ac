#pragma once
// The layered-motion builder: poses, motions and layered motions stacked on
// layers, each over its own frame range, added together frame by frame. The
// canvas shows the figure at the timeline's current frame; the motion layer
// timeline below carries all layer editing; Play runs the motion at the
// movie's frame rate behind the playback dialog until it is aborted.

#include "editors/builders/motion_builder_base.h"
#include "model/layered_motion.h"

class QSplitter;

namespace morva {

class CMotionLayerTimeline;

inline constexpr int kLayeredBuilderHelpContext = 160;
inline constexpr const char* kMsgLayeredEmpty = "このレイヤードモーションは空です。保存できません。";

class CLayeredMotionBuilderDlg : public CMotionBuilderBase {
  Q_OBJECT

 public:
  CLayeredMotionBuilderDlg(MsgHandle owner, int mode, QWidget* parent = nullptr);

  // The layered-motion builder always asks its owner about the name.
  void SkipLibraryNameCheck() {}

  CLayeredMotion m_Motion;

  CMotionLayerTimeline* timeline() const { return timeline_; }
  QSplitter* splitter() const { return splitter_; }

 protected:
  CMascotAction& EditedMotion() override { return m_Motion; }
  int MotionLength() const override { return m_Motion.GetLength(); }
  void EvaluateAt(int frame, CMascotPose& pose) const override { m_Motion.GetPoseAt(pose, frame); }
  void AttachFrameEditor() override;
  int PlaybackStart() const override;
  void FollowPlayback(int frame) override;
  bool CanStore() override;

 private:
  QSplitter* splitter_ = nullptr;
  CMotionLayerTimeline* timeline_ = nullptr;
};

}  // namespace morva
