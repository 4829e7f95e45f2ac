#include <gtest/gtest.h>

#include "golden.h"
#include "script_assembler.h"
#include "swf_fixtures.h"
#include "swf_media_fixtures.h"
#include "swfplay/swf_player.h"
#include "swfplay/swf_sampler.h"

namespace morva::swfplay {
namespace {

using namespace morva::swftest;

QImage RenderMovie(const std::vector<uint8_t>& bytes, int w, int h) {
  SwfPlayer player;
  EXPECT_TRUE(player.LoadMovie(bytes)) << player.error();
  return player.RenderImage(w, h);
}

TEST(SwfRenderTest, ShapesSolidFillsBothSidesLinesAndCurves) {
  const QImage img = RenderMovie(ShapeMovie(), 200, 150);
  EXPECT_EQ(Pixel(img, 50, 50), 0xFF0000u);   // red box
  EXPECT_EQ(Pixel(img, 20, 50), 0x000000u);   // its 2-px black line on the left edge
  EXPECT_EQ(Pixel(img, 10, 50), 0xFFFFFFu);
  EXPECT_EQ(Pixel(img, 135, 50), 0x00A000u);  // fill-1 side of the shared edge
  EXPECT_EQ(Pixel(img, 165, 50), 0x0000FFu);  // fill-0 side
  EXPECT_EQ(Pixel(img, 50, 110), 0xFF8000u);  // centre of the curved shape
  EXPECT_EQ(Pixel(img, 32, 92), 0xFFFFFFu);   // outside the curve, inside its box
  EXPECT_TRUE(Near(Pixel(img, 150, 120), 0xFFFF7F, 2)) << std::hex << Pixel(img, 150, 120);  // yellow at half alpha
  ExpectGolden(img, 0xab166fe797ce529full, "swfplay_shapes");
}

TEST(SwfRenderTest, ClippedBitmapFillsRepeatTheirEdgePixelsOutsideThePicture) {
  // The 16 x 8 picture (red left half, blue right) at 1:1 from (20, 20) px,
  // in a box reaching 10 px past it on every side.
  std::vector<std::vector<uint8_t>> tags{Background(255, 255, 255), DefineBitsJpeg(1, TwoColourJpeg())};
  for (const uint8_t type : {uint8_t{0x41}, uint8_t{0x43}}) {  // smoothed, and not
    Fill pic{type, 0, 0, 0, 1, Matrix{20, 0, 0, 20, 0, 0}};
    ShapeBuilder s(1, 0);
    s.Style(std::nullopt, 1u, std::nullopt, {{-200, -200}});
    s.Line(720, 0).Line(0, 560).Line(-720, 0).Line(0, -560);
    tags.push_back(Tag(2, DefineShape(type == 0x41 ? 2 : 3, -200, 520, -200, 360, {pic}, {}, s.Finish()), true));
  }
  tags.push_back(PlaceObject2(Place{1, false, 2, Matrix::Translate(400, 400), std::nullopt, std::nullopt}));
  tags.push_back(PlaceObject2(Place{2, false, 3, Matrix::Translate(1400, 400), std::nullopt, std::nullopt}));
  tags.push_back(ShowFrame());
  const QImage img = RenderMovie(Movie(120, 50, 1, tags), 120, 50);
  auto red = [](uint32_t c) { return (c >> 16) > 0xE0 && (c & 0xFF) < 0x30; };
  auto blue = [](uint32_t c) { return (c >> 16) < 0x30 && (c & 0xFF) > 0xE0; };
  for (const int x0 : {20, 70}) {
    EXPECT_TRUE(red(Pixel(img, x0 - 5, 24))) << x0 << std::hex << " " << Pixel(img, x0 - 5, 24);  // left of it
    EXPECT_TRUE(blue(Pixel(img, x0 + 21, 24))) << x0;                                             // right of it
    EXPECT_TRUE(red(Pixel(img, x0 + 2, 14))) << x0;                                               // above the red half
    EXPECT_TRUE(blue(Pixel(img, x0 + 13, 33))) << x0;                                             // below the blue half
    EXPECT_TRUE(red(Pixel(img, x0 - 5, 14))) << x0;  // the corners take the corner pixels
    EXPECT_TRUE(blue(Pixel(img, x0 + 21, 33))) << x0;
    EXPECT_EQ(Pixel(img, x0 - 12, 24), 0xFFFFFFu) << x0;  // the fill ends with its outline
    EXPECT_EQ(Pixel(img, x0 + 28, 24), 0xFFFFFFu) << x0;
  }
  // No seam where the picture meets its extension.
  for (int y = 11; y < 38; ++y) {
    EXPECT_TRUE(red(Pixel(img, 24, y))) << y;
    EXPECT_TRUE(blue(Pixel(img, 33, y))) << y;
  }
  for (int x = 11; x < 20; ++x) EXPECT_TRUE(red(Pixel(img, x, 24))) << x;
  for (int x = 37; x < 45; ++x) EXPECT_TRUE(blue(Pixel(img, x, 24))) << x;
}

TEST(SwfRenderTest, ObjectPlacedAtATakenDepthGoesBelowTheOneThere) {
  // Red placed first at depth 1, blue placed at depth 1 on the next frame,
  // overlapping it: both show, red still on top.
  std::vector<std::vector<uint8_t>> tags{BoxShape(1, 255, 0, 0),
                                         BoxShape(2, 0, 0, 255),
                                         PlaceAt(1, 1),
                                         ShowFrame(),
                                         PlaceAt(1, 2, Matrix::Translate(400, 400)),
                                         ShowFrame()};
  SwfPlayer player;
  ASSERT_TRUE(player.LoadMovie(Movie(100, 100, 2, tags))) << player.error();
  player.Tick();
  const QImage img = player.RenderImage(100, 100);
  EXPECT_EQ(Pixel(img, 10, 10), 0xFF0000u);
  EXPECT_EQ(Pixel(img, 30, 30), 0xFF0000u);  // where both are
  EXPECT_EQ(Pixel(img, 60, 60), 0x0000FFu);
}

TEST(SwfRenderTest, ScriptsMoveAndTintTheRootAsAWhole) {
  // _x 30 and _alpha 0 on the root: the red box moves right, or fades away.
  struct Case {
    const char* script;
    uint32_t at_60;  // right of the box where it was placed
  };
  for (const Case& c : {Case{"push \"\", 0, 30; setproperty", 0xFF0000u}, Case{"push \"\", 6, 0; setproperty", 0xFFFFFFu}}) {
    std::vector<std::vector<uint8_t>> tags{BoxShape(1, 255, 0, 0), PlaceAt(1, 1),
                                           DoAction(ScriptAssembler::Assemble(c.script)), ShowFrame()};
    const QImage img = RenderMovie(Movie(100, 100, 1, tags), 100, 100);
    EXPECT_EQ(Pixel(img, 10, 10), 0xFFFFFFu) << c.script;
    EXPECT_EQ(Pixel(img, 60, 10), c.at_60) << c.script;
  }
}

TEST(SwfRenderTest, CompressedMovieDrawsTheSame) {
  struct Fixture {
    const char* name;
    std::vector<uint8_t> (*make)();
  };
  for (const Fixture& f : {Fixture{"shapes", &ShapeMovie}, Fixture{"bitmaps", &BitmapMovie},
                           Fixture{"text", &TextMovie}}) {
    const auto plain = f.make();
    // Same body, zlib-compressed after the 8-byte header.
    std::vector<uint8_t> cws(plain.begin(), plain.begin() + 8);
    cws[0] = 'C';
    const auto z = Zlib(std::vector<uint8_t>(plain.begin() + 8, plain.end()));
    cws.insert(cws.end(), z.begin(), z.end());
    EXPECT_EQ(ImageHash(RenderMovie(cws, 120, 90)), ImageHash(RenderMovie(plain, 120, 90))) << f.name;
  }
}

TEST(SwfRenderTest, ScaleModesMapTheStage) {
  struct Case {
    SwfScaleMode mode;
    int x, y;  // a pixel of a 400 x 150 view inside the red box
    uint32_t colour;
  };
  const Case cases[] = {
      {SwfScaleMode::kShowAll, 100 + 60, 50, 0xFF0000},    // 200x150 centred in 400x150
      {SwfScaleMode::kShowAll, 50, 50, 0xFFFFFF},          // band left of the stage
      {SwfScaleMode::kExactFit, 120, 50, 0xFF0000},        // stretched twice in x
      {SwfScaleMode::kNoScale, 100 + 60, 50, 0xFF0000},    // one pixel per 20 twips, centred
      {SwfScaleMode::kNoBorder, 2 * 60, 2 * 50 - 75, 0xFF0000},  // scaled 2x, cut top and bottom
  };
  for (const Case& c : cases) {
    SwfPlayer player;
    ASSERT_TRUE(player.LoadMovie(ShapeMovie()));
    player.SetScaleMode(c.mode);
    const QImage img = player.RenderImage(400, 150);
    EXPECT_EQ(Pixel(img, c.x, c.y), c.colour) << static_cast<int>(c.mode);
  }
}

TEST(SwfRenderTest, JpegPicturesWithAlphaPlaneAndColourTransforms) {
  const QImage img = RenderMovie(BitmapMovie(), 160, 120);
  EXPECT_TRUE(Near(Pixel(img, 14, 14), 0xFF0000, 8)) << std::hex << Pixel(img, 14, 14);  // JPEG2 red
  EXPECT_TRUE(Near(Pixel(img, 34, 14), 0x0000FF, 8)) << std::hex << Pixel(img, 34, 14);  // JPEG2 blue
  // Half-transparent red over white, from premultiplied colours.
  EXPECT_TRUE(Near(Pixel(img, 14, 44), 0xFF7F7F, 8)) << std::hex << Pixel(img, 14, 44);
  EXPECT_TRUE(Near(Pixel(img, 34, 44), 0x0000FF, 8)) << std::hex << Pixel(img, 34, 44);
  EXPECT_TRUE(Near(Pixel(img, 74, 14), 0x00FF00, 8)) << std::hex << Pixel(img, 74, 14);  // red made green
  EXPECT_TRUE(Near(Pixel(img, 94, 14), 0x00FFFF, 8)) << std::hex << Pixel(img, 94, 14);  // blue made cyan
  ExpectGolden(img, 0x74fd65d68926c749ull, "swfplay_bitmaps");
}

// Smoothed pictures are drawn by the engine's own sampler; against the
// raster engine's smooth drawing of the same frame (the picture this golden
// had before) no channel differs by more than 8 and at most 6 % of the
// pixels by more than 2.
TEST(SwfRenderTest, OwnSamplerStaysCloseToTheRasterEnginesPicture) {
  EnableOwnSampler(false);
  const QImage before = RenderMovie(BitmapMovie(), 160, 120);
  EnableOwnSampler(true);
  const QImage now = RenderMovie(BitmapMovie(), 160, 120);
  int worst = 0, over2 = 0;
  for (int y = 0; y < now.height(); ++y) {
    for (int x = 0; x < now.width(); ++x) {
      const QRgb a = before.pixel(x, y), b = now.pixel(x, y);
      int d = 0;
      for (int s = 0; s < 32; s += 8) d = std::max(d, std::abs(int((a >> s) & 0xFF) - int((b >> s) & 0xFF)));
      worst = std::max(worst, d);
      over2 += d > 2;
    }
  }
  EXPECT_LE(worst, 8);
  EXPECT_LE(over2, now.width() * now.height() * 6 / 100);
  EXPECT_NE(ImageHash(before), ImageHash(now));  // the sampler did draw
}

TEST(SwfRenderTest, ColourShiftedPicturesDrawTheSameFromScratchAndFromTheCache) {
  // The first frame makes each colour-shifted picture in a scratch copy, the
  // second keeps it in the cache, the third draws the kept copy.
  SwfPlayer player;
  ASSERT_TRUE(player.LoadMovie(BitmapMovie()));
  for (int frame = 0; frame < 3; ++frame) {
    ExpectGolden(player.RenderImage(160, 120), 0x74fd65d68926c749ull, "swfplay_bitmaps_" + std::to_string(frame));
  }
}

// Many objects, each colour-shifted picture shown for two frames running
// (so the second keeps it), four sets of transforms in turn: the kept
// pictures pass the size at which those not drawn by the last frame are let
// go, and then the let-go transforms are asked for again. Every frame must
// draw as a player drawing it first, from scratch.
TEST(SwfRenderTest, PictureCacheLettingGoOfTransformsDrawsTheSameAsScratch) {
  constexpr int kSide = 64, kObjects = 300, kFrames = 14;
  std::vector<uint8_t> rgb, alpha;
  for (int y = 0; y < kSide; ++y) {
    for (int x = 0; x < kSide; ++x) {
      const int a = (x + y) % 5 == 0 ? 0 : 255 - 3 * y;  // with holes, and translucent lower down
      alpha.push_back(static_cast<uint8_t>(a));
      rgb.push_back(static_cast<uint8_t>(x * 4 * a / 255));
      rgb.push_back(static_cast<uint8_t>(y * 4 * a / 255));
      rgb.push_back(static_cast<uint8_t>(128 * a / 255));
    }
  }
  std::vector<std::vector<uint8_t>> tags{Background(255, 255, 255),
                                         DefineBitsJpeg(1, EncodeJpeg(kSide, kSide, rgb, 80), &alpha),
                                         BitmapShape(2, 1, kSide, kSide, kSide / 2, kSide / 2)};
  for (int f = 0; f < kFrames; ++f) {
    for (int i = 0; i < kObjects; ++i) {
      const int k = (f / 2 % 4) * kObjects + i;  // one transform for two frames
      Place p{static_cast<uint16_t>(i + 1),
              f > 0,
              std::nullopt,
              Matrix::Rotate(7.0 * i + f, 1.0, (i % 10) * 240 + 400, (i / 10 % 6) * 240 + 400),
              Cxform{96 + k % 160, 256 - (k / 160) % 128, 200, 96 + (k * 7) % 160, 0, 0, k % 64, 0},
              std::nullopt};
      if (f == 0) p.id = 2;
      tags.push_back(PlaceObject2(p));
    }
    tags.push_back(ShowFrame());
  }
  const std::vector<uint8_t> movie = Movie(120, 90, 12, tags);
  SwfPlayer player;
  ASSERT_TRUE(player.LoadMovie(movie)) << player.error();
  player.Play();
  for (int f = 0; f < kFrames; ++f) {
    player.Tick();
    const QImage drawn = player.RenderImage(120, 90);
    SwfPlayer fresh;
    ASSERT_TRUE(fresh.LoadMovie(movie));
    fresh.Play();
    for (int t = 0; t <= f; ++t) fresh.Tick();
    EXPECT_EQ(ImageHash(drawn), ImageHash(fresh.RenderImage(120, 90))) << "frame " << f;
  }
}

TEST(SwfRenderTest, DefineFont2TextSkipsMissingGlyphsAndTurnsVertically) {
  const QImage img = RenderMovie(TextMovie(), 120, 160);
  EXPECT_EQ(Pixel(img, 20, 50), 0x0000FFu);   // square glyph: x 10..30, y 40..60
  EXPECT_EQ(Pixel(img, 45, 50), 0xFFFFFFu);   // 0xFFFF: nothing drawn, advance kept
  EXPECT_EQ(Pixel(img, 70, 57), 0x0000FFu);   // triangle glyph near its base
  EXPECT_EQ(Pixel(img, 62, 42), 0xFFFFFFu);   // beside the triangle's tip
  EXPECT_TRUE(Near(Pixel(img, 20, 100), 0x7F7FFF, 2)) << std::hex << Pixel(img, 20, 100);  // half alpha
  // Quarter turn: (x, y) -> (-y, x), then moved by (110, 10) px: the square
  // covers x 50..70, y 20..40, the skipped glyph's place stays empty, the
  // triangle points right below it.
  EXPECT_EQ(Pixel(img, 60, 30), 0x0000FFu);
  EXPECT_EQ(Pixel(img, 60, 50), 0xFFFFFFu);
  EXPECT_EQ(Pixel(img, 56, 80), 0x0000FFu);
  EXPECT_EQ(Pixel(img, 68, 72), 0xFFFFFFu);
  ExpectGolden(img, 0xa36befcd1534e39bull, "swfplay_text");
}

TEST(SwfRenderTest, ButtonStatesFollowTheMouse) {
  SwfPlayer player;
  ASSERT_TRUE(player.LoadMovie(ButtonMovie()));
  QImage img = player.RenderImage(100, 100);
  EXPECT_EQ(Pixel(img, 75, 75), 0xFF0000u);  // up
  player.SetMouse(75, 75, false);
  img = player.RenderImage(100, 100);
  EXPECT_EQ(Pixel(img, 75, 75), 0x00FF00u);  // over
  EXPECT_TRUE(player.HasButtonUnderMouse());
  player.SetMouse(75, 75, true);
  img = player.RenderImage(100, 100);
  EXPECT_EQ(Pixel(img, 75, 75), 0x0000FFu);  // down
  ExpectGolden(img, 0x619dbe858907890bull, "swfplay_button_down");
  player.SetMouse(10, 10, true);  // dragged out while down
  img = player.RenderImage(100, 100);
  EXPECT_EQ(Pixel(img, 75, 75), 0x00FF00u);
  player.SetMouse(10, 10, false);  // released outside
  img = player.RenderImage(100, 100);
  EXPECT_EQ(Pixel(img, 75, 75), 0xFF0000u);
  EXPECT_FALSE(player.HasButtonUnderMouse());
}

TEST(SwfRenderTest, SpritesPlayTheirOwnTimeline) {
  SwfPlayer player;
  ASSERT_TRUE(player.LoadMovie(SpriteMovie()));
  QImage img = player.RenderImage(100, 100);
  EXPECT_EQ(Pixel(img, 25, 25), 0xFF0000u);
  EXPECT_EQ(Pixel(img, 25, 75), 0x00FF00u);  // recoloured instance
  EXPECT_EQ(Pixel(img, 65, 25), 0xFFFFFFu);
  ExpectGolden(img, 0xec5743bc1271205bull, "swfplay_sprites_0");
  player.Tick();
  img = player.RenderImage(100, 100);
  EXPECT_EQ(player.CurrentFrame(), 1);
  EXPECT_EQ(Pixel(img, 65, 25), 0xFF0000u);  // moved on its second frame
  EXPECT_EQ(Pixel(img, 65, 75), 0x00FF00u);
  EXPECT_EQ(Pixel(img, 10, 25), 0xFFFFFFu);
  ExpectGolden(img, 0x85ee4bc2e37e9a5bull, "swfplay_sprites_1");
}

TEST(SwfRenderTest, FillsCoverTheCellsTheirEdgesEncloseWhicheverSideTheEdgesName) {
  // Two cells side by side, red (fill 1) on the left and blue (fill 2) on the
  // right, sharing one edge. However a tool orders the edges and names their
  // sides, each fill covers what its own edges enclose; a mirroring matrix
  // only swaps the cells.
  struct Edge {
    int x0, y0, x1, y1;
    uint32_t fill0, fill1;
  };
  auto reversed = [](std::vector<Edge> edges, bool swap_sides) {
    for (Edge& e : edges) {
      std::swap(e.x0, e.x1);
      std::swap(e.y0, e.y1);
      if (swap_sides) std::swap(e.fill0, e.fill1);
    }
    std::reverse(edges.begin(), edges.end());
    return edges;
  };
  // Clockwise on the screen, each fill on the right of its edges.
  const std::vector<Edge> clockwise{
      {400, 400, 1000, 400, 0, 1},    {1000, 400, 1000, 1000, 2, 1}, {1000, 1000, 400, 1000, 0, 1},
      {400, 1000, 400, 400, 0, 1},    {1000, 400, 1600, 400, 0, 2},  {1600, 400, 1600, 1000, 0, 2},
      {1600, 1000, 1000, 1000, 0, 2},
  };
  std::vector<Edge> shared_reversed = clockwise;  // the shared edge turned round, its sides kept
  std::swap(shared_reversed[1].y0, shared_reversed[1].y1);
  std::vector<Edge> inner_edge = clockwise;  // a stray edge inside the red cell, red on both sides
  inner_edge.push_back({400, 700, 1000, 700, 1, 1});
  std::vector<Edge> sides_swapped = clockwise;
  for (Edge& e : sides_swapped) std::swap(e.fill0, e.fill1);
  struct Case {
    const char* name;
    std::vector<Edge> edges;
  };
  const Case cases[] = {
      {"clockwise, fills on the right", clockwise},
      {"counter-clockwise, fills on the left", reversed(clockwise, true)},
      {"clockwise, fills on the left", sides_swapped},
      {"counter-clockwise, fills on the right", reversed(clockwise, false)},
      {"shared edge turned round", shared_reversed},
      {"shared edge turned round, counter-clockwise", reversed(shared_reversed, true)},
      {"an edge with one fill on both sides", inner_edge},
  };
  for (const Case& c : cases) {
    ShapeBuilder s(2, 0);
    int x = INT32_MIN, y = INT32_MIN;
    for (const Edge& e : c.edges) {
      std::optional<std::pair<int32_t, int32_t>> move;
      if (e.x0 != x || e.y0 != y) move = {{e.x0, e.y0}};
      s.Style(e.fill0, e.fill1, std::nullopt, move).Line(e.x1 - e.x0, e.y1 - e.y0);
      x = e.x1;
      y = e.y1;
    }
    std::vector<std::vector<uint8_t>> tags{Background(255, 255, 255)};
    tags.push_back(
        Tag(2, DefineShape(1, 400, 1600, 400, 1000, {Fill{0, 255, 0, 0, 0, Matrix{}}, Fill{0, 0, 0, 255, 0, Matrix{}}},
                           {}, s.Finish())));
    tags.push_back(PlaceObject2(Place{1, false, 1, Matrix{}, std::nullopt, std::nullopt}));
    tags.push_back(PlaceObject2(Place{2, false, 1, Matrix{-1, 0, 0, 1, 2000, 800}, std::nullopt, std::nullopt}));
    tags.push_back(ShowFrame());
    const QImage img = RenderMovie(Movie(100, 100, 1, tags), 100, 100);
    for (const int y0 : {0, 40}) {  // as drawn, and mirrored below it
      const bool mirrored = y0 != 0;
      EXPECT_EQ(Pixel(img, 10, y0 + 35), 0xFFFFFFu) << c.name << " " << mirrored;
      EXPECT_EQ(Pixel(img, 25, y0 + 27), mirrored ? 0x0000FFu : 0xFF0000u) << c.name << " " << mirrored;
      EXPECT_EQ(Pixel(img, 45, y0 + 43), mirrored ? 0x0000FFu : 0xFF0000u) << c.name << " " << mirrored;
      EXPECT_EQ(Pixel(img, 55, y0 + 27), mirrored ? 0xFF0000u : 0x0000FFu) << c.name << " " << mirrored;
      EXPECT_EQ(Pixel(img, 75, y0 + 43), mirrored ? 0xFF0000u : 0x0000FFu) << c.name << " " << mirrored;
      EXPECT_EQ(Pixel(img, 90, y0 + 35), 0xFFFFFFu) << c.name << " " << mirrored;
    }
  }
}

TEST(SwfRenderTest, AMoveSwapsOnlyADrawingForADrawing) {
  // Frame 1 places a red character, frame 2 moves the depth with the blue
  // character of a kind; a sprite or a button stays what it is, and only a
  // drawing becomes the other drawing. A move at an empty depth places
  // nothing.
  enum Kind { kShape = 0, kSprite = 1, kButton = 2 };
  struct Case {
    const char* name;
    int from;  // -1: the depth is empty
    Kind to;
    uint32_t expect;
  };
  const Case cases[] = {
      {"shape to shape", kShape, kShape, 0x0000FFu},     {"shape to sprite", kShape, kSprite, 0xFF0000u},
      {"shape to button", kShape, kButton, 0xFF0000u},   {"sprite to shape", kSprite, kShape, 0xFF0000u},
      {"sprite to sprite", kSprite, kSprite, 0xFF0000u}, {"sprite to button", kSprite, kButton, 0xFF0000u},
      {"button to shape", kButton, kShape, 0xFF0000u},   {"button to sprite", kButton, kSprite, 0xFF0000u},
      {"button to button", kButton, kButton, 0xFF0000u}, {"nothing there", -1, kShape, 0xFFFFFFu},
  };
  for (const Case& c : cases) {
    // Red characters are 1 + kind * 2, blue ones 2 + kind * 2.
    std::vector<std::vector<uint8_t>> tags{Background(255, 255, 255), BoxShape(1, 255, 0, 0), BoxShape(2, 0, 0, 255)};
    tags.push_back(
        DefineSprite(3, 1, {PlaceObject2(Place{1, false, 1, Matrix{}, std::nullopt, std::nullopt}), ShowFrame()}));
    tags.push_back(
        DefineSprite(4, 1, {PlaceObject2(Place{1, false, 2, Matrix{}, std::nullopt, std::nullopt}), ShowFrame()}));
    tags.push_back(DefineButton2(5, {{0x0F, 1, 1}}, {}));
    tags.push_back(DefineButton2(6, {{0x0F, 2, 1}}, {}));
    if (c.from >= 0) {
      tags.push_back(
          PlaceObject2(Place{1, false, static_cast<uint16_t>(1 + c.from * 2), Matrix{}, std::nullopt, std::nullopt}));
    }
    tags.push_back(ShowFrame());
    tags.push_back(
        PlaceObject2(Place{1, true, static_cast<uint16_t>(2 + c.to * 2), Matrix{}, std::nullopt, std::nullopt}));
    tags.push_back(ShowFrame());
    SwfPlayer player;
    ASSERT_TRUE(player.LoadMovie(Movie(100, 100, 2, tags)));
    player.Tick();
    EXPECT_EQ(Pixel(player.RenderImage(100, 100), 20, 20), c.expect) << c.name;
  }
}

}  // namespace
}  // namespace morva::swfplay
