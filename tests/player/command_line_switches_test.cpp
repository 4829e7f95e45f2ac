// The player started with its switches, as the authoring program or a user
// starts it: "-screensaver" without a movie lets no key act, a screen-saver
// show ends on a key or a mouse button, and a show started full screen ends
// when the window system reports that another program took over.
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QStringList>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>
#include <QWindow>

#include <functional>
#include <string>
#include <vector>

#include "player/main_frame.h"
#include "player/player_app.h"
#include "player/player_view.h"
#include "tests/player/player_test_support.h"

// The window system's report that the focus moved: with no window, another
// program took over. X11 reports a focus-out this way, and Qt derives the
// application's state from it; Qt Test has no call of its own for it.
class QWindowSystemInterface {
 public:
  struct SynchronousDelivery {};
  template <typename Delivery>
  static void handleWindowActivated(QWindow* window, Qt::FocusReason reason);
};

using namespace morva;
using namespace morva::player;

namespace {

void ActivateWindowOfAnotherProgram() {
  QWindowSystemInterface::handleWindowActivated<QWindowSystemInterface::SynchronousDelivery>(
      nullptr, Qt::ActiveWindowFocusReason);
}

std::string Movie() {
  testing::SwfBuilder movie(11000, 8000);
  movie.Background(0x00, 0x80, 0xFF);
  for (int i = 0; i < 10; ++i) movie.ShowFrame();
  movie.End();
  return testing::WriteTestFile("switches.swf", movie.Bytes());
}

// Runs the program's event loop until the program ends; `act` runs first,
// from the loop. A loop still running long after is stopped with -1, so a
// program that fails to end fails the test instead of hanging it.
int RunProgram(std::function<void()> act) {
  QTimer::singleShot(0, qApp, std::move(act));
  QTimer guard;
  guard.setSingleShot(true);
  QObject::connect(&guard, &QTimer::timeout, qApp, [] { QCoreApplication::exit(-1); });
  guard.start(30000);
  return QCoreApplication::exec();
}

// What the keys of a user left in the window: the modal dialogs that came
// up and the menus that popped up (each closed again at once).
struct Opened {
  QStringList dialogs;
  QStringList menus;
};

}  // namespace

class PlayerCommandLineSwitchesTest : public QObject {
  Q_OBJECT

 private slots:
  void cleanup() { QCoreApplication::processEvents(); }

  // Without a movie "-screensaver" shows the normal window, whose keys and
  // mouse buttons are all swallowed: no shortcut and no menu mnemonic acts.
  void screenSaverSwitchWithoutAMovieLetsNoKeyAct_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::newRow("Ctrl+O, the Open dialog") << int(Qt::Key_O) << int(Qt::ControlModifier);
    QTest::newRow("Alt+F, the file menu") << int(Qt::Key_F) << int(Qt::AltModifier);
    QTest::newRow("Alt+H, the help menu") << int(Qt::Key_H) << int(Qt::AltModifier);
  }
  void screenSaverSwitchWithoutAMovieLetsNoKeyAct() {
    QFETCH(int, key);
    QFETCH(int, modifiers);
    CPlayerApp app;
    QVERIFY(app.InitInstance({"-screensaver"}));
    auto* frame = app.main_frame();
    QVERIFY(QTest::qWaitForWindowActive(frame));
    QVERIFY(!frame->is_full_screen());
    Opened opened;
    // A modal dialog runs its own loop inside the key press: look from there.
    QTimer::singleShot(0, frame, [&opened] {
      if (QWidget* modal = QApplication::activeModalWidget()) {
        opened.dialogs << QString::fromLatin1(modal->metaObject()->className());
        modal->close();
      }
    });
    QWidget* target = QApplication::focusWidget() != nullptr ? QApplication::focusWidget() : frame;
    QTest::keyClick(target, static_cast<Qt::Key>(key), Qt::KeyboardModifiers(modifiers));
    QCoreApplication::processEvents();
    if (QWidget* popup = QApplication::activePopupWidget()) {
      opened.menus << popup->windowTitle() + QLatin1Char('/') + QString::fromLatin1(popup->metaObject()->className());
      popup->close();
    }
    QCOMPARE(opened.dialogs, QStringList());
    QCOMPARE(opened.menus, QStringList());
    QVERIFY(frame->menuBar()->activeAction() == nullptr);
    // The window stays as it was: the swallowed key ends no show here.
    QVERIFY(frame->isVisible());
    QVERIFY(!frame->document().IsLoaded());
  }

  // A screen-saver show ends the program on the first key or mouse button.
  void screenSaverShowEndsOnAKeyOrAButton_data() {
    QTest::addColumn<QString>("input");
    QTest::newRow("a letter key") << QStringLiteral("key");
    QTest::newRow("Ctrl+O") << QStringLiteral("ctrl+o");
    QTest::newRow("the left button") << QStringLiteral("left");
    QTest::newRow("the right button") << QStringLiteral("right");
    QTest::newRow("the wheel") << QStringLiteral("wheel");
  }
  void screenSaverShowEndsOnAKeyOrAButton() {
    QFETCH(QString, input);
    CPlayerApp app;
    QVERIFY(app.InitInstance({"-screensaver", Movie()}));
    auto* frame = app.main_frame();
    QVERIFY(frame->is_full_screen());
    QVERIFY(frame->is_screen_saver());
    QVERIFY(QTest::qWaitForWindowExposed(frame));
    QWidget* view = frame->view();
    const int rc = RunProgram([&] {
      if (input == QLatin1String("key")) {
        QTest::keyClick(view, Qt::Key_A);
      } else if (input == QLatin1String("ctrl+o")) {
        QTest::keyClick(view, Qt::Key_O, Qt::ControlModifier);
      } else if (input == QLatin1String("left")) {
        QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, view->rect().center());
      } else if (input == QLatin1String("right")) {
        QTest::mouseClick(view, Qt::RightButton, Qt::NoModifier, view->rect().center());
      } else {
        const QPointF at = view->rect().center();
        QWheelEvent wheel(at, view->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(view, &wheel);
      }
    });
    QCOMPARE(rc, 0);
    QVERIFY(!frame->isVisible());
    QVERIFY(QApplication::activeModalWidget() == nullptr);
  }

  // The window system reports another program's window as active: a show
  // started with "-fullscreen" ends the program, a screen-saver show goes on.
  void aFullScreenShowEndsWhenAnotherProgramIsActivated() {
    CPlayerApp app;
    QVERIFY(app.InitInstance({"-fullscreen", Movie()}));
    auto* frame = app.main_frame();
    QVERIFY(frame->is_command_line_show());
    frame->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(frame));
    QCOMPARE(QGuiApplication::applicationState(), Qt::ApplicationActive);
    QCOMPARE(RunProgram(ActivateWindowOfAnotherProgram), 0);
    QVERIFY(!frame->isVisible());
  }
  void aScreenSaverShowOutlivesDeactivation() {
    CPlayerApp app;
    QVERIFY(app.InitInstance({"-screensaver", Movie()}));
    auto* frame = app.main_frame();
    frame->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(frame));
    QCOMPARE(QGuiApplication::applicationState(), Qt::ApplicationActive);
    ActivateWindowOfAnotherProgram();
    QCOMPARE(QGuiApplication::applicationState(), Qt::ApplicationInactive);
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    QVERIFY(frame->isVisible());
    QVERIFY(frame->is_full_screen());
  }
};

MORVA_PLAYER_TEST_MAIN(PlayerCommandLineSwitchesTest)
#include "command_line_switches_test.moc"
