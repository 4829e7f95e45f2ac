// The player's frame as a person meets it: movies whose background colour
// comes late or not at all open, the recent files stand in the file menu,
// F6 and Shift+F6 move between the panes, the properties dialog shows width
// and height as two fields, all of them read-only in look and in the Tab
// order, and the About box shows the program's icon.
#include <QApplication>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QSlider>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>
#include <vector>

#include "platform/profile.h"
#include "player/about_dlg.h"
#include "player/main_frame.h"
#include "player/player_messages.h"
#include "player/player_view.h"
#include "swfplay/shockwave_flash.h"
#include "tests/player/player_test_support.h"
#include "tests/player/player_window_fixture.h"

using namespace morva;
using namespace morva::player;

namespace {

constexpr int kTagProtect = 24;

// A movie of 550 x 400 pixels, 12 fps, whose tags before the background are
// `before` bytes of a tag that means nothing to the header reader.
std::string LateBackgroundMovie(const char* name, size_t before, bool background) {
  testing::SwfBuilder movie(11000, 8000);
  if (before > 0) movie.Tag(kTagProtect, std::vector<uint8_t>(before, 0));
  if (background) movie.Background(0x12, 0x34, 0x56);
  movie.ShowFrame();
  movie.End();
  return testing::WriteTestFile(name, movie.Bytes());
}

// Runs `inspect` on the next modal dialog once it is up, then closes it.
void OnNextModal(std::function<void(QWidget*)> inspect) {
  QTimer::singleShot(0, [inspect = std::move(inspect)] {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal == nullptr) return;
    inspect(modal);
    modal->close();
  });
}

QMenu* FileMenu(QMenuBar* bar) {
  for (QAction* a : bar->actions()) {
    if (a->menu() != nullptr && a->text() == QStringLiteral("ﾌｧｲﾙ(&F)")) return a->menu();
  }
  return nullptr;
}

}  // namespace

class PlayerFrameGapsTest : public testing::PlayerWindowFixture {
  Q_OBJECT

 private slots:
  void init() { QVERIFY(OpenWindow()); }
  void cleanup() { CloseWindow(); }

  void headerReaderWalksToTheBackground_data() {
    QTest::addColumn<int>("before");
    QTest::addColumn<bool>("background");
    QTest::addColumn<uint32_t>("colour");
    QTest::newRow("colour first") << 0 << true << 0x123456u;
    QTest::newRow("after a 400-byte tag") << 400 << true << 0x123456u;
    QTest::newRow("after a 5000-byte tag") << 5000 << true << 0x123456u;
    QTest::newRow("no background tag") << 0 << false << 0xFFFFFFu;
    QTest::newRow("no background after a 400-byte tag") << 400 << false << 0xFFFFFFu;
  }
  void headerReaderWalksToTheBackground() {
    QFETCH(int, before);
    QFETCH(bool, background);
    QFETCH(uint32_t, colour);
    const std::string path = LateBackgroundMovie("late.swf", static_cast<size_t>(before), background);
    QVERIFY(frame_->OpenDocumentFile(QString::fromStdString(path)));
    QVERIFY(errors_.isEmpty());
    const SwfHeaderInfo& h = frame_->document().header();
    QCOMPARE(h.background, colour);
    QCOMPARE(h.right - h.left, 11000);
    QCOMPARE(h.frame_rate, uint16_t{0x0C00});
  }

  void aMovieCutShortIsRefused() {
    // The tag before the colour runs past the real end of the file.
    std::vector<uint8_t> bytes = [] {
      testing::SwfBuilder movie(11000, 8000);
      movie.Tag(kTagProtect, std::vector<uint8_t>(400, 0));
      movie.Background(1, 2, 3);
      return movie.Bytes();
    }();
    bytes.resize(bytes.size() - 200);
    const std::string path = testing::WriteTestFile("cut.swf", bytes);
    QVERIFY(!frame_->OpenDocumentFile(QString::fromStdString(path)));
    QCOMPARE(errors_.size(), 1);
  }

  void recentFilesStandInTheFileMenu() {
    QMenu* file = FileMenu(frame_->menuBar());
    QVERIFY(file != nullptr);
    auto texts = [file] {
      QStringList shown;
      for (QAction* a : file->actions()) {
        if (a->menu() != nullptr)
          shown << QStringLiteral("submenu:") + a->text();
        else if (a->isVisible() && !a->isSeparator())
          shown << a->text() + (a->isEnabled() ? "" : " (greyed)");
      }
      return shown;
    };
    // Empty: a greyed placeholder between the separators.
    QCOMPARE(texts(),
             (QStringList{"開く(&O)...", "プリント (greyed)", "最近使ったファイル (greyed)", "ｱﾌﾟﾘｹｰｼｮﾝの終了(&X)"}));
    const std::string first = LateBackgroundMovie("first.swf", 0, true);
    const std::string second = LateBackgroundMovie("second & more.swf", 0, true);
    QVERIFY(frame_->OpenDocumentFile(QString::fromStdString(first)));
    QVERIFY(frame_->OpenDocumentFile(QString::fromStdString(second)));
    const QString second_shown = QString::fromStdString(second).replace("&", "&&");
    frame_->UpdateCommandUI();
    QCOMPARE(texts(), (QStringList{"開く(&O)...", "プリント", "&1 " + second_shown,
                                   "&2 " + QString::fromStdString(first), "ｱﾌﾟﾘｹｰｼｮﾝの終了(&X)"}));
    // Choosing an entry opens that file.
    for (QAction* a : file->actions()) {
      if (a->text().startsWith("&2 ")) a->trigger();
    }
    QCOMPARE(frame_->document().GetPathName(), QString::fromStdString(first));
  }

  void f6MovesBetweenThePanes() {
    QWidget* view = frame_->view();
    QSlider* slider = frame_->tool_bar()->slider();
    frame_->activateWindow();
    view->setFocus();
    QTRY_VERIFY(view->hasFocus() || view->isAncestorOf(QApplication::focusWidget()));
    struct Step {
      QKeyCombination key;
      QWidget* lands;
    };
    const Step steps[] = {
        {QKeyCombination(Qt::Key_F6), slider},
        {QKeyCombination(Qt::Key_F6), view},
        {QKeyCombination(Qt::SHIFT | Qt::Key_F6), slider},
        {QKeyCombination(Qt::SHIFT | Qt::Key_F6), view},
    };
    for (const Step& step : steps) {
      QTest::keyClick(QApplication::focusWidget(), step.key.key(), step.key.keyboardModifiers());
      QWidget* focus = QApplication::focusWidget();
      QVERIFY(focus == step.lands || step.lands->isAncestorOf(focus));
    }
  }

  void propertiesShowWidthAndHeightApart() {
    const std::string path = LateBackgroundMovie("props.swf", 0, true);
    QVERIFY(frame_->OpenDocumentFile(QString::fromStdString(path)));
    QStringList fields;
    QStringList labels;
    OnNextModal([&](QWidget* dialog) {
      for (QLineEdit* e : dialog->findChildren<QLineEdit*>()) fields << e->text();
      for (QLabel* l : dialog->findChildren<QLabel*>()) labels << l->text();
    });
    frame_->OnCommand(ID_MOVIE_PROPERTIES);
    QCOMPARE(fields,
             (QStringList{"props.swf", "5", "None", QString::number(QFileInfo(QString::fromStdString(path)).size()),
                          "11000", "8000", "12", "1"}));
    for (const char* label :
         {"ステージサイズ", "×", "(twips)", "ファイルサイズ", "(bytes)", "フレームレート", "(fps)"}) {
      QVERIFY2(labels.contains(QString::fromUtf8(label)), label);
    }
  }

  void propertiesFieldsLookAndActReadOnly() {
    // The fields only show the movie's header: they are drawn on the
    // dialog's face colour, not the white of a field one types in, and Tab
    // passes them by instead of selecting their text.
    const std::string path = LateBackgroundMovie("props.swf", 0, true);
    QVERIFY(frame_->OpenDocumentFile(QString::fromStdString(path)));
    QStringList white;
    QStringList tabbed_to;
    int fields = 0;
    OnNextModal([&](QWidget* dialog) {
      QVERIFY(QTest::qWaitForWindowActive(dialog));
      const QColor face = dialog->palette().color(QPalette::Window);
      // Read past the end of the text.
      for (QLineEdit* e : dialog->findChildren<QLineEdit*>()) {
        ++fields;
        QVERIFY(e->isReadOnly());
        if (QColor(e->grab().toImage().pixel(e->width() - 5, e->height() / 2)) != face) white << e->accessibleName();
      }
      for (int i = 0; i < 20; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        if (auto* e = qobject_cast<QLineEdit*>(QApplication::focusWidget())) tabbed_to << e->accessibleName();
      }
    });
    frame_->OnCommand(ID_MOVIE_PROPERTIES);
    QCOMPARE(fields, 8);
    QVERIFY2(white.isEmpty(), qPrintable(white.join(", ")));
    QVERIFY2(tabbed_to.isEmpty(), qPrintable(tabbed_to.join(", ")));
  }

  void aboutBoxShowsTheProgramIcon() {
    CAboutDlg box(frame_.get());
    QVERIFY(!box.iconPixmap().isNull());
    QVERIFY(!frame_->windowIcon().isNull());
  }
};

MORVA_PLAYER_TEST_MAIN(PlayerFrameGapsTest)
#include "frame_gaps_test.moc"
