#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "golden.h"
#include "swf_fixtures.h"
#include "swfplay/swf_player.h"

namespace morva::swfplay {
namespace {

using namespace morva::swftest;

// One movie holding every tag family the engine plays.
std::vector<uint8_t> EverythingMovie(bool compress) {
  std::vector<std::vector<uint8_t>> tags{Background(1, 2, 3), Tag(24, {0x00, 0x00}), DefineFont2Tag(1),
                                         DefineTextTag(2, 1, Matrix{}), BoxShape(3, 255, 0, 0),
                                         DefineBitsJpeg(4, TwoColourJpeg()), BitmapShape(5, 4, 16, 8, 8, 4)};
  std::vector<uint8_t> click;
  GetUrl(click, "FSCommand:x", "");
  PushString(click, "v");
  PushNumber(click, 2);
  click.push_back(0x1D);
  tags.push_back(DefineButton2(6, {{1 | 8, 3, 1}, {2 | 4, 5, 2}}, {{0x0008, 0, click}, {0, 'a', click}}));
  tags.push_back(DefineSprite(7, 2,
                              {PlaceObject2(Place{1, false, 3, Matrix{}, std::nullopt, std::nullopt}),
                               FrameLabel("a"), ShowFrame(), RemoveObject2(1), ShowFrame()}));
  tags.push_back(DefineSoundMp3(8, SilentMp3(2), 2304));
  tags.push_back(StartSound(8, SoundInfo{}));
  tags.push_back(PlaceObject2(Place{1, false, 2, Matrix{}, Cxform{}, std::nullopt}));
  tags.push_back(PlaceObject2(Place{2, false, 5, Matrix::Rotate(20, 1, 400, 400), Cxform{}, std::nullopt}));
  tags.push_back(PlaceObject2(Place{3, false, 6, Matrix::Translate(600, 600), Cxform{}, "b"}));
  tags.push_back(PlaceObject2(Place{4, false, 7, Matrix{}, Cxform{}, "s"}));
  tags.push_back(DoAction(click));
  tags.push_back(ShowFrame());
  tags.push_back(PlaceObject2(Place{2, true, std::nullopt, Matrix::Translate(0, 0), std::nullopt, std::nullopt}));
  tags.push_back(ShowFrame());
  return Movie(60, 40, 2, tags, compress);
}

// Loads and plays a few frames, pressing the button and a key.
bool Exercise(const std::vector<uint8_t>& bytes) {
  SwfPlayer player;
  if (!player.LoadMovie(bytes)) return false;
  QImage img(60, 40, QImage::Format_ARGB32_Premultiplied);
  for (int i = 0; i < 3; ++i) {
    player.Render(img);
    player.SetMouse(35, 35, i == 1);
    player.KeyPress('a');
    player.Tick();
  }
  return true;
}

TEST(SwfDamageTest, TheFullFixturePlays) {
  EXPECT_TRUE(Exercise(EverythingMovie(false)));
  EXPECT_TRUE(Exercise(EverythingMovie(true)));
}

// Where each top-level tag of a plain movie ends.
std::vector<size_t> TagEnds(const std::vector<uint8_t>& movie) {
  SwfFile file = ReadSwfFile(movie);
  std::vector<size_t> ends;
  size_t at = file.tags.empty() ? 0 : file.tags.front().offset;
  ends.push_back(at);  // no tags at all
  for (const SwfTag& t : file.tags)
    ends.push_back(static_cast<size_t>(t.body.data() - file.data.data()) + t.body.size());
  return ends;
}

TEST(SwfDamageTest, EveryCutIsRefusedWithoutACrash) {
  // A file cut where a tag ends reads as a movie whose End was left out and
  // whose declared length is too large, which players take; a cut anywhere
  // else leaves a tag that cannot be read.
  for (bool compress : {false, true}) {
    const auto full = EverythingMovie(compress);
    const auto plain = EverythingMovie(false);
    const auto ends = TagEnds(plain);
    int loaded = 0;
    for (size_t n = 0; n < full.size(); ++n) {
      const std::vector<uint8_t> cut(full.begin(), full.begin() + n);
      const bool ok = Exercise(cut);
      loaded += ok ? 1 : 0;
      if (!compress) {
        // Past the End tag (two bytes after the last tag) anything may follow.
        const bool at_tag_end = std::find(ends.begin(), ends.end(), n) != ends.end() || n >= ends.back() + 2;
        EXPECT_EQ(ok, at_tag_end) << "FWS cut at " << n;
      }
    }
    EXPECT_LT(loaded, static_cast<int>(full.size()) / 4) << (compress ? "CWS" : "FWS");
  }
}

TEST(SwfDamageTest, DamageIsLocatedAtTheTagItWasMetIn) {
  // Where the first tag starts: after the header of a movie with no tags
  // (which ends with End and two zero bytes).
  const size_t first = Movie(10, 10, 1, {}).size() - 4;
  const std::vector<uint8_t> cut_place = Tag(26, {0x02, 0x01, 0x00});  // has a character, but no id follows
  const std::vector<uint8_t> long_shape = {0x8A, 0x00, 1, 2, 3};       // DefineShape stating 10 body bytes
  const auto whole = Movie(10, 10, 1, {Background(1, 2, 3)});
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    std::string where;
  } cases[] = {
      {"cut_record", Movie(10, 10, 1, {cut_place}), "PlaceObject2 at byte " + std::to_string(first)},
      {"cut_record_compressed", Movie(10, 10, 1, {cut_place}, true), "PlaceObject2 at byte " + std::to_string(first)},
      {"second_tag", Movie(10, 10, 1, {Background(1, 2, 3), Tag(2, {0x01})}),
       "DefineShape at byte " + std::to_string(first + 5)},
      {"inside_a_sprite", Movie(10, 10, 1, {DefineSprite(5, 1, {cut_place, ShowFrame()})}),
       "PlaceObject2 at byte " + std::to_string(first + 10)},  // after the sprite's long header, id and count
      {"tag_beyond_the_file", Movie(10, 10, 1, {long_shape}), "DefineShape at byte " + std::to_string(first)},
      {"half_a_tag_header", std::vector<uint8_t>(whole.begin(), whole.end() - 3),
       "tag header at byte " + std::to_string(first + 5)},
      {"file_cut_short", std::vector<uint8_t>(whole.begin(), whole.begin() + 10), "file header at byte 0"},
  };
  for (const Case& c : cases) {
    SwfPlayer player;
    EXPECT_FALSE(player.LoadMovie(c.bytes)) << c.name;
    EXPECT_EQ(player.error_where(), c.where) << c.name;
    EXPECT_EQ(player.error(), kMsgUnexpectedFormat) << c.name << ": the user sees only the program's message";
  }
}

TEST(SwfDamageTest, FlippedBytesNeverCrash) {
  const auto full = EverythingMovie(false);
  std::mt19937 rng(7);
  int loaded = 0;
  for (int round = 0; round < 3000; ++round) {
    auto bytes = full;
    const int flips = 1 + round % 4;
    for (int i = 0; i < flips; ++i) {
      // Keep the magic and the length so the damage reaches the tags.
      const size_t at = 8 + rng() % (bytes.size() - 8);
      bytes[at] ^= static_cast<uint8_t>(1u << (rng() % 8));
    }
    loaded += Exercise(bytes) ? 1 : 0;
  }
  EXPECT_GT(loaded, 0);
}

TEST(SwfDamageTest, SpritesPlacingThemselvesStopAtTheNestingLimit) {
  // Sprite 1 places sprite 1 on its first frame: endless nesting.
  std::vector<std::vector<uint8_t>> tags{
      BoxShape(2, 0, 0, 255),
      DefineSprite(1, 1,
                   {PlaceObject2(Place{1, false, 2, Matrix{}, std::nullopt, std::nullopt}),
                    PlaceObject2(Place{2, false, 1, Matrix::Scale(0.9), std::nullopt, std::nullopt}), ShowFrame()}),
      PlaceObject2(Place{1, false, 1, Matrix{}, std::nullopt, std::nullopt}), ShowFrame()};
  SwfPlayer player;
  ASSERT_TRUE(player.LoadMovie(Movie(50, 50, 1, tags)));
  player.RenderImage(50, 50);
  player.Tick();
  player.SetMouse(10, 10, true);
}

TEST(SwfDamageTest, DegenerateAndHugeTransformsDrawNothing) {
  const Matrix matrices[] = {Matrix{0, 0, 0, 0, 100, 100}, Matrix{15000, 0, 0, 15000, 0, 0},
                             Matrix{1, 1, 1, 1, 0, 0}, Matrix{1e-4, 0, 0, 1e-4, -400000, 400000}};
  for (const Matrix& m : matrices) {
    std::vector<std::vector<uint8_t>> tags{DefineBitsJpeg(1, TwoColourJpeg()), BitmapShape(2, 1, 16, 8, 8, 4),
                                           DefineFont2Tag(3), DefineTextTag(4, 3, m), BoxShape(5, 0, 0, 255)};
    // Nested twice so the matrices multiply.
    tags.push_back(DefineSprite(6, 1,
                                {PlaceObject2(Place{1, false, 2, m, Cxform{0, 256, 256, 256, 9, 0, 0, 0}, std::nullopt}),
                                 PlaceObject2(Place{2, false, 4, m, std::nullopt, std::nullopt}),
                                 PlaceObject2(Place{3, false, 5, m, std::nullopt, std::nullopt}), ShowFrame()}));
    tags.push_back(PlaceObject2(Place{1, false, 6, m, std::nullopt, std::nullopt}));
    tags.push_back(ShowFrame());
    SwfPlayer player;
    ASSERT_TRUE(player.LoadMovie(Movie(40, 40, 1, tags)));
    player.RenderImage(40, 40);
    player.SetMouse(20, 20, true);
  }
}

TEST(SwfDamageTest, OversizedPicturesAreRefused) {
  // Wider than the raster engine can transform, though small in pixels.
  SwfPlayer wide;
  EXPECT_FALSE(wide.LoadMovie(Movie(
      10, 10, 1, {DefineBitsJpeg(1, EncodeJpeg(16385, 1, std::vector<uint8_t>(16385 * 3, 200))), ShowFrame()})));

  SwfLimits limits;
  limits.max_bitmap_pixels = 100;  // the 16 x 8 picture is over it
  SwfPlayer player;
  player.SetLimits(limits);
  EXPECT_FALSE(player.LoadMovie(Movie(10, 10, 1, {DefineBitsJpeg(1, TwoColourJpeg()), ShowFrame()})));
  limits.max_bitmap_pixels = 1000;
  limits.max_decoded_bytes = 1000;  // 16 * 8 * 4 bytes twice is over it
  player.SetLimits(limits);
  EXPECT_FALSE(player.LoadMovie(
      Movie(10, 10, 1, {DefineBitsJpeg(1, TwoColourJpeg()), DefineBitsJpeg(2, TwoColourJpeg()), ShowFrame()})));
}

TEST(SwfDamageTest, LosslessPicturesTooBigToHoldAreLeftOut) {
  // Sizes from the header alone: the movie plays and a fill using the
  // picture draws nothing. The pixels are four zero bytes, deflated.
  const std::vector<uint8_t> pixels{0x78, 0x9c, 0x63, 0x60, 0x60, 0x60, 0x00, 0x00, 0x00, 0x04, 0x00, 0x01};
  struct Case {
    const char* name;
    uint16_t w, h;
  };
  const Case cases[] = {{"a billion pixels", 62525, 17173}, {"wider than the raster", 20000, 1}, {"no height", 1, 0}};
  for (const Case& c : cases) {
    BitWriter w;
    w.U16(1);
    w.U8(5);
    w.U16(c.w);
    w.U16(c.h);
    w.Bytes(pixels);
    std::vector<std::vector<uint8_t>> tags{Background(255, 255, 255), Tag(20, w.bytes(), true),
                                           BitmapShape(2, 1, 40, 40, 0, 0)};
    tags.push_back(PlaceObject2(Place{1, false, 2, Matrix{}, std::nullopt, std::nullopt}));
    tags.push_back(ShowFrame());
    SwfPlayer player;
    ASSERT_TRUE(player.LoadMovie(Movie(40, 40, 1, tags))) << c.name;
    EXPECT_EQ(Pixel(player.RenderImage(40, 40), 20, 20), 0xFFFFFFu) << c.name;
  }
}

}  // namespace
}  // namespace morva::swfplay
