// One memory account for all the movies a player plays: their bytes and
// pictures are charged before they are taken, a load past the cap is
// refused and says so, and the movies playing go on.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "script_test_support.h"
#include "swf_movie_folder.h"
#include "swfplay/swf_memory_account.h"
#include "swfplay/swf_movie.h"

namespace morva::swfplay {
namespace {

using namespace morva::swftest;

// DefineBitsLossless of a `side` x `side` picture of one colour: a few
// hundred bytes in the file, side * side * 4 once decoded.
std::vector<uint8_t> LosslessPicture(uint16_t id, uint16_t side) {
  std::vector<uint8_t> pixels(size_t{side} * side * 4, 0x80);
  BitWriter w;
  w.U16(id);
  w.U8(5);
  w.U16(side);
  w.U16(side);
  w.Bytes(Zlib(pixels));
  return Tag(20, w.bytes(), true);
}

// A movie of one picture and a first frame running `script`.
std::vector<uint8_t> PictureMovie(uint16_t side, const std::string& script = "") {
  std::vector<std::vector<uint8_t>> tags{LosslessPicture(1, side)};
  if (!script.empty()) tags.push_back(DoAction(ScriptAssembler::Assemble(script)));
  tags.push_back(ShowFrame());
  return Movie(100, 100, 1, tags);
}

TEST(SwfMemoryAccountTest, MoviesOfOneAccountShareItsCap) {
  const std::vector<uint8_t> jpeg_movie = Movie(
      100, 100, 1, {DefineBitsJpeg(1, EncodeJpeg(256, 256, std::vector<uint8_t>(256 * 256 * 3, 90))), ShowFrame()});
  struct Case {
    const char* name;
    std::vector<uint8_t> movie;
  };
  // Each picture decodes to 256 KB: two fit in 700 KB (with what the JPEG
  // decoder holds while it runs), three do not.
  const Case cases[] = {{"lossless pictures", PictureMovie(256)}, {"JPEG pictures", jpeg_movie}};
  for (const Case& c : cases) {
    auto account = std::make_shared<SwfMemoryAccount>(700u << 10);
    auto first = SwfMovie::Load(c.movie, {}, account);
    auto second = SwfMovie::Load(c.movie, {}, account);
    // Refused before the picture is decoded: nothing of it stays charged.
    const size_t before = account->used();
    EXPECT_THROW(SwfMovie::Load(c.movie, {}, account), SwfMemoryOverError) << c.name;
    EXPECT_EQ(account->used(), before) << c.name;
    EXPECT_LE(account->used(), account->cap()) << c.name;
    // A movie let go gives its room back.
    first.reset();
    EXPECT_NO_THROW(first = SwfMovie::Load(c.movie, {}, account)) << c.name;
    first.reset();
    second.reset();
    EXPECT_EQ(account->used(), 0u) << c.name;
  }
}

TEST(SwfMemoryAccountTest, APicturePastTheCapRefusesItsMovieSayingWhy) {
  // A picture whose size passes the player's cap is refused before any of
  // it is allocated, with the memory message; the player stays whole.
  struct Case {
    const char* name;
    std::vector<uint8_t> movie;
  };
  const Case cases[] = {
      {"lossless", PictureMovie(2048)},
      {"JPEG",
       Movie(100, 100, 1,
             {DefineBitsJpeg(1, EncodeJpeg(2048, 1024, std::vector<uint8_t>(2048 * 1024 * 3, 30))), ShowFrame()})},
  };
  for (const Case& c : cases) {
    SwfPlayer player;
    player.SetMemoryCap(4u << 20);  // the picture takes 16 or 8 MB
    EXPECT_FALSE(player.LoadMovie(c.movie)) << c.name;
    EXPECT_EQ(player.error(), kMsgMovieNeedsMoreMemory) << c.name;
    EXPECT_EQ(player.memory_account().used(), 0u) << c.name;
    // The same movie under the player's own cap plays.
    SwfPlayer roomy;
    EXPECT_TRUE(roomy.LoadMovie(c.movie)) << c.name;
  }
}

TEST(SwfMemoryAccountTest, LevelsAndClipsLoadedPastTheCapAreRefusedAndThePlayingGoOn) {
  MovieFolder f;
  // Each child holds a 256 x 256 picture (256 KB decoded).
  const std::vector<uint8_t> child = PictureMovie(256, "push \"child\"; trace");
  f.Write("pic.swf", child);
  std::string loads = "geturl \"pic.swf\" \"holder\"\n";
  for (int level = 1; level <= 8; ++level) loads += "geturl \"pic.swf\" \"_level" + std::to_string(level) + "\"\n";
  Place holder;
  holder.id = 10;
  holder.name = "holder";
  holder.depth = 1;
  const std::vector<uint8_t> root = Movie(
      100, 100, 3,
      {DefineSprite(10, 1, {ShowFrame()}), PlaceObject2(holder), DoAction(ScriptAssembler::Assemble(loads)),
       ShowFrame(), ShowFrame(), DoAction(ScriptAssembler::Assemble("push \"root goes on\"; trace")), ShowFrame()});
  const std::string main = f.Write("main.swf", root);
  // Room for the root and three children.
  const size_t child_bytes = child.size() + 256 * 256 * 4;
  const size_t cap = root.size() + 3 * child_bytes + child_bytes / 2;

  SwfPlayer player;
  TraceHost host;
  player.SetHost(&host);
  player.SetMemoryCap(cap);
  ASSERT_TRUE(player.LoadMovieFile(main)) << player.error();
  for (int i = 0; i < 3; ++i) player.Tick();
  int levels = 0;
  for (int level = 1; level <= 8; ++level) levels += player.Level(level) != nullptr ? 1 : 0;
  int children = 0;
  for (const std::string& line : host.lines) children += line == "child" ? 1 : 0;
  // The clip and the levels together: three loaded, the rest refused.
  EXPECT_EQ(children, 3);
  EXPECT_LE(levels, 3);
  EXPECT_LE(player.memory_account().used(), cap);
  EXPECT_NE(std::find(host.lines.begin(), host.lines.end(), "root goes on"), host.lines.end());
}

}  // namespace
}  // namespace morva::swfplay
