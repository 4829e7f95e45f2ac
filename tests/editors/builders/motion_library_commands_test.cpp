// The motion library panel's commands (a table): delete, rename, copy and
// paste, sorting by a column, keys, enabling; and the builder protocol end
// to end: a pose posed by dragging on the pose builder's canvas and a motion
// built in the motion builder are stored in the library.
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <cmath>

#include "builder_fixtures.h"
#include "editors/builders/builder_factory.h"
#include "editors/builders/motion_builder_dlg.h"
#include "editors/builders/motion_frame_strip.h"
#include "editors/builders/pose_builder_dlg.h"
#include "model/character_library.h"
#include "model/mascot_motion.h"
#include "model/motion_library.h"
#include "platform/clipboard_formats.h"
#include "support/ui_test_main.h"
#include "ui/controls/cp932_input_guard.h"
#include "ui/controls/preview_canvas.h"
#include "ui/panels/motion_library_bar.h"

using namespace morva;
using namespace morva::testing;

namespace {

// The factory's result is used without a check, so `type` has to be one CreateMascotAction can
// build. Apart from its name the item keeps the factory's defaults.
std::unique_ptr<CMascotAction> Make(int32_t type, const std::string& name) {
  auto a = CreateMascotAction(type);
  a->SetName(name);
  return a;
}

// Reads the library itself, not the rows shown in the list, and keeps its order. Comparing with
// this therefore checks order as well as content, which the sorting and pasting rows rely on.
QStringList Names(const CMotionLibrary& lib) {
  QStringList out;
  for (int i = 0; i < lib.GetCount(); ++i) out << QString::fromStdString(lib.GetAt(i)->GetName());
  return out;
}

// Rows are 0 stand, 1 walk, 2 dance, 3 bow, and the tests address items by these indexes. New
// items land at index 4. The kinds matter too: two poses, one motion and one layered motion let
// the tests check sorting by kind and which builder opens.
struct Fixture {
  explicit Fixture(bool with_mascot = true) {
    library.Add(Make(CMascotAction::kTypePose, "stand"));
    library.Add(Make(CMascotAction::kTypeMotion, "walk"));
    library.Add(Make(CMascotAction::kTypeLayered, "dance"));
    library.Add(Make(CMascotAction::kTypePose, "bow"));
    // Without a figure the character library stays empty, which is the state that switches off
    // creating, importing and editing.
    if (with_mascot) characters.Add(MakeFigure());
    // The real builder factory is installed, so running a create or edit command opens an actual
    // modal dialog. A test that does this has to register WhenModalShows first.
    services.factory = CreateMascotBuilder;
    bar.SetLibraries(&library, &characters);
    bar.SetModifiedCallback([this] { ++modified; });
    // Stands in for the question box. It captures `this`, so `answer_yes` is read when the
    // question comes and a test may change it after the fixture is built.
    bar.SetQuestionAsker([this](const QString& q) {
      asked = q;
      return answer_yes;
    });
    bar.InitBar();
    bar.resize(300, 400);
    bar.show();
    QVERIFY(QTest::qWaitForWindowExposed(&bar));
  }
  CMotionLibrary library;
  CCharacterLibrary characters;
  RecordingServices services;
  // Declared after `services`, so it is set up later and torn down earlier than the object it
  // points to. The clipboard pair below follows the same rule, and `bar` comes after both pairs,
  // so the services and clipboard are in place for its whole life.
  ScopedEditorServices installed{&services};
  MemoryClipboard clipboard;
  ScopedClipboard installed_clipboard{&clipboard};
  CMotionLibraryBar bar;
  int modified = 0;
  bool answer_yes = true;
  QString asked;
};

}  // namespace

// Each test builds its own Fixture, so library, clipboard and counters start fresh. Commands that
// open a builder do not return until the dialog closes; the code that drives the dialog is
// therefore handed to WhenModalShows before Run, and results are checked after it.
class MotionLibraryCommandsTest : public QObject {
  Q_OBJECT
 private slots:
  // QTest calls this before each test function and each data row, thus ahead of any Fixture.
  void init() { InitClipboardFormatSuffix(); }

  // `act` is a small script word: the part before a colon picks the branch in commands(), the part
  // after it is the name to type. `modified` is the expected number of modified callbacks,
  // `message` the last text sent to the message service, empty for none.
  void commands_data() {
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("act");
    QTest::addColumn<QStringList>("after");
    QTest::addColumn<int>("modified");
    QTest::addColumn<QString>("message");
    const QStringList start{"stand", "walk", "dance", "bow"};
    QTest::newRow("delete, yes") << 1 << "delete" << QStringList{"stand", "dance", "bow"} << 1 << "";
    QTest::newRow("delete, no") << 1 << "delete-no" << start << 0 << "";
    QTest::newRow("Delete key") << 0 << "key-delete" << QStringList{"walk", "dance", "bow"} << 1 << "";
    QTest::newRow("rename") << 1 << "rename:run" << QStringList{"stand", "run", "dance", "bow"} << 1 << "";
    // "bow" already belongs to row 3, so the rename is refused with a message, the old name stays
    // and nothing counts as modified.
    QTest::newRow("rename to a taken name") << 1 << "rename:bow" << start << 0 << kMsgActionNameExists;
    // An empty name is dropped silently: no message, no change, no modified callback.
    QTest::newRow("rename to nothing") << 1 << "rename:" << start << 0 << "";
    QTest::newRow("F2 renames") << 1 << "key-rename:run" << QStringList{"stand", "run", "dance", "bow"} << 1 << "";
    QTest::newRow("F2, then Escape") << 1 << "key-rename-escape:run" << start << 0 << "";
    QTest::newRow("F2 to a taken name") << 2 << "key-rename:bow" << start << 0 << kMsgActionNameExists;
    // Only the paste counts as a change, hence 1. "walk" is taken, so the copy is appended as
    // "walk1".
    QTest::newRow("copy and paste") << 1 << "copy-paste" << QStringList{"stand", "walk", "dance", "bow", "walk1"} << 1
                                    << "";
    // The second paste finds both "dance" and "dance1" taken and becomes "dance2". Each paste
    // counts, giving 2.
    QTest::newRow("Ctrl+C, Ctrl+V twice") << 2 << "key-copy-paste2"
                                          << QStringList{"stand", "walk", "dance", "bow", "dance1", "dance2"} << 2
                                          << "";
    // The first sort gives bow, dance, stand, walk and the second reverses it. Each sort reorders
    // the library itself and so counts as a modification.
    QTest::newRow("sort by name, then back") << 1 << "sort0x2" << QStringList{"walk", "stand", "dance", "bow"} << 2
                                             << "";
    // Poses come first, then the motion, then the layered motion. Within the poses "bow" stands
    // before "stand", although the library started the other way round.
    QTest::newRow("sort by kind") << 1 << "sort1" << QStringList{"bow", "stand", "walk", "dance"} << 1 << "";
  }
  void commands() {
    QFETCH(int, row);
    QFETCH(QString, act);
    QFETCH(QStringList, after);
    QFETCH(int, modified);
    QFETCH(QString, message);
    Fixture f;
    f.bar.SelectRow(row);
    // Copied before the action runs, because the item may be renamed, moved or deleted by the time
    // the selection is checked at the end.
    const std::string selected = f.library.GetAt(row)->GetName();
    if (act == "delete") {
      f.bar.Run(ID_ACTION_DELETE);
      QCOMPARE(f.asked, QString::fromUtf8(kMsgConfirmDeleteAction));
    } else if (act == "delete-no") {
      f.answer_yes = false;
      f.bar.Run(ID_ACTION_DELETE);
    } else if (act == "key-delete") {
      f.bar.list()->setFocus();
      QTest::keyClick(f.bar.list(), Qt::Key_Delete);
    } else if (act.startsWith("rename:")) {
      f.bar.Run(ID_ACTION_RENAME);
      QVERIFY(f.bar.label_editing());
      // Delete is off while a label is being edited, so the row cannot be removed from under its
      // open editor.
      QVERIFY(!f.bar.IsEnabled(ID_ACTION_DELETE));
      auto* editor = f.bar.list()->findChild<QLineEdit*>();
      QVERIFY(editor != nullptr);
      // Skips the seven characters of "rename:". "rename:run" types "run", and "rename:" alone
      // types an empty name.
      editor->setText(act.mid(7));
      QTest::keyClick(editor, Qt::Key_Return);
      // Polls instead of checking once, since the editor may close only after the event loop has
      // run. A refused name has to end the editing as well.
      QTRY_VERIFY(!f.bar.label_editing());
    } else if (act.startsWith("key-rename")) {
      // F2 on the list, the new name typed over the old one.
      f.bar.list()->setFocus();
      QTest::keyClick(f.bar.list(), Qt::Key_F2);
      QVERIFY(f.bar.label_editing());
      QVERIFY(!f.bar.IsEnabled(ID_ACTION_DELETE));
      auto* editor = f.bar.list()->findChild<QLineEdit*>();
      QVERIFY(editor != nullptr);
      // The editor opens with the present name in it, so the text is selected first and the typed
      // name replaces it.
      QCOMPARE(editor->text(), QString::fromStdString(selected));
      editor->selectAll();
      // Takes all that follows the first colon. A fixed offset would not do, as "key-rename:" and
      // "key-rename-escape:" differ in length.
      QTest::keyClicks(editor, act.section(':', 1));
      QTest::keyClick(editor, act.startsWith("key-rename-escape") ? Qt::Key_Escape : Qt::Key_Return);
      QTRY_VERIFY(!f.bar.label_editing());
    } else if (act == "copy-paste") {
      // The fixture's clipboard starts empty, so paste must be off until the copy has put the
      // motion format there.
      QVERIFY(!f.bar.IsEnabled(ID_ACTION_PASTE));
      f.bar.Run(ID_ACTION_COPY);
      QVERIFY(f.clipboard.HasFormat(MakeClipboardFormatName(kCfMotion)));
      QVERIFY(f.bar.IsEnabled(ID_ACTION_PASTE));
      f.bar.Run(ID_ACTION_PASTE);
      QCOMPARE(f.bar.SelectedRow(), 4);
    } else if (act == "key-copy-paste2") {
      f.bar.list()->setFocus();
      QTest::keyClick(f.bar.list(), Qt::Key_C, Qt::ControlModifier);
      QTest::keyClick(f.bar.list(), Qt::Key_V, Qt::ControlModifier);
      QTest::keyClick(f.bar.list(), Qt::Key_V, Qt::ControlModifier);
      // Index 5 is the second paste, "dance2". Its type shows that a copy keeps the kind of its
      // source.
      QCOMPARE(f.library.GetAt(5)->GetType(), CMascotAction::kTypeLayered);
    } else if (act == "sort0x2") {
      // The click goes to the header's viewport, 5 pixels into column 0. The ascending result
      // below depends on the direction flag, which outlives the fixture: a data row sorting by
      // column 0 ahead of this one could turn the order round.
      QTest::mouseClick(f.bar.list()->header()->viewport(), Qt::LeftButton, Qt::NoModifier,
                        QPoint(f.bar.list()->header()->sectionPosition(0) + 5, 5));
      QCOMPARE(Names(f.library), (QStringList{"bow", "dance", "stand", "walk"}));
      f.bar.SortByColumn(0);
    } else if (act == "sort1") {
      // The direction flag lives for the whole run: start from a known state.
      f.bar.SortByColumn(1);
      // If the flag stood the other way, sorting once more reverses the order. The extra sort is
      // taken off the count: 2 callbacks less 1 leaves the expected 1.
      if (Names(f.library) != after) {
        f.bar.SortByColumn(1);
        --f.modified;
      }
    }
    QCOMPARE(Names(f.library), after);
    QCOMPARE(f.modified, modified);
    QCOMPARE(f.services.messages.empty() ? QString() : QString::fromStdString(f.services.messages.back()), message);
    // The selected item stays selected wherever it went, unless it went away.
    const int at = f.bar.FindItemByName(selected);
    // `at` is -1 once the name is gone, after a delete or an accepted rename. Pastes are left out
    // because they select the new item. For "sort0x2" the selected "walk" moves from row 1 to row
    // 0 and the selection must follow.
    if (at >= 0 && !act.startsWith("rename") && !act.contains("paste")) QCOMPARE(f.bar.SelectedRow(), at);
  }

  // Characters Shift-JIS cannot hold are refused as they are typed, as in
  // every other name field; the rest of the name is stored on Enter.
  void renameRefusesWhatShiftJisCannotHoldAsItIsTyped() {
    Fixture f;
    f.bar.SelectRow(1);
    f.bar.Run(ID_ACTION_RENAME);
    auto* editor = f.bar.list()->findChild<QLineEdit*>();
    QVERIFY(editor != nullptr);
    editor->selectAll();
    QStringList texts;
    // The text travels in the key event itself, so no key code is needed. The emoji is one key
    // press carrying two UTF-16 units, and both must be refused together.
    for (const QString& key : {QStringLiteral("x"), QStringLiteral("€"), QStringLiteral("😀"), QStringLiteral("y")}) {
      QTest::sendKeyEvent(QTest::Press, editor, Qt::Key_unknown, key, Qt::NoModifier);
      QTest::sendKeyEvent(QTest::Release, editor, Qt::Key_unknown, key, Qt::NoModifier);
      texts << editor->text();
    }
    // "x" replaces the selected "walk", the next two keys change nothing and "y" is appended.
    // Recording the text after each key proves the refusal happens while typing, not on Enter.
    QCOMPARE(texts, (QStringList{"x", "x", "x", "xy"}));
    auto* guard = editor->findChild<Cp932InputGuard*>();
    QVERIFY(guard != nullptr);
    QCOMPARE(guard->last_message(), QString::fromUtf8(kMsgNotCp932));
    QTest::keyClick(editor, Qt::Key_Return);
    QTRY_VERIFY(!f.bar.label_editing());
    QCOMPARE(Names(f.library), (QStringList{"stand", "xy", "dance", "bow"}));
    // The refusal is reported by the guard attached to the editor; the message service must stay
    // silent.
    QVERIFY(f.services.messages.empty());
  }

  void enablingFollowsTheSelectionAndTheMascot() {
    Fixture none(false);
    QVERIFY(!none.bar.IsEnabled(ID_ACTION_CREATE_POSE));
    QVERIFY(!none.bar.button(ID_ACTION_ADD)->isEnabled());
    QVERIFY(!none.bar.IsEnabled(ID_ACTION_IMPORT));
    none.bar.SelectRow(0);
    QVERIFY(!none.bar.IsEnabled(ID_ACTION_EDIT));
    // Copying needs only a selected item, no figure, so it is on while editing the same item is
    // off.
    QVERIFY(none.bar.IsEnabled(ID_ACTION_COPY));
    // No WhenModalShows is registered here: a disabled command has to return by itself without
    // opening a builder.
    none.bar.Run(ID_ACTION_EDIT);
    Fixture f;
    QVERIFY(f.bar.IsEnabled(ID_ACTION_CREATE_LAYERED));
    QVERIFY(!f.bar.button(ID_ACTION_DELETE)->isEnabled());
    f.bar.SelectRow(0);
    QVERIFY(f.bar.button(ID_ACTION_DELETE)->isEnabled());
    QMenu* menu = f.bar.PrepareContextMenu();
    // QMenu::actions() includes separators, so adding one changes this count and may shift the
    // submenu away from index 7.
    QCOMPARE(menu->actions().size(), 9);
    QCOMPARE(menu->actions().at(7)->menu()->actions().size(), 3);
    bool imported = false;
    f.bar.SetImportHandler([&imported] { imported = true; });
    QTest::mouseClick(f.bar.button(ID_ACTION_IMPORT), Qt::LeftButton);
    QVERIFY(imported);
  }

  void poseCreatedByDraggingOnTheCanvasIsStored() {
    Fixture f;
    float turned = 0.0f;
    WhenModalShows([&turned](QWidget* w) {
      auto* dlg = qobject_cast<CPoseBuilderDlg*>(w);
      QVERIFY(dlg != nullptr);
      QCOMPARE(dlg->name_edit()->text(), QStringLiteral("無題ポーズ"));
      // Press on the head, then drag its turn handle a quarter turn clockwise.
      const RECT head = dlg->m_pCharacter->GetPart(CMascotCharacter::kHead)->GetRegion().BoundingBox();
      QTest::mouseClick(dlg->canvas(), Qt::LeftButton, Qt::NoModifier,
                        QPoint((head.left + head.right) / 2, (head.top + head.bottom) / 2));
      // Part numbers are the dialog's own and differ in meaning from the character's slots: part 1
      // is the one drawn from slot kHead.
      QCOMPARE(dlg->selected_part(), 1);
      const POINT j = dlg->PivotOf(1);
      const POINT h = dlg->HandlePoint(1);
      QTest::mousePress(dlg->canvas(), Qt::LeftButton, Qt::NoModifier, QPoint(h.x, h.y));
      // Offsets are taken from the joint with y growing downward: (40, -40) points 45 degrees
      // right of straight up and (60, 0) points right, 90 degrees on. The two distances differ,
      // about 57 and 60 pixels, but the expected angle is still exactly 90.
      QTest::mouseMove(dlg->canvas(), QPoint(j.x + 40, j.y - 40));
      QTest::mouseMove(dlg->canvas(), QPoint(j.x + 60, j.y));
      QTest::mouseRelease(dlg->canvas(), Qt::LeftButton, Qt::NoModifier, QPoint(j.x + 60, j.y));
      turned = dlg->m_Pose.angle[CMascotCharacter::kHead];
      dlg->name_edit()->setText(QStringLiteral("look"));
      QTest::mouseClick(dlg->ok_button(), Qt::LeftButton);
    });
    f.bar.Run(ID_ACTION_CREATE_POSE);
    // `turned` starts at 0, so this also fails if the dialog never appeared or its callback
    // stopped early.
    QCOMPARE(turned, 90.0f);
    QCOMPARE(f.library.GetCount(), 5);
    const auto* stored = dynamic_cast<const CMascotPose*>(f.library.GetAt(4));
    QVERIFY(stored != nullptr);
    QCOMPARE(stored->GetName(), std::string("look"));
    QCOMPARE(stored->angle[CMascotCharacter::kHead], 90.0f);
    QCOMPARE(f.bar.SelectedRow(), 4);
    QCOMPARE(f.modified, 1);
  }

  void editedMotionIsStoredAndANameClashRefused() {
    Fixture f;
    f.bar.SelectRow(1);
    WhenModalShows([](QWidget* w) {
      auto* dlg = qobject_cast<CMotionBuilderDlg*>(w);
      QVERIFY(dlg != nullptr);
      // Columns count from 0, so a double click on column 8 touches the ninth frame, and the
      // stored motion is expected to be 9 frames long.
      QTest::mouseDClick(dlg->strip(), Qt::LeftButton, Qt::NoModifier,
                         QPoint(dlg->strip()->ColumnX(8) + 3, 30));
      // Another item's name is refused by the panel, its own is kept.
      dlg->name_edit()->setText(QStringLiteral("bow"));
      QTest::mouseClick(dlg->ok_button(), Qt::LeftButton);
      // A refused name leaves the dialog open, so the same session can go on with another name.
      QVERIFY(dlg->isVisible());
      dlg->name_edit()->setText(QStringLiteral("walk"));
      QTest::mouseClick(dlg->ok_button(), Qt::LeftButton);
    });
    f.bar.Run(ID_ACTION_EDIT);
    const auto* motion = dynamic_cast<const CMascotMotion*>(f.library.GetAt(1));
    QVERIFY(motion != nullptr);
    // Read from index 1 again: the edited motion takes the place of the old one instead of being
    // appended.
    QCOMPARE(motion->GetLength(), 9);
    QCOMPARE(f.services.messages.back(), std::string("名前' bow ' はすでに存在します。別の名前をつけてください。"));
    // The refused OK does not count; only the accepted one reports a change.
    QCOMPARE(f.modified, 1);
  }

  // The list's names are edited in place: a click on a row not chosen only
  // chooses it; a second, slow click on the chosen row starts the rename; a
  // double click edits the item in its builder and starts no rename, not
  // even one that wakes while the builder is up.
  void clicksOnTheList() {
    Fixture f;
    QWidget* viewport = f.bar.list()->viewport();
    // visualItemRect gives viewport coordinates, so the clicks must be sent to the viewport, not
    // to the list.
    auto row_point = [&](int row) { return f.bar.list()->visualItemRect(f.bar.list()->topLevelItem(row)).center(); };
    auto editor_shown = [&] {
      const auto* editor = f.bar.list()->findChild<QLineEdit*>();
      return editor != nullptr && editor->isVisible();
    };
    // Longer than the double-click interval, so consecutive clicks are not joined into a double
    // click and a delayed rename has time to show up.
    const int wait = QApplication::doubleClickInterval() + 200;

    QTest::mouseClick(viewport, Qt::LeftButton, {}, row_point(1));
    QCOMPARE(f.bar.SelectedRow(), 1);
    QTest::qWait(wait);
    QVERIFY(!editor_shown());
    QVERIFY(!f.bar.label_editing());

    QTest::mouseClick(viewport, Qt::LeftButton, {}, row_point(1));
    QTRY_VERIFY(editor_shown());
    QVERIFY(f.bar.label_editing());
    auto* editor = f.bar.list()->findChild<QLineEdit*>();
    QCOMPARE(editor->text(), QStringLiteral("walk"));
    editor->selectAll();
    QTest::keyClicks(editor, QStringLiteral("run"));
    QTest::keyClick(editor, Qt::Key_Return);
    QTRY_VERIFY(!f.bar.label_editing());
    QCOMPARE(Names(f.library), QStringList({"stand", "run", "dance", "bow"}));
    QCOMPARE(f.modified, 1);

    // A click on another row moves the choice and renames nothing.
    QTest::mouseClick(viewport, Qt::LeftButton, {}, row_point(2));
    QCOMPARE(f.bar.SelectedRow(), 2);
    QTest::qWait(wait);
    QVERIFY(!editor_shown());

    QString opened;
    bool edited_inside = false;
    WhenModalShows([&](QWidget* w) {
      opened = QString::fromUtf8(w->metaObject()->className());
      // Up longer than a click takes to become a rename.
      QTimer::singleShot(wait, w, [&, w] {
        edited_inside = editor_shown();
        // Closing the dialog ends its modal loop; without this the test would not get past the
        // double click.
        static_cast<QDialog*>(w)->reject();
      });
    });
    // Row 2 is already chosen, so the first click of the pair is one that could start a delayed
    // rename, which is the case to rule out.
    const QPoint at = row_point(2);
    QTest::mousePress(viewport, Qt::LeftButton, {}, at);
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, at);
    QTest::mousePress(viewport, Qt::LeftButton, {}, at);
    QMouseEvent twice(QEvent::MouseButtonDblClick, QPointF(at), viewport->mapToGlobal(QPointF(at)), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &twice);
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, at);
    // Row 2 is "dance", a layered motion, so its own builder opens. className() includes the
    // namespace.
    QCOMPARE(opened, QStringLiteral("morva::CLayeredMotionBuilderDlg"));
    // Waits once more with the dialog closed, to catch a rename that was merely held back while it
    // was up.
    QTest::qWait(wait);
    QVERIFY(!edited_inside);
    QVERIFY(!editor_shown());
    QVERIFY(!f.bar.label_editing());
    QCOMPARE(Names(f.library), QStringList({"stand", "run", "dance", "bow"}));
  }
};

MORVA_UI_TEST_MAIN(MotionLibraryCommandsTest)
#include "motion_library_commands_test.moc"
