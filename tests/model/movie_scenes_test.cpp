/*
 * Checks how a movie keeps its list of scenes and the index of the current one in step. Scenes get
 * one-letter names, so their order reads as a string such as ABCD after each change. Removing,
 * inserting or releasing another scene shifts the index so that it still means the same timeline,
 * while a successful move makes the moved scene current.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/movie.h"

namespace morva {
namespace {

// A movie with scenes named by the letters of `names`, current scene `current`.
void MakeScenes(CMovie& movie, const std::string& names, int current) {
  // A new movie already has one scene, so the first letter renames it and only the others are
  // inserted, each at the end. The current scene is set last, once its index exists.
  movie.GetScene(0)->SetName(names.substr(0, 1));
  for (size_t i = 1; i < names.size(); ++i) movie.InsertScene()->SetName(names.substr(i, 1));
  movie.SetCurrentScene(current);
}

std::string Names(const CMovie& movie) {
  std::string s;
  for (int i = 0; i < movie.GetSceneCount(); ++i) s += movie.GetScene(i)->GetName();
  return s;
}

TEST(MovieScenes, Remove) {
  struct Case {
    const char* name;
    int current;
    int remove;  // -1: a timeline that is no scene
    bool removed;
    const char* after;
    int current_after;
  };
  // Removing scene 0 while C, index 2, is current leaves BCD with C at index 1. Removing behind
  // the current scene leaves the index alone.
  const std::vector<Case> cases = {
      {"before the current one", 2, 0, true, "BCD", 1},
      {"after the current one", 1, 3, true, "ABC", 1},
      {"the current one is refused", 1, 1, false, "ABCD", 1},
      {"a stranger is refused", 1, -1, false, "ABCD", 1},
  };
  for (const Case& c : cases) {
    CMovie movie;
    MakeScenes(movie, "ABCD", c.current);
    CTimeline stranger;
    const CTimeline* target = c.remove < 0 ? &stranger : movie.GetScene(c.remove);
    EXPECT_EQ(movie.RemoveScene(target), c.removed) << c.name;
    EXPECT_EQ(Names(movie), c.after) << c.name;
    EXPECT_EQ(movie.GetCurrentScene(), c.current_after) << c.name;
  }
}

TEST(MovieScenes, TheOnlySceneStays) {
  CMovie movie;
  movie.InsertScene();
  movie.SetCurrentScene(1);
  EXPECT_TRUE(movie.RemoveScene(movie.GetScene(0)));
  EXPECT_EQ(movie.GetCurrentScene(), 0);
  // The last scene is not handed out: the result is null and the movie keeps it.
  EXPECT_EQ(movie.ReleaseScene(0), nullptr);
  EXPECT_EQ(movie.GetSceneCount(), 1);
}

TEST(MovieScenes, Move) {
  struct Case {
    const char* name;
    int from, to;
    bool moved;
    const char* after;
    int current_after;
  };
  // Scene 1 is current at the start, so the index 2 after a move onto itself shows that even this
  // selects the scene. A refused move leaves 1.
  const std::vector<Case> cases = {
      {"first to last", 0, 3, true, "BCDA", 3},
      {"last to first", 3, 0, true, "DABC", 0},
      {"onto itself", 2, 2, true, "ABCD", 2},
      {"from outside", 4, 0, false, "ABCD", 1},
      {"to outside", 0, -1, false, "ABCD", 1},
  };
  for (const Case& c : cases) {
    CMovie movie;
    MakeScenes(movie, "ABCD", 1);
    EXPECT_EQ(movie.MoveScene(c.from, c.to), c.moved) << c.name;
    EXPECT_EQ(Names(movie), c.after) << c.name;
    EXPECT_EQ(movie.GetCurrentScene(), c.current_after) << c.name;
  }
}

TEST(MovieScenes, InsertExistingTimelineBecomesASceneOfTheMovie) {
  CMovie movie;
  MakeScenes(movie, "AB", 1);
  auto timeline = std::make_unique<CTimeline>();
  timeline->SetOwnerKind(CTimeline::kOwnerSprite);
  timeline->SetName("S");
  // The movie takes ownership and turns the sprite timeline into a scene. Inserting at 0 pushes B
  // from index 1 to 2, and the current index follows.
  CTimeline* inserted = movie.InsertScene(std::move(timeline), 0);
  EXPECT_EQ(Names(movie), "SAB");
  EXPECT_EQ(inserted->GetOwnerKind(), CTimeline::kOwnerScene);
  // The scene being edited is still the same timeline.
  EXPECT_EQ(movie.GetScene(movie.GetCurrentScene())->GetName(), "B");
  // An index past the end appends.
  movie.InsertScene(std::make_unique<CTimeline>(), 99)->SetName("E");
  EXPECT_EQ(Names(movie), "SABE");
  EXPECT_EQ(movie.InsertScene(nullptr), nullptr);
  // Ownership passes back to the caller, and the current index drops with B from 2 to 1.
  auto released = movie.ReleaseScene(0);
  ASSERT_NE(released, nullptr);
  EXPECT_EQ(released->GetName(), "S");
  EXPECT_EQ(movie.GetScene(movie.GetCurrentScene())->GetName(), "B");
}

}  // namespace
}  // namespace morva
