#include "editors/builders/builder_factory.h"

#include <QApplication>
#include <QWidget>

#include "editors/builders/layered_motion_builder_dlg.h"
#include "editors/builders/motion_builder_dlg.h"
#include "editors/builders/pose_builder_dlg.h"
#include "model/mascot_character.h"

namespace morva {

namespace {

// A builder opened while another window is modal stacks above it.
QWidget* OpenerWindow() {
  if (QWidget* modal = QApplication::activeModalWidget()) return modal;
  return QApplication::activeWindow();
}

template <typename Dialog, typename Action>
class DialogBuilder : public IActionBuilder {
 public:
  DialogBuilder(MsgHandle owner, int mode, Action Dialog::*action)
      : dialog_(owner, mode, OpenerWindow()), action_(action) {}
  void SetMascot(CCharacter* mascot) override { dialog_.m_pCharacter = dynamic_cast<CMascotCharacter*>(mascot); }
  CMascotAction& GetAction() override { return dialog_.*action_; }
  void SkipLibraryNameCheck() override { dialog_.SkipLibraryNameCheck(); }
  int DoModal() override { return dialog_.DoModal(); }

 private:
  Dialog dialog_;
  Action Dialog::*action_;
};

}  // namespace

std::unique_ptr<IActionBuilder> CreateMascotBuilder(int32_t type, MsgHandle owner, int mode) {
  switch (type) {
    case CMascotAction::kTypePose:
      return std::make_unique<DialogBuilder<CPoseBuilderDlg, CMascotPose>>(owner, mode, &CPoseBuilderDlg::m_Pose);
    case CMascotAction::kTypeMotion:
      return std::make_unique<DialogBuilder<CMotionBuilderDlg, CMascotMotion>>(owner, mode,
                                                                               &CMotionBuilderDlg::m_Motion);
    case CMascotAction::kTypeLayered:
      return std::make_unique<DialogBuilder<CLayeredMotionBuilderDlg, CLayeredMotion>>(
          owner, mode, &CLayeredMotionBuilderDlg::m_Motion);
    default:
      return nullptr;
  }
}

}  // namespace morva
