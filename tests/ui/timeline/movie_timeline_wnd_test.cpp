// The movie timeline window on a small timeline with every kind of row:
// clicks, drags and drops on the real widget, its commands, menus, tool
// tips and the painted rows.
#include <QApplication>
#include <QElapsedTimer>
#include <QFontMetrics>
#include <QImage>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "model/character_library.h"
#include "model/edit_fixtures.h"
#include "model/layer.h"
#include "model/mascot_pose.h"
#include "model/motion_library.h"
#include "model/shape_character.h"
#include "model/timeline.h"
#include "platform/clipboard_formats.h"
#include "platform/cp932.h"
#include "platform/message_records.h"
#include "support/drag_events.h"
#include "support/ui_test_main.h"
#include "ui/panels/shape_library_bar.h"
#include "ui/timeline/movie_timeline_bar.h"
#include "ui/timeline/movie_timeline_wnd.h"
#include "ui/timeline/timeline_drop_target.h"

#include "tool_tip_checks.h"

using namespace morva;
using edit_test::AddStandIn;
using edit_test::Describe;
using edit_test::LayerOf;

namespace {

// Height in pixels of a row. Cell and the painted-row checks rely on it matching the window's own
// layout.
constexpr int kRow = 20;
// The ruler is 20 pixels high, the name column 120 wide and a frame 7 wide, with 3 added to reach
// the middle of the frame. Cell(4, 2) is therefore (137, 110). The default dy hits the middle of
// the row; 15 picks its lower half, which matters to drops that go before or after a row.
QPoint Cell(int row, int frame, int dy = 10) { return QPoint(120 + 7 * frame + 3, 20 + kRow * row + dy); }

// sendEvent delivers the event before it returns, so a test can check the model on the next line.
// The left button appears both as the one that changed and as one now held, as Qt reports a real
// press.
void Press(QWidget* w, QPoint p, Qt::KeyboardModifiers m = {}) {
  QMouseEvent e(QEvent::MouseButtonPress, p, w->mapToGlobal(p), Qt::LeftButton, Qt::LeftButton, m);
  QApplication::sendEvent(w, &e);
}
// No button changes during a move, but the left one is reported as held. That is what makes the
// window see a drag and not a mere hover.
void Move(QWidget* w, QPoint p) {
  QMouseEvent e(QEvent::MouseMove, p, w->mapToGlobal(p), Qt::NoButton, Qt::LeftButton, {});
  QApplication::sendEvent(w, &e);
}
// The left button is the one that changed and is no longer in the held set, which ends the drag.
void Release(QWidget* w, QPoint p) {
  QMouseEvent e(QEvent::MouseButtonRelease, p, w->mapToGlobal(p), Qt::LeftButton, Qt::NoButton, {});
  QApplication::sendEvent(w, &e);
}
void Release(QWidget* w, QPoint p);
// Qt reports the first click of a double click as an ordinary press and release, so these go ahead
// of the double-click event and the cell is already selected when it arrives.
void DoubleClick(QWidget* w, QPoint p) {
  Press(w, p);
  Release(w, p);
  QMouseEvent e(QEvent::MouseButtonDblClick, p, w->mapToGlobal(p), Qt::LeftButton, Qt::LeftButton, {});
  QApplication::sendEvent(w, &e);
}

// The payload is a single number of four bytes: a character id, a layer index, or a row and a
// layer packed together. The refused payloads below include one of three bytes and one of five.
QByteArray U32(uint32_t v) { return CMovieTimelineWnd::RowDragPayload(v); }

// The caller owns the result. The drop target is handed the bare pointer, so the object has to
// live until the last DragOver or Drop that uses it.
std::unique_ptr<QMimeData> Mime(uint32_t format, const QByteArray& bytes) {
  auto m = std::make_unique<QMimeData>();
  m->setData(QString::fromStdString(MakeClipboardMimeType(format)), bytes);
  return m;
}

// Gives the first match, or -1 when there is none. Tests look layers up by name because moves,
// copies and drops shift the indexes.
int LayerNamed(const CTimeline& t, const std::string& name) {
  for (int i = 0; i < t.GetLayerCount(); ++i) {
    if (t.GetLayer(i)->GetName() == name) return i;
  }
  return -1;
}

// The first (main) row of layer i over all layers.
int RowOf(const CTimeline& t, int layer) {
  int row = 0;
  // A layer takes one row for itself and more for a guide or for motion rows. In the fixture the
  // action layer, index 3, starts at row 1 + 2 + 3 = 6.
  for (int i = 0; i < layer; ++i) row += t.GetLayer(i)->GetRowCount();
  return row;
}

// Counts by undoing until nothing is left, so it also takes the timeline back to the snapshot made
// in init. Checks on the edited state must come before the call, and checks on the restored state
// after it.
int UndoSteps(CTimeline& t) {
  int n = 0;
  while (t.Undo() != 0) ++n;
  return n;
}

}  // namespace

// Every test starts from the same small timeline, built by init and taken down by cleanup. Input
// goes to the real window as events, commands, messages or drop target calls, and the outcome is
// read from the model. Undo steps, the modified count and the fakes' message list then tell
// whether an action counted as one edit, several or none.
class MovieTimelineWndTest : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<edit_test::FakeWindows> windows_;
  std::unique_ptr<edit_test::FakeServices> services_;
  std::unique_ptr<CCharacterLibrary> lib_;
  std::unique_ptr<CMotionLibrary> motions_;
  std::unique_ptr<CTimeline> t_;
  std::unique_ptr<CMovieTimelineBar> bar_;
  int32_t image_ = 0, mascot_ = 0, sound_ = 0;
  // Raised by the callback given to the window in init. Tests compare it before and after an
  // action, or set it to 0 first, to tell an edit from a mere selection.
  int modified_ = 0;
  // One clipboard object serves the whole run, while the scope that puts it in place is made anew
  // for each test. It is declared ahead of the scope, so it is destroyed after it.
  MemoryClipboard clipboard_;
  std::unique_ptr<ScopedClipboard> clip_scope_;

  CMovieTimelineWnd& wnd() { return *bar_->window(); }
  CTimeline& t() { return *t_; }

 private slots:
  // QtTest runs this once, before the first init, whereas init runs again for each test.
  void initTestCase() { InitClipboardFormatSuffix(); }

  // Rows: 0 pic (keys 0 5 10), 1 guided (keys 0 20) + 2 its guide,
  // 3 mascot (keys 0 30) + 4, 5 its motion rows, 6 action, 7 sound (keys 0 8, 8 stops).
  void init() {
    windows_ = std::make_unique<edit_test::FakeWindows>();
    services_ = std::make_unique<edit_test::FakeServices>();
    clip_scope_ = std::make_unique<ScopedClipboard>(&clipboard_);
    lib_ = std::make_unique<CCharacterLibrary>();
    motions_ = std::make_unique<CMotionLibrary>();
    // The fake keeps a bare pointer. cleanup drops the fake but leaves motions_ alone, and the
    // next init replaces the library after that, so no live fake points at a deleted one.
    windows_->library = motions_.get();
    image_ = AddStandIn(*lib_, kCharacterImage, "pic");
    mascot_ = AddStandIn(*lib_, kCharacterMascot, "mas");
    sound_ = AddStandIn(*lib_, kCharacterSound, "snd");
    // This is the single entry of the motion library, so the action drags below, whose payload is
    // 0, have a pose to refer to.
    auto pose = std::make_unique<CMascotPose>();
    pose->SetName("wave");
    motions_->Add(std::move(pose));
    t_ = std::make_unique<CTimeline>();
    t_->SetLibrary(lib_.get());
    t_->SetOwnerKind(CTimeline::kOwnerScene);
    t_->InsertLayer(LayerOf(*lib_, image_, {0, 5, 10}, "pic"));
    auto guided = LayerOf(*lib_, image_, {0, 20}, "guided");
    // The guide gives this layer a second row, which pushes the mascot from row 2 down to row 3.
    guided->SetGuide(1);
    t_->InsertLayer(std::move(guided));
    auto mas = LayerOf(*lib_, mascot_, {0, 30}, "mas");
    CMascotPose p;
    p.SetName("a");
    // Both end frames belong to the range: row a covers frames 2 to 6 and row b frames 8 to 12.
    // The same pose object is renamed between the two calls, and the rows still read back as a and
    // b, so each keeps the name it had when it was inserted.
    mas->GetMotionRows().InsertLayer(p, 2, 6, 0, 0);
    p.SetName("b");
    mas->GetMotionRows().InsertLayer(p, 8, 12, 0, 1);
    t_->InsertLayer(std::move(mas));
    t_->InsertLayer(LayerOf(*lib_, CCharacterLibrary::kActionLayerId, {0}, "act"));
    auto snd = LayerOf(*lib_, sound_, {0, 8}, "snd");
    // Turns the second key of the sound layer into one that stops the sound.
    snd->GetKeySoundInfo(8)->stop = 1;
    t_->InsertLayer(std::move(snd));
    t_->AddLabel("start", 2);
    t_->SetCurrentLayer(0);
    t_->SetSelectedFrame(0);
    // The first snapshot is taken after the timeline is complete. Building the fixture therefore
    // does not count as an undo step, and undoing everything in a test leads back to exactly this
    // state.
    t_->CreateUndoFile();
    t_->PushUndoSnapshot();
    bar_ = std::make_unique<CMovieTimelineBar>();
    bar_->resize(640, 260);
    bar_->SetTimeline(t_.get());
    // The count is cleared after the timeline has been set and before the callback is connected,
    // so it starts at 0 for the test.
    modified_ = 0;
    wnd().SetModifiedCallback([this] { ++modified_; });
    // Answers yes to each question at once, so a command that asks for confirmation does not stop
    // the test at a dialog.
    wnd().SetConfirm([](const QString&) { return true; });
    bar_->show();
    QVERIFY(QTest::qWaitForWindowExposed(bar_.get()));
    // Cleared last, because setting up and showing the window may already have notified the fake.
    // What the tests find here is then their own doing.
    windows_->changed = 0;
  }

  // The order follows who uses whom. The bar works on the timeline and goes first, the timeline
  // holds a bare pointer to the character library and goes before it, and the fakes go last so
  // that they are still there while the others are destroyed.
  void cleanup() {
    bar_.reset();
    t_.reset();
    lib_.reset();
    clip_scope_.reset();
    services_.reset();
    windows_.reset();
  }

  void hitCodesFollowTheRows() {
    // The layer column holds a layer index, not a row: rows 3 to 5 all belong to layer 2. Places
    // on no layer, such as the ruler or the area below the rows, give -1.
    struct Case { const char* name; QPoint p; int code; int layer; } cases[] = {
        {"ruler name column", QPoint(50, 5), kHitRulerName, -1},
        {"ruler", QPoint(120 + 7 * 4 + 3, 5), kHitRuler, -1},
        {"label lower half", QPoint(120 + 7 * 2 + 3, 15), kHitRulerLabel, -1},
        {"main name", Cell(0, 0) - QPoint(100, 0), kHitMainName, 0},
        {"key", Cell(0, 5), kHitMainKey, 0},
        {"between keys", Cell(0, 3), kHitMainBetween, 0},
        {"after keys", Cell(0, 40), kHitMainOutside, 0},
        {"guide name", QPoint(60, Cell(2, 0).y()), kHitGuideName, 1},
        {"guide end", Cell(2, 20), kHitGuideEnd, 1},
        {"guide inside", Cell(2, 10), kHitGuideInside, 1},
        {"motion start", Cell(4, 2), kHitMotionStart, 2},
        {"motion inside", Cell(4, 4), kHitMotionInside, 2},
        {"motion end", Cell(5, 12), kHitMotionEnd, 2},
        {"motion outside", Cell(5, 20), kHitMotionOutside, 2},
        {"below the rows", Cell(9, 3), kHitBelowRows, -1},
    };
    for (const Case& c : cases) {
      // Starts at a value that no case expects, so a HitTest that left the output untouched would
      // fail even where -1 is the right answer.
      int layer = -9;
      QCOMPARE(wnd().HitTest(c.p, &layer, false), c.code);
      QVERIFY2(layer == c.layer, c.name);
    }
    // The frame under the pointer truncates toward zero and never goes below -1.
    QCOMPARE(wnd().FrameFromPoint(QPoint(114, 30)), 0);
    // 126 is the last pixel of frame 0, since 6 / 7 is 0. In the line above, 114 gives -6 / 7,
    // which also truncates to 0, while x = 0 below gives -120 / 7 = -17 and is held at -1.
    QCOMPARE(wnd().FrameFromPoint(QPoint(126, 30)), 0);
    QCOMPARE(wnd().FrameFromPoint(QPoint(0, 30)), -1);
  }

  void clickSelectsLayerRowAndMovesTheStage() {
    Press(&wnd(), Cell(4, 4));
    Release(&wnd(), Cell(4, 4));
    QCOMPARE(t().GetCurrentLayerIndex(), 2);
    // Row 4 of the window is the first motion row of layer 2. The layer counts its motion rows
    // from 0 and has special codes for its main and guide rows.
    QCOMPARE(t().GetLayer(2)->GetSelectedRow(), 0);
    QCOMPARE(t().GetCurrentFrame(), 4);
    QCOMPARE(t().GetSelectedFrame(), 4);
    QVERIFY(windows_->changed > 0);
    // The ruler beyond the last frame selects without moving the stage.
    Press(&wnd(), QPoint(120 + 7 * 40 + 3, 5));
    Release(&wnd(), QPoint(120 + 7 * 40 + 3, 5));
    // The last frame is 30, from the mascot layer's last key. Frame 40 lies beyond it, so the
    // selection goes there while the current frame stays at 4.
    QCOMPARE(t().GetSelectedFrame(), 40);
    QCOMPARE(t().GetCurrentFrame(), 4);
    // Selecting is not an edit, so neither click may leave anything to undo.
    QCOMPARE(UndoSteps(t()), 0);
  }

  void draggingAKeyIsOneUndoStep() {
    Press(&wnd(), Cell(0, 5));
    // The key moves on each of these steps, yet the whole drag has to undo as one.
    for (int f = 6; f <= 8; ++f) Move(&wnd(), Cell(0, f));
    Release(&wnd(), Cell(0, 8));
    // The compared piece runs on into the next layer's name, so an extra key after 10 would show
    // as a difference too.
    QCOMPARE(Describe(t()).substr(0, 12), std::string("pic:0,8,10|g"));
    QCOMPARE(t().GetSelectedFrame(), 8);
    QVERIFY(modified_ > 0);
    // The count also undoes the drag, which is why the next line finds the key back at 5.
    QCOMPARE(UndoSteps(t()), 1);
    QCOMPARE(Describe(t()).substr(0, 12), std::string("pic:0,5,10|g"));
  }

  void aKeyStopsBeforeItsNeighbour() {
    Press(&wnd(), Cell(0, 5));
    Move(&wnd(), Cell(0, 14));
    Release(&wnd(), Cell(0, 14));
    // The next key is at 10, so with the pointer at 14 the dragged key stops at 9. The selection
    // follows the key and not the pointer.
    QCOMPARE(t().GetLayer(0)->GetKeyFrameAt(1), 9);
    QCOMPARE(t().GetSelectedFrame(), 9);
  }

  void aClickWithoutMovingLeavesNoUndoStep() {
    Press(&wnd(), Cell(0, 5));
    // The press lands on a key and so could begin a drag, but a move within the same frame must
    // not record a step.
    Move(&wnd(), Cell(0, 5));
    Release(&wnd(), Cell(0, 5));
    QCOMPARE(UndoSteps(t()), 0);
  }

  void draggingTheLayerBodyShiftsItsKeys() {
    // Frame 3 lies between two keys, so the press takes hold of the whole layer. Moving to frame 7
    // adds 4 to every key: 0, 5, 10 become 4, 9, 14.
    Press(&wnd(), Cell(0, 3));
    Move(&wnd(), Cell(0, 7));
    Release(&wnd(), Cell(0, 7));
    QCOMPARE(Describe(t()).substr(0, 11), std::string("pic:4,9,14|"));
    QCOMPARE(UndoSteps(t()), 1);
  }

  void draggingAMotionRowMovesItsRange() {
    // A press inside the range moves both ends together: from frame 4 to 7 is 3, so 2 to 6 becomes
    // 5 to 9 and the length stays the same.
    Press(&wnd(), Cell(4, 4));
    Move(&wnd(), Cell(4, 7));
    Release(&wnd(), Cell(4, 7));
    int32_t s = 0, e = 0;
    t().GetLayer(2)->GetMotionRows().GetLayerRange(0, s, e);
    QCOMPARE(s, 5);
    QCOMPARE(e, 9);
    QCOMPARE(UndoSteps(t()), 1);
  }

  void draggingALabelMovesItInPlace() {
    // Added straight to the model without a snapshot, so it does not count as an undo step of its
    // own. Labels are listed by frame, which puts it at index 1 for now.
    t().AddLabel("later", 9);
    Press(&wnd(), QPoint(120 + 7 * 2 + 3, 15));
    Move(&wnd(), QPoint(120 + 7 * 9 + 3, 15));   // occupied: waits
    QCOMPARE(t().GetLabelFrame(0), 2u);
    Move(&wnd(), QPoint(120 + 7 * 12 + 3, 15));  // passes the other label
    Release(&wnd(), QPoint(120 + 7 * 12 + 3, 15));
    // The dragged label has passed the other one, so the two have changed places in the list: 9
    // comes first and 12 second.
    QCOMPARE(t().GetLabelName(0), std::string("later"));
    QCOMPARE(t().GetLabelName(1), std::string("start"));
    QCOMPARE(t().GetLabelFrame(1), 12u);
    QCOMPARE(UndoSteps(t()), 1);
  }

  void dragsOffTheEdgeScrollAtAPace() {
    // A narrow window: about twenty frames show.
    bar_->resize(300, 260);
    // Brings the ranges in line with the narrower window before the drag depends on them.
    wnd().UpdateScrollRanges(false);
    struct Case {
      const char* name;
      QPoint press;
      int rest_ms;
    };
    const Case cases[] = {
        {"a key", Cell(0, 10), CMovieTimelineWnd::kFrameScrollPauseMs},
        {"the ruler", QPoint(120 + 7 * 4 + 3, 5), CMovieTimelineWnd::kFrameScrollPauseMs},
    };
    for (const Case& c : cases) {
      // Each case starts from the left end, so that a first frame above 0 can come from its own
      // drag alone.
      wnd().hbar()->setValue(0);
      Press(&wnd(), c.press);
      // Over the vertical bar: past the last frame shown.
      const QPoint edge(wnd().width() - 2, c.press.y());
      QElapsedTimer since_scroll;
      // Started before the move that scrolls, so the time measured is at least as long as the rest
      // itself. The check below is thus skipped a little too early rather than made too late.
      since_scroll.start();
      Move(&wnd(), edge);
      const int first = wnd().first_frame();
      QVERIFY2(first > 0, c.name);
      // Held still at the edge the drag rests before it scrolls again. The
      // rest is the window's own wall-clock time: where a busy machine took
      // the processor away for longer than that, the rest is over and the
      // moves may scroll, so only a quick run can tell.
      Move(&wnd(), edge);
      Move(&wnd(), edge);
      const int held = wnd().first_frame();
      if (since_scroll.elapsed() < c.rest_ms) QVERIFY2(held == first, c.name);
      // After the rest the last move held runs, and scrolls once more (the
      // generous bound only ends a drag that never does).
      QTRY_VERIFY2_WITH_TIMEOUT(wnd().first_frame() > first, c.name, 30000);
      // Ends the drag; with the button still held, the next case would begin in the middle of this
      // one.
      Release(&wnd(), edge);
    }
  }

  void wheelAndPageScroll() {
    wnd().resize(400, 100);
    wnd().UpdateScrollRanges(false);
    // The ruler and the horizontal bar take their share of the 100 pixels, and the bar is taken to
    // be as thick as the vertical one. A bar of 20 pixels would leave 60, which is three whole
    // rows.
    QCOMPARE(wnd().vbar()->pageStep(), (100 - wnd().vbar()->width() - 20) / 20);
    QWheelEvent down(QPointF(200, 50), wnd().mapToGlobal(QPointF(200, 50)), QPoint(), QPoint(0, -120), Qt::NoButton,
                     Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&wnd(), &down);
    QCOMPARE(wnd().first_row(), 1);
    // The selected row is scrolled into view.
    t().SelectRow(7);
    wnd().ScrollToCurrentLayer(false);
    // Row 7 is visible when it comes before the first row plus the page, since the last whole row
    // shown is one less than that sum.
    QVERIFY(wnd().first_row() + wnd().vbar()->pageStep() > 7);
  }

  void dropsOfEachPayloadKind() {
    CTimelineDropTarget& target = *wnd().drop_target();
    const int layers = t().GetLayerCount();
    // A character from the library becomes a layer at the current layer's place.
    t().SetCurrentLayer(1);
    auto character = Mime(kCfCharactors, U32(static_cast<uint32_t>(image_)));
    // The effect tells the kinds apart: a character from the library is linked, while an action or
    // a shape is copied.
    QCOMPARE(target.DragOver(character.get(), Cell(0, 3), true, false), kDropEffectLink);
    QVERIFY(target.Drop(character.get(), Cell(0, 3)));
    QCOMPARE(t().GetLayerCount(), layers + 1);
    // The new layer takes index 1 and pushes the guided layer to 2 and the mascot to 3, which is
    // why the next step makes layer 3 current.
    QCOMPARE(t().GetLayer(1)->GetCharacterId(), image_);
    // An action lands on the mascot layer as a motion row.
    t().SetCurrentLayer(3);
    t().GetLayer(3)->SetSelectedRow(CLayer::kMainRow);
    auto action = Mime(kCfActions, U32(0));
    // With the extra layer above it, the mascot's main row is now row 4 of the window: one row
    // each for the picture and the new layer, and two for the guided one.
    QCOMPARE(target.DragOver(action.get(), Cell(4, 3), true, false), kDropEffectCopy);
    QVERIFY(target.Drop(action.get(), Cell(4, 3, 5)));
    QCOMPARE(t().GetLayer(3)->GetMotionRows().GetLayerCount(), 3);
    // A shape becomes a new character and a layer.
    ShapeDragData shape;
    shape.code = 0x41;
    const auto bytes = shape.ToBytes();
    auto shapes = Mime(kCfFontShapeLibrary, QByteArray(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    const int characters = lib_->GetCount();
    QCOMPARE(target.DragOver(shapes.get(), Cell(0, 3), true, false), kDropEffectCopy);
    QVERIFY(target.Drop(shapes.get(), Cell(0, 3)));
    QCOMPARE(lib_->GetCount(), characters + 1);
    // A new character is appended, so it is found at the index that equalled the old count.
    QCOMPARE(lib_->GetTypeAt(characters), static_cast<int32_t>(kCharacterShape));
    QCOMPARE(t().GetLayerCount(), layers + 2);
    QCOMPARE(UndoSteps(t()), 3);
  }

  void refusedPayloadsChangeNothing() {
    CTimelineDropTarget& target = *wnd().drop_target();
    const std::string before = Describe(t());
    // The payloads fail in different ways: too few or too many bytes, a character id or layer
    // index that does not exist, or no timeline format in the data at all.
    struct Case { const char* name; std::unique_ptr<QMimeData> mime; } cases[] = {
        {"short id", Mime(kCfCharactors, QByteArray(3, '\1'))},
        {"long layer record", Mime(kCfMovieMainLayer, QByteArray(5, '\0'))},
        {"short shape", Mime(kCfFontShapeLibrary, QByteArray(83, '\0'))},
        {"unknown character", Mime(kCfCharactors, U32(999))},
        {"layer out of range", Mime(kCfMovieMainLayer, U32(77))},
        {"text", std::make_unique<QMimeData>()},
    };
    // The text can't be given in the table itself, so it is filled in here by index. A row added
    // above the text case would shift that index.
    cases[5].mime->setText(QStringLiteral("hello"));
    for (auto& c : cases) {
      target.DragOver(c.mime.get(), Cell(0, 3), true, false);
      // The drop is tried whatever DragOver answered, so the payload has to be refused at the drop
      // as well as during the hover.
      target.Drop(c.mime.get(), Cell(0, 3));
      QVERIFY2(Describe(t()) == before, c.name);
    }
    QCOMPARE(UndoSteps(t()), 0);
  }

  void rowDragsMoveCopyAndRefuse() {
    CTimelineDropTarget& target = *wnd().drop_target();
    // Without Control a layer moves, with it it is copied under a new name.
    auto main = Mime(kCfMovieMainLayer, U32(0));
    QCOMPARE(target.DragOver(main.get(), Cell(7, 3), false, false), kDropEffectMove);
    QVERIFY(target.Drop(main.get(), Cell(7, 3)));
    // The drop is on the sound layer, the last of five. Taking the picture out moves the others up
    // by one, and it ends at index 4.
    QCOMPARE(t().GetLayer(4)->GetName(), std::string("pic"));
    QCOMPARE(t().GetCurrentLayerIndex(), 4);
    // The payload still says layer 0, but after the move that is the guided layer. It is this
    // layer that gets copied.
    QCOMPARE(target.DragOver(main.get(), Cell(0, 3), false, true), kDropEffectCopy);
    QVERIFY(target.Drop(main.get(), Cell(0, 3)));
    QCOMPARE(t().GetLayerCount(), 6);
    QVERIFY(t().GetLayer(0)->GetName() != t().GetLayer(1)->GetName());
    // A guide cannot go to a layer with one, nor to sound or action layers.
    const int guided = LayerNamed(t(), "guided");
    auto guide = Mime(kCfMovieGuidLayer, U32(static_cast<uint32_t>(guided)));
    QCOMPARE(target.DragOver(guide.get(), Cell(RowOf(t(), guided), 3), false, false), kDropEffectNone);
    QCOMPARE(target.DragOver(guide.get(), Cell(RowOf(t(), LayerNamed(t(), "snd")), 3), false, false), kDropEffectNone);
    // The picture layer has no guide yet, so it can take this one. The guide is moved and not
    // copied, which is why the source is checked to have lost it.
    QCOMPARE(target.DragOver(guide.get(), Cell(RowOf(t(), LayerNamed(t(), "pic")), 3), false, false), kDropEffectMove);
    QVERIFY(target.Drop(guide.get(), Cell(RowOf(t(), LayerNamed(t(), "pic")), 3)));
    QVERIFY(!t().GetLayer(LayerNamed(t(), "guided"))->HasGuide());
    QVERIFY(t().GetLayer(LayerNamed(t(), "pic"))->HasGuide());
    // A motion row only onto a mascot layer.
    const int mas = LayerNamed(t(), "mas");
    // The upper 16 bits hold the motion row and the lower 16 the layer index. Row 1 of layer 2
    // would be 0x10002.
    auto motion = Mime(kCfMovieMotionLayer, U32((1u << 16) | static_cast<uint32_t>(mas)));
    QCOMPARE(target.DragOver(motion.get(), Cell(RowOf(t(), LayerNamed(t(), "act")), 3), false, false), kDropEffectNone);
    QCOMPARE(target.DragOver(motion.get(), Cell(RowOf(t(), mas), 3), false, true), kDropEffectCopy);
    QVERIFY(target.Drop(motion.get(), Cell(RowOf(t(), mas), 3)));
    QCOMPARE(t().GetLayer(mas)->GetMotionRows().GetLayerCount(), 3);
    // A layer move, a layer copy, a guide move and a motion row copy make four steps. The refused
    // hovers in between add none.
    QCOMPARE(UndoSteps(t()), 4);
  }

  void motionRowDropOnLowerHalfGoesAfter() {
    CTimelineDropTarget& target = *wnd().drop_target();
    auto motion = Mime(kCfMovieMotionLayer, U32((0u << 16) | 2));
    QCOMPARE(target.DragOver(motion.get(), Cell(5, 3), false, false), kDropEffectMove);
    // Row 5 of the window is motion row b. With dy at 15 the pointer is in its lower half, so row
    // a is placed after it and the two swap.
    QVERIFY(target.Drop(motion.get(), Cell(5, 3, 15)));
    const CLayeredMotion& rows = t().GetLayer(2)->GetMotionRows();
    QCOMPARE(rows.GetLayerName(0), std::string("b"));
    QCOMPARE(rows.GetLayerName(1), std::string("a"));
  }

  void commandsChangeTheModelAndUndoRestores() {
    struct Case {
      const char* name;
      int layer;
      int32_t row;
      int32_t frame;
      uint32_t command;
      std::function<bool(CTimeline&)> after;
    } cases[] = {
        {"insert keyframe", 0, CLayer::kMainRow, 3, ID_TL_INSERT_KEYFRAME,
         [](CTimeline& t) { return t.GetLayer(0)->IsKeyFrame(3); }},
        {"delete keyframe", 0, CLayer::kMainRow, 5, ID_TL_DELETE_KEYFRAME,
         [](CTimeline& t) { return t.GetLayer(0)->GetKeyCount() == 2; }},
        {"delete layer", 0, CLayer::kMainRow, 0, ID_TL_DELETE, [](CTimeline& t) { return t.GetLayerCount() == 4; }},
        {"delete guide", 1, CLayer::kGuideRow, 0, ID_TL_DELETE, [](CTimeline& t) { return !t.GetLayer(1)->HasGuide(); }},
        {"delete motion row", 2, 1, 0, ID_TL_DELETE,
         [](CTimeline& t) { return t.GetLayer(2)->GetMotionRows().GetLayerCount() == 1; }},
        {"insert guide", 0, CLayer::kMainRow, 0, ID_TL_INSERT_GUIDE, [](CTimeline& t) { return t.GetLayer(0)->HasGuide() != 0; }},
        {"hide", 0, CLayer::kMainRow, 0, ID_TL_SHOW_HIDE, [](CTimeline& t) { return !t.GetLayer(0)->IsVisible(); }},
        {"lock", 0, CLayer::kMainRow, 0, ID_TL_EDIT_LOCK, [](CTimeline& t) { return t.GetLayer(0)->IsLocked() != 0; }},
        {"action layer", 2, CLayer::kMainRow, 4, ID_TL_INSERT_ACTION_LAYER,
         [](CTimeline& t) { return t.GetLayerCount() == 6 && t.GetLayer(2)->GetKind() == kActionLayerKind &&
                                   t.GetLayer(2)->IsKeyFrame(4); }},
    };
    for (const Case& c : cases) {
      // The cases share one test function, so QtTest does not renew the fixture between them.
      // Doing it by hand gives each case the original timeline, an empty undo history and a
      // modified count of 0.
      cleanup();
      init();
      t().SetCurrentLayer(c.layer);
      t().GetLayer(c.layer)->SetSelectedRow(c.row);
      t().SetSelectedFrame(c.frame);
      const std::string before = Describe(t());
      QVERIFY2(wnd().IsCommandEnabled(c.command), c.name);
      wnd().OnCommand(c.command);
      QVERIFY2(c.after(t()), c.name);
      QVERIFY2(modified_ > 0, c.name);
      // Counting the steps also undoes the command, so this has to come before the comparison with
      // the text taken at the start.
      QVERIFY2(UndoSteps(t()) == 1, c.name);
      QVERIFY2(Describe(t()) == before, c.name);
    }
  }

  void enablingRules() {
    // The limits come from the fixture: the picture's last key is at 10, so 11 is past the keys,
    // and the timeline's last frame is 30, so 31 can't take a label. The action layer has a single
    // key, and the last row expects nothing on the clipboard that could be pasted.
    struct Case { const char* name; int layer; int32_t row; int32_t frame; uint32_t command; bool enabled; } cases[] = {
        {"one key cannot go", 3, CLayer::kMainRow, 0, ID_TL_DELETE_KEYFRAME, false},
        {"no guide on sound", 4, CLayer::kMainRow, 0, ID_TL_INSERT_GUIDE, false},
        {"no guide on action", 3, CLayer::kMainRow, 0, ID_TL_INSERT_GUIDE, false},
        {"second guide", 1, CLayer::kMainRow, 0, ID_TL_INSERT_GUIDE, false},
        {"pose rows on mascots", 2, CLayer::kMainRow, 0, ID_TL_NEW_POSE_ROW, true},
        {"no pose rows on images", 0, CLayer::kMainRow, 0, ID_TL_NEW_POSE_ROW, false},
        {"no hiding action layers", 3, CLayer::kMainRow, 0, ID_TL_SHOW_HIDE, false},
        {"hiding from the guide row", 1, CLayer::kGuideRow, 0, ID_TL_SHOW_HIDE, false},
        {"copy frame inside the keys", 0, CLayer::kMainRow, 7, ID_TL_COPY_FRAME, true},
        {"copy frame after the keys", 0, CLayer::kMainRow, 11, ID_TL_COPY_FRAME, false},
        {"label within the frames", 0, CLayer::kMainRow, 30, ID_TL_ADD_LABEL, true},
        {"no label beyond them", 0, CLayer::kMainRow, 31, ID_TL_ADD_LABEL, false},
        {"delete label where one is", 0, CLayer::kMainRow, 2, ID_TL_DELETE_LABEL, true},
        {"no switching action layers", 3, CLayer::kMainRow, 0, ID_TL_SWITCH_CHARACTER, false},
        {"nothing to paste", 0, CLayer::kMainRow, 0, ID_TL_PASTE, false},
    };
    for (const Case& c : cases) {
      t().SetCurrentLayer(c.layer);
      // A layer remembers its own selected row, so the row is set for every case and not left over
      // from an earlier one on the same layer.
      t().GetLayer(c.layer)->SetSelectedRow(c.row);
      t().SetSelectedFrame(c.frame);
      QVERIFY2(wnd().IsCommandEnabled(c.command) == c.enabled, c.name);
    }
    t().SetCurrentLayer(0);
    t().GetLayer(0)->SetSelectedRow(CLayer::kMainRow);
    // The text of the show/hide command depends on the layer's state, so a hidden layer is offered
    // the way back.
    t().GetLayer(0)->SetVisible(0);
    QCOMPARE(wnd().CommandText(ID_TL_SHOW_HIDE), QStringLiteral("非表示の解除"));
    t().SetCurrentLayer(3);
    QCOMPARE(wnd().CommandText(ID_TL_KEYFRAME_PROPERTIES), QStringLiteral("フレームアクションの編集"));
  }

  void copyAndPasteLayerFrameAndMotionRow() {
    // A layer: pasted as a copy with a new name.
    t().SetCurrentLayer(0);
    wnd().OnCommand(ID_TL_COPY);
    QVERIFY(wnd().IsCommandEnabled(ID_TL_PASTE));
    wnd().OnCommand(ID_TL_PASTE);
    // The paste adds a layer ahead of the mascot, which moves from index 2 to 3. The motion row
    // part below relies on that.
    QCOMPARE(t().GetLayerCount(), 6);
    // A frame: pasted onto another frame as a keyframe.
    t().SetCurrentLayer(0);
    t().GetLayer(0)->SetSelectedRow(CLayer::kMainRow);
    t().SetSelectedFrame(5);
    wnd().OnCommand(ID_TL_COPY_FRAME);
    // Frame 7 lies between the keys at 5 and 10 and is no key yet, so finding one there afterwards
    // proves the paste.
    t().SetSelectedFrame(7);
    QVERIFY(wnd().IsCommandEnabled(ID_TL_PASTE_FRAME));
    wnd().OnCommand(ID_TL_PASTE_FRAME);
    QVERIFY(t().GetLayer(0)->IsKeyFrame(7));
    // A motion row keeps its range.
    t().SetCurrentLayer(3);
    // Row 1 is motion row b, with frames 8 to 12. Row a has other frames, so the range read back
    // tells which row was copied.
    t().GetLayer(3)->SetSelectedRow(1);
    wnd().OnCommand(ID_TL_COPY);
    wnd().OnCommand(ID_TL_PASTE);
    const CLayeredMotion& rows = t().GetLayer(3)->GetMotionRows();
    QCOMPARE(rows.GetLayerCount(), 3);
    int32_t s = 0, e = 0;
    rows.GetLayerRange(1, s, e);
    QCOMPARE(s, 8);
    QCOMPARE(e, 12);
    // The three pastes are the steps. Copying leaves the timeline as it is and adds none.
    QCOMPARE(UndoSteps(t()), 3);
  }

  void labelsAddMoveAndRefuse() {
    // The label dialog answers from a script.
    std::vector<std::pair<int, std::string>> answers;
    int shown = 0;
    int largestSeen = 0;
    // Each call takes the next prepared answer. When the answers run out it returns false, as a
    // cancelled dialog would, so a command that keeps asking comes to an end.
    wnd().SetLabelDialogRunner([&](int& frame, std::string& name, int largest, bool) -> bool {
      if (shown >= static_cast<int>(answers.size())) return false;
      largestSeen = largest;
      frame = answers[static_cast<size_t>(shown)].first;
      name = answers[static_cast<size_t>(shown)].second;
      ++shown;
      return true;
    });
    t().SetSelectedFrame(6);
    answers = {{6, "mid"}};
    wnd().OnCommand(ID_TL_ADD_LABEL);
    QCOMPARE(t().GetLabelCount(), 2);
    QCOMPARE(t().GetLabelName(1), std::string("mid"));
    // The dialog is told the last valid frame, which is one less than the frame count, here 30.
    QCOMPARE(largestSeen, t().GetFrameCount() - 1);
    // Confirmed as it is, the label is no change.
    modified_ = 0;
    answers = {{6, "mid"}};
    // Starts the script again from its first answer; the count also tells how often the dialog was
    // shown in this part.
    shown = 0;
    wnd().OnCommand(ID_TL_ADD_LABEL);
    QCOMPARE(shown, 1);
    QCOMPARE(modified_, 0);
    // Editing it onto the frame of another label is refused, then moved.
    shown = 0;
    answers = {{2, "mid"}, {9, "mid"}};
    // A label already stands at the selected frame 6, so the command edits it. Frame 2 belongs to
    // the label start: the first answer brings a message and a second dialog, whose frame 9 is
    // free.
    wnd().OnCommand(ID_TL_ADD_LABEL);
    QCOMPARE(shown, 2);
    QCOMPARE(services_->messages.size(), size_t{1});
    QCOMPARE(t().GetLabelFrame(1), 9u);
    t().SetSelectedFrame(9);
    wnd().OnCommand(ID_TL_DELETE_LABEL);
    QCOMPARE(t().GetLabelCount(), 1);
    // Adding, moving and deleting make three steps. Confirming the unchanged label and the refused
    // answer are not among them.
    QCOMPARE(UndoSteps(t()), 3);
  }

  void renameInPlaceCleansAndRefusesDuplicates() {
    t().SetCurrentLayer(0);
    const std::string dup = "guided";
    // The upper half of the number is the code of the main row and the lower half the layer index,
    // here 0. The name goes by address, which works because Send returns the answer before the
    // string goes out of scope: 0 for refused, 1 for accepted.
    QCOMPARE(MessageCore::Instance().Send(wnd().handle(), UWM_INPLACE_EDIT_COMMIT, (static_cast<uint32_t>(0xFFFE) << 16) | 0,
                                          reinterpret_cast<LPARAM>(&dup)),
             LRESULT{0});
    QCOMPARE(services_->messages.size(), size_t{1});
    const std::string typed = " a/b.c ";
    QCOMPARE(MessageCore::Instance().Send(wnd().handle(), UWM_INPLACE_EDIT_COMMIT, (static_cast<uint32_t>(0xFFFE) << 16) | 0,
                                          reinterpret_cast<LPARAM>(&typed)),
             LRESULT{1});
    // The spaces at both ends are cut off, and the slash and the dot become underscores.
    QCOMPARE(t().GetLayer(0)->GetName(), std::string("a_b_c"));
    // Typed back to the name it has, it is no change.
    const int modified = modified_;
    const std::string same = "a_b_c ";
    QCOMPARE(MessageCore::Instance().Send(wnd().handle(), UWM_INPLACE_EDIT_COMMIT,
                                          (static_cast<uint32_t>(0xFFFE) << 16) | 0, reinterpret_cast<LPARAM>(&same)),
             LRESULT{1});
    QCOMPARE(modified_, modified);
    RECT place;
    std::string text;
    // The query fills in the rectangle and the text for the edit box and returns the item number
    // that the commit expects back. A top of 20 is the first row, just under the ruler.
    const LRESULT item = MessageCore::Instance().Send(wnd().handle(), UWM_INPLACE_EDIT_QUERY,
                                                      reinterpret_cast<WPARAM>(&place), reinterpret_cast<LPARAM>(&text));
    QCOMPARE(text, std::string("a_b_c"));
    QCOMPARE(place.left, 27);
    QCOMPARE(place.top, 20);
    QCOMPARE(static_cast<uint32_t>(item), (static_cast<uint32_t>(0xFFFE) << 16) | 0u);
  }

  void contextMenusByPlace() {
    struct Case { const char* name; QPoint p; QStringList first; } cases[] = {
        {"ruler", QPoint(160, 5), {QStringLiteral("フレームラベルの追加"), QStringLiteral("フレームラベルの削除")}},
        {"frame", Cell(0, 3), {QStringLiteral("フレームのコピー(&C)"), QStringLiteral("フレームの貼り付け(&P)"), QStringLiteral("キーフレームの挿入")}},
        {"below", Cell(9, 3), {QStringLiteral("貼り付け(&P)"), QStringLiteral("アクションレイヤーの挿入(&A)")}},
        {"guide", Cell(2, 3), {QStringLiteral("コピー(&C)"), QStringLiteral("貼り付け(&P)"), QStringLiteral("モーションガイドの削除")}},
    };
    for (const Case& c : cases) {
      std::unique_ptr<QMenu> menu = wnd().CreateContextMenu(c.p);
      QVERIFY2(menu != nullptr, c.name);
      QStringList texts;
      QStringList without_status_text;
      for (QAction* a : menu->actions()) {
        if (a->isSeparator()) continue;
        texts << a->text();
        // An entry with a submenu is replaced by the items inside it, because those are what a
        // user picks and what needs a status text.
        const QList<QAction*> items = a->menu() != nullptr ? a->menu()->actions() : QList<QAction*>{a};
        for (QAction* item : items) {
          if (!item->isSeparator() && item->statusTip().isEmpty()) without_status_text << item->text();
        }
      }
      // The expected texts are compared with the beginning of the menu, so entries that follow
      // them are left unchecked.
      QVERIFY2(texts.mid(0, c.first.size()) == c.first, c.name);
      QVERIFY2(without_status_text.isEmpty(), qPrintable(without_status_text.join(", ")));
    }
    QVERIFY(wnd().CreateContextMenu(QPoint(40, 5)) == nullptr);
  }

  void toolTipsNameFramesAndLabels() {
    QCOMPARE(wnd().ToolTipTextAt(Cell(0, 3)), QStringLiteral("フレーム 3"));
    QCOMPARE(wnd().ToolTipTextAt(Cell(0, 40)), QStringLiteral("フレーム(範囲外) 40"));
    QCOMPARE(wnd().ToolTipTextAt(QPoint(120 + 7 * 2 + 3, 15)), QStringLiteral("ラベル：start\nフレーム：2"));
    // The name column has no frame under it, so the text is empty.
    QCOMPARE(wnd().ToolTipTextAt(QPoint(50, Cell(0, 0).y())), QString());
  }

  // The tip shows 200 ms after the pointer stops, breaks lines at 600
  // pixels and goes after 3 s, over the frames and over the buttons.
  void toolTipsShowAfterARestAndGo() {
    QString long_name;
    for (int i = 0; i < 40; ++i) long_name += QStringLiteral("長い");
    // Label names are held as CP932 bytes, so the Japanese text is converted on the way in, while
    // the tip is compared as Unicode.
    t().AddLabel(Utf8ToCp932(long_name.toStdString()).value(), 7);
    wnd().update();
    struct Case {
      const char* name;
      QWidget* w;
      QPoint p;
      QString text;
    } cases[] = {
        {"a frame", &wnd(), Cell(0, 3), QStringLiteral("フレーム 3")},
        {"a long label", &wnd(), QPoint(120 + 7 * 7 + 3, 15), QStringLiteral("ラベル：%1\nフレーム：7").arg(long_name)},
        {"a button", wnd().button(0), QPoint(5, 5), wnd().button(0)->toolTip()},
    };
    for (const Case& c : cases) {
      timeline_test::CheckTipTiming(c.w, c.p, c.text, 3000);
      // A failed check inside the helper returns from the helper and not from this function. The
      // failure is therefore looked up here, to name the case and stop the loop.
      if (QTest::currentTestFailed()) qWarning("case: %s", c.name);
      QVERIFY(!QTest::currentTestFailed());
    }
    // The long label's text breaks at the limit rather than growing the tip.
    timeline_test::PointerRestsAt(&wnd(), QPoint(120 + 7 * 7 + 3, 15));
    QTRY_VERIFY(timeline_test::ShownTip() != nullptr);
    // The lower bound shows that the text uses the width it may have, and the upper one that it is
    // broken before it exceeds the limit.
    QVERIFY(timeline_test::ShownTip()->width() > 500);
    QVERIFY(timeline_test::ShownTip()->width() <= 600);
  }

  // A name with no break point (one long Latin word) reaches past the
  // 600-pixel limit: the tip breaks it where the limit falls, as it breaks
  // Japanese text, and shows all of it rather than cutting it at the edge.
  void tipShowsALongWordWhole() {
    const QString word =
        QStringLiteral("Donaudampfschifffahrtselektrizitaetenhauptbetriebswerkbauunterbeamtengesellschaft").repeated(3);
    // The word has ASCII letters alone, which are the same bytes in UTF-8 and CP932, so no
    // conversion is needed.
    t().AddLabel(word.toStdString(), 7);
    wnd().update();
    const QPoint at(120 + 7 * 7 + 3, 15);
    const QString text = QStringLiteral("ラベル：%1\nフレーム：7").arg(word);
    QCOMPARE(wnd().ToolTipTextAt(at), text);
    timeline_test::PointerRestsAt(&wnd(), at);
    QTRY_VERIFY(timeline_test::ShownTip() != nullptr);
    QLabel* tip = timeline_test::ShownTip();
    QCOMPARE(tip->text(), text);
    QVERIFY(tip->width() <= CTimelineToolTip::kMaxWidth);
    // Every piece of the word needs a line of its own, and the frame line
    // comes under them.
    const QFontMetrics metrics(tip->font());
    const int room = tip->contentsRect().width() - 2 * tip->margin();
    // Makes sure that the word needs at least three lines; a word that fitted in fewer would test
    // little of the breaking.
    QVERIFY(metrics.horizontalAdvance(word) > 2 * room);
    // The division rounds up, and the 1 is the frame line. A word 1300 pixels long in a room of
    // 590 needs (1300 + 589) / 590 = 3 lines, so 4 in all.
    const int lines = (metrics.horizontalAdvance(word) + room - 1) / room + 1;
    QVERIFY2(tip->height() >= lines * metrics.height(),
             qPrintable(QStringLiteral("%1 px high for %2 lines").arg(tip->height()).arg(lines)));
    // And they are painted: ink in as many bands as there are lines.
    const QImage shot = tip->grab().toImage();
    const QColor paper = tip->palette().color(QPalette::ToolTipBase);
    int bands = 0;
    bool in_band = false;
    // The scan stays inside the frame of the tip, since the border would otherwise count as ink in
    // every row of pixels.
    for (int y = tip->frameWidth() + 1; y < shot.height() - tip->frameWidth() - 1; ++y) {
      bool ink = false;
      for (int x = tip->frameWidth() + 1; x < shot.width() - tip->frameWidth() - 1 && !ink; ++x) {
        const QColor c = shot.pixelColor(x, y);
        // The distance in lightness has to be clear, so that faint edge pixels of the letters do
        // not join two lines into one band.
        ink = std::abs(c.lightness() - paper.lightness()) > 60;
      }
      // A band is counted where ink begins after a blank row of pixels, so a line of text many
      // pixels high counts once.
      if (ink && !in_band) ++bands;
      in_band = ink;
    }
    QVERIFY2(bands >= lines, qPrintable(QStringLiteral("%1 painted lines, %2 needed").arg(bands).arg(lines)));
    // Takes the tip down so that it is not left standing when the test ends.
    wnd().tool_tip().Hide();
  }

  // A library drag resting over the vertical bar scrolls by five frames
  // a step and stops at the end of the bar's range.
  void libraryDragStopsAtTheRangeEnd() {
    CTimelineDropTarget& target = *wnd().drop_target();
    auto character = Mime(kCfCharactors, U32(static_cast<uint32_t>(image_)));
    QScrollBar* bar = wnd().hbar();
    const int end = bar->maximum();
    // The number of whole frames that fit between the name column and the right edge of the frame
    // area. With the edge at 620 it would be 500 / 7 = 71.
    const int page = std::max(0, wnd().FrameAreaRight() - 120) / 7;
    QVERIFY(end > 10);
    const QPoint over_bar(wnd().width() - 2, Cell(0, 0).y());
    // From seven before the end, the first step takes five frames and the second has two left, so
    // it must be cut short. Starting at the end, no step may move the bar at all.
    for (int start : {end - 7, end}) {
      bar->setValue(start);
      target.DragOver(character.get(), over_bar, true, false);
      for (int step = 0; step < 4; ++step) {
        // Waits a little longer than the window's own step time, so that the next hover is not
        // held back as coming too soon.
        QTest::qWait(static_cast<int>(CMovieTimelineWnd::kDragStepMs) + 30);
        target.DragOver(character.get(), over_bar, false, false);
      }
      QCOMPARE(bar->maximum(), end);
      QCOMPARE(bar->value(), end);
      QCOMPARE(wnd().first_frame(), end);
      // The pointer is past the last frame shown, so the selection is one page on from the first
      // visible frame, even though that lies beyond the timeline's frames.
      QCOMPARE(t().GetSelectedFrame(), end + page);
    }
    // No drop follows, so the target is told that the drag has left.
    target.Leave();
  }

  // An action dragged while the action layer is current is refused where
  // the pointer did not rest on the mascot's row. However such a drag ends,
  // the window is left as it was: clicks on names and cells select again
  // and stay selected, with no hover repeated behind them.
  void aRefusedDropLeavesTheWindowFollowingClicks() {
    QWidget source;
    source.resize(40, 40);
    source.show();
    QVERIFY(QTest::qWaitForWindowExposed(&source));
    const auto action = Mime(kCfActions, U32(0));
    const int mas = LayerNamed(t(), "mas");
    const int act = LayerNamed(t(), "act");
    const int rows = t().GetLayer(mas)->GetMotionRows().GetLayerCount();
    // Long enough for a hover repeated behind the click to select again.
    const int settle = 2 * (CTimelineDropTarget::kRepeatMs + static_cast<int>(CMovieTimelineWnd::kDragStepMs));
    // The wait after the release is part of the click: a hover repeated late would change the
    // selection during it and be caught by the checks that follow.
    auto click = [&](QPoint p) {
      Press(&wnd(), p);
      Release(&wnd(), p);
      QTest::qWait(settle);
    };
    for (const testing::DragEndingCase& c : testing::kDragEndings) {
      // Only the y of the cell is used. With x at 60 the click lands in the name column, which
      // selects the layer and leaves the frame alone.
      click(QPoint(60, Cell(RowOf(t(), act), 0).y()));
      QVERIFY2(t().GetCurrentLayerIndex() == act, c.name);
      testing::ProgramDrag drag(&source, action.get());
      drag.set_over_widget(c.ending == testing::DragEnding::kNothingForTheWidget);
      QVERIFY(drag.Press());
      // In over the action row, up to the mascot's row near frame 50, and
      // the button up at once.
      QVERIFY2(!drag.Enter(&wnd(), Cell(RowOf(t(), act), 45)), c.name);
      QVERIFY2(!drag.Move(&wnd(), Cell(RowOf(t(), mas), 48)), c.name);
      QVERIFY2(!drag.Move(&wnd(), Cell(RowOf(t(), mas), 50)), c.name);
      testing::EndWithoutDrop(drag, &wnd(), c.ending);
      QVERIFY2(t().GetLayer(mas)->GetMotionRows().GetLayerCount() == rows, c.name);

      click(Cell(0, 7));
      QVERIFY2(t().GetCurrentLayerIndex() == 0, c.name);
      QVERIFY2(t().GetSelectedFrame() == 7, c.name);
      click(QPoint(60, Cell(RowOf(t(), LayerNamed(t(), "guided")), 0).y()));
      QVERIFY2(t().GetCurrentLayerIndex() == LayerNamed(t(), "guided"), c.name);
      // The click on the name changed the layer but not the frame, so 7 must still be there from
      // the click before.
      QVERIFY2(t().GetSelectedFrame() == 7, c.name);
    }
    // Drags that are refused and clicks that select are not edits, so the callback has not been
    // called for any of the endings.
    QCOMPARE(modified_, 0);
  }

  // The selection follows a pointer that rests, and a release without a
  // move drops on what was selected last: an action lands on the mascot's
  // row where the pointer rested, at the frame it rested on, and is refused
  // where the row last selected cannot take it. The drag holds the answer
  // of the last selection before the release (the cursor shows it).
  void aReleaseAfterARestDropsOnTheLastSelection() {
    QWidget source;
    source.resize(40, 40);
    source.show();
    QVERIFY(QTest::qWaitForWindowExposed(&source));
    const auto action = Mime(kCfActions, U32(0));
    const int mas = LayerNamed(t(), "mas");
    const int act = LayerNamed(t(), "act");
    const int pic = LayerNamed(t(), "pic");
    // A place the pointer visits. With rest set, the test waits there until the selection has
    // caught up; without it, the next move or the release follows at once.
    struct Stop {
      int layer;
      int frame;
      bool rest;
    };
    struct Case {
      const char* name;
      int current;
      std::vector<Stop> path;
      bool added;
    } cases[] = {
        // First, while no earlier drag's selection timing runs.
        {"action layer current, a quick release on the mascot's row", act, {{act, 45, false}, {mas, 50, false}}, false},
        {"action layer current, a rest on the mascot's row", act, {{act, 45, false}, {mas, 50, true}}, true},
        {"mascot current, a rest on the picture's row, then one on the mascot's",
         mas,
         {{mas, 40, false}, {pic, 45, true}, {mas, 52, true}},
         true},
        {"mascot current, a rest on the picture's row", mas, {{mas, 40, false}, {pic, 47, true}}, false},
    };
    for (const Case& c : cases) {
      t().SetCurrentLayer(c.current);
      t().GetLayer(c.current)->SetSelectedRow(CLayer::kMainRow);
      // The cases share one timeline and some of them add a row, so the counts are taken anew for
      // each case.
      const int rows = t().GetLayer(mas)->GetMotionRows().GetLayerCount();
      const int edits = modified_;
      testing::ProgramDrag drag(&source, action.get());
      QVERIFY(drag.Press());
      QElapsedTimer run;
      run.start();
      for (size_t i = 0; i < c.path.size(); ++i) {
        const Stop& stop = c.path[i];
        // The row is worked out at every stop, because a drop in an earlier case adds a motion row
        // and pushes the layers below the mascot down.
        const QPoint at = Cell(RowOf(t(), stop.layer), stop.frame);
        if (i == 0) {
          drag.Enter(&wnd(), at);
        } else {
          drag.Move(&wnd(), at);
        }
        if (!stop.rest) continue;
        QTRY_VERIFY2_WITH_TIMEOUT(t().GetCurrentLayerIndex() == stop.layer && t().GetSelectedFrame() == stop.frame,
                                  c.name, 30000);
        // The mascot's layer is the one here that can take an action, so the drag's answer must
        // change with the selected layer.
        QVERIFY2(drag.Taken() == (stop.layer == mas), c.name);
      }
      // The drag holds the answer of the last selection, and the release
      // drops by it.
      const bool on_mascot = t().GetCurrentLayerIndex() == mas;
      QVERIFY2(drag.Taken() == on_mascot, c.name);
      QVERIFY2(drag.ReleaseOver(&wnd()) == on_mascot, c.name);
      const CLayeredMotion& motion = t().GetLayer(mas)->GetMotionRows();
      QVERIFY2(motion.GetLayerCount() == rows + (on_mascot ? 1 : 0), c.name);
      QVERIFY2(modified_ == edits + (on_mascot ? 1 : 0), c.name);
      // A path ending without a rest selected nothing on its way only where
      // the run was quick (a busy machine may pause between two moves for
      // longer than a rest).
      if (c.path.back().rest || run.elapsed() < CMovieTimelineWnd::kDragStepMs) QVERIFY2(on_mascot == c.added, c.name);
      if (!on_mascot) continue;
      int32_t start = -1;
      int32_t end = -1;
      motion.GetLayerRange(t().GetLayer(mas)->GetSelectedRow(), start, end);
      // The drop selects the row it added, so the selected row's start can be compared with the
      // frame the pointer rested on.
      QVERIFY2(start == t().GetSelectedFrame(), c.name);
    }
  }

  void doubleClickInsertsAKeyframe() {
    DoubleClick(&wnd(), Cell(0, 3));
    QVERIFY(t().GetLayer(0)->IsKeyFrame(3));
    // The click that comes first in a double click selects the cell but adds no step of its own.
    QCOMPARE(UndoSteps(t()), 1);
  }

  void buttonsRunTheirCommands() {
    t().SetCurrentLayer(0);
    wnd().update();
    // update only queues a repaint, so the pending events are run before the button's state is
    // read.
    QApplication::processEvents();
    QVERIFY(wnd().button(1)->isEnabled());
    QCOMPARE(wnd().button(1)->accessibleName(), QStringLiteral("モーションガイドの追加"));
    QTest::mouseClick(wnd().button(1), Qt::LeftButton);
    QVERIFY(t().GetLayer(0)->HasGuide() != 0);
    QTest::mouseClick(wnd().button(0), Qt::LeftButton);
    // The action layer goes in at the current layer's place, so it is now at index 0 and the
    // picture layer, with its new guide, is below it.
    QCOMPARE(t().GetLayer(0)->GetKind(), static_cast<int32_t>(kActionLayerKind));
  }

  void keysMoveTheSelection() {
    t().SetCurrentLayer(0);
    t().SetSelectedFrame(3);
    wnd().setFocus();
    QTest::keyClick(&wnd(), Qt::Key_Right);
    QCOMPARE(t().GetSelectedFrame(), 4);
    QCOMPARE(t().GetCurrentFrame(), 4);
    QTest::keyClick(&wnd(), Qt::Key_Down);
    QCOMPARE(t().GetCurrentLayerIndex(), 1);
    QTest::keyClick(&wnd(), Qt::Key_Down);
    // The first press of Down went from the picture to the guided layer's main row. The second
    // stays in that layer and moves to its guide row, so Delete then removes the guide and not the
    // layer.
    QCOMPARE(t().GetLayer(1)->GetSelectedRow(), static_cast<int32_t>(CLayer::kGuideRow));
    QTest::keyClick(&wnd(), Qt::Key_Delete);
    QVERIFY(!t().GetLayer(1)->HasGuide());
  }

  void paintedRowsHaveTheirColours() {
    t().SetCurrentLayer(0);
    t().GetLayer(0)->SetSelectedRow(CLayer::kMainRow);
    // The current frame and the selected frame are set apart, so that the mark of one is not
    // painted over the cells checked for the other.
    t().SetCurrentFrame(3);
    t().SetSelectedFrame(5);
    wnd().setFocus();
    const QImage img = wnd().grab().toImage();
    struct Case { const char* name; QPoint p; QRgb colour; } cases[] = {
        {"selected name cell is blue", QPoint(100, 25), qRgb(0, 0, 255)},
        {"current frame mark", QPoint(120 + 7 * 3 + 3, Cell(1, 0).y()), qRgb(240, 160, 240)},
        {"selected key filled black", QPoint(120 + 7 * 5 + 3, Cell(0, 0, 9).y()), qRgb(0, 0, 0)},
        {"selected span bar", QPoint(120 + 7 * 8 + 3, Cell(0, 0, 3).y()), qRgb(0, 0, 0)},
        {"other layer's span", QPoint(120 + 7 * 12 + 3, Cell(1, 0, 3).y()), qRgb(192, 192, 192)},
        {"other layer's key", QPoint(120 + 7 * 20 + 3, Cell(1, 0, 9).y()), qRgb(0, 0, 0)},
        {"empty cell", QPoint(120 + 7 * 40 + 3, Cell(0, 0, 3).y()), qRgb(255, 255, 255)},
        {"below the rows", Cell(9, 3), qRgb(192, 192, 192)},
        {"name column line", QPoint(120, Cell(3, 0).y()), qRgb(0, 0, 0)},
    };
    // The result is collected over all the points, so one run reports every wrong colour and saves
    // a single picture of the window before the test fails.
    bool ok = true;
    for (const Case& c : cases) {
      // The colours must match exactly. Both sides carry the alpha value, which qRgb sets to fully
      // opaque.
      if (img.pixel(c.p) != c.colour) {
        ok = false;
        qWarning("%s: %08x", c.name, img.pixel(c.p));
      }
    }
    if (!ok) img.save(QStringLiteral("movie_timeline_rows_failed.png"));
    QVERIFY(ok);
  }
};

MORVA_UI_TEST_MAIN(MovieTimelineWndTest)
#include "movie_timeline_wnd_test.moc"
