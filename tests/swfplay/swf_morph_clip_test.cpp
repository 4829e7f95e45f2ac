// Morph shapes at their ratio, clipping layers, and buttons: DefineButton
// (1) with DefineButtonCxform, and track-as-menu buttons.
#include <gtest/gtest.h>

#include "golden.h"
#include "swf_text_fixtures.h"
#include "swfplay/swf_player.h"

namespace morva::swfplay {
namespace {

using namespace morva::swftest;

// 160 x 120 px: the morph placed at the origin at `ratio`, then moved to
// `next_ratio` on the second frame.
std::vector<uint8_t> MorphMovie(uint16_t ratio, uint16_t next_ratio) {
  std::vector<std::vector<uint8_t>> tags{Background(255, 255, 255), SquareMorph(1)};
  tags.push_back(PlaceObject2Ex({1, false, 1, Matrix{}, ratio, std::nullopt, std::nullopt}));
  tags.push_back(ShowFrame());
  tags.push_back(PlaceObject2Ex({1, true, std::nullopt, std::nullopt, next_ratio, std::nullopt, std::nullopt}));
  tags.push_back(ShowFrame());
  return Movie(160, 120, 2, tags);
}

TEST(SwfMorphTest, TheShapeIsDrawnAtItsRatio) {
  struct Case {
    const char* name;
    uint16_t ratio;
    std::vector<std::pair<QPoint, uint32_t>> pixels;
  } cases[] = {
      {"start", 0, {{{25, 25}, 0xFF0000}, {{75, 25}, 0xFFFFFF}}},
      {"end", 65535, {{{100, 50}, 0x0000FF}, {{25, 25}, 0xFFFFFF}, {{140, 90}, 0x0000FF}}},
      {"half", 32768, {{{50, 30}, 0x7F0080}, {{10, 10}, 0xFFFFFF}}},
  };
  for (const Case& c : cases) {
    SwfPlayer player;
    ASSERT_TRUE(player.LoadMovie(MorphMovie(c.ratio, c.ratio))) << c.name;
    const QImage img = player.RenderImage(160, 120);
    for (const auto& [at, want] : c.pixels) {
      EXPECT_TRUE(Near(Pixel(img, at.x(), at.y()), want, 2))
          << c.name << " at " << at.x() << "," << at.y() << ": " << std::hex << Pixel(img, at.x(), at.y());
    }
    if (c.ratio == 32768) ExpectGolden(img, 0xe5660e9ae17a3218ull, "swfplay_morph_half");
  }
  // A move with a new ratio changes the shape.
  SwfPlayer player;
  ASSERT_TRUE(player.LoadMovie(MorphMovie(0, 65535)));
  EXPECT_EQ(Pixel(player.RenderImage(160, 120), 25, 25), 0xFF0000u);
  player.Tick();
  EXPECT_EQ(Pixel(player.RenderImage(160, 120), 100, 50), 0x0000FFu);
  // The mouse finds the morph where it is now.
  EXPECT_EQ(FindAtDepth(player.root()->display, 1)->second->ratio, 65535);
}

TEST(SwfMorphTest, EveryCutOfTheTagIsRefused) {
  const auto tag = SquareMorph(1);
  const std::span<const uint8_t> body = std::span<const uint8_t>(tag).subspan(6);
  uint16_t id = 0;
  EXPECT_NO_THROW(ParseDefineMorphShape(body, &id));
  for (size_t n = 0; n + 1 < body.size(); ++n) {
    EXPECT_THROW(ParseDefineMorphShape(body.subspan(0, n), &id), DamagedError) << n;
  }
}

// 100 x 100 px: a mask at depth 1 clipping depths 2..3; a red box (100 px)
// at depth 2, a green box at depth 4 over the right half.
std::vector<uint8_t> ClipMovie(std::vector<uint8_t> mask_definition, uint16_t mask_id) {
  std::vector<std::vector<uint8_t>> tags{Background(255, 255, 255), BoxShape(1, 255, 0, 0, 2000),
                                         BoxShape(2, 0, 255, 0, 1000), std::move(mask_definition)};
  tags.push_back(PlaceObject2Ex({1, false, mask_id, Matrix{}, std::nullopt, 3, std::nullopt}));
  tags.push_back(PlaceObject2Ex({2, false, 1, Matrix{}, std::nullopt, std::nullopt, std::nullopt}));
  tags.push_back(
      PlaceObject2Ex({4, false, 2, Matrix::Translate(1000, 1000), std::nullopt, std::nullopt, std::nullopt}));
  tags.push_back(ShowFrame());
  return Movie(100, 100, 1, tags);
}

TEST(SwfClipTest, MaskLayersClipTheLayersAboveThemUpToTheirDepth) {
  // The mask: a 500-twip box; as a shape, inside a sprite, and as a morph.
  struct Case {
    const char* name;
    std::vector<uint8_t> definition;
  } cases[] = {
      {"shape", BoxShape(10, 0, 0, 0, 500)},
      {"sprite",
       [] {
         // Definitions go before the sprite; the sprite is built in the movie below.
         return DefineSprite(10, 1,
                             {PlaceObject2(Place{1, false, 11, Matrix{}, std::nullopt, std::nullopt}), ShowFrame()});
       }()},
      {"morph", SquareMorph(10)},
  };
  for (Case& c : cases) {
    std::vector<uint8_t> bytes;
    if (std::string(c.name) == "sprite") {
      std::vector<std::vector<uint8_t>> tags{Background(255, 255, 255), BoxShape(1, 255, 0, 0, 2000),
                                             BoxShape(2, 0, 255, 0, 1000), BoxShape(11, 0, 0, 0, 500), c.definition};
      tags.push_back(PlaceObject2Ex({1, false, 10, Matrix{}, std::nullopt, 3, std::nullopt}));
      tags.push_back(PlaceObject2Ex({2, false, 1, Matrix{}, std::nullopt, std::nullopt, std::nullopt}));
      tags.push_back(
          PlaceObject2Ex({4, false, 2, Matrix::Translate(1000, 1000), std::nullopt, std::nullopt, std::nullopt}));
      tags.push_back(ShowFrame());
      bytes = Movie(100, 100, 1, tags);
    } else {
      bytes = ClipMovie(c.definition, 10);
    }
    SwfPlayer player;
    ASSERT_TRUE(player.LoadMovie(bytes)) << c.name;
    const QImage img = player.RenderImage(100, 100);
    // The morph at ratio 0 is a 1000-twip square, the others 500.
    const int inside = 12, outside = std::string(c.name) == "morph" ? 70 : 40;
    EXPECT_EQ(Pixel(img, inside, inside), 0xFF0000u) << c.name << ": red inside the mask";
    EXPECT_EQ(Pixel(img, outside, 20), 0xFFFFFFu) << c.name << ": clipped outside the mask";
    EXPECT_EQ(Pixel(img, 75, 75), 0x00FF00u) << c.name << ": the layer above the clip depth is not clipped";
    EXPECT_NE(Pixel(img, 2, 2), 0x000000u) << c.name << ": the mask itself is not drawn";
  }
}

TEST(SwfButtonTest, DefineButtonOneRunsOnReleaseInItsColourTransform) {
  std::vector<uint8_t> click;
  GetUrl(click, "FSCommand:one", "");
  std::vector<std::vector<uint8_t>> tags{Background(255, 255, 255), BoxShape(1, 255, 0, 0), BoxShape(2, 0, 0, 255)};
  tags.push_back(DefineButton1(3, {{1 | 8, 1, 1}, {2 | 4, 2, 1}}, click));
  // Red becomes black, blue stays blue (no red in it).
  tags.push_back(DefineButtonCxform(3, Cxform{0, 256, 256, 256, 0, 0, 0, 0}));
  tags.push_back(PlaceObject2(Place{1, false, 3, Matrix::Translate(200, 200), std::nullopt, std::nullopt}));
  tags.push_back(ShowFrame());
  struct Host : SwfPlayerHost {
    std::vector<std::string> commands;
    void OnFSCommand(const std::string& c, const std::string&) override { commands.push_back(c); }
  } host;
  SwfPlayer player;
  player.SetHost(&host);
  ASSERT_TRUE(player.LoadMovie(Movie(100, 100, 1, tags)));
  EXPECT_EQ(Pixel(player.RenderImage(100, 100), 30, 30), 0x000000u);
  player.SetMouse(30, 30, false);
  EXPECT_EQ(Pixel(player.RenderImage(100, 100), 30, 30), 0x0000FFu);
  player.SetMouse(30, 30, true);
  EXPECT_TRUE(host.commands.empty());
  player.SetMouse(30, 30, false);
  EXPECT_EQ(host.commands, (std::vector<std::string>{"one"}));
}

TEST(SwfButtonTest, MenuButtonsTakeOverAPressAndEveryConditionFires) {
  // Two buttons side by side; each reports every transition as
  // FSCommand "<button><condition bit>".
  auto button = [](uint16_t id, bool menu, char name) {
    std::vector<ButtonCondition> conds;
    for (int bit = 0; bit < 9; ++bit) {
      std::vector<uint8_t> a;
      GetUrl(a, std::string("FSCommand:") + name + std::to_string(bit), "");
      conds.push_back({static_cast<uint16_t>(1u << bit), 0, a});
    }
    auto tag = DefineButton2(id, {{1 | 2 | 4 | 8, 1, 1}}, conds);
    if (menu) tag[tag[0] == 0xBF ? 8 : 4] = 1;  // the track-as-menu byte after the id
    return tag;
  };
  std::vector<std::vector<uint8_t>> tags{Background(255, 255, 255), BoxShape(1, 255, 0, 0)};
  tags.push_back(button(2, false, 'p'));
  tags.push_back(button(3, true, 'm'));
  tags.push_back(PlaceObject2(Place{1, false, 2, Matrix::Translate(0, 0), std::nullopt, std::nullopt}));
  tags.push_back(PlaceObject2(Place{2, false, 3, Matrix::Translate(1200, 0), std::nullopt, std::nullopt}));
  tags.push_back(ShowFrame());
  struct Host : SwfPlayerHost {
    std::string log;
    void OnFSCommand(const std::string& c, const std::string&) override { log += c + " "; }
  } host;
  SwfPlayer player;
  player.SetHost(&host);
  ASSERT_TRUE(player.LoadMovie(Movie(200, 100, 1, tags)));
  player.RenderImage(200, 100);
  player.SetMouse(25, 25, false);  // over the push button
  player.SetMouse(25, 25, true);   // press
  player.SetMouse(85, 25, true);   // drag onto the menu button: it takes the press
  player.SetMouse(150, 25, true);  // off it: idle
  player.SetMouse(85, 25, true);   // back: down again
  player.SetMouse(85, 25, false);  // release over it
  EXPECT_EQ(host.log, "p0 p2 p4 m7 m8 m7 m3 ");
}

}  // namespace
}  // namespace morva::swfplay
