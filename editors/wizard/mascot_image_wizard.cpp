/*
 * Drives the wizard pages as a loop over a step variable: each pass builds one page, fills it from
 * the locals of Run(), shows it through m_runPage and picks the next step from the result.
 * Whatever must outlive a page sits in those locals, so cancelling is just leaving the loop and
 * letting them go. Going back discards results that the earlier page is about to replace. Two free
 * functions put the finished mascot into a library and, for the command, announce the change.
 */
#include "editors/wizard/mascot_image_wizard.h"

#include <cstdio>
#include <optional>

#include "editors/wizard/image_crop_dlg.h"
#include "editors/wizard/movable_region1_dlg.h"
#include "editors/wizard/movable_region2_dlg.h"
#include "editors/wizard/scale_tilt_dlg.h"
#include "editors/wizard/source_image_dlg.h"
#include "model/character_library.h"
#include "model/mascot_character.h"
#include "platform/cp932.h"
#include "platform/messages.h"
#include "platform/paths.h"

namespace morva {
namespace {

using Slot = CMascotCharacter::Slot;

// A temporary "WIZ" file that is removed when it is replaced or dropped.
class StateFile {
 public:
  StateFile() = default;
  ~StateFile() { Drop(); }
  // Two copies would own the same path, and the first one destroyed would delete the file under
  // the other.
  StateFile(const StateFile&) = delete;
  StateFile& operator=(const StateFile&) = delete;

  bool exists() const { return !path_.empty(); }
  const std::string& path() const { return path_; }
  void Drop() {
    // An empty path means there is no file, so dropping twice does nothing. A failed removal is
    // ignored.
    if (!path_.empty()) std::remove(path_.c_str());
    path_.clear();
  }
  // A new empty file in place of the old one; absent when none can be made.
  bool Renew() {
    // The old file goes first, so even when no new one can be made, a later page cannot load
    // outdated settings.
    Drop();
    try {
      path_ = MakeTempFile(kTempPrefixWizard);
    } catch (const std::exception&) {
      path_.clear();
    }
    return exists();
  }

 private:
  std::string path_;
};

enum class Step { kSource, kScaleTilt, kCrop, kRegion1, kRegion2, kFinish, kEnd };

}  // namespace

CMascotImageWizard::CMascotImageWizard(QWidget* parent) : parent_(parent) {
  m_runPage = [](CWizardPage& page) { return page.exec(); };
}

CMascotImageWizard::~CMascotImageWizard() = default;

std::unique_ptr<CMascotCharacter> CMascotImageWizard::Run() {
  std::string sourcePath;
  Dib source;     // between pages 1 and 2
  // Pages 3 to 5 get a pointer to this picture, so it has to live outside the loop body.
  Dib corrected;  // from page 2 to the end
  std::optional<Region> crop;
  StateFile scaleTiltState, region1State;
  std::unique_ptr<CMascotCharacter> mascot;
  POINT bodyCentre;
  std::string name;

  // Usable only once the crop step has made the mascot. The capture is by reference, so after a
  // return to that step it reaches the new mascot and not the old one.
  auto part = [&mascot](int slot) { return mascot->GetPart(slot); };
  Step step = Step::kSource;
  while (step != Step::kEnd && step != Step::kFinish) {
    switch (step) {
      case Step::kSource: {
        CSourceImageDlg page(parent_);
        page.m_path = sourcePath;
        const int result = m_runPage(page);
        // An accepted page without a picture ends the wizard just as a cancel does.
        if (result != QDialog::Accepted || page.m_picture.IsNull()) {
          step = Step::kEnd;
          break;
        }
        source = std::move(page.m_picture);
        sourcePath = page.m_path;
        step = Step::kScaleTilt;
        break;
      }
      case Step::kScaleTilt: {
        CScaleTiltDlg page(parent_);
        page.m_source = std::move(source);
        source = Dib();
        // Coming from page 1 there is no state and the fresh picture counts. After a return from
        // the crop page `source` is already empty, so the saved state is what the page has to go
        // by.
        if (scaleTiltState.exists()) page.LoadState(scaleTiltState.path());
        const int result = m_runPage(page);
        if (result == QDialog::Accepted) {
          if (scaleTiltState.Renew()) page.SaveState(scaleTiltState.path());
          corrected = page.DetachImage(nullptr);
          // A page 2 confirmed again always leads to a page 3 with nothing
          // painted away.
          crop.reset();
          step = Step::kCrop;
        } else {
          // The settings belong to the picture being left; if kept, they would be loaded over the
          // next one chosen on page 1.
          scaleTiltState.Drop();
          step = result == CWizardPage::kBack ? Step::kSource : Step::kEnd;
        }
        break;
      }
      case Step::kCrop: {
        CImageCropDlg page(parent_);
        page.m_picture = &corrected;
        // Holds a value only on a return from the first region page, so the area confirmed before
        // shows up again.
        if (crop) page.m_erased = *crop;
        const int result = m_runPage(page);
        if (result == QDialog::Accepted) {
          crop = page.m_erased;
          // Each confirmed crop starts a fresh mascot, so no part cut against an earlier
          // background survives.
          mascot = std::make_unique<CMascotCharacter>();
          mascot->CreateParts();
          step = Step::kRegion1;
        } else {
          corrected = Dib();
          if (result == CWizardPage::kBack) {
            step = Step::kScaleTilt;
          } else {
            scaleTiltState.Drop();
            step = Step::kEnd;
          }
        }
        break;
      }
      case Step::kRegion1: {
        CMovableRegion1Dlg page(parent_);
        page.m_picture = &corrected;
        page.m_parts = {part(Slot::kHead), part(Slot::kFrontLegFront), part(Slot::kRearLegFront),
                        part(Slot::kTailBase)};
        page.m_body = part(Slot::kBody);
        if (crop) page.m_background = *crop;
        if (region1State.exists()) page.LoadState(region1State.path());
        const int result = m_runPage(page);
        if (result == QDialog::Accepted) {
          if (region1State.Renew()) page.SaveState(region1State.path());
          bodyCentre = page.m_bodyCentre;
          step = Step::kRegion2;
        } else if (result == CWizardPage::kBack) {
          // The parts and the saved settings rest on the current erased area, which page 3 may now
          // change.
          mascot.reset();
          region1State.Drop();
          step = Step::kCrop;
        } else {
          step = Step::kEnd;
        }
        break;
      }
      case Step::kRegion2: {
        CMovableRegion2Dlg page(parent_);
        if (!name.empty()) page.m_name = name;
        page.m_parents = {part(Slot::kBody), part(Slot::kHead), part(Slot::kFrontLegFront),
                          part(Slot::kRearLegFront), part(Slot::kTailBase)};
        page.m_subs = {part(Slot::kEars),       part(Slot::kNose),       part(Slot::kFrontAnkleFront),
                       part(Slot::kRearAnkleFront), part(Slot::kTailMiddle), part(Slot::kTailTip)};
        page.m_bodyCentre = bodyCentre;
        page.m_picture = &corrected;
        const int result = m_runPage(page);
        // Kept whatever the result, so a name typed before going back is there again when this
        // page reopens.
        name = page.m_name;
        if (result == QDialog::Accepted) {
          step = Step::kFinish;
        } else if (result == CWizardPage::kBack) {
          // Only the parts this page fills are emptied. Their parents and region1State stay, so
          // the first region page can reopen as it was left.
          for (int slot : {Slot::kEars, Slot::kNose, Slot::kFrontAnkleFront, Slot::kRearAnkleFront,
                           Slot::kTailMiddle, Slot::kTailTip}) {
            part(slot)->Clear();
          }
          step = Step::kRegion1;
        } else {
          step = Step::kEnd;
        }
        break;
      }
      // The loop condition stops on kFinish and kEnd, so neither gets here.
      default:
        step = Step::kEnd;
        break;
    }
  }
  // State files go on every way out (their destructors); so does the
  // unfinished mascot.
  if (step != Step::kFinish) return nullptr;
  // The copies wait until now because both region pages can still change or clear the originals
  // while the loop runs.
  part(Slot::kFrontLegBack)->CopyFrom(*part(Slot::kFrontLegFront));
  part(Slot::kFrontAnkleBack)->CopyFrom(*part(Slot::kFrontAnkleFront));
  part(Slot::kRearLegBack)->CopyFrom(*part(Slot::kRearLegFront));
  part(Slot::kRearAnkleBack)->CopyFrom(*part(Slot::kRearAnkleFront));
  // The page refuses names that Shift-JIS cannot hold; the default stands in
  // should one get through.
  mascot->SetName(Utf8ToCp932(name).value_or(*Utf8ToCp932("マスコットイメージ")));
  return mascot;
}

int32_t AddMascotFromImage(CCharacterLibrary& library, QWidget* parent, std::function<int(CWizardPage& page)> runPage) {
  CMascotImageWizard wizard(parent);
  // An empty function must not replace the default, which shows the page modally.
  if (runPage) wizard.m_runPage = std::move(runPage);
  std::unique_ptr<CMascotCharacter> mascot = wizard.Run();
  if (!mascot) return 0;
  return library.Add(std::move(mascot), -1);
}

int32_t RunAddMascotCommand(CCharacterLibrary& library, QWidget* parent, const std::function<void()>& markModified,
                            std::function<int(CWizardPage& page)> runPage) {
  const int32_t id = AddMascotFromImage(library, parent, std::move(runPage));
  if (id == 0) return 0;
  // The mascot is in the library before anyone is told, so a refresh can already find it. A cancel
  // has returned above with no message and no change mark.
  MessageCore::Instance().SendToMainFrame(UWM_REFRESH_CHARACTER_LIBRARY);
  MessageCore::Instance().SendToMainFrame(UWM_REFRESH_MASCOT_IMAGE_LIST);
  if (markModified) markModified();
  return id;
}

}  // namespace morva
