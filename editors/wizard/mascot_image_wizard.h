#pragma once
// The mascot image wizard: five pages that turn one photo into a new MASCOT
// character. The driver decides which page comes next ("next", "back" or
// cancel), carries the data between the pages, keeps the scale and tilt
// page's and the first region page's settings in temporary "WIZ" files so
// that a page shown again after "back" looks as the user left it, and
// removes every such file on every way out.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class QWidget;

namespace morva {

class CCharacterLibrary;
class CMascotCharacter;
class CWizardPage;

class CMascotImageWizard {
 public:
  explicit CMascotImageWizard(QWidget* parent = nullptr);
  ~CMascotImageWizard();
  CMascotImageWizard(const CMascotImageWizard&) = delete;
  CMascotImageWizard& operator=(const CMascotImageWizard&) = delete;

  // Runs one page and returns how it ended (QDialog::Accepted, kBack or
  // QDialog::Rejected). The default shows it modally; tests drive the
  // pages through their widgets here instead.
  std::function<int(CWizardPage& page)> m_runPage;

  // Runs the pages. The finished mascot (named, its second legs and ankles
  // copied from the first ones) or null when the wizard was cancelled.
  std::unique_ptr<CMascotCharacter> Run();

 private:
  QWidget* parent_;
};

// Runs the wizard and adds the new mascot at the end of the library, which
// makes its name unique. The new character's id, or 0 when cancelled.
int32_t AddMascotFromImage(CCharacterLibrary& library, QWidget* parent,
                           std::function<int(CWizardPage& page)> runPage = {});

// The command that makes a mascot from a photo (the file menu's import of a
// mascot image and the library panel's "add mascot"): the wizard over the
// library; after a new mascot the main frame hears
// UWM_REFRESH_CHARACTER_LIBRARY and UWM_REFRESH_MASCOT_IMAGE_LIST, and
// `markModified` runs. The new id, or 0 when cancelled.
int32_t RunAddMascotCommand(CCharacterLibrary& library, QWidget* parent, const std::function<void()>& markModified,
                            std::function<int(CWizardPage& page)> runPage = {});

}  // namespace morva
