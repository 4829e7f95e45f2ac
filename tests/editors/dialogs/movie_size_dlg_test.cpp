// The movie size dialog driven by keys and clicks: the size edits' bounds,
// registering and deleting named sizes, the ten-entry limit, the name cut
// and the 68-byte records it keeps in the settings.
#include <QApplication>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include <string>
#include <vector>

#include "editors/dialogs/movie_size_dlg.h"
#include "platform/cp932.h"
#include "platform/profile.h"
#include "support/ui_test_main.h"

using namespace morva;

namespace {

using Bytes = std::vector<uint8_t>;

// A record laid out by hand: width and height little-endian, then the
// Shift-JIS name in a zero-filled field of 60 bytes.
Bytes Record(int32_t width, int32_t height, const std::string& name_cp932) {
  // Starts with all 68 bytes zero, so a name shorter than its field is already padded.
  Bytes r(68, 0);
  for (int b = 0; b < 4; ++b) {
    // Byte b is the value shifted right by 8 * b bits. A width of 640, 0x280, gives 80 02 00 00,
    // and a height of 480, 0x1E0, gives E0 01 00 00 in the four bytes after it.
    r[static_cast<size_t>(b)] = static_cast<uint8_t>(static_cast<uint32_t>(width) >> (8 * b));
    r[static_cast<size_t>(4 + b)] = static_cast<uint8_t>(static_cast<uint32_t>(height) >> (8 * b));
  }
  // The name begins at byte 8 and is copied whole, so it must be at most 60 bytes long. At exactly
  // 60 no terminating zero is left.
  std::copy(name_cp932.begin(), name_cp932.end(), r.begin() + 8);
  return r;
}

std::string Sjis(const QString& text) { return Utf8ToCp932(text.toStdString()).value(); }

std::string ValueName(int i) { return "UserDefined" + std::to_string(i); }

// Gives the raw bytes, or an empty optional when there is no such value. The length is not
// checked, so a malformed value can be compared too.
std::optional<Bytes> Stored(int i) { return Profile().GetBinary(kSectionUserDefinedSize, ValueName(i)); }

// Writes past the dialog, which lets a test plant records that the dialog itself would not write.
void Store(int i, const Bytes& record) { Profile().WriteBinary(kSectionUserDefinedSize, ValueName(i), record); }

}  // namespace

class MovieSizeDlgTest : public QObject {
  Q_OBJECT

  std::unique_ptr<MemoryProfile> profile_;
  // Built from a plain pointer to profile_, so it is declared after it and reset before it.
  std::unique_ptr<ScopedProfile> scope_;
  QStringList asked_;
  QStringList told_;
  // What the next question is answered with; true means Yes.
  bool answer_ = true;

  // Replaces the dialog's question and notice with recorders. The lambda reads answer_ when the
  // question comes, so a test can change the answer between two registrations on the same dialog.
  void Hook(CMovieSizeDlg& dlg) {
    dlg.SetAsk([this](const QString& text) {
      asked_ << text;
      return answer_;
    });
    dlg.SetInform([this](const QString& text) { told_ << text; });
  }

  static void Show(CMovieSizeDlg& dlg) {
    dlg.show();
    dlg.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&dlg));
  }

  // Types into an edit as a user does: focus, select all, keys; Japanese
  // text arrives as the input method commits it.
  static void TypeInto(QLineEdit* edit, const QString& text) {
    edit->setFocus();
    edit->selectAll();
    // Deletes the old text as a step of its own, so that an empty text leaves the edit really
    // empty.
    QTest::keyClick(edit, Qt::Key_Delete);
    for (const QChar c : text) {
      // Key clicks are made from single characters, which serves ASCII. Anything from 0x80 up is
      // sent as committed input instead.
      if (c.unicode() < 0x80) {
        QTest::keyClick(edit, c.toLatin1());
      } else {
        QInputMethodEvent commit;
        commit.setCommitString(QString(c));
        QApplication::sendEvent(edit, &commit);
      }
    }
  }

  static void Register(CMovieSizeDlg& dlg, const QString& name) {
    TypeInto(dlg.name_edit(), name);
    // The button must already be enabled by the typing, since a click on a disabled button does
    // nothing.
    QVERIFY(dlg.register_button()->isEnabled());
    QTest::mouseClick(dlg.register_button(), Qt::LeftButton);
  }

  static void ClickRow(CMovieSizeDlg& dlg, int row) {
    QListWidget* list = dlg.list();
    // visualItemRect is measured in the viewport's coordinates, so the click is sent to the
    // viewport and not to the list.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(row)).center());
  }

  // Five registrations "size0".."size4" of 100+i x 200+i, and a value of
  // the wrong length at index 7.
  static void StoreFive() {
    for (int i = 0; i < 5; ++i) Store(i, Record(100 + i, 200 + i, "size" + std::to_string(i)));
    // One byte short of the 68 a record needs.
    Store(7, Bytes(67, 1));
  }

 private slots:
  void init() {
    profile_ = std::make_unique<MemoryProfile>();
    scope_ = std::make_unique<ScopedProfile>(profile_.get());
    // QTest uses one object for all tests, so texts and answers from an earlier test have to be
    // cleared here.
    asked_.clear();
    told_.clear();
    answer_ = true;
  }
  void cleanup() {
    scope_.reset();
    profile_.reset();
  }

  void sizeEditsKeepWithinBounds_data() {
    QTest::addColumn<QString>("width");
    QTest::addColumn<QString>("height");
    QTest::addColumn<int>("widthShown");
    QTest::addColumn<int>("heightShown");
    // The lower bound is 1, so 0 becomes 1.
    QTest::newRow("zero") << "0"
                          << "0" << 1 << 1;
    // 99999999999 does not fit in 32 bits, yet it must end at the upper bound of 2880 like 5000
    // does.
    QTest::newRow("too large") << "5000"
                               << "99999999999" << 2880 << 2880;
    // Text without a leading number falls back to 550 x 400 and not to the size the dialog was
    // opened with.
    QTest::newRow("emptied") << ""
                             << "" << 550 << 400;
    QTest::newRow("letters") << "abc"
                             << "x1" << 550 << 400;
    QTest::newRow("number then text") << "640px"
                                      << "480 " << 640 << 480;
  }
  void sizeEditsKeepWithinBounds() {
    QFETCH(QString, width);
    QFETCH(QString, height);
    QFETCH(int, widthShown);
    QFETCH(int, heightShown);
    CMovieSizeDlg dlg;
    Hook(dlg);
    // Differs from the fallback of 550 x 400, so the rows that expect the fallback cannot pass by
    // keeping the old size.
    dlg.SetSize(320, 240);
    Show(dlg);
    TypeInto(dlg.width_edit(), width);
    // The edit keeps what was typed until it is left.
    QCOMPARE(dlg.width_edit()->text(), width);
    // Typing here takes the focus from the width edit, and that is what corrects the width.
    TypeInto(dlg.height_edit(), height);
    QCOMPARE(dlg.width_edit()->text(), QString::number(widthShown));
    // Moves the focus on once more so that the height is corrected as well.
    dlg.name_edit()->setFocus();
    QCOMPARE(dlg.height_edit()->text(), QString::number(heightShown));
    QTest::mouseClick(dlg.ok_button(), Qt::LeftButton);
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    QCOMPARE(dlg.width(), widthShown);
    QCOMPARE(dlg.height(), heightShown);
    // Nothing registered: the settings are not touched.
    QCOMPARE(profile_->size(), size_t{0});
  }

  void registeredNamesAreCutWholeAndStoredIn68Bytes_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("kept");
    // 59 bytes of name and one zero fill the 60-byte field.
    QTest::newRow("70 single-byte") << QString(70, QLatin1Char('w')) << QString(59, QLatin1Char('w'));
    // 29 characters take 58 bytes. The 30th would fill bytes 58 and 59 and leave no room for the
    // zero, so it is dropped whole.
    QTest::newRow("30 double-byte: the 30th would start at byte 58")
        << QString(30, QChar(0x3042)) << QString(29, QChar(0x3042));
    // 1 + 29 * 2 = 59 bytes, so here the name and its zero fill the field exactly.
    QTest::newRow("one single-byte then 30 double-byte")
        << (QStringLiteral("w") + QString(30, QChar(0x3042))) << (QStringLiteral("w") + QString(29, QChar(0x3042)));
    // Only the outer blanks go; the one between the words stays.
    QTest::newRow("blanks around") << QStringLiteral("  横長 ワイド  ") << QStringLiteral("横長 ワイド");
  }
  void registeredNamesAreCutWholeAndStoredIn68Bytes() {
    QFETCH(QString, typed);
    QFETCH(QString, kept);
    CMovieSizeDlg dlg;
    Hook(dlg);
    dlg.SetSize(640, 480);
    Show(dlg);
    Register(dlg, typed);
    QCOMPARE(dlg.list()->count(), 1);
    QCOMPARE(dlg.list()->item(0)->text(), kept);
    QVERIFY(dlg.list()->item(0)->isSelected());
    QVERIFY(dlg.delete_button()->isEnabled());
    QVERIFY(dlg.name_edit()->text().isEmpty());
    QTest::mouseClick(dlg.ok_button(), Qt::LeftButton);
    // OK writes the list to the settings, the first entry under index 0.
    QCOMPARE(Stored(0), std::optional<Bytes>(Record(640, 480, Sjis(kept))));
    for (int i = 1; i < kUserDefinedSizeCount; ++i) QVERIFY(!Stored(i));
    // Opened again, the registration is listed.
    CMovieSizeDlg again;
    // The list is read from the settings on construction, since this dialog is never shown.
    QCOMPARE(again.list()->count(), 1);
    QCOMPARE(again.list()->item(0)->text(), kept);
  }

  void selectingAnEntryShowsItsSizeAndDeleteRewritesTheValues() {
    StoreFive();
    CMovieSizeDlg dlg;
    Hook(dlg);
    dlg.SetSize(550, 400);
    Show(dlg);
    // The value of the wrong length is not listed.
    QCOMPARE(dlg.list()->count(), 5);
    QVERIFY(!dlg.delete_button()->isEnabled());
    // Selecting a row copies its size and name into the edits and makes it deletable.
    ClickRow(dlg, 2);
    QCOMPARE(dlg.width_edit()->text(), QStringLiteral("102"));
    QCOMPARE(dlg.height_edit()->text(), QStringLiteral("202"));
    QCOMPARE(dlg.name_edit()->text(), QStringLiteral("size2"));
    QVERIFY(dlg.delete_button()->isEnabled());
    QTest::mouseClick(dlg.delete_button(), Qt::LeftButton);
    QCOMPARE(dlg.list()->count(), 4);
    QVERIFY(!dlg.delete_button()->isEnabled());
    QVERIFY(dlg.name_edit()->text().isEmpty());
    // Focus in an edit takes the selection away with the delete button.
    ClickRow(dlg, 0);
    QVERIFY(dlg.delete_button()->isEnabled());
    dlg.width_edit()->setFocus();
    QVERIFY(!dlg.delete_button()->isEnabled());
    QVERIFY(dlg.list()->selectedItems().isEmpty());
    QTest::mouseClick(dlg.ok_button(), Qt::LeftButton);
    // The old indices of the entries that remain. They are written without a gap, so old entry 3,
    // 103 x 203, is now stored under index 2.
    const int kept[] = {0, 1, 3, 4};
    for (int i = 0; i < 4; ++i) {
      QCOMPARE(Stored(i), std::optional<Bytes>(Record(100 + kept[i], 200 + kept[i], "size" + std::to_string(kept[i]))));
    }
    // The indices past the last entry are cleared, including the 67-byte value at 7 that was never
    // listed.
    for (int i = 4; i < kUserDefinedSizeCount; ++i) QVERIFY2(!Stored(i), qPrintable(QString::number(i)));
  }

  void cancelLeavesTheSettings() {
    StoreFive();
    CMovieSizeDlg dlg;
    Hook(dlg);
    Show(dlg);
    ClickRow(dlg, 0);
    // One deletion and one registration, so that either would show in the settings if Cancel wrote
    // anything.
    QTest::mouseClick(dlg.delete_button(), Qt::LeftButton);
    Register(dlg, QStringLiteral("new"));
    // QDialog takes Escape as a rejection.
    QTest::keyClick(&dlg, Qt::Key_Escape);
    QCOMPARE(dlg.result(), int(QDialog::Rejected));
    for (int i = 0; i < 5; ++i)
      QCOMPARE(Stored(i), std::optional<Bytes>(Record(100 + i, 200 + i, "size" + std::to_string(i))));
    // The value the dialog could not list is left as it was, too.
    QCOMPARE(Stored(7), std::optional<Bytes>(Bytes(67, 1)));
    QVERIFY(!Stored(5));
  }

  void tenEntriesAtMost() {
    for (int i = 0; i < kUserDefinedSizeCount; ++i) Store(i, Record(100 + i, 200 + i, "size" + std::to_string(i)));
    CMovieSizeDlg dlg;
    Hook(dlg);
    dlg.SetSize(800, 600);
    Show(dlg);
    QCOMPARE(dlg.list()->count(), 10);
    // An eleventh name is refused with the limit message.
    Register(dlg, QStringLiteral("eleventh"));
    QCOMPARE(told_, QStringList{QString::fromUtf8(kMsgSizeLimit)});
    QCOMPARE(dlg.list()->count(), 10);
    // The limit is reported as a notice, not asked about.
    QVERIFY(asked_.isEmpty());
    // An existing name asks first: No keeps everything.
    answer_ = false;
    Register(dlg, QStringLiteral("size3"));
    QCOMPARE(asked_, QStringList{QString::fromUtf8(kMsgSizeExists)});
    QCOMPARE(dlg.list()->item(3)->text(), QStringLiteral("size3"));
    // The width is still 103 and not 800, so No has kept the old size as well as the name.
    QCOMPARE(dlg.entries()[3].width, 103);
    // Yes replaces it, moved to the end with the new size.
    answer_ = true;
    Register(dlg, QStringLiteral("size3"));
    // Still the one notice from the eleventh name: replacing an entry does not add to the count,
    // so the limit does not apply.
    QCOMPARE(told_.size(), 1);
    QCOMPARE(dlg.list()->count(), 10);
    QCOMPARE(dlg.list()->item(9)->text(), QStringLiteral("size3"));
    // With the old size3 taken out of row 3, the rows below move up by one.
    QCOMPARE(dlg.list()->item(3)->text(), QStringLiteral("size4"));
    QTest::mouseClick(dlg.ok_button(), Qt::LeftButton);
    QCOMPARE(Stored(9), std::optional<Bytes>(Record(800, 600, "size3")));
    QCOMPARE(Stored(3), std::optional<Bytes>(Record(104, 204, "size4")));
  }

  void aFullNameFieldIsRewrittenWithoutSplittingACharacter() {
    // A record whose name fills all 60 bytes (30 double-byte characters, no
    // terminator) is listed; written again, it keeps whole characters.
    const QString full(30, QChar(0x3042));
    // 30 * 2 = 60 bytes, so the name ends at the end of the record and not at a zero.
    Store(0, Record(320, 240, Sjis(full)));
    Store(1, Record(640, 480, "other"));
    CMovieSizeDlg dlg;
    Hook(dlg);
    Show(dlg);
    QCOMPARE(dlg.list()->item(0)->text(), full);
    ClickRow(dlg, 1);
    // Removing the other entry gives OK a changed list to write, with the full name among what is
    // rewritten.
    QTest::mouseClick(dlg.delete_button(), Qt::LeftButton);
    QTest::mouseClick(dlg.ok_button(), Qt::LeftButton);
    // Written again, the name must leave room for its zero: 29 characters, 58 bytes, and zeros in
    // the last two.
    QCOMPARE(Stored(0), std::optional<Bytes>(Record(320, 240, Sjis(full.left(29)))));
    QVERIFY(!Stored(1));
  }
};

MORVA_UI_TEST_MAIN(MovieSizeDlgTest)
#include "movie_size_dlg_test.moc"
