#include "model/movie.h"

#include <cmath>

#include "platform/damaged_error.h"

namespace morva {

namespace {
// A scene record is at least its name's length byte, block length, the two
// label array counts and the layer count.
constexpr size_t kMinSceneRecord = 1 + 4 + 2 + 2 + 4;
}  // namespace

bool MovieSettings::IsValid() const {
  return width >= kMinSize && width <= kMaxSize && height >= kMinSize && height <= kMaxSize &&
         std::isfinite(frame_rate) && frame_rate >= kMinFrameRate && frame_rate <= kMaxFrameRate;
}

CMovie::CMovie() { InsertScene(); }

void CMovie::Reset() {
  settings_ = MovieSettings{};
  scenes_.clear();
  motion_library_.RemoveAll();
  character_library_.RemoveAll();
  InsertScene();
  currentScene_ = 0;
}

CTimeline* CMovie::InsertScene(int index) { return InsertScene(std::make_unique<CTimeline>(), index); }

CTimeline* CMovie::InsertScene(std::unique_ptr<CTimeline> scene, int index) {
  if (!scene) return nullptr;
  scene->SetLibrary(&character_library_);
  scene->SetOwnerKind(CTimeline::kOwnerScene);
  if (index < 0 || index > GetSceneCount()) index = GetSceneCount();
  // The current scene stays the same timeline.
  if (index <= currentScene_ && GetSceneCount() > 0) ++currentScene_;
  scenes_.insert(scenes_.begin() + index, std::move(scene));
  return scenes_[static_cast<size_t>(index)].get();
}

int CMovie::IndexOfScene(const CTimeline* scene) const {
  for (size_t i = 0; i < scenes_.size(); ++i) {
    if (scenes_[i].get() == scene) return static_cast<int>(i);
  }
  return -1;
}

std::unique_ptr<CTimeline> CMovie::ReleaseScene(int index) {
  if (index < 0 || index >= GetSceneCount() || GetSceneCount() < 2) return nullptr;
  auto scene = std::move(scenes_[static_cast<size_t>(index)]);
  scenes_.erase(scenes_.begin() + index);
  if (index < currentScene_ || currentScene_ >= GetSceneCount()) --currentScene_;
  return scene;
}

bool CMovie::RemoveScene(const CTimeline* scene) {
  const int index = IndexOfScene(scene);
  // The scene being edited stays: the panel moves editing to a neighbour first.
  if (index < 0 || index == currentScene_) return false;
  auto removed = ReleaseScene(index);
  if (!removed) return false;
  removed->RemoveAllLayers();
  return true;
}

bool CMovie::MoveScene(int from, int to) {
  const int count = GetSceneCount();
  if (from < 0 || from >= count || to < 0 || to >= count) return false;
  auto scene = std::move(scenes_[static_cast<size_t>(from)]);
  scenes_.erase(scenes_.begin() + from);
  scenes_.insert(scenes_.begin() + to, std::move(scene));
  currentScene_ = to;
  return true;
}

void CMovie::SerializeMovieSettings(Archive& ar) {
  MovieSettings s = settings_;
  ar.Xfer(s.width);
  ar.Xfer(s.height);
  ar.Xfer(s.background);
  ar.Xfer(s.frame_rate);
  if (ar.IsLoading()) {
    // The stage is sized and playback paced from these values, so a file
    // outside the ranges the movie dialog allows is refused, not trusted.
    if (!s.IsValid()) ThrowDamaged();
    settings_ = s;
  }
}

void CMovie::Serialize(Archive& ar) {
  SerializeMovieSettings(ar);
  motion_library_.Serialize(ar);
  character_library_.Serialize(ar);
  if (ar.IsStoring()) {
    ar.WriteI32(static_cast<int32_t>(scenes_.size()));
    for (auto& scene : scenes_) scene->Serialize(ar);
    return;
  }
  const int32_t count = ar.ReadI32();
  std::vector<std::unique_ptr<CTimeline>> scenes;
  if (count > 0) ar.reader().RequireItems(static_cast<uint32_t>(count), kMinSceneRecord);
  for (int32_t i = 0; i < count; ++i) {
    auto scene = std::make_unique<CTimeline>();
    scene->SetLibrary(&character_library_);
    scene->SetOwnerKind(CTimeline::kOwnerScene);
    scene->Serialize(ar);
    scenes.push_back(std::move(scene));
  }
  CheckTimelines(scenes);
  scenes_ = std::move(scenes);
  if (scenes_.empty()) InsertScene();
  currentScene_ = 0;
  TakeFirstUndoSnapshots();
}

void CMovie::TakeFirstUndoSnapshots() {
  // Undo goes back as far as the state the document was opened in. Button
  // and sprite timelines take theirs when the library has read them.
  for (auto& scene : scenes_) scene->PushUndoSnapshot();
}

void CMovie::CheckTimelines(const std::vector<std::unique_ptr<CTimeline>>& scenes) const {
  // Only now is every id known: a button may show a character stored after it.
  for (const auto& scene : scenes) scene->CheckCharacterIds();
  for (int i = 0; i < character_library_.GetCount(); ++i) {
    const CCharacter* c = character_library_.GetAt(i);
    const CTimeline* own = c->GetEmbeddedTimeline();
    if (!own) continue;
    own->CheckCharacterIds();
    // A button or sprite shown inside itself would be drawn and written
    // without end.
    if (own->ContainsCharacter(c)) ThrowDamaged();
  }
}

}  // namespace morva
