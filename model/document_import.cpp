/*
 * Carries items from a privately held source movie into a target by serializing or cloning each
 * one and adding the copy. ImportCharacterById copies a character, then RemapLayers follows the
 * layers of its embedded timeline back into ImportCharacterById; ImportScene enters the same path
 * through RemapLayers. These calls share one map from source ids to new ids, which belongs to one
 * target library at a time.
 */
#include "model/document_import.h"

#include "model/character.h"
#include "model/document_file.h"
#include "model/layer.h"
#include "model/mascot_action.h"
#include "platform/archive.h"
#include "platform/file_util.h"

namespace morva {

namespace {

// The document form of an object, for reading a copy back.
template <typename T>
std::vector<uint8_t> DocumentForm(T& object) {
  // An Archive made without input stores, so the same Serialize that later reads the copy writes
  // these bytes.
  Archive out;
  object.Serialize(out);
  return out.TakeBytes();
}

bool SceneNameTaken(const CMovie& movie, const std::string& name) {
  for (int i = 0; i < movie.GetSceneCount(); ++i) {
    if (movie.GetScene(i)->GetName() == name) return true;
  }
  return false;
}

bool ActionNameTaken(const CMotionLibrary& library, const std::string& name) {
  for (int i = 0; i < library.GetCount(); ++i) {
    if (library.GetAt(i)->GetName() == name) return true;
  }
  return false;
}

int CountLabelInScenes(const CMovie& movie, const std::string& label) {
  int count = 0;
  for (int i = 0; i < movie.GetSceneCount(); ++i) {
    const CTimeline* scene = movie.GetScene(i);
    for (int j = 0; j < scene->GetLabelCount(); ++j) count += scene->GetLabelName(j) == label ? 1 : 0;
  }
  return count;
}

}  // namespace

// A refusal throws out of the constructor, so an import object always holds a completely read
// movie.
CDocumentImport::CDocumentImport(std::span<const uint8_t> bytes) : source_(ReadDocumentBytes(bytes)) {}

std::unique_ptr<CDocumentImport> CDocumentImport::FromFile(const std::string& path) {
  const std::vector<uint8_t> bytes = ReadWholeFile(path);
  return std::make_unique<CDocumentImport>(bytes);
}

int32_t CDocumentImport::ImportCharacter(int index, CCharacterLibrary& target) {
  return ImportCharacterById(source_->character_library().GetIdAt(index), target);
}

int32_t CDocumentImport::ImportCharacterById(int32_t source_id, CCharacterLibrary& target) {
  // Ids are remembered per target; another target starts afresh.
  if (target_library_ != &target) {
    // Returning to an earlier target also starts afresh, so its characters would be copied again.
    new_ids_.clear();
    target_library_ = &target;
  }
  if (auto it = new_ids_.find(source_id); it != new_ids_.end()) return it->second;
  CCharacter* original = source_->character_library().FindById(source_id);
  // An id the source lacks gives 0 and leaves the target as it was.
  if (original == nullptr) return 0;
  const std::vector<uint8_t> bytes = DocumentForm(*original);
  Archive in(bytes);
  std::unique_ptr<CCharacter> copy = CreateCharacter(original->GetType(), target);
  if (!copy) return 0;
  copy->Serialize(in);
  // The library takes ownership in the next step, which empties `copy`; this pointer keeps the
  // character reachable for the remap.
  CCharacter* raw = copy.get();
  const int32_t id = target.Add(std::move(copy));
  // Known before the layers are followed, so nothing is copied twice.
  new_ids_[source_id] = id;
  // If sprite 5 shows button 7 and becomes 20, its layer still says 7 until the recursion copies
  // the button, say as 21, and writes 21 back. A later layer showing 5 finds 20 in the map.
  if (CTimeline* timeline = raw->GetEmbeddedTimeline()) {
    RemapLayers(*timeline, target);
    timeline->PushUndoSnapshot();
  }
  return id;
}

void CDocumentImport::RemapLayers(CTimeline& timeline, CCharacterLibrary& target) {
  for (int i = 0; i < timeline.GetLayerCount(); ++i) {
    CLayer* layer = timeline.GetLayer(i);
    const int32_t id = layer->GetCharacterId();
    // These two ids pass through unchanged and are never looked up as characters.
    if (id == 0 || id == CCharacterLibrary::kActionLayerId) continue;
    // The source was checked when it was read: every id names a character.
    layer->SetCharacterId(ImportCharacterById(id, target));
  }
}

void CDocumentImport::ImportAction(int index, CMotionLibrary& target) {
  std::unique_ptr<CMascotAction> copy = source_->motion_library().GetAt(index)->Clone();
  // The suffixes pile up: with "walk" and "walk1" taken, a copy of "walk" becomes "walk11".
  std::string name = copy->GetName();
  while (ActionNameTaken(target, name)) name += "1";
  copy->SetName(name);
  target.Add(std::move(copy));
}

CTimeline* CDocumentImport::ImportScene(int index, CMovie& target, bool& label_clash) {
  const std::vector<uint8_t> bytes = DocumentForm(*source_->GetScene(index));
  auto scene = std::make_unique<CTimeline>();
  // The scene belongs to the target's library from the start, though the layers read below hold
  // source ids until RemapLayers has run.
  scene->SetLibrary(&target.character_library());
  scene->SetOwnerKind(CTimeline::kOwnerScene);
  Archive in(bytes);
  scene->Serialize(in);
  std::string name = scene->GetName();
  while (SceneNameTaken(target, name)) name += "1";
  scene->SetName(name);
  RemapLayers(*scene, target.character_library());
  // This must run before InsertScene, or the scene would find its own labels in the target and
  // always clash. A flag already true on entry stays true, so one variable can gather the result
  // of several imports.
  for (int i = 0; i < scene->GetLabelCount() && !label_clash; ++i) {
    if (CountLabelInScenes(target, scene->GetLabelName(i)) > 0) label_clash = true;
  }
  CTimeline* added = target.InsertScene(std::move(scene));
  added->PushUndoSnapshot();
  return added;
}

}  // namespace morva
