// The caret of a focused input field blinks: shown and hidden in turn about
// every half second by the control's caret timer, painting again only the
// caret's pixels; a keystroke shows it at once, and the blink stops with
// the focus.
#include <QElapsedTimer>
#include <QPaintEvent>
#include <QTest>

#include <string>
#include <vector>

#include "swfplay/shockwave_flash.h"
#include "tests/player/input_field_movie.h"
#include "tests/player/player_test_support.h"
#include "tests/swfplay/swf_text_fixtures.h"

namespace morva {

namespace {

using namespace swftest;

// Set while the test grabs the control: those paints are the test's own.
bool grabbing = false;

QImage Shown(CShockwaveFlash& flash) {
  grabbing = true;
  QImage shown = flash.grab().toImage().convertToFormat(QImage::Format_RGB32);
  grabbing = false;
  return shown;
}

// The box around the pixels where two pictures differ.
QRect Difference(const QImage& a, const QImage& b) {
  QRect box;
  for (int y = 0; y < a.height(); ++y) {
    for (int x = 0; x < a.width(); ++x) {
      if (a.pixel(x, y) != b.pixel(x, y)) box |= QRect(x, y, 1, 1);
    }
  }
  return box;
}

// Keeps the rectangles of the paint events a widget gets.
class PaintRecorder : public QObject {
 public:
  std::vector<QRect> rects;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint && !grabbing) rects.push_back(static_cast<QPaintEvent*>(event)->rect());
    return false;
  }
};

}  // namespace

class FlashCaretBlinkTest : public QObject {
  Q_OBJECT

 private slots:
  void theFocusedFieldsCaretBlinks() {
    CShockwaveFlash flash;
    flash.SetAudioOutput(nullptr);
    flash.resize(200, 150);
    flash.show();
    QVERIFY(QTest::qWaitForWindowExposed(&flash));
    flash.SetMovie(QString::fromStdString(testing::WriteTestFile("caret_blink.swf", testing::InputFieldMovie())));
    QVERIFY(flash.GetTotalFrames() == 1);
    const QImage unfocused = Shown(flash);
    QTest::mouseClick(&flash, Qt::LeftButton, {}, QPoint(60, 20));
    QVERIFY(flash.engine().HasFocusedEditText());
    const QImage with_caret = Shown(flash);
    // The caret is a thin upright line in the field.
    const QRect caret = Difference(unfocused, with_caret);
    QVERIFY(!caret.isEmpty());
    QVERIFY2(caret.width() <= 3 && caret.height() >= 10,
             qPrintable(QStringLiteral("caret %1 x %2").arg(caret.width()).arg(caret.height())));
    QVERIFY(QRect(10, 10, 160, 40).contains(caret));

    // It goes, and comes back, each after about half a second; only its own
    // pixels are painted again.
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();  // the click's own painting
    PaintRecorder paints;
    flash.installEventFilter(&paints);
    QElapsedTimer clock;
    clock.start();
    QVERIFY(QTest::qWaitFor([&] { return Shown(flash) == unfocused; }, 2000));
    const qint64 hidden_after = clock.elapsed();
    QVERIFY(QTest::qWaitFor([&] { return Shown(flash) == with_caret; }, 2000));
    flash.removeEventFilter(&paints);
    QVERIFY2(hidden_after >= 250, qPrintable(QStringLiteral("hidden after %1 ms").arg(hidden_after)));
    QVERIFY(!paints.rects.empty());
    for (const QRect& r : paints.rects) {
      QVERIFY2(
          r.width() <= 8 && r.contains(caret.center()),
          qPrintable(QStringLiteral("painted %1,%2 %3 x %4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height())));
    }
    // What the control shows and prints is the frame as it is.
    QCOMPARE(Shown(flash), flash.RenderFrame().convertToFormat(QImage::Format_RGB32));

    // A keystroke shows the caret at once, after the new character.
    QVERIFY(QTest::qWaitFor([&] { return Shown(flash) == unfocused; }, 2000));
    QTest::keyClick(&flash, Qt::Key_A);
    QCOMPARE(QString::fromStdString(flash.engine().GetVariable("v").ToString()), QStringLiteral("aa"));
    const QImage typed = Shown(flash);
    QCOMPARE(typed, flash.RenderFrame().convertToFormat(QImage::Format_RGB32));
    QVERIFY(Difference(with_caret, typed).right() > caret.right());

    // Without the focus nothing blinks.
    QTest::mouseClick(&flash, Qt::LeftButton, {}, QPoint(100, 120));
    QVERIFY(!flash.engine().HasFocusedEditText());
    const QImage still = Shown(flash);
    QTest::qWait(1200);
    QCOMPARE(Shown(flash), still);
  }
};

}  // namespace morva

MORVA_PLAYER_TEST_MAIN(morva::FlashCaretBlinkTest)
#include "flash_caret_blink_test.moc"
