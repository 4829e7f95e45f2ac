// The motion guide as the stage draws it, recorded call by call, and the
// keys of a layer following its path after the path was edited.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "model/layer.h"
#include "model/motion_guide.h"

namespace morva {
namespace {

using Points = std::vector<POINT>;

std::string Str(POINT p) { return std::to_string(p.x) + "," + std::to_string(p.y); }

// Writes each call as one line of text.
class RecordingCanvas : public GuideCanvas {
 public:
  std::vector<std::string> calls;

  void PolyBezier(std::span<const POINT> points) override {
    std::string s = "bezier";
    for (const POINT& p : points) s += " " + Str(p);
    calls.push_back(s);
  }
  void Line(POINT from, POINT to, COLORREF color) override {
    calls.push_back("line " + Str(from) + " " + Str(to) + " " + Hex(color));
  }
  void Ellipse(const RECT& box, bool outline, std::optional<COLORREF> fill) override {
    calls.push_back("ellipse " + Str(POINT{box.left, box.top}) + " " + Str(POINT{box.right, box.bottom}) +
                    (outline ? " black" : " -") + (fill ? " " + Hex(*fill) : " -"));
  }

 private:
  static std::string Hex(COLORREF c) {
    char out[8];
    std::snprintf(out, sizeof out, "%06X", static_cast<unsigned>(c));
    return out;
  }
};

TEST(MotionGuideDraw, SelectedMarksEveryPointInOrderAtTheZoom) {
  CMotionGuide g;
  g.SetPoints({{10, 20}, {30, 20}, {50, 40}, {60, 60}});
  RecordingCanvas dc;
  g.Draw(dc, true, 2000);
  // COLORREF is 0x00BBGGRR: red 0000FF, blue FF0000.
  const std::vector<std::string> expected = {
      "bezier 20,40 60,40 100,80 120,120", "ellipse 18,38 22,42 black -", "line 60,40 20,40 FF0000",
      "ellipse 58,38 62,42 - 0000FF",      "line 100,80 120,120 FF0000",  "ellipse 98,78 102,82 - 0000FF",
      "ellipse 118,118 122,122 black -",
  };
  EXPECT_EQ(dc.calls, expected);
}

TEST(MotionGuideDraw, UnselectedIsThePathAlone) {
  CMotionGuide g;
  g.SetPoints({{0, 0}, {100, 0}, {200, 0}, {300, 0}, {300, 50}, {300, 100}, {301, 150}});
  RecordingCanvas dc;
  g.Draw(dc, false, 500);
  ASSERT_EQ(dc.calls.size(), 1u);
  EXPECT_EQ(dc.calls[0], "bezier 0,0 50,0 100,0 150,0 150,25 150,50 151,75");
}

TEST(MotionGuideDraw, PartOfASegmentIsNoPath) {
  // Five points: the marks are drawn, the path is not; the last control has
  // no anchor after it.
  CMotionGuide g;
  g.SetPoints({{0, 0}, {10, 0}, {20, 0}, {30, 0}, {40, 0}});
  RecordingCanvas dc;
  g.Draw(dc, true, 1000);
  const std::vector<std::string> expected = {
      "ellipse -2,-2 2,2 black -", "line 10,0 0,0 FF0000",        "ellipse 8,-2 12,2 - 0000FF",
      "line 20,0 30,0 FF0000",     "ellipse 18,-2 22,2 - 0000FF", "ellipse 28,-2 32,2 black -",
      "line 40,0 30,0 FF0000",     "ellipse 38,-2 42,2 - 0000FF",
  };
  EXPECT_EQ(dc.calls, expected);
  CMotionGuide empty;
  RecordingCanvas none;
  empty.Draw(none, true, 1000);
  EXPECT_TRUE(none.calls.empty());
}

// A layer with keys at frames 0, 4, 8 and 12 on a two-segment guide over
// frames 0..9, after the guide's points were moved.
TEST(LayerGuideKeys, KeysFollowTheEditedPath) {
  struct Case {
    const char* name;
    GuideParam key4;  // the guide position stored with key 4
    int rangeEnd;     // the guide's last frame
    Points moved;     // the guide after the edit
    POINT at4;        // where key 4 stands afterwards
    GuideParam after4;
    POINT at12;
    GuideParam after12;
  };
  const Points before = {{0, 0}, {30, 0}, {60, 0}, {90, 0}, {90, 40}, {90, 80}, {90, 120}};
  Points shifted = before;
  for (POINT& p : shifted) {
    p.x += 15;
    p.y -= 5;
  }
  Points corner = before;
  corner[3] = {120, 30};
  corner[2] = {90, 30};
  corner[4] = {120, 70};
  const Case cases[] = {
      {"path moved, key on the middle anchor", 1 << 16, 9, shifted, {105, -5}, 1 << 16, {7, 7}, kNoGuideParam},
      {"anchor dragged, key halfway on the first segment", 0x8000, 9, corner, {60, 15}, 0x8000, {7, 7}, kNoGuideParam},
      {"key without a path position stays", kNoGuideParam, 9, shifted, {7, 7}, kNoGuideParam, {7, 7}, kNoGuideParam},
      {"every key in range", 1 << 16, 12, shifted, {105, -5}, 1 << 16, {105, 115}, 2 << 16},
      {"an invalid path changes nothing",
       1 << 16,
       9,
       Points(before.begin(), before.begin() + 5),
       {7, 7},
       1 << 16,
       {7, 7},
       2 << 16},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CLayer layer;
    CFrameXForm x;
    x.x = 7;
    x.y = 7;
    for (int32_t f : {0, 4, 8, 12}) layer.AddKeyFrame(&x, f, kNoGuideParam);
    layer.SetGuide(1);
    CMotionGuide& g = layer.GetGuide();
    g.SetPoints(before);
    g.SetFrameRange(0, c.rangeEnd);
    layer.SetKeyGuideParamAt(1, c.key4);
    layer.SetKeyGuideParamAt(3, 2 << 16);
    g.SetPoints(c.moved);
    layer.UpdateKeysFromGuide();
    EXPECT_EQ(layer.GetKeyXFormAt(1).x, c.at4.x);
    EXPECT_EQ(layer.GetKeyXFormAt(1).y, c.at4.y);
    EXPECT_EQ(layer.GetKeyGuideParamAt(1), c.after4);
    EXPECT_EQ(layer.GetKeyXFormAt(3).x, c.at12.x);
    EXPECT_EQ(layer.GetKeyXFormAt(3).y, c.at12.y);
    EXPECT_EQ(layer.GetKeyGuideParamAt(3), c.after12);
    // Keys 0 and 8 had no position on the path and keep theirs.
    EXPECT_EQ(layer.GetKeyXFormAt(0).x, 7);
    EXPECT_EQ(layer.GetKeyXFormAt(2).y, 7);
  }
}

}  // namespace
}  // namespace morva
