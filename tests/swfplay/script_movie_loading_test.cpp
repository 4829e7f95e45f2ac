// Movies that scripts load: files next to the opened movie replace it, or
// the timeline of a clip, at the next frame; addresses and paths out of its
// folder are refused; a clip or the whole movie can be unloaded.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "script_test_support.h"
#include "swf_media_fixtures.h"
#include "swfplay/script/local_movie_path.h"

namespace morva::swfplay {
namespace {

using namespace morva::swftest;
namespace fs = std::filesystem;

// A fresh folder with "sub" inside and "outside.swf" beside the folder.
struct Folder {
  fs::path dir;
  Folder() {
    dir = fs::temp_directory_path() / ("script_loading_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "movies" / "sub");
  }
  ~Folder() { fs::remove_all(dir); }
  fs::path movies() const { return dir / "movies"; }
  void Write(const fs::path& path, const std::vector<uint8_t>& bytes) const {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
};

TEST(ScriptMovieLoadingTest, OnlyFilesInTheMoviesFolderAreLoaded) {
  Folder f;
  const std::string root = f.movies().string();
  const std::string sub = (f.movies() / "sub").string();
  f.Write(f.movies() / "b.swf", {});
  fs::create_symlink(f.dir, f.movies() / "up");
  struct Case {
    const char* name;
    std::string base;
    std::string url;
    std::string expect;  // "" for refused
  };
  const Case cases[] = {
      {"a name beside the movie", root, "b.swf", root + "/b.swf"},
      {"a folder below", root, "sub/c.swf", sub + "/c.swf"},
      {"backslashes of Windows", root, "sub\\c.swf", sub + "/c.swf"},
      {"dots that stay inside", root, "./sub/../b.swf", root + "/b.swf"},
      {"a query is not part of the name", root, "b.swf?x=1#top", root + "/b.swf"},
      {"relative to the movie playing now", sub, "c.swf", sub + "/c.swf"},
      {"back up from below, still inside", sub, "../b.swf", root + "/b.swf"},
      {"an absolute path inside", root, root + "/sub/c.swf", sub + "/c.swf"},
      {"out through ..", root, "../outside.swf", ""},
      {"out through .. from below", sub, "../../outside.swf", ""},
      {"out through a link", root, "up/outside.swf", ""},
      {"an absolute path outside", root, "/etc/passwd", ""},
      {"the folder itself", root, ".", ""},
      {"http", root, "http://example.com/b.swf", ""},
      {"file URL", root, "file://" + root + "/b.swf", ""},
      {"a drive letter", root, "C:\\b.swf", ""},
      {"javascript", root, "javascript:alert(1)", ""},
      {"control characters", root, "b\n.swf", ""},
      {"nothing", root, "", ""},
  };
  for (const Case& c : cases) {
    std::string why;
    const auto got = script::ResolveLocalMovie(root, c.base, c.url, &why);
    EXPECT_EQ(got.value_or(""), c.expect) << c.name;
    if (!got) {
      EXPECT_FALSE(why.empty()) << c.name;
    }
  }
  std::string why;
  EXPECT_FALSE(script::ResolveLocalMovie("", "", "b.swf", &why)) << "no folder";
}

// A movie that traces `name` on its first frame, then runs `script`.
std::vector<uint8_t> NamedMovie(const std::string& name, const std::string& script = "", int frames = 2) {
  std::vector<std::vector<uint8_t>> tags{DoAction(ScriptAssembler::Assemble("push \"" + name + "\"; trace\n" + script)),
                                         ShowFrame()};
  for (int i = 1; i < frames; ++i) tags.push_back(ShowFrame());
  return Movie(100, 100, static_cast<uint16_t>(frames), tags);
}

TEST(ScriptMovieLoadingTest, LoadingReplacesTheMovieAtTheNextFrame) {
  Folder f;
  f.Write(f.movies() / "sub" / "b.swf", NamedMovie("b", "", 3));
  f.Write(f.movies() / "damaged.swf", {'F', 'W', 'S', 5, 1, 2});
  f.Write(f.dir / "outside.swf", NamedMovie("outside"));
  struct Case {
    const char* name;
    std::string script;
    const char* trace;  // after one tick
    int total_frames;   // of the movie then playing
  };
  const Case cases[] = {
      {"loadMovieNum into level 0", "geturl \"sub/b.swf\" \"_level0\"", "a|b", 3},
      {"GetURL2 into _level0", "push \"sub/b.swf\", \"_level0\"; geturl2 0", "a|b", 3},
      {"loadMovie into _root", "push \"sub/b.swf\", \"_root\"; geturl2 64", "a|b", 3},
      {"loadMovie into this timeline", "push \"sub/b.swf\", \"\"; geturl2 64", "a|b", 3},
      {"the loadMovie method of the root",
       "push \"sub/b.swf\", 1, \"_root\"; getvariable; push \"loadMovie\"; callmethod; pop", "a|b", 3},
      {"the last load wins", "geturl \"damaged.swf\" \"_level0\"; geturl \"sub/b.swf\" \"_level0\"", "a|b", 3},
      {"a damaged file leaves the movie", "geturl \"damaged.swf\" \"_level0\"", "a", 2},
      {"out of the folder", "geturl \"../outside.swf\" \"_level0\"", "a", 2},
      {"an address", "geturl \"http://example.com/b.swf\" \"_level0\"", "a", 2},
      {"a level above 0 plays over the movie", "geturl \"sub/b.swf\" \"_level1\"", "a|b", 2},
      {"loading variables leaves the movie", "push \"sub/b.swf\", \"_level0\"; geturl2 128", "a", 2},
      {"unloadMovieNum(0) empties the player", "geturl \"\" \"_level0\"", "a", 0},
  };
  for (const Case& c : cases) {
    f.Write(f.movies() / "a.swf", NamedMovie("a", c.script));
    SwfPlayer player;
    TraceHost host;
    player.SetHost(&host);
    ASSERT_TRUE(player.LoadMovieFile((f.movies() / "a.swf").string())) << c.name;
    // Nothing changes until the frame's scripts are done.
    EXPECT_EQ(player.TotalFrames(), 2) << c.name;
    player.Tick();
    EXPECT_EQ(JoinLines(host.lines), c.trace) << c.name;
    EXPECT_EQ(player.TotalFrames(), c.total_frames) << c.name;
    EXPECT_FALSE(player.HasPendingLoad()) << c.name;
  }
}

TEST(ScriptMovieLoadingTest, LoadVariablesSetsTheTargetsVariablesAtTheNextFrame) {
  Folder f;
  f.Write(f.movies() / "vars.txt", {'x', '=', '2', '&', 'h', 'i', '=', 'a', '+', 'b', '%', '2', '6', 'c', '&',
                                    'e', 'm', 'p', 't', 'y', '&', '=', 'n', 'o', '&', 'm', '=', 'a', '=', 'b'});
  f.Write(f.movies() / "sub" / "v.txt", {'x', '=', 's', 'u', 'b'});
  f.Write(f.dir / "outside.txt", {'x', '=', 'o', 'u', 't'});
  // Frame 2 traces the root's x, hi, empty and m, then the clip's x.
  const std::string show =
      "push \"x\"; getvariable; trace; push \"hi\"; getvariable; trace; push \"empty\"; getvariable; trace;"
      "push \"m\"; getvariable; trace; push \"/kid:x\"; getvariable; trace";
  struct Case {
    const char* name;
    const char* script;
    const char* trace;
  };
  const Case cases[] = {
      {"loadVariablesNum into level 0", "push \"vars.txt\", \"_level0\"; geturl2 128", "1|2|a b&c||a=b|-"},
      {"loadVariables into a clip", "push \"sub/v.txt\", \"kid\"; geturl2 192", "1|1|1|-|-|sub"},
      {"a clip that is not there", "push \"vars.txt\", \"nobody\"; geturl2 192", "1|1|1|-|-|-"},
      {"out of the folder", "push \"../outside.txt\", \"_level0\"; geturl2 128", "1|1|1|-|-|-"},
      {"an address", "push \"http://example.com/v.txt\", \"_level0\"; geturl2 128", "1|1|1|-|-|-"},
  };
  for (const Case& c : cases) {
    std::vector<std::vector<uint8_t>> tags{DefineSprite(1, 1, {ShowFrame()}),
                                           PlaceObject2(Place{1, false, 1, Matrix{}, std::nullopt, "kid"})};
    tags.push_back(DoAction(ScriptAssembler::Assemble(
        "push \"x\", 1; setvariable; push \"hi\", 1; setvariable; push \"empty\", \"-\"; setvariable\n"
        "push \"m\", \"-\"; setvariable; push \"/kid:x\", \"-\"; setvariable\n" +
        std::string(c.script) + "\npush \"x\"; getvariable; trace")));
    tags.push_back(ShowFrame());
    tags.push_back(DoAction(ScriptAssembler::Assemble(show)));
    tags.push_back(ShowFrame());
    f.Write(f.movies() / "a.swf", Movie(100, 100, 2, tags));
    SwfPlayer player;
    TraceHost host;
    player.SetHost(&host);
    ASSERT_TRUE(player.LoadMovieFile((f.movies() / "a.swf").string())) << c.name;
    player.Tick();
    EXPECT_EQ(JoinLines(host.lines), c.trace) << c.name;
  }
}

// The loading function of data objects (reached by number in a version 5
// movie): the file's text, up to a zero byte, reaches onData at the next
// frame; a file that cannot be read gives undefined.
TEST(ScriptMovieLoadingTest, DataLoadsReachOnDataAtTheNextFrame) {
  Folder f;
  f.Write(f.movies() / "data.txt", {'a', '=', '1', 0, 'x'});
  f.Write(f.dir / "outside.txt", {'o', 'u', 't'});
  const std::string script =
      "push \"o\", 0, \"Object\"; newobject; setvariable\n"
      "push \"o\"; getvariable; push \"load\", 0, 301, 2, \"ASnative\"; callfunction; setmember\n"
      "push \"o\"; getvariable; push \"onData\"; function - s; push \"s\"; getvariable; typeof; trace; "
      "push \"s\"; getvariable; trace; push \"this\"; getvariable; push \"_bytesTotal\"; getmember; trace; end; "
      "setmember\n"
      "push 0, \"o\"; getvariable; push \"load\"; callmethod; trace\n"
      "push \"data.txt%00junk\", 1, \"o\"; getvariable; push \"load\"; callmethod; trace\n"
      "push \"o\"; getvariable; push \"_bytesLoaded\"; getmember; trace\n"
      "push \"missing.txt\", 1, \"o\"; getvariable; push \"load\"; callmethod; pop\n"
      "push \"../outside.txt\", 1, \"o\"; getvariable; push \"load\"; callmethod; pop";
  f.Write(f.movies() / "a.swf", ScriptMovie(script, 5, {}, 2));
  SwfPlayer player;
  TraceHost host;
  player.SetHost(&host);
  ASSERT_TRUE(player.LoadMovieFile((f.movies() / "a.swf").string()));
  EXPECT_EQ(JoinLines(host.lines), "false|true|0");
  player.Tick();
  EXPECT_EQ(JoinLines(host.lines), "false|true|0|string|a=1|5|undefined|undefined|5|undefined|undefined|5");
}

// XML.load goes through the same loader: the document's onData parses the
// text and tells onLoad true; a refused or missing file reaches onData as
// undefined, and onLoad hears false.
TEST(ScriptMovieLoadingTest, XmlLoadsReachOnDataAtTheNextFrame) {
  Folder f;
  const std::string text = "<r><a/></r>";
  f.Write(f.movies() / "doc.xml", std::vector<uint8_t>(text.begin(), text.end()));
  f.Write(f.dir / "outside.xml", std::vector<uint8_t>(text.begin(), text.end()));
  auto load = [](const std::string& name, const std::string& url) {
    return "push \"" + name + "\", 0, \"XML\"; newobject; setvariable\n" + "push \"" + name +
           "\"; getvariable; push \"onLoad\"; function - ok; push \"ok\"; getvariable; trace; push \"this\"; "
           "getvariable; push \"firstChild\"; getmember; trace; end; setmember\n" +
           "push \"" + url + "\", 1, \"" + name + "\"; getvariable; push \"load\"; callmethod; trace\n";
  };
  const std::string script = load("x", "doc.xml") + load("y", "../outside.xml") + load("z", "missing.xml") +
                             "push \"x\"; getvariable; push \"loaded\"; getmember; trace";
  f.Write(f.movies() / "a.swf", ScriptMovie(script, 5, {}, 2));
  SwfPlayer player;
  TraceHost host;
  player.SetHost(&host);
  ASSERT_TRUE(player.LoadMovieFile((f.movies() / "a.swf").string()));
  EXPECT_EQ(JoinLines(host.lines), "true|true|true|false");
  player.Tick();
  EXPECT_EQ(JoinLines(host.lines), "true|true|true|false|true|<r><a /></r>|false|null|false|null");
}

TEST(ScriptMovieLoadingTest, LoadedMoviesLoadFromTheirOwnFolderButNeverLeaveTheFirst) {
  Folder f;
  f.Write(f.movies() / "a.swf", NamedMovie("a", "geturl \"sub/b.swf\" \"_level0\""));
  f.Write(f.movies() / "sub" / "b.swf", NamedMovie("b", "geturl \"c.swf\" \"_level0\""));
  f.Write(f.movies() / "sub" / "c.swf", NamedMovie("c", "geturl \"../../outside.swf\" \"_level0\""));
  f.Write(f.dir / "outside.swf", NamedMovie("outside"));
  SwfPlayer player;
  TraceHost host;
  player.SetHost(&host);
  ASSERT_TRUE(player.LoadMovieFile((f.movies() / "a.swf").string()));
  // Each load comes with a tick; c's load out of the folder is refused.
  for (int i = 0; i < 3; ++i) player.Tick();
  EXPECT_EQ(JoinLines(host.lines), "a|b|c");
  EXPECT_EQ(player.CurrentFrame(), 1);
}

TEST(ScriptMovieLoadingTest, UnloadingAClipLeavesItEmpty) {
  // "kid" shows a 50 px box; unloadMovie empties it, loading a movie into
  // it is refused (the movie has no folder), and it stays on stage with its
  // properties.
  const std::vector<std::vector<uint8_t>> tags{BoxShape(1, 255, 0, 0),
                                               DefineSprite(10, 2, {PlaceAt(1, 1), ShowFrame(), ShowFrame()}),
                                               PlaceAt(1, 10, Matrix::Translate(200, 200), "kid")};
  const std::string script =
      "push \"kid.swf\", \"kid\"; geturl2 64\n"
      "push \"kid\"; getvariable; push \"_width\"; getmember; trace\n"
      "push 0, \"kid\"; getvariable; push \"unloadMovie\"; callmethod; pop\n"
      "push \"kid\"; getvariable; push \"_width\"; getmember; trace\n"
      "push \"kid\"; getvariable; push \"_x\"; getmember; trace";
  SwfPlayer player;
  TraceHost host;
  player.SetHost(&host);
  ASSERT_TRUE(player.LoadMovie(ScriptMovie(script, 5, tags, 2)));
  EXPECT_EQ(JoinLines(host.lines), "50|0|10");
  const SwfClip* kid = testing::ChildClip(testing::Root(player), "kid");
  ASSERT_NE(kid, nullptr);
  EXPECT_TRUE(kid->display.empty());
  player.Tick();
  player.Tick();
  EXPECT_TRUE(kid->display.empty());
  EXPECT_EQ(player.RenderImage(100, 100).pixelColor(20, 20), QColor(255, 255, 255));
  // The same through the action, on the root's own clip path.
  SwfPlayer again;
  ASSERT_TRUE(again.LoadMovie(ScriptMovie("push \"\", \"/kid\"; geturl2 64", 5, tags, 2)));
  EXPECT_TRUE(testing::ChildClip(testing::Root(again), "kid")->display.empty());
}

// The stage of a.swf: "kid" (sprite 10: a red 50 px box, character 1) at
// (10, 10) px, with a data event that traces "data", and `script` in the
// first of two frames.
std::vector<uint8_t> StageWithKid(const std::string& script) {
  const std::vector<std::vector<uint8_t>> tags{
      BoxShape(1, 255, 0, 0), DefineSprite(10, 1, {PlaceAt(1, 1), ShowFrame()}),
      PlaceWithEvents(1, 10, Matrix::Translate(200, 200), "kid",
                      {{kClipEventData, ScriptAssembler::Assemble("push \"data\"; trace")}}),
      DoAction(ScriptAssembler::Assemble(script)), ShowFrame(), ShowFrame()};
  return Movie(100, 100, 2, tags);
}

TEST(ScriptMovieLoadingTest, LoadingIntoAClipPlaysThatMovieInTheClip) {
  Folder f;
  // b.swf's character 1 is a green 20 px box: the loaded clip draws it from
  // b's own characters, not from a's character of the same number.
  f.Write(f.movies() / "sub" / "b.swf",
          Movie(100, 100, 3,
                {BoxShape(1, 0, 255, 0, 400), PlaceAt(1, 1),
                 DoAction(ScriptAssembler::Assemble(
                     "push \"b\"; trace; push \"this\"; getvariable; push \"_name\"; getmember; trace")),
                 ShowFrame(), ShowFrame(), ShowFrame()}));
  f.Write(f.movies() / "a.swf", StageWithKid("push \"sub/b.swf\", \"kid\"; geturl2 64"));
  SwfPlayer player;
  TraceHost host;
  player.SetHost(&host);
  ASSERT_TRUE(player.LoadMovieFile((f.movies() / "a.swf").string()));
  EXPECT_EQ(player.RenderImage(100, 100).pixelColor(40, 40), QColor(255, 0, 0));
  player.Tick();
  // The clip keeps its name and place; its data event tells the load is done.
  EXPECT_EQ(JoinLines(host.lines), "b|kid|data");
  const QImage shown = player.RenderImage(100, 100);
  EXPECT_EQ(shown.pixelColor(15, 15), QColor(0, 255, 0));
  EXPECT_EQ(shown.pixelColor(40, 40), QColor(255, 255, 255));
  const SwfClip* kid = testing::ChildClip(testing::Root(player), "kid");
  ASSERT_NE(kid, nullptr);
  EXPECT_EQ(kid->timeline->frames.size(), 3u);
  EXPECT_EQ(player.TotalFrames(), 2);
  // It plays on with the movie around it.
  player.Tick();
  EXPECT_EQ(kid->frame, 1);
}

TEST(ScriptMovieLoadingTest, RefusalsLeaveTheClip) {
  Folder f;
  f.Write(f.movies() / "b.swf", NamedMovie("b", "", 1));
  f.Write(f.movies() / "damaged.swf", {'F', 'W', 'S', 5, 1, 2});
  struct Case {
    const char* name;
    std::string url;
    int ticks;
    int loads;  // "b" traced
    bool red;   // the kid still shows its own box
  };
  const Case cases[] = {
      // Each load replaces the last, so only one is loaded at a time.
      {"one load every other frame into the same clip", "b.swf", 60, 30, false},
      {"a damaged file", "damaged.swf", 2, 0, true},
      {"out of the folder", "../b.swf", 2, 0, true},
  };
  for (const Case& c : cases) {
    // The root loops over its two frames, asking again each time round.
    f.Write(f.movies() / "a.swf", StageWithKid("push \"" + c.url + "\", \"kid\"; geturl2 64"));
    SwfPlayer player;
    TraceHost host;
    player.SetHost(&host);
    player.SetLoop(true);
    ASSERT_TRUE(player.LoadMovieFile((f.movies() / "a.swf").string())) << c.name;
    player.Play();
    for (int i = 0; i < c.ticks; ++i) player.Tick();
    EXPECT_EQ(std::count(host.lines.begin(), host.lines.end(), "b"), c.loads) << c.name;
    EXPECT_EQ(player.RenderImage(100, 100).pixelColor(40, 40) == QColor(255, 0, 0), c.red) << c.name;
  }
}

// The bound is on movies loaded at the same time: 17 clips loading at once
// get 16 movies; pages swapped in a level never reach it, and the movies
// swapped out are let go.
TEST(ScriptMovieLoadingTest, TheBoundCountsMoviesLoadedAtTheSameTime) {
  Folder f;
  f.Write(f.movies() / "b.swf", NamedMovie("b", "", 1));
  f.Write(f.movies() / "p1.swf", NamedMovie("p1"));
  f.Write(f.movies() / "p2.swf", NamedMovie("p2"));
  {
    // Once: 17 copies of the kid, each asked to load b.swf.
    f.Write(f.movies() / "a.swf",
            StageWithKid("push \"done\"; getvariable; if end\n"
                         "push \"done\", true; setvariable; push \"i\", 0; setvariable\n"
                         "top: push \"i\"; getvariable; push 17; less2; not; if end\n"
                         "push \"kid\", \"k\", \"i\"; getvariable; stringadd; push \"i\"; getvariable; push 16385; "
                         "add2; clonesprite\n"
                         "push \"b.swf\", \"k\", \"i\"; getvariable; stringadd; geturl2 64\n"
                         "push \"i\", \"i\"; getvariable; increment; setvariable; jump top\n"
                         "end:"));
    SwfPlayer player;
    TraceHost host;
    player.SetHost(&host);
    ::testing::internal::CaptureStderr();
    ASSERT_TRUE(player.LoadMovieFile((f.movies() / "a.swf").string()));
    // A tick takes a few of the loads asked for: enough ticks for all 17.
    for (int i = 0; i < 8; ++i) player.Tick();
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::count(host.lines.begin(), host.lines.end(), "b"), static_cast<int>(SwfPlayer::kMaxLoadedMovies));
    EXPECT_NE(log.find("loading " + (f.movies() / "b.swf").string() + " refused: 16 movies are loaded already"),
              std::string::npos)
        << log;
    EXPECT_EQ(player.loaded_movie_count(), SwfPlayer::kMaxLoadedMovies);
  }
  {
    // Level 1 swaps between two pages every frame.
    f.Write(f.movies() / "a.swf",
            Movie(100, 100, 2,
                  {DoAction(ScriptAssembler::Assemble("geturl \"p1.swf\" \"_level1\"")), ShowFrame(),
                   DoAction(ScriptAssembler::Assemble("geturl \"p2.swf\" \"_level1\"")), ShowFrame()}));
    SwfPlayer player;
    TraceHost host;
    player.SetHost(&host);
    player.SetLoop(true);
    ::testing::internal::CaptureStderr();
    ASSERT_TRUE(player.LoadMovieFile((f.movies() / "a.swf").string()));
    player.Play();
    for (int i = 0; i < 40; ++i) player.Tick();
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(log.find("refused"), std::string::npos) << log;
    EXPECT_EQ(std::count(host.lines.begin(), host.lines.end(), "p1"), 20);
    EXPECT_EQ(std::count(host.lines.begin(), host.lines.end(), "p2"), 20);
    EXPECT_LE(player.loaded_movie_count(), 2u);
  }
}

}  // namespace
}  // namespace morva::swfplay
