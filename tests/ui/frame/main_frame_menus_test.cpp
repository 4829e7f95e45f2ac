// The main window's shell: every menu command with its text, shortcut and
// state, the panels and their ウインドウ toggles, handlers other windows set,
// the timeline panel following the edit target, the status panes and the
// movie properties applied to the movie.
#include <QAction>
#include <QComboBox>
#include <QDockWidget>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QTest>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "editors/dialogs/movie_properties_dlg.h"
#include "model/button_character.h"
#include "model/document_file.h"
#include "model/movie.h"
#include "model/sprite_character.h"
#include "model/timeline.h"
#include "platform/profile.h"
#include "support/fake_dialogs.h"
#include "support/main_frame_fixture.h"
#include "support/ui_test_main.h"
#include "tools/mrvtool/sample_movie.h"
#include "ui/frame/command_ids.h"
#include "ui/frame/main_frame.h"
#include "ui/frame/main_status_bar.h"
#include "ui/frame/mascot_jorin_doc.h"
#include "ui/frame/splash_window.h"
#include "ui/stage/mascot_jorin_view.h"

using namespace morva;
namespace fs = std::filesystem;

namespace {

// The menu path of an action: "ﾌｧｲﾙ(&F)/インポート/キャラクター".
QString MenuPath(QMenuBar* bar, QAction* target) {
  std::function<QString(QMenu*, const QString&)> find = [&](QMenu* menu, const QString& prefix) -> QString {
    for (QAction* a : menu->actions()) {
      if (a == target) return prefix + a->text();
      if (a->menu() != nullptr) {
        const QString p = find(a->menu(), prefix + a->text() + "/");
        if (!p.isEmpty()) return p;
      }
    }
    return QString();
  };
  for (QAction* top : bar->actions()) {
    if (top->menu() == nullptr) continue;
    const QString p = find(top->menu(), top->text() + "/");
    if (!p.isEmpty()) return p;
  }
  return QString();
}

}  // namespace

class MainFrameMenusTest : public QObject, protected testing::MainFrameFixture {
  Q_OBJECT

 private:
 private slots:
  void init() {
    SetUpProfile("MainFrameMenusTest", "unused.mrv");
    QVERIFY(StartApp());
  }

  void cleanup() { TearDown(); }

  void everyCommandIsOnItsMenu() {
    enum State { kEnabled, kGreyed, kAny };
    struct Row {
      uint32_t id;
      const char* path;
      QKeySequence shortcut;
      State state;
    };
    const Row rows[] = {
        {ID_FILE_NEW, "ﾌｧｲﾙ(&F)/新規作成(&N)", QKeySequence(Qt::CTRL | Qt::Key_N), kEnabled},
        {ID_FILE_OPEN, "ﾌｧｲﾙ(&F)/開く(&O)...", QKeySequence(Qt::CTRL | Qt::Key_O), kEnabled},
        {ID_FILE_SAVE, "ﾌｧｲﾙ(&F)/上書き保存(&S)", QKeySequence(Qt::CTRL | Qt::Key_S), kEnabled},
        {ID_FILE_SAVE_AS, "ﾌｧｲﾙ(&F)/名前を付けて保存(&A)...", {}, kEnabled},
        // The character library panel takes these on.
        {ID_LOAD_IMAGE, "ﾌｧｲﾙ(&F)/読み込み/イメージファイル", {}, kAny},
        {ID_LOAD_SOUND, "ﾌｧｲﾙ(&F)/読み込み/サウンドファイル", {}, kAny},
        {ID_LOAD_MASCOT, "ﾌｧｲﾙ(&F)/読み込み/マスコットイメージ", {}, kAny},
        {ID_LOAD_QAS, "ﾌｧｲﾙ(&F)/読み込み/QASファイル", {}, kAny},
        // The import commands.
        {ID_IMPORT_CHARACTERS, "ﾌｧｲﾙ(&F)/インポート/キャラクター", {}, kEnabled},
        {ID_IMPORT_MOTIONS, "ﾌｧｲﾙ(&F)/インポート/マスコットモーション", {}, kEnabled},
        {ID_IMPORT_SCENES, "ﾌｧｲﾙ(&F)/インポート/ムービーシーン", {}, kEnabled},
        {ID_APP_EXIT, "ﾌｧｲﾙ(&F)/アプリケーションの終了(&X)", {}, kEnabled},
        {ID_EDIT_UNDO, "編集(&E)/元に戻す(&U)", QKeySequence(Qt::CTRL | Qt::Key_Z), kEnabled},
        {ID_EDIT_REDO, "編集(&E)/やり直し(&R)", QKeySequence(Qt::CTRL | Qt::Key_Y), kEnabled},
        {ID_EDIT_BUTTON, "編集(&E)/ボタンの編集", {}, kEnabled},
        {ID_EDIT_SPRITE, "編集(&E)/スプライトの編集", {}, kEnabled},
        {ID_MOVIE_PROPERTIES, "表示(&V)/ムービープロパティー(&M)", {}, kEnabled},
        {ID_ZOOM_25, "表示(&V)/ズーム/25%", {}, kEnabled},
        {ID_ZOOM_FIT, "表示(&V)/ズーム/ウィンドウサイズに合わせる", {}, kEnabled},
        {ID_VIEW_TOOLBAR, "表示(&V)/ツール バー(&T)", {}, kEnabled},
        {ID_VIEW_STATUS_BAR, "表示(&V)/ステータス バー(&S)", {}, kEnabled},
        {ID_PLAY_IN_STAGE, "ムービー出力(&M)/ステージ内再生(&P)", {}, kEnabled},
        {ID_PREVIEW_SCENE, "ムービー出力(&M)/シーンプレビュー(&S)", {}, kAny},
        {ID_PREVIEW_ALL_SCENES, "ムービー出力(&M)/オールシーン プレビュー(&A)", {}, kAny},
        {ID_PREVIEW_BUTTON, "ムービー出力(&M)/ボタンキャラクターのプレビュー", {}, kAny},
        {ID_PREVIEW_SPRITE, "ムービー出力(&M)/スプライトキャラクターのプレビュー", {}, kAny},
        {ID_PUBLISH_FLASH, "ムービー出力(&M)/Flashムービーの出力(&O)", {}, kAny},
        {ID_SCREEN_SAVER_OUTPUT, "ムービー出力(&M)/スクリーンセーバーの出力", {}, kAny},
        {ID_PROJECTOR_OUTPUT, "ムービー出力(&M)/プロジェクターの出力", {}, kAny},
        {ID_VIEW_CHARACTER_LIBRARY, "ウインドウ(&W)/キャラクターライブラリー", {}, kEnabled},
        {ID_VIEW_SCENES, "ウインドウ(&W)/ムービーシーン", {}, kEnabled},
        {ID_VIEW_MOTION_LIBRARY, "ウインドウ(&W)/モーションライブラリー", {}, kEnabled},
        {ID_VIEW_TIMELINE, "ウインドウ(&W)/ムービータイムライン", {}, kEnabled},
        {ID_VIEW_SHAPE_LIBRARY, "ウインドウ(&W)/シェープライブラリー", {}, kEnabled},
        {ID_RESET_LAYOUT, "ウインドウ(&W)/ﾊﾟﾈﾙの初期ﾚｲｱｳﾄ", {}, kEnabled},
        {ID_HELP_FINDER, "ヘルプ(&H)/トピックの検索(&H)", QKeySequence(Qt::Key_F1), kEnabled},
        {ID_APP_ABOUT, "ヘルプ(&H)/Morva Flash Builder ﾊﾞｰｼﾞｮﾝ情報(&A)...", {}, kEnabled},
    };
    frame().UpdateCommandStates();
    for (const Row& row : rows) {
      QAction* action = frame().ActionFor(row.id);
      QVERIFY2(action != nullptr, row.path);
      QCOMPARE(MenuPath(frame().menuBar(), action), QString::fromUtf8(row.path));
      QCOMPARE(action->shortcut(), row.shortcut);
      // Greyed exactly when nobody can carry the command out yet.
      if (row.state != kAny) QVERIFY2(action->isEnabled() == (row.state == kEnabled), row.path);
      // Commands that check their state as they run stay enabled between menu passes.
      const bool checks_itself = row.id == ID_EDIT_UNDO || row.id == ID_EDIT_REDO || row.id == ID_EDIT_BUTTON ||
                                 row.id == ID_EDIT_SPRITE || row.id == ID_PLAY_IN_STAGE ||
                                 row.id == ID_PREVIEW_BUTTON || row.id == ID_PREVIEW_SPRITE;
      QCOMPARE(action->isEnabled(), frame().IsCommandEnabled(row.id) || checks_itself);
    }
  }

  void handlersComeBeforeTheFramesOwnCommand() {
    // A panel's handler runs instead of the frame's own command while set,
    // and its enable answer holds; removed, the frame's command is back.
    const uint32_t id = ID_IMPORT_MOTIONS;
    int runs = 0;
    bool allowed = false;
    frame().SetCommandHandler(
        id, [&] { ++runs; }, [&] { return allowed; });
    frame().UpdateCommandStates();
    QVERIFY(frame().ActionFor(id)->isEnabled());
    QVERIFY(!frame().IsCommandEnabled(id));
    QVERIFY(!frame().OnCommand(id));
    allowed = true;
    frame().ActionFor(id)->trigger();
    QCOMPARE(runs, 1);
    QVERIFY(dialogs_->open_titles.empty());
    frame().SetCommandHandler(id, {});
    frame().UpdateCommandStates();
    dialogs_->open_answers.push_back(std::nullopt);
    frame().ActionFor(id)->trigger();
    QCOMPARE(runs, 1);
    QCOMPARE(dialogs_->open_titles.size(), size_t{1});
  }

  void panelsHaveTheirCaptionsAndToggle() {
    const struct {
      PanelId id;
      uint32_t command;
      const char* caption;
      bool shown;
    } panels[] = {
        {PanelId::CharacterLibrary, ID_VIEW_CHARACTER_LIBRARY, "キャラクターライブラリー", true},
        {PanelId::Scene, ID_VIEW_SCENES, "ムービーシーン", true},
        {PanelId::MotionLibrary, ID_VIEW_MOTION_LIBRARY, "マスコットモーションライブラリー", true},
        {PanelId::MovieTimeline, ID_VIEW_TIMELINE, "ムービータイムライン - [シーン：シーン1]", true},
        {PanelId::ShapeLibrary, ID_VIEW_SHAPE_LIBRARY, "シェープライブラリー", false},
    };
    for (const auto& p : panels) {
      QDockWidget* dock = frame().PanelDock(p.id);
      QVERIFY(dock != nullptr);
      QCOMPARE(dock->windowTitle(), QString::fromUtf8(p.caption));
      QVERIFY(dock->features() & QDockWidget::DockWidgetFloatable);
      QCOMPARE(!dock->isHidden(), p.shown);
      QAction* toggle = frame().ActionFor(p.command);
      QVERIFY(toggle->isCheckable());
      QCOMPARE(toggle->isChecked(), p.shown);
      toggle->trigger();
      QCOMPARE(!dock->isHidden(), !p.shown);
      QCOMPARE(toggle->isChecked(), !p.shown);
    }
    QVERIFY(frame().PanelDock(PanelId::ButtonTimeline)->isHidden());
    // A panel's window replaces the empty shell.
    auto* body = new QLabel(QStringLiteral("body"));
    frame().SetPanelWidget(PanelId::Scene, body);
    QCOMPARE(frame().PanelDock(PanelId::Scene)->widget(), static_cast<QWidget*>(body));
    // The layout reset answered No changes nothing; Yes brings the default back.
    frame().SetConfirm([](const QString&) { return false; });
    frame().ActionFor(ID_RESET_LAYOUT)->trigger();
    QVERIFY(!frame().PanelDock(PanelId::ShapeLibrary)->isHidden());
    frame().SetConfirm([](const QString&) { return true; });
    frame().ActionFor(ID_RESET_LAYOUT)->trigger();
    QVERIFY(!frame().PanelDock(PanelId::ShapeLibrary)->isHidden());
    QVERIFY(!frame().PanelDock(PanelId::CharacterLibrary)->isHidden());
    QVERIFY(!frame().PanelDock(PanelId::MovieTimeline)->isHidden());
  }

  // The layout reset brings the four panels back and leaves the shape
  // library panel where it is, shown or hidden, docked or floating; only a
  // floating one that sticks out of the desktop comes to its top-left corner.
  void layoutResetLeavesTheShapePanel() {
    frame().show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame()));
    frame().SetConfirm([](const QString&) { return true; });
    QDockWidget* shape = frame().PanelDock(PanelId::ShapeLibrary);
    const QRect desktop = shape->screen()->virtualGeometry();
    enum Place { kHidden, kDocked, kFloating };
    const struct {
      const char* name;
      Place place;
      QPoint at;     // where a floating panel stands
      QPoint after;  // and where it stands after the reset
    } cases[] = {
        {"hidden", kHidden, {}, {}},
        {"docked", kDocked, {}, {}},
        {"floating inside", kFloating, desktop.topLeft() + QPoint(60, 70), desktop.topLeft() + QPoint(60, 70)},
        {"sticking out right", kFloating, QPoint(desktop.right() - 50, desktop.top() + 80), desktop.topLeft()},
        {"sticking out below", kFloating, QPoint(desktop.left() + 30, desktop.bottom() - 40), desktop.topLeft()},
    };
    for (const auto& c : cases) {
      shape->setFloating(false);
      shape->setVisible(c.place != kHidden);
      if (c.place == kFloating) {
        shape->setFloating(true);
        shape->move(c.at);
        QCoreApplication::processEvents();
        QCOMPARE(shape->frameGeometry().topLeft(), c.at);
      }
      // Another panel out of place, which the reset does bring back.
      frame().PanelDock(PanelId::Scene)->hide();
      frame().ActionFor(ID_RESET_LAYOUT)->trigger();
      QCoreApplication::processEvents();
      QVERIFY2(!frame().PanelDock(PanelId::Scene)->isHidden(), c.name);
      QVERIFY2(shape->isHidden() == (c.place == kHidden), c.name);
      QVERIFY2(frame().ActionFor(ID_VIEW_SHAPE_LIBRARY)->isChecked() == (c.place != kHidden), c.name);
      QVERIFY2(shape->isFloating() == (c.place == kFloating), c.name);
      if (c.place == kDocked) QVERIFY2(frame().dockWidgetArea(shape) == Qt::LeftDockWidgetArea, c.name);
      if (c.place == kFloating) {
        QVERIFY2(shape->frameGeometry().topLeft() == c.after, qPrintable(QStringLiteral("%1: at %2,%3")
                                                                             .arg(QString::fromUtf8(c.name))
                                                                             .arg(shape->frameGeometry().x())
                                                                             .arg(shape->frameGeometry().y())));
      }
    }
  }

  // Shrinking the frame to its smallest squeezes the docked panels; growing
  // it again gives them back the size the layout or the user gave them,
  // so the timeline shows its rows again.
  void dockedPanelsKeepTheirSizeThroughAResize() {
    QVERIFY(ShowFrame());
    QDockWidget* timeline = frame().PanelDock(PanelId::MovieTimeline);
    QDockWidget* characters = frame().PanelDock(PanelId::CharacterLibrary);
    QTRY_VERIFY(timeline->height() >= 120);
    struct Kept {
      int timeline_height;
      int library_width;
    };
    auto now = [&] { return Kept{timeline->height(), characters->width()}; };
    auto shrinkAndRestore = [&](const Kept& before, const char* when) {
      frame().resize(frame().minimumSizeHint());
      QTRY_VERIFY2(timeline->height() < before.timeline_height - 40, when);
      frame().resize(1000, 700);
      QTRY_VERIFY2(std::abs(timeline->height() - before.timeline_height) <= 2,
                   qPrintable(QStringLiteral("%1: timeline %2 high, was %3")
                                  .arg(QString::fromUtf8(when))
                                  .arg(timeline->height())
                                  .arg(before.timeline_height)));
      QTRY_VERIFY2(std::abs(characters->width() - before.library_width) <= 2, when);
    };
    shrinkAndRestore(now(), "default layout");
    // A size the user drags the separators to is the one kept.
    frame().resizeDocks({timeline}, {260}, Qt::Vertical);
    frame().resizeDocks({characters}, {320}, Qt::Horizontal);
    QTRY_VERIFY(timeline->height() > 200);
    QTRY_VERIFY(characters->width() > 300);
    shrinkAndRestore(now(), "the user's sizes");
  }

  void layoutSurvivesARestart() {
    frame().show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame()));
    frame().ActionFor(ID_VIEW_SCENES)->trigger();
    QDockWidget* motion = frame().PanelDock(PanelId::MotionLibrary);
    motion->setFloating(true);
    motion->move(40, 50);
    frame().ActionFor(ID_VIEW_STATUS_BAR)->trigger();
    QVERIFY(frame().close());
    QCOMPARE(profile_->GetInt(kSectionSettings, "SceneManVisible", -1), 0);
    QCOMPARE(profile_->GetInt(kSectionSettings, "MotionLibVisible", -1), 1);
    QCOMPARE(profile_->GetInt(kSectionSettings, "StatusBarShow", -1), 0);

    app_.reset();
    app_ = std::make_unique<CMascotJorinApp>();
    app_->SetDialogs(dialogs_.get());
    QVERIFY(app_->InitInstance({}));
    QVERIFY(frame().PanelDock(PanelId::Scene)->isHidden());
    QVERIFY(!frame().ActionFor(ID_VIEW_SCENES)->isChecked());
    QVERIFY(frame().PanelDock(PanelId::MotionLibrary)->isFloating());
    QVERIFY(frame().statusBar()->isHidden());

    // A damaged record falls back to the default layout.
    profile_->WriteBinary(kSectionSettings, "PanelDockState", {1, 2, 3, 4, 5});
    app_.reset();
    app_ = std::make_unique<CMascotJorinApp>();
    app_->SetDialogs(dialogs_.get());
    QVERIFY(app_->InitInstance({}));
    for (PanelId id : {PanelId::CharacterLibrary, PanelId::Scene, PanelId::MotionLibrary, PanelId::MovieTimeline}) {
      QVERIFY(!frame().PanelDock(id)->isHidden());
      QVERIFY(!frame().PanelDock(id)->isFloating());
    }
  }

  void timelinePanelFollowsTheEditTarget() {
    CCharacterLibrary& lib = movie().character_library();
    auto button = std::make_unique<CButtonCharacter>(lib);
    button->SetName("btn");
    CTimeline* button_timeline = button->GetTimeline();
    const int32_t button_id = lib.Add(std::move(button));
    auto sprite = std::make_unique<CSpriteCharacter>(lib);
    sprite->SetName("spr");
    CTimeline* sprite_timeline = sprite->GetTimeline();
    lib.Add(std::move(sprite));
    QDockWidget* movie_panel = frame().PanelDock(PanelId::MovieTimeline);
    QDockWidget* button_panel = frame().PanelDock(PanelId::ButtonTimeline);
    std::vector<CTimeline*> bound;
    frame().SetTimelineBinder(PanelId::ButtonTimeline, [&](CTimeline* t) { bound.push_back(t); });

    MessageCore::Instance().SendToMainFrame(UWM_PUSH_EDIT_TARGET, reinterpret_cast<WPARAM>(sprite_timeline), 0);
    QCOMPARE(movie_panel->windowTitle(), QStringLiteral("ムービータイムライン - [スプライト：spr]"));
    // Editing the scene's button from the stage: the current layer's character.
    movie().GetScene(0)->InsertLayer(button_id, 0, nullptr);
    MessageCore::Instance().SendToMainFrame(UWM_POP_EDIT_TARGET);
    movie().GetScene(0)->SetCurrentLayer(0);
    frame().ActionFor(ID_EDIT_BUTTON)->trigger();
    QCOMPARE(frame().GetCurrentEditTarget(), button_timeline);
    // While the sprite and the scene were edited the hidden button panel
    // held no timeline.
    QCOMPARE(bound, (std::vector<CTimeline*>{nullptr, nullptr, button_timeline}));
    QCOMPARE(button_panel->windowTitle(), QStringLiteral("ボタン - [btn]"));
    QVERIFY(!button_panel->isHidden());
    QVERIFY(movie_panel->isHidden());
    // The toggle acts on the button panel now.
    frame().ActionFor(ID_VIEW_TIMELINE)->trigger();
    QVERIFY(button_panel->isHidden());
    frame().ActionFor(ID_VIEW_TIMELINE)->trigger();
    // Back at the scene the movie panel returns.
    frame().edit_target_list()->setCurrentIndex(0);
    frame().SelectEditTarget();
    QVERIFY(button_panel->isHidden());
    QVERIFY(!movie_panel->isHidden());
    QCOMPARE(movie_panel->windowTitle(), QStringLiteral("ムービータイムライン - [シーン：シーン1]"));
    QCOMPARE(bound.back(), static_cast<CTimeline*>(nullptr));
  }

  void statusPanes_data() {
    QTest::addColumn<float>("rate");
    QTest::addColumn<QString>("text");
    QTest::newRow("whole") << 12.0f << QStringLiteral("フレームレート : 12 fps");
    QTest::newRow("half") << 12.5f << QStringLiteral("フレームレート : 12.5 fps");
    QTest::newRow("ten") << 10.0f << QStringLiteral("フレームレート : 10 fps");
    QTest::newRow("small") << 0.1f << QStringLiteral("フレームレート : 0.1 fps");
  }

  void statusPanes() {
    QFETCH(float, rate);
    QFETCH(QString, text);
    QCOMPARE(FrameRatePaneText(rate), text);
  }

  void sizePaneOpensTheMovieProperties() {
    auto* bar = qobject_cast<CMainStatusBar*>(frame().statusBar());
    QVERIFY(bar != nullptr);
    frame().show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame()));
    // The start-up picture takes the first press for itself.
    QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier);
    CSplashWindow::FilterAppMessage(&key);
    int opened = 0;
    frame().SetMoviePropertiesRunner([&](CMoviePropertiesDlg&) {
      ++opened;
      return false;
    });
    for (int pane : {CMainStatusBar::kSizePane, CMainStatusBar::kRatePane}) {
      QTest::mouseClick(bar->pane(pane), Qt::LeftButton);
    }
    QTest::mouseClick(bar->pane(0), Qt::LeftButton);
    QCOMPARE(opened, 2);
  }

  void moviePropertiesShiftTheScenes_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("anchor");
    QTest::addColumn<int>("dx");
    QTest::addColumn<int>("dy");
    QTest::newRow("grow about the centre") << 651 << 401 << 4 << 50 << 0;
    QTest::newRow("shrink about the centre") << 449 << 400 << 4 << -50 << 0;
    QTest::newRow("top-left stays") << 651 << 500 << 0 << 0 << 0;
    QTest::newRow("bottom-right stays") << 600 << 450 << 8 << 50 << 50;
  }

  void moviePropertiesShiftTheScenes() {
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, anchor);
    QFETCH(int, dx);
    QFETCH(int, dy);
    const int32_t id = movie().character_library().Add(sample::Image("p", 8, 8, 1, false));
    const POINT at{100, 100};
    CTimeline* scene = movie().GetScene(0);
    scene->InsertLayer(id, 0, &at);
    scene->PushUndoSnapshot();
    frame().SetMoviePropertiesRunner([&](CMoviePropertiesDlg& dialog) {
      dialog.SetSize(width, height);
      dialog.SetAnchor(anchor);
      dialog.rate_edit()->setText(QStringLiteral("29.970"));
      dialog.OnFrameRateEdited();
      return dialog.changed();
    });
    frame().ActionFor(ID_MOVIE_PROPERTIES)->trigger();
    QCOMPARE(movie().settings().width, width);
    QCOMPARE(movie().settings().height, height);
    QCOMPARE(movie().settings().frame_rate, 29.97f);
    QCOMPARE(scene->GetLayer(0)->GetKeyXForm(0)->x, 100 + dx);
    QCOMPARE(scene->GetLayer(0)->GetKeyXForm(0)->y, 100 + dy);
    QCOMPARE(frame().PaneText(2), QStringLiteral("サイズ : %1 x %2 pixel").arg(width).arg(height));
    QCOMPARE(frame().PaneText(3), QStringLiteral("フレームレート : 29.97 fps"));
    QCOMPARE(frame().view()->stage_width(), width);
    QVERIFY(app_->document()->IsModified());
    // The shift is one undo step of the scene.
    if (dx != 0 || dy != 0) {
      frame().ActionFor(ID_EDIT_UNDO)->trigger();
      QCOMPARE(scene->GetLayer(0)->GetKeyXForm(0)->x, 100);
    }
    // Saved and opened again, the settings are kept.
    const std::string path = (fs::temp_directory_path() / "props.mrv").string();
    dialogs_->save_answers.push_back(path);
    frame().ActionFor(ID_FILE_SAVE_AS)->trigger();
    dialogs_->open_answers.push_back(path);
    frame().ActionFor(ID_FILE_NEW)->trigger();
    QCOMPARE(movie().settings().width, 550);
    frame().ActionFor(ID_FILE_OPEN)->trigger();
    QCOMPARE(movie().settings().width, width);
    QCOMPARE(movie().settings().frame_rate, 29.97f);
    QCOMPARE(frame().PaneText(3), QStringLiteral("フレームレート : 29.97 fps"));
  }

  void unchangedPropertiesChangeNothing() {
    frame().SetMoviePropertiesRunner([](CMoviePropertiesDlg& dialog) {
      dialog.SetSize(550, 400);
      dialog.rate_edit()->setText(QStringLiteral("12"));
      dialog.OnFrameRateEdited();
      return dialog.changed();
    });
    app_->document()->SetModifiedFlag(false);
    frame().ActionFor(ID_MOVIE_PROPERTIES)->trigger();
    QVERIFY(!app_->document()->IsModified());
  }
};

MORVA_UI_TEST_MAIN(MainFrameMenusTest)
#include "main_frame_menus_test.moc"
