// The player's help and status texts: F1 in any of its windows opens the
// one help topic, "トピックの検索" the contents, a browser that does not
// start is reported; each command shows its status text, also while the
// mouse is over its menu item.
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QTest>
#include <QWidgetAction>

#include <filesystem>
#include <functional>
#include <memory>

#include "platform/desktop_open.h"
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

// Records the addresses; fails them when told to.
class FakeDesktopOpener : public IDesktopOpener {
 public:
  void Open(const std::string& url, std::function<void()> on_failure) override {
    urls.push_back(url);
    if (fail && on_failure) on_failure();
  }
  std::vector<std::string> urls;
  bool fail = false;
};

// A folder holding the player's help under the name it is installed by.
std::string HelpFolder() {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "player_help_test";
  std::filesystem::create_directories(dir / "MorvaQS-help");
  std::filesystem::copy_file(MORVA_TEST_DATA_DIR "/../../res/player-help/index.html", dir / "MorvaQS-help/index.html",
                             std::filesystem::copy_options::overwrite_existing);
  return dir.string();
}

// The item under the mouse, as the menu takes it when the mouse moves onto
// it (the offscreen platform moves no real mouse).
void HoverMenuItem(QMenu* menu, QAction* action) { menu->setActiveAction(action); }

}  // namespace

class PlayerHelpAndStatusTest : public testing::PlayerWindowFixture {
  Q_OBJECT

 private slots:
  void init() {
    opener_ = FakeDesktopOpener();
    before_ = SetDesktopOpener(&opener_);
    QVERIFY(OpenWindow([](player::CMainFrame& f) { f.SetHelpFolder(QString::fromStdString(HelpFolder())); }));
  }
  void cleanup() {
    CloseWindow();
    SetDesktopOpener(before_);
  }

  void f1InEveryWindowOpensThePlayersTopic() {
    QTest::keyClick(frame_.get(), Qt::Key_F1);
    CAboutDlg about(frame_.get());
    about.show();
    QVERIFY(QTest::qWaitForWindowExposed(&about));
    QTest::keyClick(&about, Qt::Key_F1);
    QCOMPARE(opener_.urls.size(), size_t{2});
    for (const std::string& url : opener_.urls) {
      QVERIFY2(url.ends_with("/MorvaQS-help/index.html#topic194"), url.c_str());
    }
    // The page the topic names is there.
    QFile page(QStringLiteral(MORVA_TEST_DATA_DIR "/../../res/player-help/index.html"));
    QVERIFY(page.open(QIODevice::ReadOnly));
    QVERIFY(page.readAll().contains("<h2 id=\"topic194\">"));
    QVERIFY(errors_.isEmpty());
  }

  void topicSearchOpensTheContents() {
    frame_->action(ID_HELP_FINDER)->trigger();
    QCOMPARE(opener_.urls.size(), size_t{1});
    QVERIFY(opener_.urls[0].ends_with("/MorvaQS-help/index.html"));
  }

  void aBrowserThatDoesNotStartIsReported() {
    opener_.fail = true;
    QTest::keyClick(frame_.get(), Qt::Key_F1);
    QCOMPARE(errors_.size(), 1);
    QVERIFY(errors_[0].startsWith(QStringLiteral("ヘルプを表示できませんでした。")));
    QVERIFY(errors_[0].contains(QStringLiteral("MorvaQS-help/index.html")));
  }

  void missingHelpIsReported() {
    frame_->SetHelpFolder(QStringLiteral("/nonexistent"));
    QTest::keyClick(frame_.get(), Qt::Key_F1);
    QVERIFY(opener_.urls.empty());
    QCOMPARE(errors_, QStringList{QStringLiteral("ヘルプファイル \"MorvaQS.chm\" が見つかりません。")});
  }

  void commandsShowTheirStatusTexts() {
    const std::pair<int, const char*> cases[] = {
        {ID_MOVIE_PROPERTIES, "Flashムービーのプロパティー"},
        {ID_MOVIE_PAUSE, "再生を中断します。"},
        {ID_MOVIE_PLAY, "再生を開始します。"},
        {ID_MOVIE_REWIND, "巻き戻します。"},
        {ID_MOVIE_FORWARD, "次のフレームに移動します。"},
        {ID_MOVIE_FORWARD_HOLD, "次のフレームに移動します。"},
        {ID_MOVIE_BACK, "前のフレームに移動します。"},
        {ID_MOVIE_BACK_HOLD, "前のフレームに移動します。"},
        {ID_MOVIE_GOTO_END, "最後に進みます。"},
        {ID_MOVIE_FIT, "ウィンドウサイズにあわす / 原寸で表示を切り替えます。"},
        {ID_MOVIE_HIDE_OUTSIDE, "ステージ外の表示 / 非表示を切り替えます"},
        {ID_VIEW_FULLSCREEN, "フルスクリーンで表示　(Escキーで通常の表示に戻ります）"},
        {ID_VIEW_LEAVE_FULLSCREEN, "フルスクリーン表示を解除します。"},
    };
    for (const auto& [id, text] : cases) {
      QVERIFY2(frame_->action(id) != nullptr, text);
      QCOMPARE(frame_->action(id)->statusTip(), QString::fromUtf8(text));
    }
  }

  void everyMenuAndToolbarCommandHasAStatusText() {
    // The commands' own texts are checked above; here every item of every
    // menu and every toolbar button, the slider and counter among them.
    std::vector<std::pair<QString, QString>> commands;  // where, its status text
    std::function<void(QMenu*, const QString&)> walk = [&](QMenu* menu, const QString& path) {
      for (QAction* a : menu->actions()) {
        if (a->isSeparator()) continue;
        const QString name = path + QLatin1Char('/') + a->text();
        if (a->menu() != nullptr) {
          walk(a->menu(), name);
        } else {
          commands.emplace_back(name, a->statusTip());
        }
      }
    };
    for (QAction* top : frame_->menuBar()->actions()) walk(top->menu(), top->text());
    for (QAction* a : frame_->tool_bar()->actions()) {
      if (a->isSeparator()) continue;
      QWidget* shown = frame_->tool_bar()->widgetForAction(a);
      const bool own_widget = qobject_cast<QWidgetAction*>(a) != nullptr;
      commands.emplace_back(QStringLiteral("toolbar/") + (own_widget ? shown->toolTip() : a->toolTip()),
                            own_widget ? shown->statusTip() : a->statusTip());
    }
    QVERIFY(commands.size() > 25);
    for (const auto& [name, text] : commands) QVERIFY2(!text.isEmpty(), qPrintable(name));
    const std::pair<int, const char*> texts[] = {
        {ID_FILE_OPEN, "SWFファイルを開きます。"},
        {ID_APP_ABOUT, "バージョン情報を表示します。"},
        {ID_HELP_FINDER, "ヘルプのトピックを表示します。"},
    };
    for (const auto& [id, text] : texts) QCOMPARE(frame_->action(id)->statusTip(), QString::fromUtf8(text));
  }

  void menusShowTheKeysInTheirOwnWords() {
    // The text after the tab is what the menu shows beside the command.
    const std::pair<int, const char*> keys[] = {
        {ID_MOVIE_PAUSE, "Ctrl + C"},   {ID_MOVIE_PLAY, "Ctrl + Enter"}, {ID_MOVIE_REWIND, "Ctrl + ↑"},
        {ID_MOVIE_FORWARD, "Ctrl + →"}, {ID_MOVIE_BACK, "Ctrl + ←"},     {ID_MOVIE_GOTO_END, "Ctrl + ↓"},
    };
    for (const auto& [id, key] : keys) {
      QCOMPARE(frame_->action(id)->text().section(QLatin1Char('\t'), 1), QString::fromUtf8(key));
    }
    // The keys themselves still work: Ctrl+Enter plays a stopped movie.
    testing::SwfBuilder swf(11000, 8000);
    for (int i = 0; i < 3; ++i) swf.ShowFrame();
    swf.End();
    QVERIFY(frame_->OpenDocumentFile(QString::fromStdString(testing::WriteTestFile("keys.swf", swf.Bytes()))));
    frame_->OnCommand(ID_MOVIE_PAUSE);
    QVERIFY(!frame_->view()->control()->IsPlaying());
    frame_->activateWindow();
    QTest::keyClick(frame_.get(), Qt::Key_Return, Qt::ControlModifier);
    QVERIFY(frame_->view()->control()->IsPlaying());
  }

  void hoveringAMenuItemShowsItsTextInTheStatusBar() {
    // A movie, so that the commands are enabled: a menu shows the texts of
    // enabled items only.
    testing::SwfBuilder swf(11000, 8000);
    for (int i = 0; i < 3; ++i) swf.ShowFrame();
    swf.End();
    QVERIFY(frame_->OpenDocumentFile(QString::fromStdString(testing::WriteTestFile("status.swf", swf.Bytes()))));
    QMenu* view = nullptr;
    for (QAction* top : frame_->menuBar()->actions()) {
      if (top->text() == QStringLiteral("表示(&V)")) view = top->menu();
    }
    QVERIFY(view != nullptr);
    view->popup(frame_->mapToGlobal(QPoint(20, 20)));
    QVERIFY(QTest::qWaitForWindowExposed(view));
    HoverMenuItem(view, frame_->action(ID_MOVIE_PROPERTIES));
    QTRY_COMPARE(frame_->statusBar()->currentMessage(), QStringLiteral("Flashムービーのプロパティー"));
    HoverMenuItem(view, frame_->action(ID_VIEW_FULLSCREEN));
    QTRY_COMPARE(frame_->statusBar()->currentMessage(),
                 QStringLiteral("フルスクリーンで表示　(Escキーで通常の表示に戻ります）"));
    view->close();
  }

 private:
  FakeDesktopOpener opener_;
  IDesktopOpener* before_ = nullptr;
};

MORVA_PLAYER_TEST_MAIN(PlayerHelpAndStatusTest)
#include "help_and_status_test.moc"
