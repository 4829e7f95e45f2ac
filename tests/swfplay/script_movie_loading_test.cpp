// Movies that scripts load: files next to the opened movie replace it at
// the next frame; addresses and paths out of its folder are refused; a clip
// or the whole movie can be unloaded.

#include <gtest/gtest.h>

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
      {"a level above 0", "geturl \"sub/b.swf\" \"_level1\"", "a", 2},
      {"variables are not loaded", "push \"sub/b.swf\", \"_level0\"; geturl2 128", "a", 2},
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
  // it is refused, and it stays on stage with its properties.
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

}  // namespace
}  // namespace morva::swfplay
