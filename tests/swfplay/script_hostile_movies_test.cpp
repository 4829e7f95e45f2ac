// Movies written to take the player down: whatever their scripts do, the
// player's memory and each frame's time stay bounded.

#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "script_test_support.h"
#include "support/cpu_clock.h"
#include "swfplay/script/object.h"

namespace morva::swfplay {
namespace {

using namespace morva::swftest;
// Times here are the playing thread's processor time, the clock the frame's
// script budget counts: a machine busy with other programs stretches the
// wall clock, not this.
using morva_test::ThreadCpuTimer;

// Every frame makes an array of the largest length and drops it; the
// timeline loops over two frames.
std::vector<uint8_t> DroppedArraysMovie() { return ScriptMovie("push 1e9, 1, \"Array\"; newobject; pop", 5, {}, 2); }

// An empty sprite "s" on the stage and `script` in the first of two frames.
std::vector<uint8_t> SpriteMovie(const std::string& script) {
  Place place;
  place.id = 1;
  place.name = "s";
  return ScriptMovie(script, 5, {DefineSprite(1, 1, {ShowFrame()}), PlaceObject2(place)}, 2);
}

// Duplicates "s" as PREFIX0, PREFIX1, ... at script depths FROM, FROM + 1,
// ... while the counter stays below `count` (no bound when `count` is empty).
std::string DuplicateLoop(const std::string& prefix, int from, const std::string& count) {
  const std::string depth = std::to_string(16384 + from);
  std::string s = "push \"i\", 0; setvariable\ntop:\n";
  if (!count.empty()) s += "push \"i\"; getvariable; push " + count + "; less2; not; if done\n";
  s += "push \"s\", \"" + prefix + "\", \"i\"; getvariable; stringadd; push \"i\"; getvariable; push " + depth +
       "; add2; clonesprite\n"
       "push \"i\", \"i\"; getvariable; increment; setvariable; jump top\ndone:\n";
  return s;
}

TEST(HostileMoviesTest, DroppedLargeArraysAreCollected) {
  SwfPlayer player;
  ASSERT_TRUE(player.LoadMovie(DroppedArraysMovie()));
  size_t most = player.script_heap_cells();
  for (int frame = 0; frame < 24; ++frame) {
    player.Tick();
    most = std::max(most, player.script_heap_cells());
  }
  // Only the array of the frame running may wait for the collector.
  EXPECT_LT(most, 2 * script::kMaxArrayLength);
}

TEST(HostileMoviesTest, CopiesOfALargeArrayStopAtTheHeapLimit) {
  // 200 copies of a 65,536-element array would hold three times the heap's
  // limit of 4M cells before any copy could be freed.
  const std::string copies =
      "push \"a\", 65536, 1, \"Array\"; newobject; setvariable; push \"i\", 0; setvariable\n"
      "top: push \"i\"; getvariable; push 200; less2; not; if done\n"
      "push \"b\", 0, \"a\"; getvariable; push \"concat\"; callmethod; setvariable\n"
      "push \"i\", \"i\"; getvariable; increment; setvariable; jump top\n"
      "done: push \"done\"; trace";
  SwfPlayer player;
  TraceHost host;
  player.SetHost(&host);
  SwfLimits limits;
  limits.max_script_ms = INT_MAX;  // the heap, not the clock, is tried here
  player.SetLimits(limits);
  testing::internal::CaptureStderr();
  ASSERT_TRUE(player.LoadMovie(ScriptMovie(copies)));
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_EQ(JoinLines(host.lines), "");
  EXPECT_NE(log.find("script stopped: too many objects"), std::string::npos) << log;
  // Stopped within a sixteenth of the limit past it.
  const double made = player.GetVariable("i").ToNumber();
  EXPECT_GE(made, 50);
  EXPECT_LE(made, (4 << 20) / 65536 * 17 / 16 + 2);
}

TEST(HostileMoviesTest, TabStopsCountOnTheHeap) {
  // Each time the first frame runs it keeps a format with 60,000 tab stops
  // read from an object that only claims that length.
  const std::string script =
      "push \"o\"; getvariable; push undefined; equals2; not; if made\n"
      "push \"o\", 0, \"Object\"; newobject; setvariable\n"
      "push \"o\"; getvariable; push \"length\", 60000; setmember\n"
      "push \"keep\", 0; initarray; setvariable\n"
      "made: push \"f\", 0, \"TextFormat\"; newobject; setvariable\n"
      "push \"f\"; getvariable; push \"tabStops\", \"o\"; getvariable; setmember\n"
      "push \"f\"; getvariable; push 1, \"keep\"; getvariable; push \"push\"; callmethod; pop";
  SwfPlayer player;
  ASSERT_TRUE(player.LoadMovie(ScriptMovie(script, 5, {}, 2)));
  for (int frame = 0; frame < 8; ++frame) player.Tick();
  const double kept = player.GetVariable("keep.length").ToNumber();
  ASSERT_GE(kept, 4);
  EXPECT_GE(player.script_heap_cells(), kept * 60000 * sizeof(int32_t) / script::kCellBytes);
}

TEST(HostileMoviesTest, AFrameOfScriptsEndsWithinItsTime) {
  // Steps alone would let this loop spin for many seconds.
  SwfPlayer player;
  TraceHost host;
  player.SetHost(&host);
  SwfLimits limits;
  limits.max_actions_per_frame = 1 << 30;
  player.SetLimits(limits);
  testing::internal::CaptureStderr();
  const ThreadCpuTimer cpu;
  ASSERT_TRUE(player.LoadMovie(ScriptMovie("push \"before\"; trace; top: jump top; push \"after\"; trace")));
  const double ms = cpu.ElapsedMs();
  const std::string log = testing::internal::GetCapturedStderr();
  // The budget is 500 ms of the same clock; the rest is loading the movie.
  // Measured 501 ms here; 4x margin.
  EXPECT_LT(ms, 2000);
  EXPECT_EQ(JoinLines(host.lines), "before");
  EXPECT_NE(log.find("script stopped: a script ran longer than a frame allows; the movie goes on"), std::string::npos)
      << log;
}

// An XML tree may hold itself (a node put below itself): printing it,
// copying it deeply and looking up its namespaces stop at a depth.
TEST(HostileMoviesTest, AnXmlTreeThatHoldsItselfIsWalkedBoundedly) {
  const std::string script =
      "push \"x\", \"<r><a/><b/></r>\", 1, \"XML\"; newobject; setvariable\n"
      "push \"r\", \"x\"; getvariable; push \"firstChild\"; getmember; setvariable\n"
      "push \"i\", 0; setvariable\n"
      "top: push \"i\"; getvariable; push 100; less2; not; if done\n"
      "push \"t\", 1, 1, \"x\"; getvariable; push \"createTextNode\"; callmethod; push 1, \"r\"; getvariable; "
      "push \"appendChild\"; callmethod; pop\n"
      "push \"i\", \"i\"; getvariable; increment; setvariable; jump top\n"
      "done: push \"r\"; getvariable; push 1, \"r\"; getvariable; push \"firstChild\"; getmember; "
      "push \"appendChild\"; callmethod; pop\n"
      "push 0, \"r\"; getvariable; push \"toString\"; callmethod; push \"length\"; getmember; push 10000; greater; "
      "trace\n"
      "push true, 1, \"r\"; getvariable; push \"cloneNode\"; callmethod; typeof; trace\n"
      "push \"z\", 1, \"r\"; getvariable; push \"firstChild\"; getmember; push \"firstChild\"; getmember; "
      "push \"getNamespaceForPrefix\"; callmethod; trace";
  SwfPlayer player;
  TraceHost host;
  player.SetHost(&host);
  // The depth, not the frame's clock, is tried here: a build with checks
  // runs slowly enough for the clock to stop the script first.
  SwfLimits limits;
  limits.max_script_ms = INT_MAX;
  player.SetLimits(limits);
  const ThreadCpuTimer cpu;
  ASSERT_TRUE(player.LoadMovie(ScriptMovie(script)));
  // Measured 121 ms here and 717 ms in the sanitizer build; over 4x margin.
  EXPECT_LT(cpu.ElapsedMs(), 1500 * morva_test::kSlowdown);
  EXPECT_EQ(JoinLines(host.lines), "true|object|null");
}

// The processor time of a frame that duplicates "s" 1,000 times next to `children`
// clips the first frame made.
double DuplicateFrameMs(int children) {
  SwfPlayer player;
  SwfLimits limits;
  limits.max_actions_per_frame = 1 << 30;
  limits.max_script_ms = INT_MAX;
  player.SetLimits(limits);
  Place place;
  place.id = 1;
  place.name = "s";
  const std::vector<uint8_t> movie =
      Movie(100, 100, 2,
            {DefineSprite(1, 1, {ShowFrame()}), PlaceObject2(place),
             DoAction(ScriptAssembler::Assemble(DuplicateLoop("c", 1, std::to_string(children)))), ShowFrame(),
             DoAction(ScriptAssembler::Assemble(DuplicateLoop("d", 30000, "1000"))), ShowFrame()});
  EXPECT_TRUE(player.LoadMovie(movie));
  const ThreadCpuTimer cpu;
  player.Tick();
  const double ms = cpu.ElapsedMs();
  EXPECT_EQ(player.GetVariable("i").ToString(), "1000");
  return ms;
}

TEST(HostileMoviesTest, ADuplicateCostsTheSameAmongManyClips) {
  const double few = DuplicateFrameMs(10);
  const double many = DuplicateFrameMs(18000);
  EXPECT_LT(many, 5 * few + 50) << "10 clips: " << few << " ms, 18000 clips: " << many << " ms";
}

TEST(HostileMoviesTest, AnEndlessDuplicateLoopKeepsEachFrameShort) {
  SwfPlayer player;
  testing::internal::CaptureStderr();
  ASSERT_TRUE(player.LoadMovie(SpriteMovie(DuplicateLoop("s", 0, ""))));
  double slowest = 0;
  for (int frame = 0; frame < 4; ++frame) {
    const ThreadCpuTimer cpu;
    player.Tick();
    slowest = std::max(slowest, cpu.ElapsedMs());
  }
  testing::internal::GetCapturedStderr();
  // Measured 52 ms here, and 523 ms in the sanitizer build, where the
  // frame's script budget (500 ms of the same clock) ends it; 4x margin.
  EXPECT_LT(slowest, 2000);
}

TEST(HostileMoviesTest, ChildrenAreFoundByTheirNameAsTheListChanges) {
  // "s" is at script depth -16383; copies go above it. Each row's script
  // runs after three copies: a0 at 1, a1 at 2, a2 at 3.
  const std::string setup = DuplicateLoop("a", 1, "3");
  const std::vector<ScriptCase> cases = {
      {"found, any case", "push \"A1\"; getvariable; push \"_name\"; getmember; trace", "a1"},
      {"renamed",
       "push \"a1\"; getvariable; push \"_name\", \"b\"; setmember\n"
       "push \"a1\"; getvariable; typeof; trace; push \"b\"; getvariable; push \"_x\"; getmember; trace",
       "undefined|0"},
      {"removed", "push \"a1\"; removesprite; push \"a1\"; getvariable; typeof; trace", "undefined"},
      {"the lowest depth of a shared name",
       "push \"a2\"; getvariable; push \"_name\", \"a0\"; setmember; push \"a0\"; getvariable; push \"_x\", 5; "
       "setmember\n"
       "push \"a2\"; getvariable; typeof; trace; push \"a0\"; removesprite; push \"a0\"; getvariable; push \"_x\"; "
       "getmember; trace",
       "undefined|0"},
      {"after swapping depths",
       "push \"a2\"; getvariable; push \"_name\", \"a0\"; setmember; push \"a0\"; getvariable; push \"_x\", 5; "
       "setmember\n"
       "push 5, 1, \"a0\"; getvariable; push \"swapDepths\"; callmethod; pop\n"
       "push \"a0\"; getvariable; push \"_x\"; getmember; trace",
       "0"},
      {"a copy replacing a clip at its depth",
       "push \"s\", \"z\", 16385; clonesprite; push \"a0\"; getvariable; typeof; trace; push \"z\"; getvariable; "
       "typeof; trace",
       "undefined|movieclip"},
  };
  for (const ScriptCase& c : cases) {
    SwfPlayer player;
    TraceHost host;
    player.SetHost(&host);
    ASSERT_TRUE(player.LoadMovie(SpriteMovie(setup + c.script)));
    EXPECT_EQ(JoinLines(host.lines), c.expect) << c.name;
  }
}

}  // namespace
}  // namespace morva::swfplay
