/*
 * Keeps a movie's characters in order, with their ids in a second array: entry i of one belongs to
 * entry i of the other, so each insertion, removal or swap is done on both. Lookups by id scan the
 * id array, while layers refer to characters by id, which lets the order change freely. Adding
 * hands out ids from a running counter. Loading builds a complete new set first, then replaces
 * both arrays and the counter, and finally notifies the loaded characters.
 */
#include "model/character_library.h"

#include <algorithm>
#include <stdexcept>
#include <string>
#include <unordered_set>

#include "platform/damaged_error.h"

namespace morva {

namespace {

// Smallest character record in the block: type code, id and an empty name.
constexpr size_t kMinRecordSize = 4 + 4 + 1;

void CheckIndex(int index, int count) {
  if (index < 0 || index >= count) throw std::out_of_range("character library index");
}

}  // namespace

CCharacter* CCharacterLibrary::GetAt(int index) const {
  CheckIndex(index, GetCount());
  return characters_[index].get();
}

int32_t CCharacterLibrary::GetIdAt(int index) const {
  CheckIndex(index, GetCount());
  return ids_[index];
}

int32_t CCharacterLibrary::GetTypeAt(int index) const { return GetAt(index)->GetType(); }

std::string CCharacterLibrary::GetNameAt(int index) const { return GetAt(index)->GetName(); }

int CCharacterLibrary::IndexOfId(int32_t id) const {
  if (id == kActionLayerId) return -1;
  for (size_t i = 0; i < ids_.size(); ++i) {
    if (ids_[i] == id) return static_cast<int>(i);
  }
  return -1;
}

CCharacter* CCharacterLibrary::FindById(int32_t id) const {
  const int i = IndexOfId(id);
  return i < 0 ? nullptr : characters_[i].get();
}

int32_t CCharacterLibrary::GetTypeById(int32_t id) const {
  if (id == kActionLayerId) return kActionLayerKind;
  const CCharacter* c = FindById(id);
  return c ? c->GetType() : kCharacterNone;
}

std::string CCharacterLibrary::GetNameById(int32_t id) const {
  const CCharacter* c = FindById(id);
  return c ? c->GetName() : std::string();
}

// An action layer's id and an unknown id both come out as "UNKNOWN", since neither code 5 nor code
// 0 has a name.
std::string CCharacterLibrary::GetTypeName(int32_t id) const { return GetCharacterTypeName(GetTypeById(id)); }

// 0 can stand for "not found" because loading refuses it as an id and RemoveAll restarts numbering
// at 1.
int32_t CCharacterLibrary::GetIdOf(const CCharacter* character) const {
  if (character == nullptr) return 0;
  for (size_t i = 0; i < characters_.size(); ++i) {
    if (characters_[i].get() == character) return ids_[i];
  }
  return 0;
}

void CCharacterLibrary::MakeUniqueName(std::string& name) const {
  if (name.empty()) name = kDefaultCharacterName;
  auto taken = [this](const std::string& candidate) {
    return std::any_of(characters_.begin(), characters_.end(),
                       [&](const auto& c) { return c->GetName() == candidate; });
  };
  // The number is appended as text; the name is never read as a format.
  std::string candidate = name;
  // The number is always put after the original name, not after the last candidate: with "A" and
  // "A1" present, "A" becomes "A2".
  for (unsigned counter = 1; taken(candidate); ++counter) candidate = name + std::to_string(counter);
  name = candidate;
}

int32_t CCharacterLibrary::Add(std::unique_ptr<CCharacter> character, int index) {
  // Trimmed before the uniqueness test, so the name the library keeps is the
  // one that was tested and no two characters share a name.
  std::string name = TrimCharacterName(character->GetName());
  // A name of blanks alone is empty by now and gets the default name here.
  MakeUniqueName(name);
  character->SetName(name);
  const int32_t id = next_id_;
  if (index < 0 || index > GetCount()) index = GetCount();
  characters_.insert(characters_.begin() + index, std::move(character));
  ids_.insert(ids_.begin() + index, id);
  ++next_id_;
  return id;
}

// The id counter stays as it is, so a reference left to the deleted id does not come to mean a
// character added later.
void CCharacterLibrary::DeleteById(int32_t id) {
  const int i = IndexOfId(id);
  if (i < 0) return;
  characters_.erase(characters_.begin() + i);
  ids_.erase(ids_.begin() + i);
}

void CCharacterLibrary::Swap(int a, int b) {
  if (a < 0 || b < 0 || a >= GetCount() || b >= GetCount()) return;
  std::swap(characters_[a], characters_[b]);
  std::swap(ids_[a], ids_[b]);
}

// The target is the index after the move: with A B C D, moving 0 to 2 gives B C A D. After the
// erase, the last index allowed equals the size, which makes the insertion an append.
bool CCharacterLibrary::Move(int from, int to) {
  if (from < 0 || to < 0 || from >= GetCount() || to >= GetCount()) return false;
  auto c = std::move(characters_[from]);
  const int32_t id = ids_[from];
  characters_.erase(characters_.begin() + from);
  ids_.erase(ids_.begin() + from);
  characters_.insert(characters_.begin() + to, std::move(c));
  ids_.insert(ids_.begin() + to, id);
  return true;
}

void CCharacterLibrary::RemoveAll() {
  characters_.clear();
  ids_.clear();
  next_id_ = 1;
}

void CCharacterLibrary::Serialize(Archive& ar) {
  if (ar.IsStoring()) {
    const size_t block = ar.BeginBlock();
    ar.WriteU32(static_cast<uint32_t>(characters_.size()));
    for (size_t i = 0; i < characters_.size(); ++i) {
      ar.WriteI32(characters_[i]->GetType());
      ar.WriteI32(ids_[i]);
      characters_[i]->Serialize(ar);
    }
    ar.EndBlock(block);
    return;
  }
  ar.BeginBlock();
  const uint32_t count = ar.ReadU32();
  ar.reader().RequireItems(count, kMinRecordSize);
  // Records are collected in locals, so an exception in the loop leaves the library's characters,
  // ids and counter as they were.
  std::vector<std::unique_ptr<CCharacter>> characters;
  std::vector<int32_t> ids;
  std::unordered_set<uint32_t> seen;
  uint32_t largest = 0;
  for (uint32_t i = 0; i < count; ++i) {
    // Taken before the type code, so that an error is located at the start of the whole record.
    const size_t start = ar.reader().position();
    std::string record = "character";
    try {
      const int32_t type = ar.ReadI32();
      record = std::string(GetCharacterTypeName(type)) + " character";
      const uint32_t id = ar.ReadU32();
      // 0 and -1 mean "no character" and "action layer" to the layers, and the
      // next id must stay a valid id too, so the two largest values are refused.
      if (id == 0 || id >= 0xFFFFFFFEu || !seen.insert(id).second) ThrowDamaged();
      auto character = CreateCharacter(type, *this);
      // Only the character itself knows the length of its record.
      if (!character) ThrowDamaged();
      character->Serialize(ar);
      largest = std::max(largest, id);
      characters.push_back(std::move(character));
      ids.push_back(static_cast<int32_t>(id));
    } catch (DamagedError& e) {
      e.Locate(record, start);
      throw;
    }
  }
  characters_ = std::move(characters);
  ids_ = std::move(ids);
  // The largest id accepted, 0xFFFFFFFD, gives 0xFFFFFFFE here, which is -2 and still differs from
  // the action layer's -1. An empty library starts again at 1.
  next_id_ = static_cast<int32_t>(largest + 1);
  // Runs only once the new arrays are in place, so that a character looking up ids here finds the
  // loaded set.
  for (auto& c : characters_) c->OnLoadedIntoLibrary();
}

}  // namespace morva
