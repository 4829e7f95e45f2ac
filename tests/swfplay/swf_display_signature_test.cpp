// The display signature: what a picture of the stage was drawn from. A
// still movie keeps its signature however often it is ticked, and the
// picture drawn from it is the picture drawn again; anything that changes
// what the stage shows (a frame, a script moving a clip, the mouse over a
// button, a field's text, the view's size, ground, quality or scale mode,
// a mask, a morph, a level) gives another signature.

#include <gtest/gtest.h>

#include <QImage>
#include <QSize>

#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "golden.h"
#include "script_assembler.h"
#include "swf_fixtures.h"
#include "swf_media_fixtures.h"
#include "swf_movie_folder.h"
#include "swf_text_fixtures.h"
#include "swfplay/swf_player.h"

namespace morva::swfplay {
namespace {

using namespace morva::swftest;
namespace fs = std::filesystem;

constexpr uint16_t kOutlines = 0x0001, kMultiline = 0x2000;

// 100 x 100 px, root stopped on its one frame: a red box sprite "box" at
// (10, 10) px, and a two-frame empty sprite "mover" whose first frame runs
// `script` (so it runs once at the start and then every second tick).
std::vector<uint8_t> ScriptedBoxMovie(const std::string& script) {
  return Movie(100, 100, 1,
               {Background(255, 255, 255), BoxShape(1, 255, 0, 0), DefineSprite(2, 1, {PlaceAt(1, 1), ShowFrame()}),
                DefineSprite(3, 2, {DoAction(ScriptAssembler::Assemble(script)), ShowFrame(), ShowFrame()}),
                DoAction(ScriptAssembler::Assemble("stop")), PlaceAt(1, 2, Matrix::Translate(200, 200), "box"),
                PlaceAt(2, 3, Matrix{}, "mover"), ShowFrame()});
}

// A script of the mover that adds `step` to property `index` of the box.
std::string StepProperty(int index, int step) {
  const std::string i = std::to_string(index);
  return "push \"/box\", " + i + ", \"/box\", " + i + "; getproperty; push " + std::to_string(step) +
         "; add; setproperty";
}

// 100 x 100 px, root of one frame: a sprite of two frames that show the
// same box at the same place.
std::vector<uint8_t> SameFramesMovie() {
  return Movie(100, 100, 1,
               {Background(255, 255, 255), BoxShape(1, 0, 0, 255),
                DefineSprite(2, 2, {PlaceAt(1, 1, Matrix::Translate(100, 100)), ShowFrame(), ShowFrame()}),
                PlaceAt(1, 2), ShowFrame()});
}

// 100 x 60 px: an input field at (10, 10) px, 80 x 40 px, showing the
// variable "v" (at first `text`) in the layout font at 20 px ('a' a full
// square).
std::vector<uint8_t> FieldMovie(uint16_t flags = 0, const std::string& text = "a") {
  EditText e;
  e.id = 2;
  e.xmin = 0;
  e.xmax = 1600;
  e.ymin = 0;
  e.ymax = 800;
  e.flags = kOutlines | flags;
  e.font = std::make_pair(uint16_t{1}, uint16_t{400});
  e.color = std::array<uint8_t, 4>{0, 0, 255, 255};
  e.variable = "v";
  e.text = text;
  return Movie(100, 60, 1,
               {Background(255, 255, 255), LayoutFont2(1), DefineEditText(e),
                PlaceObject2(Place{1, false, 2, Matrix::Translate(200, 200), std::nullopt, "field"}), ShowFrame()});
}

// 100 x 100 px, root of two frames: a morph from a red square to a blue
// one at ratio 0, at its end on the second frame.
std::vector<uint8_t> MorphMovie() {
  return Movie(
      100, 100, 2,
      {Background(255, 255, 255), SquareMorph(1),
       PlaceObject2Ex(PlaceRatio{1, false, 1, Matrix{}, uint16_t{0}, std::nullopt, std::nullopt}), ShowFrame(),
       PlaceObject2Ex(PlaceRatio{1, true, std::nullopt, std::nullopt, uint16_t{65535}, std::nullopt, std::nullopt}),
       ShowFrame()});
}

// 100 x 100 px, root of two frames: a red box over the whole stage, masked
// by a small box from the second frame on.
std::vector<uint8_t> MaskMovie() {
  return Movie(
      100, 100, 2,
      {Background(255, 255, 255), BoxShape(1, 255, 0, 0, 2000), BoxShape(2, 0, 0, 255, 600), PlaceAt(2, 1), ShowFrame(),
       PlaceObject2Ex(PlaceRatio{1, false, 2, Matrix{}, std::nullopt, uint16_t{2}, std::nullopt}), ShowFrame()});
}

using Folder = MovieFolder;

void Ticks(SwfPlayer& player, int n) {
  for (int i = 0; i < n; ++i) player.Tick();
}

struct Case {
  const char* name;
  std::function<bool(SwfPlayer&, const Folder&)> load;
  QSize size;
  // Before the first picture (a field given the keyboard first).
  std::function<void(SwfPlayer&)> prepare;
  // What happens between the picture drawn and the next look.
  std::function<void(SwfPlayer&, QSize&)> change;
  bool redraws;
};

std::function<bool(SwfPlayer&, const Folder&)> Bytes(std::vector<uint8_t> bytes) {
  return [bytes = std::move(bytes)](SwfPlayer& player, const Folder&) { return player.LoadMovie(bytes); };
}

TEST(SwfDisplaySignatureTest, AStillDisplayKeepsItsSignatureAndAChangeGivesAnother) {
  const auto ticks = [](int n) { return [n](SwfPlayer& player, QSize&) { Ticks(player, n); }; };
  const Case cases[] = {
      // Still: the picture drawn before is the picture.
      {"a one-frame movie ticked", Bytes(ShapeMovie()), {200, 150}, {}, ticks(30), false},
      {"a sprite whose frames show the same", Bytes(SameFramesMovie()), {100, 100}, {}, ticks(30), false},
      {"a script setting a property to the value it has",
       Bytes(ScriptedBoxMovie("push \"/box\", 0, 10; setproperty")),
       {100, 100},
       {},
       ticks(30),
       false},
      {"a script setting a variable nothing shows",
       Bytes(ScriptedBoxMovie("push \"n\", 1; setvariable")),
       {100, 100},
       {},
       ticks(30),
       false},
      {"the mouse moving where no button is",
       Bytes(ButtonMovie()),
       {100, 100},
       {},
       [](SwfPlayer& player, QSize&) {
         player.SetMouse(10, 10, false);
         player.Tick();
         player.SetMouse(20, 30, false);
       },
       false},
      {"a field whose variable keeps its text",
       Bytes(FieldMovie()),
       {100, 60},
       {},
       [](SwfPlayer& player, QSize&) {
         player.SetVariable("v", SwfValue::String("a"));
         Ticks(player, 5);
       },
       false},
      {"a focused field ticked",
       Bytes(FieldMovie()),
       {100, 60},
       [](SwfPlayer& player) { player.SetMouse(20, 20, true); },
       ticks(30),
       false},
      // Changes.
      {"a frame that moves a sprite's box", Bytes(SpriteMovie()), {100, 100}, {}, ticks(1), true},
      {"a script moving a clip on a still frame",
       Bytes(ScriptedBoxMovie(StepProperty(0, 10))),
       {100, 100},
       {},
       ticks(2),
       true},
      {"a script turning a clip", Bytes(ScriptedBoxMovie(StepProperty(10, 30))), {100, 100}, {}, ticks(2), true},
      {"a script scaling a clip", Bytes(ScriptedBoxMovie(StepProperty(2, 50))), {100, 100}, {}, ticks(2), true},
      {"a script fading a clip", Bytes(ScriptedBoxMovie(StepProperty(6, -40))), {100, 100}, {}, ticks(2), true},
      {"a script hiding a clip",
       Bytes(ScriptedBoxMovie("push \"/box\", 7, \"/box\", 7; getproperty; not; setproperty")),
       {100, 100},
       {},
       ticks(2),
       true},
      {"the mouse over a button",
       Bytes(ButtonMovie()),
       {100, 100},
       {},
       [](SwfPlayer& player, QSize&) { player.SetMouse(75, 75, false); },
       true},
      {"a press on a button",
       Bytes(ButtonMovie()),
       {100, 100},
       [](SwfPlayer& player) { player.SetMouse(75, 75, false); },
       [](SwfPlayer& player, QSize&) { player.SetMouse(75, 75, true); },
       true},
      {"a script setting a field's variable",
       Bytes(FieldMovie()),
       {100, 60},
       {},
       [](SwfPlayer& player, QSize&) { player.SetVariable("v", SwfValue::String("aa")); },
       true},
      {"a click giving a field the keyboard",
       Bytes(FieldMovie()),
       {100, 60},
       {},
       [](SwfPlayer& player, QSize&) { player.SetMouse(60, 20, true); },
       true},
      {"typing into a field",
       Bytes(FieldMovie()),
       {100, 60},
       [](SwfPlayer& player) { player.SetMouse(60, 20, true); },
       [](SwfPlayer& player, QSize&) { player.EditTextInput("a"); },
       true},
      {"a field scrolled",
       Bytes(FieldMovie(kMultiline, "a\rb\ra\rb\ra")),
       {100, 60},
       {},
       [](SwfPlayer& player, QSize&) {
         player.SetTextScroll(*player.FindEditText(const_cast<SwfClip*>(player.root()), "v"), 2);
       },
       true},
      {"a script moving the level",
       Bytes(ScriptedBoxMovie("push \"_level0\", 0, \"_level0\", 0; getproperty; push 10; add; setproperty")),
       {100, 100},
       {},
       ticks(2),
       true},
      {"a morph's ratio", Bytes(MorphMovie()), {100, 100}, {}, ticks(1), true},
      {"a mask placed", Bytes(MaskMovie()), {100, 100}, {}, ticks(1), true},
      {"a movie loaded into a level",
       [](SwfPlayer& player, const Folder& folder) {
         folder.Write("level.swf", Movie(100, 100, 1, {BoxShape(1, 0, 128, 0), PlaceAt(1, 1), ShowFrame()}));
         return player.LoadMovieFile(folder.Write(
             "main.swf",
             Movie(100, 100, 1,
                   {Background(255, 255, 255),
                    DoAction(ScriptAssembler::Assemble("geturl \"level.swf\" \"_level1\"; stop")), ShowFrame()})));
       },
       {100, 100},
       {},
       ticks(1),
       true},
      {"a resize", Bytes(ShapeMovie()), {200, 150}, {}, [](SwfPlayer&, QSize& size) { size = QSize(260, 150); }, true},
      {"the background colour",
       Bytes(ShapeMovie()),
       {200, 150},
       {},
       [](SwfPlayer& player, QSize&) { player.SetBackgroundColor(0x000080); },
       true},
      {"the quality",
       Bytes(ShapeMovie()),
       {200, 150},
       {},
       [](SwfPlayer& player, QSize&) { player.SetQuality(SwfQuality::kLow); },
       true},
      {"the scale mode",
       Bytes(ShapeMovie()),
       {200, 200},
       {},
       [](SwfPlayer& player, QSize&) { player.SetScaleMode(SwfScaleMode::kExactFit); },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Folder folder;
    SwfPlayer player;
    player.SetMovieFolder(folder.dir.string());
    ASSERT_TRUE(c.load(player, folder));
    if (c.prepare) c.prepare(player);
    QSize size = c.size;
    const QImage before = player.RenderImage(size.width(), size.height());
    // Taken after drawing, as the control takes it.
    const SwfDisplaySignature drawn = player.DisplaySignature(size.width(), size.height());
    EXPECT_TRUE(player.DisplaySignature(size.width(), size.height()).Matches(drawn));
    c.change(player, size);
    const SwfDisplaySignature now = player.DisplaySignature(size.width(), size.height());
    const QImage after = player.RenderImage(size.width(), size.height());
    EXPECT_EQ(!now.Matches(drawn), c.redraws);
    // Each still case keeps its picture, and each change shows.
    if (c.redraws != (before != after)) {
      before.save(QString::fromStdString(TestOutputPath("swfplay_display_signature_before")));
      after.save(QString::fromStdString(TestOutputPath("swfplay_display_signature_after")));
      ADD_FAILURE() << (c.redraws ? "the change shows nothing" : "the still picture changed")
                    << "; pictures written to " << TestOutputPath("swfplay_display_signature_*");
    }
  }
}

TEST(SwfDisplaySignatureTest, AMovieReadAgainIsAnotherMovie) {
  // The same bytes give the same digest; the movie read again, perhaps at
  // the address of the one it replaced, still draws again.
  const std::vector<uint8_t> bytes = ShapeMovie();
  SwfPlayer player;
  ASSERT_TRUE(player.LoadMovie(bytes));
  const SwfDisplaySignature first = player.DisplaySignature(200, 150);
  ASSERT_TRUE(player.LoadMovie(bytes));
  EXPECT_FALSE(player.DisplaySignature(200, 150).Matches(first));
  EXPECT_TRUE(player.DisplaySignature(200, 150).Matches(player.DisplaySignature(200, 150)));
}

TEST(SwfDisplaySignatureTest, NothingDrawnMatchesNothing) {
  const SwfDisplaySignature none;
  EXPECT_FALSE(none.Matches(none));
  SwfPlayer player;
  // An empty player draws its ground: that has a signature of its own.
  EXPECT_TRUE(player.DisplaySignature(10, 10).Matches(player.DisplaySignature(10, 10)));
  EXPECT_FALSE(player.DisplaySignature(10, 10).Matches(none));
  EXPECT_FALSE(player.DisplaySignature(10, 10).Matches(player.DisplaySignature(11, 10)));
}

}  // namespace
}  // namespace morva::swfplay
