/*
 * Checks the player's visible state: frame position, playing or stopped, looping, background
 * colour, quality and the outcome of loading. Most tests load a ten-frame movie of one flat
 * colour, drive it with navigation calls and Tick, and then read the getters or a rendered pixel.
 * Tick advances only while the player is playing, and navigation stops it, so Play has to come
 * again before a Tick that should move. The file loading checks use the temporary directory and a
 * POSIX FIFO.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <set>
#include <fstream>

#include "golden.h"
#include "swf_fixtures.h"
#include "swfplay/swf_player.h"

namespace morva::swfplay {
namespace {

using namespace morva::swftest;

// Builds ten frames that differ in nothing but their number. The rate is 8.8 fixed point, so the
// default 0x0C00 means 12 frames a second.
std::vector<uint8_t> TenFrames(uint16_t rate = 0x0C00) {
  std::vector<std::vector<uint8_t>> tags{Background(0x12, 0x34, 0x56)};
  for (int i = 0; i < 10; ++i) tags.push_back(ShowFrame());
  return Movie(10, 10, 10, tags, false, 5, rate);
}

// With no movie loaded, each control call must be harmless and a picture must still come out,
// plain white. The mask drops the alpha byte that QImage::pixel returns above the colour.
TEST(SwfStateTest, EmptyPlayer) {
  SwfPlayer player;
  EXPECT_EQ(player.ReadyState(), 4);
  EXPECT_EQ(player.TotalFrames(), 0);
  EXPECT_EQ(player.CurrentFrame(), 0);
  EXPECT_FALSE(player.IsPlaying());
  player.Play();
  player.Tick();
  player.GotoFrame(3);
  player.Back();
  player.SetMouse(1, 1, true);
  EXPECT_EQ(player.RenderImage(4, 4).pixel(0, 0) & 0xFFFFFF, 0xFFFFFFu);
}

TEST(SwfStateTest, FrameNumbersAreZeroBasedAndNavigationStops) {
  SwfPlayer player;
  ASSERT_TRUE(player.LoadMovie(TenFrames()));
  EXPECT_EQ(player.TotalFrames(), 10);
  EXPECT_EQ(player.CurrentFrame(), 0);
  EXPECT_TRUE(player.IsPlaying());  // playing from the start, as the control is set up
  // Even a step that cannot move ends playback, as the IsPlaying check below shows.
  player.Back();  // at the first frame: stays
  EXPECT_EQ(player.CurrentFrame(), 0);
  EXPECT_FALSE(player.IsPlaying());
  player.Forward();
  EXPECT_EQ(player.CurrentFrame(), 1);
  player.GotoFrame(9);
  EXPECT_EQ(player.CurrentFrame(), 9);
  player.Forward();  // at the last frame: stays
  EXPECT_EQ(player.CurrentFrame(), 9);
  player.GotoFrame(50);  // beyond the end: the last frame
  EXPECT_EQ(player.CurrentFrame(), 9);
  player.Rewind();
  EXPECT_EQ(player.CurrentFrame(), 0);
  EXPECT_FALSE(player.IsPlaying());
  // Rewind left the player stopped, so without this call the Tick would not move it.
  player.Play();
  player.Tick();
  EXPECT_EQ(player.CurrentFrame(), 1);
  player.Stop();
  player.Tick();
  EXPECT_EQ(player.CurrentFrame(), 1);
}

TEST(SwfStateTest, LoopDecidesWhatHappensAfterTheLastFrame) {
  for (bool loop : {true, false}) {
    SwfPlayer player;
    ASSERT_TRUE(player.LoadMovie(TenFrames()));
    player.SetLoop(loop);
    player.GotoFrame(8);
    // GotoFrame stopped the player. From frame 8 the first Tick reaches 9, the last frame, and the
    // second either wraps to 0 or stays on 9 and ends playback.
    player.Play();
    player.Tick();
    player.Tick();
    EXPECT_EQ(player.CurrentFrame(), loop ? 0 : 9);
    EXPECT_EQ(player.IsPlaying(), loop);
  }
}

TEST(SwfStateTest, BackgroundRateQualityAndBase) {
  SwfPlayer player;
  ASSERT_TRUE(player.LoadMovie(TenFrames(0x1DF8)));
  EXPECT_EQ(player.BackgroundColor(), 0x123456);
  EXPECT_EQ(Pixel(player.RenderImage(4, 4), 1, 1), 0x123456u);
  player.SetBackgroundColor(0xABCDEF);
  EXPECT_EQ(Pixel(player.RenderImage(4, 4), 1, 1), 0xABCDEFu);
  // A negative value withdraws the override, and the movie's own colour applies again.
  player.SetBackgroundColor(-1);
  EXPECT_EQ(player.BackgroundColor(), 0x123456);
  // 0x1DF8 is 29 + 248/256 = 29.96875 frames a second, about 33.368 ms a frame against 33.367 ms
  // for 29.97, well inside the tolerance.
  EXPECT_NEAR(player.FrameIntervalMs(), 1000.0 / 29.97, 0.01);
  EXPECT_EQ(player.quality(), SwfQuality::kHigh);
  EXPECT_EQ(player.scale_mode(), SwfScaleMode::kShowAll);
  EXPECT_TRUE(player.loop());
  player.SetBase("http://example.com/");
  EXPECT_EQ(player.Base(), "http://example.com/");
}

TEST(SwfStateTest, TheFirstBackgroundColourStays) {
  // Later colours, on the first frame or on later ones, and those of
  // sprites change nothing.
  std::vector<std::vector<uint8_t>> tags{Background(255, 0, 0),
                                         Background(0, 0, 255),
                                         DefineSprite(1, 1, {Background(0, 0, 0), ShowFrame()}),
                                         PlaceObject2(Place{1, false, 1, Matrix{}, std::nullopt, std::nullopt}),
                                         ShowFrame(),
                                         Background(0, 255, 0),
                                         ShowFrame()};
  SwfPlayer player;
  ASSERT_TRUE(player.LoadMovie(Movie(10, 10, 2, tags)));
  // Moves to the second frame so that its green background tag has been passed before the colour
  // is read.
  player.Tick();
  EXPECT_EQ(player.BackgroundColor(), 0xFF0000);
  EXPECT_EQ(Pixel(player.RenderImage(4, 4), 1, 1), 0xFF0000u);
}

TEST(SwfStateTest, LowQualityDrawsWithoutSmoothing) {
  for (SwfQuality q : {SwfQuality::kLow, SwfQuality::kHigh}) {
    SwfPlayer player;
    ASSERT_TRUE(player.LoadMovie(ShapeMovie()));
    player.SetQuality(q);
    const QImage img = player.RenderImage(200, 150);
    // Around the round shape: only its colour and white without smoothing.
    std::set<uint32_t> colours;
    for (int y = 88; y < 127; ++y) {
      for (int x = 28; x < 72; ++x) colours.insert(Pixel(img, x, y));
    }
    if (q == SwfQuality::kLow) {
      // The set must match exactly, so the box has to contain both the shape and its surroundings,
      // and one blended edge pixel would fail the test.
      EXPECT_EQ(colours, (std::set<uint32_t>{0xFF8000, 0xFFFFFF}));
    } else {
      // Smoothing mixes the two colours along the edge, which adds further values.
      EXPECT_GT(colours.size(), 2u);
    }
  }
}

TEST(SwfStateTest, DamagedFileLeavesAnEmptyPlayerWithTheMessage) {
  SwfPlayer player;
  // A good movie goes in first, so that zero frames after the failed load proves the old movie was
  // dropped and not kept.
  ASSERT_TRUE(player.LoadMovie(TenFrames()));
  auto bad = TenFrames();
  bad.resize(bad.size() / 2);
  bad.push_back(0x7F);  // a long tag header cut after its first byte
  bad.push_back(0x00);
  EXPECT_FALSE(player.LoadMovie(bad));
  EXPECT_EQ(player.error(), kMsgUnexpectedFormat);
  EXPECT_EQ(player.TotalFrames(), 0);
  EXPECT_FALSE(player.LoadMovieFile("/nonexistent/movie.swf"));

  const auto path = std::filesystem::temp_directory_path() / "swfplay_state.swf";
  const auto good = TenFrames();
  // The stream is a temporary, destroyed at the end of this statement, so the file is flushed and
  // closed before the player opens it. Binary mode keeps the bytes unchanged.
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(good.data()), good.size());
  // Succeeds on the same player after two failed loads, so a failure does not leave it unusable.
  EXPECT_TRUE(player.LoadMovieFile(path.string()));
  EXPECT_EQ(player.TotalFrames(), 10);
  std::filesystem::remove(path);

  // A FIFO is refused at once rather than waited on for a writer.
  const auto fifo = std::filesystem::temp_directory_path() / "swfplay_state.fifo";
  // mkfifo fails if the name already exists, so a FIFO left by an interrupted run has to go first.
  std::filesystem::remove(fifo);
  // Fatal on failure, because the refusal below would otherwise be that of a missing path and say
  // nothing about FIFOs.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_FALSE(player.LoadMovieFile(fifo.string()));
  EXPECT_EQ(player.error(), kMsgUnexpectedFormat);
  std::filesystem::remove(fifo);
}

}  // namespace
}  // namespace morva::swfplay
