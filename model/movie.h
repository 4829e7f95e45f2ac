#pragma once
// The movie a document holds: settings, libraries and scenes. The main frame
// owns one and its Serialize hands the document body to it; everything here
// is plain model code, so documents are read, written and drawn without a window.

#include <cstdint>
#include <memory>
#include <vector>

#include "model/character_library.h"
#include "model/motion_library.h"
#include "model/timeline.h"
#include "platform/archive.h"
#include "platform/geometry.h"

namespace morva {


struct MovieSettings {
  static constexpr int32_t kMinSize = 1;
  static constexpr int32_t kMaxSize = 2880;
  static constexpr float kMinFrameRate = 0.1f;
  static constexpr float kMaxFrameRate = 120.0f;

  int32_t width = 550;
  int32_t height = 400;
  COLORREF background = 0x00FFFFFF;
  float frame_rate = 12.0f;

  // Inside the ranges the stage and playback can work with (a NaN rate is not).
  bool IsValid() const;
};

class CMovie {
 public:
  CMovie();
  CMovie(const CMovie&) = delete;
  CMovie& operator=(const CMovie&) = delete;

  MovieSettings& settings() { return settings_; }
  const MovieSettings& settings() const { return settings_; }
  CMotionLibrary& motion_library() { return motion_library_; }
  const CMotionLibrary& motion_library() const { return motion_library_; }
  CCharacterLibrary& character_library() { return character_library_; }
  const CCharacterLibrary& character_library() const { return character_library_; }

  // Back to a new movie: default settings, empty libraries, one scene.
  void Reset();

  // Scenes (owner kind 0, library set). There is always at least one.
  int GetSceneCount() const { return static_cast<int>(scenes_.size()); }
  CTimeline* GetScene(int index) const { return scenes_.at(static_cast<size_t>(index)).get(); }
  int GetCurrentScene() const { return currentScene_; }
  void SetCurrentScene(int index) { currentScene_ = index; }
  // A new empty scene at `index` (-1 appends); returns it.
  CTimeline* InsertScene(int index = -1);
  // Takes an existing timeline as the scene at `index` (-1 or past the end
  // appends): it becomes a scene of this movie, showing this movie's
  // characters. Returns it.
  CTimeline* InsertScene(std::unique_ptr<CTimeline> scene, int index = -1);
  // Index of the scene, -1 when the timeline is no scene of this movie.
  int IndexOfScene(const CTimeline* scene) const;
  // Deletes a scene that is not the current one and not the only one; the
  // current index follows its scene. False (nothing changes) otherwise.
  bool RemoveScene(const CTimeline* scene);
  // Takes the scene at `index` out of the movie and hands it over (the
  // current index follows its scene); null for an index outside the scenes
  // or the only scene.
  std::unique_ptr<CTimeline> ReleaseScene(int index);
  // Moves the scene at `from` to `to`, which becomes the current scene.
  // False (nothing changes) for an index outside the scenes.
  bool MoveScene(int from, int to);

  // The document body after the header, in file order: movie settings,
  // motion library block, character library block, then the scenes.
  // Loading replaces the movie's contents; a scene count below 1 gives one
  // empty unnamed scene, and the current scene is 0 afterwards. A layer that
  // names no character, or a button or sprite whose timeline contains itself,
  // makes the document damaged. A loaded movie has its first undo snapshots.
  void Serialize(Archive& ar);
  void SerializeMovieSettings(Archive& ar);
  // Every scene takes its first undo snapshot; loading does this once the
  // whole document is read.
  void TakeFirstUndoSnapshots();

 private:
  void CheckTimelines(const std::vector<std::unique_ptr<CTimeline>>& scenes) const;

  MovieSettings settings_;
  CMotionLibrary motion_library_;
  CCharacterLibrary character_library_;
  std::vector<std::unique_ptr<CTimeline>> scenes_;
  int currentScene_ = 0;
};

}  // namespace morva
