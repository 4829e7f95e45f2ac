#include "model/block_pool.h"

#include <new>

#include "platform/large_pages.h"

#if defined(__SANITIZE_ADDRESS__)
#define MORVA_BLOCK_POOL 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define MORVA_BLOCK_POOL 0
#endif
#endif
#ifndef MORVA_BLOCK_POOL
#define MORVA_BLOCK_POOL 1
#endif

namespace morva {

namespace {

constexpr bool kPooled = MORVA_BLOCK_POOL != 0;

constexpr size_t kLine = 64;

size_t BlockAlign(size_t bytes) { return bytes > kLine ? kLine : alignof(std::max_align_t); }

size_t RoundedBlock(size_t bytes) {
  const size_t step = BlockAlign(bytes);
  return (bytes + step - 1) / step * step;
}

}  // namespace

BlockPool::BlockPool(size_t block_bytes) : block_(RoundedBlock(block_bytes == 0 ? 1 : block_bytes)) {}

void* BlockPool::Take() {
  if constexpr (!kPooled) return ::operator new(block_, std::align_val_t{BlockAlign(block_)});
  const std::lock_guard<std::mutex> lock(mutex_);
  if (!free_.empty()) {
    void* b = free_.back();
    free_.pop_back();
    // The next block to hand out has usually left the cache since it was
    // freed: fetch its first and last lines now, so that filling it in does
    // not wait.
    if (!free_.empty()) {
      auto* next = static_cast<const std::byte*>(free_.back());
      __builtin_prefetch(next, 1);
      __builtin_prefetch(next + block_ - 1, 1);
    }
    return b;
  }
  if (static_cast<size_t>(end_ - fresh_) < block_) Grow();
  void* b = fresh_;
  fresh_ += block_;
  return b;
}

void BlockPool::Give(void* block) noexcept {
  if constexpr (!kPooled) return ::operator delete(block, std::align_val_t{BlockAlign(block_)});
  const std::lock_guard<std::mutex> lock(mutex_);
  // Never grows: room for every block of every slab is kept (Grow).
  free_.push_back(block);
}

// A slab is only touched where blocks are cut, so a session of few blocks
// keeps few pages. Free blocks are kept in a list of their own, not linked
// through the blocks: taking one then reads nothing from a block that has
// long left the cache, and freeing one writes nothing into it.
void BlockPool::Grow() {
  const size_t bytes = (block_ + kLargePageBytes - 1) / kLargePageBytes * kLargePageBytes;
  auto* slab = static_cast<std::byte*>(AllocateLargePages(bytes));
  try {
    free_.reserve(free_.capacity() + bytes / block_);
  } catch (...) {
    FreeLargePages(slab, bytes);
    throw;
  }
  fresh_ = slab;
  end_ = slab + bytes;
}

}  // namespace morva
