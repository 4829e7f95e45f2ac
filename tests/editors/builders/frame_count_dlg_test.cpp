// The frame insert and delete dialogs run modally and answered with keys:
// the count they return, the clamp to the frames up to the next key, and
// "次のキーフレームまで削除".
#include <QCheckBox>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include <functional>

#include "editors/builders/frame_count_dlg.h"
#include "editors/dialogs/dialog_test_support.h"
#include "support/ui_test_main.h"

using namespace morva;

namespace {

// Runs `answer` once the modal dialog is up, then DoModal's result.
template <typename Dialog>
int RunModal(Dialog& dlg, const std::function<void()>& answer) {
  QTimer::singleShot(0, &dlg, [&dlg, answer] {
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    answer();
    // A dialog still open afterwards is closed, so the test cannot hang.
    if (dlg.isVisible()) dlg.reject();
  });
  return dlg.DoModal();
}

// Replaces the edit's text with keys, then presses Enter.
void TypeAndEnter(QLineEdit* edit, const QString& text) {
  edit->setFocus();
  edit->selectAll();
  QTest::keyClick(edit, Qt::Key_Delete);
  QTest::keyClicks(edit, text);
  QTest::keyClick(edit, Qt::Key_Return);
}

}  // namespace

class FrameCountDlgTest : public QObject {
  Q_OBJECT

  testing::MessageLog log_;

 private slots:
  void init() { log_.messages.clear(); }

  void deleteCount_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("toNextKey");
    QTest::addColumn<int>("count");
    QTest::newRow("more than there are") << "10" << false << 7;
    QTest::newRow("fewer") << "3" << false << 3;
    QTest::newRow("exactly up to the key") << "7" << false << 7;
    QTest::newRow("zero, returned as it is") << "0" << false << 0;
    QTest::newRow("to the next key") << "" << true << 7;
  }
  void deleteCount() {
    QFETCH(QString, typed);
    QFETCH(bool, toNextKey);
    QFETCH(int, count);
    CDeleteFramesDlg dlg;
    dlg.m_nMax = 7;
    const int result = RunModal(dlg, [&] {
      QCOMPARE(dlg.count_edit()->text(), QStringLiteral("1"));
      QVERIFY(!dlg.to_next_key()->isChecked());
      if (toNextKey) {
        QTest::mouseClick(dlg.to_next_key(), Qt::LeftButton);
        // The edit shows the frames up to the key and is locked.
        QCOMPARE(dlg.count_edit()->text(), QStringLiteral("7"));
        QVERIFY(!dlg.count_edit()->isEnabled());
        QTest::keyClick(&dlg, Qt::Key_Return);
      } else {
        TypeAndEnter(dlg.count_edit(), typed);
      }
    });
    QCOMPARE(result, int(QDialog::Accepted));
    QCOMPARE(dlg.m_nCount, count);
    QVERIFY(log_.messages.empty());
  }

  void deleteToNextKeyClearedKeepsTheText() {
    CDeleteFramesDlg dlg;
    dlg.m_nMax = 5;
    const int result = RunModal(dlg, [&] {
      QTest::mouseClick(dlg.to_next_key(), Qt::LeftButton);
      QTest::mouseClick(dlg.to_next_key(), Qt::LeftButton);
      QVERIFY(dlg.count_edit()->isEnabled());
      QCOMPARE(dlg.count_edit()->text(), QStringLiteral("5"));
      TypeAndEnter(dlg.count_edit(), QStringLiteral("2"));
    });
    QCOMPARE(result, int(QDialog::Accepted));
    QCOMPARE(dlg.m_nCount, 2);
  }

  void emptyCountIsRefusedOnce_data() {
    QTest::addColumn<bool>("insert");
    QTest::newRow("insert") << true;
    QTest::newRow("delete") << false;
  }
  void emptyCountIsRefusedOnce() {
    QFETCH(bool, insert);
    CInsertFramesDlg insert_dlg;
    CDeleteFramesDlg delete_dlg;
    delete_dlg.m_nMax = 9;
    QDialog& dlg = insert ? static_cast<QDialog&>(insert_dlg) : delete_dlg;
    QLineEdit* edit = insert ? insert_dlg.count_edit() : delete_dlg.count_edit();
    const auto answer = [&] {
      TypeAndEnter(edit, QString());
      // Refused with the message; the dialog stays open for a number.
      QCOMPARE(log_.messages, std::vector<std::string>{kMsgEnterInteger});
      QVERIFY(dlg.isVisible());
      TypeAndEnter(edit, QStringLiteral("4"));
    };
    const int result = insert ? RunModal(insert_dlg, answer) : RunModal(delete_dlg, answer);
    QCOMPARE(result, int(QDialog::Accepted));
    QCOMPARE(insert ? insert_dlg.m_nCount : delete_dlg.m_nCount, 4);
  }

  void insertCount_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("count");
    QTest::newRow("zero, returned as it is") << "0" << 0;
    QTest::newRow("twelve") << "12" << 12;
    // The box takes digits only: a sign never reaches it.
    QTest::newRow("a sign") << "-5" << 5;
  }
  void insertCount() {
    QFETCH(QString, typed);
    QFETCH(int, count);
    CInsertFramesDlg dlg;
    const int result = RunModal(dlg, [&] {
      QCOMPARE(dlg.count_edit()->text(), QStringLiteral("1"));
      TypeAndEnter(dlg.count_edit(), typed);
    });
    QCOMPARE(result, int(QDialog::Accepted));
    QCOMPARE(dlg.m_nCount, count);
  }

  void cancelKeepsTheCount() {
    CDeleteFramesDlg dlg;
    dlg.m_nMax = 7;
    const int result = RunModal(dlg, [&] {
      dlg.count_edit()->setFocus();
      QTest::keyClicks(dlg.count_edit(), QStringLiteral("5"));
      QTest::keyClick(&dlg, Qt::Key_Escape);
    });
    QCOMPARE(result, int(QDialog::Rejected));
    QCOMPARE(dlg.m_nCount, 1);
  }
};

MORVA_UI_TEST_MAIN(FrameCountDlgTest)
#include "frame_count_dlg_test.moc"
