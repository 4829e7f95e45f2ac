// The character library panel's list: rows mirror the library, sorting,
// renaming, deleting, the edit command's text and state, the clipboard,
// and drops of characters, shapes, scenes and files.
#include <QApplication>
#include <QDialog>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QUrl>

#include <filesystem>
#include <memory>

#include "model/button_character.h"
#include "model/character_library.h"
#include "model/character_name.h"
#include "model/image_character.h"
#include "model/layer.h"
#include "model/movie.h"
#include "model/qas_character.h"
#include "model/shape_character.h"
#include "model/sprite_character.h"
#include "model/text_character.h"
#include "model/timeline.h"
#include "platform/archive.h"
#include "platform/clipboard_formats.h"
#include "platform/cp932.h"
#include "support/drag_events.h"
#include "support/ui_test_main.h"
#include "ui/controls/cp932_input_guard.h"
#include "ui/panels/character_library_bar.h"
#include "ui/panels/character_panel_fixtures.h"
#include "ui/panels/shape_library_bar.h"

using namespace morva;
using namespace morva::testing;

namespace {

// Makes a plain picture character with no mask and its registration point at the centre, (4, 3)
// for the default 8 x 6. The tests look at its name, kind and place, not at its pixels.
std::unique_ptr<CImageCharacter> Image(const std::string& name, int w = 8, int h = 6) {
  auto c = std::make_unique<CImageCharacter>();
  c->SetBitmap(Dib(w, h, 0x80), AlphaMask(), w / 2, h / 2, RGB(255, 255, 255), 0);
  c->SetName(name);
  return c;
}

// The names in library order. Together with RowNames this lets a test tell a wrong library from a
// list that was not brought up to date.
QStringList Names(const CCharacterLibrary& lib) {
  QStringList out;
  for (int i = 0; i < lib.GetCount(); ++i) out << QString::fromStdString(Cp932ToUtf8(lib.GetNameAt(i)));
  return out;
}

// The names as the list shows them, read from the model.
QStringList RowNames(const CCharacterLibraryBar& bar) {
  QStringList out;
  for (int r = 0; r < bar.model()->rowCount(); ++r) out << bar.model()->index(r, 0).data().toString();
  return out;
}

// The panel in a shown window, because these tests click on rows, press keys and ask for row
// positions, which need a laid-out list. The callbacks and pointers given to the bar refer to the
// members above it; being declared last, it is destroyed first.
struct Panel {
  CMovie movie;
  ScriptedPrompts prompts;
  int modified = 0;
  CCharacterLibraryBar bar;
  Panel() {
    bar.SetMovieSource([this] { return &movie; });
    // Counts the reports of a changed document, so a test can demand exactly one, or none.
    bar.SetModifiedCallback([this] { ++modified; });
    bar.SetPrompts(&prompts);
    bar.resize(300, 400);
    bar.InitBar();
    bar.show();
    bar.activateWindow();
    (void)QTest::qWaitForWindowActive(&bar);
    bar.list()->setFocus();
  }
  CCharacterLibrary& lib() { return movie.character_library(); }
  // Fills rows 0 to 3 with walk (image), hello (text), push (button) and apple (image). The tests
  // address the rows by these numbers, and the sort tests need the order to be unsorted both by
  // name and by kind; keep both when changing it.
  void Fill() {
    lib().Add(Image("walk"));
    auto text = std::make_unique<CTextCharacter>();
    text->SetName("hello");
    lib().Add(std::move(text));
    auto button = std::make_unique<CButtonCharacter>(lib());
    button->SetName("push");
    lib().Add(std::move(button));
    lib().Add(Image("apple"));
    // The library was filled directly, so the list has to read it again before rows can be
    // selected.
    bar.RefreshList();
  }
  // The centre of a row in the bar's coordinates, which HandleDrop and OnCharacterListDragOver
  // expect. visualRect answers in the coordinates of the list's viewport, hence the mapping.
  QPoint RowPoint(int row) {
    const QRect r = bar.list()->visualRect(bar.model()->index(row, 0));
    return bar.list()->viewport()->mapTo(&bar, r.center());
  }
};

}  // namespace

// The tests build a new panel each time, most with the four characters of Fill. Those that count
// messages to the frame create a FakeFrame before the Panel, so it outlives the panel.
class CharacterLibraryBarTest : public QObject {
  Q_OBJECT
 private slots:
  void propertiesChangeNothing() {
    // The properties dialog only shows a character: closing it leaves the
    // document as it was, for every kind.
    Panel p;
    p.Fill();
    for (int row = 0; row < p.lib().GetCount(); ++row) {
      // Takes the character's saved form as bytes. Comparing these before and after catches a
      // change in any stored field without naming the fields.
      const auto stored = [&] {
        Archive ar;
        p.lib().GetAt(row)->Serialize(ar);
        return ar.bytes();
      };
      const std::vector<uint8_t> before = stored();
      p.bar.list()->setCurrentIndex(p.bar.model()->index(row, 0));
      QString opened;
      // Set up before the command, which returns when the dialog has closed. It notes the class of
      // the window that came up and presses the button labelled 閉じる, as a person would.
      WhenModal([&](QWidget* w) {
        opened = QString::fromUtf8(w->metaObject()->className());
        for (QPushButton* button : w->findChildren<QPushButton*>()) {
          if (button->text() == QStringLiteral("閉じる")) QTest::mouseClick(button, Qt::LeftButton);
        }
      });
      QVERIFY(p.bar.OnCommand(kCmdCharProperties));
      QCOMPARE(opened, QStringLiteral("morva::CCharacterPropertyDlg"));
      QCOMPARE(p.modified, 0);
      // The row's name goes into the failure text, since the loop runs through several kinds.
      QVERIFY2(stored() == before, qPrintable(RowNames(p.bar).value(row)));
    }
  }

  // Besides the two visible columns, a row carries the character's id under UserRole and its name
  // as accessible text.
  void rowsMirrorTheLibrary() {
    Panel p;
    p.Fill();
    QCOMPARE(p.bar.model()->rowCount(), 4);
    QCOMPARE(RowNames(p.bar), QStringList({"walk", "hello", "push", "apple"}));
    const QStringList kinds = {"IMAGE", "TEXT", "BUTTON", "IMAGE"};
    for (int r = 0; r < 4; ++r) {
      QCOMPARE(p.bar.model()->index(r, 1).data().toString(), kinds[r]);
      // The id is what ties a row to its character, since row numbers change with sorting and
      // moving.
      QCOMPARE(p.bar.model()->index(r, 0).data(Qt::UserRole).toInt(), p.lib().GetIdAt(r));
      QCOMPARE(p.bar.model()->index(r, 0).data(Qt::AccessibleTextRole).toString(), RowNames(p.bar)[r]);
    }
    QCOMPARE(p.bar.model()->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("キャラクター名"));
    QCOMPARE(p.bar.model()->headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("種類"));
    QCOMPARE(p.bar.windowTitle(), QStringLiteral("キャラクターライブラリー"));
    QCOMPARE(p.bar.button(kCmdCharDelete)->toolTip(), QStringLiteral("選択項目の削除"));
    QCOMPARE(p.bar.button(kCmdCharImport)->statusTip(),
             QStringLiteral("他のMorva Flash Builder ドキュメントからキャラクターをインポートし、ライブラリーに追加します"));
  }

  // The list gives up 34 pixels at the bottom: 300 - 34 = 266. The buttons start 4 pixels under
  // it, at y = 270.
  void layoutKeepsTheButtonsUnderTheList() {
    Panel p;
    p.Fill();
    p.bar.SelectRow(1);
    p.bar.resize(260, 300);
    QCOMPARE(p.bar.list()->geometry(), QRect(0, 0, 260, 266));
    QCOMPARE(p.bar.button(kCmdCharAddMenu)->pos(), QPoint(2, 270));
    QCOMPARE(p.bar.button(kCmdCharDelete)->pos(), QPoint(162, 270));
    QCOMPARE(p.bar.list()->columnWidth(1), 60);
    // Saves a picture of the panel for looking at when the variable names a folder; the test does
    // not depend on it.
    if (const char* dir = std::getenv("MORVA_TEST_OUTPUT")) {
      std::filesystem::create_directories(dir);
      p.bar.grab().save(QString::fromUtf8(dir) + QStringLiteral("/character-library-panel.png"));
    }
  }

  void nameColumnTakesTheRoomTheTypeColumnLeaves() {
    // Laid out while hidden (a panel docked behind another), then shown,
    // resized, refilled, and given a vertical scroll bar by many rows.
    CMovie movie;
    CCharacterLibraryBar bar;
    bar.SetMovieSource([&movie] { return &movie; });
    bar.InitBar();
    // Sized before it is shown, so the first layout happens while the panel is hidden.
    bar.resize(280, 300);
    // The type column keeps its 60 pixels and the name column takes the rest of the viewport. The
    // viewport excludes the scroll bar, so the name column must shrink when one appears. The text
    // passed in tells which step failed.
    auto fills = [&bar](const char* when) {
      QTreeView* list = bar.list();
      QVERIFY2(list->columnWidth(1) == 60, when);
      QVERIFY2(list->columnWidth(0) + list->columnWidth(1) == list->viewport()->width(), when);
    };
    bar.show();
    QVERIFY(QTest::qWaitForWindowExposed(&bar));
    fills("shown after a hidden layout");
    bar.resize(340, 300);
    // Lets posted layout and resize events run before the widths are read.
    QApplication::processEvents();
    fills("wider");
    // Forty rows are far more than a panel 300 pixels high can show, which forces the vertical
    // scroll bar.
    for (int i = 0; i < 40; ++i) movie.character_library().Add(Image("row" + std::to_string(i)));
    bar.RefreshList();
    QApplication::processEvents();
    // Polls, because the scroll bar may appear only after a later pass of the event loop.
    QTRY_VERIFY(bar.list()->verticalScrollBar()->isVisible());
    fills("with a scroll bar");
    bar.resize(240, 260);
    QApplication::processEvents();
    fills("narrower");
  }

  void sortFlipsOnEveryClick() {
    Panel p;
    p.Fill();
    p.bar.SelectRow(1);  // hello
    // A real click on the header, 5 pixels inside the name column, to cover the connection from
    // the header to the sort as well.
    QTest::mouseClick(p.bar.list()->header()->viewport(), Qt::LeftButton, {},
                      QPoint(p.bar.list()->header()->sectionViewportPosition(0) + 5, 5));
    QCOMPARE(Names(p.lib()), QStringList({"apple", "hello", "push", "walk"}));
    QCOMPARE(RowNames(p.bar), Names(p.lib()));
    // The selection follows the character: hello was selected and hello still is.
    QCOMPARE(p.bar.SelectedRow(), 1);
    QCOMPARE(p.modified, 1);
    // The next click, on either column, sorts the other way: by kind
    // descending, names descending within a kind.
    p.bar.SortByColumn(1);
    // Kinds do not sort by the label in the list: button, text, image is neither the alphabetical
    // order of the labels nor its reverse. Within the images walk comes before apple, as names
    // also descend.
    QCOMPARE(Names(p.lib()), QStringList({"push", "hello", "walk", "apple"}));
    QCOMPARE(p.bar.model()->index(p.bar.SelectedRow(), 0).data().toString(), QStringLiteral("hello"));
    QCOMPARE(p.modified, 2);
  }

  // A click on a column whose order the library already has changes
  // nothing; the next click, the other way round, reorders it.
  void sortOfAnOrderedLibraryChangesNothing() {
    Panel p;
    p.lib().Add(Image("apple"));
    p.lib().Add(Image("walk"));
    p.bar.RefreshList();
    QTest::mouseClick(p.bar.list()->header()->viewport(), Qt::LeftButton, {},
                      QPoint(p.bar.list()->header()->sectionViewportPosition(0) + 5, 5));
    QCOMPARE(Names(p.lib()), QStringList({"apple", "walk"}));
    // The order was already right, so the document is not reported as changed.
    QCOMPARE(p.modified, 0);
    // The direction flipped all the same, which is what makes the second click sort downwards.
    QVERIFY(!p.bar.sort_ascending());
    QTest::mouseClick(p.bar.list()->header()->viewport(), Qt::LeftButton, {},
                      QPoint(p.bar.list()->header()->sectionViewportPosition(0) + 5, 5));
    QCOMPARE(Names(p.lib()), QStringList({"walk", "apple"}));
    QCOMPARE(p.modified, 1);
  }

  // With a single row the sort stops before it flips the direction, unlike the sort of a list that
  // is already in order.
  void sortLeavesAOneRowListAlone() {
    Panel p;
    p.lib().Add(Image("only"));
    p.bar.RefreshList();
    p.bar.SortByColumn(0);
    QCOMPARE(p.modified, 0);
    QVERIFY(p.bar.sort_ascending());
  }

  // Each row gives the typed text, the name that must result, the number of messages and the
  // number of change reports.
  void rename_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("result");
    QTest::addColumn<int>("messages");
    // Only a new name marks the document modified.
    QTest::addColumn<int>("modified");
    // The outer blanks are cut off, and the slash and the dot turn into underscores, so " a/b.c "
    // becomes "a_b_c".
    QTest::newRow("cleaned") << " a/b.c "
                             << "a_b_c" << 0 << 1;
    QTest::newRow("blanks keep the old name") << "   "
                                              << "walk" << 0 << 0;
    QTest::newRow("own name accepted") << "walk"
                                       << "walk" << 0 << 0;
    // The typed text differs from the name, but after cleaning it is the same, so the document
    // counts as unchanged.
    QTest::newRow("own name cleaned back to itself") << " walk "
                                                     << "walk" << 0 << 0;
    // The name belongs to row 3. The old name stays and one message explains why.
    QTest::newRow("another's name refused") << "apple"
                                            << "walk" << 1 << 0;
    QTest::newRow("japanese") << "歩く"
                              << "歩く" << 0 << 1;
  }
  // Types into the edit box the list opens and then checks both the library and the list, as
  // either could keep the wrong name.
  void rename() {
    QFETCH(QString, typed);
    QFETCH(QString, result);
    QFETCH(int, messages);
    QFETCH(int, modified);
    Panel p;
    p.Fill();
    // Through the list's own editor, as the person types it.
    p.bar.SelectRow(0);
    QVERIFY(p.bar.OnCommand(kCmdCharRename));
    // While a row is being edited, the list's editor is a child of its viewport.
    auto* editor = p.bar.list()->viewport()->findChild<QLineEdit*>();
    QVERIFY(editor != nullptr);
    editor->setText(typed);
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents();  // the delegate commits queued
    QCOMPARE(QString::fromStdString(Cp932ToUtf8(p.lib().GetNameAt(0))), result);
    QCOMPARE(p.bar.model()->index(0, 0).data().toString(), result);
    QCOMPARE(static_cast<int>(p.prompts.texts.size()), messages);
    if (messages) QCOMPARE(p.prompts.texts[0], std::string(kMsgCharNameExists));
    QCOMPARE(p.modified, modified);
  }

  void renameRefusesWhatShiftJisCannotHold() {
    // Refused as typed, each with the message beside the edit; the rest of
    // the name is stored on Enter, not dropped with the refused characters.
    Panel p;
    p.Fill();
    p.bar.SelectRow(0);
    QVERIFY(p.bar.OnCommand(kCmdCharRename));
    auto* editor = p.bar.list()->viewport()->findChild<QLineEdit*>();
    QVERIFY(editor != nullptr);
    // The whole name is selected, so the first key replaces "walk" instead of adding to it.
    editor->selectAll();
    // Key by key, the emoji as one key press; the text after each.
    QStringList texts;
    // The text after each key is x, x, x, xy: the euro sign and the emoji leave it as it was, and
    // the y after them is still taken.
    for (const QString& key : {QStringLiteral("x"), QStringLiteral("€"), QStringLiteral("😀"), QStringLiteral("y")}) {
      // The key events carry their text directly. The emoji takes two UTF-16 units, which must
      // arrive in one key press to be judged as one character.
      QTest::sendKeyEvent(QTest::Press, editor, Qt::Key_unknown, key, Qt::NoModifier);
      QTest::sendKeyEvent(QTest::Release, editor, Qt::Key_unknown, key, Qt::NoModifier);
      texts << editor->text();
    }
    QCOMPARE(texts, (QStringList{"x", "x", "x", "xy"}));
    // The guard that filters the typing is a child of the edit box, so it is found there.
    auto* guard = editor->findChild<Cp932InputGuard*>();
    QVERIFY(guard != nullptr);
    QCOMPARE(guard->last_message(), QString::fromUtf8(kMsgNotCp932));
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents();  // the delegate commits queued
    QCOMPARE(Names(p.lib()).first(), QStringLiteral("xy"));
    QCOMPARE(p.bar.model()->index(0, 0).data().toString(), QStringLiteral("xy"));
    QCOMPARE(p.modified, 1);
  }

  // The frame is told of a deletion when the character was in use or, as the second row shows,
  // when it is a button that nothing uses. A used character raises a second question, and both
  // answers must be yes.
  void deleteAsksAndTellsTheFrame_data() {
    QTest::addColumn<int>("row");
    QTest::addColumn<bool>("used");
    QTest::addColumn<QList<int>>("answers");  // 1 yes, 0 no
    QTest::addColumn<bool>("deleted");
    QTest::addColumn<int>("deletedMessages");
    QTest::newRow("unused image") << 0 << false << QList<int>{1} << true << 0;
    QTest::newRow("unused button still tells the frame") << 2 << false << QList<int>{1} << true << 1;
    QTest::newRow("first question answered no") << 0 << false << QList<int>{0} << false << 0;
    QTest::newRow("used, confirmed") << 0 << true << QList<int>{1, 1} << true << 1;
    QTest::newRow("used, refused") << 0 << true << QList<int>{1, 0} << false << 0;
  }
  // Queues the row's answers, presses Delete in the list and checks the questions, the library and
  // the message to the frame.
  void deleteAsksAndTellsTheFrame() {
    QFETCH(int, row);
    QFETCH(bool, used);
    QFETCH(QList<int>, answers);
    QFETCH(bool, deleted);
    QFETCH(int, deletedMessages);
    FakeFrame frame;
    // The fake frame's reply to the question whether the character is in use.
    frame.used = used;
    Panel p;
    p.Fill();
    for (int a : answers) p.prompts.answers.push_back(a ? PanelAnswer::kYes : PanelAnswer::kNo);
    p.bar.SelectRow(row);
    QTest::keyClick(p.bar.list(), Qt::Key_Delete);
    QCOMPARE(p.lib().GetCount(), deleted ? 3 : 4);
    QCOMPARE(frame.Count(UWM_CHARACTER_DELETED), deletedMessages);
    QCOMPARE(p.prompts.texts[0], std::string(kMsgCharDeleteConfirm));
    // The second question is read only for rows that expect it; with an unused character there is
    // just one text.
    if (used) QCOMPARE(p.prompts.texts[1], std::string(kMsgCharInUse));
    // The list must agree with the library whether or not the deletion went through.
    QCOMPARE(p.bar.model()->rowCount(), p.lib().GetCount());
  }

  // Row 3 is the last of four, so after deleting it the selection has to move up to row 2.
  void deletingTheLastRowSelectsTheOneBefore() {
    Panel p;
    p.Fill();
    p.bar.SelectRow(3);
    p.bar.DeleteSelected();
    QCOMPARE(p.bar.SelectedRow(), 2);
  }

  // Row 4 is the package the test adds after Fill, a kind that cannot be edited. Row -1 stands for
  // no selection.
  void editCommandFollowsTheKind_data() {
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("image") << 0 << "透過効果の編集" << true;
    QTest::newRow("text") << 1 << "テキストの編集" << true;
    QTest::newRow("button") << 2 << "ボタン編集" << true;
    QTest::newRow("qas") << 4 << "編集" << false;
    QTest::newRow("no selection") << -1 << "選択しているキャラクターの編集" << false;
  }
  void editCommandFollowsTheKind() {
    QFETCH(int, row);
    QFETCH(QString, text);
    QFETCH(bool, enabled);
    Panel p;
    p.Fill();
    p.lib().Add(std::make_unique<CQasCharacter>());
    p.bar.RefreshList();
    // Starts from no selection, which the -1 row relies on.
    p.bar.list()->clearSelection();
    if (row >= 0) p.bar.SelectRow(row);
    QCOMPARE(p.bar.EditCommandText(), text);
    QCOMPARE(p.bar.IsCommandEnabled(kCmdCharEdit), enabled);
    // The button and the command must agree, as both are ways to the same action.
    QCOMPARE(p.bar.button(kCmdCharEdit)->isEnabled(), enabled);
    std::unique_ptr<QMenu> menu = p.bar.CreateContextMenu();
    QStringList items;
    for (QAction* a : menu->actions()) items << a->text();
    QVERIFY(items.contains(QStringLiteral("削除(&D)")));
    QVERIFY(items.contains(QStringLiteral("キャラクターの追加")));
    // The preview entry is in the menu for the button, row 2, and for none of the other cases.
    QCOMPARE(items.contains(QStringLiteral("ボタンプレビュー")), row == 2);
  }

  // Some commands are carried out by a handler registered from outside the panel. Until one is set
  // they are disabled; setting it enables the button at once, without a new selection or a
  // refresh.
  void commandsOfLaterWindowsAreGreyedUntilHandled() {
    Panel p;
    QVERIFY(!p.bar.IsCommandEnabled(kCmdCharAddMascot));
    QVERIFY(!p.bar.button(kCmdCharImport)->isEnabled());
    int ran = 0;
    p.bar.SetCommandHandler(kCmdCharImport, [&] { ++ran; });
    QVERIFY(p.bar.button(kCmdCharImport)->isEnabled());
    QTest::mouseClick(p.bar.button(kCmdCharImport), Qt::LeftButton);
    QCOMPARE(ran, 1);
  }

  // Editing a button puts its timeline's origin at the centre of the 550 x 400 stage, (275, 200),
  // and sends the frame one message to open it.
  void editingAButtonOpensItsTimelineAtTheStageCentre() {
    FakeFrame frame;
    Panel p;
    p.Fill();
    p.bar.SelectRow(2);
    QVERIFY(p.bar.OnCommand(kCmdCharEdit));
    CTimeline* timeline = p.lib().GetAt(2)->GetEmbeddedTimeline();
    QCOMPARE(timeline->GetBaseXForm()->x, 275);
    QCOMPARE(timeline->GetBaseXForm()->y, 200);
    QCOMPARE(frame.Count(UWM_PUSH_EDIT_TARGET), 1);
  }

  void editingATextOrShapeRunsItsDialog() {
    struct Case {
      const char* name;
      int row;
      const char* dialog_class;
    };
    // Row 4 is the shape added below, after the four characters of Fill.
    const Case cases[] = {{"text", 1, "morva::CTextEditDlg"}, {"shape", 4, "morva::CShapeEditDlg"}};
    FakeFrame stage;
    // The fake stage becomes the active view so that it gets the redraw message. The previous view
    // is remembered because this setting is shared by the whole program.
    const MsgHandle previous_view = MessageCore::Instance().active_view();
    MessageCore::Instance().SetActiveView(stage.handle);
    Panel p;
    p.Fill();
    auto shape = std::make_unique<CShapeCharacter>();
    shape->SetName("mark");
    p.lib().Add(std::move(shape));
    p.bar.RefreshList();
    for (const Case& c : cases) {
      // The same row is tried with Cancel first and OK second, so a dialog that changed something
      // on Cancel would show up before the accepted edit.
      for (int answer : {int(QDialog::Rejected), int(QDialog::Accepted)}) {
        // The counters keep running through the loop, so each pass compares with the values at its
        // own start.
        const int modified = p.modified;
        const int redraws = stage.Count(UWM_TIMELINE_CHANGED);
        p.bar.SelectRow(c.row);
        QString opened;
        WhenModal([&](QWidget* w) {
          opened = QString::fromUtf8(w->metaObject()->className());
          static_cast<QDialog*>(w)->done(answer);
        });
        QVERIFY2(p.bar.OnCommand(kCmdCharEdit), c.name);
        QCOMPARE(opened, QString::fromUtf8(c.dialog_class));
        // Only a confirmed edit redraws the stage and changes the document.
        const int changed = answer == QDialog::Accepted ? 1 : 0;
        QCOMPARE(p.modified, modified + changed);
        QCOMPARE(stage.Count(UWM_TIMELINE_CHANGED), redraws + changed);
      }
    }
    // The fake stage ends with this method and must not stay registered as the active view.
    MessageCore::Instance().SetActiveView(previous_view);
  }

  // Copies and pastes with the keys. The duplicate goes to the end of the list, gets a numbered
  // name (walk1) and is selected.
  void copyAndPasteDuplicates() {
    Panel p;
    p.Fill();
    // A clipboard in memory, so the test neither reads nor disturbs the one of the desktop.
    MemoryClipboard clipboard;
    ScopedClipboard scoped(&clipboard);
    // Sets the suffix used in the names of the clipboard formats. Records are found by name, so a
    // copy made under one suffix is not seen under another.
    InitClipboardFormatSuffix();
    p.bar.SelectRow(0);
    QVERIFY(!p.bar.IsCommandEnabled(kCmdCharPaste));
    QTest::keyClick(p.bar.list(), Qt::Key_C, Qt::ControlModifier);
    QVERIFY(p.bar.IsCommandEnabled(kCmdCharPaste));
    QTest::keyClick(p.bar.list(), Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(p.lib().GetCount(), 5);
    QCOMPARE(Names(p.lib()).last(), QStringLiteral("walk1"));
    QCOMPARE(p.bar.SelectedRow(), 4);
    // Another document (a New changes the formats' suffix): paste is off.
    InitClipboardFormatSuffix();
    // The copied record is still there, but it carries the old suffix, so it no longer counts as
    // something to paste.
    QVERIFY(!p.bar.IsCommandEnabled(kCmdCharPaste));
  }

  // The clipboard refers to the character by its id and holds no copy of it. Once the character is
  // deleted, pasting adds nothing and clears the record, which turns the paste command off.
  void pastingADeletedCharacterEmptiesTheClipboard() {
    Panel p;
    p.Fill();
    MemoryClipboard clipboard;
    ScopedClipboard scoped(&clipboard);
    p.bar.SelectRow(0);
    p.bar.CopySelected();
    p.bar.DeleteSelected();
    p.bar.Paste();
    QCOMPARE(p.lib().GetCount(), 3);
    QVERIFY(!p.bar.IsCommandEnabled(kCmdCharPaste));
  }

  // A valid record is a 4-byte id, low byte first. The rows give one byte too few, one too many,
  // the id 0x63 = 99 that the library does not have, and -1, which is no character's id. The
  // explicit lengths keep the zero bytes.
  void badClipboardRecordsChangeNothing_data() {
    QTest::addColumn<QByteArray>("record");
    QTest::newRow("short") << QByteArray("\x01\x00\x00", 3);
    QTest::newRow("long") << QByteArray("\x01\x00\x00\x00\x00", 5);
    QTest::newRow("unknown id") << QByteArray("\x63\x00\x00\x00", 4);
    QTest::newRow("action layer id") << QByteArray("\xFF\xFF\xFF\xFF", 4);
  }
  void badClipboardRecordsChangeNothing() {
    QFETCH(QByteArray, record);
    Panel p;
    p.Fill();
    MemoryClipboard clipboard;
    ScopedClipboard scoped(&clipboard);
    // The name is built with the current suffix, so the paste does find the record and has to
    // reject it for its contents.
    clipboard.SetRecords({{MakeClipboardFormatName(kCfCharactors), std::vector<uint8_t>(record.begin(), record.end())}});
    p.bar.Paste();
    QCOMPARE(p.lib().GetCount(), 4);
    QCOMPARE(p.modified, 0);
  }

  // A moved character ends up in the row it was dropped on: walk leaves row 0, the others move up,
  // and it goes in at row 2, between push and apple. A copy leaves the original in place and goes
  // in before the target row.
  void dropsOfCharacters_data() {
    QTest::addColumn<int>("onRow");  // -1: under the last row
    QTest::addColumn<bool>("copy");
    QTest::addColumn<QStringList>("names");
    QTest::newRow("move first row onto the third") << 2 << false << QStringList{"hello", "push", "walk", "apple"};
    QTest::newRow("move first row below the last") << -1 << false << QStringList{"hello", "push", "apple", "walk"};
    QTest::newRow("move onto itself changes nothing") << 0 << false << QStringList{"walk", "hello", "push", "apple"};
    QTest::newRow("copy before the third row") << 2 << true << QStringList{"walk", "hello", "walk1", "push", "apple"};
  }
  void dropsOfCharacters() {
    QFETCH(int, onRow);
    QFETCH(bool, copy);
    QFETCH(QStringList, names);
    Panel p;
    p.Fill();
    std::unique_ptr<QMimeData> mime = p.bar.CreateDragMimeData(0);
    // Thirty pixels below the centre of the last row is under that row, which means the end of the
    // list.
    QPoint at = onRow >= 0 ? p.RowPoint(onRow) : p.RowPoint(3) + QPoint(0, 30);
    p.bar.HandleDrop(mime.get(), at, copy);
    QCOMPARE(Names(p.lib()), names);
    QCOMPARE(RowNames(p.bar), names);
    // The document counts as changed exactly when the order or number of characters did; a drop on
    // the dragged row itself does not count.
    QCOMPARE(p.modified > 0, names != QStringList({"walk", "hello", "push", "apple"}));
  }

  // The shape library's drag data becomes a shape character with the fill colour and line width it
  // carries and the default name シェープ.
  void dropOfAShapeAppendsIt() {
    Panel p;
    p.Fill();
    ShapeDragData data;
    data.code = 0x41;
    data.font.SetFaceName("Webdings");
    data.fillOn = 1;
    data.fillColor = RGB(1, 2, 3);
    data.lineWidth = 4;
    const auto bytes = data.ToBytes();
    auto mime = std::make_unique<QMimeData>();
    const QString type = QString::fromStdString(MakeClipboardMimeType(kCfFontShapeLibrary));
    mime->setData(type, QByteArray(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    QVERIFY(p.bar.HandleDrop(mime.get(), p.RowPoint(3) + QPoint(0, 40), false));
    QCOMPARE(p.lib().GetCount(), 5);
    QCOMPARE(Names(p.lib()).last(), QStringLiteral("シェープ"));
    auto* shape = static_cast<CShapeCharacter*>(p.lib().GetAt(4));
    QCOMPARE(shape->GetFillColor(), RGB(1, 2, 3));
    QCOMPARE(shape->GetLineWidth(), 4);
    // A record of the wrong size is not read.
    mime->setData(type, QByteArray(83, '\0'));
    // Returning false tells the caller that the drop was not taken.
    QVERIFY(!p.bar.HandleDrop(mime.get(), p.RowPoint(0), false));
    QCOMPARE(p.lib().GetCount(), 5);
  }

  // A dropped scene becomes a sprite in the row it was dropped on. Its layers are shifted by half
  // the stage, so what stood at the stage centre, x = 275, stands at the sprite's origin, x = 0.
  void dropOfASceneMakesACentredSprite() {
    FakeFrame frame;
    Panel p;
    p.Fill();
    // Gives the scene one layer showing walk, whose position is compared before and after.
    p.movie.GetScene(0)->InsertLayer(p.lib().GetIdAt(0), -1, nullptr);
    const int32_t scene_x = p.movie.GetScene(0)->GetLayer(0)->GetKeyXForm(0)->x;
    auto mime = std::make_unique<QMimeData>();
    const QString type = QString::fromStdString(MakeClipboardMimeType(kCfMovieScenenList));
    // The record is the scene's index as 4 bytes, low byte first; here it is scene 0.
    mime->setData(type, QByteArray("\x00\x00\x00\x00", 4));
    QVERIFY(p.bar.HandleDrop(mime.get(), p.RowPoint(1), false));
    QCOMPARE(Names(p.lib())[1], QStringLiteral("スプライト"));
    auto* sprite = static_cast<CSpriteCharacter*>(p.lib().GetAt(1));
    QCOMPARE(sprite->GetTimeline()->GetLayer(0)->GetKeyXForm(0)->x, scene_x - 275);
    // A scene the movie does not have is refused.
    mime->setData(type, QByteArray("\x05\x00\x00\x00", 4));
    QVERIFY(!p.bar.HandleDrop(mime.get(), p.RowPoint(1), false));
    // Five is the four from Fill and the one sprite: the refused drop added none.
    QCOMPARE(p.lib().GetCount(), 5);
  }

  // The first file is refused with a message and the drop ends there. Had the panel gone on to the
  // second, there would be another message or another character. The drop still counts as handled,
  // so HandleDrop returns true.
  void droppedFilesOfOtherKindsAreRefused() {
    Panel p;
    p.Fill();
    auto mime = std::make_unique<QMimeData>();
    mime->setUrls({QUrl::fromLocalFile("/tmp/notes.txt"), QUrl::fromLocalFile("/tmp/b.png")});
    QVERIFY(p.bar.HandleDrop(mime.get(), p.RowPoint(0), false));
    QCOMPARE(p.prompts.texts.size(), size_t{1});
    QCOMPARE(p.prompts.texts[0], FormatProgramText(kMsgDroppedFileRefused, {"/tmp/notes.txt"}));
    QCOMPARE(p.lib().GetCount(), 4);
  }

  void dragOverAcceptsTheListAndTheBandBelowIt() {
    Panel p;
    p.Fill();
    const QRect list = p.bar.list()->geometry();
    // The accepted area goes a little beyond the list: 5 pixels under its lower edge still count,
    // 15 do not.
    QCOMPARE(p.bar.OnCharacterListDragOver(QPoint(10, list.bottom() + 5), false), LRESULT{1});
    QCOMPARE(p.bar.OnCharacterListDragOver(QPoint(10, list.bottom() + 15), false), LRESULT{0});
    // Resting on a row gives it the focus.
    p.bar.OnCharacterListDragOver(p.RowPoint(2), true);
    QCOMPARE(p.bar.list()->currentIndex().row(), 2);
  }

  // An action from the motion library crossing the list on its way to a
  // timeline is nothing the panel takes: the list's current row stays
  // where it was while the drag rests over it and after it ended, however
  // it ended.
  void aDragOfOtherDataLeavesTheListAlone() {
    Panel p;
    p.Fill();
    // The drag has to start from a window outside the panel, as it would from the motion library.
    QWidget source;
    source.resize(40, 40);
    source.show();
    QVERIFY(QTest::qWaitForWindowExposed(&source));
    QMimeData action;
    action.setData(QString::fromStdString(MakeClipboardMimeType(kCfActions)), QByteArray(4, '\0'));
    QWidget* viewport = p.bar.list()->viewport();
    // Goes through the ways a drag can end without a drop, since what the list does afterwards may
    // depend on which events it receives.
    for (const testing::DragEndingCase& c : testing::kDragEndings) {
      p.bar.list()->setCurrentIndex(p.bar.model()->index(0, 0));
      testing::ProgramDrag drag(&source, &action);
      drag.set_over_widget(c.ending == testing::DragEnding::kNothingForTheWidget);
      QVERIFY(drag.Press());
      // Refusing the enter and move events is what tells the drag that the panel does not take
      // this data.
      QVERIFY2(!drag.Enter(viewport, viewport->mapFrom(&p.bar, p.RowPoint(2))), c.name);
      QVERIFY2(!drag.Move(viewport, viewport->mapFrom(&p.bar, p.RowPoint(3))), c.name);
      // Gives a delayed change of the current row time to happen before the check.
      QTest::qWait(200);
      QVERIFY2(p.bar.list()->currentIndex().row() == 0, c.name);
      testing::EndWithoutDrop(drag, viewport, c.ending);
      // A second check after the drag has ended: the current row is set to 1 and must stay there,
      // which it would not if the list still acted on the drag's last position.
      p.bar.list()->setCurrentIndex(p.bar.model()->index(1, 0));
      QTest::qWait(200);
      QVERIFY2(p.bar.list()->currentIndex().row() == 1, c.name);
    }
  }

  // A double click on the chosen row opens the properties and nothing else:
  // its first click, on a row already chosen, must not turn into a rename
  // that wakes while the dialog is up and leaves an edit box behind it.
  // A single click on the chosen row still starts the rename.
  void doubleClickOpensOnlyTheProperties() {
    Panel p;
    p.Fill();
    p.bar.SelectRow(0);
    QWidget* viewport = p.bar.list()->viewport();
    // In the coordinates of the viewport, where the mouse events are sent; RowPoint would give the
    // bar's.
    const QPoint row = p.bar.list()->visualRect(p.bar.model()->index(0, 0)).center();
    // Asks for visibility too, because an edit box that has been closed may exist for a while
    // before it is deleted.
    auto editorShown = [&] {
      const auto* editor = viewport->findChild<QLineEdit*>();
      return editor != nullptr && editor->isVisible();
    };
    // A click on a chosen row waits for the double-click time before it turns into a rename. The
    // extra 200 ms make sure that this time has passed.
    const int wait = QApplication::doubleClickInterval() + 200;
    QString opened;
    bool edited_inside = false;
    WhenModal([&](QWidget* w) {
      opened = QString::fromUtf8(w->metaObject()->className());
      // Up longer than a click takes to become a rename.
      QTimer::singleShot(wait, w, [&, w] {
        // Looked at while the dialog is still up; the result is kept and checked after the dialog
        // has closed.
        edited_inside = editorShown();
        static_cast<QDialog*>(w)->done(QDialog::Rejected);
      });
    });
    QTest::mousePress(viewport, Qt::LeftButton, {}, row);
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, row);
    QTest::mousePress(viewport, Qt::LeftButton, {}, row);
    // The double-click event is built and sent by hand after the two presses, so the order of the
    // events is fixed and does not depend on timing.
    QMouseEvent twice(QEvent::MouseButtonDblClick, QPointF(row), viewport->mapToGlobal(QPointF(row)), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &twice);
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, row);
    QCOMPARE(opened, QStringLiteral("morva::CCharacterPropertyDlg"));
    // Waits once more, for a rename that was held back while the dialog was open.
    QTest::qWait(wait);
    QVERIFY(!edited_inside);
    QVERIFY(!editorShown());
    QCOMPARE(QString::fromStdString(Cp932ToUtf8(p.lib().GetNameAt(0))), QStringLiteral("walk"));

    // The counterpart: with no second click the rename must start. It comes after a delay, so the
    // check polls for it.
    QTest::mouseClick(viewport, Qt::LeftButton, {}, row);
    QTRY_VERIFY(editorShown());
  }
};

// As the test class is declared in a .cpp file, the output of moc is included after it.
MORVA_UI_TEST_MAIN(CharacterLibraryBarTest)
#include "character_library_bar_test.moc"
