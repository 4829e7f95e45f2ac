// The caret says where typing goes: it blinks in its field wherever the
// field is drawn (a field under a mask too), only while the control has the
// keyboard in the active window, and input methods are told where it is as
// it moves.
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <string>
#include <vector>

#include "support/test_data.h"
#include "swfplay/shockwave_flash.h"
#include "tests/player/input_field_movie.h"
#include "tests/player/player_test_support.h"

namespace morva {

namespace {

QImage Shown(CShockwaveFlash& flash) { return flash.grab().toImage().convertToFormat(QImage::Format_RGB32); }

// Handling one event can post another, such as a repaint after a focus change, so a few passes are
// made before the caret is looked at.
void Settle() {
  for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
}

// The box around the pixels where two pictures differ.
QRect Difference(const QImage& a, const QImage& b) {
  // Starts empty and stays empty for equal pictures. The loops follow the size of a, so b must be
  // at least as large.
  QRect box;
  for (int y = 0; y < a.height(); ++y) {
    for (int x = 0; x < a.width(); ++x) {
      if (a.pixel(x, y) != b.pixel(x, y)) box |= QRect(x, y, 1, 1);
    }
  }
  return box;
}

QString Rect(const QRect& r) {
  return QStringLiteral("%1,%2 %3 x %4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// Counts the paint events a widget gets.
class PaintCounter : public QObject {
 public:
  int paints = 0;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++paints;
    // Returning false lets the event go on to the widget, so counting does not change what is
    // painted.
    return false;
  }
};

}  // namespace

class FlashCaretKeyboardTest : public QObject {
  Q_OBJECT

 private slots:
  void theCaretOfAFieldUnderAMaskBlinksInTheField() {
    // 240 x 180 px: an input field at (10, 70) px, 220 x 30 px, under a
    // mask over x >= 80 px; the click is past its text's end.
    CShockwaveFlash flash;
    flash.SetAudioOutput(nullptr);
    flash.resize(240, 180);
    flash.show();
    QVERIFY(QTest::qWaitForWindowExposed(&flash));
    flash.SetMovie(QString::fromStdString(
        testing::WriteTestFile("input_under_mask.swf", morva_test::ReadTestFile("swf/input_under_mask.swf"))));
    QCOMPARE(flash.GetTotalFrames(), 1L);
    // The point (150, 85) lies inside both the field and the area the mask lets through.
    QTest::mouseClick(&flash, Qt::LeftButton, {}, QPoint(150, 85));
    QVERIFY(flash.engine().HasFocusedEditText());
    Settle();
    QVERIFY(flash.caret_shown());
    const QImage with_caret = Shown(flash);
    QVERIFY(QTest::qWaitFor([&] { return !flash.caret_shown(); }, 2000));
    // The first picture was taken with the caret shown and this one with it hidden. The movie has
    // a single frame, so what differs between them is the caret.
    const QRect caret = Difference(with_caret, Shown(flash));
    const QRect field(10, 70, 220, 30);
    QVERIFY2(!caret.isEmpty() && field.contains(caret) && caret.width() <= 3, qPrintable(Rect(caret)));
    const QRect input_method = flash.inputMethodQuery(Qt::ImCursorRectangle).toRect();
    QVERIFY2(field.contains(input_method) && input_method.width() <= 2, qPrintable(Rect(input_method)));
    // The rectangle given to input methods and the painted line are found separately, so their
    // centres may be up to two pixels apart.
    QVERIFY2(std::abs(input_method.center().x() - caret.center().x()) <= 2, qPrintable(Rect(input_method)));
  }

  void theCaretHidesWhileTheKeyboardIsElsewhere() {
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    // Both widgets become children of the window when they are added to its layout, and are
    // destroyed with it.
    auto* flash = new CShockwaveFlash;
    auto* line = new QLineEdit;
    flash->SetAudioOutput(nullptr);
    // A fixed size keeps the layout from resizing the control, which would make the pictures below
    // impossible to compare.
    flash->setFixedSize(200, 150);
    layout->addWidget(flash);
    layout->addWidget(line);
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    flash->SetMovie(QString::fromStdString(testing::WriteTestFile("caret_keyboard.swf", testing::InputFieldMovie())));
    // Taken before the click, this is how the control must look again whenever the keyboard is
    // elsewhere.
    const QImage unfocused = Shown(*flash);
    QTest::mouseClick(flash, Qt::LeftButton, {}, QPoint(60, 20));
    QVERIFY(flash->engine().HasFocusedEditText());
    QVERIFY(flash->hasFocus());
    Settle();
    QVERIFY(flash->caret_shown());
    QVERIFY(flash->caret_timer_active());
    const QImage with_caret = Shown(*flash);
    QVERIFY(with_caret != unfocused);

    // Each action returns whether the focus or the active window really moved, so a failed move is
    // reported by itself and not as a caret fault.
    struct Case {
      const char* name;
      std::function<bool()> away;
      std::function<bool()> back;
    };
    QWidget other;
    other.resize(100, 100);
    const Case cases[] = {
        {"another widget of the window has the keyboard",
         [&] {
           line->setFocus();
           return line->hasFocus();
         },
         [&] {
           flash->setFocus();
           return flash->hasFocus();
         }},
        {"another window is active",
         [&] {
           other.show();
           other.activateWindow();
           return QTest::qWaitForWindowActive(&other);
         },
         [&] {
           window.activateWindow();
           return QTest::qWaitForWindowActive(&window) && flash->hasFocus();
         }},
    };
    for (const Case& c : cases) {
      QVERIFY2(c.away(), c.name);
      Settle();
      QVERIFY2(!flash->caret_shown(), c.name);
      QVERIFY2(!flash->caret_timer_active(), c.name);
      QVERIFY2(Shown(*flash) == unfocused, c.name);
      // Nothing blinks meanwhile.
      PaintCounter counter;
      // Installed only after the picture above is taken, since grabbing the control makes it paint
      // and would be counted.
      flash->installEventFilter(&counter);
      // Three blink periods give a timer that was still running time to repaint the caret.
      QTest::qWait(3 * CShockwaveFlash::kCaretBlinkMs);
      flash->removeEventFilter(&counter);
      QVERIFY2(counter.paints == 0, qPrintable(QStringLiteral("%1: %2 paints").arg(c.name).arg(counter.paints)));
      // The field kept the keyboard of the movie: the caret comes back at
      // once, shown, and blinks again.
      QVERIFY2(flash->engine().HasFocusedEditText(), c.name);
      QVERIFY2(c.back(), c.name);
      Settle();
      QVERIFY2(flash->caret_shown(), c.name);
      QVERIFY2(flash->caret_timer_active(), c.name);
      // The whole picture has to match the one from before, so the caret must return to the same
      // place in the text.
      QVERIFY2(Shown(*flash) == with_caret, c.name);
    }
  }

  void inputMethodsAreToldWhereTheCaretIsAsItMoves() {
    // The field at (10, 10) px, 160 x 40 px.
    CShockwaveFlash flash;
    flash.SetAudioOutput(nullptr);
    flash.resize(200, 150);
    flash.show();
    QVERIFY(QTest::qWaitForWindowActive(&flash));
    flash.SetMovie(
        QString::fromStdString(testing::WriteTestFile("caret_input_method.swf", testing::InputFieldMovie())));
    // x = 12 is just inside the field's left edge at 10, which leaves room for the caret to move
    // right when typing starts.
    QTest::mouseClick(&flash, Qt::LeftButton, {}, QPoint(12, 20));
    QVERIFY(flash.engine().HasFocusedEditText());
    Settle();
    // The spy is created after the click has settled, so it counts only what the steps below
    // cause.
    QSignalSpy told(QGuiApplication::inputMethod(), &QInputMethod::cursorRectangleChanged);
    // This rectangle is in window coordinates; the control is itself the window, so it can be
    // compared with the field's position directly.
    const QRect start = QGuiApplication::inputMethod()->cursorRectangle().toRect();
    QVERIFY2(QRect(10, 10, 160, 40).contains(start) && start.width() <= 2 && start.height() < 40,
             qPrintable(Rect(start)));
    struct Step {
      const char* name;
      std::function<void()> act;
      int dx;  // of the caret: -1 left, 0 none, 1 right
    };
    // The order matters, as each step starts from the caret the last one left. Typing three
    // letters makes room for the left key, which still leaves letters before the caret for the
    // click to jump back over, and the end key then has text to pass.
    const Step steps[] = {
        {"typing", [&] { QTest::keyClicks(&flash, "aaa"); }, 1},
        {"a key moving the caret left", [&] { QTest::keyClick(&flash, Qt::Key_Left); }, -1},
        {"a click at the field's start", [&] { QTest::mouseClick(&flash, Qt::LeftButton, {}, QPoint(12, 20)); }, -1},
        {"the end key", [&] { QTest::keyClick(&flash, Qt::Key_End); }, 1},
    };
    QRect before = start;
    for (const Step& s : steps) {
      const int told_before = static_cast<int>(told.count());
      s.act();
      Settle();
      const QRect now = QGuiApplication::inputMethod()->cursorRectangle().toRect();
      // Typing may report several moves, so at least one new signal is required rather than an
      // exact number.
      QVERIFY2(told.count() > told_before, s.name);
      // The field's text stays on one line, so only x may change; a different top or height would
      // mean the caret had left that line.
      QVERIFY2(now.width() <= 2 && now.top() == start.top() && now.height() == start.height(),
               qPrintable(QStringLiteral("%1: %2").arg(s.name, Rect(now))));
      QVERIFY2(s.dx > 0 ? now.x() > before.x() : now.x() < before.x(),
               qPrintable(QStringLiteral("%1: %2 after %3").arg(s.name, Rect(now), Rect(before))));
      before = now;
    }
  }
};

}  // namespace morva

MORVA_PLAYER_TEST_MAIN(morva::FlashCaretKeyboardTest)
#include "flash_caret_keyboard_test.moc"
