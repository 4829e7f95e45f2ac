// The authoring program's window comes back on the screen: a place it saved
// while partly off the screen (dragged past an edge) is moved back onto the
// screen's free area the next time it starts, its size kept and its whole
// frame (caption, borders, status bar) on the screen.
#include <QGuiApplication>
#include <QScreen>
#include <QStatusBar>
#include <QTest>

#include <memory>

#include "platform/geometry.h"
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
    QTRY_VERIFY2(area.contains(frame->frameGeometry()),
                 qPrintable(QStringLiteral("%1,%2").arg(frame->frameGeometry().x()).arg(frame->frameGeometry().y())));
    QCOMPARE(frame->size(), saved.size());
    // Only as far as needed: the frame around the saved place moves just as
    // far as it sticks out of the free area.
    const QRect outer = frame->frameGeometry();
    const QRect inner = frame->geometry();
    const QRect saved_frame =
        saved.marginsAdded(QMargins(inner.left() - outer.left(), inner.top() - outer.top(),
                                    outer.right() - inner.right(), outer.bottom() - inner.bottom()));
    QCOMPARE(outer.topLeft(), QPoint(KeepOnArea(saved_frame.x(), saved_frame.width(), area.x(), area.width()),
                                     KeepOnArea(saved_frame.y(), saved_frame.height(), area.y(), area.height())));
  }

  // The saved place is the client area's, and the window's frame adds a
  // caption above it and borders around it. A place whose client area lies
  // on the screen while its frame does not (saved against an edge, or as
  // large as the free area) starts with the whole frame, caption through
  // status bar, on the screen's free area.
  void theWholeFrameLandsOnTheFreeArea_data() {
    QTest::addColumn<QRect>("saved");
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    const QSize size(area.width() * 3 / 4, area.height() * 2 / 3);
    const int left = area.left() + 40;
    const int top = area.top() + 30;
    QTest::newRow("against the top edge") << QRect(QPoint(left, area.top()), size);
    QTest::newRow("above the top edge") << QRect(QPoint(left, area.top() - 30), size);
    QTest::newRow("ending on the last row") << QRect(QPoint(left, area.bottom() + 1 - size.height()), size);
    QTest::newRow("against the left edge") << QRect(QPoint(area.left(), top), size);
    QTest::newRow("ending on the last column") << QRect(QPoint(area.right() + 1 - size.width(), top), size);
    QTest::newRow("as large as the free area") << area;
    QTest::newRow("larger than the free area") << area.adjusted(-20, -30, 20, 30);
  }
  void theWholeFrameLandsOnTheFreeArea() {
    QFETCH(QRect, saved);
    MemoryProfile profile;
    ScopedProfile scope(&profile);
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    profile.WriteInt(kSectionSettings, "CXFULLSCREEN", area.width());
    profile.WriteInt(kSectionSettings, "CYFULLSCREEN", area.height());
    profile.WriteInt(kSectionSettings, "FrameWndLeft", saved.left());
    profile.WriteInt(kSectionSettings, "FrameWndTop", saved.top());
    profile.WriteInt(kSectionSettings, "FrameWndRight", saved.left() + saved.width());
    profile.WriteInt(kSectionSettings, "FrameWndBottom", saved.top() + saved.height());
    auto app = Start();
    QVERIFY(app != nullptr);
    CMainFrame* frame = app->m_pMainFrame;
    QVERIFY(QTest::qWaitForWindowExposed(frame));
    const QRect outer = frame->frameGeometry();
    QVERIFY(outer != frame->geometry());
    QTRY_VERIFY2(area.contains(frame->frameGeometry()), qPrintable(QStringLiteral("%1,%2 %3x%4")
                                                                       .arg(frame->frameGeometry().x())
                                                                       .arg(frame->frameGeometry().y())
                                                                       .arg(frame->frameGeometry().width())
                                                                       .arg(frame->frameGeometry().height())));
    const QRect status(frame->statusBar()->mapToGlobal(QPoint(0, 0)), frame->statusBar()->size());
    QVERIFY(area.contains(status));
    // The size is kept wherever the frame fits; a larger one fills the area.
    const QSize decorations = frame->frameGeometry().size() - frame->geometry().size();
    if (saved.width() + decorations.width() <= area.width())
      QCOMPARE(frame->width(), saved.width());
    else
      QCOMPARE(frame->frameGeometry().width(), area.width());
    if (saved.height() + decorations.height() <= area.height())
      QCOMPARE(frame->height(), saved.height());
    else
      QCOMPARE(frame->frameGeometry().height(), area.height());
  }
};

MORVA_UI_TEST_MAIN(SavedPlaceTest)
#include "saved_place_test.moc"
