// Output commands from the menus: publish, previews, screen saver and
// projector, through the main frame with the dialogs and the player start
// answered by the test.
#include <QAction>
#include <QPushButton>
#include <QTest>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <QDockWidget>
#include "model/character.h"
#include "model/movie.h"
#include "model/swf_movie_writer.h"
#include "platform/process.h"
#include "platform/profile.h"
#include "support/fake_dialogs.h"
#include "support/main_frame_fixture.h"
#include "support/ui_test_main.h"
#include "swfplay/swf_reader.h"
#include "tools/mrvtool/sample_movie.h"
#include "ui/controls/progress_dlg.h"
#include "ui/frame/command_ids.h"
#include "ui/frame/main_frame.h"
#include "ui/panels/character_library_bar.h"

using namespace morva;
namespace fs = std::filesystem;

namespace {

class CancellingProgress : public SwfProgress {
 public:
  void SetMessage(const std::string&) override {}
  void SetPosition(int) override {}
  bool IsCancelled() override { return true; }
};

class FakePublishUi : public IPublishUi {
 public:
  std::string path;
  bool cancel = false;
  bool play = true;
  std::vector<std::string> messages;
  std::vector<std::string> questions;
  std::vector<std::string> opened;
  std::unique_ptr<SwfProgress> BeginProgress() override {
    if (cancel) return std::make_unique<CancellingProgress>();
    return std::make_unique<SwfNullProgress>();
  }
  void ShowMessage(const std::string& text) override { messages.push_back(text); }
  bool RunOptionsDialog(SwfPublishOptions& options) override {
    options.outputPath = path;
    options.createHtml = 0;
    return true;
  }
  bool AskYesNo(const std::string& text) override {
    questions.push_back(text);
    return play;
  }
  void OpenWithDefaultApp(const std::string& file) override { opened.push_back(file); }
};

class RecordingLauncher : public IProcessLauncher {
 public:
  std::vector<std::vector<std::string>> started;
  bool StartDetached(const std::vector<std::string>& argv, std::string*) override {
    started.push_back(argv);
    return true;
  }
};

std::vector<uint8_t> ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

class MainFrameOutputTest : public QObject, protected testing::MainFrameFixture {
  Q_OBJECT

 private:
  FakePublishUi ui_;
  RecordingLauncher launcher_;
  IProcessLauncher* previous_launcher_ = nullptr;
  fs::path dir_;

 private slots:
  void init() {
    SetUpProfile("MainFrameOutputTest", "unused.mrv");
    QVERIFY(StartApp());
    sample::FillScenes(frame().movie());
    ui_ = FakePublishUi();
    launcher_ = RecordingLauncher();
    previous_launcher_ = SetProcessLauncher(&launcher_);
    frame().SetPublishUi(&ui_);
    dir_ = fs::temp_directory_path() / "outputs";
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }

  void cleanup() {
    SetProcessLauncher(previous_launcher_);
    TearDown();
  }

  void publishFromTheMenuOpensThePlayer() {
    ui_.path = (dir_ / "movie.swf").string();
    frame().UpdateCommandStates();
    QVERIFY(frame().ActionFor(ID_PUBLISH_FLASH)->isEnabled());
    frame().ActionFor(ID_PUBLISH_FLASH)->trigger();
    QVERIFY(ui_.messages.empty());
    const std::vector<uint8_t> bytes = ReadAll(ui_.path);
    QVERIFY(!bytes.empty());
    // The engine reads the movie back.
    const swfplay::SwfFile file = swfplay::ReadSwfFile(bytes);
    QVERIFY(file.header.frame_count > 0);
    QVERIFY(!file.tags.empty());
    QCOMPARE(launcher_.started.size(), size_t{1});
    QVERIFY(launcher_.started[0][0].ends_with("MorvaSAPlayer"));
    QCOMPARE(launcher_.started[0].back(), ui_.path);
  }

  void cancelledPublishLeavesNoFile() {
    ui_.path = (dir_ / "cancelled.swf").string();
    ui_.cancel = true;
    frame().ActionFor(ID_PUBLISH_FLASH)->trigger();
    QVERIFY(!fs::exists(ui_.path));
    QVERIFY(launcher_.started.empty());
  }

  void previewsPlayTheTemporaryMovie() {
    for (uint32_t id : {ID_PREVIEW_SCENE, ID_PREVIEW_ALL_SCENES}) {
      launcher_.started.clear();
      frame().ActionFor(id)->trigger();
      QCOMPARE(launcher_.started.size(), size_t{1});
      const std::string movie = launcher_.started[0].back();
      QVERIFY(movie.ends_with("flashmovie.swf"));
      QVERIFY(!ReadAll(movie).empty());
    }
    // Button and sprite previews wait for a button or sprite being edited.
    QVERIFY(!frame().IsCommandEnabled(ID_PREVIEW_BUTTON));
    QVERIFY(!frame().IsCommandEnabled(ID_PREVIEW_SPRITE));
  }

  void libraryButtonAndSpritePlayInThePlayer() {
    sample::FillCharacters(frame().movie());
    auto* bar = qobject_cast<CCharacterLibraryBar*>(frame().PanelDock(PanelId::CharacterLibrary)->widget());
    QVERIFY(bar != nullptr);
    bar->RefreshList();
    for (const auto [type, command] : {std::pair{kCharacterButton, uint32_t(kCmdCharPreviewButton)},
                                       std::pair{kCharacterSprite, uint32_t(kCmdCharPreviewSprite)}}) {
      for (int row = 0; row < bar->list()->model()->rowCount(); ++row) {
        bar->SelectRow(row);
        const CCharacter* c = frame().movie().character_library().FindById(bar->SelectedId());
        if (c != nullptr && c->GetType() == type) break;
      }
      launcher_.started.clear();
      QVERIFY(bar->IsCommandEnabled(command));
      QVERIFY(bar->OnCommand(command));
      QCOMPARE(launcher_.started.size(), size_t{1});
      QVERIFY(!ReadAll(launcher_.started[0].back()).empty());
    }
  }

  void saverAndProjectorWithoutTheirStubWriteNothing_data() {
    QTest::addColumn<uint>("command");
    QTest::addColumn<QString>("name");
    QTest::newRow("screen saver") << uint(ID_SCREEN_SAVER_OUTPUT) << QStringLiteral("show.scr");
    QTest::newRow("projector") << uint(ID_PROJECTOR_OUTPUT) << QStringLiteral("show.exe");
  }

  void saverAndProjectorWithoutTheirStubWriteNothing() {
    QFETCH(uint, command);
    QFETCH(QString, name);
    const std::string path = (dir_ / name.toStdString()).string();
    int asked = 0;
    uint32_t asked_for = 0;
    frame().SetOutputDialogRunner([&](uint32_t id, void*, SwfPublishOptions*, std::string& out) -> bool {
      ++asked;
      asked_for = id;
      out = path;
      return true;
    });
    frame().ActionFor(command)->trigger();
    QCOMPARE(asked, 1);
    QCOMPARE(asked_for, uint32_t{command});
    // The stub is not beside the test program: a clear message, no file.
    QCOMPARE(ui_.messages.size(), size_t{1});
    QVERIFY(!fs::exists(path));
    QVERIFY(frame().isEnabled());
    // Cancel in the dialog writes nothing and asks nothing.
    frame().SetOutputDialogRunner([](uint32_t, void*, SwfPublishOptions*, std::string&) { return false; });
    frame().ActionFor(command)->trigger();
    QCOMPARE(ui_.messages.size(), size_t{1});
  }

  void progressDialogDisablesItsOwner() {
    {
      CProgressDlg dialog;
      QVERIFY(dialog.CreateModeless(&frame()));
      QVERIFY(!frame().isEnabled());
      QCOMPARE(dialog.windowTitle(), QStringLiteral("実行中"));
      dialog.SetPos(37);
      QCOMPARE(dialog.percent_text(), QStringLiteral("37%"));
      dialog.SetMessageText(QStringLiteral("プロジェクターに結合中"));
      dialog.SetDetailText(QStringLiteral("結合は1ステップで行われます。"));
      QCOMPARE(dialog.detail_text(), QStringLiteral("結合は1ステップで行われます。"));
      dialog.SetMessageText(QStringLiteral("次"));  // a new message drops the old detail
      QCOMPARE(dialog.detail_text(), QString());
      QVERIFY(!dialog.CheckCancel());
      dialog.cancel_button()->click();
      QVERIFY(dialog.CheckCancel());
      QVERIFY(!dialog.CheckCancel());  // the flag is consumed
    }
    QVERIFY(frame().isEnabled());
    QCOMPARE(CProgressDlg::PercentText(110), QStringLiteral("10%"));
    QCOMPARE(CProgressDlg::PercentText(100), QStringLiteral("100%"));
  }
};

MORVA_UI_TEST_MAIN(MainFrameOutputTest)
#include "main_frame_output_test.moc"
