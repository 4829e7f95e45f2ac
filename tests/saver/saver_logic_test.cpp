/*
 * Checks the saver's decisions without a window or a file: where the movie goes on the screen,
 * what a key or mouse event leads to, when the pointer hides or its movement ends the show, and
 * which fscommands count. The headers and options that the saver would read from its file are
 * filled in by hand. Apart from the cursor watch, the functions get everything they need as
 * arguments, so the table rows do not depend on their order. The watch remembers the last position
 * and the quiet ticks, so its calls must be made in sequence.
 */
#include <gtest/gtest.h>

#include "saver/saver_logic.h"

using namespace morva;

namespace {

// Takes pixels and stores twips, 20 to the pixel. A compressed header keeps its rectangle at 0, as
// the parser leaves it, so the width and height given are ignored then.
SaverSwfHeader Frame(int w_px, int h_px, bool compressed = false) {
  SaverSwfHeader h;
  h.compressed = compressed;
  if (!compressed) {
    h.Xmax = w_px * 20;
    h.Ymax = h_px * 20;
  }
  return h;
}

ScreenSaverTrailer Opts(uint32_t hide, uint32_t zoom) {
  ScreenSaverTrailer t;
  t.HideOutside = hide;
  t.Zoom = zoom;
  return t;
}

}  // namespace

// With HideOutside set, the rectangle is fitted to the movie; without it, the rectangle is the
// whole screen and only the scale mode varies. Frames of unknown or unusable size also get the
// whole screen.
TEST(SaverLayout, Table) {
  struct Case {
    const char* name;
    SaverSwfHeader header;
    uint32_t hide, zoom;
    RECT rect;
    int mode;
  };
  // Zooming 640x480 to a height of 1080 gives a width of 1080 * 640 / 480 = 1440, and (1920 -
  // 1440) / 2 = 240 on each side. Unscaled, 101x51 is centred with halves cut: 960 - 50 = 910 and
  // 540 - 25 = 515. A movie of 3840x1080 is shrunk even without zoom, to 1920x540. With
  // HideOutside 0, 2000 pixels exceed the 1920 available, so that movie is scaled to fit.
  const Case cases[] = {
      {"640x480 zoomed, wide screen", Frame(640, 480), 1, 1, {240, 0, 1680, 1080}, kScaleShowAll},
      {"tall movie zoomed", Frame(100, 400), 1, 1, {825, 0, 1095, 1080}, kScaleShowAll},
      {"very wide movie zoomed", Frame(4000, 1000), 1, 1, {0, 300, 1920, 780}, kScaleShowAll},
      {"same aspect fills", Frame(960, 540), 1, 1, {0, 0, 1920, 1080}, kScaleShowAll},
      {"100x100 unscaled centred", Frame(100, 100), 1, 0, {910, 490, 1010, 590}, kScaleShowAll},
      {"odd size centred with truncation", Frame(101, 51), 1, 0, {910, 515, 1011, 566}, kScaleShowAll},
      {"larger than screen, no zoom", Frame(3840, 1080), 1, 0, {0, 270, 1920, 810}, kScaleShowAll},
      {"hide 0, no zoom, fits", Frame(100, 100), 0, 0, {0, 0, 1920, 1080}, kScaleNoScale},
      {"hide 0, no zoom, too large", Frame(2000, 100), 0, 0, {0, 0, 1920, 1080}, kScaleShowAll},
      {"hide 0, zoom", Frame(100, 100), 0, 1, {0, 0, 1920, 1080}, kScaleShowAll},
      {"compressed, zoom", Frame(0, 0, true), 1, 1, {0, 0, 1920, 1080}, kScaleShowAll},
      {"compressed, no zoom", Frame(0, 0, true), 1, 0, {0, 0, 1920, 1080}, kScaleNoScale},
      {"empty frame zoomed", Frame(0, 0), 1, 1, {0, 0, 1920, 1080}, kScaleShowAll},
      {"inverted frame", SaverSwfHeader{false, 5, 100, 100, 100, 0, 0}, 1, 1, {0, 0, 1920, 1080}, kScaleShowAll},
  };
  for (const Case& c : cases) {
    const SaverLayout l = ComputeSaverLayout(1920, 1080, c.header, Opts(c.hide, c.zoom));
    EXPECT_EQ(l.rect.left, c.rect.left) << c.name;
    EXPECT_EQ(l.rect.top, c.rect.top) << c.name;
    EXPECT_EQ(l.rect.right, c.rect.right) << c.name;
    EXPECT_EQ(l.rect.bottom, c.rect.bottom) << c.name;
    EXPECT_EQ(l.scale_mode, c.mode) << c.name;
  }
}

TEST(SaverLayout, RoundsToNearest) {
  // 3 x 2 twips-ratio movie on 1000 x 1000: height 1000 * 2 / 3 = 666.67 -> 667.
  SaverSwfHeader h;
  h.Xmax = 300;
  h.Ymax = 200;
  const SaverLayout l = ComputeSaverLayout(1000, 1000, h, Opts(1, 1));
  EXPECT_EQ(l.rect.bottom - l.rect.top, 667);
  // Rounding applies to the size, while halving cuts off: 667 / 2 = 333, so the rectangle runs
  // from 167 to 834.
  EXPECT_EQ(l.rect.top, 500 - 333);
}

TEST(SaverInputPolicy, KeysAndMouse) {
  struct KeyCase {
    bool enabled;
    SaverKey key;
    bool press;
    SaverInput want;
  };
  // With the keyboard disabled, a press or a release of any key listed ends the show. With it
  // enabled, Escape still ends it, so there is always a key to get out; Tab and Menu are held back
  // from the movie, and other keys reach it.
  const KeyCase keys[] = {
      {false, SaverKey::kOther, true, SaverInput::kEnd},  {false, SaverKey::kOther, false, SaverInput::kEnd},
      {false, SaverKey::kEscape, true, SaverInput::kEnd}, {true, SaverKey::kEscape, true, SaverInput::kEnd},
      {true, SaverKey::kTab, true, SaverInput::kSwallow}, {true, SaverKey::kMenu, true, SaverInput::kSwallow},
      {true, SaverKey::kMenu, false, SaverInput::kSwallow}, {true, SaverKey::kOther, true, SaverInput::kToMovie},
      {true, SaverKey::kOther, false, SaverInput::kToMovie},
  };
  for (const KeyCase& c : keys) {
    EXPECT_EQ(SaverKeyInput(c.enabled, c.key, c.press), c.want)
        << c.enabled << " " << static_cast<int>(c.key) << " " << c.press;
  }
  EXPECT_EQ(SaverMouseInput(false, SaverMouseEvent::kOtherButtonOrWheel), SaverInput::kEnd);
  EXPECT_EQ(SaverMouseInput(false, SaverMouseEvent::kRightRelease), SaverInput::kEnd);
  // The press is swallowed because the menu opens on release. The movie sees neither half of the
  // right click.
  EXPECT_EQ(SaverMouseInput(true, SaverMouseEvent::kRightPress), SaverInput::kSwallow);
  EXPECT_EQ(SaverMouseInput(true, SaverMouseEvent::kRightRelease), SaverInput::kOpenMenu);
  EXPECT_EQ(SaverMouseInput(true, SaverMouseEvent::kOtherButtonOrWheel), SaverInput::kToMovie);
}

TEST(SaverCursorWatch, MouseDisabledEndsOnMovementAfterTheFirstTick) {
  SaverCursorWatch w;
  auto r = w.Tick({500, 300}, false);  // the start position differs from 0,0
  EXPECT_FALSE(r.end);
  EXPECT_TRUE(r.hide);
  // The first tick only stored the position, so staying there is no movement. One pixel is enough
  // to end the show on the next tick.
  EXPECT_FALSE(w.Tick({500, 300}, false).end);
  EXPECT_TRUE(w.Tick({501, 300}, false).end);
}

TEST(SaverCursorWatch, MouseEnabledHidesAfterQuietTicksAndShowsOnMovement) {
  SaverCursorWatch w;
  int first_hide = -1;
  // The limit of 30 ends the loop if the pointer never hides; first_hide then stays -1 and the
  // comparison below fails.
  for (int tick = 1; tick <= 30 && first_hide < 0; ++tick) {
    const auto r = w.Tick({0, 0}, true);
    EXPECT_FALSE(r.end);
    if (r.hide) first_hide = tick;
  }
  // The pointer hides on the 22nd tick at the same place, not before. Changing the quiet period in
  // the watch means changing this number too.
  EXPECT_EQ(first_hide, 22);
  const auto moved = w.Tick({5, 5}, true);
  EXPECT_TRUE(moved.show);
  EXPECT_FALSE(moved.hide);
  EXPECT_FALSE(moved.end);
  // Movement starts the count from zero, so the pointer stays visible for a full quiet period
  // again. With the mouse enabled it never ends the show.
  EXPECT_EQ(w.rest_ticks(), 0);
}

// Blanks and tabs around the command are dropped and case is ignored, but a space inside makes it
// another word. The player's fullscreen command has no effect in the saver, and an empty command
// is ignored too.
TEST(SaverFsCommand, Table) {
  EXPECT_EQ(ClassifySaverFsCommand("quit"), SaverFsCommand::kQuit);
  EXPECT_EQ(ClassifySaverFsCommand("  AFQUIT\t"), SaverFsCommand::kQuit);
  EXPECT_EQ(ClassifySaverFsCommand("afEndModal"), SaverFsCommand::kQuit);
  EXPECT_EQ(ClassifySaverFsCommand(" afabout "), SaverFsCommand::kAbout);
  EXPECT_EQ(ClassifySaverFsCommand("fullscreen"), SaverFsCommand::kIgnore);
  EXPECT_EQ(ClassifySaverFsCommand("qu it"), SaverFsCommand::kIgnore);
  EXPECT_EQ(ClassifySaverFsCommand(""), SaverFsCommand::kIgnore);
}
