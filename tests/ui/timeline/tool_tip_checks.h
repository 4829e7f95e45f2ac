#pragma once
// What the user sees of a timeline's tool tips: when the tip window shows
// after the pointer stops, what it says, how wide it is and when it goes.

#include <QApplication>
#include <QElapsedTimer>
#include <QEnterEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QTest>
#include <QWidget>

namespace timeline_test {

// The tool tip window on the screen, or null.
inline QLabel* ShownTip() {
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (w->isVisible() && w->windowType() == Qt::ToolTip) {
      if (auto* label = qobject_cast<QLabel*>(w)) return label;
    }
  }
  return nullptr;
}

// The pointer comes onto `w` at `p` and stays there.
inline void PointerRestsAt(QWidget* w, QPoint p) {
  QEnterEvent enter(p, w->mapTo(w->window(), p), w->mapToGlobal(p));
  QApplication::sendEvent(w, &enter);
  QMouseEvent move(QEvent::MouseMove, p, w->mapToGlobal(p), Qt::NoButton, Qt::NoButton, {});
  QApplication::sendEvent(w, &move);
}

// The tip shows `text` about 200 ms after the pointer stopped, no wider than
// 600 pixels, and goes after `pop_ms`.
inline void CheckTipTiming(QWidget* w, QPoint p, const QString& text, int pop_ms) {
  QTRY_VERIFY(ShownTip() == nullptr);
  QElapsedTimer clock;
  clock.start();
  PointerRestsAt(w, p);
  QTest::qWait(120);
  QVERIFY2(ShownTip() == nullptr, "the tip showed before the pointer had rested");
  QTRY_VERIFY_WITH_TIMEOUT(ShownTip() != nullptr, 2000);
  const qint64 shown_at = clock.elapsed();
  QVERIFY2(shown_at < 550, qPrintable(QStringLiteral("the tip showed after %1 ms").arg(shown_at)));
  QCOMPARE(ShownTip()->text(), text);
  QVERIFY(ShownTip()->width() <= 600);
  QTest::qWait(static_cast<int>(pop_ms - 400 - (clock.elapsed() - shown_at)));
  QVERIFY2(ShownTip() != nullptr, "the tip went too early");
  QTRY_VERIFY_WITH_TIMEOUT(ShownTip() == nullptr, 1400);
}

}  // namespace timeline_test
