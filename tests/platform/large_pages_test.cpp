/*
 * Asks the large-page allocator for blocks of one and three pages and checks alignment, zero fill
 * and writing up to the last byte, and that a size of zero or of no whole number of pages throws.
 */
#include "platform/large_pages.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <new>

namespace morva {
namespace {

TEST(LargePagesTest, BlocksAreAlignedZeroedAndWritable) {
  for (const size_t bytes : {kLargePageBytes, 3 * kLargePageBytes}) {
    auto* block = static_cast<unsigned char*>(AllocateLargePages(bytes));
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % kLargePageBytes, 0u);
    EXPECT_EQ(block[0], 0);
    EXPECT_EQ(block[bytes - 1], 0);
    std::memset(block, 0xA5, bytes);
    EXPECT_EQ(block[bytes / 2], 0xA5);
    FreeLargePages(block, bytes);
  }
}

TEST(LargePagesTest, SizesThatAreNoWholePagesAreRefused) {
  EXPECT_THROW(AllocateLargePages(0), std::bad_alloc);
  EXPECT_THROW(AllocateLargePages(kLargePageBytes + 4096), std::bad_alloc);
}

}  // namespace
}  // namespace morva
