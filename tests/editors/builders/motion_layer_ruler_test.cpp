// The frame ruler of the motion layer timeline read back from its picture:
// wherever the view is scrolled, each frame number ends before the next
// number's tick, five-digit numbers included.
#include <QImage>
#include <QScrollBar>
#include <QTest>

#include "editors/builders/motion_layer_timeline.h"
#include "model/layered_motion.h"
#include "model/mascot_pose.h"
#include "support/ui_test_main.h"

using namespace morva;

class MotionLayerRulerTest : public QObject {
  Q_OBJECT

 private slots:
  void numbersStandApart_data() {
    QTest::addColumn<int>("first");
    QTest::newRow("from frame 0") << 0;
    QTest::newRow("four digits") << 9900;
    QTest::newRow("across 10000") << 9980;
    QTest::newRow("five digits") << 10000;
    QTest::newRow("five digits, odd start") << 12343;
    QTest::newRow("far end") << 32700;
  }

  void numbersStandApart() {
    QFETCH(int, first);
    CMascotPose pose;
    pose.SetName("pose");
    CLayeredMotion motion;
    motion.InsertLayer(pose, 0, 32766, 0, 0);
    CMotionLayerTimeline timeline;
    timeline.m_pMotion = &motion;
    timeline.resize(820, 120);
    timeline.RecalcScrollBars(false);
    timeline.show();
    QVERIFY(QTest::qWaitForWindowExposed(&timeline));
    timeline.hbar()->setValue(first);
    QCOMPARE(timeline.hpos(), first);
    const QImage shown = timeline.grab().toImage().convertToFormat(QImage::Format_RGB32);
    const int right = timeline.width() - timeline.vbar()->sizeHint().width();
    // The ruler band: the frame columns from x 120, text between the top
    // border and the short ticks over the lowest 4 pixels.
    auto ink = [&](int x) {
      for (int y = 2; y < CMotionLayerTimeline::kRowHeight - 5; ++y) {
        if (qGray(shown.pixel(x, y)) < 128) return true;
      }
      return false;
    };
    // Every tenth frame is numbered whatever the numbers' width: the number
    // before its tick (the fifth frame's, or the tenth's where only those are
    // numbered) has ended before the tick.
    int tenths = 0, numbered = 0;
    for (int x = CMotionLayerTimeline::kNameWidth, f = first; x + 6 < right; x += CMotionLayerTimeline::kColumn, ++f) {
      if (f % 5 != 0) continue;
      QVERIFY2(ink(x), qPrintable(QString("no tick at frame %1").arg(f)));
      if (f % 10 != 0) continue;
      ++tenths;
      if (ink(x + 2) || ink(x + 3) || ink(x + 4) || ink(x + 5)) ++numbered;
      const bool at_name_column = x == CMotionLayerTimeline::kNameWidth;
      QVERIFY2(at_name_column || (!ink(x - 1) && !ink(x - 2)),
               qPrintable(QString("the numbers run into frame %1's at x %2").arg(f).arg(x)));
    }
    QCOMPARE(numbered, tenths);
  }
};

MORVA_UI_TEST_MAIN(MotionLayerRulerTest)
#include "motion_layer_ruler_test.moc"
