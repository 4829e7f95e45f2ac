// The action editor driven through its list, picker, argument fields,
// commands and the button-event section.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include "editors/dialogs/action_edit_dlg.h"
#include "editors/dialogs/dialog_fields.h"
#include "editors/dialogs/dialog_test_support.h"
#include "model/action_rec_list.h"
#include "model/layer.h"
#include "platform/clipboard_formats.h"
#include "support/ui_test_main.h"

using namespace morva;

// Each slot builds its own record list, layer and dialog, lets Open() wire them together, then
// drives the widgets and reads the outcome from both the list rows and the records behind them.
// The dialog edits the record list through a pointer, so an insert or delete shows in the records
// before OK is pressed. Picker edits take two calls in order: OnPickerSelChange() with the choice,
// then OnPickerCloseUp(), which keeps the choice or drops the placeholder. The fake frame, message
// log and clipboard are members shared by every slot, and init() clears just the log.
class ActionEditDlgTest : public QObject {
  Q_OBJECT

  testing::FakeMainFrame frame_;
  testing::MessageLog log_;
  // init() does not empty this clipboard. listCommands expects paste to start disabled, so no slot
  // that runs before it may copy a record.
  MemoryClipboard clipboard_;
  // Declared after clipboard_ so that it is destroyed first, while the clipboard it points to
  // still exists.
  ScopedClipboard clipboard_scope_{&clipboard_};

  void Open(CActionEditDlg& dlg, CActionRecList& records, CLayer& layer) {
    // The pointers, flags and key must be in place before OnInitDialog(), which fills the widgets
    // from them. A slot that wants other button settings puts them on the layer before calling
    // Open(). The dialog is shown because the slots test isVisible() on its child widgets.
    layer.SetName("actions");
    dlg.m_strLayerName = layer.GetName();
    dlg.m_pRecList = &records;
    dlg.m_pLayer = &layer;
    dlg.m_nFlags = layer.GetButtonCondition();
    dlg.m_nKey = layer.GetKeyCode();
    dlg.OnInitDialog();
    dlg.show();
  }

  static void Type(QLineEdit* edit, const QString& text, CActionEditDlg& dlg, int which) {
    // QLineEdit::setText() resets the modified flag, so the flag is set again afterwards to make
    // the text look typed before the argument is applied.
    edit->setText(text);
    edit->setModified(true);
    dlg.ApplyArgument(which);
  }

 private slots:
  // Qt Test runs this before each data row as well as each slot, so messages.at(0) is the first
  // message of the current row.
  void init() { log_.messages.clear(); }

  void everyAction_data() {
    QTest::addColumn<int>("picker");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("arguments");
    QTest::addColumn<QString>("shownFirst");
    QTest::newRow("goto frame") << 0 << "12abc" << "" << "Goto Frame" << "frame=12" << "12";
    // The expected texts pin how numbers are read: trailing letters are dropped (12abc gives 12)
    // and a negative frame becomes 0.
    QTest::newRow("goto frame negative") << 0 << "-5" << "" << "Goto Frame" << "frame=0" << "0";
    QTest::newRow("get url") << 1 << "http://example.com/" << "_blank" << "Get URL"
                             << "url=\"http://example.com/\" : target=\"_blank\"" << "http://example.com/";
    QTest::newRow("next frame") << 2 << "" << "" << "Next Frame" << "" << "";
    QTest::newRow("previous frame") << 3 << "" << "" << "Previous Frame" << "" << "";
    QTest::newRow("play") << 4 << "" << "" << "Play" << "" << "";
    QTest::newRow("stop") << 5 << "" << "" << "Stop" << "" << "";
    QTest::newRow("toggle quality") << 6 << "" << "" << "Toggle Quality" << "" << "";
    QTest::newRow("stop all sounds") << 7 << "" << "" << "Stop All Sounds" << "" << "";
    // The skip count stops at 255, so a typed 300 is stored as 255 while the frame stays 7.
    QTest::newRow("wait for frame") << 8 << "7" << "300" << "Wait For Frame" << "frame=7 : skip count=255" << "7";
    QTest::newRow("set target") << 9 << "/clip" << "" << "Set Target" << "target=\"/clip\"" << "/clip";
    QTest::newRow("goto label") << 10 << "start" << "" << "Goto Label" << "label=\"start\"" << "start";
  }
  void everyAction() {
    QFETCH(int, picker);
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(QString, name);
    QFETCH(QString, arguments);
    QFETCH(QString, shownFirst);
    // The records and the layer are declared before the dialog, which holds plain pointers to
    // them, so they outlive it.
    CActionRecList records;
    CLayer layer;
    CActionEditDlg dlg(kActionEditTemplateFrame);
    Open(dlg, records, layer);
    QCOMPARE(dlg.list->topLevelItemCount(), 1);
    QCOMPARE(dlg.list->topLevelItem(0)->text(0), QString::fromUtf8(kActionListEnd));
    // With no records the selected row is the END row, which has nothing to copy.
    QVERIFY(!dlg.copy_button->isEnabled());
    // Insert puts a placeholder before the END row and opens the picker.
    dlg.insert_button->click();
    QCOMPARE(records.GetCount(), 1);
    QVERIFY(dlg.picker->isVisible());
    QCOMPARE(dlg.picker->currentIndex(), -1);
    dlg.picker->setCurrentIndex(picker);
    dlg.OnPickerSelChange(picker);
    dlg.OnPickerCloseUp();
    QVERIFY(!dlg.picker->isVisible());
    QCOMPARE(records.GetCount(), 1);
    QCOMPARE(dlg.list->topLevelItem(0)->text(0), name);
    if (!first.isEmpty()) {
      QVERIFY(dlg.arg_edit[0]->isVisible());
      Type(dlg.arg_edit[0], first, dlg, 0);
    } else {
      // Actions without arguments hide the first field; its text must still be empty, which the
      // comparison with shownFirst checks below.
      QVERIFY(!dlg.arg_edit[0]->isVisible());
    }
    if (!second.isEmpty()) Type(dlg.arg_edit[1], second, dlg, 1);
    QCOMPARE(dlg.list->topLevelItem(0)->text(1), arguments);
    QCOMPARE(dlg.arg_edit[0]->text(), shownFirst);
    dlg.ok->click();
    QCOMPARE(dlg.result(), kActionEditChanged);
  }

  void listCommands() {
    CActionRecList records;
    records.InsertGetUrl(0, "a", "b");
    records.InsertPlay(1);
    CLayer layer;
    CActionEditDlg dlg(kActionEditTemplateFrame);
    Open(dlg, records, layer);
    QCOMPARE(dlg.arg_label[0]->text(), QStringLiteral("URL"));
    // Changing Get URL into Goto Label drops the old arguments.
    dlg.OpenPicker(0);
    // The picker opens on the record's present action: Get URL is entry 1, the same numbering that
    // everyAction_data uses.
    QCOMPARE(dlg.picker->currentIndex(), 1);
    dlg.picker->setCurrentIndex(10);
    dlg.OnPickerSelChange(10);
    dlg.OnPickerCloseUp();
    QCOMPARE(records.GetAt(0)->code, static_cast<uint8_t>(kActionGotoLabel));
    QCOMPARE(dlg.arg_edit[0]->text(), QString());
    // Copy, then paste on the END row, appends.
    QVERIFY(!dlg.IsCommandEnabled(ID_RECORD_PASTE));
    dlg.copy_button->click();
    // With two records the rows are 0, 1 and END at 2. Pasting there stores the copy as record 2
    // and moves the selection on to the END row, now 3.
    dlg.SelectRow(2);
    QVERIFY(dlg.IsCommandEnabled(ID_RECORD_PASTE));
    dlg.paste_button->click();
    QCOMPARE(records.GetCount(), 3);
    QCOMPARE(records.GetAt(2)->code, static_cast<uint8_t>(kActionGotoLabel));
    QCOMPARE(dlg.selected_row(), 3);
    // Deleting the last record selects the END row and disables copy and delete.
    dlg.SelectRow(2);
    QTest::keyClick(dlg.list, Qt::Key_Delete);
    QCOMPARE(records.GetCount(), 2);
    QCOMPARE(dlg.selected_row(), 2);
    QVERIFY(!dlg.copy_button->isEnabled());
    QVERIFY(!dlg.delete_button->isEnabled());
    // Escape on the picker after Insert takes the placeholder back.
    dlg.SelectRow(0);
    dlg.insert_button->click();
    QCOMPARE(records.GetCount(), 3);
    // Closing with no OnPickerSelChange() call stands for a cancelled choice: the count goes from
    // 3 back to 2 and record 0 is still the Goto Label.
    dlg.OnPickerCloseUp();
    QCOMPARE(records.GetCount(), 2);
    QCOMPARE(records.GetAt(0)->code, static_cast<uint8_t>(kActionGotoLabel));
  }

  void dragAndDrop() {
    CActionRecList records;
    records.InsertGotoFrame(0, 1);
    records.InsertGotoFrame(1, 2);
    records.InsertGotoFrame(2, 3);
    CLayer layer;
    CActionEditDlg dlg(kActionEditTemplateFrame);
    Open(dlg, records, layer);
    // Flattens record 0 into the byte block that a drag would carry.
    ByteWriter w;
    records.GetAt(0)->WriteFlat(w);
    const QByteArray block(reinterpret_cast<const char*>(w.bytes().data()), static_cast<qsizetype>(w.bytes().size()));
    // A drop copies the record before the row it lands on.
    QVERIFY(dlg.DropRecordAt(3, block));
    QCOMPARE(records.GetCount(), 4);
    QCOMPARE(records.GetArgumentText(3), std::string("frame=1"));
    // Damaged blocks are refused and change nothing.
    QVERIFY(!dlg.DropRecordAt(0, block.left(4)));
    // The length is passed explicitly because the last byte is zero and a plain C string would end
    // before it.
    QVERIFY(!dlg.DropRecordAt(0, QByteArray("\x81\x05\x00", 3)));
    QCOMPARE(records.GetCount(), 4);
    // Rows under a point: above the first row is row 0, below the last the END row.
    const QRect first = dlg.list->visualItemRect(dlg.list->topLevelItem(0));
    QCOMPARE(dlg.DropRowAt(first.center()), 0);
    QCOMPARE(dlg.DropRowAt(QPoint(first.center().x(), dlg.list->viewport()->height() - 2)), 4);
    // A point left of the list belongs to no row, even at the height of a real one.
    QCOMPARE(dlg.DropRowAt(QPoint(-5, first.center().y())), -1);
  }

  void buttonEvents_data() {
    QTest::addColumn<int>("flags");
    QTest::addColumn<int>("key");
    QTest::addColumn<QStringList>("clicks");
    QTest::addColumn<QString>("keyName");
    QTest::addColumn<int>("wantFlags");
    QTest::addColumn<int>("wantKey");
    QTest::newRow("new layer") << 0x08 << 0 << QStringList{} << "" << 0x08 << 0;
    // RELEASE starts checked for flag 0x08, so clicking it clears the flag. The key alone is then
    // enough for OK, with flags 0 and key 65.
    QTest::newRow("key only") << 0x08 << 0 << QStringList{"RELEASE", "KEY PRESS"} << "A (英大)" << 0 << 65;
    // A wantFlags of -1 means that OK must be refused; wantKey is not looked at in that case.
    QTest::newRow("key without choice") << 0x08 << 0 << QStringList{"RELEASE", "KEY PRESS"} << "" << -1 << 0;
    QTest::newRow("key unchecked") << 0x01 << 32 << QStringList{"KEY PRESS"} << "" << 0x01 << 0;
    // The seven clicks set one bit each, 0x7F together, and key 19 stays because KEY PRESS is not
    // touched.
    QTest::newRow("all events") << 0 << 19 << QStringList{"PRESS", "RELEASE", "ROLL OVER", "ROLL OUT", "DRAG OVER",
                                                          "DRAG OUT", "RELEASE OUTSIDE"}
                                << "" << 0x7F << 19;
    // Key 7 has no entry in the list, so nothing is selected, and with no event flag either OK is
    // refused.
    QTest::newRow("unknown key") << 0 << 7 << QStringList{} << "" << -1 << 0;
  }
  void buttonEvents() {
    QFETCH(int, flags);
    QFETCH(int, key);
    QFETCH(QStringList, clicks);
    QFETCH(QString, keyName);
    QFETCH(int, wantFlags);
    QFETCH(int, wantKey);
    CActionRecList records;
    CLayer layer;
    layer.SetButtonCondition(static_cast<uint8_t>(flags));
    layer.SetKeyCode(static_cast<uint8_t>(key));
    CActionEditDlg dlg(kActionEditTemplateButton);
    Open(dlg, records, layer);
    QCOMPARE(dlg.key_list->count(), 109);
    QCOMPARE(dlg.key_list->isEnabled(), key != 0);
    if (key == 7) QCOMPARE(dlg.key_list->currentIndex(), -1);
    // Boxes are found by their caption, and a click toggles, so a name in the row clears a box
    // that the flags had already checked.
    for (const QString& text : clicks) {
      for (QCheckBox* box : dlg.findChildren<QCheckBox*>()) {
        if (box->text() == text) box->click();
      }
    }
    if (!keyName.isEmpty()) dlg.key_list->setCurrentIndex(dlg.key_list->findText(keyName));
    dlg.ok->click();
    if (wantFlags < 0) {
      QVERIFY(dlg.isVisible());
      QCOMPARE(QString::fromStdString(log_.messages.at(0)), QString::fromUtf8(kMsgNoButtonEvent));
      return;
    }
    QCOMPARE(dlg.result(), kActionEditChanged);
    QCOMPARE(static_cast<int>(dlg.m_nFlags), wantFlags);
    QCOMPARE(static_cast<int>(dlg.m_nKey), wantKey);
  }

  void layerName() {
    frame_.used_names = {"taken"};
    CActionRecList records;
    CLayer layer;
    CActionEditDlg dlg(kActionEditTemplateFrame);
    Open(dlg, records, layer);
    dlg.layer_name->setText("taken");
    dlg.ok->click();
    QVERIFY(dlg.isVisible());
    QCOMPARE(QString::fromStdString(log_.messages.at(0)), QString::fromUtf8(kMsgLayerNameUsed));
    // The second try shows that surrounding blanks are trimmed and that OK writes the name to the
    // layer.
    dlg.layer_name->setText("  mine  ");
    dlg.ok->click();
    QCOMPARE(dlg.result(), kActionEditChanged);
    QCOMPARE(layer.GetName(), std::string("mine"));
  }
};

// A class with Q_OBJECT declared in a .cpp needs its moc output included after the class.
MORVA_UI_TEST_MAIN(ActionEditDlgTest)
#include "action_edit_dlg_test.moc"
