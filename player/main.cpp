// MorvaSAPlayer: plays one SWF movie at a time.
#include <QApplication>

#include <cstdlib>
#include <exception>
#include <string>
#include <vector>

#include "platform/qt_translations.h"
#include "player/player_app.h"

int main(int argc, char** argv) {
  // Full-screen windows place themselves only on X11; XWayland serves there.
  if (std::getenv("QT_QPA_PLATFORM") == nullptr && std::getenv("WAYLAND_DISPLAY") != nullptr) {
    setenv("QT_QPA_PLATFORM", "xcb", 1);
  }
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("MorvaSAPlayer"));
  QApplication::setOrganizationName(QStringLiteral("Tolve Software Development"));
  morva::InstallQtTranslations(app);
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  morva::player::CPlayerApp player;
  if (!player.InitInstance(args)) return 1;
  return app.exec();
}
