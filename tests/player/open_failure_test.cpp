// Files that do not open, as a user meets them: a movie named on the command
// line or chosen from the recent files that is no longer there is reported
// with its path (and leaves the recent files), while a file that is there
// but is not a movie is reported as one of the wrong format.
#include <QDir>
#include <QFile>
#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

#include <filesystem>
#include <string>

#include "platform/profile.h"
#include "player/main_frame.h"
#include "swfplay/swf_reader.h"
#include "tests/player/player_test_support.h"
#include "tests/player/player_window_fixture.h"

using namespace morva;
using namespace morva::player;

namespace {

const QString kOpenFailed = QStringLiteral("ドキュメントを開くことに失敗しました。");
const QString kBadFormat = QStringLiteral("予期しないファイル形式です。");

std::string Movie(const char* name) {
  testing::SwfBuilder movie(11000, 8000);
  movie.Background(0x00, 0x80, 0xFF);
  for (int i = 0; i < 10; ++i) movie.ShowFrame();
  movie.End();
  return testing::WriteTestFile(name, movie.Bytes());
}

// A movie whose header reads, compressed, that inflates past the player's
// 64 MB limit.
std::string TooLargeMovie(const char* name) {
  testing::SwfBuilder movie(11000, 8000);
  movie.Background(0x00, 0x80, 0xFF);
  movie.Tag(777, std::vector<uint8_t>(65u << 20, 0));
  movie.ShowFrame();
  movie.End();
  const std::vector<uint8_t> plain = movie.Bytes();
  const QByteArray body =
      qCompress(reinterpret_cast<const uchar*>(plain.data()) + 8, static_cast<qsizetype>(plain.size() - 8), 9);
  std::vector<uint8_t> file(plain.begin(), plain.begin() + 8);
  file[0] = 'C';
  file.insert(file.end(), body.begin() + 4, body.end());  // past qCompress's own length word
  return testing::WriteTestFile(name, file);
}

QAction* RecentEntry(QMenuBar* bar, int number) {
  for (QAction* top : bar->actions()) {
    if (top->menu() == nullptr || top->text() != QStringLiteral("ﾌｧｲﾙ(&F)")) continue;
    for (QAction* a : top->menu()->actions()) {
      if (a->isVisible() && a->text().startsWith(QStringLiteral("&%1 ").arg(number))) return a;
    }
  }
  return nullptr;
}

}  // namespace

class PlayerOpenFailureTest : public testing::PlayerWindowFixture {
  Q_OBJECT

 private slots:
  void init() { QVERIFY(OpenWindow()); }
  void cleanup() { CloseWindow(); }

  // What the user sees for each kind of file that does not open.
  void theMessageTellsAMissingFileFromABadOne_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("message");
    const QString folder = QDir::tempPath();
    QTest::newRow("no such file") << QStringLiteral("/no/such.swf") << QStringLiteral("/no/such.swf\n") + kOpenFailed;
    QTest::newRow("a folder") << folder << folder + QLatin1Char('\n') + kOpenFailed;
    // A picture renamed as a movie: it opens, and is not one.
    const QString picture = folder + QStringLiteral("/picture.swf");
    QImage image(32, 24, QImage::Format_RGB32);
    image.fill(Qt::red);
    image.save(picture, "PNG");
    QTest::newRow("a picture") << picture << kBadFormat;
    // A movie too large once inflated is refused for its size, named with
    // the limit, not as a file of the wrong format.
    QTest::newRow("a movie too large") << QString::fromStdString(TooLargeMovie("large.swf"))
                                       << QString::fromStdString(swfplay::SwfTooLargeMessage(64u << 20));
  }
  void theMessageTellsAMissingFileFromABadOne() {
    QFETCH(QString, path);
    QFETCH(QString, message);
    QVERIFY(frame_->OpenDocumentFile(QString::fromStdString(Movie("before.swf"))));
    QVERIFY(!frame_->OpenDocumentFile(path));
    QCOMPARE(errors_, QStringList{message});
    QVERIFY(!frame_->document().IsLoaded());
  }

  // A relative name is reported as the full path the player looked for.
  void aMissingFileIsNamedByItsFullPath() {
    QVERIFY(QDir::setCurrent(QDir::tempPath()));
    QVERIFY(!frame_->OpenDocumentFile(QStringLiteral("gone.swf")));
    QCOMPARE(errors_, QStringList{QDir::tempPath() + QStringLiteral("/gone.swf\n") + kOpenFailed});
  }

  // A recent entry whose file was deleted is reported by its path and taken
  // off the list (and off the saved list); the others stay.
  void aRecentEntryThatFailsLeavesTheList() {
    const std::string kept = Movie("kept.swf");
    const std::string deleted = Movie("deleted.swf");
    QVERIFY(frame_->OpenDocumentFile(QString::fromStdString(kept)));
    QVERIFY(frame_->OpenDocumentFile(QString::fromStdString(deleted)));
    QVERIFY(frame_->OpenDocumentFile(QString::fromStdString(kept)));
    QCOMPARE(frame_->recent_files().entries(), (std::vector<std::string>{kept, deleted}));
    std::filesystem::remove(deleted);
    QAction* entry = RecentEntry(frame_->menuBar(), 2);
    QVERIFY(entry != nullptr);
    QCOMPARE(entry->text(), QStringLiteral("&2 ") + QString::fromStdString(deleted));
    entry->trigger();
    QCOMPARE(errors_, QStringList{QString::fromStdString(deleted) + QLatin1Char('\n') + kOpenFailed});
    QCOMPARE(frame_->recent_files().entries(), std::vector<std::string>{kept});
    QVERIFY(RecentEntry(frame_->menuBar(), 2) == nullptr);
    CRecentFileList saved(4);
    saved.ReadList();
    QCOMPARE(saved.entries(), std::vector<std::string>{kept});
    // The entry left is still the one that opens.
    errors_.clear();
    RecentEntry(frame_->menuBar(), 1)->trigger();
    QVERIFY(errors_.isEmpty());
    QCOMPARE(frame_->document().GetPathName(), QString::fromStdString(kept));
  }
};

MORVA_PLAYER_TEST_MAIN(PlayerOpenFailureTest)
#include "open_failure_test.moc"
