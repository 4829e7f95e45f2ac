/*
 * Checks a guide path of joined cubic segments whose neighbours share an anchor, so k segments
 * take 3k + 1 points. A position on it is a 16.16 number, the segment in the high half and the
 * fraction along it in the low half: 0x18000 is halfway along the second segment. The tests turn
 * positions into points, lengths and angles and back, then change the points by inserting,
 * dragging and fitting. Later ones store and load the guide in two byte forms, where damaged bytes
 * must leave it as it was.
 */
#include "model/motion_guide.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <utility>
#include <vector>

#include "platform/archive.h"
#include "platform/damaged_error.h"
#include "platform/muldiv.h"
#include "support/cpu_clock.h"

namespace morva {
namespace {

using Bytes = std::vector<uint8_t>;
using Points = std::vector<POINT>;

// One straight segment from (0, 0) to (300, 0) with evenly spaced controls.
const Points kStraight = {{0, 0}, {100, 0}, {200, 0}, {300, 0}};
// Right 90 pixels, then down 120.
const Points kCorner = {{0, 0}, {30, 0}, {60, 0}, {90, 0}, {90, 40}, {90, 80}, {90, 120}};

void Load(CMotionGuide& g, const Points& pts) { g.SetPoints(pts); }

std::vector<uint32_t> Stroke(const Points& pts) {
  std::vector<uint32_t> out;
  for (const POINT& p : pts) out.push_back(PackStrokePoint(p.x, p.y));
  return out;
}

TEST(MotionGuide, Defaults) {
  CMotionGuide g;
  EXPECT_EQ(g.orientToPath, 1);
  EXPECT_EQ(g.menuAnchor, -1);
  EXPECT_EQ(g.GetPointCount(), 0);
  EXPECT_FALSE(g.IsValid());
  // The range packs the start frame into the high half and the end frame into the low half: 5 *
  // 65536 + 40 = 327720. Both ends belong to it.
  g.SetFrameRange(5, 40);
  EXPECT_EQ(g.GetFrameRange(), 327720);
  EXPECT_TRUE(g.IsFrameInRange(5));
  EXPECT_TRUE(g.IsFrameInRange(40));
  EXPECT_FALSE(g.IsFrameInRange(41));
}

// One point fits 3k + 1 with k = 0 but forms no segment, so it is not valid. The points here all
// coincide: the count decides, not the positions.
TEST(MotionGuide, ValidityNeedsWholeSegments) {
  for (int n = 0; n <= 10; ++n) {
    CMotionGuide g;
    Load(g, Points(static_cast<size_t>(n)));
    EXPECT_EQ(g.IsValid(), n == 4 || n == 7 || n == 10) << n << " points";
  }
}

TEST(MotionGuide, PointsAndLengthsOnAStraightSegment) {
  CMotionGuide g;
  Load(g, kStraight);
  // The fraction divides the length evenly: 0x4000 is a quarter of 0x10000, and a quarter of 300
  // pixels is 75.
  struct Case {
    GuideParam p;
    POINT point;
    uint32_t length;
  } cases[] = {
      {0, {0, 0}, 0},
      {0x4000, {75, 0}, 75},
      {0x8000, {150, 0}, 150},
      {0x10000, {300, 0}, 300},    // the end: the final anchor
      {0x30000, {300, 0}, 300},    // past the end counts as the end
      {0x10005, {300, 0}, 300},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(g.GetPoint(c.p), c.point) << std::hex << c.p;
    EXPECT_EQ(g.GetLengthAtParam(c.p), c.length) << std::hex << c.p;
  }
  EXPECT_EQ(g.GetPointAtLength(300), (POINT{300, 0}));
  EXPECT_EQ(g.GetPointAtLength(150), (POINT{150, 0}));
  EXPECT_EQ(g.GetParamAtLength(100), 0x5555);  // MulDiv(100, 65536, 300)
  EXPECT_EQ(g.GetParamAtLength(300), 0x10000);
  EXPECT_EQ(g.GetAngleAtLength(0), 0.0);
  EXPECT_EQ(g.GetAngleAtLength(301), 0.0);  // beyond the path

  CMotionGuide down;
  Load(down, {{0, 0}, {0, 100}, {0, 200}, {0, 300}});
  EXPECT_DOUBLE_EQ(down.GetAngleAtLength(0), 90.0);
  EXPECT_DOUBLE_EQ(down.GetAngle(0x8000), 90.0);
}

// Segments of unequal length show that positions do not grow evenly with length over the whole
// path. 0x18000 lies 90 + 120 / 2 = 150 pixels along; three quarters of all 210 pixels would be
// about 157.
TEST(MotionGuide, TwoSegmentsWithACorner) {
  CMotionGuide g;
  Load(g, kCorner);
  EXPECT_EQ(g.GetEndParam(), 0x20000);
  EXPECT_EQ(g.GetPolylineLength(0, 3), 90);
  EXPECT_EQ(g.GetPolylineLength(3, 6), 120);
  EXPECT_EQ(g.GetPolylineLength(3, 3), 0);
  EXPECT_EQ(g.GetPoint(0x10000), (POINT{90, 0}));
  EXPECT_EQ(g.GetPoint(0x18000), (POINT{90, 60}));
  EXPECT_EQ(g.GetLengthAtParam(0x10000), 90u);
  EXPECT_EQ(g.GetLengthAtParam(0x18000), 150u);
  EXPECT_EQ(g.GetLengthAtParam(0x20000), 210u);
  EXPECT_EQ(g.GetParamAtLength(150), 0x18000);
  EXPECT_EQ(g.GetParamAtLength(90), 0x10000);
  EXPECT_EQ(g.GetPointAtLength(1000), (POINT{90, 120}));
  // At the corner two samples come from each side: (60, 80) summed.
  EXPECT_NEAR(g.GetAngle(0x10000), std::atan2(80.0, 60.0) * 57.29577951308232, 1e-12);
  EXPECT_NEAR(g.GetAngleAtLength(90), g.GetAngle(0x10000), 1e-12);
  EXPECT_DOUBLE_EQ(g.GetAngleAtLength(210), 90.0);  // the end samples the last segment
  EXPECT_DOUBLE_EQ(g.GetAngleAtLength(10), 0.0);
}

// Samples sit at MulDiv(j, 65536, 300) for j from 0 to 299. The last one is 299 * 65536 / 300 =
// 65317.55, rounded to 65318.
TEST(MotionGuide, NearestPointSamplesThePathButNotItsFinalAnchor) {
  CMotionGuide g;
  Load(g, kStraight);
  POINT p;
  int d = 0;
  EXPECT_EQ(g.FindNearestPoint(150, 0, p, d), 0x8000);
  EXPECT_EQ(p, (POINT{150, 0}));
  EXPECT_EQ(d, 0);
  // Beyond the end the last sample is j = 299, not the anchor at 300.
  EXPECT_EQ(g.FindNearestPoint(400, 0, p, d), 65318);
  EXPECT_EQ(p, (POINT{299, 0}));
  EXPECT_EQ(d, 101);

  CMotionGuide empty;
  // Position 0 is also a genuine answer, so the distance INT32_MAX is what tells that there was no
  // path.
  EXPECT_EQ(empty.FindNearestPoint(1, 1, p, d), 0);
  EXPECT_EQ(d, INT32_MAX);
}

// The search as it has always run: one sample per pixel of each segment's
// control polygon. Normal guides must keep exactly its answers.
GuideParam NearestPerPixel(const CMotionGuide& g, int x, int y, POINT& point, int& distance) {
  GuideParam best = 0;
  int32_t best_distance = INT32_MAX;
  point = g.GetPointCount() > 0 ? g.GetPoints().front() : POINT{};
  for (int i = 0, k = 0; i < g.GetPointCount() - 3; i += 3, ++k) {
    const int n = g.GetPolylineLength(i, i + 3);
    // j stops short of n, so a segment's end is sampled only as the start of the next one. With n
    // = 0 the segment is skipped and nothing divides by zero.
    for (int j = 0; j < n; ++j) {
      // The mask keeps the sample inside segment k. MulDiv rounds, so n = 131072 and j = 131071
      // give 65535.5 and then 65536, which would spill into the segment number.
      const GuideParam p = (k << 16) | (MulDiv(j, 65536, n) & 0xFFFF);
      const POINT q = g.GetPoint(p);
      const double dx = static_cast<double>(q.x) - x, dy = static_cast<double>(q.y) - y;
      // Distances are cut to whole pixels before they are compared, so 5.2 and 5.9 tie. The strict
      // less-than lets the earliest sample win, and a faster search must settle ties the same way
      // to give equal positions.
      const int32_t d = static_cast<int32_t>(std::sqrt(dx * dx + dy * dy));
      if (d < best_distance) {
        best_distance = d;
        best = p;
        point = q;
      }
    }
  }
  distance = best_distance;
  return best;
}

TEST(MotionGuide, NearestPointOnNormalGuidesKeepsThePerPixelAnswers) {
  const std::vector<std::pair<const char*, Points>> guides = {
      {"straight", kStraight},
      {"corner", kCorner},
      {"s-curve across a large stage", {{0, 0}, {2800, 0}, {0, 2800}, {2800, 2800}}},
      {"loop", {{100, 100}, {900, -300}, {-300, 300}, {400, 120}, {700, 500}, {50, 900}, {600, 40}}},
      {"tiny", {{5, 5}, {5, 6}, {6, 6}, {6, 5}}},
      {"zigzag over the largest stage", {{0, 0}, {2880, 2880}, {0, 2880}, {2880, 0}}},
  };
  for (const auto& [name, points] : guides) {
    CMotionGuide g;
    Load(g, points);
    for (int y = -200; y <= 3000; y += 410) {
      for (int x = -200; x <= 3000; x += 390) {
        POINT want_point, got_point;
        int want_distance = 0, got_distance = 0;
        const GuideParam want = NearestPerPixel(g, x, y, want_point, want_distance);
        ASSERT_EQ(g.FindNearestPoint(x, y, got_point, got_distance), want) << name << " at " << x << "," << y;
        EXPECT_EQ(got_point, want_point) << name;
        EXPECT_EQ(got_distance, want_distance) << name;
      }
    }
  }
}

// A pasted 44-byte guide with one point 1e8 or 1e9 pixels away once took
// seconds per search, and every key of the layer searches once.
TEST(MotionGuide, NearestPointOnAFarGuideIsBoundedBySegments) {
  for (int far : {100000000, 1000000000, INT32_MAX}) {
    CMotionGuide g;
    Load(g, {{0, 0}, {10, 0}, {20, 0}, {30, far}});
    const morva_test::ThreadCpuTimer cpu;
    for (int i = 0; i < 100; ++i) {
      POINT p;
      int d = 0;
      // The search points run from (15, 0) to (15, 495), so the start anchor gives a bound known
      // in advance: 15 pixels for the first search, 495 for the last.
      const GuideParam param = g.FindNearestPoint(15, 5 * i, p, d);
      EXPECT_EQ(p, g.GetPoint(param)) << far;
      // Never farther than the start anchor, which lies on the path.
      EXPECT_LE(d, static_cast<int>(std::hypot(15.0, 5.0 * i))) << far;
    }
    // Processor time: 100 searches along four segments take milliseconds,
    // a walk along the far segment pixel by pixel takes seconds for each
    // (measured 2 ms here).
    EXPECT_LT(cpu.ElapsedMs(), 5000) << far;
  }
}

// Lengths are 32-bit: on a path longer than that they are held at the top
// instead of starting over from zero, so they never run backwards and a
// tween along the guide does not jump back to its start.
TEST(MotionGuide, LengthsAlongAPathLongerThan32BitsStayInOrder) {
  CMotionGuide g;
  // The path runs out along the x axis and back, 4000000000 each way. One segment still fits below
  // UINT32_MAX, 4294967295; both together do not, so the loop has to end on the cap itself.
  Load(g, {{-2000000000, 0},
           {-1000000000, 0},
           {1000000000, 0},
           {2000000000, 0},
           {1000000000, 0},
           {-1000000000, 0},
           {-2000000000, 0}});
  EXPECT_EQ(g.GetLengthAtParam(0x10000), 4000000000u);
  uint32_t last = 0;
  for (GuideParam p = 0; p <= 0x20000; p += 0x2000) {
    const uint32_t length = g.GetLengthAtParam(p);
    EXPECT_GE(length, last) << std::hex << p;
    last = length;
  }
  EXPECT_EQ(last, UINT32_MAX);
  EXPECT_EQ(g.GetParamAtLength(4000000000u), 0x10000);
  EXPECT_EQ(g.GetParamAtLength(2000000000u), 0x8000);
}

TEST(MotionGuide, HitTestPrefersControlsThenAnchorsThenThePath) {
  CMotionGuide g;
  // The first control lies on the first anchor, so a hit there shows which of them wins. Hits are
  // given in zoomed units: at 2000 the point (10, 10) is at (20, 20).
  Load(g, {{10, 10}, {10, 10}, {50, 10}, {60, 10}});
  // The result is 0 for an anchor, 1 for the control after an anchor, 2 for the control before
  // one, 3 for the path and -1 for nothing. index names the point for 0 to 2.
  struct Case {
    POINT at;
    int result;
    int index;
  } cases[] = {
      {{23, 17}, 1, 1},     // control (10, 10) at zoom 2000 covers 17..23, ahead of the anchor
      {{17, 23}, 1, 1},
      {{100, 20}, 2, 2},    // the control before the last anchor
      {{120, 20}, 0, 3},    // the last anchor
      {{24, 17}, 3, -1},    // outside every box, but near the path
      {{200, 200}, -1, -1},
  };
  for (const Case& c : cases) {
    int index = -1;
    EXPECT_EQ(g.HitTest(c.at, 2000, index), c.result) << c.at.x << "," << c.at.y;
    EXPECT_EQ(index, c.index) << c.at.x << "," << c.at.y;
  }
  CMotionGuide invalid;
  Load(invalid, {{10, 10}, {10, 10}, {10, 10}});
  int index = 7;
  EXPECT_EQ(invalid.HitTest({20, 20}, 2000, index), -1);
  EXPECT_EQ(index, 7);
}

TEST(MotionGuide, InsertAndRemoveAnchors) {
  CMotionGuide g;
  Load(g, kStraight);
  // The new anchor comes with two controls on the same spot, so four points become seven. The old
  // controls (100, 0) and (200, 0) now belong to different segments.
  const GuideParam p = g.InsertAnchor(150, 5);
  EXPECT_EQ(p >> 16, 0);
  ASSERT_EQ(g.GetPointCount(), 7);
  const Points inserted = {{0, 0}, {100, 0}, {150, 5}, {150, 5}, {150, 5}, {200, 0}, {300, 0}};
  EXPECT_EQ(g.GetPoints(), inserted);

  // Three points go each time, which keeps the count at 3k + 1. The inner anchor 3 leaves with its
  // controls, indexes 2 to 4; an end anchor takes the two points next to it, so 0 removes 0 to 2
  // and 6 removes 4 to 6.
  struct Case {
    int anchor;
    Points left;
  } cases[] = {
      {0, {{150, 5}, {150, 5}, {200, 0}, {300, 0}}},
      {3, kStraight},
      {6, {{0, 0}, {100, 0}, {150, 5}, {150, 5}}},
      {4, inserted},  // not an anchor: nothing happens
  };
  for (const Case& c : cases) {
    CMotionGuide h;
    Load(h, inserted);
    h.RemoveAnchor(c.anchor);
    EXPECT_EQ(h.GetPoints(), c.left) << "anchor " << c.anchor;
  }
  g.Offset(-10, 20);
  EXPECT_EQ(g.GetPoint(0), (POINT{-10, 20}));
}

// Dragging a control turns its partner across the anchor but keeps the partner's distance. Control
// 4 moved by (0, 10) stands at (10, 10) from its anchor, so control 2, 10 pixels away, goes to (50
// - 7.07, 0 - 7.07), rounded to (43, -7). A control lying on its anchor gives no direction, so the
// partner stays.
TEST(MotionGuide, DraggingPointsKeepsTheCurveSmooth) {
  const Points path = {{0, 0}, {10, 0}, {40, 0}, {50, 0}, {60, 0}, {90, 0}, {100, 0}};
  struct Case {
    const char* name;
    int index, dx, dy;
    Points after;
  } cases[] = {
      {"anchor carries both controls", 3, 5, 5,
       {{0, 0}, {10, 0}, {45, 5}, {55, 5}, {65, 5}, {90, 0}, {100, 0}}},
      {"control after an anchor turns the one before", 4, 10, 0,
       {{0, 0}, {10, 0}, {40, 0}, {50, 0}, {70, 0}, {90, 0}, {100, 0}}},
      {"control after, turned off the line", 4, 0, 10,
       {{0, 0}, {10, 0}, {43, -7}, {50, 0}, {60, 10}, {90, 0}, {100, 0}}},
      {"control before an anchor turns the one after", 2, 0, -10,
       {{0, 0}, {10, 0}, {40, -10}, {50, 0}, {57, 7}, {90, 0}, {100, 0}}},
      {"control dropped on its anchor leaves the other in place", 4, -10, 0,
       {{0, 0}, {10, 0}, {40, 0}, {50, 0}, {50, 0}, {90, 0}, {100, 0}}},
      {"first control has no partner", 1, 0, 8,
       {{0, 0}, {10, 8}, {40, 0}, {50, 0}, {60, 0}, {90, 0}, {100, 0}}},
      {"last control has no partner", 5, 0, 8,
       {{0, 0}, {10, 0}, {40, 0}, {50, 0}, {60, 0}, {90, 8}, {100, 0}}},
      {"first anchor", 0, 1, 1, {{1, 1}, {11, 1}, {40, 0}, {50, 0}, {60, 0}, {90, 0}, {100, 0}}},
      {"last anchor", 6, 1, 1, {{0, 0}, {10, 0}, {40, 0}, {50, 0}, {60, 0}, {91, 1}, {101, 1}}},
  };
  for (const Case& c : cases) {
    CMotionGuide g;
    Load(g, path);
    GuideDragInfo info;
    // dx and dy count from where the point stood at BeginDragPoint. For the anchor moved by (5, 5)
    // the steps are (2, 2) and (5, 5), and it ends at (55, 5), not (57, 7).
    g.BeginDragPoint(c.index, info);
    g.DragPoint(info, c.dx / 2, c.dy / 2);  // an intermediate step must not accumulate
    g.DragPoint(info, c.dx, c.dy);
    EXPECT_EQ(g.GetPoints(), c.after) << c.name;
  }
}

TEST(MotionGuide, FitStroke) {
  // In the corner stroke (10, 0) and (50, 10) lie 10 pixels past a kept point and get no anchor.
  // The anchors, at indexes 0, 3, 6, 9 and 12, are (0, 0), (30, 0), (50, 0), (50, 30) and (50,
  // 50). Controls mirror each other around an inner anchor, as (46, -4) and (54, 4) do around (50,
  // 0).
  struct Case {
    const char* name;
    Points stroke;
    Points fitted;
  } cases[] = {
      {"one point", {{7, 8}}, {{7, 8}}},
      {"all within 20 pixels: one segment to the last point",
       {{0, 0}, {5, 5}, {10, 0}, {12, 3}},
       {{0, 0}, {4, 5}, {8, 6}, {12, 3}}},
      {"a corner: anchors at the kept points but the last",
       {{0, 0}, {10, 0}, {30, 0}, {50, 0}, {50, 10}, {50, 30}, {50, 50}},
       {{0, 0}, {10, 0}, {24, 0}, {30, 0}, {36, 0}, {46, -4}, {50, 0}, {54, 4}, {50, 24}, {50, 30}, {50, 36},
        {50, 44}, {50, 50}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CMotionGuide g;
    Load(g, kCorner);  // replaced by the fit
    EXPECT_TRUE(g.FitStroke(Stroke(c.stroke)));
    EXPECT_EQ(g.GetPoints(), c.fitted);
    // A single point is accepted as a fit but forms no segment, so a true result does not promise
    // a valid guide.
    EXPECT_EQ(g.IsValid(), c.fitted.size() > 1);
  }
  CMotionGuide g;
  EXPECT_FALSE(g.FitStroke({}));
  // Packed halves are signed 16-bit.
  EXPECT_EQ(UnpackStrokePoint(PackStrokePoint(-3, -32768)), (POINT{-3, -32768}));
}

TEST(MotionGuide, FittedGuideSurvivesBothStoredForms) {
  CMotionGuide g;
  ASSERT_TRUE(g.FitStroke(Stroke({{-40, 10}, {0, 0}, {35, 20}, {60, 60}, {61, 95}, {30, 130}, {-5, 120}})));
  ASSERT_TRUE(g.IsValid());
  g.SetFrameRange(3, 12);
  g.orientToPath = 0;

  Archive store;
  g.Serialize(store);
  Archive load(store.bytes());
  CMotionGuide doc;
  doc.menuAnchor = 6;
  doc.Serialize(load);
  EXPECT_TRUE(load.reader().AtEnd());
  EXPECT_EQ(doc.GetPoints(), g.GetPoints());
  EXPECT_EQ(doc.startFrame, 3);
  EXPECT_EQ(doc.endFrame, 12);
  EXPECT_EQ(doc.orientToPath, 0);
  EXPECT_EQ(doc.menuAnchor, 6);  // never stored
  EXPECT_EQ(doc.GetPoint(0x18000), g.GetPoint(0x18000));

  ByteWriter w;
  // The flat form has no place for the orient flag, so the 0 set above is lost and the guide read
  // back keeps its default of 1.
  g.WriteFlat(w);
  EXPECT_EQ(w.bytes().size(), g.GetFlatSize());
  ByteReader r(w.bytes());
  CMotionGuide flat;
  flat.ReadFlat(r);
  EXPECT_TRUE(r.AtEnd());
  EXPECT_EQ(flat.GetPoints(), g.GetPoints());
  EXPECT_EQ(flat.GetFrameRange(), g.GetFrameRange());
  EXPECT_EQ(flat.orientToPath, 1);  // not in the flat form
}

// Pins field order and width, since a round trip would still pass if writing and reading changed
// together. Values are 32-bit little-endian.
TEST(MotionGuide, StoredFormBytes) {
  CMotionGuide g;
  Load(g, {{1, -1}});
  g.SetFrameRange(2, 9);
  Archive store;
  g.Serialize(store);
  // Document: orient, end frame, start frame, count, points.
  EXPECT_EQ(store.bytes(), (Bytes{1, 0, 0, 0, 9, 0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0xFF, 0xFF, 0xFF,
                                  0xFF}));
  // Flat: count, points, start frame, end frame.
  ByteWriter w;
  g.WriteFlat(w);
  EXPECT_EQ(w.bytes(), (Bytes{1, 0, 0, 0, 1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 2, 0, 0, 0, 9, 0, 0, 0}));
}

// Loading has to read everything before it assigns anything: an early assignment of frames 2 and 9
// would show against the 4 and 5 set here. The count 0x0FFFFFFF asks for 2147483640 bytes of
// points where 8 remain, and must end in DamagedError rather than a failed allocation.
TEST(MotionGuide, DamagedInputIsRefusedAndChangesNothing) {
  struct Case {
    const char* name;
    Bytes doc;
  } cases[] = {
      {"negative count", {1, 0, 0, 0, 9, 0, 0, 0, 2, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}},
      {"count beyond the bytes", {1, 0, 0, 0, 9, 0, 0, 0, 2, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x0F, 1, 2, 3, 4, 5, 6, 7, 8}},
      {"last point cut short", {1, 0, 0, 0, 9, 0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0xFF}},
      {"no count", {1, 0, 0, 0, 9, 0, 0, 0, 2, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CMotionGuide g;
    Load(g, kStraight);
    g.SetFrameRange(4, 5);
    Archive load(c.doc);
    EXPECT_THROW(g.Serialize(load), DamagedError);
    EXPECT_EQ(g.GetPoints(), kStraight);
    EXPECT_EQ(g.GetFrameRange(), (4 << 16) | 5);
    EXPECT_EQ(g.orientToPath, 1);
  }
  const Bytes flats[] = {
      {0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0},
      {2, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0},
      {0, 0, 0, 0, 3, 0, 0, 0},  // frames cut short
  };
  for (const Bytes& bytes : flats) {
    CMotionGuide g;
    Load(g, kStraight);
    ByteReader r(bytes);
    EXPECT_THROW(g.ReadFlat(r), DamagedError);
    EXPECT_EQ(g.GetPoints(), kStraight);
    // The last input holds a start frame of 3 and then stops. A range of 0, not 3 << 16, shows
    // that the start was not taken alone.
    EXPECT_EQ(g.GetFrameRange(), 0);
  }
}

TEST(MotionGuide, GuidePositionsFromDocumentsAreCheckedAgainstTheSegments) {
  CMotionGuide g;
  Load(g, kStraight);  // one segment: positions 0 .. 0x10000
  // -1 is let through although it is no place on the path. 0x10001 is refused here, while GetPoint
  // holds such a value at the end.
  for (GuideParam ok : {-1, 0, 0x8000, 0xFFFF, 0x10000}) {
    EXPECT_NO_THROW(g.CheckParamFromDocument(ok)) << std::hex << ok;
  }
  for (GuideParam bad : {0x10001, 0x20000, 0x7FFF0000, -2, static_cast<GuideParam>(0x80000000u)}) {
    EXPECT_THROW(g.CheckParamFromDocument(bad), DamagedError) << std::hex << bad;
  }
  // Without a valid path positions are never evaluated, so nothing is refused.
  CMotionGuide none;
  EXPECT_NO_THROW(none.CheckParamFromDocument(0x50000));
  EXPECT_EQ(none.GetPoint(0x50000), (POINT{0, 0}));
  EXPECT_EQ(none.GetLengthAtParam(0x50000), 0u);
  EXPECT_EQ(none.GetAngle(0x50000), 0.0);
}

TEST(MotionGuide, CopyFromTakesPathAndRangeButNotTheFlag) {
  CMotionGuide a, b;
  Load(a, kCorner);
  a.SetFrameRange(1, 2);
  a.orientToPath = 0;
  b.CopyFrom(a);
  EXPECT_EQ(b.GetPoints(), kCorner);
  EXPECT_EQ(b.GetFrameRange(), (1 << 16) | 2);
  EXPECT_EQ(b.orientToPath, 1);
  // Clear drops the points but not the frame range.
  b.Clear();
  EXPECT_EQ(b.GetPointCount(), 0);
  EXPECT_EQ(b.GetFrameRange(), (1 << 16) | 2);
}

}  // namespace
}  // namespace morva
