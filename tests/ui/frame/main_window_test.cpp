// Start-up of the authoring program, its private messages, the desktop
// clipboard and errors that reach the event loop.
#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMimeData>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <memory>
#include <stdexcept>

#include "model/document_file.h"
#include "model/movie.h"
#include "platform/clipboard_formats.h"
#include "platform/damaged_error.h"
#include "platform/file_util.h"
#include "platform/message_records.h"
#include "platform/messages.h"
#include "platform/profile.h"
#include "support/fake_dialogs.h"
#include "support/ui_test_main.h"
#include "ui/controls/clipboard_adaptor.h"
#include "ui/frame/command_ids.h"
#include "ui/frame/main_frame.h"
#include "ui/frame/splash_window.h"
#include "ui/stage/mascot_jorin_view.h"

using namespace morva;
namespace fs = std::filesystem;

// Starts the whole program object inside the test process and checks what start-up leaves behind:
// the caption, the folders, the splash picture, the answers to private messages and the
// clipboard's records. Tests that need the program build it through one helper, which first puts
// in a recording dialog object, so that what the user would be told can be read back as text. The
// profile object serves the whole class, while the recorded dialogs begin empty for each test. The
// program is a local of its test, so its windows are gone before cleanup takes the profile scope
// down.
class MainWindowTest : public QObject {
  Q_OBJECT

 private:
  MemoryProfile profile_;
  std::unique_ptr<ScopedProfile> scope_;
  testing::FakeDialogs dialogs_;

  // SetDialogs comes before InitInstance because start-up itself can report errors, as the blocked
  // data home shows. The program is handed back even when its start failed; `ok` tells the two
  // apart.
  std::unique_ptr<CMascotJorinApp> Start(const std::vector<std::string>& args, bool* ok = nullptr) {
    auto app = std::make_unique<CMascotJorinApp>();
    app->SetDialogs(&dialogs_);
    const bool started = app->InitInstance(args);
    if (ok != nullptr) *ok = started;
    return app;
  }

 private slots:
  void init() {
    scope_ = std::make_unique<ScopedProfile>(&profile_);
    // A fresh object drops the messages of the test before, so a count of one means one message
    // from this test alone.
    dialogs_ = testing::FakeDialogs();
  }
  void cleanup() { scope_.reset(); }

  void startsWithTheTemplateCaption() {
    auto app = Start({});
    CMainFrame* frame = app->m_pMainFrame;
    QVERIFY(frame != nullptr);
    QVERIFY(QTest::qWaitForWindowExposed(frame));
    QCOMPARE(frame->windowTitle(), QStringLiteral("無題 - Morva Flash Builder"));
    QCOMPARE(frame->centralWidget(), static_cast<QWidget*>(frame->view()));
    // In-stage playback is offered from the movie menu and carried out by the view.
    QVERIFY(frame->ActionFor(ID_PLAY_IN_STAGE) != nullptr);
    // The per-user folders exist under the test's data home.
    QVERIFY(IsExistingDirectory(app->m_strAppDataFolder));
    QVERIFY(!app->m_bAppDataFallback);
    QCOMPARE(app->m_strAppTempFolder, app->m_strAppDataFolder + "/temp");
    QVERIFY(IsExistingDirectory(app->m_strAppTempFolder));
    QVERIFY(dialogs_.messages.empty());

    // Saves a picture of the window when the variable names a folder; no check depends on the
    // result.
    if (const char* out = std::getenv("MORVA_TEST_OUTPUT")) {
      fs::create_directories(out);
      frame->grab().save(QString::fromUtf8(out) + "/main_window.png");
    }
  }

  void splashClosesAtTheFirstPressWhichGoesNoFurther() {
    auto app = Start({});
    QVERIFY(CSplashWindow::IsShown());
    // A key press while the picture is up closes it and is swallowed.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier);
    // The filter answers true for the press that closes the picture and false for the same press
    // afterwards, so only one key is lost to the splash.
    QVERIFY(CSplashWindow::FilterAppMessage(&press));
    QVERIFY(!CSplashWindow::IsShown());
    QVERIFY(!CSplashWindow::FilterAppMessage(&press));
    // Other events pass, and without a command-line splash nothing is shown.
    CSplashWindow::EnableSplash(true);
    CSplashWindow::ShowSplash(app->m_pMainFrame);
    QEvent paint(QEvent::UpdateRequest);
    QVERIFY(!CSplashWindow::FilterAppMessage(&paint));
    // It closes itself after a second; the wait ends then, and its bound only
    // catches a splash that never closes, however busy the machine.
    QTRY_VERIFY_WITH_TIMEOUT(!CSplashWindow::IsShown(), 30000);
  }

  void missingHelpFileIsReported() {
    auto app = Start({});
    app->WinHelpInternal(0x10001);
    QCOMPARE(app->last_help_file(), std::string());
    QCOMPARE(dialogs_.messages.size(), size_t{1});
    QVERIFY(dialogs_.messages[0].find(".chm") != std::string::npos);
  }

  void unusableDataHomeIsReportedAndAPrivateFolderUsed() {
    const fs::path dir = fs::temp_directory_path() / "blocked_home";
    fs::create_directories(dir);
    // A regular file stands where a folder is needed: nothing can be created below it, whatever
    // rights the user running the test has.
    WriteFileAtomically((dir / "file").string(), std::vector<uint8_t>{1});
    const std::string saved = std::getenv("XDG_DATA_HOME");
    setenv("XDG_DATA_HOME", (dir / "file" / "share").c_str(), 1);
    auto app = Start({});
    // Put back before the first check, because a failing QVERIFY leaves the function at once and
    // later tests would start with the blocked home.
    setenv("XDG_DATA_HOME", saved.c_str(), 1);
    QVERIFY(app->m_bAppDataFallback);
    QVERIFY(IsExistingDirectory(app->m_strAppDataFolder));
    // A backward search from position 0 can match only at the very start, so this asks whether the
    // folder's path begins with the temporary directory.
    QVERIFY(app->m_strAppDataFolder.rfind(fs::temp_directory_path().string(), 0) == 0);
    QCOMPARE(dialogs_.messages.size(), size_t{1});
    QVERIFY(dialogs_.messages[0].find(app->m_strAppDataFolder) != std::string::npos);
  }

  void answersThePrivateMessages() {
    auto app = Start({});
    CMainFrame* frame = app->m_pMainFrame;
    MessageCore& core = MessageCore::Instance();
    QCOMPARE(core.main_frame(), frame->handle());
    QCOMPARE(core.active_view(), frame->view()->handle());

    // Written straight into the frame's movie, so right answers below show that the messages read
    // the current settings and not values kept from start-up.
    frame->movie().settings().width = 320;
    frame->movie().settings().height = 240;
    frame->movie().settings().background = RGB(0x10, 0x20, 0x30);
    MovieSizeRecord size;
    // The record's address travels in the WPARAM and the frame fills it in before the call
    // returns; the result 1 says that it was answered.
    QCOMPARE(core.SendToMainFrame(UWM_GET_MOVIE_SIZE, reinterpret_cast<WPARAM>(&size)), LRESULT{1});
    QCOMPARE(size.width, 320);
    QCOMPARE(size.height, 240);
    QCOMPARE(core.SendToMainFrame(UWM_GET_STAGE_COLOR), static_cast<LRESULT>(RGB(0x10, 0x20, 0x30)));
    QCOMPARE(core.SendToActiveView(UWM_GET_ZOOM), LRESULT{1000});

    // The document's reset reaches the frame and, through it, the view.
    QCOMPARE(core.SendToMainFrame(UWM_NEW_DOCUMENT), LRESULT{1});
    QCOMPARE(frame->movie().settings().width, 550);
    QCOMPARE(core.SendToMainFrame(UWM_GET_STAGE_COLOR), static_cast<LRESULT>(0x00FFFFFF));

    // Once the windows are gone nobody answers.
    app.reset();
    // The core outlives the program, so it must forget the frame's handle when the window goes.
    // The result 0 differs from the 0x00FFFFFF answered just before, which shows that no one
    // replied.
    QCOMPARE(core.main_frame(), MsgHandle{0});
    QCOMPARE(core.SendToMainFrame(UWM_GET_STAGE_COLOR), LRESULT{0});
  }

  void opensTheDocumentOnTheCommandLine() {
    const fs::path dir = fs::temp_directory_path() / "cmdline_open";
    fs::create_directories(dir);
    CMovie m;
    // 123 differs from the 550 of a new document, so finding it in the frame proves that the file
    // was read.
    m.settings().width = 123;
    const std::string path = (dir / "start.mrv").string();
    SaveDocumentFile(path, m);

    bool ok = false;
    auto app = Start({"/nologo", path}, &ok);
    QVERIFY(ok);
    QVERIFY(!app->show_splash());
    QCOMPARE(app->m_pMainFrame->movie().settings().width, 123);
    QCOMPARE(app->m_pMainFrame->windowTitle(), QStringLiteral("start.mrv - Morva Flash Builder"));

    // A document that cannot be opened at start-up ends the start-up.
    const std::string bad = (dir / "bad.mrv").string();
    WriteFileAtomically(bad, std::vector<uint8_t>{'X'});
    app = Start({bad}, &ok);
    QVERIFY(!ok);
    QVERIFY(!dialogs_.messages.empty());
  }

  void clipboardRecordsDoNotOutliveTheDocument() {
    auto app = Start({});
    QtClipboard clipboard;
    ScopedClipboard scope(&clipboard);
    const std::string name = MakeClipboardFormatName(kCfCharactors);
    QVERIFY(Clipboard().SetRecords({{name, {7, 0, 0, 0}}}));
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    QVERIFY(data != nullptr);
    QVERIFY(data->hasFormat(QString::fromStdString("application/x-morva-" + name)));
    QCOMPARE(Clipboard().GetData(name), (std::optional<std::vector<uint8_t>>{{7, 0, 0, 0}}));

    // Every New starts a new suffix: the record is no longer offered.
    QVERIFY(app->document()->FileNew());
    // The name carries a suffix that changes with FileNew, so the same constant now gives another
    // name. The record is looked up under this new name, which nothing was stored under.
    const std::string after = MakeClipboardFormatName(kCfCharactors);
    QVERIFY(after != name);
    QVERIFY(!Clipboard().HasFormat(after));
    QVERIFY(!Clipboard().GetData(after).has_value());
  }

  void errorsReachingTheEventLoopAreShownAndTheProgramGoesOn() {
    auto* qapp = static_cast<MorvaApplication*>(QCoreApplication::instance());
    std::vector<std::string> reported;
    qapp->SetErrorReporter([&](const std::string& text) { reported.push_back(text); });
    // Timers without delay fire from the event loop, so these exceptions leave their slots with
    // only the application object left to catch them.
    QTimer::singleShot(0, [] { throw DamagedError(DamagedError::Cause::kBadFormat, kMsgUnexpectedFormat); });
    QTimer::singleShot(0, [] { throw std::bad_alloc(); });
    QTimer::singleShot(0, [] { throw std::runtime_error("disk"); });
    bool later = false;
    // Due after the three failing timers, so it shows that the loop survived them.
    QTimer::singleShot(5, [&] { later = true; });
    QTRY_VERIFY(later);
    // The reporter refers to the local list and must be gone before the function ends.
    qapp->SetErrorReporter(nullptr);
    // A damaged-document error shows its own text, lack of memory a fixed one, and the
    // runtime_error the general text with its what() on a second line, here "disk".
    QCOMPARE(reported, (std::vector<std::string>{kMsgUnexpectedFormat, kMsgOutOfMemory,
                                                 std::string(kMsgUnexpectedError) + "\ndisk"}));
  }

  void templateStrings() {
    const CDocTemplate t;
    QCOMPARE(t.GetDocString(CDocTemplate::windowTitle), std::string("Morva Flash Builder"));
    QCOMPARE(t.GetDocString(CDocTemplate::docName), std::string("無題"));
    QCOMPARE(t.GetDocString(CDocTemplate::regFileTypeName), std::string("Morva Flash Builder Document"));
    QCOMPARE(t.DefaultExtension(), std::string(".mrv"));
    QCOMPARE(t.OpenFilter(), std::string("Morva Flash Builder(*.mrv);;すべてのファイル (*)"));
    // The given string has two fields parted by a newline; asking for a field it lacks gives an
    // empty string.
    QCOMPARE(CDocTemplate("a\nb").GetDocString(CDocTemplate::filterExt), std::string());
  }
};

MORVA_UI_TEST_MAIN(MainWindowTest)
#include "main_window_test.moc"
