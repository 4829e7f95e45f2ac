// Movable-region detection and the soft-edged cut-out on synthetic figures:
// an ellipse body with rectangle limbs on a plain background.
#include <QTest>

#include <cmath>
#include <utility>

#include "editors/wizard/movable_region.h"
#include "editors/wizard/part_cutout.h"
#include "platform/region.h"

Q_DECLARE_METATYPE(morva::POINT)
Q_DECLARE_METATYPE(morva::RECT)

namespace morva {
namespace {

constexpr RECT kCanvas{0, 0, 320, 300};
constexpr RECT kBodyBox{50, 100, 250, 180};
constexpr RECT kLeg{80, 170, 100, 260};   // 20 pixels wide, below the body
constexpr RECT kTail{240, 130, 310, 142};  // 12 pixels high, to the right

Region Figure() {
  Region f = Region::Ellipse(kBodyBox);
  f.Union(Region(kLeg));
  f.Union(Region(kTail));
  return f;
}

Region Background() { return Region::Subtract(Region(kCanvas), Figure()); }

bool Inside(const Region& inner, const Region& outer) { return Region::Subtract(inner, outer).IsEmpty(); }

}  // namespace

class MovableRegionTest : public QObject {
  Q_OBJECT

 private slots:
  void findsLegAndTailFromOneDrag_data() {
    QTest::addColumn<POINT>("start");
    QTest::addColumn<POINT>("end");
    QTest::addColumn<RECT>("limb");
    QTest::addColumn<POINT>("inPart");
    QTest::addColumn<int>("minR");
    QTest::addColumn<int>("maxR");
    QTest::newRow("leg from the hip") << POINT{90, 176} << POINT{90, 240} << kLeg << POINT{90, 250} << 9 << 13;
    QTest::newRow("tail from its root") << POINT{252, 136} << POINT{295, 136} << kTail << POINT{305, 136} << 5
                                        << 8;
  }
  void findsLegAndTailFromOneDrag() {
    QFETCH(POINT, start);
    QFETCH(POINT, end);
    QFETCH(RECT, limb);
    QFETCH(POINT, inPart);
    QFETCH(int, minR);
    QFETCH(int, maxR);
    DetectedPart found;
    int calls = 0;
    DetectionOptions options;
    options.beforeCandidate = [&](int, int) {
      ++calls;
      return true;
    };
    QCOMPARE(DetectMovablePart(Background(), start, end, options, found), DetectionResult::kFound);
    QCOMPARE(found.joint, start);  // the drag start is the first candidate
    QVERIFY2(found.radius >= minR && found.radius <= maxR, qPrintable(QString::number(found.radius)));
    QVERIFY(calls >= 1);
    // The part is inside the limb, holds its far end and stops short of the joint.
    QVERIFY(Inside(found.part, Region(limb)));
    QVERIFY(found.part.Contains(inPart));
    QVERIFY(!found.part.Contains(start));
    // The overlap is a strip of the neck disk inside the figure, next to the part.
    QVERIFY(!found.overlap.IsEmpty());
    QVERIFY(Inside(found.overlap, Figure()));
    const Region neck = Region::Ellipse(RECT{start.x - found.radius - 1, start.y - found.radius - 1,
                                             start.x + found.radius + 1, start.y + found.radius + 1});
    QVERIFY(Inside(found.overlap, neck));
  }

  void overlapIsTheNeckNearThePartPixelByPixel() {
    // The overlap written out literally: one small disk per part pixel,
    // intersected with the neck disk, all of it inside the figure.
    const Region bg = Background();
    for (const auto& [start, end] : {std::pair{POINT{90, 176}, POINT{90, 240}}, {POINT{252, 136}, POINT{295, 136}}}) {
      DetectedPart found;
      QCOMPARE(DetectMovablePart(bg, start, end, {}, found), DetectionResult::kFound);
      const int r = found.radius, h = r >= 4 ? r / 2 : 2;
      const Region neck = Region::Ellipse(RECT{start.x - r - 1, start.y - r - 1, start.x + r + 1, start.y + r + 1});
      Region expected;
      for (const Region::Run& run : found.part.runs()) {
        for (int x = run.left; x < run.right; ++x) {
          expected.Union(Region::Intersect(Region::Ellipse(RECT{x - h, run.y - h, x + h, run.y + h}), neck));
        }
      }
      expected.Intersect(Figure());
      QCOMPARE(found.overlap, expected);
    }
  }

  void arcCandidatesFollowTheCircleAndStopAtTheBackground() {
    // Drag from the leg's middle toward the body: the arc leaves the leg at
    // both sides, so the candidates run across it.
    const Region bg = Background();
    const std::vector<POINT> arc = FindArcCandidates(bg, POINT{90, 200}, POINT{90, 140});
    QVERIFY(!arc.empty());
    QCOMPARE(arc.front(), (POINT{90, 200}));
    for (const POINT& p : arc) QVERIFY(!bg.Contains(p));
    for (size_t i = 0; i < arc.size(); ++i) {
      for (size_t j = i + 1; j < arc.size(); ++j) QVERIFY(!(arc[i] == arc[j]));
    }
    // With no background the whole circle is kept, up to the list's size.
    QCOMPARE(FindArcCandidates(Region(), POINT{0, 0}, POINT{0, 1000}).size(), size_t{kMaxArcCandidates});
    const std::vector<POINT> small = FindArcCandidates(Region(), POINT{10, 0}, POINT{0, 0});
    QVERIFY(small.size() > 40 && small.size() < 100);
    // A start in the background gives nothing.
    QVERIFY(FindArcCandidates(bg, POINT{5, 5}, POINT{90, 240}).empty());
  }

  void neckRadiusAndSegmentRules() {
    const Region bg = Background();
    int r = 0;
    QVERIFY(FindNeckRadius(bg, POINT{90, 220}, POINT{90, 220}, POINT{90, 250}, r));
    QVERIFY(r >= 10 && r <= 12);
    // A neck wider than the largest disk is never found.
    const Region wide = Region::Subtract(Region(RECT{0, 0, 600, 400}), Region(RECT{100, 0, 400, 400}));
    QVERIFY(!FindNeckRadius(wide, POINT{250, 200}, POINT{250, 200}, POINT{250, 300}, r));
    // A disk touching only one edge twice in a row rejects the candidate.
    const Region oneSide = Region(RECT{0, 0, 50, 400});
    QVERIFY(!FindNeckRadius(oneSide, POINT{60, 200}, POINT{60, 200}, POINT{60, 300}, r));

    const RECT rect{10, 10, 20, 20};
    QVERIFY(SegmentCrossesRect(rect, POINT{0, 15}, POINT{30, 15}));
    QVERIFY(!SegmentCrossesRect(rect, POINT{0, 25}, POINT{30, 25}));
    QVERIFY(!SegmentCrossesRect(rect, POINT{0, 15}, POINT{10, 15}));  // the end itself is never tested
    QVERIFY(SegmentCrossesRect(rect, POINT{12, 12}, POINT{12, 12}));
    QVERIFY(!SegmentCrossesRect(rect, POINT{20, 20}, POINT{20, 20}));

    POINT seed;
    QVERIFY(PointBeyond(POINT{10, 10}, 5, POINT{10, 50}, seed));
    QCOMPARE(seed, (POINT{10, 20}));
    QVERIFY(PointBeyond(POINT{0, 0}, 2, POINT{-30, -40}, seed));
    QCOMPARE(seed, (POINT{-4, -5}));  // ceil of -4.2 and -5.6
    QVERIFY(!PointBeyond(POINT{3, 3}, 5, POINT{3, 3}, seed));
  }

  void splitFailsWhenTheFloodGoesRound() {
    // A disk in the middle of a large block does not cut anything off.
    const Region bg = Region::Subtract(Region(RECT{0, 0, 200, 200}), Region(RECT{20, 20, 180, 180}));
    Region part, overlap;
    QVERIFY(!SplitOffPart(bg, RECT{}, POINT{100, 100}, 10, POINT{100, 116}, part, overlap));
    QVERIFY(part.IsEmpty());
    // A seed in the background floods nothing.
    QVERIFY(!SplitOffPart(bg, RECT{}, POINT{100, 100}, 10, POINT{5, 5}, part, overlap));
  }

  void partFloodsUpToThePictureEdgeNotTheErasedAreasEdge() {
    // The erased area stops at row 230; the leg goes on below it. Without
    // the picture's rectangle the flood, and so the part, ends at row 230.
    const Region bg = Region::Intersect(Background(), Region(RECT{0, 0, 320, 230}));
    DetectionOptions options;
    DetectedPart cut, whole;
    QCOMPARE(DetectMovablePart(bg, POINT{90, 176}, POINT{90, 240}, options, cut), DetectionResult::kFound);
    QCOMPARE(cut.part.BoundingBox().bottom, 230);
    QVERIFY(!cut.part.Contains(90, 255));
    options.area = kCanvas;
    QCOMPARE(DetectMovablePart(bg, POINT{90, 176}, POINT{90, 240}, options, whole), DetectionResult::kFound);
    QCOMPARE(whole.part.BoundingBox().bottom, kCanvas.bottom);
    QVERIFY(whole.part.Contains(90, 255));
  }

  void bodySplitNeedsOnePieceHoldingEveryJoint() {
    const Region bg = Background();
    Region body;
    const Region* none[4] = {nullptr, nullptr, nullptr, nullptr};
    POINT joints[4] = {};
    QCOMPARE(SplitOffBody(kCanvas, bg, none, joints, body), BodySplitResult::kNoPart);

    DetectedPart leg;
    QCOMPARE(DetectMovablePart(bg, POINT{90, 176}, POINT{90, 240}, {}, leg), DetectionResult::kFound);
    const Region* parts[4] = {nullptr, &leg.part, nullptr, nullptr};
    joints[1] = leg.joint;
    QCOMPARE(SplitOffBody(kCanvas, bg, parts, joints, body), BodySplitResult::kOk);
    QVERIFY(body.Contains(150, 140));
    QVERIFY(!body.Contains(90, 250));
    QVERIFY(body.Contains(280, 136));  // the unmarked tail stays with the body

    // A "part" that cuts the body in two leaves a joint in the other piece.
    const Region wall(RECT{140, 0, 160, 300});
    const Region* split[4] = {&wall, &leg.part, nullptr, nullptr};
    joints[0] = POINT{200, 140};
    QCOMPARE(SplitOffBody(kCanvas, bg, split, joints, body), BodySplitResult::kSplitFailed);
  }

  void cutOutMaskRampsTowardTheJoint_data() {
    QTest::addColumn<int>("distance");
    QTest::addColumn<int>("alpha");
    // r = 20, half = 10: 0..5 -> 0, 6..10 -> 1, then MulDiv(255, t + 1, 10).
    QTest::newRow("at the joint") << 0 << 0;
    QTest::newRow("5") << 5 << 0;
    QTest::newRow("6") << 6 << 1;
    QTest::newRow("10") << 10 << 1;
    QTest::newRow("11") << 11 << 51;
    QTest::newRow("12") << 12 << 77;
    QTest::newRow("19") << 19 << 254;
    QTest::newRow("20") << 20 << 254;
    QTest::newRow("beyond r") << 21 << 255;
  }
  void cutOutMaskRampsTowardTheJoint() {
    QFETCH(int, distance);
    QFETCH(int, alpha);
    Dib picture(100, 60);
    picture.Fill(RGB(10, 20, 30));
    const Region region(RECT{10, 10, 90, 50});
    POINT joint{20, 30};
    Dib dib;
    AlphaMask mask;
    QVERIFY(CutOutPartWithAlpha(picture, region, joint, dib, mask, 20));
    QCOMPARE(joint, (POINT{10, 20}));
    QCOMPARE(dib.width(), 80);
    QCOMPARE(dib.height(), 40);
    QCOMPARE(dib.GetPixel(5, 5), RGB(10, 20, 30));
    QCOMPARE(int(mask.At(10 + distance, 20)), alpha);
  }

  void cutOutClipsToThePictureAndFeathersTheEdge() {
    Dib picture(40, 30);
    for (int y = 0; y < 30; ++y) {
      for (int x = 0; x < 40; ++x) picture.SetPixel(x, y, RGB(x, y, 7));
    }
    // Body (r = 0): opaque inside, feathered at the border, box clipped.
    const Region region(RECT{-5, 10, 20, 25});
    POINT joint{0, 12};
    Dib dib;
    AlphaMask mask;
    QVERIFY(CutOutPartWithAlpha(picture, region, joint, dib, mask, 0));
    QCOMPARE(joint, (POINT{5, 2}));  // relative to the unclipped box
    QCOMPARE(dib.width(), 20);
    QCOMPARE(dib.height(), 15);
    QCOMPARE(dib.GetPixel(3, 4), RGB(3, 14, 7));
    QCOMPARE(int(mask.At(10, 7)), 255);  // two pixels from every edge
    // Top border: the row above weighs 12 + 2*8 + 2*3, the one above that
    // 5 + 2*3, so 45 in all; one row further in only the second counts.
    QCOMPARE(int(mask.At(10, 0)), 255 - 4 * 45);
    QCOMPARE(int(mask.At(10, 1)), 255 - 4 * 11);
    // Nothing of the region on the picture: no cut.
    POINT j{0, 0};
    QVERIFY(!CutOutPartWithAlpha(picture, Region(RECT{50, 50, 60, 60}), j, dib, mask, 0));

    // A one-pixel line in a transparent mask sums 90 and ends at the floor.
    AlphaMask line(9, 5, 0);
    for (int x = 0; x < 9; ++x) line.RowTopDown(2)[x] = 255;
    FeatherAlphaMask(line);
    QCOMPARE(int(line.At(4, 2)), 30);
    QCOMPARE(int(line.At(4, 1)), 0);
  }
};

}  // namespace morva

QTEST_APPLESS_MAIN(morva::MovableRegionTest)
#include "movable_region_test.moc"
