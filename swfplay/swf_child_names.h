#pragma once
// A display list's sprite children by instance name, so that a script's
// name lookup costs about the same among twenty thousand clips as among ten.

#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <utility>

namespace morva::swfplay {

struct SwfClip;
struct SwfInstance;

// Keys are (folded name, depth). Once the table is built, every named
// sprite on the list has its key here; a key whose depth no longer shows a
// sprite of that name is dropped when a lookup meets it. So removing a
// child needs no bookkeeping and a stale key never leads to a child that
// is gone; placing, renaming or moving one must be noted.
class ChildNameTable {
 public:
  // The sprite child of that name (ASCII case ignored) at the lowest
  // depth; nullptr when there is none.
  SwfClip* Find(const SwfClip& clip, std::string_view name);
  // A child of the list got its name or its depth.
  void Note(const SwfInstance& inst);

 private:
  void Build(const SwfClip& clip);

  bool built_ = false;
  std::set<std::pair<std::string, uint16_t>> keys_;
};

}  // namespace morva::swfplay
