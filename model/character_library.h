#pragma once
// The document's characters with their ids. Layers and other characters refer
// to characters only by id; the library turns ids into objects, type codes and
// names, keeps ids unique and names unique, and reads and writes the
// character library block of the document.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "model/character.h"

namespace morva {

class CCharacterLibrary {
 public:
  static constexpr int32_t kActionLayerId = -1;

  CCharacterLibrary() = default;
  CCharacterLibrary(const CCharacterLibrary&) = delete;
  CCharacterLibrary& operator=(const CCharacterLibrary&) = delete;

  int GetCount() const { return static_cast<int>(characters_.size()); }
  // Index-based lookups throw std::out_of_range outside the list.
  CCharacter* GetAt(int index) const;
  int32_t GetIdAt(int index) const;
  int32_t GetTypeAt(int index) const;
  std::string GetNameAt(int index) const;

  CCharacter* FindById(int32_t id) const;
  // 5 for -1 (an action layer), 0 for an id not in the library.
  int32_t GetTypeById(int32_t id) const;
  // Empty for an id not in the library.
  std::string GetNameById(int32_t id) const;
  std::string GetTypeName(int32_t id) const;
  // 0 for null or a character not in the library.
  int32_t GetIdOf(const CCharacter* character) const;
  int32_t GetNextId() const { return next_id_; }

  // Takes ownership; index -1 appends, 0 to the count inserts before it.
  // Returns the new id.
  int32_t Add(std::unique_ptr<CCharacter> character, int index = -1);
  void MakeUniqueName(std::string& name) const;
  void DeleteById(int32_t id);
  void Swap(int a, int b);
  bool Move(int from, int to);
  void RemoveAll();

  // The character library block. Loading replaces the characters; a damaged
  // block throws DamagedError and leaves the library as it was.
  void Serialize(Archive& ar);

 private:
  int IndexOfId(int32_t id) const;

  std::vector<std::unique_ptr<CCharacter>> characters_;
  std::vector<int32_t> ids_;
  int32_t next_id_ = 1;
};

}  // namespace morva
