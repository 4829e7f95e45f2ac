// The button timeline: four state cells, its own ruler and tool tips, and an
// action layer whose one key stays on the UP frame.
#include <QApplication>
#include <QElapsedTimer>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTest>

#include <memory>
#include <string>

#include "model/character_library.h"
#include "model/edit_fixtures.h"
#include "model/layer.h"
#include "model/timeline.h"
#include "platform/clipboard_formats.h"
#include "support/drag_events.h"
#include "support/ui_test_main.h"
#include "ui/timeline/movie_timeline_bar.h"
#include "ui/timeline/movie_timeline_wnd.h"
#include "ui/timeline/timeline_drop_target.h"

#include "tool_tip_checks.h"

using namespace morva;
using edit_test::AddStandIn;
using edit_test::LayerOf;

namespace {

QPoint Cell(int row, int frame) { return QPoint(120 + 70 * frame + 35, 20 + 20 * row + 10); }

void Send(QWidget* w, QEvent::Type type, QPoint p, Qt::MouseButton b, Qt::MouseButtons held) {
  QMouseEvent e(type, p, w->mapToGlobal(p), b, held, {});
  QApplication::sendEvent(w, &e);
}

}  // namespace

class ButtonTimelineWndTest : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<edit_test::FakeWindows> windows_;
  std::unique_ptr<CCharacterLibrary> lib_;
  CTimeline* t_ = nullptr;
  std::unique_ptr<CButtonTimelineBar> bar_;

  CMovieTimelineWnd& wnd() { return *bar_->window(); }

 private slots:
  // Rows: 0 picture (keys 0 1 2 3), 1 sound (keys 0 2).
  void init() {
    windows_ = std::make_unique<edit_test::FakeWindows>();
    lib_ = std::make_unique<CCharacterLibrary>();
    const int32_t image = AddStandIn(*lib_, kCharacterImage, "pic");
    const int32_t sound = AddStandIn(*lib_, kCharacterSound, "snd");
    const int32_t button = AddStandIn(*lib_, kCharacterButton, "btn");
    t_ = lib_->FindById(button)->GetEmbeddedTimeline();
    t_->InsertLayer(LayerOf(*lib_, image, {0, 1, 2, 3}, "pic"));
    t_->InsertLayer(LayerOf(*lib_, sound, {0, 2}, "snd"));
    t_->SetCurrentLayer(0);
    t_->SetSelectedFrame(0);
    t_->CreateUndoFile();
    t_->PushUndoSnapshot();
    bar_ = std::make_unique<CButtonTimelineBar>();
    bar_->resize(500, 160);
    bar_->SetTimeline(t_);
    bar_->show();
    QVERIFY(QTest::qWaitForWindowExposed(bar_.get()));
  }

  void cleanup() {
    bar_.reset();
    lib_.reset();
    windows_.reset();
  }

  void cellsAreSeventyPixelsWide() {
    QCOMPARE(wnd().cell_width(), 70);
    QCOMPARE(wnd().FrameFromPoint(QPoint(120 + 70 * 2 + 5, 30)), 2);
    int layer = -1;
    QCOMPARE(wnd().HitTest(Cell(0, 2), &layer, false), int(kHitMainKey));
    QCOMPARE(wnd().HitTest(QPoint(200, 15), &layer, false), int(kHitRuler));
  }

  void actionLayerKeyStaysOnUp() {
    t_->SetSelectedFrame(2);
    wnd().OnCommand(ID_TL_INSERT_ACTION_LAYER);
    CLayer* action = t_->GetLayer(0);
    QCOMPARE(action->GetKind(), static_cast<int32_t>(kActionLayerKind));
    QCOMPARE(action->GetKeyCount(), 1);
    QCOMPARE(action->GetKeyFrameAt(0), 0);
    QCOMPARE(t_->GetCurrentFrame(), 0);
    // No key can be inserted into it, nor dragged along.
    QVERIFY(!wnd().IsCommandEnabled(ID_TL_INSERT_KEYFRAME));
    Send(&wnd(), QEvent::MouseButtonPress, Cell(0, 0), Qt::LeftButton, Qt::LeftButton);
    Send(&wnd(), QEvent::MouseMove, Cell(0, 2), Qt::NoButton, Qt::LeftButton);
    Send(&wnd(), QEvent::MouseButtonRelease, Cell(0, 2), Qt::LeftButton, Qt::NoButton);
    QCOMPARE(action->GetKeyFrameAt(0), 0);
    // A double click on its empty cell does nothing.
    Send(&wnd(), QEvent::MouseButtonDblClick, Cell(0, 3), Qt::LeftButton, Qt::LeftButton);
    QCOMPARE(action->GetKeyCount(), 1);
    QCOMPARE(wnd().CommandText(ID_TL_KEYFRAME_PROPERTIES), QStringLiteral("イベントハンドラの編集"));
  }

  void rulerSelectsOnlyWithinTheKeysAndHasNoMenu() {
    Send(&wnd(), QEvent::MouseButtonPress, QPoint(120 + 70 * 2 + 5, 10), Qt::LeftButton, Qt::LeftButton);
    Send(&wnd(), QEvent::MouseButtonRelease, QPoint(120 + 70 * 2 + 5, 10), Qt::LeftButton, Qt::NoButton);
    QCOMPARE(t_->GetCurrentFrame(), 2);
    QCOMPARE(t_->GetSelectedFrame(), 2);
    Send(&wnd(), QEvent::MouseButtonPress, QPoint(120 + 70 * 4 + 5, 10), Qt::LeftButton, Qt::LeftButton);
    Send(&wnd(), QEvent::MouseButtonRelease, QPoint(120 + 70 * 4 + 5, 10), Qt::LeftButton, Qt::NoButton);
    QCOMPARE(t_->GetSelectedFrame(), 2);
    QVERIFY(wnd().CreateContextMenu(QPoint(200, 10)) == nullptr);
    QVERIFY(!wnd().IsCommandEnabled(ID_TL_ADD_LABEL));
  }

  void toolTipsNameTheStates() {
    struct Case { QPoint p; const char* text; } cases[] = {
        {Cell(0, 0), "UP：通常の状態（アイドル状態）"},
        {Cell(0, 3), "HIT：マウスイベントが発生する領域"},
        {Cell(1, 1), "ROLL OVER：\nロールオーバ時にサウンド再生"},
        {QPoint(120 + 70 * 2 + 5, 10), "DOWN：ボタンを押した状態"},
    };
    for (const Case& c : cases) QCOMPARE(wnd().ToolTipTextAt(c.p), QString::fromUtf8(c.text));
    wnd().resize(700, 160);
    QCOMPARE(wnd().ToolTipTextAt(Cell(0, 5)), QStringLiteral("フレーム(範囲外) 5"));
  }

  // A button has no mascot layer, so an action dragged over its timeline is
  // refused everywhere; however the drag ends, clicks select again and
  // stay selected.
  void aRefusedDropLeavesTheWindowFollowingClicks() {
    QWidget source;
    source.resize(40, 40);
    source.show();
    QVERIFY(QTest::qWaitForWindowExposed(&source));
    QMimeData action;
    action.setData(QString::fromStdString(MakeClipboardMimeType(kCfActions)), QByteArray(4, '\0'));
    const int settle = 2 * (CTimelineDropTarget::kRepeatMs + static_cast<int>(CMovieTimelineWnd::kDragStepMs));
    for (const testing::DragEndingCase& c : testing::kDragEndings) {
      t_->SetCurrentLayer(0);
      testing::ProgramDrag drag(&source, &action);
      drag.set_over_widget(c.ending == testing::DragEnding::kNothingForTheWidget);
      QVERIFY(drag.Press());
      QVERIFY2(!drag.Enter(&wnd(), Cell(0, 1)), c.name);
      QVERIFY2(!drag.Move(&wnd(), Cell(0, 2)), c.name);
      testing::EndWithoutDrop(drag, &wnd(), c.ending);
      Send(&wnd(), QEvent::MouseButtonPress, Cell(1, 3), Qt::LeftButton, Qt::LeftButton);
      Send(&wnd(), QEvent::MouseButtonRelease, Cell(1, 3), Qt::LeftButton, Qt::NoButton);
      QTest::qWait(settle);
      QVERIFY2(t_->GetCurrentLayerIndex() == 1, c.name);
      QVERIFY2(t_->GetSelectedFrame() == 3, c.name);
    }
  }

  // A guide dragged to the ruler and held there scrolls the rows up; the
  // answer is the first visible layer's, so a release without a move drops
  // on the layer that scrolled into view, and a quick release where the
  // first visible layer has a guide already is refused.
  void aGuideHeldOverTheRulerDropsOnTheLayerScrolledTo() {
    QWidget source;
    source.resize(40, 40);
    source.show();
    QVERIFY(QTest::qWaitForWindowExposed(&source));
    // Rows: 0 pic, 1 snd, 2 guided + 3 its guide, 4 to 8 more pictures.
    const int32_t image = t_->GetLayer(0)->GetCharacterId();
    auto guided = LayerOf(*lib_, image, {0}, "guided");
    guided->SetGuide(1);
    t_->InsertLayer(std::move(guided));
    for (const char* name : {"p4", "p5", "p6", "p7", "p8"}) t_->InsertLayer(LayerOf(*lib_, image, {0}, name));
    QCOMPARE(t_->GetLayer(2)->GetName(), std::string("guided"));
    wnd().UpdateScrollRanges(false);
    QVERIFY(wnd().vbar()->maximum() >= 2);
    QMimeData guide;
    guide.setData(QString::fromStdString(MakeClipboardMimeType(kCfMovieGuidLayer)),
                  CMovieTimelineWnd::RowDragPayload(2));
    const QPoint ruler(200, 5);
    for (const bool rest : {false, true}) {
      wnd().vbar()->setValue(2);
      testing::ProgramDrag drag(&source, &guide);
      QVERIFY(drag.Press());
      QElapsedTimer run;
      run.start();
      // The first visible layer has a guide: no drop.
      const bool taken = drag.Enter(&wnd(), ruler);
      if (run.elapsed() < CMovieTimelineWnd::kDragStepMs) QVERIFY(!taken);
      // Past the sound layer to the picture at the top.
      if (rest) QTRY_VERIFY_WITH_TIMEOUT(wnd().first_row() == 0, 30000);
      const bool scrolled = wnd().first_row() == 0;
      QCOMPARE(drag.Taken(), scrolled);
      QCOMPARE(drag.ReleaseOver(&wnd()), scrolled);
      QCOMPARE(t_->GetLayer(0)->HasGuide() != 0, scrolled);
      QCOMPARE(t_->GetLayer(2)->HasGuide() != 0, !scrolled);
    }
  }

  // As on the movie timeline, but the tip stays up for 4 s.
  void toolTipStaysFourSeconds() {
    timeline_test::CheckTipTiming(&wnd(), Cell(0, 0), QStringLiteral("UP：通常の状態（アイドル状態）"), 4000);
  }
};

MORVA_UI_TEST_MAIN(ButtonTimelineWndTest)
#include "button_timeline_wnd_test.moc"
