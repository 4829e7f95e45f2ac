#pragma once
// What the user sees of a timeline's tool tips: when the tip window shows
// after the pointer stops, what it says, how wide it is and when it goes.

#include <QApplication>
#include <QEnterEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <utility>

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
//
// The tip's timers are read against reference timers started beside them,
// not against the wall clock: Qt fires the timers that are due in the order
// of their deadlines, so a machine busy with other programs delays both
// alike and cannot turn the order round, while a tip timer set too short or
// too long still falls on the wrong side of its reference.
inline void CheckTipTiming(QWidget* w, QPoint p, const QString& text, int pop_ms) {
  QTRY_VERIFY(ShownTip() == nullptr);
  struct Seen {
    bool fired = false;
    bool shown = false;
    QString text;
    int width = 0;
  };
  Seen early, late, before_pop, after_pop;
  QObject context;
  auto look = [](Seen* seen) {
    seen->fired = true;
    if (QLabel* tip = ShownTip()) {
      seen->shown = true;
      seen->text = tip->text();
      seen->width = tip->width();
    }
  };
  // The pop timer starts as the tip shows; its references start with it.
  struct ShowWatch : QObject {
    std::function<void()> on_show;
    bool eventFilter(QObject* o, QEvent* e) override {
      if (e->type() == QEvent::Show && o->isWidgetType() && static_cast<QWidget*>(o)->windowType() == Qt::ToolTip &&
          on_show) {
        std::exchange(on_show, nullptr)();
      }
      return false;
    }
  } watch;
  watch.on_show = [&] {
    QTimer::singleShot(pop_ms - 400, Qt::PreciseTimer, &context, [&] { look(&before_pop); });
    QTimer::singleShot(pop_ms + 400, Qt::PreciseTimer, &context, [&] { look(&after_pop); });
  };
  qApp->installEventFilter(&watch);
  PointerRestsAt(w, p);
  QTimer::singleShot(120, Qt::PreciseTimer, &context, [&] { look(&early); });
  QTimer::singleShot(550, Qt::PreciseTimer, &context, [&] { look(&late); });
  // Generous waits: they end as soon as the reference fires and only bound
  // a hang.
  QTRY_VERIFY_WITH_TIMEOUT(late.fired, 30000);
  QVERIFY2(early.fired && !early.shown, "the tip showed before the pointer had rested");
  QVERIFY2(late.shown, "the tip was not up 550 ms after the pointer rested");
  QCOMPARE(late.text, text);
  QVERIFY(late.width <= 600);
  QTRY_VERIFY_WITH_TIMEOUT(after_pop.fired, 30000);
  qApp->removeEventFilter(&watch);
  QVERIFY2(before_pop.fired && before_pop.shown, "the tip went too early");
  QVERIFY2(!after_pop.shown, "the tip stayed past its time");
}

}  // namespace timeline_test
