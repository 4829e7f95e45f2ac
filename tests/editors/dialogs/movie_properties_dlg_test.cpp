// The movie properties dialog as a user drives it: the frame rate corrected
// when its edit is left, OK that changes nothing cancelling, and the menu of
// preset and user-defined sizes.
#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>

#include <memory>
#include <vector>

#include "editors/dialogs/movie_properties_dlg.h"
#include "editors/dialogs/movie_size_dlg.h"
#include "platform/cp932.h"
#include "platform/profile.h"
#include "support/ui_test_main.h"

using namespace morva;

namespace {

// A dialog open on a 24 fps, 550 x 400 movie.
struct OpenDialog {
  // Public, so the tests read the dialog's widgets and its m_ fields directly after OK.
  CMoviePropertiesDlg dlg;
  // The movie's values go into the fields before OnInitDialog, which shows them in the widgets.
  // The tests count on these numbers: 24 and 550 x 400 are what OK compares with to decide whether
  // anything changed.
  OpenDialog() {
    dlg.m_fFrameRate = 24.0f;
    dlg.m_nWidth = 550;
    dlg.m_nHeight = 400;
    dlg.m_crBackground = 0xFFFFFF;
    dlg.OnInitDialog();
    // A new QDialog has result 0, the same as Rejected. Starting from -1 makes a later Rejected
    // proof that OK really closed the dialog.
    dlg.setResult(-1);
    dlg.show();
    // Typing and Tab depend on real focus, which needs an active window.
    QVERIFY(QTest::qWaitForWindowActive(&dlg));
  }
  // Types into the frame-rate edit over its text and leaves it with Tab.
  void TypeRate(const QString& text) {
    QLineEdit* edit = dlg.rate_edit();
    QTest::mouseClick(edit, Qt::LeftButton);
    QTRY_VERIFY(edit->hasFocus());
    // Select all and Backspace empty the edit first. keyClicks with an empty text sends nothing,
    // so the "empty" row depends on this step to leave the edit blank.
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClicks(edit, text);
    // The rate is corrected when focus leaves, so the text may be compared only after this Tab.
    QTest::keyClick(edit, Qt::Key_Tab);
    QVERIFY(!edit->hasFocus());
  }
  void ClickOk() { QTest::mouseClick(dlg.ok_button(), Qt::LeftButton); }
};

// Opens the preset menu with the "▼" button and returns it.
QMenu* OpenPresetMenu(CMoviePropertiesDlg& dlg) {
  QTest::mouseClick(dlg.preset_button(), Qt::LeftButton);
  QMenu* menu = nullptr;
  // QTRY_VERIFY returns without a value when it times out, which does not compile in a function
  // returning QMenu*. The lambda gives it a void function to leave; menu is then still null, and
  // callers check for that.
  [&] { QTRY_VERIFY((menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) != nullptr); }();
  return menu;
}

// Finds the first entry whose own text, or whose sub-menu's title, equals the text exactly, with
// tabs, runs of spaces and doubled ampersands included. Returns null when there is none.
QAction* ActionNamed(QMenu* menu, const QString& text) {
  for (QAction* a : menu->actions()) {
    if (a->text() == text || (a->menu() != nullptr && a->menu()->title() == text)) return a;
  }
  return nullptr;
}

// Clicks a heading of `menu` and then an item of the sub-menu it opens.
void ClickThrough(QMenu* menu, const QString& heading, const QString& item) {
  QAction* open = ActionNamed(menu, heading);
  QVERIFY2(open != nullptr && open->menu() != nullptr, qPrintable(heading));
  // An action is not a widget and cannot be clicked itself, so the click goes to the menu at the
  // centre of the action's rectangle.
  QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(open).center());
  QMenu* sub = open->menu();
  // The sub-menu has to be on screen before an item in it can be clicked.
  QTRY_VERIFY(sub->isVisible());
  QAction* chosen = ActionNamed(sub, item);
  QVERIFY2(chosen != nullptr, qPrintable(item));
  QTest::mouseClick(sub, Qt::LeftButton, {}, sub->actionGeometry(chosen).center());
  // Choosing an item closes the whole chain of menus, so the parent's disappearance shows that the
  // click was taken.
  QTRY_VERIFY(!menu->isVisible());
}

}  // namespace

class MoviePropertiesDlgTest : public QObject {
  Q_OBJECT

 private:
  // Declared before scope_, which is built from a plain pointer to it.
  std::unique_ptr<MemoryProfile> profile_;
  std::unique_ptr<ScopedProfile> scope_;

 private slots:
  void init() {
    // QTest calls init before each test function and each data row, so every one starts with an
    // empty profile and no stored sizes.
    profile_ = std::make_unique<MemoryProfile>();
    scope_ = std::make_unique<ScopedProfile>(profile_.get());
  }
  void cleanup() {
    // The scope goes first, while the profile it points to still exists.
    scope_.reset();
    profile_.reset();
  }

  void frameRateIsCorrectedWhenTheEditIsLeft_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<float>("rate");
    QTest::newRow("trailing zeros go") << QStringLiteral("29.970") << QStringLiteral("29.97") << 29.97f;
    QTest::newRow("the lowest rate") << QStringLiteral("0.1") << QStringLiteral("0.1") << 0.1f;
    // The two ends are treated differently. A rate under 0.1, like text without a number, falls
    // back to 12, while a rate above 120 is cut to 120.
    QTest::newRow("below 0.1") << QStringLiteral("0.05") << QStringLiteral("12") << 12.0f;
    QTest::newRow("zero") << QStringLiteral("0") << QStringLiteral("12") << 12.0f;
    QTest::newRow("negative") << QStringLiteral("-5") << QStringLiteral("12") << 12.0f;
    QTest::newRow("letters") << QStringLiteral("fast") << QStringLiteral("12") << 12.0f;
    QTest::newRow("empty") << QStringLiteral("") << QStringLiteral("12") << 12.0f;
    QTest::newRow("the highest rate") << QStringLiteral("120") << QStringLiteral("120") << 120.0f;
    QTest::newRow("above 120") << QStringLiteral("500") << QStringLiteral("120") << 120.0f;
    // The number at the front is read and the rest dropped, so "15fps" gives 15.
    QTest::newRow("a number and then text") << QStringLiteral("15fps") << QStringLiteral("15") << 15.0f;
  }
  void frameRateIsCorrectedWhenTheEditIsLeft() {
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QFETCH(float, rate);
    OpenDialog open;
    open.TypeRate(typed);
    QCOMPARE(open.dlg.rate_edit()->text(), shown);
    open.ClickOk();
    // Each row ends at a rate other than 24, so OK has a change to accept.
    QCOMPARE(open.dlg.result(), int(QDialog::Accepted));
    QCOMPARE(open.dlg.m_fFrameRate, rate);
    QCOMPARE(open.dlg.m_nWidth, 550);
  }

  void okWithoutAChangeCancels() {
    struct Case {
      const char* what;
      // Null and empty differ here: an empty string would be typed and would turn the rate into
      // 12.
      QString typed;  // null: the edit is not touched
    } cases[] = {{"nothing touched", QString()}, {"the same rate typed again", QStringLiteral("24.00")}};
    for (const Case& c : cases) {
      OpenDialog open;
      QCOMPARE(open.dlg.rate_edit()->text(), QStringLiteral("24"));
      QCOMPARE(open.dlg.size_button()->text(), QStringLiteral("550 x 400 ピクセル"));
      if (!c.typed.isNull()) open.TypeRate(c.typed);
      QCOMPARE(open.dlg.rate_edit()->text(), QStringLiteral("24"));
      open.ClickOk();
      // "24.00" is tidied to "24" when the edit is left. That equals the rate the dialog opened
      // with, so OK cancels.
      QVERIFY2(open.dlg.result() == QDialog::Rejected, c.what);
      QCOMPARE(open.dlg.m_fFrameRate, 24.0f);
    }
  }

  void presetMenuSetsTheSize() {
    OpenDialog open;
    QMenu* menu = OpenPresetMenu(open.dlg);
    QVERIFY(menu != nullptr);
    const QList<QAction*> top = menu->actions();
    QCOMPARE(top.first()->text(), QStringLiteral("550  x 400          (default)"));
    QVERIFY(top[1]->isSeparator());
    // The user-defined heading is last with a separator just above it; the preset headings lie
    // between the two separators.
    QVERIFY(top[top.size() - 2]->isSeparator());
    QCOMPARE(top.last()->menu()->title(), QStringLiteral("ユーザ定義"));
    // The size already in use changes nothing.
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(top.first()).center());
    QTRY_VERIFY(!menu->isVisible());
    open.ClickOk();
    QCOMPARE(open.dlg.result(), int(QDialog::Rejected));

    // OK has closed the first dialog, so the preset that does change the size is tried on a new
    // one.
    OpenDialog other;
    menu = OpenPresetMenu(other.dlg);
    QVERIFY(menu != nullptr);
    ClickThrough(menu, QStringLiteral("Rectangles and Pop-Ups"), QStringLiteral("336 x 280 \t(Large Rectangle)"));
    QCOMPARE(other.dlg.size_button()->text(), QStringLiteral("336 x 280 ピクセル"));
    other.ClickOk();
    QCOMPARE(other.dlg.result(), int(QDialog::Accepted));
    QCOMPARE(other.dlg.m_nWidth, 336);
    QCOMPARE(other.dlg.m_nHeight, 280);
    QCOMPARE(other.dlg.m_fFrameRate, 24.0f);
  }

  void userDefinedSizesInThePresetMenu() {
    // Without any: one item that opens the movie size dialog.
    {
      OpenDialog open;
      int asked = 0;
      // Takes the place of the movie size dialog: the size goes back through the two references,
      // and true stands for its OK.
      open.dlg.SetSizeAsker([&asked](int& width, int& height) {
        ++asked;
        width = 640;
        height = 480;
        return true;
      });
      QMenu* menu = OpenPresetMenu(open.dlg);
      QVERIFY(menu != nullptr);
      QMenu* user = menu->actions().last()->menu();
      // With nothing stored, the sub-menu still has one entry, which leads to the asker.
      QCOMPARE(user->actions().size(), 1);
      ClickThrough(menu, QStringLiteral("ユーザ定義"), QStringLiteral("登録ありません"));
      QCOMPARE(asked, 1);
      QCOMPARE(open.dlg.size_button()->text(), QStringLiteral("640 x 480 ピクセル"));
    }
    // Stored sizes by name, an ampersand shown as typed.
    SaveUserDefinedSizes({{Utf8ToCp932("バナー&ボタン").value(), 400, 80}, {"wide", 1280, 720}});
    OpenDialog open;
    QMenu* menu = OpenPresetMenu(open.dlg);
    QVERIFY(menu != nullptr);
    QMenu* user = menu->actions().last()->menu();
    QCOMPARE(user->actions().size(), 2);
    // Qt takes a single "&" in a menu text as a shortcut mark, so the item's text doubles it and
    // the menu draws one.
    QCOMPARE(user->actions()[0]->text(), QStringLiteral("バナー&&ボタン"));
    ClickThrough(menu, QStringLiteral("ユーザ定義"), QStringLiteral("バナー&&ボタン"));
    QCOMPARE(open.dlg.size_button()->text(), QStringLiteral("400 x 80 ピクセル"));
    open.ClickOk();
    QCOMPARE(open.dlg.result(), int(QDialog::Accepted));
    QCOMPARE(open.dlg.m_nWidth, 400);
    QCOMPARE(open.dlg.m_nHeight, 80);
  }
};

MORVA_UI_TEST_MAIN(MoviePropertiesDlgTest)
#include "movie_properties_dlg_test.moc"
