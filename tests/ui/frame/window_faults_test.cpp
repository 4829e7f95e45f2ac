// The main window's panels keep up with what the frame does to the movie:
// the scene panel's preview follows the frame's rule, undo and redo and a
// deleted character reach the timeline panel, the edit target's timeline
// panel is always on screen, a hidden button panel lets go of its timeline,
// and the shape library takes the stage colour of each new or opened movie.
// Also the playback dialog's buttons and the splash picture's failure.
#include <QApplication>
#include <QDockWidget>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>

#include "model/button_character.h"
#include "model/document_file.h"
#include "model/layer.h"
#include "model/mascot_character.h"
#include "model/movie.h"
#include "platform/message_records.h"
#include "platform/messages.h"
#include "support/main_frame_fixture.h"
#include "support/ui_test_main.h"
#include "tools/mrvtool/sample_movie.h"
#include "ui/frame/command_ids.h"
#include "ui/frame/main_frame.h"
#include "ui/frame/splash_window.h"
#include "ui/panels/character_library_bar.h"
#include "ui/panels/movie_scene_bar.h"
#include "ui/panels/shape_library_bar.h"
#include "ui/stage/playback_progress_dlg.h"
#include "ui/timeline/movie_timeline_bar.h"
#include "ui/timeline/movie_timeline_wnd.h"

using namespace morva;
namespace fs = std::filesystem;

namespace {

constexpr int kManyLayers = 40;
constexpr COLORREF kDarkStage = 0x203040;

}  // namespace

class WindowFaultsTest : public QObject, protected testing::MainFrameFixture {
  Q_OBJECT

 private:
  int32_t picture_ = 0;
  int32_t button_ = 0;

  CCharacterLibraryBar* characters() {
    return qobject_cast<CCharacterLibraryBar*>(dock(PanelId::CharacterLibrary)->widget());
  }
  CMovieSceneBar* scenes() { return qobject_cast<CMovieSceneBar*>(frame().PanelDock(PanelId::Scene)->widget()); }
  CMovieTimelineBar* timeline(PanelId id) { return qobject_cast<CMovieTimelineBar*>(frame().PanelDock(id)->widget()); }
  CMovieTimelineWnd& movie_wnd() { return *timeline(PanelId::MovieTimeline)->window(); }
  QDockWidget* dock(PanelId id) { return frame().PanelDock(id); }
  CTimeline* button_timeline() { return movie().character_library().FindById(button_)->GetEmbeddedTimeline(); }

  // A layer of the picture with keys at `frames`.
  std::unique_ptr<CLayer> PictureLayer(std::initializer_list<int32_t> frames) {
    auto layer = std::make_unique<CLayer>();
    layer->SetCharacterId(picture_);
    layer->SetName("picture");
    for (int32_t f : frames) {
      const CFrameXForm at = sample::At(10, 10);
      layer->AddKeyFrame(&at, f, kNoGuideParam);
    }
    return layer;
  }

  // Tells the panel about a change made to the model behind its back, as
  // the commands that make them do.
  void RefreshPanel() { frame().SendToPanel(PanelId::MovieTimeline, UWM_REFRESH_TIMELINE_LAYERS, 0, 0); }

 private slots:
  void init() {
    SetUpProfile("frame-window-faults", "faults.mrv");
    CMovie sample;
    auto& lib = sample.character_library();
    picture_ = lib.Add(sample::Image("picture", 30, 20, 1, false));
    button_ = lib.Add(std::make_unique<CButtonCharacter>(lib));
    lib.FindById(button_)->SetName("button");
    sample.settings().background = kDarkStage;
    SaveDocumentFile(path_, sample);
    QVERIFY(StartApp());
    QVERIFY(ShowFrame());
    QVERIFY(OpenFixture());
  }

  void cleanup() {
    TearDown();
    fs::remove_all(fs::path(path_).parent_path());
  }

  void scenePreviewFollowsTheFramesRule() {
    // The preview of the current scene has no menu action of its own; the
    // panel's button and menu item follow the frame's rule for it.
    QVERIFY(frame().IsCommandEnabled(ID_PREVIEW_CURRENT_SCENE));
    scenes()->UpdateCommands();
    QVERIFY(scenes()->button(ID_SCENE_PREVIEW)->isEnabled());
    bool in_menu = false;
    for (QAction* a : scenes()->context_menu()->actions()) {
      if (a->data().toUInt() == ID_SCENE_PREVIEW) {
        in_menu = true;
        QVERIFY(a->isEnabled());
      }
    }
    QVERIFY(in_menu);
  }

  void undoRedoAndDeletionReachTheTimelinePanel() {
    // Many layers reaching far to the right: both bars have somewhere to go.
    for (int i = 0; i < kManyLayers; ++i) scene().InsertLayer(PictureLayer({0, 600}));
    scene().PushUndoSnapshot();
    RefreshPanel();
    const int many_rows = movie_wnd().vbar()->maximum();
    const int long_frames = movie_wnd().hbar()->maximum();
    QVERIFY(many_rows > 0);
    QVERIFY(long_frames > 600);

    struct Step {
      const char* name;
      uint32_t command;
      bool many;
    };
    const Step steps[] = {
        {"undo", ID_EDIT_UNDO, false},
        {"redo", ID_EDIT_REDO, true},
        {"undo again", ID_EDIT_UNDO, false},
    };
    for (const Step& step : steps) {
      frame().OnCommand(step.command);
      QCOMPARE(scene().GetLayerCount(), step.many ? kManyLayers : 0);
      QVERIFY2((movie_wnd().vbar()->maximum() == many_rows) == step.many, step.name);
      QVERIFY2((movie_wnd().hbar()->maximum() == long_frames) == step.many, step.name);
    }

    // A character in use, deleted from the library, takes its rows along.
    frame().OnCommand(ID_EDIT_REDO);
    QCOMPARE(movie_wnd().vbar()->maximum(), many_rows);
    MessageCore::Instance().SendToMainFrame(UWM_CHARACTER_DELETED, static_cast<WPARAM>(picture_), 0);
    QCOMPARE(scene().GetLayerCount(), 0);
    QCOMPARE(movie_wnd().vbar()->maximum(), 0);
  }

  void theEditTargetsPanelIsAlwaysShown() {
    // Each case starts at the scene and closes a panel as the user would.
    struct Case {
      const char* name;
      PanelId closed;
      std::function<void()> then;
      PanelId shown;
    };
    const Case cases[] = {
        {"movie panel closed, a button opened", PanelId::MovieTimeline,
         [this] { frame().PushEditTarget(button_timeline(), true); }, PanelId::ButtonTimeline},
        {"button panel closed, back to the scene", PanelId::ButtonTimeline, [this] { frame().OnPopEditTarget(); },
         PanelId::MovieTimeline},
        {"movie panel closed, the scene chosen again", PanelId::MovieTimeline, [this] { frame().OnSelectScene(0); },
         PanelId::MovieTimeline},
    };
    for (const Case& c : cases) {
      frame().OnSelectScene(0);
      if (c.closed == PanelId::ButtonTimeline) QCOMPARE(frame().PushEditTarget(button_timeline(), true), 1);
      dock(c.closed)->close();
      c.then();
      const PanelId other = c.shown == PanelId::MovieTimeline ? PanelId::ButtonTimeline : PanelId::MovieTimeline;
      QVERIFY2(!dock(c.shown)->isHidden(), c.name);
      QVERIFY2(dock(other)->isHidden(), c.name);
      QVERIFY2(timeline(c.shown)->timeline() == frame().GetCurrentEditTarget(), c.name);
    }
  }

  void aHiddenButtonPanelLetsGoOfItsTimeline() {
    QCOMPARE(frame().PushEditTarget(button_timeline(), true), 1);
    QCOMPARE(timeline(PanelId::ButtonTimeline)->timeline(), button_timeline());
    QCOMPARE(frame().OnPopEditTarget(), 1);
    QVERIFY(dock(PanelId::ButtonTimeline)->isHidden());
    QCOMPARE(timeline(PanelId::ButtonTimeline)->timeline(), static_cast<CTimeline*>(nullptr));
    // The button deleted from the library leaves nothing pointing at it.
    MessageCore::Instance().SendToMainFrame(UWM_CHARACTER_DELETED, static_cast<WPARAM>(button_), 0);
    movie().character_library().DeleteById(button_);
    MessageCore::Instance().SendToMainFrame(UWM_REFRESH_CHARACTER_LIBRARY, 0, 0);
    QCOMPARE(timeline(PanelId::ButtonTimeline)->timeline(), static_cast<CTimeline*>(nullptr));
  }

  void shapeLibraryTakesTheStageColourAfterNewAndOpen() {
    dock(PanelId::ShapeLibrary)->show();
    CShapeLibraryBar* shapes = frame().shape_library_bar();
    QCOMPARE(shapes->list_background(), kDarkStage);
    Command(ID_FILE_NEW);
    QCOMPARE(shapes->list_background(), COLORREF{0xFFFFFF});
    QVERIFY(OpenFixture());
    QCOMPARE(shapes->list_background(), kDarkStage);
  }

  void aNewMascotsRowIsSelectedFocusedAndShown() {
    // Many characters, the first one selected: the wizard's new mascot
    // comes last, out of sight.
    CCharacterLibraryBar* panel = characters();
    for (int i = 0; i < kManyLayers; ++i) {
      movie().character_library().Add(sample::Image(("more " + std::to_string(i)).c_str(), 8, 8, i, false));
    }
    panel->RefreshList();
    panel->SelectRow(0);
    const int32_t mascot = movie().character_library().Add(std::make_unique<CMascotCharacter>());
    frame().activateWindow();
    panel->ShowAddedCharacter(mascot);
    const int last = movie().character_library().GetCount() - 1;
    QCOMPARE(panel->SelectedRow(), last);
    QCOMPARE(panel->list()->currentIndex().row(), last);
    QTRY_VERIFY(panel->list()->hasFocus());
    const QRect row = panel->list()->visualRect(panel->list()->currentIndex());
    QVERIFY(panel->list()->viewport()->rect().contains(row.center()));
  }

  void playbackDialogPausesAndStepsAsItSays() {
    CPlaybackProgressDlg dialog(QString::fromUtf8(kPlaybackMovieTitle));
    QVERIFY(dialog.CreateModeless(&frame()));
    QCOMPARE(dialog.hint_label()->text(), QStringLiteral("中止ボタンをクリックすると閉じます。"));
    QVERIFY(dialog.hint_label()->isVisible());
    struct State {
      const char* name;
      const char* pause_text;
      bool step_enabled;
    };
    const State states[] = {
        {"playing", "一時停止", false},
        {"paused", "再生", true},
        {"playing again", "一時停止", false},
    };
    for (size_t i = 0; i < std::size(states); ++i) {
      if (i > 0) dialog.pause_button()->click();
      QVERIFY2(dialog.pause_button()->text() == QString::fromUtf8(states[i].pause_text), states[i].name);
      QVERIFY2(dialog.pause_button()->accessibleName() == dialog.pause_button()->text(), states[i].name);
      QVERIFY2(dialog.step_button()->isEnabled() == states[i].step_enabled, states[i].name);
    }
    // While paused each step lets one frame through; the button still reads "再生".
    dialog.pause_button()->click();
    QVERIFY(dialog.IsPaused());
    dialog.step_button()->click();
    QVERIFY(dialog.IsPlaying());
    QVERIFY(dialog.IsPaused());
    QCOMPARE(dialog.pause_button()->text(), QStringLiteral("再生"));
    dialog.DestroyWindow();
  }

  void splashPictureThatCannotBeReadIsReported() {
    // Close the splash of the start first.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier);
    CSplashWindow::FilterAppMessage(&press);
    QVERIFY(!CSplashWindow::IsShown());
    const fs::path dir = fs::path(path_).parent_path();
    const std::string damaged = (dir / "damaged.jpg").string();
    std::ofstream(damaged, std::ios::binary) << "not a picture at all";
    struct Case {
      const char* name;
      std::string picture;
      QStringList messages;
    };
    const Case cases[] = {
        {"missing", (dir / "missing.jpg").string(), {}},
        {"damaged", damaged, {QString::fromUtf8(kMsgSplashUnreadable)}},
    };
    CSplashWindow::EnableSplash(true);
    for (const Case& c : cases) {
      QStringList seen;
      QTimer::singleShot(0, [&seen] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
          seen << box->text();
          box->close();
        }
      });
      CSplashWindow::ShowSplash(&frame(), QString::fromStdString(c.picture));
      QTest::qWait(20);
      QVERIFY2(seen == c.messages, c.name);
      QVERIFY2(!CSplashWindow::IsShown(), c.name);
    }
  }
};

MORVA_UI_TEST_MAIN(WindowFaultsTest)
#include "window_faults_test.moc"
