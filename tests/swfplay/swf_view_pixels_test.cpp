// The stage stands on whole pixels of the view in every display mode: a
// view an odd number of pixels larger or smaller than the stage, which
// would centre it on a half pixel, keeps its edges crisp.

#include <gtest/gtest.h>

#include <QImage>

#include <cstdint>
#include <vector>

#include "swf_fixtures.h"
#include "swfplay/swf_player.h"

namespace morva::swfplay {
namespace {

using namespace morva::swftest;

// 200 x 150 px: a red box from (20, 20) px, 50 px square, on white.
std::vector<uint8_t> CrispBoxMovie() {
  return Movie(
      200, 150, 1,
      {Background(255, 255, 255), BoxShape(1, 255, 0, 0),
       PlaceObject2(Place{1, false, 1, Matrix::Translate(400, 400), std::nullopt, std::nullopt}), ShowFrame()});
}

TEST(SwfViewPixels, TheStageLiesOnWholePixelsInEveryMode) {
  struct Case {
    const char* name;
    SwfScaleMode mode;
    int width, height;
  };
  // Modes and sizes in which the stage is drawn at its own size.
  const Case cases[] = {
      {"no scale, a view one pixel larger each way", SwfScaleMode::kNoScale, 201, 151},
      {"no scale, a view three pixels larger", SwfScaleMode::kNoScale, 203, 153},
      {"no scale, a view one pixel smaller", SwfScaleMode::kNoScale, 199, 149},
      {"show all, a view one pixel wider", SwfScaleMode::kShowAll, 201, 150},
      {"show all, a view one pixel higher", SwfScaleMode::kShowAll, 200, 151},
      {"no border, a view one pixel narrower", SwfScaleMode::kNoBorder, 199, 150},
  };
  SwfPlayer player;
  ASSERT_TRUE(player.LoadMovie(CrispBoxMovie())) << player.error();
  for (const Case& c : cases) {
    player.SetScaleMode(c.mode);
    const QImage image = player.RenderImage(c.width, c.height);
    int red = 0, blended = 0;
    for (int y = 0; y < image.height(); ++y) {
      for (int x = 0; x < image.width(); ++x) {
        const QRgb px = image.pixel(x, y);
        if (px == 0xFFFF0000) {
          ++red;
        } else if (px != 0xFFFFFFFF) {
          ++blended;
        }
      }
    }
    EXPECT_EQ(blended, 0) << c.name;
    EXPECT_EQ(red, 50 * 50) << c.name;
  }
}

}  // namespace
}  // namespace morva::swfplay
