// The pointer leaving the control is a move off every button under it: the
// button shows its up state again and runs the actions its conditions give
// for rolling out, or for dragging out while it is pressed.
#include <QTest>

#include <string>
#include <vector>

#include "swfplay/shockwave_flash.h"
#include "tests/player/player_test_support.h"
#include "tests/swfplay/script_assembler.h"
#include "tests/swfplay/swf_fixtures.h"

namespace morva {

namespace {

using namespace swftest;

// Button conditions of the movie's actions.
constexpr uint16_t kIdleToOverUp = 0x0001, kOverUpToIdle = 0x0002, kOverDownToOutDown = 0x0010, kOutDownToIdle = 0x0040;
// Button states as the engine keeps them.
constexpr uint8_t kUp = 1, kOver = 2, kDown = 4;

// 100 x 100 px at one frame a second: a button at (50, 50) px, 50 px
// square (red up, green over, blue down), whose actions write what
// happened to it into "log".
std::vector<uint8_t> LoggingButtonMovie() {
  const auto log = [](const std::string& what) {
    return ScriptAssembler::Assemble("push \"log\", \"log\"; getvariable; push \"" + what + ";\"; add2; setvariable");
  };
  return Movie(100, 100, 1,
               {Background(255, 255, 255), BoxShape(1, 255, 0, 0), BoxShape(2, 0, 255, 0), BoxShape(3, 0, 0, 255),
                DefineButton2(4, {{1, 1, 1}, {2, 2, 1}, {4 | 8, 3, 1}},
                              {{kIdleToOverUp, 0, log("over")},
                               {kOverUpToIdle, 0, log("rollout")},
                               {kOverDownToOutDown, 0, log("dragout")},
                               {kOutDownToIdle, 0, log("releaseoutside")}}),
                DoAction(ScriptAssembler::Assemble("push \"log\", \"\"; setvariable")),
                PlaceObject2(Place{1, false, 4, Matrix::Translate(1000, 1000), std::nullopt, "btn"}), ShowFrame()},
               false, 5, 0x0100);
}

void Leave(QWidget& widget) {
  QEvent leave(QEvent::Leave);
  QCoreApplication::sendEvent(&widget, &leave);
}

}  // namespace

class FlashPointerLeaveTest : public QObject {
  Q_OBJECT

 private slots:
  void leavingTheControlMovesOffTheButton() {
    struct Case {
      const char* name;
      bool pressed;     // the button is held down as the pointer leaves
      const char* log;  // what the button's actions wrote by then
      uint8_t state;    // the state it shows after leaving
    };
    const Case cases[] = {
        {"leaving from over the button rolls out", false, "over;rollout;", kUp},
        {"leaving while pressed drags out", true, "over;dragout;", kOver},
    };
    for (const Case& c : cases) {
      CShockwaveFlash flash;
      flash.SetAudioOutput(nullptr);
      flash.resize(100, 100);
      flash.show();
      QVERIFY(QTest::qWaitForWindowExposed(&flash));
      flash.SetMovie(QString::fromStdString(testing::WriteTestFile("pointer_leave.swf", LoggingButtonMovie())));
      QVERIFY2(flash.GetTotalFrames() == 1, c.name);
      const swfplay::SwfInstance* button = swfplay::FindAtDepth(flash.engine().root()->display, 1)->second.get();
      QTest::mouseMove(&flash, QPoint(75, 75));
      QVERIFY2(button->button_state == kOver, c.name);
      if (c.pressed) {
        QTest::mousePress(&flash, Qt::LeftButton, {}, QPoint(75, 75));
        QVERIFY2(button->button_state == kDown, c.name);
      }
      const QImage over = flash.grab().toImage();
      Leave(flash);
      QCOMPARE(QString::fromStdString(flash.engine().GetVariable("log").ToString()), QString::fromLatin1(c.log));
      QVERIFY2(button->button_state == c.state, c.name);
      // The pointer over the control's window is no hand any more (a press
      // keeps its button until it ends), and the screen shows the button as
      // it is now.
      if (!c.pressed) {
        QVERIFY2(!flash.engine().HasButtonUnderMouse(), c.name);
        QVERIFY2(flash.cursor().shape() != Qt::PointingHandCursor, c.name);
      }
      QCOMPARE(flash.grab().toImage().convertToFormat(QImage::Format_RGB32),
               flash.RenderFrame().convertToFormat(QImage::Format_RGB32));
      QVERIFY2(flash.grab().toImage() != over, c.name);
      if (c.pressed) {
        // Let go outside: the press ends off the button.
        QTest::mouseRelease(&flash, Qt::LeftButton, {}, QPoint(150, 150));
        QCOMPARE(QString::fromStdString(flash.engine().GetVariable("log").ToString()),
                 QString::fromLatin1("over;dragout;releaseoutside;"));
        QVERIFY2(button->button_state == kUp, c.name);
      }
      // Coming back over the button is a roll over again.
      QTest::mouseMove(&flash, QPoint(70, 70));
      QVERIFY2(button->button_state == kOver, c.name);
    }
  }
};

}  // namespace morva

MORVA_PLAYER_TEST_MAIN(morva::FlashPointerLeaveTest)
#include "flash_pointer_leave_test.moc"
