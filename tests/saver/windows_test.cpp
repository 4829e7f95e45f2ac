// The screen saver's windows driven with a fake player: layout, input rules,
// cursor watch, movie commands, preview and information dialog, and the
// start-up per mode on saver files made here.
#include <QApplication>
#include <QDeadlineTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/paths.h"
#include "saver/saver_about_dlg.h"
#include "saver/saver_dlg.h"
#include "saver/saver_preview_wnd.h"
#include "saver/saver_test_fixture.h"
#include "saver/screen_saver_app.h"
#include "support/ui_test_main.h"
#include "swfplay/script_assembler.h"
#include "swfplay/shockwave_flash.h"
#include "swfplay/swf_fixture_writer.h"

using namespace morva;
namespace fs = std::filesystem;

namespace {

class FakeControl : public SaverMovieControl {
 public:
  using SaverMovieControl::SaverMovieControl;
  void SetScaleMode(int mode) override { scale_mode = mode; }
  void SetMovie(const QString& path) override { movie = path; }
  int scale_mode = -1;
  QString movie;
  int keys = 0;
  int clicks = 0;

 protected:
  void keyPressEvent(QKeyEvent*) override { ++keys; }
  void mousePressEvent(QMouseEvent*) override { ++clicks; }
};

SaverControlFactory FakeFactory(FakeControl** made) {
  return [made](QWidget* parent) {
    auto* c = new FakeControl(parent);
    if (made != nullptr) *made = c;
    return c;
  };
}

ScreenSaverTrailer Options(uint32_t keys, uint32_t mouse, uint32_t hide = 1, uint32_t zoom = 0) {
  ScreenSaverTrailer t;
  t.EnableKeyborad = keys;
  t.EnableMouse = mouse;
  t.HideOutside = hide;
  t.Zoom = zoom;
  t.author = "\x8e\x52\x93\x63";  // CP932 "山田"
  t.comment = "hello";
  return t;
}

SaverSwfHeader Frame(int w, int h) {
  SaverSwfHeader header;
  header.Xmax = w * 20;
  header.Ymax = h * 20;
  return header;
}

// A saver dialog shown (not run modally) with a fake player.
struct ShownSaver {
  ShownSaver(const ScreenSaverTrailer& t, const SaverSwfHeader& h) : dlg("/tmp/movie.swf", t, h, FakeFactory(&control)) {
    dlg.SetQuitOnDeactivate(false);
    dlg.SetErrorReporter([](const QString&) { QFAIL("no error expected"); });
    QVERIFY(dlg.Initialize());
    dlg.show();
  }
  FakeControl* control = nullptr;
  CSaverDlg dlg;
};

}  // namespace

class SaverWindowsTest : public QObject {
  Q_OBJECT
 private slots:
  void layoutCentresTheMovieAndLoadsIt() {
    ShownSaver s(Options(0, 0), Frame(100, 100));
    QVERIFY(s.control != nullptr);
    const SaverLayout expected = ComputeSaverLayout(s.dlg.width(), s.dlg.height(), Frame(100, 100), Options(0, 0));
    QCOMPARE(s.control->geometry(), QRect(expected.rect.left, expected.rect.top, 100, 100));
    QCOMPARE(s.control->geometry().center(), s.dlg.rect().center());
    QCOMPARE(s.control->scale_mode, kScaleShowAll);
    QCOMPARE(s.control->movie, QStringLiteral("/tmp/movie.swf"));
    QCOMPARE(s.dlg.windowTitle(), QStringLiteral("Morva Flash Screen Saver"));
    QVERIFY(s.dlg.windowFlags() & Qt::WindowStaysOnTopHint);
    QVERIFY(s.dlg.cursor_hidden());
  }

  void keysEndTheSaverWhenDisabled() {
    ShownSaver s(Options(0, 0), Frame(100, 100));
    QTest::keyClick(s.control, Qt::Key_A);
    QVERIFY(s.dlg.ended());
    QCOMPARE(s.control->keys, 0);
  }

  void keysReachTheMovieWhenEnabled() {
    ShownSaver s(Options(1, 0), Frame(100, 100));
    QTest::keyClick(s.control, Qt::Key_A);
    QTest::keyClick(s.control, Qt::Key_Tab);
    QTest::keyClick(s.control, Qt::Key_Menu);
    QTest::keyClick(s.control, Qt::Key_Return);  // the dialog's own OK does nothing
    QVERIFY(!s.dlg.ended());
    QCOMPARE(s.control->keys, 2);  // A and Return
    QTest::keyClick(s.control, Qt::Key_Escape);
    QVERIFY(s.dlg.ended());
  }

  void mouseButtonsEndOrReachTheMovie() {
    {
      ShownSaver s(Options(1, 0), Frame(100, 100));
      QTest::mouseClick(s.control, Qt::LeftButton);
      QVERIFY(s.dlg.ended());
      QCOMPARE(s.control->clicks, 0);
    }
    {
      ShownSaver s(Options(0, 1), Frame(100, 100));
      QTest::mouseClick(s.control, Qt::LeftButton);
      QTest::mousePress(s.control, Qt::RightButton);  // swallowed
      QVERIFY(!s.dlg.ended());
      QCOMPARE(s.control->clicks, 1);
      QMenu* menu = s.dlg.CreatePopupMenu();
      const auto actions = menu->actions();
      QCOMPARE(actions.size(), 3);
      QCOMPARE(actions[0]->text(), QStringLiteral("終了"));
      QVERIFY(actions[1]->isSeparator());
      QCOMPARE(actions[2]->text(), QStringLiteral("Morva Flash Screen Saverについて"));
      actions[0]->trigger();
      QVERIFY(s.dlg.ended());
      delete menu;
    }
  }

  void cursorMovementAfterTheFirstTickEnds() {
    ShownSaver s(Options(0, 0), Frame(100, 100));
    QPoint cursor(500, 300);
    s.dlg.SetCursorSource([&cursor] { return cursor; });
    s.dlg.CursorTick();  // differs from the start position 0,0: still running
    s.dlg.CursorTick();
    QVERIFY(!s.dlg.ended());
    cursor = QPoint(501, 300);
    s.dlg.CursorTick();
    QVERIFY(s.dlg.ended());
  }

  void movieCommands() {
    ShownSaver s(Options(1, 1), Frame(100, 100));
    int abouts = 0;
    s.dlg.SetAboutRunner([&abouts] { ++abouts; });
    emit s.control->FSCommand(QStringLiteral("fullscreen"), QStringLiteral("true"));
    emit s.control->FSCommand(QStringLiteral(" AfAbout "), QString());
    QCOMPARE(abouts, 1);
    QVERIFY(!s.dlg.ended());
    emit s.control->FSCommand(QStringLiteral("  QUIT\t"), QString());
    QVERIFY(s.dlg.quit_requested());
    QVERIFY(s.dlg.ended());
  }

  void flashControlCommandsReachTheSaver() {
    const std::string movie = (fs::path(GetSystemTempFolder()) / "flash.swf").string();
    testing::WriteFile(movie, testing::MakeTinySwf(200, 100));
    CSaverDlg dlg(QString::fromStdString(movie), Options(0, 0, 0, 0), Frame(200, 100));
    dlg.SetQuitOnDeactivate(false);
    QVERIFY(dlg.Initialize());
    dlg.show();
    auto* flash = dlg.control()->findChild<CShockwaveFlash*>();
    QVERIFY(flash != nullptr);
    QCOMPARE(flash->size(), dlg.control()->size());
    QCOMPARE(flash->GetScaleMode(), long{kScaleNoScale});
    QCOMPARE(flash->GetTotalFrames(), 1L);
    emit flash->FSCommand(QStringLiteral("afEndModal"), QString());
    QVERIFY(dlg.quit_requested());
    fs::remove(movie);
  }

  void quitOnTheFirstFrameEndsTheSaver() {
    // The first frame plays while the movie loads, before the saver's loop
    // runs; a movie that quits there, as loadMovie("FSCommand:quit", "")
    // does, ends the saver at once instead of leaving it running.
    const std::string movie = (fs::path(GetSystemTempFolder()) / "quit_at_once.swf").string();
    testing::WriteFile(
        movie, swftest::Movie(
                   200, 100, 1,
                   {swftest::DoAction(swftest::ScriptAssembler::Assemble("push \"FSCommand:quit\", \"\"; geturl2 64")),
                    swftest::ShowFrame()}));
    CSaverDlg dlg(QString::fromStdString(movie), Options(0, 0, 0, 0), Frame(200, 100));
    dlg.SetQuitOnDeactivate(false);
    // Should the quit be lost, the saver is ended from outside so that the
    // test fails instead of hanging; late enough that no busy machine gets
    // there first on a sound run.
    bool ended_from_outside = false;
    QTimer::singleShot(30000, &dlg, [&] {
      ended_from_outside = true;
      dlg.close();
    });
    dlg.Run();
    QVERIFY(dlg.quit_requested());
    QVERIFY2(!ended_from_outside, "the saver kept running after the movie asked it to quit");
    fs::remove(movie);
  }

  void missingPlayerIsReported() {
    CSaverDlg dlg("/tmp/movie.swf", Options(0, 0), Frame(100, 100), [](QWidget*) { return nullptr; });
    QString reported;
    dlg.SetErrorReporter([&reported](const QString& text) { reported = text; });
    QVERIFY(!dlg.Initialize());
    QCOMPARE(reported, QString::fromUtf8(kMsgFlashControlFailed));
    QVERIFY(!dlg.cursor_hidden());
    QCOMPARE(dlg.Run(), 0);
  }

  void previewDropsInput() {
    QWidget host;
    host.resize(152, 112);
    FakeControl* control = nullptr;
    auto* preview = new CSaverPreviewWnd("/tmp/movie.swf", FakeFactory(&control), &host);
    preview->resize(host.size());
    host.show();
    QVERIFY(control != nullptr);
    QCOMPARE(control->geometry(), QRect(0, 0, 152, 112));
    QCOMPARE(control->movie, QStringLiteral("/tmp/movie.swf"));
    QCOMPARE(control->scale_mode, -1);  // the player's own default
    QTest::keyClick(control, Qt::Key_A);
    QTest::mouseClick(control, Qt::LeftButton);
    QCOMPARE(control->keys, 0);
    QCOMPARE(control->clicks, 0);

    CSaverPreviewWnd failed("/tmp/movie.swf", [](QWidget*) { return nullptr; });
    QCOMPARE(failed.error_text(), QString::fromUtf8(kMsgFlashControlFailed));
  }

  void previewCoversAForeignWindow() {
    // The chooser's preview area is a window of another program; X11 alone
    // can host the preview in it (the window tests run offscreen, so this
    // runs where a display is given: QT_QPA_PLATFORM=xcb).
    if (QGuiApplication::platformName() != QStringLiteral("xcb")) QSKIP("the preview is hosted on X11 only");
    auto* host = new QWidget;
    host->setAttribute(Qt::WA_NativeWindow);
    host->resize(152, 112);
    host->show();
    QVERIFY(QTest::qWaitForWindowExposed(host));
    const uint64_t parent = host->winId();
    QRect geometry;
    bool exposed = false;
    FakeControl* control = nullptr;
    // Looked at until the preview has mapped (the half minute only ends a
    // preview that never does), then the chooser closes the area and the
    // preview ends.
    QTimer look;
    QDeadlineTimer give_up(30000);
    QObject::connect(&look, &QTimer::timeout, [&] {
      for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* preview = qobject_cast<CSaverPreviewWnd*>(w)) {
          geometry = preview->geometry();
          exposed = preview->windowHandle() != nullptr && preview->windowHandle()->isExposed();
        }
      }
      if (!exposed && !give_up.hasExpired()) return;
      look.stop();
      delete host;
    });
    look.start(50);
    RunSaverPreview(parent, QStringLiteral("/tmp/movie.swf"), FakeFactory(&control));
    QVERIFY(control != nullptr);
    QCOMPARE(control->movie, QStringLiteral("/tmp/movie.swf"));
    QCOMPARE(geometry, QRect(0, 0, 152, 112));
    QVERIFY(exposed);
  }

  void aboutDialogShowsTheTexts() {
    CSaverAboutDlg about(Options(0, 0), QStringLiteral("my saver"));
    QCOMPARE(about.windowTitle(), QStringLiteral("my saver"));
    QCOMPARE(about.AuthorText(), QStringLiteral("山田"));
    QCOMPARE(about.CommentText(), QStringLiteral("hello"));
    QVERIFY(about.findChild<QPlainTextEdit*>()->isReadOnly());
  }

  void startUpPerMode() {
    const fs::path dir = fs::path(GetSystemTempFolder()) / "saver-app";
    fs::create_directories(dir / "tmp");
    const std::string bare = (dir / "bare.scr").string();
    const std::string joined = (dir / "joined.scr").string();
    testing::WriteFile(bare, testing::MakeStub(3000));
    testing::WriteFile(joined, JoinScreenSaver(testing::MakeStub(3000), testing::MakeTinySwf(12800, 9600, 500),
                                               Options(1, 0)));

    struct Run {
      QStringList messages;
      std::vector<std::string> authors;
      std::vector<uint64_t> parents;
      std::vector<SaverSwfHeader> headers;
      std::vector<std::string> movies_during_run;
    };
    auto make_app = [&](const std::string& own, Run& run) {
      auto app = std::make_unique<CScreenSaverApp>();
      app->SetOwnPath(own);
      app->SetTempFolder((dir / "tmp").string());
      app->environment().window_exists = [](uint64_t w) { return w == 77; };
      app->SetMessageReporter([&run](const QString& caption, const QString& text) { run.messages << caption + "|" + text; });
      app->SetAboutRunner([&run](const ScreenSaverTrailer& t, uint64_t parent) {
        run.authors.push_back(t.author);
        run.parents.push_back(parent);
      });
      app->SetFullScreenRunner([&run](const QString& movie, const ScreenSaverTrailer&, const SaverSwfHeader& h) {
        run.headers.push_back(h);
        if (fs::exists(movie.toStdString())) run.movies_during_run.push_back(movie.toStdString());
      });
      return app;
    };
    auto temp_files = [&] { return std::distance(fs::directory_iterator(dir / "tmp"), fs::directory_iterator()); };

    {  // no argument on a bare program: the read failure is reported with the title
      Run run;
      make_app(bare, run)->InitInstance({});
      QCOMPARE(run.messages, QStringList{QStringLiteral("bare|") + QString::fromUtf8(kMsgSaverReadFailed)});
      QVERIFY(run.authors.empty());
    }
    {  // "/c:77" on a joined file: the information dialog owned by window 77
      Run run;
      make_app(joined, run)->InitInstance({"/c:77"});
      QVERIFY(run.messages.isEmpty());
      QCOMPARE(run.authors, std::vector<std::string>{"\x8e\x52\x93\x63"});
      QCOMPARE(run.parents, std::vector<uint64_t>{77});
    }
    {  // "/s" on a bare program: silent, nothing left behind
      Run run;
      QCOMPARE(make_app(bare, run)->InitInstance({"/s"}), 1);
      QVERIFY(run.messages.isEmpty());
      QVERIFY(run.headers.empty());
      QCOMPARE(temp_files(), 0);
    }
    {  // "/s" on a joined file: full screen with the movie's frame; the movie is removed afterwards
      Run run;
      QCOMPARE(make_app(joined, run)->InitInstance({"-S"}), 0);
      QCOMPARE(run.headers.size(), size_t{1});
      QCOMPARE(run.headers[0].Xmax, 12800);
      QCOMPARE(run.headers[0].Ymax, 9600);
      QCOMPARE(run.movies_during_run.size(), size_t{1});
      QVERIFY(fs::path(run.movies_during_run[0]).filename().string().rfind("SWF", 0) == 0);
      QCOMPARE(temp_files(), 0);
    }
    {  // a second full-screen start while one runs ends at once
      SingleInstanceLock held(kSaverInstanceName);
      QVERIFY(held.acquired());
      Run run;
      QCOMPARE(make_app(joined, run)->InitInstance({"/s"}), 0);
      QVERIFY(run.headers.empty());
    }
    {  // "/p" with a window that does not exist, and "/a": nothing
      Run run;
      QCOMPARE(make_app(joined, run)->InitInstance({"/p", "78"}), 0);
      QCOMPARE(make_app(joined, run)->InitInstance({"/a"}), 0);
      QVERIFY(run.messages.isEmpty() && run.authors.empty() && run.headers.empty());
      QCOMPARE(temp_files(), 0);
    }
    fs::remove_all(dir);
  }
};

MORVA_UI_TEST_MAIN(SaverWindowsTest)
#include "windows_test.moc"
