// The player's full screen: the floating toolbar that creeps up off the top
// edge and slides back when the pointer reaches it, the lock-key indicators
// from a fake key-state source, and the About box that goes away when it
// loses activation.
#include <QLabel>
#include <QStatusBar>
#include <QTest>

#include <memory>
#include <vector>

#include "platform/profile.h"
#include "player/about_dlg.h"
#include "player/main_frame.h"
#include "player/player_messages.h"
#include "swfplay/shockwave_flash.h"
#include "tests/player/player_test_support.h"
#include "tests/player/player_window_fixture.h"

using namespace morva;
using namespace morva::player;

namespace {

// 11000 by 8000 twips is 550 by 400 pixels, at 20 twips to the pixel. One frame and no background
// tag are enough here, since the tests look at the window around the movie.
std::string OneFrameMovie() {
  testing::SwfBuilder movie(11000, 8000);
  movie.ShowFrame();
  movie.End();
  return testing::WriteTestFile("one.swf", movie.Bytes());
}

// Reads through the pointer on each call, so a test presses and releases keys by assigning to its
// own LockKeyState and then asking the frame to update.
class FakeLockKeys : public ILockKeySource {
 public:
  explicit FakeLockKeys(LockKeyState* state) : state_(state) {}
  LockKeyState Read() override { return *state_; }

 private:
  LockKeyState* state_;
};

}  // namespace

// Each test gets a newly opened window from init(). The tests drive it by menu commands, player
// messages or keys, then read the state of the frame and its bar.
class PlayerFullScreenTest : public testing::PlayerWindowFixture {
  Q_OBJECT

 private slots:
  void init() { QVERIFY(OpenWindow()); }
  void cleanup() { CloseWindow(); }

  // One tick of the bar's movement as plain arithmetic, without a window. Inside the band the bar
  // gains 10 and is capped at 0: -24 gives -14, while -5 would give 5 and so gives 0. Outside it
  // loses 1 but stops at minus the button height, which leaves 30 - 24 = 6 pixels showing. The
  // band covers y 0 to 29, so a cursor at y 30 or at x -1 counts as away.
  void nextPinnedY() {
    struct Case {
      const char* name;
      int y;
      QPoint cursor;
      int expected;
    };
    // A bar 30 high whose first button is 24 high.
    const std::vector<Case> cases = {
        {"creeps up", 0, QPoint(400, 300), -1},
        {"stops with the lower edge showing", -24, QPoint(400, 300), -24},
        {"slides down at the top edge", -24, QPoint(400, 0), -14},
        {"never below its place", -5, QPoint(10, 29), 0},
        {"the band is as high as the bar", -10, QPoint(10, 30), -11},
        {"left of the screen is outside", -10, QPoint(-1, 5), -11},
    };
    for (const Case& c : cases) QVERIFY2(NextPinnedY(c.y, c.cursor, 30, 24) == c.expected, c.name);
  }

  void toolbarCreepsAndReturns() {
    QVERIFY(frame_->OpenDocumentFile(QString::fromStdString(OneFrameMovie())));
    CFrameSliderBar* bar = frame_->tool_bar();
    QVERIFY(!bar->is_floating());
    QCOMPARE(bar->pin_timer().interval(), CFrameSliderBar::kPinTimerMs);
    frame_->OnCommand(ID_VIEW_FULLSCREEN);
    QVERIFY(frame_->is_full_screen());
    QVERIFY(bar->is_floating());
    QVERIFY(bar->pinning());
    QVERIFY(bar->isVisible());
    QCOMPARE(bar->parentWidget(), frame_.get());
    QCOMPARE(bar->pos(), QPoint(0, 0));
    // The pointer away from the top: one pixel up per tick, until only the
    // part below the first button's height shows.
    const QPoint away(400, 400);
    // Ticks are made by hand with an invented pointer position, so the result depends neither on
    // the real mouse nor on elapsed time.
    for (int i = 0; i < 5; ++i) bar->OnPinTimer(away);
    QCOMPARE(bar->pos(), QPoint(0, -5));
    // Far more ticks than the bar needs, so it has reached its resting place whatever height the
    // style gives it. The exact place depends on that height, hence only bounds are checked below.
    for (int i = 0; i < 200; ++i) bar->OnPinTimer(away);
    const int hidden = bar->pos().y();
    QVERIFY(hidden < -5);
    QVERIFY(hidden > -bar->height());
    // The pointer at the top edge: ten pixels down per tick, back to 0.
    bar->OnPinTimer(QPoint(5, 0));
    // The cap at 0 matters when the bar rests less than ten pixels up: from -8 one tick gives 0,
    // not 2.
    QCOMPARE(bar->pos().y(), std::min(hidden + 10, 0));
    for (int i = 0; i < 10; ++i) bar->OnPinTimer(QPoint(5, 0));
    QCOMPARE(bar->pos(), QPoint(0, 0));
    // Leaving full screen docks the bar again and ends pinning.
    frame_->OnCommand(ID_VIEW_LEAVE_FULLSCREEN);
    QVERIFY(!frame_->is_full_screen());
    QVERIFY(!bar->is_floating());
    QVERIFY(!bar->pinning());
    QVERIFY(bar->isVisible());
    QCOMPARE(frame_->toolBarArea(bar), Qt::TopToolBarArea);
    // Not floating: the timer moves nothing.
    const QPoint docked = bar->pos();
    bar->OnPinTimer(away);
    QCOMPARE(bar->pos(), docked);
  }

  void commandLineShowPinsTheBarToo() {
    QVERIFY(frame_->OpenDocumentFile(QString::fromStdString(OneFrameMovie())));
    frame_->SendPlayerMessage(UWM_PLAYER_START_FULLSCREEN, 0);
    QVERIFY(frame_->tool_bar()->is_floating());
    QVERIFY(frame_->tool_bar()->pinning());
  }

  // The message's parameter picks the kind of show: 0 floats and pins the bar, 1 shows none at
  // all.
  void screenSaverShowHasNoBar() {
    QVERIFY(frame_->OpenDocumentFile(QString::fromStdString(OneFrameMovie())));
    frame_->SendPlayerMessage(UWM_PLAYER_START_FULLSCREEN, 1);
    QVERIFY(!frame_->tool_bar()->is_floating());
    QVERIFY(!frame_->tool_bar()->isVisible());
  }

  void escapeLeavesEveryFullScreen() {
    struct Case {
      const char* name;
      bool command_line;
    };
    for (const Case c : {Case{"from the menu", false}, Case{"from the command line", true}}) {
      // init() has opened the window for the first case only. The loop closes it after each case,
      // so the second case has to open its own.
      if (!frame_) QVERIFY(OpenWindow());
      QVERIFY(frame_->OpenDocumentFile(QString::fromStdString(OneFrameMovie())));
      if (c.command_line) {
        frame_->SendPlayerMessage(UWM_PLAYER_START_FULLSCREEN, 0);
      } else {
        frame_->OnCommand(ID_VIEW_FULLSCREEN);
      }
      QVERIFY2(frame_->is_full_screen(), c.name);
      // Keys reach the window's shortcuts once it is active (at once
      // offscreen, later on a real display).
      QVERIFY(QTest::qWaitForWindowActive(frame_.get()));
      QTest::keyClick(frame_.get(), Qt::Key_Escape);
      if (c.command_line) {
        QVERIFY2(!frame_->isVisible(), c.name);  // the show, and the program, end
      } else {
        QVERIFY2(!frame_->is_full_screen(), c.name);
        QVERIFY2(frame_->isVisible(), c.name);
      }
      CloseWindow();
    }
  }

  void leavingComesBackToTheOldPlaceAndSize() {
    QVERIFY(frame_->OpenDocumentFile(QString::fromStdString(OneFrameMovie())));
    frame_->setGeometry(70, 60, 640, 420);
    QTest::qWait(20);
    // Read back after a short wait instead of reusing the numbers set above, because a window
    // system may adjust the geometry it is asked for.
    const QRect before = frame_->geometry();
    frame_->OnCommand(ID_VIEW_FULLSCREEN);
    QTRY_VERIFY(frame_->isFullScreen());
    frame_->OnCommand(ID_VIEW_LEAVE_FULLSCREEN);
    // On a real display the window state changes some time after the command, so the comparison is
    // retried until it holds.
    QTRY_COMPARE(frame_->geometry(), before);
    QVERIFY(frame_->statusBar()->isVisible());
  }

  // The key fields and the indicators stand in different orders: {true, false, true, false, false}
  // lights indicators 1 and 3, CAP and SCRL. Indicator 0 takes its text from the fourth field but
  // its visibility follows the fifth, so a kana keyboard with kana off shows it empty.
  void lockKeyIndicators() {
    LockKeyState state;
    frame_->SetLockKeySource(std::make_unique<FakeLockKeys>(&state));
    struct Case {
      const char* name;
      LockKeyState keys;
      const char* texts[4];
      bool kana_shown;
    };
    const std::vector<Case> cases = {
        {"all off", {}, {"", "", "", ""}, false},
        {"caps and scroll", {true, false, true, false, false}, {"", "CAP", "", "SCRL"}, false},
        {"num, kana keyboard", {false, true, false, false, true}, {"", "", "NUM", ""}, true},
        {"kana on", {false, false, false, true, true}, {"KANA", "", "", ""}, true},
    };
    for (const Case& c : cases) {
      state = c.keys;
      frame_->UpdateLockIndicators();
      for (int i = 0; i < 4; ++i) {
        QVERIFY2(frame_->lock_indicator(i)->text() == QString::fromLatin1(c.texts[i]), c.name);
      }
      QVERIFY2(frame_->lock_indicator(0)->isVisible() == c.kana_shown, c.name);
    }
  }

  void aboutBoxClosesWhenDeactivated() {
    CAboutDlg box(frame_.get());
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    // The event is sent directly, so the test needs no second window to take the activation away.
    QEvent deactivate(QEvent::WindowDeactivate);
    QApplication::sendEvent(&box, &deactivate);
    QTRY_VERIFY(!box.isVisible());
    QCOMPARE(box.result(), int(QDialog::Rejected));
  }
};

MORVA_PLAYER_TEST_MAIN(PlayerFullScreenTest)
#include "full_screen_test.moc"
