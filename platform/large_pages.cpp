#include "platform/large_pages.h"

#include <sys/mman.h>

#include <cstdint>
#include <new>

namespace morva {

void* AllocateLargePages(size_t bytes) {
  if (bytes == 0 || bytes % kLargePageBytes != 0) throw std::bad_alloc();
  // Map a page more than asked and cut away what lies before the first
  // aligned address and after the block: the system aligns to its small
  // pages only.
  const size_t mapped = bytes + kLargePageBytes;
  void* raw = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) throw std::bad_alloc();
  const auto start = reinterpret_cast<uintptr_t>(raw);
  const uintptr_t aligned = (start + kLargePageBytes - 1) / kLargePageBytes * kLargePageBytes;
  const size_t head = aligned - start;
  const size_t tail = mapped - head - bytes;
  if (head != 0) munmap(raw, head);
  if (tail != 0) munmap(reinterpret_cast<void*>(aligned + bytes), tail);
  auto* block = reinterpret_cast<void*>(aligned);
#if defined(MADV_HUGEPAGE)
  // Only a wish: refused (large pages off, an old system), ordinary pages do.
  madvise(block, bytes, MADV_HUGEPAGE);
#endif
  return block;
}

void FreeLargePages(void* block, size_t bytes) noexcept {
  if (block != nullptr) munmap(block, bytes);
}

}  // namespace morva
