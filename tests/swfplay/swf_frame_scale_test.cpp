// Frames that cannot be drawn whole within their budget are drawn whole at a
// lower resolution and scaled up: their pictures stay within a bounded error
// of the same frame drawn whole, every plainly visible shape in its place
// and colour, the shape drawn last included, and no view is left blank.

#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "support/test_data.h"
#include "swfplay/swf_frame_meter.h"
#include "swfplay/swf_player.h"

namespace {

using morva::swfplay::ScopedClockMargin;
using morva::swfplay::SwfPlayer;

struct Difference {
  double mean = 0;  // mean of the largest channel difference a pixel
  double far = 0;   // part of the pixels off by more than 96 in a channel
};

Difference Compare(const QImage& a, const QImage& b) {
  const QImage x = a.convertToFormat(QImage::Format_RGB32), y = b.convertToFormat(QImage::Format_RGB32);
  Difference d;
  double sum = 0, far = 0;
  for (int row = 0; row < x.height(); ++row) {
    const auto* p = reinterpret_cast<const QRgb*>(x.constScanLine(row));
    const auto* q = reinterpret_cast<const QRgb*>(y.constScanLine(row));
    for (int col = 0; col < x.width(); ++col) {
      const int diff = std::max({std::abs(qRed(p[col]) - qRed(q[col])), std::abs(qGreen(p[col]) - qGreen(q[col])),
                                 std::abs(qBlue(p[col]) - qBlue(q[col]))});
      sum += diff;
      far += diff > 96 ? 1 : 0;
    }
  }
  const double pixels = static_cast<double>(x.width()) * x.height();
  d.mean = sum / pixels;
  d.far = far / pixels;
  return d;
}

QImage Draw(const std::vector<uint8_t>& movie, int width, int height, bool whole, SwfPlayer::DrawFigures* figures) {
  SwfPlayer player;
  EXPECT_TRUE(player.LoadMovie(movie)) << player.error();
  player.SetUnmeteredDrawing(whole);
  QImage image = player.RenderImage(width, height);
  if (figures != nullptr) *figures = player.last_draw_figures();
  return image;
}

TEST(SwfFrameScaleTest, FramesPastTheirBudgetStayNearTheWholePicture) {
  // The processor clock is not what is checked: a busy machine must not
  // stop these frames.
  const ScopedClockMargin margin(50);
  const struct {
    const char* file;
    // Where the shape drawn last lies (in 550 x 400 pixels), or (-1, -1).
    int x, y;
  } cases[] = {
      // 5,000 translucent layers over the whole view and a disc last: the
      // disc was missing, or a coarse triangle.
      {"swf/p01_alpha_layers_5000.swf", 275, 200},
      // 19,000 translucent discs and a red disc last: the view was striped
      // and the disc missing.
      {"swf/t03_translucent_discs_19000.swf", 275, 200},
      // 1,000 masks, each over its square: the view was blank white.
      {"swf/m04_mask_cascade_1000.swf", -1, -1},
  };
  for (const auto& c : cases) {
    const std::vector<uint8_t> movie = morva_test::ReadTestFile(c.file);
    SwfPlayer::DrawFigures figures;
    const QImage metered = Draw(movie, 550, 400, false, &figures);
    const QImage whole = Draw(movie, 550, 400, true, nullptr);
    // Past its budget at the view's own pixels: drawn smaller.
    EXPECT_LT(figures.scale, 1) << c.file;
    EXPECT_FALSE(figures.stopped) << c.file;
    const Difference d = Compare(metered, whole);
    EXPECT_LT(d.mean, 16) << c.file;
    EXPECT_LT(d.far, 0.05) << c.file;
    if (c.x >= 0) {
      const QRgb got = metered.pixel(c.x, c.y), want = whole.pixel(c.x, c.y);
      EXPECT_LE(
          std::abs(qRed(got) - qRed(want)) + std::abs(qGreen(got) - qGreen(want)) + std::abs(qBlue(got) - qBlue(want)),
          24)
          << c.file << ": the shape drawn last";
    }
  }
}

TEST(SwfFrameScaleTest, TheSameDisplayDrawsTheSamePictureWhateverCameBefore) {
  // What a frame is charged came from what the thread's scratch held from
  // frames before: a larger drawing in between, or a new thread, changed
  // the picture of a frame past its budget.
  const ScopedClockMargin margin(50);
  for (const char* file : {"swf/t03_translucent_discs_19000.swf", "swf/c03_fair_text_400_glyphs.swf"}) {
    const std::vector<uint8_t> movie = morva_test::ReadTestFile(file);
    SwfPlayer player;
    ASSERT_TRUE(player.LoadMovie(movie)) << player.error();
    const QImage first = player.RenderImage(550, 400);
    const double first_used = player.last_draw_figures().used;
    player.RenderImage(1920, 1080);
    const QImage again = player.RenderImage(550, 400);
    EXPECT_EQ(player.last_draw_figures().used, first_used) << file;
    EXPECT_TRUE(again == first) << file << ": redrawn after a larger drawing";
    QImage other;
    double other_used = 0;
    std::thread([&] {
      SwfPlayer fresh;
      ASSERT_TRUE(fresh.LoadMovie(movie));
      other = fresh.RenderImage(550, 400);
      other_used = fresh.last_draw_figures().used;
    }).join();
    EXPECT_EQ(other_used, first_used) << file;
    EXPECT_TRUE(other == first) << file << ": drawn by another player on another thread";
  }
}

}  // namespace
