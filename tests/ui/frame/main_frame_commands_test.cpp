// The main frame's commands that open another window: importing from
// another document, editing the current layer's text or shape, the stage's
// text tool, and the character library's commands the frame carries out
// (shape library, initial pose adjustment).
#include <QAction>
#include <QDockWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "editors/dialogs/import_dialogs.h"
#include "editors/dialogs/text_edit_dlg.h"
#include "model/editor_services.h"
#include "model/mascot_character.h"
#include "model/mascot_pose.h"
#include "model/movie.h"
#include "model/shape_character.h"
#include "model/text_character.h"
#include "platform/archive.h"
#include "platform/cp932.h"
#include "platform/profile.h"
#include "support/fake_dialogs.h"
#include "support/import_fixture.h"
#include "support/main_frame_fixture.h"
#include "support/ui_test_main.h"
#include "ui/controls/lockable_list_ctrl.h"
#include "ui/frame/command_ids.h"
#include "ui/frame/editor_services.h"
#include "ui/frame/main_frame.h"
#include "ui/frame/mascot_jorin_doc.h"
#include "ui/panels/character_library_bar.h"
#include "ui/panels/movie_scene_bar.h"
#include "ui/stage/mascot_jorin_view.h"
#include "ui/stage/stage_tool.h"

using namespace morva;
namespace fs = std::filesystem;

namespace {

// A pose builder that moves the pose's x by 7 and ends as it is told.
class FakePoseBuilder : public IActionBuilder {
 public:
  // The counters are pointers to the test's own variables, because the builder is handed over in a
  // unique_ptr and cannot be asked once the command is done. They must outlive it.
  explicit FakePoseBuilder(int result, int* runs, int32_t* seen_x) : result_(result), runs_(runs), seen_x_(seen_x) {}
  // The cast is unchecked, so this builder can only be given mascots.
  void SetMascot(CCharacter* mascot) override { mascot_ = static_cast<CMascotCharacter*>(mascot); }
  // One object serves both ways: the caller puts the starting pose in through this reference and
  // reads the edited one out of it after DoModal.
  CMascotAction& GetAction() override { return pose_; }
  void SkipLibraryNameCheck() override {}
  int DoModal() override {
    ++*runs_;
    // The mascot is drawn plainly while its adjustment is edited.
    *seen_x_ = mascot_->GetAdjustment().x;
    // Added to the pose it was given, so the result shows that the start value arrived: 5 becomes
    // 12, while an empty pose would give 7.
    pose_.x += 7;
    return result_;
  }

 private:
  int result_;
  int* runs_;
  int32_t* seen_x_;
  // Borrowed from the caller. DoModal reads it, so SetMascot has to come first.
  CMascotCharacter* mascot_ = nullptr;
  CMascotPose pose_;
};

}  // namespace

// The fixture provides the application, the profile, the scripted dialogs and the frame() and
// movie() shortcuts. This class adds a source document to import from and a way to put a character
// on the stage.
class MainFrameCommandsTest : public QObject, protected testing::MainFrameFixture {
  Q_OBJECT

 private:
  fs::path dir_;

  bool modified() { return app_->document()->IsModified(); }

  std::string WriteSource() {
    const std::vector<uint8_t> bytes = test::SourceBytes();
    const fs::path path = dir_ / "source.mrv";
    // The stream is a temporary that closes at the end of the statement, so the file is complete
    // before its path is returned.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return path.string();
  }

  // The current scene's new layer showing `character`, made current.
  void PlaceOnStage(std::unique_ptr<CCharacter> character) {
    // The library takes over the character and returns its id, and the layer refers to it by that
    // id alone.
    const int32_t id = movie().character_library().Add(std::move(character));
    test::AddLayer(*movie().GetScene(0), id);
    // The edit command works on the current layer, so the new one has to be chosen.
    movie().GetScene(0)->SetCurrentLayer(0);
  }

 private slots:
  void init() {
    SetUpProfile("frame-commands", "unused.mrv");
    // Only the folder of the fixture's path is used, and cleanup() removes it with everything in
    // it.
    dir_ = fs::path(path_).parent_path();
    QVERIFY(StartApp());
  }

  // The application ends before its folder is removed.
  void cleanup() {
    TearDown();
    fs::remove_all(dir_);
  }

  void importsTakeWhatIsChosen_data() {
    // The column type has to match the type named in QFETCH exactly, hence the uint casts in the
    // rows.
    QTest::addColumn<uint>("command");
    QTest::addColumn<QString>("title");
    QTest::newRow("characters") << uint(ID_IMPORT_CHARACTERS) << QStringLiteral("キャラクターのインポート");
    QTest::newRow("motions") << uint(ID_IMPORT_MOTIONS) << QStringLiteral("マスコットモーションのインポート");
    QTest::newRow("scenes") << uint(ID_IMPORT_SCENES) << QStringLiteral("ムービーシーンのインポート");
  }

  void importsTakeWhatIsChosen() {
    QFETCH(uint, command);
    QFETCH(QString, title);
    const std::string source = WriteSource();
    // Taken before the import, since the checks at the end are about growth and not about fixed
    // totals.
    const size_t characters = movie().character_library().GetCount();
    const size_t motions = movie().motion_library().GetCount();
    const int scenes = movie().GetSceneCount();

    frame().UpdateCommandStates();
    QVERIFY(frame().ActionFor(command)->isEnabled());
    // Cancelled in the file dialog: nothing happens.
    dialogs_->open_answers.push_back(std::nullopt);
    int runs = 0;
    // Takes the place of the dialog's own modal loop: it chooses every entry, presses import and
    // returns the dialog's result. It is set before the cancelled attempt too, so that runs
    // staying 0 proves no import dialog was opened then.
    frame().SetModalRunner([&](QDialog& dialog) {
      ++runs;
      // Unchecked, and valid because the three import commands open dialogs that share this base.
      auto& import = static_cast<CImportDlgBase&>(dialog);
      import.list()->selectAll();
      import.OnImport();
      return dialog.result();
    });
    frame().ActionFor(command)->trigger();
    QCOMPARE(runs, 0);
    QCOMPARE(dialogs_->open_titles.back(), title.toStdString());

    dialogs_->open_answers.push_back(source);
    frame().ActionFor(command)->trigger();
    QCOMPARE(runs, 1);
    QVERIFY(modified());
    switch (command) {
      case ID_IMPORT_CHARACTERS: QVERIFY(movie().character_library().GetCount() > characters); break;
      // The source brings exactly one motion and one scene, while for characters it is only asked
      // that there are more than before.
      case ID_IMPORT_MOTIONS: QCOMPARE(movie().motion_library().GetCount(), motions + 1); break;
      default: {
        QCOMPARE(movie().GetSceneCount(), scenes + 1);
        // The scene panel lists the new scene.
        auto* bar = qobject_cast<CMovieSceneBar*>(frame().PanelDock(PanelId::Scene)->widget());
        QVERIFY(bar != nullptr);
        QCOMPARE(bar->list()->topLevelItemCount(), scenes + 1);
        // The label "go" was new to this movie.
        QVERIFY(dialogs_->messages.empty());
      }
    }
  }

  void sceneImportReportsALabelClash() {
    // The source's scene has a label of the same name, so the import meets one that is already
    // taken.
    movie().GetScene(0)->AddLabel("go", 0);
    dialogs_->open_answers.push_back(WriteSource());
    frame().SetModalRunner([](QDialog& dialog) {
      auto& import = static_cast<CImportDlgBase&>(dialog);
      import.list()->selectAll();
      import.OnImport();
      return dialog.result();
    });
    frame().OnCommand(ID_IMPORT_SCENES);
    // The clash does not stop the import: the scene is added, and the message comes on top of it.
    QCOMPARE(movie().GetSceneCount(), 2);
    QCOMPARE(dialogs_->messages.size(), size_t{1});
    QCOMPARE(dialogs_->messages[0], std::string(kMsgImportedLabelClash));
  }

  void editCharacterOpensTheDialogOfTheLayersKind() {
    struct Case {
      const char* name;
      std::function<std::unique_ptr<CCharacter>()> make;
      const char* dialog_class;  // null: no dialog
    };
    const Case cases[] = {
        {"text", [] { return std::make_unique<CTextCharacter>(); }, "morva::CTextEditDlg"},
        {"shape", [] { return std::make_unique<CShapeCharacter>(); }, "morva::CShapeEditDlg"},
        {"picture", [] { return sample::Image("picture", 4, 4, 1, false); }, nullptr},
    };
    for (const Case& c : cases) {
      // The cases share one test function, so the fixture is taken down and built up by hand for
      // each. Every case then starts with an unmodified document, and the framework's own
      // cleanup() ends the last one.
      cleanup();
      init();
      PlaceOnStage(c.make());
      // Rejected comes first because nothing clears the modified flag between the two. The other
      // way round it would still be set from the accepted edit.
      for (int answer : {int(QDialog::Rejected), int(QDialog::Accepted)}) {
        // Stays empty when no dialog was opened, which is what the picture case expects.
        QString opened;
        frame().SetModalRunner([&](QDialog& dialog) {
          opened = QString::fromUtf8(dialog.metaObject()->className());
          return answer;
        });
        // The command counts as handled for the picture as well, although nothing opens.
        QVERIFY2(frame().OnCommand(ID_EDIT_CHARACTER), c.name);
        QCOMPARE(opened, c.dialog_class == nullptr ? QString() : QString::fromUtf8(c.dialog_class));
        // Only a confirmed edit changes the document.
        QCOMPARE(modified(), c.dialog_class != nullptr && answer == QDialog::Accepted);
      }
    }
  }

  void textConfirmedAsItWasLeavesTheDocumentUnmodified() {
    auto text = std::make_unique<CTextCharacter>();
    // The character keeps its text in code page 932. The conversion gives no value for text that
    // does not fit that code page, and the text would then be empty.
    text->SetText(Utf8ToCp932("こんにちは基板いぬ").value_or(""));
    text->SetEditorWidth(256);
    // Taken before the move. Ownership passes to the library, but the object stays where it is, so
    // the pointer remains good.
    CTextCharacter* placed = text.get();
    PlaceOnStage(std::move(text));
    QVERIFY(!modified());
    // Compares the character as it would be saved, so a change to any stored property is noticed
    // and not only one to the text.
    const auto stored = [&] {
      Archive ar;
      placed->Serialize(ar);
      return ar.bytes();
    };
    const std::vector<uint8_t> before = stored();
    // The real dialog, shown, with OK pressed; `typed` is typed first.
    QString typed;
    // Holds `typed` by reference: the same runner types nothing in the three rounds and one
    // character after it has been filled.
    frame().SetModalRunner([&](QDialog& dialog) {
      dialog.show();
      // Neither Accepted nor Rejected, so a window that never appeared is not taken for either
      // answer.
      if (!QTest::qWaitForWindowExposed(&dialog)) return -1;
      auto& text_dialog = static_cast<CTextEditDlg&>(dialog);
      for (QChar c : typed) {
        // The characters have no key of their own, so the event carries an unknown key and the
        // text itself.
        QTest::sendKeyEvent(QTest::Click, text_dialog.text_box(), Qt::Key_unknown, QString(c), Qt::NoModifier);
      }
      for (QPushButton* button : dialog.findChildren<QPushButton*>()) {
        if (button->text() == QStringLiteral("OK")) QTest::mouseClick(button, Qt::LeftButton);
      }
      return dialog.result();
    });
    // Repeated because each round starts from what the one before left behind, so a small change
    // made on confirming would show in a later round.
    for (int round = 0; round < 3; ++round) {
      QVERIFY(frame().OnCommand(ID_EDIT_CHARACTER));
      QVERIFY2(!modified(), qPrintable(QStringLiteral("round %1").arg(round)));
      QVERIFY2(stored() == before, qPrintable(QStringLiteral("round %1").arg(round)));
    }
    // One added character is enough, and it shows that the unchanged rounds did not pass merely
    // because the dialog never stores anything.
    typed = QStringLiteral("！");
    QVERIFY(frame().OnCommand(ID_EDIT_CHARACTER));
    QVERIFY(modified());
    QVERIFY(stored() != before);
  }

  void textToolOpensTheTextEditor() {
    frame().UpdateCommandStates();
    QAction* tool = frame().ActionFor(ID_TOOL_TEXT);
    QVERIFY(tool != nullptr);
    QVERIFY(tool->isEnabled());
    QString opened;
    frame().SetModalRunner([&](QDialog& dialog) {
      opened = QString::fromUtf8(dialog.metaObject()->className());
      return int(QDialog::Rejected);
    });
    CTextCharacter text;
    // The runner's Rejected, which is 0, comes back unchanged to the caller.
    QCOMPARE(frame().EditTextOfStage(text), 0);
    QCOMPARE(opened, QStringLiteral("morva::CTextEditDlg"));
    // The toolbar shows the tool that is on, also when the stage goes back
    // to the select tool by itself.
    tool->trigger();
    QVERIFY(tool->isChecked());
    QVERIFY(!frame().ActionFor(ID_TOOL_SELECT)->isChecked());
    // Set on the view and not through an action, so the buttons can only follow if the view's
    // change reaches the frame.
    app_->m_pMainFrame->findChild<CMascotJorinView*>()->SetTool(kToolSelect);
    QVERIFY(!tool->isChecked());
    QVERIFY(frame().ActionFor(ID_TOOL_SELECT)->isChecked());
  }

  void libraryCommandsTheFrameCarriesOut() {
    auto* bar = qobject_cast<CCharacterLibraryBar*>(frame().PanelDock(PanelId::CharacterLibrary)->widget());
    QVERIFY(bar != nullptr);
    // シェープ of the add menu shows the shape library.
    QVERIFY(frame().PanelDock(PanelId::ShapeLibrary)->isHidden());
    QVERIFY(bar->OnCommand(kCmdCharAddShape));
    QVERIFY(!frame().PanelDock(PanelId::ShapeLibrary)->isHidden());

    // The initial pose adjustment: kept, or put back as it was.
    auto mascot = std::make_unique<CMascotCharacter>();
    mascot->GetAdjustment().x = 5;
    const int32_t id = movie().character_library().Add(std::move(mascot));
    // The unique_ptr has been moved away, so the character is fetched again by its id to read its
    // adjustment later.
    auto* added = static_cast<CMascotCharacter*>(movie().character_library().FindById(id));
    // The character was added straight to the model, so the panel is told to list it.
    bar->RefreshList();
    // The row is found by its id, so the order of the list does not matter. If none fits, the loop
    // ends on the last row and the comparison below fails.
    for (int row = 0; row < bar->list()->model()->rowCount(); ++row) {
      bar->SelectRow(row);
      if (bar->SelectedId() == id) break;
    }
    QCOMPARE(bar->SelectedId(), id);
    // The unconfirmed result comes first, as it must leave both the 5 and the modified flag
    // untouched for the confirmed round to start from.
    for (int result : {2, kBuilderConfirmed}) {
      int runs = 0;
      int32_t seen_x = -1;
      // The factory refers to this round's own variables, so a new one is registered each time.
      RegisterBuilderFactory(CMascotAction::kTypePose, [&](MsgHandle, int mode) -> std::unique_ptr<IActionBuilder> {
        // Any other mode gets no builder, so a command that asks for the wrong one leaves runs at
        // 0.
        if (mode != 2) return nullptr;
        return std::make_unique<FakePoseBuilder>(result, &runs, &seen_x);
      });
      QVERIFY(bar->IsCommandEnabled(kCmdCharEdit));
      QVERIFY(bar->OnCommand(kCmdCharEdit));
      QCOMPARE(runs, 1);
      // Not 5: the adjustment is taken off the mascot while the builder runs, as otherwise it
      // would count twice, once in the mascot and once in the pose.
      QCOMPARE(seen_x, 0);
      // Confirmed, the pose that came in as 5 returns as 12 and is kept. Otherwise the 5 that was
      // taken off is put back.
      QCOMPARE(added->GetAdjustment().x, result == kBuilderConfirmed ? 12 : 5);
      QCOMPARE(modified(), result == kBuilderConfirmed);
    }
  }
};

MORVA_UI_TEST_MAIN(MainFrameCommandsTest)
#include "main_frame_commands_test.moc"
