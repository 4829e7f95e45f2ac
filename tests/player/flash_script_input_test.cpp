// What a movie's scripts ask of the control: hiding the mouse pointer over
// the movie, and the key state that Key.isDown reads.
#include <QTest>

#include <filesystem>
#include <fstream>

#include "swfplay/shockwave_flash.h"
#include "tests/player/player_test_support.h"
#include "tests/swfplay/script_assembler.h"
#include "tests/swfplay/swf_fixtures.h"

namespace morva {

class FlashScriptInputTest : public QObject {
  Q_OBJECT

 private:
  // A stopped one-frame movie running `script`.
  static QString WriteMovie(const std::string& name, const std::string& script) {
    using namespace swftest;
    const auto bytes = Movie(
        200, 100, 1, {Background(255, 255, 255), DoAction(ScriptAssembler::Assemble(script + "\nstop")), ShowFrame()});
    const auto path = std::filesystem::temp_directory_path() / name;
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return QString::fromStdString(path.string());
  }

 private slots:
  void mouseHideBlanksThePointerUntilShowOrAnotherMovie() {
    // Inside a window, as the player holds it: with no pointer of its own
    // the control shows its owner's (which hides it in full screen).
    QWidget owner;
    owner.resize(200, 100);
    auto& flash = *new CShockwaveFlash(&owner);
    flash.resize(200, 100);
    owner.show();
    QVERIFY(QTest::qWaitForWindowExposed(&owner));
    QVERIFY(!flash.testAttribute(Qt::WA_SetCursor));
    flash.SetMovie(WriteMovie("flash_mouse_hide.swf", "push 0, \"Mouse\"; getvariable; push \"hide\"; callmethod"));
    QCOMPARE(flash.cursor().shape(), Qt::BlankCursor);
    // Moving over the movie keeps it hidden.
    QTest::mouseMove(&flash, QPoint(50, 50));
    QCOMPARE(flash.cursor().shape(), Qt::BlankCursor);
    // The next movie starts with the pointer its owner shows.
    flash.SetMovie(WriteMovie("flash_mouse_plain.swf", "push 1"));
    QVERIFY(!flash.testAttribute(Qt::WA_SetCursor));
    flash.SetMovie(WriteMovie("flash_mouse_show.swf",
                              "push 0, \"Mouse\"; getvariable; push \"hide\"; callmethod; pop\n"
                              "push 0, \"Mouse\"; getvariable; push \"show\"; callmethod"));
    QVERIFY(!flash.testAttribute(Qt::WA_SetCursor));
  }

  void keysReachTheKeyState() {
    CShockwaveFlash flash;
    flash.resize(200, 100);
    flash.SetMovie(WriteMovie("flash_keys.swf", "push 1"));
    flash.show();
    QVERIFY(QTest::qWaitForWindowExposed(&flash));
    QTest::keyPress(&flash, Qt::Key_Right);
    QVERIFY(flash.engine().IsKeyDown(39));
    QCOMPARE(flash.engine().LastKeyCode(), 39);
    QTest::keyPress(&flash, Qt::Key_A, Qt::NoModifier);
    QCOMPARE(flash.engine().LastKeyAscii(), int{'a'});
    QTest::keyRelease(&flash, Qt::Key_Right);
    QVERIFY(!flash.engine().IsKeyDown(39));
    QVERIFY(flash.engine().IsKeyDown(65));
    // A repeated release (auto-repeat) does not let go of the key.
    QKeyEvent repeat(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier, "a", true);
    QCoreApplication::sendEvent(&flash, &repeat);
    QVERIFY(flash.engine().IsKeyDown(65));
    QTest::keyRelease(&flash, Qt::Key_A);
    QVERIFY(!flash.engine().IsKeyDown(65));
  }
};

}  // namespace morva

MORVA_PLAYER_TEST_MAIN(morva::FlashScriptInputTest)
#include "flash_script_input_test.moc"
