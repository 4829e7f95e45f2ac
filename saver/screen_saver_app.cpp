/*
 * Carries one run of the saver from arguments to exit status. InitInstance gets the mode from
 * ParseSaverMode, then opens the information dialog, the preview or the full-screen player. Both
 * playing modes first call PrepareMovie, which reads the trailer and copies the movie to a
 * temporary file. The windows are reached through callbacks that the constructor fills and the
 * setters can replace before InitInstance is called.
 */
#include "saver/screen_saver_app.h"

#include <QMessageBox>
#include <QWindow>

#include <cstdio>
#include <memory>

#include "platform/file_util.h"
#include "platform/paths.h"
#include "saver/saver_about_dlg.h"
#include "saver/saver_dlg.h"
#include "saver/saver_preview_wnd.h"

namespace morva {

// Two of the callbacks capture `this`, so a copied or moved object would still call into the
// original. They read the path and factory when called, so later setter calls take effect.
CScreenSaverApp::CScreenSaverApp()
    : own_path_(morva::GetOwnPath()), temp_folder_(GetSystemTempFolder()), factory_(DefaultSaverControlFactory()) {
  env_.window_exists = [](uint64_t w) { return X11WindowExists(w); };
  env_.path_exists = [](const std::string& p) { return FileExists(p) || IsExistingDirectory(p); };
  report_ = [](const QString& caption, const QString& text) {
    QMessageBox::warning(nullptr, caption, text, QMessageBox::Ok);
  };
  run_about_ = [this](const ScreenSaverTrailer& trailer, uint64_t parent) {
    CSaverAboutDlg about(trailer, Title());
    std::unique_ptr<QWindow> owner;
    if (parent != 0) {
      owner.reset(QWindow::fromWinId(static_cast<WId>(parent)));
      // Forces the native window into being; until then windowHandle() is null and the owner could
      // not be set.
      about.winId();
      if (owner && about.windowHandle()) about.windowHandle()->setTransientParent(owner.get());
    }
    about.exec();
  };
  run_full_screen_ = [this](const QString& movie, const ScreenSaverTrailer& trailer, const SaverSwfHeader& header) {
    CSaverDlg dlg(movie, trailer, header, factory_);
    dlg.Run();
  };
}

QString CScreenSaverApp::Title() const { return QString::fromStdString(ProgramTitleFromPath(own_path_)); }

std::string CScreenSaverApp::PrepareMovie(ScreenSaverTrailer& trailer) {
  const TrailerStatus status = ReadScreenSaverTrailer(own_path_, trailer);
  if (status != TrailerStatus::kOk) {
    std::fprintf(stderr, "%s: %s\n", own_path_.c_str(), TrailerStatusText(status));
    return "";
  }
  std::string movie = ExtractMovieToTemp(own_path_, trailer, temp_folder_);
  if (movie.empty()) std::fprintf(stderr, "%s: the movie could not be copied to %s\n", own_path_.c_str(),
                                  temp_folder_.c_str());
  return movie;
}

int CScreenSaverApp::InitInstance(const std::vector<std::string>& args) {
  const SaverCommand cmd = ParseSaverMode(args, env_);
  switch (cmd.mode) {
    // Needs the trailer alone, so no movie is extracted. This is the one mode that also reports a
    // failure in a message box.
    case SaverMode::kConfigure: {
      ScreenSaverTrailer trailer;
      const TrailerStatus status = ReadScreenSaverTrailer(own_path_, trailer);
      if (status != TrailerStatus::kOk) {
        std::fprintf(stderr, "%s: %s\n", own_path_.c_str(), TrailerStatusText(status));
        report_(Title(), QString::fromUtf8(kMsgSaverReadFailed));
        return 1;
      }
      run_about_(trailer, cmd.parent);
      return 0;
    }
    case SaverMode::kPreview: {
      ScreenSaverTrailer trailer;
      const std::string movie = PrepareMovie(trailer);
      if (movie.empty()) return 1;
      TempFileRemover remover(movie);
      RunSaverPreview(cmd.parent, QString::fromStdString(movie), factory_);
      return 0;
    }
    case SaverMode::kFullScreen: {
      // Taken before the extraction, so a second instance leaves without writing a temporary file.
      // Locals are destroyed in reverse order, so the remover goes before the lock is released.
      SingleInstanceLock lock(kSaverInstanceName);
      if (!lock.acquired()) return 0;  // another full-screen saver is running
      ScreenSaverTrailer trailer;
      const std::string movie = PrepareMovie(trailer);
      if (movie.empty()) return 1;
      TempFileRemover remover(movie);
      SaverSwfHeader header;
      // Parses the extracted copy, not the program's own file; the early return still runs the
      // remover's destructor.
      if (!ParseSaverSwfHeader(movie, header)) {
        std::fprintf(stderr, "%s: the joined movie has no valid SWF header\n", own_path_.c_str());
        return 1;
      }
      run_full_screen_(QString::fromStdString(movie), trailer, header);
      return 0;
    }
    case SaverMode::kChangePassword:
    case SaverMode::kNone:
      return 0;
  }
  // Reached only by a value outside the enum, since each case returns.
  return 0;
}

}  // namespace morva
