// A pointer resting over the control while the movie changes under it: a
// button the movie brings under it lights, with the hand pointer, each time
// it comes, and lets go when it leaves; a pointer arriving over a button
// lights it at once; a clip the first frame drags by its centre starts
// under a pointer that was there before the movie.
#include <QCursor>
#include <QEnterEvent>
#include <QTest>

#include <string>
#include <vector>

#include "support/test_data.h"
#include "swfplay/shockwave_flash.h"
#include "tests/player/player_test_support.h"
#include "tests/swfplay/swf_pointer_movies.h"

namespace morva {

namespace {

// The movie's button: grey up, amber over, at (60, 45) px, 120 x 90 px, on
// a 240 x 180 px stage; frames 1-6 show it, 7-12 do not, and it loops.
constexpr QRgb kOver = 0xFFF0C800;
constexpr QRgb kWhite = 0xFFFFFFFF;

QImage Shown(CShockwaveFlash& flash) { return flash.grab().toImage().convertToFormat(QImage::Format_RGB32); }

void Settle() {
  for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
}

bool Open(CShockwaveFlash& flash, QSize size) {
  flash.SetAudioOutput(nullptr);
  flash.resize(size);
  flash.show();
  return QTest::qWaitForWindowExposed(&flash);
}

QString ComingAndGoingButton() {
  return QString::fromStdString(
      testing::WriteTestFile("button_comes_and_goes.swf", morva_test::ReadTestFile("swf/button_comes_and_goes.swf")));
}

}  // namespace

class FlashRestingPointerTest : public QObject {
  Q_OBJECT

 private slots:
  void aButtonComingUnderTheStillPointerLightsEveryTime() {
    CShockwaveFlash flash;
    QVERIFY(Open(flash, {240, 180}));
    flash.SetMovie(ComingAndGoingButton());
    QCOMPARE(flash.GetTotalFrames(), 12L);
    QTest::mouseMove(&flash, QPoint(120, 90));
    Settle();
    for (int tick = 1; tick <= 24; ++tick) {
      flash.TickNow();
      Settle();
      const bool shows = flash.GetFrameNum() < 6;
      const QString frame = QStringLiteral("frame %1").arg(flash.GetFrameNum() + 1);
      QVERIFY2(Shown(flash).pixel(120, 90) == (shows ? kOver : kWhite), qPrintable(frame));
      QVERIFY2((flash.cursor().shape() == Qt::PointingHandCursor) == shows, qPrintable(frame));
    }
  }

  void aPointerArrivingOverAButtonLightsIt() {
    CShockwaveFlash flash;
    QVERIFY(Open(flash, {240, 180}));
    flash.SetMovie(ComingAndGoingButton());
    flash.Stop();
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&flash, &leave);
    Settle();
    QVERIFY(Shown(flash).pixel(120, 90) != kOver);
    QVERIFY(flash.cursor().shape() != Qt::PointingHandCursor);
    // The pointer comes in over the button without moving on: a window
    // that went away, or one shown under it.
    QEnterEvent enter(QPointF(120, 90), QPointF(120, 90), flash.mapToGlobal(QPointF(120, 90)));
    QCoreApplication::sendEvent(&flash, &enter);
    Settle();
    QCOMPARE(Shown(flash).pixel(120, 90), kOver);
    QCOMPARE(flash.cursor().shape(), Qt::PointingHandCursor);
  }

  void aControlGrowingUnderTheStillPointerLightsTheButtonThere() {
    // As the player lays out its window: the control starts empty and
    // takes its size once the movie is open, under a pointer that rests.
    QWidget window;
    window.resize(300, 250);
    auto* flash = new CShockwaveFlash(&window);
    flash->SetAudioOutput(nullptr);
    flash->setGeometry(0, 0, 0, 0);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCursor::setPos(window.mapToGlobal(QPoint(120, 90)));
    Settle();
    flash->SetMovie(ComingAndGoingButton());
    flash->Stop();
    flash->setGeometry(0, 0, 240, 180);
    Settle();
    QCOMPARE(Shown(*flash).pixel(120, 90), kOver);
    QCOMPARE(flash->cursor().shape(), Qt::PointingHandCursor);
  }

  void aClipDraggedByItsCentreStartsUnderTheRestingPointer() {
    CShockwaveFlash flash;
    QVERIFY(Open(flash, {200, 150}));
    // The pointer rests over the control before the movie comes.
    QTest::mouseMove(&flash, QPoint(150, 100));
    Settle();
    flash.SetMovie(QString::fromStdString(testing::WriteTestFile("drag_at_once.swf", swftest::DragAtOnceMovie())));
    QCOMPARE(flash.GetTotalFrames(), 1L);
    Settle();
    const QImage shown = Shown(flash);
    QCOMPARE(shown.pixel(150, 100), 0xFFFF0000);
    QCOMPARE(shown.pixel(3, 3), kWhite);
  }
};

}  // namespace morva

MORVA_PLAYER_TEST_MAIN(morva::FlashRestingPointerTest)
#include "flash_resting_pointer_test.moc"
