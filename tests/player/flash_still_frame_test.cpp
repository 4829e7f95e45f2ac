// A still frame is not drawn again: the control asks for no painting on a
// tick that changed nothing on screen, and shows the picture it drew when
// it is exposed again; a frame that moves something, a script moving a
// clip, the mouse over a button, a field's text, a resize or a new ground
// colour each show at once, and what the control shows is then what a
// fresh drawing of the frame gives.
#include <QTest>

#include <time.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "swfplay/shockwave_flash.h"
#include "swfplay/swf_frame_meter.h"
#include "tests/player/input_field_movie.h"
#include "tests/player/player_test_support.h"
#include "tests/swfplay/script_assembler.h"
#include "tests/swfplay/swf_fixtures.h"
#include "tests/swfplay/swf_text_fixtures.h"

namespace morva {

namespace {

using namespace swftest;

// The test's movies play at one frame a second: the ticks that count are
// the test's own, not the control's timer.
constexpr uint16_t kOneFramePerSecond = 0x0100;

std::vector<uint8_t> SlowMovie(int width, int height, uint16_t frames, const std::vector<std::vector<uint8_t>>& tags) {
  return Movie(width, height, frames, tags, false, 5, kOneFramePerSecond);
}

std::vector<uint8_t> PlaceAt(uint16_t depth, uint16_t id, const Matrix& m = {},
                             std::optional<std::string> name = std::nullopt) {
  return PlaceObject2(Place{depth, false, id, m, std::nullopt, std::move(name)});
}

// 200 x 150 px of boxes, one frame.
std::vector<uint8_t> BoxesMovie() {
  return SlowMovie(
      200, 150, 1,
      {Background(255, 255, 255), BoxShape(1, 255, 0, 0), BoxShape(2, 0, 0, 255, 1600),
       PlaceAt(1, 1, Matrix::Translate(200, 200)), PlaceAt(2, 2, Matrix::Translate(1600, 800)), ShowFrame()});
}

// 200 x 150 px: `strokes` hairlines across the stage in one shape, a frame
// that takes the engine long to draw.
std::vector<uint8_t> ThinStrokesMovie(int strokes) {
  ShapeBuilder s(0, 1);
  for (int i = 0; i < strokes; ++i) {
    s.Style(std::nullopt, std::nullopt, 1u, {{100 + (i * 7) % 3800, 100}}).Line((i * 13) % 400 - 200, 2800);
  }
  return SlowMovie(
      200, 150, 1,
      {Background(255, 255, 255), Tag(2, DefineShape(1, 0, 4000, 0, 3000, {}, {{10, 0, 0, 0}}, s.Finish())),
       PlaceAt(1, 1), ShowFrame()});
}

// 200 x 150 px, root of one frame: a sprite of two frames showing the same
// box at the same place.
std::vector<uint8_t> SameFramesMovie() {
  return SlowMovie(200, 150, 1,
                   {Background(255, 255, 255), BoxShape(1, 0, 0, 255),
                    DefineSprite(2, 2, {PlaceAt(1, 1, Matrix::Translate(100, 100)), ShowFrame(), ShowFrame()}),
                    PlaceAt(1, 2), ShowFrame()});
}

// 200 x 150 px, root of one frame: a sprite of ten frames whose box moves
// right 10 px a frame.
std::vector<uint8_t> WalkingMovie() {
  std::vector<std::vector<uint8_t>> frames{PlaceAt(1, 1), ShowFrame()};
  for (int i = 1; i < 10; ++i) {
    frames.push_back(
        PlaceObject2(Place{1, true, std::nullopt, Matrix::Translate(200 * i, 0), std::nullopt, std::nullopt}));
    frames.push_back(ShowFrame());
  }
  return SlowMovie(200, 150, 1,
                   {Background(255, 255, 255), BoxShape(1, 255, 0, 0), DefineSprite(2, 10, frames),
                    PlaceAt(1, 2, Matrix::Translate(0, 400)), ShowFrame()});
}

// 200 x 150 px, root stopped on its one frame: a box sprite "box", and a
// two-frame empty sprite whose first frame moves the box right 10 px.
std::vector<uint8_t> ScriptedBoxMovie() {
  const std::string step = "push \"/box\", 0, \"/box\", 0; getproperty; push 10; add; setproperty";
  return SlowMovie(200, 150, 1,
                   {Background(255, 255, 255), BoxShape(1, 255, 0, 0), DefineSprite(2, 1, {PlaceAt(1, 1), ShowFrame()}),
                    DefineSprite(3, 2, {DoAction(ScriptAssembler::Assemble(step)), ShowFrame(), ShowFrame()}),
                    DoAction(ScriptAssembler::Assemble("stop")), PlaceAt(1, 2, Matrix::Translate(200, 200), "box"),
                    PlaceAt(2, 3, Matrix{}, "mover"), ShowFrame()});
}

// 100 x 100 px: a button at (50, 50) px, 50 px square: red up, green over,
// blue down.
std::vector<uint8_t> ButtonsMovie() {
  return SlowMovie(100, 100, 1,
                   {Background(255, 255, 255), BoxShape(1, 255, 0, 0), BoxShape(2, 0, 255, 0), BoxShape(3, 0, 0, 255),
                    DefineButton2(4, {{1, 1, 1}, {2, 2, 1}, {4 | 8, 3, 1}}, {}),
                    PlaceAt(1, 4, Matrix::Translate(1000, 1000), "btn"), ShowFrame()});
}

QString WriteMovie(const std::string& name, const std::vector<uint8_t>& bytes) {
  const auto path = std::filesystem::temp_directory_path() / name;
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return QString::fromStdString(path.string());
}

// Counts the paint events a widget gets.
class PaintCounter : public QObject {
 public:
  int paints = 0;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++paints;
    return false;
  }
};

double ThreadCpuMs() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

// What the control shows on screen.
QImage Shown(CShockwaveFlash& flash) { return flash.grab().toImage().convertToFormat(QImage::Format_RGB32); }

QImage Fresh(const CShockwaveFlash& flash) { return flash.RenderFrame().convertToFormat(QImage::Format_RGB32); }

// Lets every posted paint happen.
void Settle() {
  for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
}

}  // namespace

class FlashStillFrameTest : public QObject {
  Q_OBJECT

 private:
  // A shown control of `size` playing `movie`, its first picture painted.
  static bool Open(CShockwaveFlash& flash, const std::string& name, const std::vector<uint8_t>& movie,
                   QSize size = {200, 150}) {
    flash.SetAudioOutput(nullptr);
    flash.resize(size);
    flash.show();
    if (!QTest::qWaitForWindowExposed(&flash)) return false;
    flash.SetMovie(WriteMovie(name, movie));
    Settle();
    return flash.GetTotalFrames() > 0;
  }

 private slots:
  void aStillMovieTickedIsPaintedAtMostOnce() {
    struct Case {
      const char* name;
      std::vector<uint8_t> movie;
      QSize size;
      std::function<void(CShockwaveFlash&)> prepare;
    };
    const Case cases[] = {
        {"one frame of boxes", BoxesMovie(), {200, 150}, {}},
        {"one frame of 2,000 hairlines", ThinStrokesMovie(2000), {200, 150}, {}},
        {"a sprite whose frames show the same", SameFramesMovie(), {200, 150}, {}},
        {"a button the mouse rests beside",
         ButtonsMovie(),
         {100, 100},
         [](CShockwaveFlash& flash) { QTest::mouseMove(&flash, QPoint(20, 20)); }},
        {"a field with the keyboard",
         testing::InputFieldMovie(),
         {200, 150},
         [](CShockwaveFlash& flash) { QTest::mouseClick(&flash, Qt::LeftButton, {}, QPoint(60, 20)); }},
    };
    for (const Case& c : cases) {
      CShockwaveFlash flash;
      QVERIFY2(Open(flash, "flash_still.swf", c.movie, c.size), c.name);
      if (c.prepare) c.prepare(flash);
      Settle();
      PaintCounter counter;
      flash.installEventFilter(&counter);
      for (int i = 0; i < 50; ++i) {
        flash.TickNow();
        QCoreApplication::processEvents();
      }
      Settle();
      flash.removeEventFilter(&counter);
      // Still playing (a movie of one still frame rests its clock).
      QVERIFY2(flash.IsPlaying(), c.name);
      QVERIFY2(counter.paints <= 1,
               qPrintable(QStringLiteral("%1: %2 paints for 50 still ticks").arg(c.name).arg(counter.paints)));
      // What stays on screen is the frame as it is.
      QVERIFY2(Shown(flash) == Fresh(flash), c.name);
    }
  }

  void aChangeIsPaintedAndShowsTheFrameAsItIs() {
    struct Case {
      const char* name;
      std::vector<uint8_t> movie;
      QSize size;
      std::function<void(CShockwaveFlash&)> prepare;
      std::function<void(CShockwaveFlash&)> change;
    };
    const auto click_field = [](CShockwaveFlash& flash) {
      QTest::mouseClick(&flash, Qt::LeftButton, {}, QPoint(60, 20));
    };
    const Case cases[] = {
        {"a frame that moves a sprite's box",
         WalkingMovie(),
         {200, 150},
         {},
         [](CShockwaveFlash& flash) { flash.TickNow(); }},
        {"a script moving a clip on a still frame",
         ScriptedBoxMovie(),
         {200, 150},
         {},
         [](CShockwaveFlash& flash) {
           flash.TickNow();
           flash.TickNow();
         }},
        {"the mouse over a button",
         ButtonsMovie(),
         {100, 100},
         [](CShockwaveFlash& flash) { QTest::mouseMove(&flash, QPoint(20, 20)); },
         [](CShockwaveFlash& flash) { QTest::mouseMove(&flash, QPoint(75, 75)); }},
        {"a press on a button",
         ButtonsMovie(),
         {100, 100},
         [](CShockwaveFlash& flash) { QTest::mouseMove(&flash, QPoint(75, 75)); },
         [](CShockwaveFlash& flash) { QTest::mousePress(&flash, Qt::LeftButton, {}, QPoint(75, 75)); }},
        {"a script's variable shown in a field at the next tick",
         testing::InputFieldMovie(),
         {200, 150},
         {},
         [](CShockwaveFlash& flash) {
           flash.engine().SetVariable("v", swfplay::SwfValue::String("aaa"));
           flash.TickNow();
         }},
        {"a click giving a field the keyboard", testing::InputFieldMovie(), {200, 150}, {}, click_field},
        {"typing into a field",
         testing::InputFieldMovie(),
         {200, 150},
         click_field,
         [](CShockwaveFlash& flash) { QTest::keyClick(&flash, Qt::Key_A); }},
        {"a resize", BoxesMovie(), {200, 150}, {}, [](CShockwaveFlash& flash) { flash.resize(260, 150); }},
        {"a new ground colour",
         BoxesMovie(),
         {200, 150},
         {},
         [](CShockwaveFlash& flash) { flash.SetBackgroundColor(0x000080); }},
        {"a new scale mode", BoxesMovie(), {300, 200}, {}, [](CShockwaveFlash& flash) { flash.SetScaleMode(3); }},
    };
    for (const Case& c : cases) {
      CShockwaveFlash flash;
      QVERIFY2(Open(flash, "flash_change.swf", c.movie, c.size), c.name);
      if (c.prepare) c.prepare(flash);
      Settle();
      const QImage before = Shown(flash);
      PaintCounter counter;
      flash.installEventFilter(&counter);
      c.change(flash);
      Settle();
      flash.removeEventFilter(&counter);
      QVERIFY2(counter.paints >= 1, c.name);
      const QImage shown = Shown(flash);
      QVERIFY2(shown != before, qPrintable(QStringLiteral("%1: the case changes nothing on screen").arg(c.name)));
      QVERIFY2(shown == Fresh(flash), qPrintable(QStringLiteral("%1: an old picture stays on screen").arg(c.name)));
    }
  }

  void anExposedStillFrameShowsThePictureItDrew() {
    // A window over the control going away paints it again: the picture it
    // has is shown, not drawn anew. Measured as the thread's processor
    // time against a fresh drawing of the same frame.
    CShockwaveFlash flash;
    QVERIFY(Open(flash, "flash_exposed.swf", ThinStrokesMovie(4000)));
    double start = ThreadCpuMs();
    QImage fresh;
    for (int i = 0; i < 3; ++i) fresh = Fresh(flash);
    const double drawing = (ThreadCpuMs() - start) / 3;
    PaintCounter counter;
    flash.installEventFilter(&counter);
    start = ThreadCpuMs();
    for (int i = 0; i < 20; ++i) flash.repaint();
    const double repaints = ThreadCpuMs() - start;
    flash.removeEventFilter(&counter);
    QCOMPARE(counter.paints, 20);
    qInfo("20 repaints: %.2f ms; one drawing: %.2f ms", repaints, drawing);
    QVERIFY2(repaints < 5 * drawing,
             qPrintable(QStringLiteral("20 repaints took %1 ms, one drawing %2 ms").arg(repaints).arg(drawing)));
    QVERIFY(Shown(flash) == fresh);
  }

  void aPictureTheClockCutShortIsDrawnAgain() {
    // A frame stopped by the processor clock (as on a machine busy with
    // other programs) is drawn again on the next tick, not kept; once
    // drawn whole it is kept.
    CShockwaveFlash flash;
    QVERIFY(Open(flash, "flash_clock_cut.swf", ThinStrokesMovie(4000)));
    {
      const swfplay::ScopedUnpricedFrames unpriced;
      const swfplay::ScopedClockMargin no_time(1e-9);
      // A new size: the frame is drawn, not taken from the picture kept.
      flash.resize(flash.width() + 1, flash.height());
      flash.repaint();
      QVERIFY(flash.engine().last_draw_figures().out_of_time);
      PaintCounter counter;
      flash.installEventFilter(&counter);
      flash.TickNow();
      Settle();
      flash.removeEventFilter(&counter);
      QVERIFY(counter.paints >= 1);
    }
    flash.TickNow();
    Settle();
    QVERIFY(!flash.engine().last_draw_figures().out_of_time);
    PaintCounter counter;
    flash.installEventFilter(&counter);
    flash.TickNow();
    Settle();
    flash.removeEventFilter(&counter);
    QCOMPARE(counter.paints, 0);
  }

  void aStoppedMoviesCutPictureIsDrawnAgainWithoutATick() {
    // A stopped movie gets no tick: a picture the clock cut short is drawn
    // again once the display rests, and the whole one is kept.
    CShockwaveFlash flash;
    QVERIFY(Open(flash, "flash_clock_cut_stopped.swf", ThinStrokesMovie(4000)));
    flash.Stop();
    Settle();
    QVERIFY(!flash.frame_timer_active());
    {
      const swfplay::ScopedUnpricedFrames unpriced;
      const swfplay::ScopedClockMargin no_time(1e-9);
      // A new size: the frame is drawn, not taken from the picture kept.
      flash.resize(flash.width() + 1, flash.height());
      flash.repaint();
      QVERIFY(flash.engine().last_draw_figures().out_of_time);
    }
    PaintCounter counter;
    flash.installEventFilter(&counter);
    QVERIFY(QTest::qWaitFor([&] { return counter.paints >= 1; }, 10000));
    Settle();
    QVERIFY(!flash.engine().last_draw_figures().out_of_time);
    QVERIFY(!flash.cut_redraw_pending());
    QVERIFY(Shown(flash) == Fresh(flash));
    // Kept: nothing is drawn again while the display rests.
    counter.paints = 0;
    QTest::qWait(4 * CShockwaveFlash::kCutRedrawMs);
    flash.removeEventFilter(&counter);
    QCOMPARE(counter.paints, 0);
  }

  void drawingsCutAgainAndAgainEndTheirTries() {
    // On a machine too busy to draw the frame whole, the control tries a
    // few times, each after a longer rest, then waits for a change.
    CShockwaveFlash flash;
    QVERIFY(Open(flash, "flash_clock_cut_again.swf", ThinStrokesMovie(4000)));
    flash.Stop();
    Settle();
    const swfplay::ScopedUnpricedFrames unpriced;
    const swfplay::ScopedClockMargin no_time(1e-9);
    PaintCounter counter;
    flash.installEventFilter(&counter);
    flash.resize(flash.width() + 1, flash.height());
    flash.repaint();
    QVERIFY(flash.engine().last_draw_figures().out_of_time);
    QVERIFY(QTest::qWaitFor([&] { return counter.paints >= 1 + CShockwaveFlash::kCutRedraws; }, 20000));
    QTest::qWait(20 * CShockwaveFlash::kCutRedrawMs);
    flash.removeEventFilter(&counter);
    QCOMPARE(counter.paints, 1 + CShockwaveFlash::kCutRedraws);
    QVERIFY(!flash.cut_redraw_pending());
  }

  void renderFrameDrawsTheFrameAfresh() {
    // Printing and other callers get the frame as it is now, even before
    // the control has shown it.
    CShockwaveFlash flash;
    QVERIFY(Open(flash, "flash_render_frame.swf", testing::InputFieldMovie()));
    const QImage before = Shown(flash);
    QVERIFY(Fresh(flash) == before);
    flash.engine().SetVariable("v", swfplay::SwfValue::String("aa"));
    const QImage changed = Fresh(flash);
    QVERIFY(changed != before);
    flash.TickNow();
    Settle();
    QVERIFY(Shown(flash) == changed);
  }
};

}  // namespace morva

MORVA_PLAYER_TEST_MAIN(morva::FlashStillFrameTest)
#include "flash_still_frame_test.moc"
