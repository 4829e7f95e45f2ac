#pragma once
// Start-up of the stand-alone player: the command line, the profile with its
// recent-file list, the main window, and the screen-saver rule that any key
// or mouse button ends the show.

#include <QObject>

#include <memory>
#include <string>
#include <vector>

#include "platform/profile.h"
#include "player/main_frame.h"

namespace morva::player {

class CPlayerApp : public QObject {
 public:
  CPlayerApp();
  ~CPlayerApp() override;

  // Builds the main window from the command line (the program name
  // excluded). False when the program should end at once: a file named on
  // the command line that does not open.
  bool InitInstance(const std::vector<std::string>& args);
  uint32_t options() const { return options_; }
  CMainFrame* main_frame() { return frame_.get(); }

 protected:
  // In the screen-saver variant keys and mouse buttons end the show.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  uint32_t options_ = 0;
  std::unique_ptr<IniProfile> profile_;
  std::unique_ptr<CMainFrame> frame_;
};

}  // namespace morva::player
