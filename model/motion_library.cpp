/*
 * Keeps an owned, ordered list of mascot actions addressed by index, and stores it as one block: a
 * count, then a type and body per action.
 */
#include "model/motion_library.h"

#include <stdexcept>

#include "model/layered_motion.h"

namespace morva {

CMascotAction* CMotionLibrary::GetAt(int index) const {
  if (index < 0 || index >= GetCount()) throw std::out_of_range("motion library index");
  return items_[index].get();
}

int CMotionLibrary::Add(std::unique_ptr<CMascotAction> item) {
  items_.push_back(std::move(item));
  return GetCount() - 1;
}

void CMotionLibrary::RemoveAt(int index) {
  // Called for its range check alone, which throws before erase could get a bad iterator.
  GetAt(index);
  items_.erase(items_.begin() + index);
}

void CMotionLibrary::Swap(int a, int b) {
  if (a < 0 || b < 0 || a >= GetCount() || b >= GetCount()) return;
  std::swap(items_[a], items_[b]);
}

bool CMotionLibrary::Move(int from, int to) {
  if (from < 0 || to < 0 || from >= GetCount() || to >= GetCount()) return false;
  auto item = std::move(items_[from]);
  items_.erase(items_.begin() + from);
  // After the erase, `to` is the item's final index: moving 0 to 2 in A, B, C gives B, C, A.
  items_.insert(items_.begin() + to, std::move(item));
  return true;
}

void CMotionLibrary::Serialize(Archive& ar) {
  if (ar.IsStoring()) {
    const size_t block = ar.BeginBlock();
    ar.WriteU32(static_cast<uint32_t>(items_.size()));
    for (const auto& item : items_) {
      ar.WriteI32(GetStoredType(*item));
      item->Serialize(ar);
    }
    ar.EndBlock(block);
    return;
  }
  ar.BeginBlock();
  const uint32_t count = ar.ReadU32();
  // The 4 covers the type stored ahead of each item.
  ar.reader().RequireItems(count, 4 + CLayeredMotion::kMinDocumentSize);
  // Records gather in a local list, so a throw midway leaves items_ untouched.
  std::vector<std::unique_ptr<CMascotAction>> items;
  for (uint32_t i = 0; i < count; ++i) items.push_back(ReadMascotActionRecord(ar));
  items_ = std::move(items);
}

}  // namespace morva
