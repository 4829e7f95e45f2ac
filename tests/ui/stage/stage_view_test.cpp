// The stage view through the real application: a saved movie is opened and
// the stage canvas must hold exactly what the timeline draws, at each zoom.
#include <QAction>
#include <QApplication>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>

#include <algorithm>
#include <array>
#include <filesystem>
#include <memory>
#include <string>

#include "model/document_file.h"
#include "model/movie.h"
#include "model/timeline.h"
#include "platform/message_records.h"
#include "platform/muldiv.h"
#include "platform/profile.h"
#include "support/fake_dialogs.h"
#include "support/main_frame_fixture.h"
#include "support/ui_test_main.h"
#include "tools/mrvtool/sample_movie.h"
#include "ui/frame/command_ids.h"
#include "ui/frame/main_frame.h"
#include "ui/stage/mascot_jorin_view.h"

using namespace morva;
namespace fs = std::filesystem;

namespace {

// Zoom is in thousandths, so 1000 is full size and 250 is 25.0%. The picture is asked for by file
// path, so nothing set in the open document is passed along with the request.
Dib Reference(const std::string& path, int frame, int zoom) { return testing::StageReference(path, frame, zoom); }

// The sizes are compared first, and && stops at the first difference, so std::equal does not read
// past the end of b when b is the smaller picture.
bool SamePixels(const Dib& a, const Dib& b) {
  return a.width() == b.width() && a.height() == b.height() && a.bits_size() == b.bits_size() &&
         std::equal(a.bits(), a.bits() + a.bits_size(), b.bits());
}

}  // namespace

// QtTest runs init before each test function and each data row, and cleanup after it, so a zoom, a
// scroll position or an edit from one test does not reach the next. The tests act through
// commands, messages or events and then compare the live stage with a reference picture or with
// numbers worked out here.
class StageViewTest : public QObject, protected testing::MainFrameFixture {
  Q_OBJECT

 private:
  const Dib& StageDib() { return view().stage().dib(); }

 private slots:
  void init() {
    SetUpProfile("stageview", "scenes.mrv");
    CMovie sample;
    // The three channels differ, so a swap of red and blue on the way to the stage would show in
    // the comparisons.
    sample.settings().background = RGB(0x20, 0x90, 0xE0);
    sample::FillScenes(sample);
    // The movie is written before the application starts, because OpenFixture needs the file. The
    // tests later give the same path to Reference.
    SaveDocumentFile(path_, sample);

    QVERIFY(StartApp());
    view().resize(700, 500);
    QVERIFY(OpenFixture());
  }

  void cleanup() { TearDown(); }

  void openedDocumentShowsFrameZero() {
    QCOMPARE(view().timeline(), movie().GetScene(0));
    QCOMPARE(view().stage_color(), RGB(0x20, 0x90, 0xE0));
    const Dib expected = Reference(path_, 0, 1000);
    // A stage holding nothing but the background serves as a control. If the reference were equal
    // to it, the pixel comparison below could pass without any instance being drawn.
    Dib blank(expected.width(), expected.height());
    blank.Fill(RGB(0x20, 0x90, 0xE0));
    QVERIFY(!SamePixels(expected, blank));  // the frame has something on it
    QVERIFY(SamePixels(StageDib(), expected));
    // Loading resized the stage but the document is as it was read.
    QVERIFY(!app_->document()->IsModified());
  }

  void zoomCommandsScaleTheStage_data() {
    QTest::addColumn<uint>("command");
    QTest::addColumn<int>("zoom");
    QTest::addColumn<QString>("pane");
    QTest::newRow("25%") << uint(ID_ZOOM_25) << 250 << QStringLiteral("ズーム : 25.0%");
    QTest::newRow("50%") << uint(ID_ZOOM_50) << 500 << QStringLiteral("ズーム : 50.0%");
    QTest::newRow("200%") << uint(ID_ZOOM_200) << 2000 << QStringLiteral("ズーム : 200.0%");
  }

  void zoomCommandsScaleTheStage() {
    QFETCH(uint, command);
    QFETCH(int, zoom);
    QFETCH(QString, pane);
    // Taken before the command runs, because the command changes the geometry that the last check
    // compares with.
    const QPoint centre = view().stage().geometry().center();
    Command(command);
    QCOMPARE(MessageCore::Instance().SendToActiveView(UWM_GET_ZOOM), LRESULT{zoom});
    // The size follows from the movie's own settings: 550 x 400 at 500 gives 275 x 200, and at
    // 2000 gives 1100 x 800.
    const QSize size(MulDiv(movie().settings().width, zoom, 1000), MulDiv(movie().settings().height, zoom, 1000));
    QCOMPARE(view().stage().size(), size);
    QCOMPARE(QSize(StageDib().width(), StageDib().height()), size);
    QVERIFY(SamePixels(StageDib(), Reference(path_, 0, zoom)));
    QCOMPARE(frame().PaneText(1), pane);
    // Without scrolling the stage grows or shrinks about its centre.
    QVERIFY((view().stage().geometry().center() - centre).manhattanLength() <= 2);
  }

  void timelineChangeRedrawsTheCurrentFrame() {
    const Dib frame0 = Reference(path_, 0, 1000);
    const Dib frame7 = Reference(path_, 7, 1000);
    // Makes sure that the two frames look different. If they were alike, the last check would pass
    // even when the message redrew nothing.
    QVERIFY(!SamePixels(frame0, frame7));
    movie().GetScene(0)->SetCurrentFrame(7);
    QVERIFY(SamePixels(StageDib(), frame0));  // nothing told the view yet
    QCOMPARE(MessageCore::Instance().SendToActiveView(UWM_TIMELINE_CHANGED), LRESULT{1});
    QVERIFY(SamePixels(StageDib(), frame7));
  }

  void stagePropertiesResizeAndRecolour() {
    // The message carries the address of this local record, which works because the send returns
    // its result before the function goes on. The movie's settings are written separately, just
    // before the send.
    MovieSizeRecord size{300, 200};
    movie().settings().width = 300;
    movie().settings().height = 200;
    QCOMPARE(MessageCore::Instance().SendToActiveView(UWM_SET_STAGE_PROPERTIES, reinterpret_cast<WPARAM>(&size),
                                                      static_cast<LPARAM>(RGB(1, 2, 3))),
             LRESULT{1});
    QCOMPARE(view().stage().size(), QSize(300, 200));
    QCOMPARE(StageDib().width(), 300);
    QCOMPARE(view().stage_color(), RGB(1, 2, 3));
    QVERIFY(app_->document()->IsModified());
    // The corner far from every instance shows the new colour (B, G, R).
    const uint8_t* corner = StageDib().bits();
    // Red is 1 in RGB(1, 2, 3), so it comes third in memory and the bytes read 3, 2, 1. The extra
    // parentheses keep the commas inside the braces from splitting the macro's arguments.
    QCOMPARE((std::array<uint8_t, 3>{corner[0], corner[1], corner[2]}), (std::array<uint8_t, 3>{3, 2, 1}));
  }

  void newDocumentResetsZoomAndStage() {
    // The zoom is moved away from 1000 first, so that the check after ID_FILE_NEW proves a reset
    // and not just an untouched start value.
    Command(ID_ZOOM_200);
    Command(ID_FILE_NEW);
    QCOMPARE(view().zoom(), 1000);
    QCOMPARE(view().tool(), 0);
    QCOMPARE(view().stage().size(), QSize(550, 400));
    QCOMPARE(view().timeline(), movie().GetScene(0));
    QCOMPARE(movie().GetScene(0)->GetLayerCount(), 0);
  }

  void fitZoom_data() {
    QTest::addColumn<int>("cw");
    QTest::addColumn<int>("ch");
    QTest::addColumn<int>("zoom");
    // The numbers agree with ten pixels being left free in each direction and the tighter side
    // deciding: (810 - 10) / 550 gives 1454 after truncation, while (610 - 10) / 400 would allow
    // 1500. Results outside 250 to 2000 are held at those limits, as is the negative room of the
    // last row.
    QTest::newRow("wider than the movie") << 810 << 610 << 1454;
    QTest::newRow("taller than the movie") << 560 << 900 << 1000;
    QTest::newRow("smaller than 25%") << 100 << 80 << 250;
    QTest::newRow("beyond 200%") << 4000 << 3000 << 2000;
    QTest::newRow("no room") << 5 << 5 << 250;
  }

  void fitZoom() {
    QFETCH(int, cw);
    QFETCH(int, ch);
    QFETCH(int, zoom);
    QCOMPARE(CMascotJorinView::FitZoom(cw, ch, 550, 400), zoom);
  }

  void fitCommandCentresTheStage() {
    // Scrolls away first, so that the positions checked below must come from the fit command.
    view().horizontal_bar()->setValue(-100);
    Command(ID_ZOOM_FIT);
    const QSize client = view().ClientSize();
    QCOMPARE(view().zoom(), CMascotJorinView::FitZoom(client.width(), client.height(), 550, 400));
    // The stage's left edge is minus half its width minus the position. With a client 700 wide the
    // position is -350, so a stage 550 wide starts at -275 + 350 = 75 and its centre falls on 350.
    QCOMPARE(view().horizontal_bar()->value(), client.width() / -2);
    QCOMPARE(view().vertical_bar()->value(), client.height() / -2);
    QVERIFY((view().stage().geometry().center() - QPoint(client.width() / 2, client.height() / 2)).manhattanLength() <=
            2);
  }

  void ctrlWheelStepsZoomWithinLimits_data() {
    QTest::addColumn<uint>("start");
    QTest::addColumn<int>("delta");
    QTest::addColumn<int>("zoom");
    QTest::newRow("in") << uint(ID_ZOOM_100) << 120 << 1050;
    // The sign of the delta decides, not its size: -240 takes one step of 50 down to 950, not two
    // steps to 900.
    QTest::newRow("out, one step for two notches") << uint(ID_ZOOM_100) << -240 << 950;
    QTest::newRow("at 200%") << uint(ID_ZOOM_200) << 120 << 2000;
    QTest::newRow("at 25%") << uint(ID_ZOOM_25) << -120 << 250;
  }

  void ctrlWheelStepsZoomWithinLimits() {
    QFETCH(uint, start);
    QFETCH(int, delta);
    QFETCH(int, zoom);
    Command(start);
    const QPointF at(10, 10);
    QWheelEvent wheel(at, view().mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::ControlModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(&view(), &wheel);
    QCOMPARE(view().zoom(), zoom);
    QCOMPARE(StageDib().width(), MulDiv(550, zoom, 1000));
  }

  // The bars run from -1024 to the last position that keeps a whole page
  // inside 1024; a line is a tenth of the page (one pixel for pages up to
  // 10), a page the client size. Each move shifts the stage by as much,
  // without rendering it again.
  void scrollBarsRangeAndSteps_data() {
    QTest::addColumn<QSize>("size");
    QTest::newRow("700 x 500") << QSize(700, 500);
    QTest::newRow("smallest view") << QSize(200, 150);
    // A page wider than the whole range leaves nothing to scroll. For a page of 2300, 1024 - 2300
    // + 1 is -1275, which is held at -1024, so minimum and maximum meet.
    QTest::newRow("wider than the range") << QSize(2300, 400);
  }

  void scrollBarsRangeAndSteps() {
    QFETCH(QSize, size);
    view().resize(size);
    const QSize client = view().ClientSize();
    QVERIFY(client.width() > 0 && client.height() > 0);
    const int w = MulDiv(550, view().zoom(), 1000);
    const int h = MulDiv(400, view().zoom(), 1000);
    for (QScrollBar* bar : {view().horizontal_bar(), view().vertical_bar()}) {
      const bool horizontal = bar == view().horizontal_bar();
      const int page = horizontal ? client.width() : client.height();
      const int line = page <= 10 ? 1 : page / 10;
      const QString which = horizontal ? "horizontal" : "vertical";
      QCOMPARE(bar->minimum(), -1024);
      // For a page of 500 the maximum is 525, and the page then covers 525 to 1024.
      QCOMPARE(bar->maximum(), std::max(-1024, 1024 - page + 1));
      QCOMPARE(bar->pageStep(), page);
      QCOMPARE(bar->singleStep(), line);
      // The stage's top-left is minus half its size minus the position.
      auto stage_at = [&] { return horizontal ? view().stage().geometry().left() : view().stage().geometry().top(); };
      auto expected_at = [&](int position) { return -((horizontal ? w : h) / 2) - position; };
      // The address of the pixels is kept to tell, after the moves, that the stage still holds the
      // same buffer.
      const uint8_t* bits = view().stage().dib().bits();
      const struct {
        QAbstractSlider::SliderAction action;
        int from, to;
      } moves[] = {
          {QAbstractSlider::SliderSingleStepAdd, 0, line},
          {QAbstractSlider::SliderSingleStepSub, 0, -line},
          {QAbstractSlider::SliderPageStepAdd, -100, -100 + page},
          {QAbstractSlider::SliderPageStepSub, -100, -100 - page},
          {QAbstractSlider::SliderToMinimum, 0, -1024},
          {QAbstractSlider::SliderToMaximum, 0, bar->maximum()},
          // Past either end the position stops there.
          {QAbstractSlider::SliderPageStepSub, -1024 + page / 2, -1024},
          {QAbstractSlider::SliderPageStepAdd, bar->maximum() - page / 2, bar->maximum()},
      };
      for (const auto& m : moves) {
        bar->setValue(m.from);
        bar->triggerAction(m.action);
        // The target is clamped because a step may lead past the range. With a page of 700 the
        // maximum is 325, so a page down from -100 aims at 600 and stops at 325.
        QVERIFY2(
            bar->value() == std::clamp(m.to, bar->minimum(), bar->maximum()),
            qPrintable(QString("%1 action %2 from %3: %4").arg(which).arg(m.action).arg(m.from).arg(bar->value())));
        QCOMPARE(stage_at(), expected_at(bar->value()));
      }
      // The picture was only moved.
      QCOMPARE(view().stage().dib().bits(), bits);
    }
    // A plain wheel notch scrolls the view a line down or up.
    QScrollBar* v = view().vertical_bar();
    // Starting from 0 leaves room for a line in both directions, so neither notch is cut off by an
    // end of the range.
    v->setValue(0);
    for (const int delta : {-120, 120}) {
      const int before = v->value();
      const QPointF at(10, 10);
      QWheelEvent wheel(at, view().mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                        Qt::NoScrollPhase, false);
      QApplication::sendEvent(&view(), &wheel);
      QCOMPARE(v->value(), before + (delta < 0 ? v->singleStep() : -v->singleStep()));
      QCOMPARE(view().stage().geometry().top(), -(h / 2) - v->value());
    }
  }
};

MORVA_UI_TEST_MAIN(StageViewTest)
#include "stage_view_test.moc"
