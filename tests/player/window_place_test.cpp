// The player's window opens whole on the screen: wherever its place came from
// (the window manager's choice, a place given before it shows), it is moved
// onto the screen's free area when it first shows, status bar included.
#include <QApplication>
#include <QScreen>
#include <QStatusBar>
#include <QTest>

#include <memory>

#include "platform/profile.h"
#include "player/main_frame.h"
#include "player/player_view.h"
#include "swfplay/shockwave_flash.h"
#include "tests/player/player_test_support.h"

using namespace morva;
using namespace morva::player;

class PlayerWindowPlaceTest : public QObject {
  Q_OBJECT

 private slots:
  void placeOnScreen_data() {
    QTest::addColumn<QRect>("frame");
    QTest::addColumn<QRect>("area");
    QTest::addColumn<QPoint>("place");
    const QRect screen(0, 0, 1280, 1024);
    // The walk that found it: an 800 x 600 window at y 439, its status bar
    // below the edge.
    QTest::newRow("below the bottom edge") << QRect(240, 439, 802, 627) << screen << QPoint(240, 397);
    QTest::newRow("on the screen stays") << QRect(240, 200, 802, 627) << screen << QPoint(240, 200);
    // Where openbox puts the player beside the authoring program: the
    // client at (1, 419), its frame (1, 20, 1, 5 pixels) from (0, 399) down
    // to the screen's last row. xdotool reports that place as "2,439".
    QTest::newRow("ending on the last row stays") << QRect(0, 399, 802, 625) << screen << QPoint(0, 399);
    QTest::newRow("one row past the last moves one up") << QRect(0, 400, 802, 625) << screen << QPoint(0, 399);
    QTest::newRow("filling the screen stays") << screen << screen << QPoint(0, 0);
    QTest::newRow("past the right edge") << QRect(700, 100, 802, 627) << screen << QPoint(478, 100);
    QTest::newRow("above a panel at the top") << QRect(-40, 10, 802, 627) << QRect(0, 32, 1280, 992) << QPoint(0, 32);
    QTest::newRow("larger than the screen keeps its caption on it")
        << QRect(-100, -20, 1400, 1100) << screen << QPoint(0, 0);
    QTest::newRow("on a second screen") << QRect(1500, 400, 802, 627) << QRect(1280, 0, 1024, 768) << QPoint(1500, 141);
  }
  void placeOnScreen() {
    QFETCH(QRect, frame);
    QFETCH(QRect, area);
    QFETCH(QPoint, place);
    QCOMPARE(PlaceOnScreen(frame, area), place);
  }

  // The real window, given a place partly off the screen before it shows.
  void theWindowOpensWholeOnTheScreen_data() {
    QTest::addColumn<int>("right_over");
    QTest::addColumn<int>("bottom_over");
    QTest::newRow("status bar below the edge") << 0 << 150;
    QTest::newRow("past the right edge") << 200 << 0;
    QTest::newRow("past both") << 90 << 40;
  }
  void theWindowOpensWholeOnTheScreen() {
    QFETCH(int, right_over);
    QFETCH(int, bottom_over);
    MemoryProfile profile;
    ScopedProfile scoped(&profile);
    player::CMainFrame frame(0);
    frame.view()->control()->SetAudioOutput(nullptr);
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    const QSize size(area.width() * 3 / 4, area.height() * 2 / 3);
    frame.resize(size);
    frame.move(area.right() + 1 - size.width() + right_over, area.bottom() + 1 - size.height() + bottom_over);
    frame.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame));
    QTRY_VERIFY2(area.contains(frame.frameGeometry()), qPrintable(QStringLiteral("%1,%2 %3x%4")
                                                                      .arg(frame.frameGeometry().x())
                                                                      .arg(frame.frameGeometry().y())
                                                                      .arg(frame.frameGeometry().width())
                                                                      .arg(frame.frameGeometry().height())));
    QCOMPARE(frame.size(), size);
    const QRect status(frame.statusBar()->mapToGlobal(QPoint(0, 0)), frame.statusBar()->size());
    QVERIFY(area.contains(status));
    // Moved once: a place the user gives it later is the user's.
    const QPoint later(area.right() - 50, area.top() + 10);
    frame.move(later);
    QCoreApplication::processEvents();
    QCOMPARE(frame.frameGeometry().topLeft(), later);
  }
};

MORVA_PLAYER_TEST_MAIN(PlayerWindowPlaceTest)
#include "window_place_test.moc"
