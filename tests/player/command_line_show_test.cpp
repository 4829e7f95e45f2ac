// A show started full screen from the command line ends the player itself,
// not only its window: the real program is started on a movie that leaves
// full screen by itself, and must exit.
#include <QObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>

#include <string>

#include "tests/player/player_test_support.h"

namespace {

// Frame 0 is empty; frame 1 asks the player to leave full screen.
std::string LeavingMovie() {
  morva::testing::SwfBuilder movie(2000, 2000);
  movie.ShowFrame();
  movie.FsCommandAction("fullscreen", "false");
  movie.ShowFrame();
  movie.End();
  return morva::testing::WriteTestFile("leaving.swf", movie.Bytes());
}

}  // namespace

class PlayerCommandLineShowTest : public QObject {
  Q_OBJECT

 private slots:
  void theProgramEndsWithItsShow_data() {
    QTest::addColumn<QString>("option");
    QTest::newRow("full screen") << QStringLiteral("-fullscreen");
    QTest::newRow("full screen, in capitals after a slash") << QStringLiteral("/FULLSCREEN");
    QTest::newRow("screen saver") << QStringLiteral("-screensaver");
  }

  void theProgramEndsWithItsShow() {
    QFETCH(QString, option);
    QProcess player;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    player.setProcessEnvironment(env);
    player.start(QStringLiteral(MORVA_SA_PLAYER), {option, QString::fromStdString(LeavingMovie())});
    QVERIFY(player.waitForStarted(10000));
    const bool ended = player.waitForFinished(15000);
    if (!ended) {
      player.kill();
      player.waitForFinished();
    }
    QVERIFY2(ended, "the player went on running after its show ended");
    QCOMPARE(player.exitStatus(), QProcess::NormalExit);
    QCOMPARE(player.exitCode(), 0);
  }
};

MORVA_PLAYER_TEST_MAIN(PlayerCommandLineShowTest)
#include "command_line_show_test.moc"
