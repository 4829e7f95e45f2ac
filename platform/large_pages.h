#pragma once
// Memory for large, long-lived pools that are read at scattered places. The
// system is asked to back it with large pages: a scattered read then misses
// the address translation cache far less often, which under a virtual
// machine (a two-level page walk per miss) costs more than the read itself.
// Where large pages are off the memory is ordinary pages, and works the same.

#include <cstddef>

namespace morva {

// The size and alignment of a large page.
inline constexpr size_t kLargePageBytes = size_t{2} << 20;

// `bytes` (a multiple of kLargePageBytes), aligned to kLargePageBytes and
// zero-filled; throws std::bad_alloc when the system has none.
void* AllocateLargePages(size_t bytes);
// Gives back a block from AllocateLargePages with the same `bytes`.
void FreeLargePages(void* block, size_t bytes) noexcept;

}  // namespace morva
