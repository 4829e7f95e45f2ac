// The hosted panels show the document after New, Open, an Open that fails
// and the imports: the motion list and mascot box, the scene list, the
// character list as the view draws it, the timeline panels, and paste
// buttons that no longer offer what was copied from the document before.
#include <QComboBox>
#include <QDockWidget>
#include <QMenu>
#include <QTest>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include "editors/dialogs/import_dialogs.h"
#include "model/document_file.h"
#include "model/editor_services.h"
#include "model/mascot_action.h"
#include "model/mascot_character.h"
#include "model/mascot_pose.h"
#include "model/movie.h"
#include "platform/cp932.h"
#include "support/fake_dialogs.h"
#include "support/import_fixture.h"
#include "support/main_frame_fixture.h"
#include "support/ui_test_main.h"
#include "tools/mrvtool/sample_movie.h"
#include "ui/controls/clipboard_adaptor.h"
#include "ui/controls/lockable_list_ctrl.h"
#include "ui/frame/command_ids.h"
#include "ui/frame/editor_services.h"
#include "ui/frame/main_frame.h"
#include "ui/frame/mascot_jorin_app.h"
#include "ui/frame/mascot_jorin_doc.h"
#include "ui/panels/character_library_bar.h"
#include "ui/panels/motion_library_bar.h"
#include "ui/panels/movie_scene_bar.h"
#include "ui/timeline/movie_timeline_bar.h"

using namespace morva;
namespace fs = std::filesystem;

namespace {

QString Text(const std::string& cp932) { return QString::fromStdString(Cp932ToUtf8(cp932)); }

QStringList Rows(const QTreeWidget* list) {
  QStringList rows;
  for (int i = 0; i < list->topLevelItemCount(); ++i) rows << list->topLevelItem(i)->text(0);
  return rows;
}

// The names the character list's view shows: it walks its own rows, so a
// list that missed a change of the library shows the old count.
QStringList ShownRows(QTreeView* view) {
  QStringList rows;
  for (QModelIndex i = view->model()->index(0, 0); i.isValid(); i = view->indexBelow(i)) rows << i.data().toString();
  return rows;
}

QStringList ComboTexts(const QComboBox* combo) {
  QStringList texts;
  for (int i = 0; i < combo->count(); ++i) texts << combo->itemText(i);
  return texts;
}

}  // namespace

class MainFramePanelsTest : public QObject, protected testing::MainFrameFixture {
  Q_OBJECT

 private:
  CMotionLibraryBar* motions() { return frame().motion_library_bar(); }
  CMovieSceneBar* scenes() { return qobject_cast<CMovieSceneBar*>(frame().PanelDock(PanelId::Scene)->widget()); }
  CCharacterLibraryBar* characters() {
    return qobject_cast<CCharacterLibraryBar*>(frame().PanelDock(PanelId::CharacterLibrary)->widget());
  }
  CMovieTimelineBar* timeline(PanelId id) { return qobject_cast<CMovieTimelineBar*>(frame().PanelDock(id)->widget()); }

  // Every panel shows the current movie: names in library order, the first
  // scene chosen, the first mascot in the box, the scene on the movie
  // timeline panel and nothing on the button timeline panel.
  void CheckPanelsShowTheMovie(const char* when) {
    const CMovie& m = movie();
    QStringList motion_names;
    for (int i = 0; i < m.motion_library().GetCount(); ++i)
      motion_names << Text(m.motion_library().GetAt(i)->GetName());
    QStringList scene_names;
    for (int i = 0; i < m.GetSceneCount(); ++i) scene_names << Text(m.GetScene(i)->GetName());
    QStringList character_names;
    QStringList mascot_names;
    const CCharacterLibrary& lib = m.character_library();
    for (int i = 0; i < lib.GetCount(); ++i) {
      character_names << Text(lib.GetNameAt(i));
      if (lib.GetTypeAt(i) == kCharacterMascot) mascot_names << Text(lib.GetNameAt(i));
    }
    QVERIFY2(Rows(motions()->list()) == motion_names, when);
    QVERIFY2(ComboTexts(motions()->mascot_combo()) == mascot_names, when);
    QVERIFY2(motions()->mascot_combo()->currentIndex() == (mascot_names.isEmpty() ? -1 : 0), when);
    QVERIFY2(Rows(scenes()->list()) == scene_names, when);
    QVERIFY2(scenes()->SelectedRow() == 0, when);
    QVERIFY2(ShownRows(characters()->list()) == character_names, when);
    QVERIFY2(timeline(PanelId::MovieTimeline)->timeline() == m.GetScene(0), when);
    QVERIFY2(timeline(PanelId::ButtonTimeline)->timeline() == nullptr, when);
    QVERIFY2(frame().GetCurrentEditTarget() == m.GetScene(0), when);
  }

  void RunImport(uint32_t id) {
    const std::vector<uint8_t> bytes = test::SourceBytes();
    const std::string source = (fs::path(path_).parent_path() / "source.mrv").string();
    std::ofstream(source, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    dialogs_->open_answers.push_back(source);
    frame().SetModalRunner([](QDialog& dialog) {
      auto& import = static_cast<CImportDlgBase&>(dialog);
      import.list()->selectAll();
      import.OnImport();
      return dialog.result();
    });
    frame().OnCommand(id);
  }

 private slots:
  void init() {
    SetUpProfile("frame-panels", "panels.mrv");
    CMovie sample;
    sample::FillPublish(sample);
    for (const char* name : {"mascot A", "mascot B"}) {
      auto mascot = std::make_unique<CMascotCharacter>();
      mascot->SetName(name);
      sample.character_library().Add(std::move(mascot));
    }
    for (const char* name : {"stand", "wave"}) {
      auto pose = std::make_unique<CMascotPose>();
      pose->SetName(name);
      sample.motion_library().Add(std::move(pose));
    }
    SaveDocumentFile(path_, sample);
    QVERIFY(StartApp());
  }

  void cleanup() {
    TearDown();
    fs::remove_all(fs::path(path_).parent_path());
  }

  void newOpenAndFailedOpen() {
    CheckPanelsShowTheMovie("start");
    QVERIFY(OpenFixture());
    QVERIFY(movie().motion_library().GetCount() == 2 && movie().GetSceneCount() == 2);
    CheckPanelsShowTheMovie("open");

    Command(ID_FILE_NEW);
    QCOMPARE(movie().character_library().GetCount(), 0);
    CheckPanelsShowTheMovie("new");

    QVERIFY(OpenFixture());
    CheckPanelsShowTheMovie("reopen");
    const std::string damaged = (fs::path(path_).parent_path() / "damaged.mrv").string();
    std::ofstream(damaged, std::ios::binary) << "not a document";
    QVERIFY(!app_->OpenDocumentFile(damaged));
    QCOMPARE(movie().character_library().GetCount(), 0);
    CheckPanelsShowTheMovie("failed open");
  }

  void openLeavesAButtonBeingEdited() {
    QVERIFY(OpenFixture());
    // The sample's button, opened above the scene, shows on its own panel.
    CCharacterLibrary& lib = movie().character_library();
    CTimeline* button = nullptr;
    for (int i = 0; i < lib.GetCount(); ++i) {
      if (lib.GetTypeAt(i) == kCharacterButton) button = lib.GetAt(i)->GetEmbeddedTimeline();
    }
    QVERIFY(button != nullptr);
    QCOMPARE(frame().PushEditTarget(button, false), 1);
    QCOMPARE(timeline(PanelId::ButtonTimeline)->timeline(), button);
    QVERIFY(OpenFixture());
    CheckPanelsShowTheMovie("reopen over a button");
  }

  void importsReachThePanels() {
    QVERIFY(OpenFixture());
    for (uint32_t id : {ID_IMPORT_CHARACTERS, ID_IMPORT_MOTIONS, ID_IMPORT_SCENES}) {
      RunImport(id);
      CheckPanelsShowTheMovie(id == ID_IMPORT_CHARACTERS ? "characters"
                              : id == ID_IMPORT_MOTIONS  ? "motions"
                                                         : "scenes");
    }
    QCOMPARE(movie().motion_library().GetCount(), 3);
    QCOMPARE(movie().GetSceneCount(), 3);
  }

  // A character or motion copied with Ctrl+C in one document cannot be
  // pasted into the next one: after New or Open the panels' paste buttons
  // are grey, as their menu items are, though the clipboard still holds the
  // record.
  void pasteButtonsGreyForTheNextDocument_data() {
    QTest::addColumn<bool>("open");
    QTest::newRow("new") << false;
    QTest::newRow("open") << true;
  }
  void pasteButtonsGreyForTheNextDocument() {
    QFETCH(bool, open);
    // The desktop's clipboard, as the program uses it: the panels hear of
    // its changes.
    QtClipboard clipboard;
    ScopedClipboard scope(&clipboard);
    QVERIFY(OpenFixture());
    frame().show();
    frame().activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&frame()));
    QToolButton* character_paste = characters()->button(kCmdCharPaste);
    QToolButton* motion_paste = motions()->button(ID_ACTION_PASTE);
    struct Copy {
      const char* panel;
      std::function<void()> select;
      QWidget* list;
      QToolButton* paste;
      std::function<bool()> menu_item_enabled;
    };
    const Copy copies[] = {
        {"characters", [this] { characters()->SelectRow(0); }, characters()->list(), character_paste,
         [this] {
           const std::unique_ptr<QMenu> menu = characters()->CreateContextMenu();
           for (QAction* a : menu->actions()) {
             if (a->text() == QStringLiteral("貼り付け(&P)")) return a->isEnabled();
           }
           return true;
         }},
        {"motions", [this] { motions()->SelectRow(0); }, motions()->list(), motion_paste,
         [this] {
           for (QAction* a : motions()->PrepareContextMenu()->actions()) {
             if (a->text().startsWith(QStringLiteral("貼り付け(&P)"))) return a->isEnabled();
           }
           return true;
         }},
    };
    for (const Copy& c : copies) {
      c.select();
      c.list->setFocus();
      QTest::keyClick(c.list, Qt::Key_C, Qt::ControlModifier);
      QVERIFY2(c.paste->isEnabled(), c.panel);
      if (open) {
        QVERIFY(OpenFixture());
      } else {
        Command(ID_FILE_NEW);
      }
      // The button is read before the menu, whose opening updates the panel.
      const bool button_enabled = c.paste->isEnabled();
      QVERIFY2(!c.menu_item_enabled(), c.panel);
      QVERIFY2(!button_enabled, c.panel);
      // A click on the grey button pastes nothing.
      const int count = movie().character_library().GetCount() + movie().motion_library().GetCount();
      QTest::mouseClick(c.paste, Qt::LeftButton);
      QCOMPARE(movie().character_library().GetCount() + movie().motion_library().GetCount(), count);
      if (!open) QVERIFY(OpenFixture());
    }
  }

  // New items made from the motion panel's add menu take the first free
  // untitled name of their kind: "無題ポーズ", then "無題ポーズ1", 2, ...;
  // a name freed again is the next one given.
  void newMotionItemsCountOnFromTheFirstFreeName() {
    QVERIFY(OpenFixture());
    QVERIFY(motions()->selected_mascot() != nullptr);
    frame().show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame()));
    struct FakeBuilder : IActionBuilder {
      std::unique_ptr<CMascotAction> action;
      std::vector<std::string>* offered;
      FakeBuilder(int32_t type, std::vector<std::string>* names) : action(CreateMascotAction(type)), offered(names) {}
      void SetMascot(CCharacter*) override {}
      CMascotAction& GetAction() override { return *action; }
      void SkipLibraryNameCheck() override {}
      int DoModal() override {
        offered->push_back(action->GetName());
        return kBuilderConfirmed;
      }
    };
    std::vector<std::string> offered;
    for (int32_t type : {1, 2, 3}) {
      RegisterBuilderFactory(type, [type, &offered](MsgHandle, int mode) -> std::unique_ptr<IActionBuilder> {
        if (mode != kBuilderNew) return nullptr;
        return std::make_unique<FakeBuilder>(type, &offered);
      });
    }
    // The add button's menu: pose, motion, layered motion.
    auto create = [&](int32_t type) { motions()->add_menu()->actions().at(type - 1)->trigger(); };
    const struct {
      int32_t type;
      const char* name;
    } steps[] = {
        {1, "無題ポーズ"},
        {1, "無題ポーズ1"},
        {1, "無題ポーズ2"},
        {2, "無題モーション"},
        {3, "無題レイヤードモーション"},
        {2, "無題モーション1"},
        {3, "無題レイヤードモーション1"},
    };
    const int before = movie().motion_library().GetCount();
    for (const auto& step : steps) {
      create(step.type);
      QVERIFY(!offered.empty());
      QCOMPARE(Text(offered.back()), QString::fromUtf8(step.name));
      // The new item is in the library under that name and chosen in the list.
      const CMascotAction* last = movie().motion_library().GetAt(movie().motion_library().GetCount() - 1);
      QCOMPARE(Text(last->GetName()), QString::fromUtf8(step.name));
      QCOMPARE(motions()->list()->currentItem()->text(0), QString::fromUtf8(step.name));
    }
    QCOMPARE(movie().motion_library().GetCount(), before + static_cast<int>(std::size(steps)));
    // "無題ポーズ1" renamed: the next pose takes that name again.
    const int freed = motions()->FindItemByName(Utf8ToCp932("無題ポーズ1").value());
    QVERIFY(freed >= 0);
    movie().motion_library().GetAt(freed)->SetName("renamed");
    motions()->RefreshList();
    create(1);
    QCOMPARE(Text(offered.back()), QStringLiteral("無題ポーズ1"));
    QVERIFY(app_->document()->IsModified());
    for (int32_t type : {1, 2, 3}) RegisterBuilderFactory(type, {});
  }
};

MORVA_UI_TEST_MAIN(MainFramePanelsTest)
#include "main_frame_panels_test.moc"
