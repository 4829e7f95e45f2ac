// The pool of equal blocks behind keyframe settings and list chunks: blocks
// handed out at once never overlap, are aligned for their contents, and are
// handed out again once given back; more blocks than one slab holds come
// from further slabs.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <set>
#include <vector>

#include "model/block_pool.h"

namespace morva {
namespace {

TEST(BlockPool, BlocksNeverOverlapAcrossSlabsAndComeBack) {
  struct Case {
    size_t bytes;
    size_t rounded;
    size_t align;
  };
  for (const Case& c : {Case{1, 16, 16}, Case{40, 48, 16}, Case{100, 128, 64}, Case{2560, 2560, 64}}) {
    BlockPool pool(c.bytes);
    EXPECT_EQ(pool.BlockBytes(), c.rounded) << c.bytes;
    // More than a large page's worth, so that a second slab is cut.
    const size_t count = (size_t{3} << 20) / c.rounded;
    std::vector<unsigned char*> blocks;
    for (size_t i = 0; i < count; ++i) {
      auto* b = static_cast<unsigned char*>(pool.Take());
      ASSERT_EQ(reinterpret_cast<uintptr_t>(b) % c.align, 0u) << c.bytes;
      std::memset(b, static_cast<int>(i & 0xFF), pool.BlockBytes());
      blocks.push_back(b);
    }
    for (size_t i = 0; i < count; ++i) {
      const unsigned char want = static_cast<unsigned char>(i & 0xFF);
      ASSERT_EQ(blocks[i][0], want) << c.bytes << " block " << i;
      ASSERT_EQ(blocks[i][pool.BlockBytes() - 1], want) << c.bytes << " block " << i;
    }
    for (unsigned char* b : blocks) pool.Give(b);
    std::set<unsigned char*> again;
    for (size_t i = 0; i < count; ++i) again.insert(static_cast<unsigned char*>(pool.Take()));
    EXPECT_EQ(again.size(), count) << c.bytes;
    for (unsigned char* b : again) pool.Give(b);
  }
}

}  // namespace
}  // namespace morva
