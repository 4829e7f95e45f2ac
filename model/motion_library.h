#pragma once
// The document's collection of mascot actions (poses, motions and layered
// motions) that the user builds once and places on mascot layers.

#include <memory>
#include <vector>

#include "model/mascot_action.h"

namespace morva {

class CMotionLibrary {
 public:
  int GetCount() const { return static_cast<int>(items_.size()); }
  // Throws std::out_of_range for an index outside the list.
  CMascotAction* GetAt(int index) const;
  int Add(std::unique_ptr<CMascotAction> item);
  void RemoveAt(int index);
  void RemoveAll() { items_.clear(); }
  void Swap(int a, int b);
  bool Move(int from, int to);

  // The motion library block; loading replaces the items, and a damaged
  // block throws DamagedError and leaves the library as it was.
  void Serialize(Archive& ar);

 private:
  std::vector<std::unique_ptr<CMascotAction>> items_;
};

}  // namespace morva
