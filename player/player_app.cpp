#include "player/player_app.h"

#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QStandardPaths>

#include "player/player_messages.h"
#include "player/player_options.h"

namespace morva::player {

CPlayerApp::CPlayerApp() = default;

CPlayerApp::~CPlayerApp() {
  if (qApp != nullptr) qApp->removeEventFilter(this);
  frame_.reset();
  if (profile_) SetProfile(nullptr);
}

bool CPlayerApp::InitInstance(const std::vector<std::string>& args) {
  // The player keeps only its recent-file list, in a settings file of its own.
  const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
  profile_ = std::make_unique<IniProfile>(
      QDir(config).filePath(QStringLiteral("%1/MorvaSAPlayer.ini").arg(QString::fromUtf8(kProfileOrganization)))
          .toStdString());
  SetProfile(profile_.get());

  const PlayerCommandLine line = ParsePlayerCommandLine(args);
  options_ = line.options;
  frame_ = std::make_unique<CMainFrame>(options_);
  frame_->resize(800, 600);
  qApp->installEventFilter(this);

  const bool full_screen = !line.file_name.empty() && (options_ & kOptionFullScreen) != 0;
  if (!line.file_name.empty() && !frame_->OpenDocumentFile(QString::fromStdString(line.file_name))) {
    return false;
  }
  if (full_screen) {
    frame_->SendPlayerMessage(UWM_PLAYER_START_FULLSCREEN, (options_ & kOptionScreenSaver) != 0 ? 1 : 0);
  } else {
    frame_->show();
  }
  return true;
}

bool CPlayerApp::eventFilter(QObject* watched, QEvent* event) {
  constexpr uint32_t kBoth = kOptionFullScreen | kOptionScreenSaver;
  if ((options_ & kBoth) == kBoth && frame_) {
    switch (event->type()) {
      case QEvent::ShortcutOverride:
        // Accepted, the key goes to the window as a plain key press (and
        // ends the show below); swallowed unaccepted, it would still fire a
        // shortcut or a menu mnemonic (Ctrl+O, Alt+F).
        event->accept();
        return true;
      case QEvent::KeyPress:
      case QEvent::KeyRelease:
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease:
      case QEvent::MouseButtonDblClick:
      case QEvent::Wheel:
        frame_->PostCommand(ID_VIEW_LEAVE_FULLSCREEN);
        return true;
      default:
        break;
    }
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace morva::player
