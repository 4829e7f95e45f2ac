// Row painting of the timeline windows, recorded as drawing calls.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "edit_fixtures.h"
#include "model/layer.h"
#include "model/timeline.h"
#include "model/timeline_canvas.h"

namespace morva {
namespace {

using edit_test::AddStandIn;
using edit_test::LayerOf;

// Paints timeline rows into a canvas that stores drawing calls as Call records, then checks their
// positions, colours and order. A test builds a layer, passes a RecordingCanvas to the movie or
// button row painter, and picks out calls by kind with Of, which keeps their order. The expected
// numbers rest on a name column 120 pixels wide, rows 20 high, movie frames 7 wide and button
// cells 70 wide. The painters return the bottom of the band they cover, which is the top for the
// next layer. The last test checks how frame labels are ordered.
struct Call {
  std::string op;
  // For a line this holds the start point in left and top and the end point in right and bottom,
  // so it need not be a proper rectangle.
  RECT r;
  COLORREF a = 0;
  COLORREF b = 0;
  bool flag = false;
  std::string text;
  int image = -1;
};

class RecordingCanvas : public ITimelineCanvas {
 public:
  void FillRect(const RECT& r, COLORREF c) override { calls.push_back({"fill", r, c}); }
  void Rectangle(const RECT& r, std::optional<COLORREF> pen, std::optional<COLORREF> brush) override {
    // A missing pen or brush is stored as 0xFFFFFFFF, which no RGB colour equals because its top
    // byte is zero.
    calls.push_back({"rect", r, pen.value_or(0xFFFFFFFF), brush.value_or(0xFFFFFFFF)});
  }
  void KeyMark(const RECT& r, COLORREF pen, COLORREF brush, bool cross) override {
    calls.push_back({"key", r, pen, brush, cross});
  }
  void Line(int x1, int y1, int x2, int y2, COLORREF pen) override {
    calls.push_back({"line", RECT{x1, y1, x2, y2}, pen});
  }
  void Text(const RECT& r, std::string_view s, COLORREF c) override {
    calls.push_back({"text", r, c, 0, false, std::string(s)});
  }
  // The painter gives just a position; the 16 by 16 size is filled in here.
  void Image(int image, int x, int y) override { calls.push_back({"image", RECT{x, y, x + 16, y + 16}, 0, 0, false, "", image}); }

  std::vector<Call> Of(const std::string& op) const {
    std::vector<Call> out;
    for (const Call& c : calls) if (c.op == op) out.push_back(c);
    return out;
  }
  // Arrow heads: the short strokes ending three pixels right of their start.
  int Arrows() const {
    int n = 0;
    // The width keeps its sign, so the stroke must run to the right, while the height may go up or
    // down.
    for (const Call& c : calls) if (c.op == "line" && c.r.right - c.r.left == 3 && std::abs(c.r.bottom - c.r.top) == 3) ++n;
    return n;
  }
  std::vector<Call> calls;
};

// Right of the name column this leaves 280 pixels, or 40 movie frames. Rows above 20 are outside.
constexpr RECT kClip{0, 20, 400, 300};

class RowPaintTest : public ::testing::Test {
 protected:
  // Must stay declared before image and sound, whose initializers add characters to it.
  CCharacterLibrary lib;
  edit_test::FakeWindows windows;
  int32_t image = AddStandIn(lib, kCharacterImage, "pic");
  int32_t sound = AddStandIn(lib, kCharacterSound, "snd");
};

TEST_F(RowPaintTest, BandHeightCountsMainGuideAndMotionRows) {
  auto layer = LayerOf(lib, image, {0, 10}, "a");
  RecordingCanvas dc;
  EXPECT_EQ(layer->PaintMovieTimelineRows(dc, 20, 0, 0, -1, true, false, kClip), 40);
  layer->SetGuide(1);
  CMascotPose pose;
  layer->GetMotionRows().InsertLayer(pose, 0, 4, 0, 0);
  layer->GetMotionRows().InsertLayer(pose, 2, 9, 0, 1);
  // Main, guide and two motion rows make four rows of 20, so the band ends at 100.
  EXPECT_EQ(layer->PaintMovieTimelineRows(dc, 20, 0, 0, -1, true, false, kClip), 20 + 80);
  EXPECT_EQ(layer->PaintButtonTimelineRows(dc, 20, 0, 0, -1, true, false, kClip), 20 + 80);
}

TEST_F(RowPaintTest, BandOutsideTheClipDrawsNothing) {
  auto layer = LayerOf(lib, image, {0, 10}, "a");
  RecordingCanvas dc;
  // A band that starts exactly at the clip's bottom edge is already outside. The bottom is still
  // returned, so later layers keep their place.
  EXPECT_EQ(layer->PaintMovieTimelineRows(dc, 300, 0, 0, -1, true, false, kClip), 320);
  EXPECT_EQ(layer->PaintMovieTimelineRows(dc, -20, 0, 0, -1, true, false, kClip), 0);
  EXPECT_TRUE(dc.calls.empty());
}

TEST_F(RowPaintTest, NameCellByFocusCurrentAndSelection) {
  struct Case {
    const char* name;
    bool focus;
    bool current;
    int32_t selectedRow;
    COLORREF cell;
    COLORREF text;
  } cases[] = {
      {"focus current selected", true, true, CLayer::kMainRow, kTimelineSelected, kTimelineWhite},
      {"focus current other row", true, true, CLayer::kGuideRow, kTimelineLightGray, kTimelineWhite},
      {"no focus current selected", false, true, CLayer::kMainRow, kTimelineBlack, kTimelineWhite},
      {"no focus current other row", false, true, CLayer::kGuideRow, kTimelineLightGray, kTimelineWhite},
      {"not current", true, false, CLayer::kMainRow, kTimelineWhite, kTimelineBlack},
  };
  for (const Case& c : cases) {
    auto layer = LayerOf(lib, image, {0}, "a");
    // Gives the layer a guide row, which the cases selecting kGuideRow need.
    layer->SetGuide(1);
    layer->SetSelectedRow(c.selectedRow);
    RecordingCanvas dc;
    layer->PaintMovieTimelineRows(dc, 20, 0, 0, 0, c.focus, c.current, kClip);
    const auto fills = dc.Of("fill");
    // The second fill is the name cell, so these checks depend on the painting order.
    ASSERT_GE(fills.size(), 2u) << c.name;
    EXPECT_EQ(fills[1].r, (RECT{0, 20, 120, 40})) << c.name;
    EXPECT_EQ(fills[1].a, c.cell) << c.name;
    EXPECT_EQ(dc.Of("text")[0].a, c.text) << c.name;
    EXPECT_EQ(dc.Of("text")[0].text, "a") << c.name;
  }
}

// Three keys make two spans, and an arrow is left out when its span starts at a hidden or stopping
// key. For a character that is gone the arrow is still left out, but the key keeps its round mark.
TEST_F(RowPaintTest, CrossesAndArrowsFollowHiddenAndStoppingKeys) {
  struct Case {
    const char* name;
    int32_t kind;  // 0: the character is gone
    bool hideFirst;
    bool stopFirst;
    bool cross;
    int arrows;
  } cases[] = {
      {"shown image keys", kCharacterImage, false, false, false, 2},
      {"hidden image key", kCharacterImage, true, false, true, 1},
      {"sound start", kCharacterSound, false, false, false, 2},
      {"sound stop", kCharacterSound, false, true, true, 1},
      {"action layer: no arrows", kActionLayerKind, false, false, false, 0},
      {"gone character: round", 0, true, false, false, 1},
  };
  for (const Case& c : cases) {
    const int32_t id = c.kind == kCharacterImage ? image : c.kind == kCharacterSound ? sound
                       : c.kind == kActionLayerKind ? CCharacterLibrary::kActionLayerId : 999;
    auto layer = LayerOf(lib, id, {0, 3, 6}, "a");
    if (c.hideFirst) layer->SetKeyHidden(0, 1);
    if (c.stopFirst) layer->GetKeySoundInfo(0)->stop = 1;
    RecordingCanvas dc;
    layer->PaintMovieTimelineRows(dc, 20, 0, 0, -1, true, false, kClip);
    const auto keys = dc.Of("key");
    ASSERT_EQ(keys.size(), 3u) << c.name;
    EXPECT_EQ(keys[0].flag, c.cross) << c.name;
    EXPECT_FALSE(keys[1].flag) << c.name;
    // The key at frame 3 starts at 120 + 3 * 7 = 141 and 6 pixels below the row top; the mark is 7
    // by 7.
    EXPECT_EQ(keys[1].r, (RECT{141, 26, 148, 33})) << c.name;
    // An arrow head is two strokes, hence the doubling.
    EXPECT_EQ(dc.Arrows(), 2 * c.arrows) << c.name;
    const bool kindIcon = c.kind != 0;
    // One image appears in all the cases; the second needs a known kind, so the gone character has
    // just one.
    EXPECT_EQ(dc.Of("image").size(), kindIcon ? 2u : 1u) << c.name;
  }
}

TEST_F(RowPaintTest, ScrolledLayerShowsItsSpanFromTheNameColumn) {
  auto layer = LayerOf(lib, image, {2, 40}, "a");
  RecordingCanvas dc;
  layer->PaintMovieTimelineRows(dc, 20, 0, 10, -1, true, false, kClip);
  const auto rects = dc.Of("rect");
  ASSERT_EQ(rects.size(), 1u);
  // Frame 40 is 30 frames after the first visible frame 10. The bar begins at the name column
  // because its first key is scrolled away, and ends one pixel past the 7 pixel cell of the last
  // key.
  EXPECT_EQ(rects[0].r, (RECT{120, 19, 120 + 7 * 30 + 8, 40}));
  const auto keys = dc.Of("key");
  ASSERT_EQ(keys.size(), 1u);  // the key at 2 lies left of the view
  EXPECT_EQ(keys[0].r.left, 120 + 7 * 30);
  // The tween line from the hidden-away key starts at the name column.
  bool fromColumn = false;
  // Height 29 is the middle of the key mark, which spans 26 to 33.
  for (const Call& c : dc.Of("line")) fromColumn = fromColumn || (c.r.left == 120 && c.r.top == 29 && c.r.right == 330);
  EXPECT_TRUE(fromColumn);
}

TEST_F(RowPaintTest, CurrentLayerMarksTheSelectedKeyAndFrame) {
  auto layer = LayerOf(lib, image, {0, 3}, "a");
  RecordingCanvas dc;
  // The current frame is 1, the first visible frame 0 and the selected frame 3.
  layer->PaintMovieTimelineRows(dc, 20, 1, 0, 3, true, true, kClip);
  const auto keys = dc.Of("key");
  ASSERT_EQ(keys.size(), 2u);
  EXPECT_EQ(keys[0].a, kTimelineWhite);
  EXPECT_EQ(keys[0].b, kTimelineWhite);
  EXPECT_EQ(keys[1].b, kTimelineBlack);
  const auto fills = dc.Of("fill");
  bool current = false, selected = false;
  for (const Call& c : fills) {
    // Frame 1 starts at 127. The fill leaves that first pixel free and covers the other six, and
    // the selected frame 3 is filled the same way from 142.
    current = current || (c.a == kTimelineCurrentFrame && c.r == RECT{128, 20, 134, 40});
    selected = selected || (c.a == kTimelineSelected && c.r == RECT{142, 20, 148, 40});
  }
  EXPECT_TRUE(current);
  EXPECT_TRUE(selected);
  EXPECT_EQ(dc.Of("rect")[0].b, kTimelineBlack);  // the selected row's span bar
}

TEST_F(RowPaintTest, GuideWithOneFrameShowsOneMarkAndNoArrow) {
  auto layer = LayerOf(lib, image, {0, 8}, "a");
  layer->SetGuide(1);
  layer->GetGuide().SetFrameRange(4, 4);
  RecordingCanvas dc;
  layer->PaintMovieTimelineRows(dc, 20, 0, 0, -1, true, false, kClip);
  int guideKeys = 0;
  // The guide row lies one row below the main row, so its marks have their top at 20 + 20 + 6 =
  // 46.
  for (const Call& c : dc.Of("key")) guideKeys += c.r.top == 46;
  EXPECT_EQ(guideKeys, 1);
  // Two strokes, so one arrow.
  EXPECT_EQ(dc.Arrows(), 2);  // only the main row's tween
}

TEST_F(RowPaintTest, ButtonLayoutCentresMarksInStateCells) {
  auto layer = LayerOf(lib, image, {0, 2}, "a");
  RecordingCanvas dc;
  layer->PaintButtonTimelineRows(dc, 20, 0, 0, -1, true, false, kClip);
  const auto keys = dc.Of("key");
  ASSERT_EQ(keys.size(), 2u);
  // A 7 pixel mark in a 70 pixel cell leaves 63, and half of that is 31 after truncation.
  EXPECT_EQ(keys[0].r.left, 120 + 31);
  EXPECT_EQ(keys[1].r.left, 120 + 140 + 31);
  EXPECT_EQ(dc.Of("rect")[0].r, (RECT{120, 19, 120 + 140 + 71, 40}));
}

TEST_F(RowPaintTest, PaintingCostsWhatIsVisible) {
  // A layer with keys on every frame of a long timeline draws only the keys
  // in view.
  auto layer = std::make_unique<CLayer>();
  layer->SetLibrary(&lib);
  layer->SetCharacterId(image);
  for (int32_t f = 0; f < 5000; ++f) layer->AddKeyFrame(nullptr, f, kNoGuideParam);
  RecordingCanvas dc;
  layer->PaintMovieTimelineRows(dc, 20, 0, 1000, -1, true, false, kClip);
  // Adding 6 before dividing by 7 rounds up, so a partly visible frame would count; here 286 / 7
  // gives 40.
  EXPECT_EQ(dc.Of("key").size(), static_cast<size_t>((400 - 120 + 6) / 7));
  EXPECT_LT(dc.calls.size(), 300u);
}

// The timeline works out which layer is current and passes that on, so b gets white text and a
// black. An index without a layer draws nothing and returns the given top.
TEST_F(RowPaintTest, TimelineForwardsItsSelection) {
  CTimeline t;
  t.SetLibrary(&lib);
  t.InsertLayer(LayerOf(lib, image, {0, 3}, "a"));
  t.InsertLayer(LayerOf(lib, image, {0, 3}, "b"));
  t.SetCurrentLayer(1);
  t.SetSelectedFrame(3);
  RecordingCanvas first, second;
  EXPECT_EQ(t.PaintMovieLayerRows(first, 0, 20, 0, true, kClip), 40);
  EXPECT_EQ(t.PaintMovieLayerRows(second, 1, 40, 0, true, kClip), 60);
  EXPECT_EQ(first.Of("text")[0].a, kTimelineBlack);
  EXPECT_EQ(second.Of("text")[0].a, kTimelineWhite);
  RecordingCanvas none;
  EXPECT_EQ(t.PaintMovieLayerRows(none, 5, 60, 0, true, kClip), 60);
  EXPECT_TRUE(none.calls.empty());
}

// Labels stay sorted by frame, and inserting or moving returns the resulting index, or -1 on
// refusal. An index kept from before a move may therefore name another label.
TEST(FrameLabelTest, InsertKeepsOrderAndMoveReordersInPlace) {
  CTimeline t;
  EXPECT_EQ(t.InsertLabel("b", 10), 0);
  EXPECT_EQ(t.InsertLabel("a", 2), 0);
  EXPECT_EQ(t.InsertLabel("c", 30), 2);
  EXPECT_EQ(t.InsertLabel("x", 10), -1);  // one label per frame
  EXPECT_EQ(t.InsertLabel("x", -1), -1);
  EXPECT_EQ(t.MoveLabel(0, 20), 1);  // "a" passes "b"
  EXPECT_EQ(t.GetLabelName(0), "b");
  EXPECT_EQ(t.GetLabelName(1), "a");
  EXPECT_EQ(t.GetLabelFrame(1), 20u);
  EXPECT_EQ(t.MoveLabel(1, 30), -1);  // "c" holds that frame
  // A label's own frame does not count as taken, so moving it there succeeds.
  EXPECT_EQ(t.MoveLabel(1, 20), 1);
  EXPECT_EQ(t.MoveLabel(7, 3), -1);
  t.SetLabelName(2, "d");
  EXPECT_EQ(t.GetLabelName(2), "d");
  EXPECT_EQ(t.FindLabelAtFrame(30), 2);
}

}  // namespace
}  // namespace morva
