#include <gtest/gtest.h>

#include <cmath>

#include "script_assembler.h"
#include "swf_fixtures.h"
#include "swfplay/swf_player.h"

namespace morva::swfplay {
namespace {

using namespace morva::swftest;

struct RecordingHost : SwfPlayerHost {
  std::vector<std::pair<std::string, std::string>> commands;
  std::vector<std::string> urls;
  void OnFSCommand(const std::string& c, const std::string& a) override { commands.emplace_back(c, a); }
  void OnOpenUrl(const std::string& url, const std::string&) override { urls.push_back(url); }
};

// A root timeline of `frames` frames with actions on chosen frames.
std::vector<uint8_t> ActionMovie(int frames, const std::map<int, std::vector<uint8_t>>& actions,
                                 const std::vector<std::vector<uint8_t>>& extra = {},
                                 const std::map<int, std::string>& labels = {}) {
  std::vector<std::vector<uint8_t>> tags = extra;
  for (int f = 0; f < frames; ++f) {
    if (auto it = labels.find(f); it != labels.end()) tags.push_back(FrameLabel(it->second));
    if (auto it = actions.find(f); it != actions.end()) tags.push_back(DoAction(it->second));
    tags.push_back(ShowFrame());
  }
  return Movie(100, 100, static_cast<uint16_t>(frames), tags);
}

TEST(SwfActionsTest, FrameActionsSteerTheTimeline) {
  std::vector<uint8_t> stop{0x07};
  std::vector<uint8_t> jump;
  GotoFrame(jump, 4);  // to frame 4 (zero-based), which stops
  std::vector<uint8_t> to_label;
  ActionWithData(to_label, 0x8C, Str("END"));  // labels ignore case
  SwfPlayer player;
  ASSERT_TRUE(player.LoadMovie(ActionMovie(7, {{1, jump}, {4, stop}, {5, to_label}}, {}, {{6, "end"}})));
  EXPECT_EQ(player.CurrentFrame(), 0);
  EXPECT_TRUE(player.IsPlaying());
  player.Tick();  // frame 1 jumps on to 4, whose Stop runs in the same step
  EXPECT_EQ(player.CurrentFrame(), 4);
  EXPECT_FALSE(player.IsPlaying());
  player.Tick();
  EXPECT_EQ(player.CurrentFrame(), 4);
  player.Play();
  player.Tick();  // frame 5 goes to the label "end"
  EXPECT_EQ(player.CurrentFrame(), 6);
}

TEST(SwfActionsTest, NextPrevAndPlayActions) {
  std::vector<uint8_t> next{0x04};
  std::vector<uint8_t> prev{0x05, 0x06};  // back one frame, then play on
  SwfPlayer player;
  ASSERT_TRUE(player.LoadMovie(ActionMovie(5, {{1, next}, {3, prev}})));
  player.Tick();  // frame 1 -> NextFrame -> 2, stopped
  EXPECT_EQ(player.CurrentFrame(), 2);
  EXPECT_FALSE(player.IsPlaying());
  player.Play();
  player.Tick();  // frame 3 -> back to 2 and play
  EXPECT_EQ(player.CurrentFrame(), 2);
  EXPECT_TRUE(player.IsPlaying());
}

TEST(SwfActionsTest, GetUrlGoesToTheHostOnlyForSafeSchemes) {
  struct Case {
    const char* url;
    const char* base;
    const char* expect_url;  // nullptr: not opened
  };
  const Case cases[] = {
      {"http://example.com/a", "", "http://example.com/a"},
      {"HTTPS://example.com/", "", "HTTPS://example.com/"},
      {"mailto:someone@example.com", "", "mailto:someone@example.com"},
      {"javascript:alert(1)", "", nullptr},
      {"file:///etc/passwd", "", nullptr},
      {"/bin/sh", "", nullptr},
      {"page.html", "", nullptr},
      {"page.html", "http://example.com/dir/movie.swf", "http://example.com/dir/page.html"},
      {"/top.html", "https://example.com/dir/", "https://example.com/top.html"},
      {"page.html", "file:///home/u/", nullptr},
      {"http://example.com/\nx", "", nullptr},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> a;
    GetUrl(a, c.url, "_blank");
    SwfPlayer player;
    RecordingHost host;
    player.SetHost(&host);
    player.SetBase(c.base);
    ASSERT_TRUE(player.LoadMovie(ActionMovie(1, {{0, a}})));
    if (c.expect_url == nullptr) {
      EXPECT_TRUE(host.urls.empty()) << c.url;
    } else {
      ASSERT_EQ(host.urls.size(), 1u) << c.url;
      EXPECT_EQ(host.urls[0], c.expect_url);
    }
    EXPECT_TRUE(host.commands.empty());
  }
}

TEST(SwfActionsTest, FsCommandRaisesTheEvent) {
  std::vector<uint8_t> a;
  GetUrl(a, "FSCommand:quit", "");
  GetUrl(a, "fscommand:fullscreen", "true");
  SwfPlayer player;
  RecordingHost host;
  player.SetHost(&host);
  ASSERT_TRUE(player.LoadMovie(ActionMovie(1, {{0, a}})));
  ASSERT_EQ(host.commands.size(), 2u);
  EXPECT_EQ(host.commands[0], (std::pair<std::string, std::string>{"quit", ""}));
  EXPECT_EQ(host.commands[1], (std::pair<std::string, std::string>{"fullscreen", "true"}));
  EXPECT_TRUE(host.urls.empty());
}

TEST(SwfActionsTest, FsCommandUrlsReachTheHostWhateverTargetAndFlags) {
  // loadMovie("FSCommand:quit", "") and its kin compile to GetURL2 with load
  // flags; every one of them is an FSCommand, never a file to load.
  struct Case {
    const char* name;
    const char* script;
    const char* command;
    const char* args;
  };
  const Case cases[] = {
      {"loadMovie into a clip", "push \"FSCommand:quit\", \"\"; geturl2 64", "quit", ""},
      {"loadMovie with POST", "push \"fscommand:quit\", \"/\"; geturl2 66", "quit", "/"},
      {"loadVariables", "push \"FSCOMMAND:fullscreen\", \"true\"; geturl2 192", "fullscreen", "true"},
      {"loadMovieNum", "push \"FSCommand:afAbout\", \"_level1\"; geturl2 0", "afAbout", "_level1"},
      {"getURL to a level", "geturl \"FSCommand:quit\" \"_level0\"", "quit", "_level0"},
  };
  for (const Case& c : cases) {
    SwfPlayer player;
    RecordingHost host;
    player.SetHost(&host);
    ASSERT_TRUE(
        player.LoadMovie(Movie(10, 10, 1, {DoAction(ScriptAssembler::Assemble(c.script)), ShowFrame()}, false, 5)));
    ASSERT_EQ(host.commands.size(), 1u) << c.name;
    EXPECT_EQ(host.commands[0], (std::pair<std::string, std::string>{c.command, c.args})) << c.name;
    EXPECT_TRUE(host.urls.empty()) << c.name;
  }
}

// Runs a program on frame 0 and returns the root variable "r".
std::string RunProgram(const std::vector<uint8_t>& code, int version = 4) {
  std::vector<std::vector<uint8_t>> tags{DoAction(code), ShowFrame()};
  SwfPlayer player;
  EXPECT_TRUE(player.LoadMovie(Movie(10, 10, 1, tags, false, static_cast<uint8_t>(version))));
  return player.GetVariable("r").ToString();
}

std::vector<uint8_t> SetR(std::vector<uint8_t> code) {
  // code leaves one value on the stack; "r" is pushed under it first.
  std::vector<uint8_t> a;
  PushString(a, "r");
  a.insert(a.end(), code.begin(), code.end());
  a.push_back(0x1D);
  return a;
}

TEST(SwfActionsTest, StackMachinePrograms) {
  auto num = [](float f) {
    std::vector<uint8_t> a;
    PushNumber(a, f);
    return a;
  };
  auto str = [](const std::string& s) {
    std::vector<uint8_t> a;
    PushString(a, s);
    return a;
  };
  auto cat = [](std::initializer_list<std::vector<uint8_t>> parts) {
    std::vector<uint8_t> out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
  };
  struct Case {
    const char* name;
    std::vector<uint8_t> code;
    std::string expect;
  };
  const std::vector<Case> cases = {
      {"add", cat({num(2), num(3), {0x0A}}), "5"},
      {"subtract", cat({num(2), num(3), {0x0B}}), "-1"},
      {"multiply", cat({num(2.5f), num(4), {0x0C}}), "10"},
      {"divide", cat({num(1), num(4), {0x0D}}), "0.25"},
      {"divide by zero", cat({num(1), num(0), {0x0D}}), "#ERROR#"},
      {"less", cat({num(1), num(2), {0x0F}}), "1"},
      {"equals", cat({num(2), str("2"), {0x0E}}), "1"},
      {"and/or/not", cat({num(1), num(0), {0x10}, {0x12}}), "1"},
      {"string add", cat({str("ab"), str("cd"), {0x21}}), "abcd"},
      {"string equals", cat({str("ab"), str("ab"), {0x13}}), "1"},
      {"string length", cat({str("hello"), {0x14}}), "5"},
      {"mb length", cat({str("\x82\xA0" "a"), {0x31}}), "2"},
      {"extract", cat({str("abcdef"), num(2), num(3), {0x15}}), "bcd"},
      {"mb extract", cat({str("\x82\xA0\x82\xA2" "b"), num(2), num(1), {0x35}}), "\x82\xA2"},
      {"extract past end", cat({str("abc"), num(3), num(10), {0x15}}), "c"},
      {"to integer", cat({num(-3.75f), {0x18}}), "-3"},
      {"char to ascii", cat({str("A"), {0x32}}), "65"},
      {"ascii to char", cat({num(66), {0x33}}), "B"},
      {"mb char to ascii", cat({str("\x82\xA0"), {0x36}}), "33440"},
      {"mb ascii to char", cat({num(33440), {0x37}}), "\x82\xA0"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RunProgram(SetR(c.code)), c.expect) << c.name;
  }
}

TEST(SwfActionsTest, JumpsVariablesAndLoops) {
  // i = 0; while (i < 10) i = i + 1; r = i
  std::vector<uint8_t> a;
  PushString(a, "i");
  PushNumber(a, 0);
  a.push_back(0x1D);
  const size_t loop = a.size();
  PushString(a, "i");
  a.push_back(0x1C);
  PushNumber(a, 10);
  a.push_back(0x0F);
  a.push_back(0x12);
  std::vector<uint8_t> body;
  PushString(body, "i");
  PushString(body, "i");
  body.push_back(0x1C);
  PushNumber(body, 1);
  body.push_back(0x0A);
  body.push_back(0x1D);
  Jump(a, 0x9D, static_cast<int16_t>(body.size() + 5));  // leave when !(i < 10)
  a.insert(a.end(), body.begin(), body.end());
  Jump(a, 0x99, static_cast<int16_t>(-(static_cast<int>(a.size() + 5 - loop))));
  PushString(a, "r");
  PushString(a, "i");
  a.push_back(0x1C);
  a.push_back(0x1D);
  EXPECT_EQ(RunProgram(a), "10");
}

TEST(SwfActionsTest, EndlessLoopIsStoppedByTheBudgetAndPlaybackGoesOn) {
  std::vector<uint8_t> spin;
  Jump(spin, 0x99, -5);  // jumps onto itself
  SwfPlayer player;
  SwfLimits limits;
  limits.max_actions_per_frame = 5000;
  player.SetLimits(limits);
  ASSERT_TRUE(player.LoadMovie(ActionMovie(3, {{1, spin}})));
  player.Tick();
  EXPECT_EQ(player.CurrentFrame(), 1);
  EXPECT_GE(player.actions_run(), 5000);
  player.Tick();
  EXPECT_EQ(player.CurrentFrame(), 2);
}

TEST(SwfActionsTest, GotoPingPongBetweenFramesEnds) {
  // Frame 1 goes to frame 3 and frame 3 back to frame 1, each placing a shape.
  std::vector<uint8_t> to3, to1;
  GotoFrame(to3, 3);
  to3.push_back(0x06);
  GotoFrame(to1, 1);
  to1.push_back(0x06);
  const auto place = PlaceObject2(Place{1, false, 1, Matrix{}, std::nullopt, std::nullopt});
  std::vector<std::vector<uint8_t>> tags{BoxShape(1, 1, 2, 3), ShowFrame(), place, DoAction(to3), ShowFrame(),
                                         RemoveObject2(1), ShowFrame(), place, DoAction(to1), ShowFrame()};
  SwfPlayer player;
  SwfLimits limits;
  limits.max_actions_per_frame = 10000;
  player.SetLimits(limits);
  ASSERT_TRUE(player.LoadMovie(Movie(10, 10, 4, tags)));
  player.Tick();
  EXPECT_GE(player.actions_run(), 10000);
  player.Stop();
  player.GotoFrame(0);
  EXPECT_EQ(player.CurrentFrame(), 0);
}

TEST(SwfActionsTest, CallRunsAnotherFrameAndRecursionIsLimited) {
  // Frame 2 ("sub") adds 1 to n and calls itself; frame 0 calls it.
  std::vector<uint8_t> sub;
  PushString(sub, "n");
  PushString(sub, "n");
  sub.push_back(0x1C);
  PushNumber(sub, 1);
  sub.push_back(0x0A);
  sub.push_back(0x1D);
  PushString(sub, "sub");
  ActionWithData(sub, 0x9E, {});
  std::vector<uint8_t> start;
  PushString(start, "sub");
  ActionWithData(start, 0x9E, {});
  start.push_back(0x07);
  SwfPlayer player;
  ASSERT_TRUE(player.LoadMovie(ActionMovie(3, {{0, start}, {2, sub}}, {}, {{2, "sub"}})));
  // The call itself, then one level per nested call up to the limit.
  EXPECT_EQ(player.GetVariable("n").ToString(), "16");
  EXPECT_EQ(player.CurrentFrame(), 0);  // Call does not move the playhead
  EXPECT_FALSE(player.IsPlaying());
}

TEST(SwfActionsTest, SetTargetReachesANamedSprite) {
  std::vector<uint8_t> a;
  ActionWithData(a, 0x8B, Str("walker"));
  a.push_back(0x07);  // stop the sprite only
  ActionWithData(a, 0x8B, Str(""));
  PushString(a, "/walker:v");
  PushString(a, "set");
  a.push_back(0x1D);
  // GotoFrame2 with a "target:frame" string, and GetProperty _currentframe.
  PushString(a, "r");
  PushString(a, "/walker");
  PushNumber(a, 4);
  a.push_back(0x22);
  a.push_back(0x1D);
  const auto sprite = SpriteMovie();
  std::vector<std::vector<uint8_t>> tags{BoxShape(1, 255, 0, 0)};
  tags.push_back(DefineSprite(2, 2,
                              {PlaceObject2(Place{1, false, 1, Matrix{}, std::nullopt, std::nullopt}), ShowFrame(),
                               ShowFrame()}));
  tags.push_back(PlaceObject2(Place{1, false, 2, Matrix{}, std::nullopt, "walker"}));
  tags.push_back(DoAction(a));
  tags.push_back(ShowFrame());
  tags.push_back(ShowFrame());
  SwfPlayer player;
  ASSERT_TRUE(player.LoadMovie(Movie(100, 100, 2, tags)));
  EXPECT_EQ(player.GetVariable("/walker:v").ToString(), "set");
  EXPECT_EQ(player.GetVariable("r").ToString(), "1");
  player.Tick();
  player.Tick();
  const SwfClip* walker = FindAtDepth(player.root()->display, 1)->second->clip.get();
  EXPECT_EQ(walker->frame, 0);  // stopped by the root's actions
  EXPECT_FALSE(walker->playing);
}

TEST(SwfActionsTest, ButtonActionsAndKeysRunOnTheirTransitions) {
  SwfPlayer player;
  RecordingHost host;
  player.SetHost(&host);
  ASSERT_TRUE(player.LoadMovie(ButtonMovie()));
  player.RenderImage(100, 100);
  player.SetMouse(75, 75, false);
  player.SetMouse(75, 75, true);
  EXPECT_TRUE(host.commands.empty());
  player.SetMouse(75, 75, false);  // release inside: OverDownToOverUp
  ASSERT_EQ(host.commands.size(), 1u);
  EXPECT_EQ(host.commands[0].first, "clicked");
  EXPECT_EQ(host.commands[0].second, "now");
  player.SetMouse(75, 75, true);
  player.SetMouse(5, 5, false);  // released outside: no click
  EXPECT_EQ(host.commands.size(), 1u);
  player.KeyPress('b');
  EXPECT_EQ(host.commands.size(), 1u);
  player.KeyPress('a');
  ASSERT_EQ(host.commands.size(), 2u);
  EXPECT_EQ(host.commands[1].first, "key");
}

TEST(SwfActionsTest, Swf4GotoUrlPropertiesAndQuality) {
  std::vector<uint8_t> a;
  // GetURL2 with an fscommand built on the stack.
  PushString(a, "FSCommand:");
  PushString(a, "go");
  a.push_back(0x21);
  PushString(a, "arg");
  ActionWithData(a, 0x9A, {0});
  // _x of the sprite to 40 px, _visible of nothing (ignored), quality toggled.
  PushString(a, "/walker");
  PushNumber(a, 0);
  PushNumber(a, 40);
  a.push_back(0x23);
  PushString(a, "/nobody");
  PushNumber(a, 7);
  PushNumber(a, 0);
  a.push_back(0x23);
  a.push_back(0x08);
  // r = random(5), t = getTime() >= 0
  PushString(a, "r");
  PushNumber(a, 5);
  a.push_back(0x30);
  a.push_back(0x1D);
  PushString(a, "t");
  a.push_back(0x34);
  PushNumber(a, 0);
  a.push_back(0x0F);
  a.push_back(0x12);
  a.push_back(0x1D);
  // GotoFrame2 to the label "last" and play.
  PushString(a, "last");
  ActionWithData(a, 0x9F, {1});
  std::vector<std::vector<uint8_t>> tags{BoxShape(1, 255, 0, 0)};
  tags.push_back(DefineSprite(2, 1, {PlaceObject2(Place{1, false, 1, Matrix{}, std::nullopt, std::nullopt}),
                                     ShowFrame()}));
  tags.push_back(PlaceObject2(Place{1, false, 2, Matrix{}, std::nullopt, "walker"}));
  tags.push_back(DoAction(a));
  tags.push_back(ShowFrame());
  tags.push_back(ShowFrame());
  tags.push_back(FrameLabel("last"));
  tags.push_back(ShowFrame());
  SwfPlayer player;
  RecordingHost host;
  player.SetHost(&host);
  ASSERT_TRUE(player.LoadMovie(Movie(100, 100, 3, tags)));
  ASSERT_EQ(host.commands.size(), 1u);
  EXPECT_EQ(host.commands[0], (std::pair<std::string, std::string>{"go", "arg"}));
  EXPECT_EQ(player.quality(), SwfQuality::kLow);
  const double r = player.GetVariable("r").ToNumber();
  EXPECT_TRUE(r >= 0 && r < 5 && r == std::floor(r));
  EXPECT_EQ(player.GetVariable("t").ToString(), "true");  // a version 5 movie pushes booleans
  EXPECT_EQ(player.CurrentFrame(), 2);
  EXPECT_TRUE(player.IsPlaying());
  const QImage img = player.RenderImage(100, 100);
  EXPECT_EQ(img.pixel(45, 25) & 0xFFFFFF, 0xFF0000u);  // moved 40 px right
  EXPECT_EQ(img.pixel(25, 25) & 0xFFFFFF, 0xFFFFFFu);
}

TEST(SwfActionsTest, DamagedActionListsStopWithoutHarm) {
  const std::vector<std::vector<uint8_t>> programs = {
      {0x96, 0xFF, 0x00},              // length past the end
      {0x96, 0x02, 0x00, 0x00, 'a'},   // string without NUL
      {0x99, 0x02, 0x00, 0x00, 0x70},  // jump far past the end
      {0x99, 0x02, 0x00, 0x00, 0x80},  // jump before the start
      {0x9E, 0x00, 0x00},              // call with an empty stack
      {0x1D, 0x1C, 0x23, 0x22, 0x0D},  // everything on an empty stack
      {0x8B, 0x00, 0x00},              // SetTarget without a string
      {0x40, 0x41, 0x42, 0x52},        // later object actions: skipped
  };
  for (const auto& p : programs) {
    SwfPlayer player;
    ASSERT_TRUE(player.LoadMovie(ActionMovie(2, {{0, p}})));
    player.Tick();
    EXPECT_EQ(player.CurrentFrame(), 1);
  }
}

}  // namespace
}  // namespace morva::swfplay
