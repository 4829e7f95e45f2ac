// Movies that spread their growth over many frames: one heap limit holds
// across frames, texts count by their bytes wherever they are kept (objects,
// XML nodes, timers), dropped texts are freed within a frame or two, and a
// heap kept full does not make the collector run every frame.

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <string>

#include "heap_bound_movies.h"
#include "script_test_support.h"
#include "swfplay/script/machine.h"
#include "swfplay/script/object.h"

namespace morva::swfplay {
namespace {

using namespace morva::swftest;

constexpr size_t kLimit = script::MachineLimits().max_heap_cells;
// A measure finds the heap past the limit at most a sixteenth of the limit
// and one text after it passed.
constexpr size_t kMostPastLimit = kLimit + kLimit / 16 + (script::kMaxStringBytes / script::kCellBytes) + 1024;

struct Played {
  std::string log;
  std::vector<std::string> trace;
  size_t most_cells = 0;  // the largest heap after a frame
  size_t last_cells = 0;
  size_t collections = 0;
};

// Plays `frames` frames (the first included) as a player does; the
// frame's clock does not cut scripts short, so the heap alone is tried.
Played Play(const HeapMovie& movie, int frames) {
  SwfPlayer player;
  TraceHost host;
  player.SetHost(&host);
  SwfLimits limits;
  limits.max_script_ms = INT_MAX;
  player.SetLimits(limits);
  Played out;
  testing::internal::CaptureStderr();
  EXPECT_TRUE(player.LoadMovie(HeapMovieFile(movie)));
  out.most_cells = player.script_heap_cells();
  for (int frame = 1; frame < frames; ++frame) {
    player.Tick();
    out.most_cells = std::max(out.most_cells, player.script_heap_cells());
  }
  out.log = testing::internal::GetCapturedStderr();
  out.trace = host.lines;
  out.last_cells = player.script_heap_cells();
  out.collections = player.script_collections();
  return out;
}

bool Logged(const Played& p, const std::string& line) { return p.log.find(line) != std::string::npos; }

struct LimitCase {
  HeapMovie movie;
  int frames;
};

// Each keeps more than the limit allows within the frames played, a little
// more every frame: the limit stops its scripts with the log line, the heap
// the engine reports stays at the limit and the movie goes on.
TEST(HeapBoundsTest, GrowthSpreadOverFramesStopsAtTheHeapLimit) {
  const LimitCase cases[] = {
      {ObjectListMovie(), 40},
      {XmlChainMovie(), 40},
      {TimerTextsMovie(), 24},
      {DroppedTextArraysMovie(200), 12},
  };
  for (const LimitCase& c : cases) {
    SCOPED_TRACE(c.movie.name);
    const Played p = Play(c.movie, c.frames);
    EXPECT_TRUE(Logged(p, "swfplay: script stopped: too many objects; the movie goes on")) << p.log;
    EXPECT_LE(p.most_cells, kMostPastLimit);
    // What the movie keeps is counted: the heap it reports is near the limit.
    EXPECT_GE(p.last_cells, kLimit / 2);
  }
}

// Every frame makes an array of 40 fresh texts of almost 1 MB and drops the
// one before: nothing is kept beyond the array of the frame, so the heap
// stays at about two arrays and no script is stopped.
TEST(HeapBoundsTest, DroppedTextsAreFreedWithinAFrameOrTwo) {
  const Played p = Play(DroppedTextArraysMovie(), 24);
  EXPECT_FALSE(Logged(p, "script stopped")) << p.log;
  ASSERT_EQ(p.trace.size(), 24u);
  for (const std::string& line : p.trace) EXPECT_EQ(line, "40");
  constexpr size_t kArrayCells = 40 * (size_t{1} << 20) / script::kCellBytes;
  EXPECT_LE(p.most_cells, 2 * kArrayCells + 65536);
}

// Once the movie keeps the heap full, each frame stops at its first new
// object; the collector runs only every few such frames, not every one.
TEST(HeapBoundsTest, AFullHeapIsNotCollectedEveryFrame) {
  const Played reach = Play(ObjectListMovie(), 30);
  ASSERT_TRUE(Logged(reach, "too many objects"));
  const Played p = Play(ObjectListMovie(), 90);
  // The 60 frames played full cost a collection every eighth frame at most.
  EXPECT_LE(p.collections - reach.collections, 60u / 8 + 2);
  EXPECT_LE(p.most_cells, kMostPastLimit);
}

}  // namespace
}  // namespace morva::swfplay
