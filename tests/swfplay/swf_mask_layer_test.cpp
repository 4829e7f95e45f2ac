// Masks as coverage runs: how the masks in force combine as they come and
// go along a display list, what a mask of many outlines holds while it is
// made, and what a spent frame meter leaves of a mask.

#include <gtest/gtest.h>

#include <QImage>
#include <QPainterPath>
#include <QRect>
#include <QTransform>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "swfplay/swf_frame_meter.h"
#include "swfplay/swf_mask_layer.h"

namespace morva::swfplay {
namespace {

const QRect kView(0, 0, 64, 48);

// A box mask whose edges fall inside pixels, so its edge levels are partial
// and products of them round.
MaskCoverage BoxMask(int i, FrameMeter& meter) {
  QPainterPath box;
  box.addRect(QRectF(1.3 + i % 7 * 0.37, 0.6 + i % 5 * 0.41, 40.25 + i % 3 * 0.6, 30.7 + i % 4 * 0.3));
  return MaskCoverage::FromOutlines({{box, QTransform()}}, kView, true, meter);
}

// The level each pixel of `view` is shown at, row by row.
std::vector<uint8_t> LevelsOf(const MaskCoverage& mask, const QRect& view) {
  std::vector<uint8_t> levels(static_cast<size_t>(view.width() * view.height()), 0);
  const QRect within = mask.Bounds() & view;
  if (within.isEmpty()) return levels;
  std::vector<uint8_t> row(static_cast<size_t>(within.width()));
  for (int y = within.top(); y <= within.bottom(); ++y) {
    std::fill(row.begin(), row.end(), uint8_t{255});
    mask.Scale(y, within.left(), within.width(), row.data());
    std::copy(row.begin(), row.end(), levels.begin() + (y - view.top()) * view.width() + (within.left() - view.left()));
  }
  return levels;
}

TEST(SwfMaskLayerTest, MasksInForceCombineOnlyWhatChangedAsTheyEnd) {
  // Masks at depths 1..n, each over the depths after them up to its own
  // end, then something drawn at each depth n + 1 .. 2n: what shows there
  // is every mask still in force, intersected in the order they came (for
  // masks ending in the order they began, the same up to rounding). Each
  // mask costs a few intersections, however many are in force.
  struct Case {
    const char* name;
    int n;
    int (*until)(int i, int n);  // mask i (1..n) is over depths up to this
    bool outer;                  // under a mask from outside the list
    int most_per_mask;           // intersections a mask may cost (0: any)
    int rounding;                // levels the result may differ by
  };
  const Case cases[] = {
      {"ending in the order they began", 300, [](int i, int n) { return n + i; }, false, 3, 2},
      {"ending in the order they began, under an outer mask", 300, [](int i, int n) { return n + i; }, true, 3, 2},
      {"nested, the newest ending first", 300, [](int i, int n) { return 2 * n + 1 - i; }, true, 2, 0},
      {"all ending together", 300, [](int, int n) { return 2 * n; }, false, 2, 0},
      {"every third ending early, between ones that stay", 30, [](int i, int n) { return i % 3 == 0 ? n + i : 2 * n; },
       true, 0, 2},
  };
  for (const Case& c : cases) {
    FrameMeter meter = FrameMeter::Unlimited();
    const MaskCoverage outer = BoxMask(99, meter);
    std::vector<MaskCoverage> own;
    for (int i = 1; i <= c.n; ++i) own.push_back(BoxMask(i, meter));
    MasksInForce masks(c.outer ? &outer : nullptr);
    for (int i = 1; i <= c.n; ++i) {
      masks.EndBefore(static_cast<uint16_t>(i));
      masks.Add(static_cast<uint16_t>(c.until(i, c.n)), own[static_cast<size_t>(i - 1)]);
    }
    int differing = 0, worst = 0;
    for (int depth = c.n + 1; depth <= 2 * c.n; ++depth) {
      masks.EndBefore(static_cast<uint16_t>(depth));
      ASSERT_FALSE(masks.empty()) << c.name;
      const std::vector<uint8_t> got = LevelsOf(masks.Combined(meter), kView);
      // Every 25th depth checked against the masks intersected one by one.
      if (depth % 25 != 0) continue;
      std::vector<MaskCoverage> folds;
      const MaskCoverage* acc = c.outer ? &outer : nullptr;
      folds.reserve(own.size());
      for (int i = 1; i <= c.n; ++i) {
        if (c.until(i, c.n) < depth) continue;
        const MaskCoverage& mask = own[static_cast<size_t>(i - 1)];
        acc = acc == nullptr ? &mask : &folds.emplace_back(MaskCoverage::Intersect(*acc, mask, meter));
      }
      const std::vector<uint8_t> want = LevelsOf(*acc, kView);
      for (size_t k = 0; k < want.size(); ++k) {
        const int off = std::abs(int{got[k]} - int{want[k]});
        differing += off > c.rounding ? 1 : 0;
        worst = std::max(worst, off);
      }
    }
    EXPECT_EQ(differing, 0) << c.name << ": off by up to " << worst;
    if (c.most_per_mask != 0) {
      EXPECT_LE(masks.combines(), static_cast<size_t>(c.most_per_mask * c.n)) << c.name;
    }
  }
}

TEST(SwfMaskLayerTest, AMaskOfManyOutlinesHoldsAboutTheViewWhileItIsMade) {
  // 200 stripes under a pixel thick across a 550 x 400 px view, copied 200
  // times: in place (filled once and added as many times) or each moved a
  // little (each filled). Their coverage adds up to at most full; what is
  // held while it does stays about a byte a pixel of the view, besides what
  // filling one outline holds.
  const QRect view(0, 0, 550, 400);
  QPainterPath stripes;
  for (int i = 0; i < 200; ++i) stripes.addRect(QRectF(-3, i * 2 + 0.1, 560, 0.6));
  struct Case {
    const char* name;
    double step;  // how far each copy is moved down from the one before, px
  };
  const Case cases[] = {{"copies in place", 0}, {"copies each moved a little", 0.001}};
  for (const Case& c : cases) {
    std::vector<MaskOutline> outlines;
    for (int k = 0; k < 200; ++k) outlines.push_back({stripes, QTransform::fromTranslate(0, k * c.step)});
    FrameMeter meter = FrameMeter::Unlimited();
    const MaskCoverage mask = MaskCoverage::FromOutlines(outlines, view, true, meter);
    // The canvas, and the sweep's strip of cells (16 bytes each, 32 rows)
    // with the edges of the one outline being filled.
    EXPECT_LT(meter.peak_bytes(), size_t{550 * 400 * 11 / 10 + 551 * 32 * 16 + (64 << 10)}) << c.name;
    EXPECT_LT(mask.Bytes(), size_t{550 * 400 * 2}) << c.name;
    // What each copy covers, added up.
    std::vector<uint32_t> sum(static_cast<size_t>(view.width() * view.height()), 0);
    for (const MaskOutline& o : outlines) {
      FrameMeter one = FrameMeter::Unlimited();
      const std::vector<uint8_t> levels = LevelsOf(MaskCoverage::FromOutlines({o}, view, true, one), view);
      for (size_t k = 0; k < sum.size(); ++k) sum[k] += levels[k];
    }
    const std::vector<uint8_t> got = LevelsOf(mask, view);
    int differing = 0, covered = 0;
    for (size_t k = 0; k < sum.size(); ++k) {
      differing += got[k] != std::min<uint32_t>(sum[k], 255) ? 1 : 0;
      covered += got[k] == 255 ? 1 : 0;
    }
    EXPECT_EQ(differing, 0) << c.name;
    EXPECT_GT(covered, 550 * 100) << c.name;
    EXPECT_LT(covered, 550 * 300) << c.name;
  }
}

TEST(SwfMaskLayerTest, ASpentMeterLeavesMasksHidingEverything) {
  FrameMeter meter = FrameMeter::Unlimited();
  const MaskCoverage a = BoxMask(1, meter), b = BoxMask(2, meter);
  ASSERT_FALSE(a.IsEmpty());
  FrameMeter spent(64, 48);
  spent.Charge(spent.budget());
  ASSERT_TRUE(spent.Spent());
  QPainterPath box;
  box.addRect(QRectF(2, 2, 30, 30));
  EXPECT_TRUE(MaskCoverage::FromOutlines({{box, QTransform()}}, kView, true, spent).IsEmpty()) << "one outline";
  EXPECT_TRUE(
      MaskCoverage::FromOutlines({{box, QTransform()}, {box, QTransform::fromTranslate(5, 5)}}, kView, true, spent)
          .IsEmpty())
      << "two outlines";
  EXPECT_TRUE(MaskCoverage::Intersect(a, b, spent).IsEmpty()) << "intersection";
  QImage layer(20, 20, QImage::Format_ARGB32_Premultiplied);
  layer.fill(0xFF00FF00u);
  a.MultiplyLayer(layer, QPoint(10, 10), spent);
  EXPECT_EQ(layer.pixel(5, 5), 0u) << "layer";
  // With budget left the same calls show what the masks cover.
  EXPECT_FALSE(MaskCoverage::Intersect(a, b, meter).IsEmpty());
  layer.fill(0xFF00FF00u);
  a.MultiplyLayer(layer, QPoint(10, 10), meter);
  EXPECT_EQ(layer.pixel(5, 5), 0xFF00FF00u);
}

}  // namespace
}  // namespace morva::swfplay
