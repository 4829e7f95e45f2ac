// A pointer that rests while the display under it changes: buttons that a
// frame brings under it light (and roll over), buttons that leave it let go
// (and roll out), as a move would have them; a movie loaded under a resting
// pointer finds it on its stage from its first frame, so a clip dragged
// with its centre locked starts under it.

#include <gtest/gtest.h>

#include <QImage>

#include <cstdint>
#include <string>
#include <vector>

#include "script_assembler.h"
#include "support/test_data.h"
#include "swf_fixtures.h"
#include "swf_pointer_movies.h"
#include "swfplay/swf_player.h"

namespace morva::swfplay {
namespace {

using namespace morva::swftest;

// The movie's button: grey up, amber over, at (60, 45) px, 120 x 90 px, on
// a 240 x 180 px stage; frames 1-6 show it, 7-12 do not, and it loops.
constexpr QRgb kUp = 0xFF808080;
constexpr QRgb kOver = 0xFFF0C800;
constexpr QRgb kWhite = 0xFFFFFFFF;

TEST(SwfRestingPointer, AButtonComingAndGoingUnderAStillPointerLightsWheneverItShows) {
  const std::vector<uint8_t> bytes = morva_test::ReadTestFile("swf/button_comes_and_goes.swf");
  ASSERT_FALSE(bytes.empty());
  SwfPlayer player;
  ASSERT_TRUE(player.LoadMovie(bytes)) << player.error();
  player.RenderImage(240, 180);
  player.SetMouse(120, 90, false);
  ASSERT_TRUE(player.HasButtonUnderMouse());
  for (int tick = 1; tick <= 24; ++tick) {
    player.Tick();
    player.RecheckMouse();
    const bool shows = player.CurrentFrame() < 6;
    const QImage image = player.RenderImage(240, 180);
    EXPECT_EQ(player.HasButtonUnderMouse(), shows) << "frame " << player.CurrentFrame() + 1;
    EXPECT_EQ(image.pixel(120, 90), shows ? kOver : kWhite) << "frame " << player.CurrentFrame() + 1;
    EXPECT_EQ(image.pixel(65, 50), shows ? kOver : kWhite) << "frame " << player.CurrentFrame() + 1;
  }
  // A pointer that left the view lights nothing.
  player.MouseLeave();
  for (int tick = 1; tick <= 12; ++tick) {
    player.Tick();
    player.RecheckMouse();
    EXPECT_FALSE(player.HasButtonUnderMouse());
    if (player.CurrentFrame() < 6) {
      EXPECT_EQ(player.RenderImage(240, 180).pixel(120, 90), kUp);
    }
  }
}

// 100 x 100 px, root of 4 frames stopping at the last: frame 2 places a
// 50 px button at (0, 0) whose roll over adds 1 to "over" and whose roll
// out adds 1 to "out"; frame 3 moves it to (50, 50) px; frame 4 moves it
// back.
std::vector<uint8_t> RollingButtonMovie() {
  const auto count = [](const std::string& name) {
    return ScriptAssembler::Assemble("push \"" + name + "\", \"" + name + "\"; getvariable; increment; setvariable");
  };
  const auto move_to = [](int32_t twips) {
    return PlaceObject2(Place{1, true, std::nullopt, Matrix::Translate(twips, twips), std::nullopt, std::nullopt});
  };
  return Movie(
      100, 100, 4,
      {Background(255, 255, 255), BoxShape(1, 255, 0, 0), BoxShape(2, 0, 255, 0),
       DoAction(ScriptAssembler::Assemble("push \"over\", 0; setvariable; push \"out\", 0; setvariable")),
       DefineButton2(3, {{1, 1, 1}, {2, 2, 1}, {4 | 8, 1, 1}}, {{0x0001, 0, count("over")}, {0x0002, 0, count("out")}}),
       ShowFrame(), PlaceObject2(Place{1, false, 3, Matrix::Translate(0, 0), std::nullopt, "btn"}), ShowFrame(),
       move_to(1000), ShowFrame(), move_to(0), DoAction(ScriptAssembler::Assemble("stop")), ShowFrame()});
}

TEST(SwfRestingPointer, FramesMovingAButtonUnderAStillPointerRollItOverAndOut) {
  SwfPlayer player;
  ASSERT_TRUE(player.LoadMovie(RollingButtonMovie())) << player.error();
  player.RenderImage(100, 100);
  player.SetMouse(25, 25, false);
  const struct {
    int frame;  // one-based, after the tick
    bool over;
    int overs, outs;
  } steps[] = {{2, true, 1, 0}, {3, false, 1, 1}, {4, true, 2, 1}};
  for (const auto& step : steps) {
    player.Tick();
    player.RecheckMouse();
    ASSERT_EQ(player.CurrentFrame() + 1, step.frame);
    EXPECT_EQ(player.HasButtonUnderMouse(), step.over) << "frame " << step.frame;
    EXPECT_EQ(player.GetVariable("over").ToString(), std::to_string(step.overs)) << "frame " << step.frame;
    EXPECT_EQ(player.GetVariable("out").ToString(), std::to_string(step.outs)) << "frame " << step.frame;
  }
  // Nothing changes under a pointer that rests over a still display: no
  // event runs again.
  for (int i = 0; i < 3; ++i) {
    player.Tick();
    player.RecheckMouse();
  }
  EXPECT_EQ(player.GetVariable("over").ToString(), "2");
  EXPECT_EQ(player.GetVariable("out").ToString(), "1");
}

TEST(SwfRestingPointer, AClipDraggedByItsCentreStartsUnderAPointerRestingBeforeTheMovieCame) {
  struct Case {
    const char* name;
    bool movie_before;  // another movie played when the pointer came
  };
  for (const Case c : {Case{"an empty player", false}, Case{"a player showing another movie", true}}) {
    SwfPlayer player;
    if (c.movie_before) {
      ASSERT_TRUE(player.LoadMovie(Movie(400, 300, 1, {ShowFrame()})));
    }
    player.RenderImage(200, 150);
    player.SetMouse(150, 100, false);
    ASSERT_TRUE(player.LoadMovie(DragAtOnceMovie())) << player.error();
    const QImage image = player.RenderImage(200, 150);
    EXPECT_EQ(image.pixel(150, 100), 0xFFFF0000) << c.name;
    EXPECT_EQ(image.pixel(3, 3), kWhite) << c.name;
  }
}

}  // namespace
}  // namespace morva::swfplay
