// The motion library panel: the list, the builders' name check and store,
// a new document, the drag record and reordering by drop.
#include <QApplication>
#include <QCursor>
#include <QDropEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTest>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <memory>
#include <string>

#include "model/mascot_action.h"
#include "model/motion_library.h"
#include "platform/clipboard_formats.h"
#include "platform/cp932.h"
#include "support/ui_test_main.h"
#include "ui/panels/motion_library_bar.h"

using namespace morva;

namespace {

// Builds an action through the library's own factory from a type code, then names it. The caller
// owns the result. Fill hands it over to a library, while the store test keeps it and passes only
// its address.
std::unique_ptr<CMascotAction> Make(int32_t type, const std::string& name) {
  auto a = CreateMascotAction(type);
  a->SetName(name);
  return a;
}

// Tests refer to these items by position, so the order is part of the fixture: row 0 is "stand",
// row 1 "walk" and row 2 "dance", one of each of three types. Changing it breaks the expected rows
// and names below.
void Fill(CMotionLibrary& lib) {
  lib.Add(Make(CMascotAction::kTypePose, "stand"));
  lib.Add(Make(CMascotAction::kTypeMotion, "walk"));
  lib.Add(Make(CMascotAction::kTypeLayered, "dance"));
}

// Snapshot of the names in library order, so that one comparison checks the count, the contents
// and the sequence together.
QStringList Names(const CMotionLibrary& lib) {
  QStringList out;
  for (int i = 0; i < lib.GetCount(); ++i) out << QString::fromStdString(lib.GetAt(i)->GetName());
  return out;
}

}  // namespace

// Each test builds its own library and panel, so no items carry over between tests. The library is
// declared before the panel or the window holding it, and so is destroyed after it, because
// SetLibraries is given only its address.
class MotionLibraryBarTest : public QObject {
  Q_OBJECT
 private slots:
  void listShowsTheLibrary() {
    CMotionLibrary lib;
    Fill(lib);
    CMotionLibraryBar bar;
    bar.SetLibraries(&lib, nullptr);
    bar.InitBar();
    QCOMPARE(bar.list()->topLevelItemCount(), 3);
    QCOMPARE(bar.list()->topLevelItem(0)->text(0), QStringLiteral("stand"));
    QCOMPARE(bar.list()->topLevelItem(0)->text(1), QStringLiteral("POSE"));
    QCOMPARE(bar.list()->topLevelItem(1)->text(1), QStringLiteral("MOTION"));
    QCOMPARE(bar.list()->topLevelItem(2)->text(1), QStringLiteral("LAYERED"));
    // The answer is the address of the very library passed to SetLibraries, so a sender works on
    // the same items the panel shows.
    QCOMPARE(bar.OnMessage(UWM_GET_MOTION_LIBRARY, 0, 0), reinterpret_cast<LRESULT>(&lib));
  }

  // Selected is a row, or -1 for none. Mode 1 asks about a new item and mode 0 about renaming the
  // selected one. Answer 1 means the name may be used. A rename may keep the item's own name,
  // which is why "walk" passes with row 1 selected but not with no selection.
  void checkActionName_data() {
    QTest::addColumn<int>("selected");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("answer");
    QTest::newRow("new, free") << -1 << "run" << 1 << 1;
    QTest::newRow("new, taken") << -1 << "walk" << 1 << 0;
    QTest::newRow("rename to own name") << 1 << "walk" << 0 << 1;
    QTest::newRow("rename to another's name") << 1 << "dance" << 0 << 0;
    QTest::newRow("rename to a free name") << 1 << "run" << 0 << 1;
    QTest::newRow("rename without a selection") << -1 << "walk" << 0 << 0;
    // The name is free and would pass in mode 0 or 1, so the refusal here comes from the mode
    // alone.
    QTest::newRow("other mode") << 1 << "run" << 2 << 0;
  }
  void checkActionName() {
    QFETCH(int, selected);
    QFETCH(QString, name);
    QFETCH(int, mode);
    QFETCH(int, answer);
    CMotionLibrary lib;
    Fill(lib);
    CMotionLibraryBar bar;
    bar.SetLibraries(&lib, nullptr);
    bar.InitBar();
    if (selected >= 0) bar.SelectRow(selected);
    const std::string text = name.toStdString();
    // Sent through the message core to the panel's handle, not by calling OnMessage, so the
    // handle's registration is exercised too. The name travels as a pointer to a std::string that
    // lives past the call.
    QCOMPARE(MessageCore::Instance().Send(bar.handle(), UWM_CHECK_ACTION_NAME, reinterpret_cast<WPARAM>(&text), mode),
             LRESULT{answer});
  }

  void storeAddsAndOverwrites() {
    CMotionLibrary lib;
    Fill(lib);
    CMotionLibraryBar bar;
    int modified = 0;
    bar.SetModifiedCallback([&] { ++modified; });
    bar.SetLibraries(&lib, nullptr);
    bar.InitBar();
    // A selection made beforehand lets the check after the first store show that adding an item
    // leaves it on row 1.
    bar.SelectRow(1);
    auto added = Make(CMascotAction::kTypePose, "sit");
    QCOMPARE(bar.OnMessage(UWM_STORE_ACTION, reinterpret_cast<WPARAM>(added.get()), 0), LRESULT{1});
    QCOMPARE(Names(lib), QStringList({"stand", "walk", "dance", "sit"}));
    QCOMPARE(lib.GetAt(3)->GetType(), CMascotAction::kTypePose);
    // The library must hold its own copy: the test's unique_ptr still owns the action it sent, and
    // sharing the pointer would delete it twice.
    QVERIFY(lib.GetAt(3) != added.get());
    QCOMPARE(bar.list()->topLevelItemCount(), 4);
    QCOMPARE(bar.SelectedRow(), 1);
    // Overwriting keeps the count and the place.
    auto replacement = Make(CMascotAction::kTypeMotion, "walk");
    QCOMPARE(bar.OnMessage(UWM_STORE_ACTION, reinterpret_cast<WPARAM>(replacement.get()), 1), LRESULT{1});
    QCOMPARE(Names(lib), QStringList({"stand", "walk", "dance", "sit"}));
    // An overwrite of a name no item bears adds it rather than losing it.
    auto unknown = Make(CMascotAction::kTypeMotion, "jump");
    QCOMPARE(bar.OnMessage(UWM_STORE_ACTION, reinterpret_cast<WPARAM>(unknown.get()), 1), LRESULT{1});
    QCOMPARE(lib.GetCount(), 5);
    // One notice for each of the three stores: the added "sit", the overwritten "walk" and the
    // "jump" that was added by an overwrite.
    QCOMPARE(modified, 3);
  }

  // A click on a column whose order the library already has changes
  // nothing; one that reorders it marks the document.
  void sortOfAnOrderedLibraryChangesNothing() {
    CMotionLibrary lib;
    lib.Add(Make(CMascotAction::kTypePose, "apple"));
    lib.Add(Make(CMascotAction::kTypePose, "walk"));
    CMotionLibraryBar bar;
    int modified = 0;
    bar.SetModifiedCallback([&] { ++modified; });
    bar.SetLibraries(&lib, nullptr);
    bar.InitBar();
    // The direction of the first click is the one the last sort left.
    const QStringList before = Names(lib);
    bar.SortByColumn(0);
    // Either direction is accepted here. If the click sorts ascending, apple, walk stays as it is
    // and nothing is reported; if descending, it becomes walk, apple and one change is reported.
    QCOMPARE(modified, Names(lib) == before ? 0 : 1);
    // The next click sorts the other way: the library is in that order.
    lib.Swap(0, 1);
    // The swap went straight to the library, so the list has to be rebuilt from it. With two
    // different names, swapping gives exactly the order that the opposite direction would produce.
    bar.RefreshList();
    modified = 0;
    const QStringList ordered = Names(lib);
    bar.SortByColumn(0);
    QCOMPARE(Names(lib), ordered);
    QCOMPARE(modified, 0);
    // The previous click moved nothing but still turned the direction round, so this one does
    // reverse the two items and reports one change.
    bar.SortByColumn(0);
    QCOMPARE(Names(lib), QStringList({ordered[1], ordered[0]}));
    QCOMPARE(modified, 1);
  }

  void newDocumentRefills() {
    CMotionLibrary lib;
    Fill(lib);
    CMotionLibraryBar bar;
    bar.SetLibraries(&lib, nullptr);
    bar.InitBar();
    // A leftover entry that the new document message has to clear away.
    bar.mascot_combo()->addItem(QStringLiteral("old mascot"), 7);
    lib.RemoveAll();
    lib.Add(Make(CMascotAction::kTypePose, "fresh"));
    QCOMPARE(bar.OnMessage(UWM_NEW_DOCUMENT, 0, 0), LRESULT{1});
    QCOMPARE(bar.mascot_combo()->count(), 0);
    QCOMPARE(bar.list()->topLevelItemCount(), 1);
    QCOMPARE(bar.list()->topLevelItem(0)->text(0), QStringLiteral("fresh"));
  }

  void dragIndexBytes() {
    InitClipboardFormatSuffix();
    CMotionLibrary lib;
    Fill(lib);
    CMotionLibraryBar bar;
    bar.SetLibraries(&lib, nullptr);
    bar.InitBar();
    // With three items the valid rows are 0 to 2, so 3 is one past the end and yields no drag
    // data.
    QVERIFY(bar.CreateDragMimeData(3) == nullptr);
    const std::unique_ptr<QMimeData> mime = bar.CreateDragMimeData(2);
    const QString type = QString::fromStdString(MakeClipboardMimeType(kCfActions));
    QVERIFY(type.contains(QStringLiteral("CLIPBOARD_FORMAT_FOR_ACTIONS")));
    // The row travels as four bytes, lowest first: row 2 is 02 00 00 00. The length is given
    // because the literal contains zero bytes and would otherwise end at the first one.
    QCOMPARE(mime->data(type), QByteArray("\x02\x00\x00\x00", 4));
    QCOMPARE(CMotionLibraryBar::ReadDragIndex(mime.get()), 2);
    QMimeData shortData;
    shortData.setData(type, QByteArray("\x02\x00", 2));
    // Two bytes are too few for a row, and the reader answers -1 instead of a partial value.
    QCOMPARE(CMotionLibraryBar::ReadDragIndex(&shortData), -1);
  }

  void dropReorders() {
    CMotionLibrary lib;
    Fill(lib);
    CMotionLibraryBar bar;
    bar.SetLibraries(&lib, nullptr);
    bar.resize(300, 300);
    bar.InitBar();
    bar.show();
    // The points below come from the rows' rectangles, so the panel must be sized and laid out on
    // screen first.
    QVERIFY(QTest::qWaitForWindowExposed(&bar));
    QTreeWidget* list = bar.list();
    // The drop messages take a point in the panel's coordinates, packed into one parameter, with
    // the dragged row in the other. Row rectangles are relative to the list's viewport, hence the
    // mapping.
    const auto panelPoint = [&](int row) {
      const QPoint p = list->viewport()->mapTo(&bar, list->visualItemRect(list->topLevelItem(row)).center());
      return MakePointParam(p.x(), p.y());
    };
    // On its own row: refused.
    QCOMPARE(bar.OnMessage(UWM_DROP_ACTION_ITEM, static_cast<WPARAM>(panelPoint(0)), 0), LRESULT{0});
    // A bad index: refused.
    QCOMPARE(bar.OnMessage(UWM_DROP_ACTION_ITEM, static_cast<WPARAM>(panelPoint(1)), 5), LRESULT{0});
    // Outside the list: refused.
    QCOMPARE(bar.OnMessage(UWM_DROP_ACTION_ITEM, static_cast<WPARAM>(MakePointParam(-5, -5)), 0), LRESULT{0});
    QCOMPARE(bar.OnMessage(UWM_ACTION_LIST_DRAGOVER, static_cast<WPARAM>(MakePointParam(-5, -5)), 0), LRESULT{0});
    QCOMPARE(Names(lib), QStringList({"stand", "walk", "dance"}));
    // Onto another row.
    QCOMPARE(bar.OnMessage(UWM_DROP_ACTION_ITEM, static_cast<WPARAM>(panelPoint(1)), 0), LRESULT{1});
    // "stand" leaves row 0 and takes row 1, the row it was dropped on, and the selection follows
    // it there.
    QCOMPARE(Names(lib), QStringList({"walk", "stand", "dance"}));
    QCOMPARE(bar.SelectedRow(), 1);
    // Below the last row: to the end.
    const QRect last = list->visualItemRect(list->topLevelItem(2));
    const QPoint below = list->viewport()->mapTo(&bar, QPoint(last.center().x(), last.bottom() + 20));
    QCOMPARE(bar.OnMessage(UWM_ACTION_LIST_DRAGOVER, static_cast<WPARAM>(MakePointParam(below.x(), below.y())), 1),
             LRESULT{1});
    QCOMPARE(bar.OnMessage(UWM_DROP_ACTION_ITEM, static_cast<WPARAM>(MakePointParam(below.x(), below.y())), 0),
             LRESULT{1});
    // Row 0 is "walk" after the previous drop, so this one turns walk, stand, dance into stand,
    // dance, walk.
    QCOMPARE(Names(lib), QStringList({"stand", "dance", "walk"}));
    QCOMPARE(list->topLevelItem(2)->text(0), QStringLiteral("walk"));
  }

  // A drop delivered to the list as the window system delivers it, with the
  // panel placed away from its window's corner as it is in a dock.
  void droppedItemLandsOnTheRowUnderTheCursor() {
    InitClipboardFormatSuffix();
    CMotionLibrary lib;
    Fill(lib);
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    // The margins make panel and window coordinates differ by 40 and 60 pixels, so a point mapped
    // to the wrong widget would miss the intended row.
    layout->setContentsMargins(40, 60, 0, 0);
    auto* bar = new CMotionLibraryBar(&window);
    layout->addWidget(bar);
    bar->SetLibraries(&lib, nullptr);
    window.resize(340, 360);
    bar->InitBar();
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTreeWidget* list = bar->list();
    // The events keep only a pointer to this data, so it must outlive both of them.
    const std::unique_ptr<QMimeData> mime = bar->CreateDragMimeData(0);
    const QPoint at = list->visualItemRect(list->topLevelItem(2)).center();
    QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(list->viewport(), &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(QPointF(at), Qt::CopyAction | Qt::MoveAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(list->viewport(), &drop);
    QVERIFY(drop.isAccepted());
    QCOMPARE(Names(lib), QStringList({"walk", "dance", "stand"}));
    QCOMPARE(bar->SelectedRow(), 2);
  }

  // After the list has been scrolled, a drag started on the first or last
  // row in view (inside the view's own edge band, where a held button used
  // to scroll the list and choose the rows it passed) carries the pressed
  // row, and the list stays put while the pointer goes off to a timeline.
  void dragAfterScrollingCarriesThePressedRow() {
    InitClipboardFormatSuffix();
    CMotionLibrary lib;
    for (int i = 0; i < 30; ++i) lib.Add(Make(CMascotAction::kTypeMotion, "motion " + std::to_string(i)));
    CMotionLibraryBar bar;
    bar.SetLibraries(&lib, nullptr);
    bar.resize(220, 300);
    bar.InitBar();
    bar.show();
    QVERIFY(QTest::qWaitForWindowExposed(&bar));
    QTreeWidget* list = bar.list();
    QWidget* viewport = list->viewport();
    QScrollBar* scroll = list->verticalScrollBar();
    const struct {
      const char* name;
      int y;        // where the button goes down in the view
      QPoint away;  // where the pointer goes during the drag
    } cases[] = {
        {"first row in view, out above", 4, QPoint(30, -80)},
        {"last row in view, out below", viewport->height() - 4, QPoint(30, viewport->height() + 80)},
    };
    for (const auto& c : cases) {
      scroll->setValue(10);
      // Read back because the scroll bar limits the value to its range; later checks compare with
      // the position really reached.
      const int scrolled = scroll->value();
      const QPoint press(30, c.y);
      QTreeWidgetItem* item = list->itemAt(press);
      QVERIFY2(item != nullptr, c.name);
      const int row = list->indexOfTopLevelItem(item);
      // Starting at -1, which is no row, makes the checks fail if the drag never begins.
      int carried = -1;
      int during = -1;
      // Stands in for the real drag loop. It reads the carried row, moves the pointer out of the
      // view and waits long enough for timed scrolling to show before noting the position. It is
      // set anew for each case because it captures that case's variables by reference.
      bar.SetDragRunner([&](const QMimeData& mime) {
        carried = CMotionLibraryBar::ReadDragIndex(&mime);
        QCursor::setPos(viewport->mapToGlobal(c.away));
        QTest::qWait(400);
        during = scroll->value();
      });
      // Moves the real cursor as well as sending the event, so code that asks for the cursor
      // position and code that reads the event see the same place.
      auto move = [&](QPoint p) {
        QCursor::setPos(viewport->mapToGlobal(p));
        QMouseEvent e(QEvent::MouseMove, QPointF(p), viewport->mapToGlobal(QPointF(p)), Qt::NoButton, Qt::LeftButton,
                      Qt::NoModifier);
        QApplication::sendEvent(viewport, &e);
      };
      QCursor::setPos(viewport->mapToGlobal(press));
      QTest::mousePress(viewport, Qt::LeftButton, {}, press);
      // The hand is not quite still before the drag begins.
      move(press + QPoint(1, 0));
      QTest::qWait(400);
      QVERIFY2(scroll->value() == scrolled, c.name);
      // Now the pointer is past the distance at which a press becomes a drag; with a distance of
      // 10 it is 15 pixels from the press. The runner is called within this move, so the results
      // can be checked straight after.
      move(press + QPoint(QApplication::startDragDistance() + 5, 0));
      QVERIFY2(carried == row,
               qPrintable(
                   QStringLiteral("%1: carried %2, pressed %3").arg(QString::fromUtf8(c.name)).arg(carried).arg(row)));
      QVERIFY2(during == scrolled, c.name);
      QTest::mouseRelease(viewport, Qt::LeftButton, {}, press);
      QVERIFY2(scroll->value() == scrolled, c.name);
    }
  }
};

MORVA_UI_TEST_MAIN(MotionLibraryBarTest)
#include "motion_library_bar_test.moc"
