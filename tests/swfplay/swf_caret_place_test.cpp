// Where the focused field's caret is, for a host that blinks it over the
// picture and for input methods: on the picture wherever the field is
// drawn (under a mask a field is drawn into a layer of its own), and for
// input methods the caret itself, one line high, following it as the user
// types.

#include <gtest/gtest.h>

#include <QImage>

#include <cstdint>
#include <string>
#include <vector>

#include "support/test_data.h"
#include "swfplay/swf_player.h"
#include "tests/player/input_field_movie.h"

namespace morva::swfplay {
namespace {

TEST(SwfCaretPlace, TheCaretOfAFieldUnderAMaskStandsInTheField) {
  // 240 x 180 px: an input field at (10, 70) px, 220 x 30 px, showing
  // "hello world", under a mask over x >= 80 px.
  const std::vector<uint8_t> bytes = morva_test::ReadTestFile("swf/input_under_mask.swf");
  ASSERT_FALSE(bytes.empty());
  for (const bool drawn_by_host : {false, true}) {
    SwfPlayer player;
    ASSERT_TRUE(player.LoadMovie(bytes)) << player.error();
    player.SetDrawCaret(!drawn_by_host);
    player.RenderImage(240, 180);
    player.SetMouse(150, 85, true);
    player.SetMouse(150, 85, false);
    ASSERT_TRUE(player.HasFocusedEditText());
    player.RenderImage(240, 180);
    const QRect field(10, 70, 220, 30);
    const QRect reach = player.LastCaret().Reach();
    ASSERT_FALSE(reach.isEmpty());
    EXPECT_TRUE(field.adjusted(-2, -2, 2, 2).contains(reach))
        << reach.x() << "," << reach.y() << " " << reach.width() << " x " << reach.height();
    EXPECT_TRUE(reach.contains(QPoint(reach.center().x(), 85)));
    const QRectF caret = player.FocusedCaretRect();
    EXPECT_TRUE(QRectF(field).contains(caret)) << caret.x() << "," << caret.y();
    EXPECT_LE(std::abs(caret.center().x() - reach.center().x()), 1.5);
  }
}

TEST(SwfCaretPlace, InputMethodsAreGivenTheCaretAsItMoves) {
  // The field at (10, 10) px, 160 x 40 px.
  SwfPlayer player;
  ASSERT_TRUE(player.LoadMovie(testing::InputFieldMovie())) << player.error();
  player.RenderImage(200, 150);
  player.SetMouse(12, 20, true);
  player.SetMouse(12, 20, false);
  ASSERT_TRUE(player.HasFocusedEditText());
  player.RenderImage(200, 150);
  const QRectF start = player.FocusedCaretRect();
  EXPECT_LE(start.width(), 2.0);
  EXPECT_GE(start.height(), 5.0);
  EXPECT_LE(start.height(), 40.0);
  EXPECT_TRUE(QRectF(10, 10, 160, 40).contains(start)) << start.x() << "," << start.y();
  ASSERT_TRUE(player.EditTextInput("aa"));
  player.RenderImage(200, 150);
  const QRectF typed = player.FocusedCaretRect();
  EXPECT_GT(typed.left(), start.left() + 5);
  EXPECT_EQ(typed.top(), start.top());
  ASSERT_TRUE(player.EditTextKey(3));  // home
  player.RenderImage(200, 150);
  EXPECT_EQ(player.FocusedCaretRect(), start);
}

}  // namespace
}  // namespace morva::swfplay
