// Going back on a timeline keeps the objects that the frame gone to still
// shows (same depth, same character, placed by the same command and not
// removed since), with the state they have.

#include <gtest/gtest.h>

#include "swf_fixtures.h"
#include "swf_text_fixtures.h"
#include "swfplay/swf_player.h"

namespace morva::swfplay {
namespace {

using namespace morva::swftest;

SwfInstance* At(const SwfPlayer& player, uint16_t depth) {
  auto& display = const_cast<SwfClip*>(player.root())->display;
  auto it = display.find(depth);
  return it == display.end() ? nullptr : it->second.get();
}

// A sprite of `frames` frames showing a box.
std::vector<uint8_t> BoxSprite(uint16_t id, uint16_t frames) {
  std::vector<std::vector<uint8_t>> tags{
      PlaceObject2(Place{1, false, 1, Matrix::Translate(0, 0), std::nullopt, std::nullopt})};
  for (int i = 0; i < frames; ++i) tags.push_back(ShowFrame());
  return DefineSprite(id, frames, tags);
}

TEST(SwfRewindTest, ObjectsTheFrameStillShowsStay) {
  // Root of four frames; the last goes back to the second (gotoAndStop).
  std::vector<uint8_t> set_x;  // setProperty("/d7", _x, 50)
  PushString(set_x, "/d7");
  PushNumber(set_x, 0);
  PushNumber(set_x, 50);
  set_x.push_back(0x23);
  std::vector<uint8_t> back;
  GotoFrame(back, 1);
  back.push_back(0x07);
  auto place = [](uint16_t depth, bool move, std::optional<uint16_t> id, int x) {
    return PlaceObject2(Place{depth, move, id, Matrix::Translate(x, 0), std::nullopt,
                              id ? std::optional<std::string>("d" + std::to_string(depth)) : std::nullopt});
  };
  std::vector<std::vector<uint8_t>> tags{Background(255, 255, 255), BoxShape(1, 255, 0, 0), BoxSprite(10, 4),
                                         BoxSprite(11, 4)};
  // Frame 0.
  for (uint16_t d : {1, 2, 5, 6, 7}) tags.push_back(place(d, false, 10, 0));
  tags.push_back(ShowFrame());
  // Frame 1.
  tags.push_back(place(4, false, 10, 0));
  tags.push_back(ShowFrame());
  // Frame 2.
  tags.push_back(RemoveObject2(2));
  tags.push_back(place(2, false, 10, 0));
  tags.push_back(place(3, false, 10, 0));
  tags.push_back(place(5, true, 11, 0));
  tags.push_back(DoAction(set_x));
  tags.push_back(ShowFrame());
  // Frame 3.
  tags.push_back(place(6, true, std::nullopt, 500));
  tags.push_back(DoAction(back));
  tags.push_back(ShowFrame());

  SwfPlayer player;
  ASSERT_TRUE(player.LoadMovie(Movie(100, 100, 4, tags)));
  player.Tick();
  player.Tick();
  ASSERT_EQ(player.CurrentFrame(), 2);
  std::map<uint16_t, SwfInstance*> before;
  for (uint16_t d = 1; d <= 7; ++d) {
    before[d] = At(player, d);
    if (before[d] != nullptr) player.SetVariable("/d" + std::to_string(d) + ":mark", SwfValue::String("kept"));
  }
  player.Tick();  // frame 3, then back to frame 1
  ASSERT_EQ(player.CurrentFrame(), 1);

  struct Case {
    uint16_t depth;
    const char* what;
    bool shown;
    bool kept;
    uint16_t char_id;
    int sprite_frame;  // of a kept or new sprite
    double x;          // twips
  } cases[] = {
      {1, "placed before, untouched", true, true, 10, 3, 0},
      {2, "removed and placed again since", true, false, 10, 0, 0},
      {3, "placed after the frame", false, false, 0, 0, 0},
      {4, "placed on the frame itself", true, true, 10, 2, 0},
      {5, "moved with another sprite since: stays itself", true, true, 10, 3, 0},
      {6, "moved by the timeline since", true, true, 10, 3, 0},
      {7, "moved by a script, not by the timeline", true, true, 10, 3, 1000},
  };
  for (const Case& c : cases) {
    SwfInstance* now = At(player, c.depth);
    ASSERT_EQ(now != nullptr, c.shown) << c.what;
    if (!c.shown) continue;
    EXPECT_EQ(now == before[c.depth], c.kept) << c.what;
    EXPECT_EQ(now->char_id, c.char_id) << c.what;
    ASSERT_TRUE(now->clip) << c.what;
    EXPECT_EQ(now->clip->frame, c.sprite_frame) << c.what;
    EXPECT_EQ(now->matrix.tx, c.x) << c.what;
    EXPECT_EQ(now->name, "d" + std::to_string(c.depth)) << c.what;
    // A kept sprite keeps its variables; a new one starts without them.
    EXPECT_EQ(player.GetVariable("/d" + std::to_string(c.depth) + ":mark").ToString(), c.kept ? "kept" : "") << c.what;
  }
}

TEST(SwfRewindTest, ASpriteKeepsItsFrameAcrossALoop) {
  // The root loops over two frames; the sprite of five frames placed on the
  // first runs its first frame's script once, however often the root loops.
  std::vector<uint8_t> count;  // runs = runs + 1
  PushString(count, "runs");
  PushString(count, "runs");
  count.push_back(0x1C);
  PushNumber(count, 1);
  count.push_back(0x0A);
  count.push_back(0x1D);
  std::vector<std::vector<uint8_t>> sprite{DoAction(count)};
  for (int i = 0; i < 5; ++i) sprite.push_back(ShowFrame());
  std::vector<std::vector<uint8_t>> tags{Background(255, 255, 255), DefineSprite(10, 5, sprite),
                                         PlaceObject2(Place{1, false, 10, Matrix{}, std::nullopt, "s"}), ShowFrame(),
                                         ShowFrame()};
  SwfPlayer player;
  ASSERT_TRUE(player.LoadMovie(Movie(100, 100, 2, tags)));
  SwfInstance* sprite_inst = At(player, 1);
  ASSERT_NE(sprite_inst, nullptr);
  for (int tick = 1; tick <= 4; ++tick) {
    player.Tick();
    ASSERT_EQ(At(player, 1), sprite_inst) << tick;
    EXPECT_EQ(sprite_inst->clip->frame, tick) << tick;
    EXPECT_EQ(player.CurrentFrame(), tick % 2) << tick;
  }
  EXPECT_EQ(player.GetVariable("/s:runs").ToString(), "1");
}

TEST(SwfRewindTest, AFocusedFieldKeepsTheKeyboardAndItsTextAcrossALoop) {
  EditText e;
  e.id = 2;
  e.flags = 0x0001;  // outlines of the layout font; no variable
  e.font = std::make_pair(uint16_t{1}, uint16_t{400});
  e.xmin = 0;
  e.xmax = 1600;
  e.ymin = 0;
  e.ymax = 800;
  e.text = "ab";
  std::vector<std::vector<uint8_t>> tags{
      Background(255, 255, 255),
      LayoutFont2(1),
      DefineEditText(e),
      PlaceObject2(Place{1, false, 2, Matrix::Translate(200, 200), std::nullopt, "field"}),
      ShowFrame(),
      ShowFrame()};
  SwfPlayer player;
  ASSERT_TRUE(player.LoadMovie(Movie(100, 60, 2, tags)));
  player.RenderImage(100, 60);
  player.SetMouse(80, 20, true);
  player.SetMouse(80, 20, false);
  ASSERT_TRUE(player.HasFocusedEditText());
  SwfInstance* field = player.FocusedEditText();
  player.EditTextInput("cd");
  for (int tick = 0; tick < 3; ++tick) player.Tick();  // loops back to the first frame
  EXPECT_EQ(player.CurrentFrame(), 1);
  player.Tick();
  EXPECT_EQ(player.CurrentFrame(), 0);
  EXPECT_EQ(player.FocusedEditText(), field);
  EXPECT_EQ(At(player, 1), field);
  player.EditTextInput("e");
  EXPECT_EQ(field->edit->text, "abcde");
}

}  // namespace
}  // namespace morva::swfplay
