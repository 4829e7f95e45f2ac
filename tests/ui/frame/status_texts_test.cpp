// Status texts of the authoring program's commands, in the main menus and in
// the panels, shown in the frame's status bar while hovered, also from a
// floating panel, and gone once the command is done; and what the user is
// told when no browser shows the help or a page.
#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDockWidget>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QSlider>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include <filesystem>
#include <memory>

#include "platform/desktop_open.h"
#include "platform/process.h"
#include "platform/profile.h"
#include "support/fake_dialogs.h"
#include "support/ui_test_main.h"
#include "ui/controls/color_button.h"
#include "ui/controls/command_status_texts.h"
#include "ui/frame/command_ids.h"
#include "ui/frame/main_frame.h"
#include "ui/frame/mascot_jorin_app.h"
#include "ui/output/flash_movie_output_dlg.h"
#include "ui/output/output_dialog_common.h"
#include "ui/panels/character_library_bar.h"
#include "ui/panels/motion_library_bar.h"
#include "ui/panels/movie_scene_bar.h"
#include "ui/panels/shape_library_bar.h"

using namespace morva;

namespace {

class FakeDesktopOpener : public IDesktopOpener {
 public:
  // The URL is recorded also when the opening is set to fail. An empty callback is skipped, since
  // calling an empty std::function throws.
  void Open(const std::string& url, std::function<void()> on_failure) override {
    urls.push_back(url);
    if (fail && on_failure) on_failure();
  }
  std::vector<std::string> urls;
  bool fail = false;
};

// Compares the whole label, including the mnemonic, such as "(&M)". Gives null both when no entry
// matches and when the matching one opens no menu.
QMenu* TopMenu(QMainWindow* frame, const QString& text) {
  for (QAction* top : frame->menuBar()->actions()) {
    if (top->text() == text) return top->menu();
  }
  return nullptr;
}

QAction* MenuItem(QMenu* menu, const QString& text) {
  for (QAction* a : menu->actions()) {
    if (a->text() == text) return a;
  }
  return nullptr;
}

// A small shell script standing in for xdg-open, ending with `code`.
std::string FakeXdgOpen(const std::string& name, int code) {
  const std::filesystem::path path = std::filesystem::temp_directory_path() / name;
  QFile file(QString::fromStdString(path.string()));
  file.open(QIODevice::WriteOnly);
  file.write(QByteArray("#!/bin/sh\nexit ") + QByteArray::number(code) + "\n");
  // Closed before use: the text must have left the buffer, and Linux refuses to run a file that is
  // still open for writing.
  file.close();
  file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  return path.string();
}

// Null when the toolbar has no widget for the action or that widget is not a button; the caller
// checks for it.
QAbstractButton* ToolButton(QToolBar* toolbar, QAction* action) {
  return qobject_cast<QAbstractButton*>(toolbar->widgetForAction(action));
}

class RecordingLauncher : public IProcessLauncher {
 public:
  std::vector<std::vector<std::string>> started;
  // Answers true, so the caller goes on as if the process ran, and leaves the error string alone.
  bool StartDetached(const std::vector<std::string>& argv, std::string*) override {
    started.push_back(argv);
    return true;
  }
};

// The items of `menu` and its submenus that show no status text.
QStringList ItemsWithoutText(QMenu* menu) {
  QStringList missing;
  // The skip needs both conditions: a command that is merely greyed still carries data and is
  // checked, and so is an enabled item without data. An item that opens a submenu is not asked for
  // a text itself; only the items inside count.
  for (QAction* a : menu->actions()) {
    // The recent files' heading is a greyed label, no command.
    if (a->isSeparator() || (a->data().isNull() && !a->isEnabled())) continue;
    if (a->menu() != nullptr) {
      missing << ItemsWithoutText(a->menu());
    } else if (a->statusTip().isEmpty()) {
      missing << menu->title() + "/" + a->text();
    }
  }
  return missing;
}

// The item under the mouse, as the menu takes it when the mouse moves onto
// it (the offscreen platform moves no real mouse).
void HoverMenuItem(QMenu* menu, QAction* action) { menu->setActiveAction(action); }

}  // namespace

// The program and the opener with its failure flag are new for each test. The profile and the
// recorded dialogs are shared by the whole class, so a message left by one test would still be
// counted in a later one.
class StatusTextsTest : public QObject {
  Q_OBJECT

 private slots:
  void init() {
    app_ = std::make_unique<CMascotJorinApp>();
    app_->SetDialogs(&dialogs_);
    QVERIFY(app_->InitInstance({}));
    opener_ = FakeDesktopOpener();
    before_ = SetDesktopOpener(&opener_);
  }
  void cleanup() {
    SetDesktopOpener(before_);
    app_.reset();
  }

  void menuCommandsCarryTheirTexts() {
    const std::pair<uint32_t, const char*> cases[] = {
        {ID_PUBLISH_FLASH, "Flashムービーを出力します。"},
        {ID_PREVIEW_SCENE, "編集中のシーンまたはスプライト・ボタンをFlash Playerでプレビューします。"},
        {ID_PREVIEW_ALL_SCENES, "全てのシーンを結合して、Flash Playerでプレビューします。"},
        {ID_LOAD_MASCOT, "マスコットキャラクターを新規作成します。"},
        {ID_IMPORT_CHARACTERS,
         "他のMorva Flash Builder ドキュメントからキャラクターをインポートし、ライブラリーに追加します"},
        {ID_IMPORT_MOTIONS,
         "他のMorva Flash Builder ドキュメントからマスコットモーションをインポートし、ライブラリーに追加します"},
        {ID_IMPORT_SCENES, "他のMorva Flash Builder ドキュメントからムービーシーンをインポートします"},
        {ID_MOVIE_PROPERTIES, "ムービープロパティーの表示"},
    };
    // Looked up by command id and not by menu path, so moving an item between menus does not
    // disturb this test. An id without an action fails with the expected text as its message.
    for (const auto& [id, text] : cases) {
      QAction* action = app_->m_pMainFrame->ActionFor(id);
      QVERIFY2(action != nullptr, text);
      QCOMPARE(action->statusTip(), QString::fromUtf8(text));
    }
  }

  void everyCommandOfTheMenusAndTheToolbarHasAText() {
    CMainFrame* frame = app_->m_pMainFrame;
    // Gaps are gathered into one list, so a failing run names them together instead of stopping at
    // the first.
    QStringList missing;
    for (QAction* top : frame->menuBar()->actions()) {
      if (top->menu() != nullptr) missing << ItemsWithoutText(top->menu());
    }
    // The recent files, once there are some.
    for (uint32_t i = 0; i < 4; ++i) {
      if (frame->ActionFor(ID_FILE_MRU_FILE1 + i)->statusTip().isEmpty()) missing << QString::number(i + 1);
    }
    for (QAction* a : frame->findChild<QToolBar*>()->actions()) {
      if (!a->isSeparator() && a->data().isValid() && a->statusTip().isEmpty()) missing << "toolbar/" + a->text();
    }
    CMovieSceneBar scenes;
    missing << ItemsWithoutText(scenes.context_menu());
    CCharacterLibraryBar characters;
    // The menu is a temporary that lives to the end of this statement, which is long enough
    // because the list holds copies of the strings.
    missing << ItemsWithoutText(characters.CreateContextMenu().get());
    CMotionLibraryBar motions;
    missing << ItemsWithoutText(motions.PrepareContextMenu());
    QVERIFY2(missing.isEmpty(), qPrintable(missing.join(", ")));
  }

  void panelCommandsCarryTheirTexts() {
    CMotionLibraryBar motions;
    const std::pair<uint32_t, const char*> motion_buttons[] = {
        {ID_ACTION_ADD, "マスコットモーションの追加"},
        {ID_ACTION_IMPORT,
         "他のMorva Flash Builder ドキュメントからマスコットモーションをインポートし、ライブラリーに追加します"},
        {ID_ACTION_EDIT, "選択項目を編集します。"},
        {ID_ACTION_COPY, "選択項目をコピーします。"},
        {ID_ACTION_PASTE, "貼り付け"},
        {ID_ACTION_DELETE, "選択項目をライブラリーから削除します。"},
    };
    for (const auto& [id, text] : motion_buttons) QCOMPARE(motions.button(id)->statusTip(), QString::fromUtf8(text));
    QCOMPARE(motions.mascot_combo()->statusTip(), QStringLiteral("参照するマスコットのイメージを指定します。"));
    QStringList add_items;
    for (QAction* a : motions.add_menu()->actions()) add_items << a->statusTip();
    // Comparing whole lists also fixes the number and the order of the items: pose, motion,
    // layered motion.
    QCOMPARE(add_items, (QStringList{QStringLiteral("ポーズの作成し、ライブラリーに追加します。"),
                                     QStringLiteral("モーションの作成、ライブラリーに追加します。"),
                                     QStringLiteral("レイヤードモーションの作成、ライブラリーに追加します。")}));

    CShapeLibraryBar shapes;
    const std::pair<QWidget*, const char*> shape_controls[] = {
        {static_cast<QWidget*>(shapes.shape_list()), "シェープライブラリー"},
        {static_cast<QWidget*>(shapes.keyword_list()), "キーワード一覧"},
        {static_cast<QWidget*>(shapes.search_edit()), "シェープの検索"},
        {static_cast<QWidget*>(shapes.line_button()), "シェープの線の色を変更します。"},
        {static_cast<QWidget*>(shapes.fill_button()), "シェープの塗りつぶしの色を変更します。"},
        {static_cast<QWidget*>(shapes.fill_off_check()), "塗りつぶしなし"},
        {static_cast<QWidget*>(shapes.line_off_check()), "線なし"},
        {static_cast<QWidget*>(shapes.width_slider()), "線の太さ"},
    };
    for (const auto& [control, text] : shape_controls) QCOMPARE(control->statusTip(), QString::fromUtf8(text));

    CMovieSceneBar scenes;
    QAction* preview = MenuItem(scenes.context_menu(), QStringLiteral("シーンプレビュー"));
    QVERIFY(preview != nullptr);
    // The panel's preview has a text of its own about the selected scene, while the main menu's
    // preview command speaks of the scene being edited.
    QCOMPARE(preview->statusTip(), QStringLiteral("選択シーンをプレビュー"));

    CCharacterLibraryBar characters;
    std::unique_ptr<QMenu> menu = characters.CreateContextMenu();
    QAction* import = MenuItem(menu.get(), QStringLiteral("キャラクターのインポート"));
    QVERIFY(import != nullptr);
    QCOMPARE(import->statusTip(), CommandStatusText(ID_IMPORT_CHARACTERS));
    std::unique_ptr<QMenu> add = characters.CreateAddMenu(nullptr);
    QCOMPARE(MenuItem(add.get(), QStringLiteral("マスコット"))->statusTip(),
             QStringLiteral("マスコットキャラクターを新規作成します。"));
  }

  void hoveringAMenuItemShowsItsTextInTheStatusBar() {
    CMainFrame* frame = app_->m_pMainFrame;
    QVERIFY(QTest::qWaitForWindowExposed(frame));
    frame->activateWindow();
    QMenu* movie = TopMenu(frame, QStringLiteral("ムービー出力(&M)"));
    QVERIFY(movie != nullptr);
    // popup returns at once and leaves the menu open, where exec would hold the test until the
    // menu closed.
    movie->popup(frame->mapToGlobal(QPoint(20, 20)));
    QVERIFY(QTest::qWaitForWindowExposed(movie));
    HoverMenuItem(movie, frame->ActionFor(ID_PUBLISH_FLASH));
    QTRY_COMPARE(frame->statusBar()->currentMessage(), QStringLiteral("Flashムービーを出力します。"));
    movie->close();
  }

  void aFloatingPanelsTextsReachTheFramesStatusBar() {
    CMainFrame* frame = app_->m_pMainFrame;
    QVERIFY(QTest::qWaitForWindowExposed(frame));
    QDockWidget* dock = frame->PanelDock(PanelId::Scene);
    // A floating dock is a window of its own, and Qt hands a status tip event up the parents only
    // as far as the window, so the text reaches the status bar only if it is passed on to the
    // frame.
    dock->setFloating(true);
    dock->show();
    QVERIFY(QTest::qWaitForWindowExposed(dock));
    auto* scenes = qobject_cast<CMovieSceneBar*>(dock->widget());
    QVERIFY(scenes != nullptr);
    // Over a button of the panel.
    QToolButton* add = scenes->button(ID_SCENE_ADD);
    QStatusTipEvent enter(add->statusTip());
    QApplication::sendEvent(add, &enter);
    QCOMPARE(frame->statusBar()->currentMessage(), QStringLiteral("シーンの追加"));
    // Over an item of its context menu, a window of its own.
    frame->statusBar()->clearMessage();
    QMenu* menu = scenes->context_menu();
    menu->popup(dock->mapToGlobal(QPoint(10, 10)));
    QVERIFY(QTest::qWaitForWindowExposed(menu));
    HoverMenuItem(menu, MenuItem(menu, QStringLiteral("シーンの追加")));
    QTRY_COMPARE(frame->statusBar()->currentMessage(), QStringLiteral("シーンの追加"));
    menu->close();
  }

  // The pointer rests on a button when it is clicked, and the command runs a
  // modal window (the preview's progress box, a file dialog) that takes the
  // pointer's leave away from the button. Once the command is done the
  // status bar is back at its idle text, for every command: the toolbar's,
  // the menus' and the panels' own.
  void theIdleTextComesBackOnceACommandIsDone() {
    // Takes the place of real process starts, so the previews only leave their command lines here.
    // The launcher is a local, so the previous one must be set again before the function ends.
    RecordingLauncher launcher;
    IProcessLauncher* previous = SetProcessLauncher(&launcher);
    CMainFrame* frame = app_->m_pMainFrame;
    frame->show();
    frame->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(frame));
    auto* toolbar = frame->findChild<QToolBar*>();
    auto* scenes = qobject_cast<CMovieSceneBar*>(frame->PanelDock(PanelId::Scene)->widget());
    QVERIFY(toolbar != nullptr && scenes != nullptr);
    struct Case {
      const char* name;
      QAbstractButton* button;
    };
    const Case cases[] = {
        {"preview the scene", ToolButton(toolbar, frame->ActionFor(ID_PREVIEW_SCENE))},
        {"preview all scenes", ToolButton(toolbar, frame->ActionFor(ID_PREVIEW_ALL_SCENES))},
        {"new", ToolButton(toolbar, frame->ActionFor(ID_FILE_NEW))},
        {"the scene panel's preview", scenes->button(ID_SCENE_PREVIEW)},
        {"the scene panel's add", scenes->button(ID_SCENE_ADD)},
    };
    for (const Case& c : cases) {
      QVERIFY2(c.button != nullptr && c.button->isEnabled(), c.name);
      // The pointer comes onto the button: its text shows.
      QEvent enter(QEvent::Enter);
      // No Leave event follows in this loop, so the text has to be cleared by the command's own
      // run.
      QApplication::sendEvent(c.button, &enter);
      QVERIFY2(!frame->statusBar()->currentMessage().isEmpty(), c.name);
      // Clicked where it stands; the modal window comes and goes meanwhile.
      c.button->click();
      // click() runs the button's command before it returns, so the text must be gone already,
      // without waiting.
      QVERIFY2(frame->statusBar()->currentMessage().isEmpty(), c.name);
    }
    // Three of the five buttons start a process: the two previews on the toolbar and the panel's
    // preview. New and add start none.
    QCOMPARE(launcher.started.size(), size_t{3});
    // A command from the menu, with the text of the last item hovered in it.
    QMenu* file = TopMenu(frame, QStringLiteral("ﾌｧｲﾙ(&F)"));
    QVERIFY(file != nullptr);
    QStatusTipEvent tip(frame->ActionFor(ID_FILE_NEW)->statusTip());
    QApplication::sendEvent(frame, &tip);
    frame->ActionFor(ID_FILE_NEW)->trigger();
    QCOMPARE(frame->statusBar()->currentMessage(), QString());
    SetProcessLauncher(previous);
  }

  void helpThatNoBrowserShowsIsReported() {
    // A help page beside the test program, where the program looks for it.
    const QString folder = QCoreApplication::applicationFilePath() + QStringLiteral("-help");
    QDir().mkpath(folder);
    QFile page(folder + QStringLiteral("/index.html"));
    QVERIFY(page.open(QIODevice::WriteOnly));
    page.write("<html></html>");
    page.close();
    // The topic number becomes the page's anchor: 26 gives index.html#topic26.
    app_->WinHelpInternal(26);
    QCOMPARE(opener_.urls.size(), size_t{1});
    QVERIFY(opener_.urls[0].ends_with("-help/index.html#topic26"));
    QVERIFY(dialogs_.messages.empty());
    opener_.fail = true;
    // The same request again, now failing. The opener calls back before it returns, so the message
    // can be counted without waiting.
    app_->WinHelpInternal(26);
    // Removed ahead of the checks, since a failing one returns at once and would leave the folder
    // behind.
    QDir(folder).removeRecursively();
    QCOMPARE(dialogs_.messages.size(), size_t{1});
    QVERIFY(dialogs_.messages[0].starts_with("ヘルプを表示できませんでした。"));
  }

  void aPublishedPageThatNoBrowserShowsIsReported() {
    QStringList told;
    const OutputDialogPrompts saved = CurrentOutputDialogPrompts();
    // The prompts are one shared object and the new handler refers to a local list, so the saved
    // copy goes back before a failing check can return.
    CurrentOutputDialogPrompts().message = [&told](QWidget*, const QString& text) { told << text; };
    opener_.fail = true;
    QtPublishUi ui(app_->m_pMainFrame);
    ui.OpenWithDefaultApp("/tmp/movie.html");
    CurrentOutputDialogPrompts() = saved;
    QCOMPARE(opener_.urls, std::vector<std::string>{"file:///tmp/movie.html"});
    QCOMPARE(told.size(), 1);
    QVERIFY(told[0].startsWith(QStringLiteral("/tmp/movie.html\nを開けませんでした。")));
  }

  void xdgOpenThatFailsIsAFailure() {
    struct Case {
      const char* name;
      std::string program;
      bool fails;
    };
    const Case cases[] = {
        {"shown", FakeXdgOpen("fake_xdg_open_ok", 0), false},
        {"no program for the kind", FakeXdgOpen("fake_xdg_open_none", 3), true},
        {"the program refused", FakeXdgOpen("fake_xdg_open_failed", 4), true},
        {"no xdg-open", "/nonexistent/xdg-open", true},
    };
    for (const Case& c : cases) {
      // Opener and flag belong to one round of the loop and the callback writes to the flag, so
      // the answer has to be awaited inside the round.
      XdgDesktopOpener opener(c.program);
      bool failed = false;
      opener.Open("file:///tmp/page.html", [&failed] { failed = true; });
      // The answer comes from the event loop; give the script time to end.
      QTest::qWait(c.fails ? 0 : 300);
      if (c.fails) {
        QTRY_VERIFY2(failed, c.name);
      } else {
        QVERIFY2(!failed, c.name);
      }
    }
  }

 private:
  MemoryProfile profile_;
  ScopedProfile scope_{&profile_};
  testing::FakeDialogs dialogs_;
  std::unique_ptr<CMascotJorinApp> app_;
  FakeDesktopOpener opener_;
  // Not owned: the opener that was in force before init, given back in cleanup.
  IDesktopOpener* before_ = nullptr;
};

MORVA_UI_TEST_MAIN(StatusTextsTest)
#include "status_texts_test.moc"
