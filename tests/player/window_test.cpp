// The player's windows driven for real: opening a movie, stepping frames
// through the control's members, the slider and counter, the movie's
// fscommands (quit closes, fullscreen toggles), and a damaged file.
#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QMimeData>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>
#include <QUrl>

#include <algorithm>
#include <memory>
#include <vector>

#include "platform/profile.h"
#include "player/main_frame.h"
#include "player/player_messages.h"
#include "swfplay/shockwave_flash.h"
#include "swfplay/swf_player.h"
#include "tests/player/player_test_support.h"
#include "tests/player/player_window_fixture.h"

using namespace morva;
using namespace morva::player;

namespace {

// Ten empty frames of 550 x 400 pixels.
std::string TenFrameMovie() {
  // Sizes are in twips, 20 to the pixel, so 11000 x 8000 gives the 550 x 400 that openAndStep
  // expects of the control. The ten frames are numbered 0 to 9 everywhere below.
  testing::SwfBuilder movie(11000, 8000);
  movie.Background(0x00, 0x80, 0xFF);
  for (int i = 0; i < 10; ++i) movie.ShowFrame();
  movie.End();
  return testing::WriteTestFile("ten.swf", movie.Bytes());
}

// One frame on the root; sprite 1, of two empty frames, placed at depth 1.
std::string SpriteMovie() {
  testing::SwfBuilder movie(2000, 2000);
  // The sprite's two frames sit inside its own tag, so they form a timeline apart from the root's
  // single frame. That lets a test stop the root and still have something that moves.
  movie.Tag(39, {1, 0, 2, 0, 0x40, 0x00, 0x40, 0x00, 0x00, 0x00});
  movie.Tag(26, {0x02, 1, 0, 1, 0});
  movie.ShowFrame();
  movie.End();
  return testing::WriteTestFile("sprite.swf", movie.Bytes());
}

// Frame 0 is empty; frame 1 runs fscommand(command, args).
std::string CommandMovie(const std::string& command, const std::string& args) {
  testing::SwfBuilder movie(2000, 2000);
  movie.ShowFrame();
  // An action belongs to the next frame shown. Placed after the first ShowFrame, it runs when
  // playback enters frame 1, so opening the movie on frame 0 does not fire it and a test can
  // prepare before ticking.
  movie.FsCommandAction(command, args);
  movie.ShowFrame();
  movie.End();
  return testing::WriteTestFile("command.swf", movie.Bytes());
}

}  // namespace

// Qt Test runs each private slot as a test, except init and cleanup, which it calls before and
// after every one of them. Each test therefore starts with a window of its own, and checks such as
// "one recent file" or "no errors" count only what that test did.
class PlayerWindowTest : public testing::PlayerWindowFixture {
  Q_OBJECT

 private slots:
  // A failed QVERIFY in init makes Qt Test skip the test body, so the tests can use frame_ without
  // checking that the window opened.
  void init() { QVERIFY(OpenWindow()); }
  void cleanup() { CloseWindow(); }

  void emptyDocument() {
    QLabel* counter = frame_->tool_bar()->counter();
    QCOMPARE(counter->text(), QStringLiteral("0 / 0"));
    // The enabled state of the actions is compared only after this call, which brings them in line
    // with the document. The tests that follow a plain state change do the same.
    frame_->UpdateCommandUI();
    for (int id : {ID_MOVIE_PLAY, ID_MOVIE_PAUSE, ID_MOVIE_REWIND, ID_MOVIE_FORWARD, ID_MOVIE_GOTO_END,
                   ID_MOVIE_FIT, ID_FILE_PRINT, ID_MOVIE_PROPERTIES, ID_VIEW_FULLSCREEN}) {
      QVERIFY2(!frame_->action(id)->isEnabled(), qPrintable(QString::number(id)));
    }
    // With no movie loaded there is no frame 3 to go to, and the message answers 0 instead of
    // failing. The fullscreen message in commandLineShowEndsWithFullScreen answers 1 on success.
    QCOMPARE(frame_->SendPlayerMessage(UWM_PLAYER_SET_FRAME, 3), LRESULT{0});
  }

  void toolbarButtonsAreNamedAsShown() {
    // Assistive tools read the button's Japanese tooltip, not the menu's
    // English command name.
    const std::pair<int, const char*> buttons[] = {
        {ID_MOVIE_REWIND, "巻き戻し"},
        {ID_MOVIE_PLAY, "再生を開始"},
        {ID_MOVIE_PAUSE, "再生を中断"},
        {ID_MOVIE_GOTO_END, "最後に進む"},
    };
    // Each name is compared with the literal text and also with the action's tooltip. The second
    // check keeps the two from drifting apart when someone changes only one of them.
    for (const auto& [id, name] : buttons) {
      QWidget* button = frame_->tool_bar()->widgetForAction(frame_->action(id));
      QVERIFY(button != nullptr);
      QCOMPARE(button->accessibleName(), QString::fromUtf8(name));
      QCOMPARE(button->accessibleName(), frame_->action(id)->toolTip());
    }
  }

  void everyToolbarControlHasAName() {
    // Assistive tools name each control of the toolbar, the frame slider and
    // the buttons the toolbar keeps for itself among them.
    frame_->resize(300, 300);  // narrow enough for the toolbar's overflow button
    // The toolbar lays itself out again from the event loop, so the overflow button may not be in
    // place until events have run.
    QTest::qWait(50);
    for (QWidget* w : frame_->tool_bar()->findChildren<QWidget*>()) {
      // isVisibleTo asks whether the widget would show if the frame did, so controls hidden on
      // purpose are passed over, whatever the state of the frame itself.
      if (!w->isVisibleTo(frame_.get())) continue;
      if (qobject_cast<QAbstractButton*>(w) == nullptr && qobject_cast<QAbstractSlider*>(w) == nullptr) continue;
      // The name is read through the accessibility interface and not from accessibleName(),
      // because Qt can also derive a name from a button's text or tooltip. What counts here is
      // what an assistive tool receives.
      QAccessibleInterface* face = QAccessible::queryAccessibleInterface(w);
      QVERIFY(face != nullptr);
      QVERIFY2(
          !face->text(QAccessible::Name).isEmpty(),
          qPrintable(QStringLiteral("%1 %2").arg(QString::fromLatin1(w->metaObject()->className()), w->objectName())));
    }
    QCOMPARE(frame_->tool_bar()->slider()->accessibleName(), QStringLiteral("再生位置スライダー"));
  }

  void aStoppedRootLetsItsSpritesPlayOn() {
    QVERIFY(frame_->OpenDocumentFile(QString::fromStdString(SpriteMovie())));
    CShockwaveFlash* control = frame_->view()->control();
    control->StopPlay();
    // The timer drives sprites as well as the root. It has to stay on after StopPlay while a
    // sprite still plays; in openAndStep, where the movie has no sprite, the same call turns it
    // off.
    QVERIFY(control->frame_timer_active());
    const swfplay::SwfClip* sprite = swfplay::FindAtDepth(control->engine().root()->display, 1)->second->clip.get();
    QVERIFY(sprite != nullptr);
    // The starting frame is read and not assumed, since the sprite may already have advanced.
    // TickNow then moves it synchronously by one, wrapping at its two frames: 0 becomes 1, and 1
    // becomes 0.
    const int before = sprite->frame;
    control->TickNow();
    QCOMPARE(sprite->frame, (before + 1) % 2);
    QVERIFY(control->frame_timer_active());
  }

  void openAndStep() {
    const std::string path = TenFrameMovie();
    QVERIFY(frame_->OpenDocumentFile(QString::fromStdString(path)));
    CShockwaveFlash* control = frame_->view()->control();
    QCOMPARE(control->GetTotalFrames(), 10L);
    QCOMPARE(control->GetBackgroundColor(), 0x0080FFL);
    QVERIFY(control->frame_timer_active());  // playing from the start
    // Mode 3 is what a freshly opened movie gets, and in it the control takes the movie's own
    // pixel size. The mode commands near the end of this test change both.
    QCOMPARE(frame_->view()->display_mode(), 3);
    QCOMPARE(control->geometry().size(), QSize(550, 400));

    // Playback has to stop before the stepping checks. With the timer running, a tick could move
    // the frame between a call and its comparison.
    control->StopPlay();
    QVERIFY(!control->IsPlaying());
    QVERIFY(!control->frame_timer_active());
    control->Rewind();
    QCOMPARE(control->GetFrameNum(), 0L);
    // The counter shows the current frame and the last frame's number, not the frame count, so ten
    // frames read as "/ 9". An empty document shows "0 / 0".
    QCOMPARE(frame_->tool_bar()->counter()->text(), QStringLiteral("0 / 9"));
    control->Forward();
    control->Forward();
    QCOMPARE(control->GetFrameNum(), 2L);
    control->Back();
    QCOMPARE(control->GetFrameNum(), 1L);
    // Going to a frame through the control must also move the counter and the slider, so all three
    // are compared. 9 is the last valid frame of ten.
    control->GotoFrame(9);
    QCOMPARE(control->GetFrameNum(), 9L);
    QCOMPARE(frame_->tool_bar()->counter()->text(), QStringLiteral("9 / 9"));
    QCOMPARE(frame_->tool_bar()->slider()->value(), 9);
    control->Forward();  // stays at the last frame
    QCOMPARE(control->GetFrameNum(), 9L);
    // Stopped on the last frame, there is nothing to step forward to and nothing to pause, but the
    // movie can still be rewound or played.
    frame_->UpdateCommandUI();
    QVERIFY(!frame_->action(ID_MOVIE_FORWARD)->isEnabled());
    QVERIFY(frame_->action(ID_MOVIE_REWIND)->isEnabled());
    QVERIFY(frame_->action(ID_MOVIE_PLAY)->isEnabled());
    QVERIFY(!frame_->action(ID_MOVIE_PAUSE)->isEnabled());

    // The slider moved by the user sets the frame.
    QSlider* slider = frame_->tool_bar()->slider();
    // Real key presses are sent instead of calling setValue, so the frame changes along the path a
    // user's move takes. Home goes to the slider's minimum, 0, and each Right adds one step, so
    // four of them give frame 4.
    slider->setFocus();
    QTest::keyClick(slider, Qt::Key_Home);
    QCOMPARE(control->GetFrameNum(), 0L);
    for (int i = 0; i < 4; ++i) QTest::keyClick(slider, Qt::Key_Right);
    QCOMPARE(control->GetFrameNum(), 4L);
    QCOMPARE(frame_->tool_bar()->counter()->text(), QStringLiteral("4 / 9"));

    // The frame timer plays on at the movie's rate.
    frame_->OnCommand(ID_MOVIE_PLAY);
    QVERIFY(control->IsPlaying());
    // QTRY_VERIFY runs the event loop while it waits, which lets the timer fire. The test asks
    // only that the frame has left 4, since how many ticks pass before the check depends on the
    // machine.
    QTRY_VERIFY(control->GetFrameNum() != 4L);

    // Mode commands: fit then hide outside.
    frame_->OnCommand(ID_MOVIE_FIT);
    QCOMPARE(frame_->view()->display_mode(), 2);
    frame_->OnCommand(ID_MOVIE_HIDE_OUTSIDE);
    QCOMPARE(frame_->view()->display_mode(), 1);
    // In this mode the control fills the viewport from its top left corner, whatever the size of
    // the movie. Compare the 550 x 400 it had right after opening.
    QCOMPARE(control->geometry(), QRect(QPoint(0, 0), frame_->view()->viewport()->size()));

    QCOMPARE(frame_->recent_files().size(), size_t{1});
    QVERIFY(errors_.isEmpty());
  }

  void openingAnotherMovieKeepsItPlaying() {
    // The slider follows the new movie's range and frame; that is not a move
    // of the user's, so the new movie plays from its start.
    struct Case {
      const char* name;
      int frames;
    };
    // Each length disturbs the slider differently when it stands at 9. With 3 frames the maximum
    // drops to 2 and the value is forced down; with 10 the range stays and only the value changes;
    // with 40 the old value is still within the new range. None of these changes may reach the new
    // movie as a seek.
    const Case cases[] = {{"shorter", 3}, {"as long", 10}, {"longer", 40}};
    for (const Case& c : cases) {
      QVERIFY(frame_->OpenDocumentFile(QString::fromStdString(TenFrameMovie())));
      // The old movie is left at its last frame so that the slider has to move back when the next
      // one opens. From frame 0 the test would see no change of value.
      frame_->view()->control()->GotoFrame(9);
      QCOMPARE(frame_->tool_bar()->slider()->value(), 9);
      testing::SwfBuilder movie(11000, 8000);
      for (int i = 0; i < c.frames; ++i) movie.ShowFrame();
      movie.End();
      QVERIFY(frame_->OpenDocumentFile(QString::fromStdString(testing::WriteTestFile("other.swf", movie.Bytes()))));
      CShockwaveFlash* control = frame_->view()->control();
      // A seek by the slider would show up here as a stopped movie or a frame other than 0. No
      // events are processed between opening and these checks, so the timer cannot have moved the
      // frame yet.
      QVERIFY2(control->IsPlaying(), c.name);
      QVERIFY2(control->frame_timer_active(), c.name);
      QVERIFY2(control->GetFrameNum() == 0, c.name);
      QCOMPARE(frame_->tool_bar()->slider()->value(), 0);
      QCOMPARE(frame_->tool_bar()->slider()->maximum(), c.frames - 1);
    }
  }

  void droppedFilesOpenTheFirstOnly() {
    testing::SwfBuilder three(11000, 8000);
    for (int i = 0; i < 3; ++i) three.ShowFrame();
    three.End();
    const QString first = QString::fromStdString(testing::WriteTestFile("drop-first.swf", three.Bytes()));
    const QString second = QString::fromStdString(TenFrameMovie());
    QMimeData data;
    // The first file has three frames and the other ten, so the frame count tells which one was
    // opened. The second is listed twice to show that further entries, repeated ones included, are
    // passed over.
    data.setUrls({QUrl::fromLocalFile(first), QUrl::fromLocalFile(second), QUrl::fromLocalFile(second)});
    // Delivered as the window delivers a drop: to the innermost widget under
    // the pointer that takes drops.
    const QPoint at = frame_->view()->mapTo(frame_.get(), frame_->view()->rect().center());
    QWidget* target = frame_->childAt(at);
    while (target != nullptr && !target->acceptDrops()) target = target->parentWidget();
    // The search climbs from the child under the pointer through its parents and ends with null
    // when no widget takes drops, so this must hold before the position is mapped into the target.
    QVERIFY(target != nullptr);
    const QPoint local = target->mapFrom(frame_.get(), at);
    // The enter event goes first, as in a real drag, and must be accepted. Both events hold only a
    // pointer to the data, so it has to outlive them.
    QDragEnterEvent enter(local, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(QPointF(local), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    QVERIFY(drop.isAccepted());
    QCOMPARE(frame_->document().GetPathName(), first);
    QCOMPARE(frame_->view()->control()->GetTotalFrames(), 3L);
    QCOMPARE(frame_->recent_files().size(), size_t{1});
    QVERIFY(errors_.isEmpty());
  }

  void damagedFile() {
    // A good movie is opened first, so the checks after the failure show that a refused file also
    // unloads the previous document instead of leaving it on screen.
    QVERIFY(frame_->OpenDocumentFile(QString::fromStdString(TenFrameMovie())));
    // The signature is in lower case, while the length field says 13, the number of bytes written.
    // The refusal is therefore not for a wrong length.
    const std::string bad = testing::WriteTestFile("bad.swf", {'f', 'w', 's', 5, 13, 0, 0, 0, 0, 0, 0, 0, 0});
    QVERIFY(!frame_->OpenDocumentFile(QString::fromStdString(bad)));
    QCOMPARE(errors_, QStringList{QStringLiteral("予期しないファイル形式です。")});
    QVERIFY(!frame_->document().IsLoaded());
    QCOMPARE(frame_->view()->control()->GetTotalFrames(), 0L);
    QCOMPARE(frame_->tool_bar()->counter()->text(), QStringLiteral("0 / 0"));
  }

  // Movies whose header reads but whose body the engine refuses: the same
  // message as for a bad header, and no half-open document ("0 / -1").
  void damagedBodyIsReportedAsABadHeader() {
    testing::SwfBuilder builder(11000, 8000);
    builder.Background(0x00, 0x80, 0xFF);
    for (int i = 0; i < 10; ++i) builder.ShowFrame();
    builder.End();
    const std::vector<uint8_t> good = builder.Bytes();
    // Builds a compressed movie from the good one and keeps at most keep bytes of its zlib stream.
    // The first 8 bytes of a movie stay uncompressed, so only the rest goes through qCompress.
    // qCompress puts a 4-byte length of its own in front, which is no part of the zlib stream and
    // is skipped.
    auto compressed = [&](size_t keep) {
      const QByteArray z = qCompress(
          QByteArray(reinterpret_cast<const char*>(good.data() + 8), static_cast<qsizetype>(good.size() - 8)));
      std::vector<uint8_t> out(good.begin(), good.begin() + 8);
      out[0] = 'C';
      // The limit to the stream's real size keeps the copy inside the array when keep is larger
      // than what was compressed.
      const qsizetype take = std::min<qsizetype>(z.size() - 4, static_cast<qsizetype>(keep));
      out.insert(out.end(), z.begin() + 4, z.begin() + 4 + take);
      return out;
    };
    struct Case {
      const char* name;
      std::vector<uint8_t> bytes;
    };
    std::vector<Case> cases;
    {
      testing::SwfBuilder cut(11000, 8000);
      cut.ShowFrame();
      cut.Tag(6, std::vector<uint8_t>(100, 0));  // a picture's tag...
      std::vector<uint8_t> b = cut.Bytes();
      b.resize(b.size() - 60);  // ...cut short, with the length field telling the truth
      // The length is stored low byte first in bytes 4 to 7. It is rewritten to the shortened size
      // so that the file agrees with its header and only the tag, with 40 of its 100 bytes left,
      // runs past the end.
      for (int i = 0; i < 4; ++i) b[4 + static_cast<size_t>(i)] = static_cast<uint8_t>(b.size() >> (8 * i));
      cases.push_back({"truncated tag", b});
    }
    cases.push_back({"compressed, cut short", compressed(20)});
    // What the counter reads while the message is up.
    QStringList counter_behind;
    // This reporter replaces the fixture's for the rest of the test, so it has to fill errors_
    // itself. It reads the counter at the moment of the report, which a check after
    // OpenDocumentFile returns could not do.
    frame_->SetErrorReporter([&](const QString& text) {
      errors_ << text;
      counter_behind << frame_->tool_bar()->counter()->text();
    });
    for (const Case& c : cases) {
      swfplay::SwfPlayer engine;
      // If the engine accepted these bytes, the window checks below would prove nothing about
      // damaged bodies. A separate engine is used so that the control in the window is not
      // touched.
      QVERIFY2(!engine.LoadMovie(c.bytes), c.name);  // the fixture is one the engine refuses
      errors_.clear();
      counter_behind.clear();
      // Every case starts from a loaded movie, so the counter reads "/ 9" before the damaged file
      // is opened. Without it, "0 / 0" could simply be left over from the case before.
      QVERIFY(frame_->OpenDocumentFile(QString::fromStdString(TenFrameMovie())));
      const std::string path = testing::WriteTestFile("damaged.swf", c.bytes);
      QVERIFY2(!frame_->OpenDocumentFile(QString::fromStdString(path)), c.name);
      QVERIFY2(errors_ == QStringList{QStringLiteral("予期しないファイル形式です。")}, c.name);
      // The list must hold exactly one entry, so this also shows that the message appears once and
      // that the document is already empty by then.
      QVERIFY2(counter_behind == QStringList{QStringLiteral("0 / 0")}, qPrintable(counter_behind.join(u',')));
      QVERIFY2(!frame_->document().IsLoaded(), c.name);
      QCOMPARE(frame_->tool_bar()->counter()->text(), QStringLiteral("0 / 0"));
      frame_->UpdateCommandUI();
      QVERIFY2(!frame_->action(ID_MOVIE_PLAY)->isEnabled(), c.name);
    }
  }

  void fsCommandQuitCloses() {
    QVERIFY(frame_->OpenDocumentFile(QString::fromStdString(CommandMovie("quit", ""))));
    CShockwaveFlash* control = frame_->view()->control();
    // The spy has to be connected before the tick, since it records only signals sent after it
    // exists.
    QSignalSpy spy(control, &CShockwaveFlash::FSCommand);
    // Rewinding puts the movie on frame 0, so that one tick enters frame 1 and runs the action
    // exactly once.
    control->Rewind();
    control->Play();
    control->TickNow();  // frame 1 runs the action
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toString(), QStringLiteral("quit"));
    // The window need not be gone when TickNow returns, so the check waits in the event loop for
    // it to close.
    QTRY_VERIFY(!frame_->isVisible());
  }

  void fsCommandFullScreenToggles() {
    QVERIFY(frame_->OpenDocumentFile(QString::fromStdString(CommandMovie("FullScreen", " TRUE "))));
    CShockwaveFlash* control = frame_->view()->control();
    control->Rewind();
    control->Play();
    control->TickNow();
    // The command was sent in mixed case and its argument with spaces around it, so this shows
    // that neither matters. The frame's own flag and Qt's window state are compared separately
    // because they must agree.
    QVERIFY(frame_->is_full_screen());
    QVERIFY(frame_->isFullScreen());
    QVERIFY(!frame_->action(ID_VIEW_FULLSCREEN)->isEnabled());
    QVERIFY(frame_->action(ID_VIEW_LEAVE_FULLSCREEN)->isEnabled());
    // Entering twice does nothing the second time.
    frame_->OnCommand(ID_VIEW_FULLSCREEN);
    QVERIFY(frame_->is_full_screen());
    // "toggle" leaves it again (posted, so it runs from the event loop).
    frame_->view()->HandleFSCommand(QStringLiteral("afFullscreen"), QStringLiteral("toggle"));
    QTRY_VERIFY(!frame_->is_full_screen());
    QVERIFY(frame_->isVisible());
    QVERIFY(!frame_->isFullScreen());
    // "fullscreen toggle" does nothing; "afFullscreen true" enters.
    frame_->view()->HandleFSCommand(QStringLiteral("fullscreen"), QStringLiteral("toggle"));
    // A toggle acts only when the event loop runs, as the one before did. Without processing
    // events here, the check would pass even if the command had been taken.
    QCoreApplication::processEvents();
    QVERIFY(!frame_->is_full_screen());
    frame_->view()->HandleFSCommand(QStringLiteral("afFullscreen"), QStringLiteral("true"));
    QVERIFY(frame_->is_full_screen());
    // Losing activation returns a normal full screen to the window.
    frame_->OnApplicationDeactivated();
    QTRY_VERIFY(!frame_->is_full_screen());
    QVERIFY(frame_->isVisible());
  }

  void commandLineShowEndsWithFullScreen() {
    QVERIFY(frame_->OpenDocumentFile(QString::fromStdString(TenFrameMovie())));
    // Parameter 0 starts the show as from the command line and 1 as a screen saver. The two end
    // differently, as this test and the next one show.
    QCOMPARE(frame_->SendPlayerMessage(UWM_PLAYER_START_FULLSCREEN, 0), LRESULT{1});
    QVERIFY(frame_->is_full_screen());
    QVERIFY(frame_->is_command_line_show());
    frame_->UpdateCommandUI();
    QVERIFY(frame_->action(ID_APP_EXIT)->isVisible());
    frame_->OnCommand(ID_VIEW_LEAVE_FULLSCREEN);
    // Leaving full screen here hides the window instead of returning it to normal size, as it does
    // in a show started from within the player. It happens inside the command, so no waiting is
    // needed.
    QVERIFY(!frame_->isVisible());
  }

  void screenSaverShowIgnoresDeactivationEndsOnMovement() {
    QVERIFY(frame_->OpenDocumentFile(QString::fromStdString(TenFrameMovie())));
    frame_->SendPlayerMessage(UWM_PLAYER_START_FULLSCREEN, 1);
    QVERIFY(frame_->is_screen_saver());
    QVERIFY(!frame_->tool_bar()->isVisible());
    frame_->OnApplicationDeactivated();
    // Ending on deactivation would be posted, as it is for a normal full screen. Events must run
    // before the check, or a wrongly posted end would go unseen.
    QCoreApplication::processEvents();
    QVERIFY(frame_->isVisible());
    frame_->OnCursorTimer(QPoint(9999, 0));  // arms
    QVERIFY(frame_->isVisible());
    // The first position only gave the timer something to compare with, however far off it was.
    // This second, different position counts as movement and ends the show at once.
    frame_->OnCursorTimer(QPoint(100, 100));
    QVERIFY(!frame_->isVisible());
  }
};

// The class has Q_OBJECT in a .cpp file, so the moc output has to be included below, after the
// class. Without it the test's slots and meta-object would have no definition to link with.
MORVA_PLAYER_TEST_MAIN(PlayerWindowTest)
#include "window_test.moc"
