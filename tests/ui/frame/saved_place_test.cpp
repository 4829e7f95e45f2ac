// The authoring program's window comes back on the screen: a place it saved
// while partly off the screen (dragged past an edge) is moved back onto the
// screen's free area the next time it starts, its size kept.
#include <QGuiApplication>
#include <QScreen>
#include <QTest>

#include <cstdlib>
#include <memory>

#include "platform/profile.h"
#include "support/fake_dialogs.h"
#include "support/ui_test_main.h"
#include "ui/frame/main_frame.h"
#include "ui/frame/mascot_jorin_app.h"

using namespace morva;

class SavedPlaceTest : public QObject {
  Q_OBJECT

 private:
  testing::FakeDialogs dialogs_;

  std::unique_ptr<CMascotJorinApp> Start() {
    auto app = std::make_unique<CMascotJorinApp>();
    app->SetDialogs(&dialogs_);
    if (!app->InitInstance({})) return nullptr;
    return app;
  }

 private slots:
  void aPlaceSavedOffTheScreenComesBack_data() {
    QTest::addColumn<int>("right_over");
    QTest::addColumn<int>("bottom_over");
    QTest::newRow("status bar below the edge") << 0 << 160;
    QTest::newRow("past the right edge") << 240 << 0;
    QTest::newRow("past both") << 90 << 40;
  }
  void aPlaceSavedOffTheScreenComesBack() {
    QFETCH(int, right_over);
    QFETCH(int, bottom_over);
    MemoryProfile profile;
    ScopedProfile scope(&profile);
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    QRect saved;
    {
      auto app = Start();
      QVERIFY(app != nullptr);
      CMainFrame* frame = app->m_pMainFrame;
      QVERIFY(QTest::qWaitForWindowExposed(frame));
      const QSize size(area.width() * 3 / 4, area.height() * 2 / 3);
      frame->resize(size);
      frame->move(area.right() + 1 - size.width() + right_over, area.bottom() + 1 - size.height() + bottom_over);
      QCoreApplication::processEvents();
      saved = frame->geometry();
      QVERIFY(!area.contains(saved));
      QVERIFY(frame->close());
    }
    auto app = Start();
    QVERIFY(app != nullptr);
    CMainFrame* frame = app->m_pMainFrame;
    QVERIFY(QTest::qWaitForWindowExposed(frame));
    QVERIFY2(area.contains(frame->geometry()),
             qPrintable(QStringLiteral("%1,%2").arg(frame->geometry().x()).arg(frame->geometry().y())));
    QCOMPARE(frame->size(), saved.size());
    // Only as far as needed: the side that was on the screen stays (give or
    // take the frame's border, which the platform adds to a restored place).
    const int border = frame->geometry().x() - frame->frameGeometry().x();
    if (right_over == 0) QVERIFY(std::abs(frame->geometry().x() - saved.x()) <= border);
    if (bottom_over == 0) QVERIFY(std::abs(frame->geometry().y() - saved.y()) <= border);
  }
};

MORVA_UI_TEST_MAIN(SavedPlaceTest)
#include "saved_place_test.moc"
