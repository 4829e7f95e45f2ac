#pragma once
// The screen saver's start-up: takes the mode from the command line, reads
// the program's own file and runs one mode to its end.

#include <QString>

#include <functional>
#include <string>
#include <vector>

#include "saver/saver_file.h"
#include "saver/saver_mode.h"
#include "saver/saver_movie_control.h"

namespace morva {

inline constexpr char kSaverInstanceName[] = "Morva Flash Screen Saver";

class CScreenSaverApp {
 public:
  CScreenSaverApp();

  // The whole run; `args` are the arguments after the program name. Returns
  // the program's exit status.
  int InitInstance(const std::vector<std::string>& args);

  // Reads the trailer into `trailer` and extracts the movie; the temporary
  // path, or "" when a step fails (the reason goes to the log).
  std::string PrepareMovie(ScreenSaverTrailer& trailer);

  const std::string& GetOwnPath() const { return own_path_; }
  // Seams for tests.
  void SetOwnPath(std::string path) { own_path_ = std::move(path); }
  void SetTempFolder(std::string folder) { temp_folder_ = std::move(folder); }
  void SetControlFactory(SaverControlFactory factory) { factory_ = std::move(factory); }
  void SetMessageReporter(std::function<void(const QString& caption, const QString& text)> report) {
    report_ = std::move(report);
  }
  // Runs instead of the modal dialogs (information dialog, full screen).
  void SetAboutRunner(std::function<void(const ScreenSaverTrailer&, uint64_t parent)> run) {
    run_about_ = std::move(run);
  }
  void SetFullScreenRunner(
      std::function<void(const QString&, const ScreenSaverTrailer&, const SaverSwfHeader&)> run) {
    run_full_screen_ = std::move(run);
  }
  SaverEnvironment& environment() { return env_; }

  QString Title() const;

 private:
  std::string own_path_;
  std::string temp_folder_;
  SaverControlFactory factory_;
  SaverEnvironment env_;
  std::function<void(const QString&, const QString&)> report_;
  std::function<void(const ScreenSaverTrailer&, uint64_t)> run_about_;
  std::function<void(const QString&, const ScreenSaverTrailer&, const SaverSwfHeader&)> run_full_screen_;
};

}  // namespace morva
