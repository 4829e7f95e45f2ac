// Movies that scripts load into levels above 0: each plays its own timeline
// over level 0, scripts reach it as "_levelN", its clips name themselves
// from it, and unloading the level takes it away.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "script_test_support.h"
#include "swf_media_fixtures.h"
#include "swf_movie_folder.h"

namespace morva::swfplay {
namespace {

using namespace morva::swftest;
namespace fs = std::filesystem;

using Folder = MovieFolder;

// A movie of `frames` frames whose first frame runs `script` and places a
// sprite "kid" tracing its own path when it loads.
std::vector<uint8_t> LevelMovie(const std::string& script, int frames = 1, int version = 5) {
  std::vector<std::vector<uint8_t>> tags{
      DefineSprite(10, 1, {ShowFrame()}), DoAction(ScriptAssembler::Assemble(script)),
      PlaceWithEvents(1, 10, Matrix{}, "kid",
                      {{kClipEventLoad, WithEnd(ScriptAssembler::Assemble("push \"this\"; getvariable; trace"))}}),
      ShowFrame()};
  for (int i = 1; i < frames; ++i) tags.push_back(ShowFrame());
  return Movie(100, 100, static_cast<uint16_t>(frames), tags, false, static_cast<uint8_t>(version));
}

std::string TraceOf(SwfPlayer& player, TraceHost& host, int ticks) {
  host.lines.clear();
  for (int i = 0; i < ticks; ++i) player.Tick();
  return JoinLines(host.lines);
}

TEST(SwfLevelsTest, ALevelPlaysOverLevelZeroAndScriptsReachIt) {
  Folder f;
  // What the movie in level 1 says of itself, and what it reaches.
  f.Write("one.swf", LevelMovie("push \"x\", 1; setvariable\n"
                                "push \"_root\"; getvariable; trace\n"
                                "push \"_level0\"; getvariable; trace\n"
                                "push \"\", 11; getproperty; trace\n"
                                "push \"/\"; getvariable; trace\n"
                                "push \"_level0:who\"; getvariable; trace\n"
                                "push \"x\"; getvariable; trace"));
  struct Case {
    const char* name;
    const char* load;   // level 0's first frame
    const char* after;  // level 0's second frame, once level 1 is there
    const char* trace;  // of the tick that loads level 1 and the next
  };
  const char* kLevelSays = "_level1|_level0|_level1|_level1|zero|1|_level1.kid";
  const Case cases[] = {
      {"loadMovieNum", "geturl \"one.swf\" \"_level1\"", "push \"_level1.x\"; getvariable; trace", "|1"},
      {"loadMovie with a level as its target", "push \"one.swf\", \"_level1\"; geturl2 64",
       "push \"_level1/:x\"; getvariable; trace", "|1"},
      {"a clip path in the level", "geturl \"one.swf\" \"_level1\"",
       "push \"_level1/kid\"; getvariable; trace; push \"_level1.kid\", 11; getproperty; trace",
       "|_level1.kid|_level1/kid"},
      {"tellTarget", "geturl \"one.swf\" \"_level1\"",
       "settarget \"_level1\"; push \"x\"; getvariable; trace; push \"\", 11; getproperty; trace; settarget \"\"",
       "|1|_level1"},
      {"setTarget by value", "geturl \"one.swf\" \"_level1\"",
       "push \"_level1\"; settarget2; push \"y\", 2; setvariable; settarget \"\"; push \"_level1.y\"; getvariable; "
       "trace",
       "|2"},
      {"a level that is empty", "geturl \"one.swf\" \"_level1\"",
       "push \"_level2\"; getvariable; typeof; trace; push \"_level2.x\"; getvariable; trace", "|undefined|undefined"},
  };
  for (const Case& c : cases) {
    const std::string main = f.Write(
        "main.swf",
        Movie(100, 100, 3,
              {DefineSprite(10, 1, {ShowFrame()}),
               DoAction(ScriptAssembler::Assemble(std::string("push \"who\", \"zero\"; setvariable\n") + c.load)),
               PlaceWithEvents(
                   1, 10, Matrix{}, "kid",
                   {{kClipEventLoad, WithEnd(ScriptAssembler::Assemble("push \"this\"; getvariable; trace"))}}),
               ShowFrame(), ShowFrame(), DoAction(ScriptAssembler::Assemble(c.after)), ShowFrame()}));
    SwfPlayer player;
    TraceHost host;
    player.SetHost(&host);
    ASSERT_TRUE(player.LoadMovieFile(main)) << c.name;
    EXPECT_EQ(player.Level(1), nullptr) << c.name;
    // The level arrives after the frame's scripts, with its first frame.
    EXPECT_EQ(TraceOf(player, host, 2), kLevelSays + std::string(c.trace)) << c.name;
    ASSERT_NE(player.Level(1), nullptr) << c.name;
    EXPECT_EQ(player.TotalFrames(), 3) << c.name;
  }
}

TEST(SwfLevelsTest, LevelsPlayTheirOwnTimelinesFromTheTopLevelDown) {
  Folder f;
  // Each level's movie counts its frames as it plays; the user's movie
  // stops, the levels play on.
  auto level_movie = [](const std::string& name) {
    return Movie(100, 100, 2,
                 {DoAction(ScriptAssembler::Assemble("push \"" + name + " 1\"; trace")), ShowFrame(),
                  DoAction(ScriptAssembler::Assemble("push \"" + name + " 2\"; trace")), ShowFrame()});
  };
  f.Write("a.swf", level_movie("a"));
  f.Write("b.swf", level_movie("b"));
  const std::string main =
      f.Write("main.swf", Movie(100, 100, 2,
                                {DoAction(ScriptAssembler::Assemble("geturl \"a.swf\" \"_level3\"\n"
                                                                    "geturl \"b.swf\" \"_level7\"\n"
                                                                    "push \"main 1\"; trace; stop")),
                                 ShowFrame(), ShowFrame()}));
  SwfPlayer player;
  TraceHost host;
  player.SetHost(&host);
  ASSERT_TRUE(player.LoadMovieFile(main));
  EXPECT_EQ(JoinLines(host.lines), "main 1");
  EXPECT_EQ(TraceOf(player, host, 1), "b 1|a 1");
  EXPECT_EQ(TraceOf(player, host, 1), "b 2|a 2");
  EXPECT_EQ(TraceOf(player, host, 1), "b 1|a 1");
  EXPECT_EQ(player.CurrentFrame(), 0);
}

TEST(SwfLevelsTest, UnloadingALevelTakesItAwayAndLevelZeroTakesAll) {
  Folder f;
  f.Write("one.swf", Movie(100, 100, 1, {DoAction(ScriptAssembler::Assemble("push \"one\"; trace")), ShowFrame()}));
  struct Case {
    const char* name;
    const char* script;  // run on level 0's second frame
    bool level_stays;
    int level0_frames;
  };
  const Case cases[] = {
      {"unloadMovieNum", "geturl \"\" \"_level1\"", false, 4},
      {"unloadMovie of the level", "push \"\", \"_level1\"; geturl2 64", false, 4},
      {"unloading another level", "geturl \"\" \"_level2\"", true, 4},
      {"loading into level 0 replaces every level", "geturl \"one.swf\" \"_level0\"", false, 1},
      {"refused: an address", "geturl \"http://example.com/one.swf\" \"_level1\"", true, 4},
  };
  for (const Case& c : cases) {
    const std::string main =
        f.Write("main.swf", Movie(100, 100, 4,
                                  {DoAction(ScriptAssembler::Assemble("geturl \"one.swf\" \"_level1\"")), ShowFrame(),
                                   ShowFrame(), DoAction(ScriptAssembler::Assemble(c.script)), ShowFrame(),
                                   DoAction(ScriptAssembler::Assemble("stop")), ShowFrame()}));
    SwfPlayer player;
    ASSERT_TRUE(player.LoadMovieFile(main)) << c.name;
    player.Tick();
    ASSERT_NE(player.Level(1), nullptr) << c.name;
    player.Tick();
    player.Tick();
    EXPECT_EQ(player.Level(1) != nullptr, c.level_stays) << c.name;
    EXPECT_EQ(player.TotalFrames(), c.level0_frames) << c.name;
    EXPECT_EQ(player.GetVariable("_level1").IsObject(), c.level_stays) << c.name;
  }
}

TEST(SwfLevelsTest, EachLevelsUrlIsTheAddressOfItsFile) {
  Folder f;
  const std::string one = f.Write("one.swf", LevelMovie(""));
  const std::string main = f.Write("main.swf", LevelMovie("geturl \"one.swf\" \"_level1\""));
  SwfPlayer player;
  ASSERT_TRUE(player.LoadMovieFile(main));
  player.Tick();
  EXPECT_EQ(player.GetVariable("_url").ToString(), "file://" + main);
  EXPECT_EQ(player.GetVariable("_level0.kid._url").ToString(), "file://" + main);
  EXPECT_EQ(player.GetVariable("_level1._url").ToString(), "file://" + one);
  EXPECT_EQ(player.GetVariable("_level1.kid._url").ToString(), "file://" + one);
  // A movie given as bytes has the control's base.
  player.SetBase("http://example.com/m.swf");
  ASSERT_TRUE(player.LoadMovie(LevelMovie("")));
  EXPECT_EQ(player.GetVariable("_url").ToString(), "http://example.com/m.swf");
}

TEST(SwfLevelsTest, EachLevelsCodeRunsAsItsMoviesVersion) {
  Folder f;
  // Level 0 (version 5) hides "a" from movies before 7 and "b" from those
  // of version 6; movies of versions 6 and 7 in levels read them, print
  // what they miss as their version prints undefined, and compare their
  // Object with level 0's: a movie that tells the case of names apart has
  // built-ins of its own. Level 0's arrays still know its own Array after
  // the others ran.
  const std::string reader =
      "push \"x:\", \"_level0.o\"; getvariable; push \"a\"; getmember; add2; push \"/\"; add2\n"
      "push \"_level0.o\"; getvariable; push \"b\"; getmember; add2; trace\n"
      "push \"_level0.check\"; getvariable; push \"Object\"; getvariable; equals2; trace";
  const std::string own_array =
      "push \"array:\", 0; initarray; push \"constructor\"; getmember; push \"Array\"; getvariable; equals2; add2; "
      "trace";
  auto movie = [](const std::string& script, int version) {
    return Movie(100, 100, 1, {DoAction(ScriptAssembler::Assemble(script)), ShowFrame()}, false,
                 static_cast<uint8_t>(version));
  };
  f.Write("six.swf", movie(reader, 6));
  f.Write("seven.swf", movie(reader, 7));
  const std::string first_frame =
      "push \"o\", 0; initobject; setvariable\n"
      "push \"o\"; getvariable; push \"a\", \"A\"; setmember\n"
      "push \"o\"; getvariable; push \"b\", \"B\"; setmember\n"
      "push 1024, \"a\", \"o\"; getvariable; push 3, \"ASSetPropFlags\"; callfunction; pop\n"
      "push 256, \"b\", \"o\"; getvariable; push 3, \"ASSetPropFlags\"; callfunction; pop\n"
      "push \"check\", \"Object\"; getvariable; setvariable\n" +
      reader + "\ngeturl \"six.swf\" \"_level1\"; geturl \"seven.swf\" \"_level2\"";
  const std::string main = f.Write("main.swf", Movie(100, 100, 3,
                                                     {DoAction(ScriptAssembler::Assemble(first_frame)), ShowFrame(),
                                                      ShowFrame(), DoAction(ScriptAssembler::Assemble(own_array)),
                                                      ShowFrame()},
                                                     false, 5));
  SwfPlayer player;
  TraceHost host;
  player.SetHost(&host);
  ASSERT_TRUE(player.LoadMovieFile(main));
  EXPECT_EQ(JoinLines(host.lines), "x:/B|true");
  EXPECT_EQ(TraceOf(player, host, 1), "x:A/B|false|x:/|true");
  EXPECT_EQ(TraceOf(player, host, 1), "array:true");
}

TEST(SwfLevelsTest, ALevelIsDrawnOverLevelZero) {
  Folder f;
  // Level 0: a red box over the top left quarter of the stage; level 1: a
  // blue box as large, moved half its width to the right by its own script.
  f.Write("blue.swf", Movie(100, 100, 1,
                            {BoxShape(1, 0, 0, 255, 1000), PlaceAt(1, 1),
                             DoAction(ScriptAssembler::Assemble("push \"\", 0, 25; setproperty")), ShowFrame()}));
  const std::string main =
      f.Write("main.swf", Movie(100, 100, 1,
                                {BoxShape(1, 255, 0, 0, 1000), PlaceAt(1, 1),
                                 DoAction(ScriptAssembler::Assemble("geturl \"blue.swf\" \"_level1\"")), ShowFrame()}));
  SwfPlayer player;
  ASSERT_TRUE(player.LoadMovieFile(main));
  player.Tick();
  const QImage image = player.RenderImage(100, 100);
  EXPECT_EQ(image.pixelColor(10, 25), QColor(255, 0, 0)) << "level 0 left of level 1";
  EXPECT_EQ(image.pixelColor(35, 25), QColor(0, 0, 255)) << "level 1 over level 0";
  EXPECT_EQ(image.pixelColor(65, 25), QColor(0, 0, 255)) << "level 1 alone";
  EXPECT_EQ(image.pixelColor(80, 80), QColor(255, 255, 255)) << "neither";
  if (::testing::Test::HasFailure()) image.save((fs::temp_directory_path() / "swf_levels_drawing.png").c_str());
}

}  // namespace
}  // namespace morva::swfplay
