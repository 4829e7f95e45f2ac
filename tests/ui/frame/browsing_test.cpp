// Looking through a document changes nothing in it: opening it, clicking
// layer names and cells in the movie timeline and dragging a motion where
// the timeline refuses it leave the document unmodified, so closing the
// program asks no question.
#include <QApplication>
#include <QDockWidget>
#include <QMimeData>
#include <QMouseEvent>
#include <QTest>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "model/character_library.h"
#include "model/layer.h"
#include "model/mascot_character.h"
#include "model/mascot_pose.h"
#include "model/motion_library.h"
#include "model/movie.h"
#include "model/timeline.h"
#include "support/drag_events.h"
#include "support/main_frame_fixture.h"
#include "support/ui_test_main.h"
#include "tools/mrvtool/sample_movie.h"
#include "ui/frame/main_frame.h"
#include "ui/frame/mascot_jorin_doc.h"
#include "ui/panels/motion_library_bar.h"
#include "ui/timeline/movie_timeline_bar.h"
#include "ui/timeline/movie_timeline_wnd.h"
#include "ui/timeline/timeline_drop_target.h"

using namespace morva;
namespace fs = std::filesystem;

namespace {

std::unique_ptr<CLayer> Layer(int32_t id, const char* name, std::initializer_list<int32_t> frames) {
  auto layer = std::make_unique<CLayer>();
  layer->SetCharacterId(id);
  layer->SetName(name);
  for (int32_t f : frames) {
    const CFrameXForm at = sample::At(100, 100);
    layer->AddKeyFrame(id == CCharacterLibrary::kActionLayerId ? nullptr : &at, f, kNoGuideParam);
  }
  return layer;
}

}  // namespace

class BrowsingTest : public QObject, protected testing::MainFrameFixture {
  Q_OBJECT

 private:
  CMovieTimelineWnd& wnd() {
    return *qobject_cast<CMovieTimelineBar*>(frame().PanelDock(PanelId::MovieTimeline)->widget())->window();
  }
  CMotionLibraryBar& motions() {
    return *qobject_cast<CMotionLibraryBar*>(frame().PanelDock(PanelId::MotionLibrary)->widget());
  }
  int LayerNamed(const std::string& name) {
    for (int i = 0; i < scene().GetLayerCount(); ++i) {
      if (scene().GetLayer(i)->GetName() == name) return i;
    }
    return -1;
  }
  // The middle of layer i's main row in the timeline window: its name, or
  // the cell of `frame`.
  QPoint RowPoint(int layer, int frame = -1) {
    int row = 0;
    for (int i = 0; i < layer; ++i) row += scene().GetLayer(i)->GetRowCount();
    const int y = CMovieTimelineWnd::kRulerHeight + CMovieTimelineWnd::kRowHeight * (row - wnd().first_row()) + 10;
    if (frame < 0) return QPoint(60, y);
    return QPoint(CMovieTimelineWnd::kNameWidth + wnd().cell_width() * (frame - wnd().first_frame()) + 3, y);
  }
  // A click as a hand makes it: the button held for a moment, and the
  // pointer a pixel further, within the same cell, when it comes up.
  void Click(QPoint p) {
    const QPoint q = p + QPoint(1, 0);
    Mouse(QEvent::MouseButtonPress, p, Qt::LeftButton, Qt::LeftButton);
    QTest::qWait(kSettleMs);
    Mouse(QEvent::MouseMove, q, Qt::NoButton, Qt::LeftButton);
    Mouse(QEvent::MouseButtonRelease, q, Qt::LeftButton, Qt::NoButton);
    QTest::qWait(kSettleMs);
  }
  void Mouse(QEvent::Type type, QPoint p, Qt::MouseButton button, Qt::MouseButtons held) {
    QMouseEvent e(type, p, wnd().mapToGlobal(p), button, held, {});
    QApplication::sendEvent(&wnd(), &e);
  }
  // Long enough for anything running behind a click (a hover repeated
  // after its drag) to act, and short of the time that starts a row drag.
  static constexpr int kSettleMs =
      CTimelineDropTarget::kRepeatMs + static_cast<int>(CMovieTimelineWnd::kDragStepMs) + 50;

 private slots:
  // Four layers: a picture, the mascot, actions and a second picture; the
  // mascot's motion in the motion library.
  void init() {
    SetUpProfile("frame-browsing", "browse.mrv");
    CMovie sample;
    auto& lib = sample.character_library();
    const int32_t picture = lib.Add(sample::Image("picture", 30, 20, 1, false));
    auto mascot = sample::BodyAndHead();
    mascot->SetName("mascot");
    const int32_t mascot_id = lib.Add(std::move(mascot));
    auto wave = std::make_unique<CMascotPose>();
    wave->SetName("wave");
    sample.motion_library().Add(std::move(wave));
    CTimeline& s = *sample.GetScene(0);
    s.InsertLayer(Layer(picture, "picture", {0, 10}));
    s.InsertLayer(Layer(mascot_id, "mascot", {0, 60}));
    s.InsertLayer(Layer(CCharacterLibrary::kActionLayerId, "actions", {0}));
    s.InsertLayer(Layer(picture, "second", {0, 20}));
    s.AddLabel("start", 10);
    SaveDocumentFile(path_, sample);
    QVERIFY(StartApp());
    QVERIFY(ShowFrame());
    QVERIFY(OpenFixture());
  }

  void cleanup() {
    TearDown();
    fs::remove_all(fs::path(path_).parent_path());
  }

  void browsingLeavesTheDocumentUnchanged() {
    QCOMPARE(scene().GetLayerCount(), 4);
    QCOMPARE(motions().list()->topLevelItemCount(), 1);
    QWidget source;
    source.resize(40, 40);
    source.show();
    QVERIFY(QTest::qWaitForWindowExposed(&source));
    const std::unique_ptr<QMimeData> motion = motions().CreateDragMimeData(0);
    QVERIFY(motion != nullptr);
    const int mascot = LayerNamed("mascot");
    const int actions = LayerNamed("actions");
    struct Step {
      const char* name;
      std::function<void()> run;
    };
    const Step steps[] = {
        {"opening the document", [] {}},
        {"clicks on the layers' names, twice each",
         [&] {
           for (int i = 0; i < scene().GetLayerCount(); ++i) {
             Click(RowPoint(i));
             Click(RowPoint(i));
           }
         }},
        {"clicks on cells",
         [&] {
           for (int i = 0; i < scene().GetLayerCount(); ++i) {
             for (int frame : {0, 10, 60}) Click(RowPoint(i, frame));
           }
         }},
        {"clicks on the ruler: frames, a label, past the last frame",
         [&] {
           for (int frame : {0, 10, 30, 60, 61, 70}) {
             const QPoint p(CMovieTimelineWnd::kNameWidth + wnd().cell_width() * (frame - wnd().first_frame()) + 3,
                            CMovieTimelineWnd::kRulerHeight / 2);
             QVERIFY(p.x() < wnd().width());
             Click(p);
           }
         }},
        {"a motion dragged onto the mascot's row and refused, then clicks",
         [&] {
           Click(RowPoint(actions));
           // In over the mascot's last key, on to frame 50, and let go at once.
           testing::ProgramDrag drag(&source, motion.get());
           QVERIFY(drag.Press());
           drag.Enter(&wnd(), RowPoint(mascot, 60));
           QVERIFY(!drag.Move(&wnd(), RowPoint(mascot, 50)));
           testing::EndWithoutDrop(drag, &wnd(), testing::DragEnding::kQuickRelease);
           for (int i = 0; i < scene().GetLayerCount(); ++i) Click(RowPoint(i, 5));
         }},
    };
    for (const Step& step : steps) {
      step.run();
      QVERIFY2(!app_->document()->IsModified(), step.name);
    }
    QCOMPARE(scene().GetLayer(mascot)->GetMotionRows().GetLayerCount(), 0);
    QVERIFY(scene().GetLayer(mascot)->IsKeyFrame(60));
  }
};

MORVA_UI_TEST_MAIN(BrowsingTest)
#include "browsing_test.moc"
