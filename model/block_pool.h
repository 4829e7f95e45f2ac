#pragma once
// Blocks of one size for structures made and freed by the thousand and read
// at scattered places (a layer's keyframe settings, the chunks of a long
// list). Taken from the general heap, such blocks end up spread over many
// pages and leave that heap fragmented; a pool cuts them in turn from slabs
// of large pages, so that a layer's blocks lie in a few pages, and keeps
// freed blocks for the next ones. The slabs are kept for the life of the
// program. Builds with the address sanitizer use the heap, so that it still
// sees every block.

#include <cstddef>
#include <mutex>
#include <vector>

namespace morva {

class BlockPool {
 public:
  // Blocks of at least `block_bytes`, aligned for any scalar type; blocks
  // larger than a cache line start on one.
  explicit BlockPool(size_t block_bytes);
  BlockPool(const BlockPool&) = delete;
  BlockPool& operator=(const BlockPool&) = delete;

  // The program's one pool of blocks of `kBytes`, shared by every kind of
  // structure of that size. Never destroyed: structures in static objects
  // may outlive any other static. Kept out of line, so that the pool's
  // one-time making stays out of the code of every edit that asks for it.
  template <size_t kBytes>
  [[gnu::noinline]] static BlockPool& OfSize() {
    static auto* pool = new BlockPool(kBytes);
    return *pool;
  }

  // Throws std::bad_alloc when no memory is left.
  void* Take();
  void Give(void* block) noexcept;
  size_t BlockBytes() const { return block_; }

 private:
  void Grow();

  const size_t block_;
  std::mutex mutex_;
  std::vector<void*> free_;
  std::byte* fresh_ = nullptr;  // the uncut rest of the newest slab
  std::byte* end_ = nullptr;
};

}  // namespace morva
