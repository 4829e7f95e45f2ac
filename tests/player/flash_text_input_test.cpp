// Typing into a movie's input field through the control: keys, and
// Japanese text committed by an input method.
#include <QClipboard>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QTest>

#include <filesystem>
#include <fstream>

#include "platform/cp932.h"
#include "swfplay/shockwave_flash.h"
#include "tests/player/player_test_support.h"
#include "tests/swfplay/swf_text_fixtures.h"

namespace morva {

class FlashTextInputTest : public QObject {
  Q_OBJECT

 private:
  QString WriteMovie() {
    using namespace swftest;
    EditText e;
    e.id = 2;
    e.flags = 0x0008;  // border; device font
    e.font = std::make_pair(uint16_t{1}, uint16_t{400});
    e.variable = "name";
    e.text = "a";
    std::vector<std::vector<uint8_t>> tags{Background(255, 255, 255), LayoutFont2(1), DefineEditText(e)};
    tags.push_back(PlaceObject2(Place{1, false, 2, Matrix::Translate(200, 200), std::nullopt, std::nullopt}));
    tags.push_back(ShowFrame());
    const auto bytes = Movie(200, 100, 1, tags);
    const auto path = std::filesystem::temp_directory_path() / "flash_text_input_test.swf";
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return QString::fromStdString(path.string());
  }

 private:
  // The control on the field movie, shown, its timeline stopped.
  bool ShowStopped(CShockwaveFlash& flash) {
    flash.resize(200, 100);
    flash.SetMovie(WriteMovie());
    flash.show();
    const bool exposed = QTest::qWaitForWindowExposed(&flash);
    flash.engine().Stop();
    return exposed;
  }

 private slots:
  void typingGoesIntoTheClickedField() {
    CShockwaveFlash flash;
    QVERIFY(ShowStopped(flash));
    QVERIFY(!flash.engine().HasFocusedEditText());
    QTest::mouseClick(&flash, Qt::LeftButton, {}, QPoint(80, 20));
    QVERIFY(flash.engine().HasFocusedEditText());
    QVERIFY(flash.inputMethodQuery(Qt::ImEnabled).toBool());
    const QRect clicked = flash.inputMethodQuery(Qt::ImCursorRectangle).toRect();
    QVERIFY(clicked.intersects(QRect(10, 10, 100, 30)));
    QTest::keyClicks(&flash, "bc");
    QTest::keyClick(&flash, Qt::Key_Backspace);
    QCOMPARE(flash.engine().GetVariable("name").ToString(), std::string("ab"));
    // Drawn again, the input method finds the caret in the field, after
    // the text typed.
    flash.repaint();
    const QRect typed = flash.inputMethodQuery(Qt::ImCursorRectangle).toRect();
    QVERIFY(typed.intersects(QRect(10, 10, 100, 30)));
    QVERIFY(typed.left() > clicked.left());

    // Japanese text from the input method arrives as the movie's Shift-JIS.
    QInputMethodEvent commit;
    commit.setCommitString(QString::fromUtf8("日本"));
    QCoreApplication::sendEvent(&flash, &commit);
    QCOMPARE(flash.engine().GetVariable("name").ToString(), "ab" + *Utf8ToCp932("日本"));
    QCOMPARE(QString::fromStdString(Cp932ToUtf8(flash.engine().GetVariable("name").ToString())),
             QString::fromUtf8("ab日本"));

    // A click outside the field gives the keys back to the movie's buttons.
    QTest::mouseClick(&flash, Qt::LeftButton, {}, QPoint(190, 90));
    QVERIFY(!flash.engine().HasFocusedEditText());
    QTest::keyClicks(&flash, "x");
    QCOMPARE(flash.engine().GetVariable("name").ToString(), "ab" + *Utf8ToCp932("日本"));
    flash.grab().save(
        QString::fromStdString((std::filesystem::temp_directory_path() / "flash_text_input.png").string()));
  }

  void selectionGoesThroughTheClipboard() {
    CShockwaveFlash flash;
    QVERIFY(ShowStopped(flash));
    QTest::mouseClick(&flash, Qt::LeftButton, {}, QPoint(80, 20));
    QTest::keyClicks(&flash, "bc de");
    // A double click selects the word under the mouse.
    QTest::mouseDClick(&flash, Qt::LeftButton, {}, QPoint(16, 20));
    QCOMPARE(flash.engine().SelectionBeginIndex(), 0);
    QCOMPARE(flash.engine().SelectionEndIndex(), 3);
    QTest::keyClick(&flash, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), QString("abc"));
    // Shift+arrows extend from the caret; Ctrl+X cuts.
    QTest::keyClick(&flash, Qt::Key_End);
    QTest::keyClick(&flash, Qt::Key_Left, Qt::ShiftModifier);
    QTest::keyClick(&flash, Qt::Key_Left, Qt::ShiftModifier);
    QTest::keyClick(&flash, Qt::Key_X, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), QString("de"));
    QCOMPARE(flash.engine().GetVariable("name").ToString(), std::string("abc "));
    // Ctrl+V puts the clipboard's text, Japanese too, in the selection's place.
    QGuiApplication::clipboard()->setText(QString::fromUtf8("日本"));
    QTest::keyClick(&flash, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(&flash, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(flash.engine().GetVariable("name").ToString(), *Utf8ToCp932("日本"));
    QTest::keyClick(&flash, Qt::Key_Home, Qt::ShiftModifier);
    flash.grab().save(
        QString::fromStdString((std::filesystem::temp_directory_path() / "flash_text_selection.png").string()));
  }
};

}  // namespace morva

MORVA_PLAYER_TEST_MAIN(morva::FlashTextInputTest)
#include "flash_text_input_test.moc"
