// Built-ins that build a text or copy a structure pay the frame's budget for
// what they produce and stop at the longest text a value may hold before
// building more: a movie cannot spend seconds or gigabytes inside one call.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "script_test_support.h"
#include "swfplay/script/object.h"
#include "swfplay/script/value.h"

namespace morva::swfplay {
namespace {

using namespace morva::swftest;

// Sets "s" to 1 MB of '<' (the longest text) by doubling it 20 times.
const char kLongText[] =
    "push \"s\", \"<\"; setvariable; push \"i\", 0; setvariable\n"
    "grow: push \"i\"; getvariable; push 20; less2; not; if grown\n"
    "push \"s\", \"s\"; getvariable; push \"s\"; getvariable; add2; setvariable\n"
    "push \"i\", \"i\"; getvariable; increment; setvariable; jump grow\n"
    "grown:\n";

// An element "e" of a new XML document with `count` attributes a0, a1, ...,
// each holding the 1 MB text "s".
std::string ElementWithAttributes(int count) {
  return "push \"x\", 0, \"XML\"; newobject; setvariable\n"
         "push \"e\", \"e\", 1, \"x\"; getvariable; push \"createElement\"; callmethod; setvariable\n"
         "push \"i\", 0; setvariable\n"
         "attr: push \"i\"; getvariable; push " +
         std::to_string(count) +
         "; less2; not; if attrs\n"
         "push \"e\"; getvariable; push \"attributes\"; getmember; push \"a\", \"i\"; getvariable; add2; "
         "push \"s\"; getvariable; setmember\n"
         "push \"i\", \"i\"; getvariable; increment; setvariable; jump attr\n"
         "attrs:\n";
}

// The steps the first frame of a movie running `script` took.
int64_t StepsOf(const std::string& script) {
  SwfPlayer player;
  SwfLimits limits;
  limits.max_actions_per_frame = 1 << 30;
  limits.max_script_ms = 1 << 30;
  player.SetLimits(limits);
  EXPECT_TRUE(player.LoadMovie(ScriptMovie(script)));
  return player.actions_run();
}

TEST(BuiltinBoundsTest, BuiltinsPayForTheTextTheyBuildOrGoThrough) {
  struct Case {
    const char* name;
    std::string setup;  // after kLongText
    std::string call;   // leaves one value, which is dropped
  };
  const Case cases[] = {
      {"XML toString", ElementWithAttributes(1), "push 0, \"e\"; getvariable; push \"toString\"; callmethod"},
      {"escape", "", "push \"s\"; getvariable; push 1, \"escape\"; callfunction"},
      {"unescape", "", "push \"s\"; getvariable; push 1, \"unescape\"; callfunction"},
      {"Array join", "",
       "push 0, \"s\"; getvariable; push \"s\"; getvariable; push 2; initarray; push \"join\"; callmethod"},
      {"Array sort compares texts", "",
       "push 0, \"s\"; getvariable; push \"s\"; getvariable; push 2; initarray; push \"sort\"; callmethod"},
      {"String concat", "", "push \"s\"; getvariable; push 1, \"s\"; getvariable; push \"concat\"; callmethod"},
      {"String toUpperCase", "", "push 0, \"s\"; getvariable; push \"toUpperCase\"; callmethod"},
      {"String split", "", "push \",\", 1, \"s\"; getvariable; push \"split\"; callmethod"},
      {"String indexOf", "", "push \"x\", 1, \"s\"; getvariable; push \"indexOf\"; callmethod"},
      {"XML parse", "", "push \"s\"; getvariable; push 1, \"XML\"; newobject"},
  };
  const int64_t setup_steps = StepsOf(kLongText);
  for (const Case& c : cases) {
    const int64_t without = StepsOf(kLongText + c.setup);
    const int64_t with = StepsOf(kLongText + c.setup + c.call + "; pop");
    // 1 MB is 4096 steps at 256 bytes a step; the call and the setup's
    // own actions are a few dozen.
    EXPECT_GE(with - without, 4096) << c.name << " (setup " << without - setup_steps << " steps)";
  }
  // Copying a 1M-element array: one step for 64 elements.
  const std::string big_array = "push \"a\", 1e9, 1, \"Array\"; newobject; setvariable\n";
  for (const char* method : {"concat", "slice", "reverse"}) {
    const int64_t without = StepsOf(big_array);
    const int64_t with = StepsOf(big_array + "push 0, \"a\"; getvariable; push \"" + method + "\"; callmethod; pop");
    EXPECT_GE(with - without, static_cast<int64_t>(script::kMaxArrayLength / 64)) << method;
  }
}

TEST(BuiltinBoundsTest, ALoopOverTextBuiltinsEndsWithItsFramesSteps) {
  // Each round escapes 1 MB; the clock is taken out, so only the steps the
  // built-in pays can end the loop within the frame.
  const std::string script = std::string(kLongText) +
                             "push \"n\", 0; setvariable\n"
                             "loop: push \"n\"; getvariable; push 1000; less2; not; if done\n"
                             "push \"s\"; getvariable; push 1, \"escape\"; callfunction; pop\n"
                             "push \"n\", \"n\"; getvariable; increment; setvariable; jump loop\n"
                             "done: push \"done\"; trace";
  SwfPlayer player;
  TraceHost host;
  player.SetHost(&host);
  SwfLimits limits;
  limits.max_script_ms = 1 << 30;
  player.SetLimits(limits);
  testing::internal::CaptureStderr();
  ASSERT_TRUE(player.LoadMovie(ScriptMovie(script)));
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_EQ(JoinLines(host.lines), "");
  EXPECT_NE(log.find("script stopped: a script ran longer than a frame allows"), std::string::npos) << log;
  // 200,000 steps pay for about 48 rounds of 4,096.
  const double rounds = player.GetVariable("n").ToNumber();
  EXPECT_GE(rounds, 40);
  EXPECT_LE(rounds, 50);
}

// One element with 200 attributes, each 1 MB of '<', printed every other
// frame: the text is cut at 1 MB before the rest is built, so each frame
// takes a small part of a second of processor time.
TEST(BuiltinBoundsTest, AnElementWithManyLongAttributesPrintsWithinAFrame) {
  const std::string script = "push \"e\"; getvariable; push undefined; equals2; not; if made\n" +
                             std::string(kLongText) + ElementWithAttributes(200) +
                             "made: push 0, \"e\"; getvariable; push \"toString\"; callmethod; "
                             "push \"length\"; getmember; trace";
  SwfPlayer player;
  TraceHost host;
  player.SetHost(&host);
  player.SetLoop(true);
  ASSERT_TRUE(player.LoadMovie(ScriptMovie(script, 5, {}, 2)));
  player.Play();
  double slowest_ms = 0;
  for (int frame = 0; frame < 6; ++frame) {
    const double start = SwfScriptBudget::ClockMs();
    player.Tick();
    slowest_ms = std::max(slowest_ms, SwfScriptBudget::ClockMs() - start);
  }
  ASSERT_EQ(host.lines.size(), 4u);
  for (const std::string& line : host.lines) EXPECT_EQ(line, std::to_string(script::kMaxStringBytes));
  // Measured 30 ms here; the frame's script budget (500 ms of the same
  // clock) ends a slower frame, as in the sanitizer build: 4x margin over it.
  EXPECT_LT(slowest_ms, 2000);
}

}  // namespace
}  // namespace morva::swfplay
