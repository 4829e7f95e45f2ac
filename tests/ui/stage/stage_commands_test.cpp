// The stage view's playback, keyframe and stacking commands and its drops,
// through the real application on a saved sample movie. Playback is stepped
// by calling the timer slot directly, so nothing depends on timing.
#include <QApplication>
#include <QCloseEvent>
#include <QTest>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "model/character_library.h"
#include "model/document_file.h"
#include "model/layer.h"
#include "model/movie.h"
#include "model/shape_character.h"
#include "model/timeline.h"
#include "platform/cp932.h"
#include "platform/messages.h"
#include "platform/profile.h"
#include "support/fake_dialogs.h"
#include "support/main_frame_fixture.h"
#include "support/ui_test_main.h"
#include "tools/mrvtool/sample_movie.h"
#include "ui/frame/command_ids.h"
#include "ui/frame/main_frame.h"
#include "ui/frame/mascot_jorin_doc.h"
#include "ui/panels/shape_library_bar.h"
#include "ui/stage/mascot_jorin_view.h"
#include "ui/stage/playback_progress_dlg.h"

using namespace morva;
namespace fs = std::filesystem;

namespace {

// Packs a point as the drag and drop messages of these tests carry it: y in the upper 16 bits, x
// in the lower 16. The point (10, 10) becomes 0x000A000A. The mask on x matters for a negative x,
// whose high bits would otherwise overwrite y.
LPARAM PackPoint(QPoint p) { return static_cast<LPARAM>((static_cast<uint32_t>(p.y()) << 16) | (p.x() & 0xFFFF)); }

}  // namespace

// Qt Test runs every private slot as a test, with init() before and cleanup() after it, and does
// so again for each row of a _data slot. Each row therefore starts on a freshly saved and opened
// movie, and no test may count on what another one left behind.
class StageCommandsTest : public QObject, protected testing::MainFrameFixture {
  Q_OBJECT

 private:
  CCharacterLibrary& library() { return frame().movie().character_library(); }
  bool Modified() { return app_->document()->IsModified(); }

  // The scene at layer `layer` and frame `frame`, as the timeline window
  // leaves it after a click.
  void Select(int layer, int32_t frame) {
    // Sets the scene's state directly and sends no change notice, so commands that run afterwards
    // find their layer and frame here.
    scene().SetCurrentLayer(layer);
    scene().SetCurrentFrame(frame);
    scene().SetSelectedFrame(frame);
  }

  // The index of the named layer of the sample scene.
  int LayerNamed(const std::string& name) {
    // Gives the first match in stacking order, where 0 is the front. The index is a position and
    // not an identity: it changes when layers are moved, added or deleted, so tests look it up
    // again afterwards. A result of -1 must not be used as an index, but it does serve as proof
    // that a layer is gone.
    for (int i = 0; i < scene().GetLayerCount(); ++i) {
      if (scene().GetLayer(i)->GetName() == name) return i;
    }
    return -1;
  }

 private slots:
  void init() {
    SetUpProfile("stagecommands", "scenes.mrv");
    CMovie sample;
    sample::FillScenes(sample);
    // The sample has to be on disk before OpenFixture() can open it.
    SaveDocumentFile(path_, sample);

    QVERIFY(StartApp());
    view().resize(700, 500);
    QVERIFY(OpenFixture());
    // The baseline for the later Modified() checks: opening alone must not mark the document.
    QVERIFY(!Modified());
  }

  void cleanup() { TearDown(); }

  void playbackPeriod_data() {
    QTest::addColumn<float>("rate");
    QTest::addColumn<int>("period");
    // The period is in whole milliseconds, 1000 divided by the rate: 1000 / 12 = 83.3 gives 83,
    // and 1000 / 120 = 8.3 gives 8.
    QTest::newRow("12 fps") << 12.0f << 83;
    QTest::newRow("30 fps") << 30.0f << 33;
    QTest::newRow("slowest") << 0.1f << 10000;
    QTest::newRow("fastest") << 120.0f << 8;
  }

  void playbackPeriod() {
    QFETCH(float, rate);
    QFETCH(int, period);
    QCOMPARE(CMascotJorinView::PlaybackPeriod(rate), period);
  }

  // The expected points keep a gap of 8 pixels and centre the dialog along the side it stands on.
  // In the first row x is 100 + 400 + 8 = 508. QRect::center() rounds down to y = 249, and half
  // the dialog's height less is 199.
  void playbackDialogPlacement_data() {
    QTest::addColumn<QRect>("keep_clear");
    QTest::addColumn<QPoint>("expected");
    // A 200x100 dialog on a 1000x800 screen.
    QTest::newRow("room on the right") << QRect(100, 100, 400, 300) << QPoint(508, 199);
    // To the right the dialog would start at 1008, off the screen, so it goes left: 600 - 200 - 8
    // = 392. There is room below as well, so the row also shows that a side is preferred to below.
    QTest::newRow("stage at the right edge") << QRect(600, 100, 400, 300) << QPoint(392, 199);
    // Neither side has room, so it goes below: y is 100 + 300 + 8 = 408, and x is the centre 499
    // less 100.
    QTest::newRow("stage as wide as the screen") << QRect(0, 100, 1000, 300) << QPoint(399, 408);
    // The stage reaches the bottom of the screen, which leaves the top: 150 - 100 - 8 = 42.
    QTest::newRow("only room above") << QRect(0, 150, 1000, 650) << QPoint(399, 42);
    // Nowhere free: the place that hides least, inside the screen.
    QTest::newRow("stage fills the screen") << QRect(0, 0, 1000, 800) << QPoint(800, 349);
  }

  void playbackDialogPlacement() {
    QFETCH(QRect, keep_clear);
    QFETCH(QPoint, expected);
    QCOMPARE(PlaceBeside(QSize(200, 100), keep_clear, QRect(0, 0, 1000, 800)), expected);
  }

  void playbackDialogStandsBesideTheStage() {
    // A small window in the corner leaves free screen around it; with a large one the dialog might
    // have no clear place to go.
    frame().resize(420, 360);
    frame().move(0, 0);
    frame().show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame()));
    QVERIFY(view().OnCommand(ID_PLAY_IN_STAGE));
    // The timer is stopped so that no tick changes the playback while the geometry is checked.
    view().playback_timer().stop();
    CPlaybackProgressDlg* dialog = view().playback_dialog();
    QVERIFY(dialog != nullptr && dialog->isVisible());
    const QWidget& stage = view().stage();
    // Only the part of the stage that shows counts, since the view may clip it. The region is in
    // the stage's own coordinates and is mapped to the screen to be compared with the dialog.
    const QRect visible = stage.visibleRegion().boundingRect();
    const QRect stage_on_screen(stage.mapToGlobal(visible.topLeft()), visible.size());
    // An empty rectangle intersects nothing, so without this check the next one could pass without
    // testing anything.
    QVERIFY(!stage_on_screen.isEmpty());
    QVERIFY2(!dialog->frameGeometry().intersects(stage_on_screen), "the playback dialog covers the stage");
    QVERIFY(dialog->screen()->availableGeometry().contains(dialog->geometry()));
    dialog->Abort();
    // With the timer stopped no tick comes by itself, so one is made by hand after Abort() before
    // the state is read.
    view().OnPlaybackTimer();
    QVERIFY(!view().IsPlaying());
  }

  // The playback box takes the keyboard as it opens: Escape, pressed
  // straight away wherever the keyboard was, stops the movie.
  void playbackBoxTakesTheKeyboard() {
    frame().resize(900, 700);
    frame().show();
    QVERIFY(QTest::qWaitForWindowActive(&frame()));
    // The keyboard is first put somewhere known outside the dialog, so that finding it in the
    // dialog later proves that it moved.
    view().setFocus();
    QTRY_VERIFY(view().hasFocus());
    Command(ID_PLAY_IN_STAGE);
    QVERIFY(view().IsPlaying());
    view().playback_timer().stop();
    CPlaybackProgressDlg* dialog = view().playback_dialog();
    QVERIFY(dialog != nullptr);
    // Window activation arrives asynchronously from the window system, so this waits instead of
    // checking once.
    QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget*>(dialog));
    QVERIFY(QApplication::focusWidget() != nullptr && dialog->isAncestorOf(QApplication::focusWidget()));
    // The key goes to whichever window has the focus, not to the dialog by name. It stops the
    // movie only if the dialog really took the keyboard.
    QTest::keyClick(QGuiApplication::focusWindow(), Qt::Key_Escape);
    view().OnPlaybackTimer();
    QVERIFY(!view().IsPlaying());
    QVERIFY(frame().isEnabled());
  }

  void playbackLoopsFromTheCurrentFrameUntilAbort() {
    const int32_t n = scene().GetFrameCount();
    // Frames 0 to 10. The wrap-around expected below depends on this count.
    QCOMPARE(n, 11);
    Select(1, 5);
    QCOMPARE(view().IsCommandEnabled(ID_PLAY_IN_STAGE), std::optional<bool>(true));
    QVERIFY(view().OnCommand(ID_PLAY_IN_STAGE));
    QVERIFY(view().IsPlaying());
    // The ticks below stand in for the timer.
    QCOMPARE(view().playback_timer().interval(), 83);
    view().playback_timer().stop();
    CPlaybackProgressDlg* dialog = view().playback_dialog();
    QVERIFY(dialog != nullptr);
    QVERIFY(!frame().isEnabled());
    QVERIFY(dialog->isEnabled());
    // No layer is current during playback. Layer 1, selected above, is current again once playback
    // has ended.
    QCOMPARE(scene().GetCurrentLayerIndex(), -1);
    QCOMPARE(view().IsCommandEnabled(ID_PLAY_IN_STAGE), std::optional<bool>(false));

    // The frame refuses to close while the movie plays.
    QCloseEvent close;
    // A QCloseEvent starts out accepted, so it reads as not accepted afterwards only if the frame
    // refused it.
    QApplication::sendEvent(&frame(), &close);
    QVERIFY(!close.isAccepted());

    std::vector<int32_t> shown;
    for (int i = 0; i < 8; ++i) {
      view().OnPlaybackTimer();
      shown.push_back(scene().GetCurrentFrame());
    }
    // The first tick shows the starting frame itself, 5 and not 6. After the last frame, 10,
    // playback goes on at 0 without stopping.
    QCOMPARE(shown, (std::vector<int32_t>{5, 6, 7, 8, 9, 10, 0, 1}));
    QCOMPARE(dialog->pos(), 10);

    // Paused, nothing moves; each step lets one frame through.
    dialog->TogglePause();
    view().OnPlaybackTimer();
    view().OnPlaybackTimer();
    QCOMPARE(scene().GetCurrentFrame(), 1);
    dialog->StepFrame();
    view().OnPlaybackTimer();
    QCOMPARE(scene().GetCurrentFrame(), 2);
    // The step was used up by the tick before, so this one leaves frame 2 in place.
    view().OnPlaybackTimer();
    QCOMPARE(scene().GetCurrentFrame(), 2);
    dialog->TogglePause();
    view().OnPlaybackTimer();
    QCOMPARE(scene().GetCurrentFrame(), 3);

    dialog->Abort();
    // The tick that ends playback shows no further frame: the scene stays at 3.
    view().OnPlaybackTimer();
    QVERIFY(!view().IsPlaying());
    QVERIFY(view().playback_dialog() == nullptr);
    QVERIFY(frame().isEnabled());
    QCOMPARE(scene().GetCurrentLayerIndex(), 1);
    QCOMPARE(scene().GetCurrentFrame(), 3);  // where it stopped
    view().OnPlaybackTimer();                // a late tick does nothing
    QCOMPARE(scene().GetCurrentFrame(), 3);
    QVERIFY(!Modified());
  }

  void playbackNeedsFrames() {
    frame().ActionFor(ID_FILE_NEW)->trigger();
    QCOMPARE(view().IsCommandEnabled(ID_PLAY_IN_STAGE), std::optional<bool>(false));
    // The command is sent although it is disabled, because OnCommand() can be reached without
    // asking IsCommandEnabled() first. The handler has to refuse by itself.
    view().OnCommand(ID_PLAY_IN_STAGE);
    QVERIFY(!view().IsPlaying());
    QVERIFY(frame().isEnabled());
  }

  void insertAndDeleteKeyframeCommitAnUndoSnapshot() {
    const int tween = LayerNamed("tween");
    QVERIFY(tween >= 0);
    CLayer* layer = scene().GetLayer(tween);
    QCOMPARE(layer->GetKeyCount(), 2);

    // Frame 4 lies between the layer's two keys at 0 and 10, so a key can be inserted there but
    // none deleted.
    Select(tween, 4);
    QCOMPARE(view().IsCommandEnabled(ID_INSERT_KEYFRAME), std::optional<bool>(true));
    QCOMPARE(view().IsCommandEnabled(ID_DELETE_KEYFRAME), std::optional<bool>(false));
    QVERIFY(view().OnCommand(ID_INSERT_KEYFRAME));
    // The layer is looked up again after the command instead of trusting the earlier pointer. The
    // checks after Undo() do the same.
    layer = scene().GetLayer(tween);
    QVERIFY(layer->IsKeyFrame(4));
    QCOMPARE(layer->GetKeyCount(), 3);
    QVERIFY(Modified());
    QCOMPARE(view().IsCommandEnabled(ID_INSERT_KEYFRAME), std::optional<bool>(false));
    QCOMPARE(view().IsCommandEnabled(ID_DELETE_KEYFRAME), std::optional<bool>(true));

    QVERIFY(view().OnCommand(ID_DELETE_KEYFRAME));
    QCOMPARE(scene().GetLayer(tween)->GetKeyCount(), 2);
    QVERIFY(!scene().GetLayer(tween)->IsKeyFrame(4));

    // Each command left its own snapshot: undo steps back through both.
    QCOMPARE(scene().Undo(), 1);
    QVERIFY(scene().GetLayer(tween)->IsKeyFrame(4));
    QCOMPARE(scene().Undo(), 1);
    QCOMPARE(scene().GetLayer(tween)->GetKeyCount(), 2);
    QVERIFY(!scene().GetLayer(tween)->IsKeyFrame(4));
  }

  void lastKeyframeOfALayerStays() {
    const int tween = LayerNamed("tween");
    Select(tween, 10);
    // Two keys, at 0 and 10, allow one deletion. The key at 0 is then the last, and the command is
    // both disabled and without effect when sent anyway.
    QVERIFY(view().OnCommand(ID_DELETE_KEYFRAME));
    QCOMPARE(scene().GetLayer(tween)->GetKeyCount(), 1);
    Select(tween, 0);
    QCOMPARE(view().IsCommandEnabled(ID_DELETE_KEYFRAME), std::optional<bool>(false));
    view().OnCommand(ID_DELETE_KEYFRAME);
    QCOMPARE(scene().GetLayer(tween)->GetKeyCount(), 1);
    QVERIFY(scene().GetLayer(tween)->IsKeyFrame(0));
  }

  void stackingOrder_data() {
    QTest::addColumn<uint>("command");
    QTest::addColumn<bool>("fromFront");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<int>("delta");  // -99 front, 99 back
    QTest::newRow("front from the front") << uint(ID_LAYER_TO_FRONT) << true << false << 0;
    QTest::newRow("forward from the front") << uint(ID_LAYER_FORWARD) << true << false << 0;
    QTest::newRow("backward from the front") << uint(ID_LAYER_BACKWARD) << true << true << 1;
    QTest::newRow("back from the front") << uint(ID_LAYER_TO_BACK) << true << true << 99;
    QTest::newRow("backward from the back") << uint(ID_LAYER_BACKWARD) << false << false << 0;
    QTest::newRow("back from the back") << uint(ID_LAYER_TO_BACK) << false << false << 0;
    QTest::newRow("forward from the back") << uint(ID_LAYER_FORWARD) << false << true << -1;
    QTest::newRow("front from the back") << uint(ID_LAYER_TO_FRONT) << false << true << -99;
  }

  void stackingOrder() {
    QFETCH(uint, command);
    QFETCH(bool, fromFront);
    QFETCH(bool, enabled);
    QFETCH(int, delta);
    const int n = scene().GetLayerCount();
    // With only two layers, one step back and all the way back would end at the same index, and
    // the rows could not tell the commands apart.
    QVERIFY(n >= 3);
    const int start = fromFront ? 0 : n - 1;
    Select(start, 0);
    const std::string name = scene().GetLayer(start)->GetName();
    QCOMPARE(view().IsCommandEnabled(command), std::optional<bool>(enabled));
    // OnCommand() returns true in the disabled rows too: the command counts as handled even when
    // it moves nothing.
    QVERIFY(view().OnCommand(command));
    // Starting at 0, a delta of 1 expects index 1 and 99 expects n - 1. Starting at n - 1, a delta
    // of -1 expects n - 2 and -99 expects 0.
    const int expected = delta == -99 ? 0 : delta == 99 ? n - 1 : start + delta;
    QCOMPARE(LayerNamed(name), expected);
    QCOMPARE(scene().GetCurrentLayerIndex(), expected);
    // A command that moves nothing must not mark the document either.
    QCOMPARE(Modified(), enabled);
    QCOMPARE(scene().GetLayerCount(), n);
  }

  void deleteLayerAsksFirst() {
    const int n = scene().GetLayerCount();
    const int tween = LayerNamed("tween");
    Select(tween, 0);
    std::vector<std::string> asked;
    bool answer = false;
    // The callback captures the locals by reference, so setting answer later changes its reply
    // without installing it again. It must not be called once this test has returned.
    view().SetConfirm([&](const std::string& text) {
      asked.push_back(text);
      return answer;
    });
    view().OnCommand(ID_DELETE_LAYER);
    QCOMPARE(scene().GetLayerCount(), n);
    QVERIFY(!Modified());
    answer = true;
    view().OnCommand(ID_DELETE_LAYER);
    QCOMPARE(scene().GetLayerCount(), n - 1);
    QCOMPARE(LayerNamed("tween"), -1);
    QVERIFY(Modified());
    // Two entries: the refused question was asked as well as the accepted one.
    QCOMPARE(asked, (std::vector<std::string>(2, kMsgAskDeleteLayer)));
    QCOMPARE(scene().Undo(), 1);
    QCOMPARE(LayerNamed("tween"), tween);
  }

  void guideCommandsNeedTheGuideRow() {
    const int guided = LayerNamed("guided");
    Select(guided, 0);
    CLayer* layer = scene().GetLayer(guided);
    const int points = layer->GetGuide().GetPointCount();
    QVERIFY(points > 0);
    // With the main row selected the guide stays.
    view().OnCommand(ID_DELETE_MOTION_GUIDE);
    QCOMPARE(layer->GetGuide().GetPointCount(), points);
    // No anchor was picked by a menu yet.
    layer->SetSelectedRow(CLayer::kGuideRow);
    // The guide row is selected now, but that is not enough: without a picked anchor no point is
    // removed.
    view().OnCommand(ID_DELETE_GUIDE_ANCHOR);
    QCOMPARE(layer->GetGuide().GetPointCount(), points);
    QVERIFY(!Modified());

    view().OnCommand(ID_DELETE_MOTION_GUIDE);
    QCOMPARE(layer->GetGuide().GetPointCount(), 0);
    // Only the path is deleted; the layer keeps its guide, now empty. The keys lose their guide
    // parameters, which would otherwise refer to a path that is gone.
    QVERIFY(layer->HasGuide() != 0);
    for (int i = 0; i < layer->GetKeyCount(); ++i) QCOMPARE(layer->GetKeyGuideParamAt(i), kNoGuideParam);
    QVERIFY(Modified());
    QCOMPARE(scene().Undo(), 1);
    QCOMPARE(scene().GetLayer(guided)->GetGuide().GetPointCount(), points);
  }

  void dragOverAnswers() {
    MessageCore& core = MessageCore::Instance();
    QCOMPARE(core.SendToActiveView(UWM_DRAGOVER_CHARACTER, 1, PackPoint(QPoint(10, 10))), LRESULT{4});
    QCOMPARE(core.SendToActiveView(UWM_DRAGOVER_SHAPE, 0, PackPoint(QPoint(10, 10))), LRESULT{1});
  }

  void droppedCharacterLandsAtTheMoviePoint_data() {
    QTest::addColumn<uint>("zoomCommand");
    QTest::addColumn<QPoint>("movie");
    QTest::newRow("100%") << uint(ID_ZOOM_100) << QPoint(100, 60);
    // The drop is at the same pixel offset in both rows, so at 200% the movie point is half of it:
    // 100 / 2 = 50 and 60 / 2 = 30.
    QTest::newRow("200%") << uint(ID_ZOOM_200) << QPoint(50, 30);
  }

  void droppedCharacterLandsAtTheMoviePoint() {
    QFETCH(uint, zoomCommand);
    QFETCH(QPoint, movie);
    view().OnCommand(zoomCommand);
    const int guided = LayerNamed("guided");
    const int32_t picture = scene().GetLayer(guided)->GetCharacterId();
    const int n = scene().GetLayerCount();
    Select(2, 0);
    // The message takes a point in the view's coordinates, so the stage's position is added to the
    // offset. It is read after the zoom command, which may have moved the stage.
    const QPoint at = view().stage().pos() + QPoint(100, 60);
    QCOMPARE(MessageCore::Instance().SendToActiveView(UWM_DROP_CHARACTER, static_cast<WPARAM>(picture), PackPoint(at)),
             LRESULT{1});
    QCOMPARE(scene().GetLayerCount(), n + 1);
    // The new layer takes the index of the one that was current, 2, and becomes current itself.
    QCOMPARE(scene().GetCurrentLayerIndex(), 2);
    const CLayer* layer = scene().GetLayer(2);
    QCOMPARE(layer->GetCharacterId(), picture);
    QCOMPARE(layer->GetKeyCount(), 1);
    QCOMPARE(QPoint(layer->GetKeyXFormAt(0).x, layer->GetKeyXFormAt(0).y), movie);
    QVERIFY(Modified());
    QCOMPARE(scene().Undo(), 1);
    QCOMPARE(scene().GetLayerCount(), n);
  }

  void droppedUnknownCharacterAddsNothing() {
    const int n = scene().GetLayerCount();
    Select(0, 0);
    // The message is still answered with 1, so the answer alone does not tell that a layer was
    // added.
    QCOMPARE(MessageCore::Instance().SendToActiveView(UWM_DROP_CHARACTER, 9999, PackPoint(QPoint(5, 5))), LRESULT{1});
    QCOMPARE(scene().GetLayerCount(), n);
  }

  void droppedShapeBecomesANewShapeLayer() {
    const int count = library().GetCount();
    const int n = scene().GetLayerCount();
    Select(2, 0);
    ShapeDragData d;
    d.code = 0x41;
    d.font = DefaultShapeFont();
    d.fillOn = 0;
    d.fillColor = RGB(1, 2, 3);
    d.lineOn = 1;
    d.lineColor = RGB(4, 5, 6);
    d.lineWidth = 500;  // beyond what the library offers
    // The message carries only the address of these bytes, so they must stay alive during each
    // send. They are used for both drops.
    const auto bytes = d.ToBytes();
    const QPoint at = view().stage().pos() + QPoint(40, 30);
    QCOMPARE(
        MessageCore::Instance().SendToActiveView(UWM_DROP_SHAPE, reinterpret_cast<WPARAM>(bytes.data()), PackPoint(at)),
        LRESULT{1});
    QCOMPARE(library().GetCount(), count + 1);
    QCOMPARE(library().GetTypeAt(count), int32_t{kCharacterShape});
    // Names are kept in code page 932, so the UTF-8 literal is converted before the comparison.
    QCOMPARE(library().GetNameAt(count), *Utf8ToCp932("シェープ"));
    const auto* shape = dynamic_cast<const CShapeCharacter*>(library().GetAt(count));
    QVERIFY(shape != nullptr);
    QVERIFY(!shape->IsFillOn());
    QVERIFY(shape->IsLineOn());
    QCOMPARE(shape->GetFillColor(), RGB(1, 2, 3));
    QCOMPARE(shape->GetLineColor(), RGB(4, 5, 6));
    // The width of 500 was limited to 10 on the way into the library.
    QCOMPARE(shape->GetLineWidth(), 10);
    // A new top layer at the drop point.
    QCOMPARE(scene().GetLayerCount(), n + 1);
    // Layer 2 was current, yet the shape goes to the front at index 0, unlike a dropped character,
    // which goes in at the current layer.
    QCOMPARE(scene().GetCurrentLayerIndex(), 0);
    const CLayer* layer = scene().GetLayer(0);
    QCOMPARE(layer->GetCharacterId(), library().GetIdAt(count));
    QCOMPARE(QPoint(layer->GetKeyXFormAt(0).x, layer->GetKeyXFormAt(0).y), QPoint(40, 30));
    QVERIFY(Modified());

    // A second drop gets a name of its own.
    QCOMPARE(
        MessageCore::Instance().SendToActiveView(UWM_DROP_SHAPE, reinterpret_cast<WPARAM>(bytes.data()), PackPoint(at)),
        LRESULT{1});
    QVERIFY(library().GetNameAt(count + 1) != library().GetNameAt(count));
  }

  void damagedShapeRecordAddsNothing() {
    const int count = library().GetCount();
    const int n = scene().GetLayerCount();
    ShapeDragData d;
    d.font = DefaultShapeFont();
    // A valid record is built first and then damaged in one place. The face name starts at byte 4
    // + 28 = 32 and is 32 bytes long, so bytes 32 to 63 are filled and no zero is left to end the
    // name.
    auto bytes = d.ToBytes();
    // The face name field runs to its end without a terminator.
    std::fill(bytes.begin() + 4 + 28, bytes.begin() + 4 + 28 + 32, uint8_t{'A'});
    QCOMPARE(MessageCore::Instance().SendToActiveView(UWM_DROP_SHAPE, reinterpret_cast<WPARAM>(bytes.data()), 0),
             LRESULT{0});
    // A null address in place of a record is refused in the same way, with 0.
    QCOMPARE(MessageCore::Instance().SendToActiveView(UWM_DROP_SHAPE, 0, 0), LRESULT{0});
    QCOMPARE(library().GetCount(), count);
    QCOMPARE(scene().GetLayerCount(), n);
    QVERIFY(!Modified());
  }
};

// The Q_OBJECT class is defined in this source file, so its moc output is included below, after
// the class definition it needs.
MORVA_UI_TEST_MAIN(StageCommandsTest)
#include "stage_commands_test.moc"
