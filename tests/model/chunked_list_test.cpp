// The chunked sequence behind a layer's keyframes: random inserts and erases
// at every position, across many chunk splits and emptied chunks, keep the
// same order as a plain vector given the same edits.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <random>
#include <stdexcept>
#include <vector>

#include "model/chunked_list.h"

namespace morva {
namespace {

TEST(ChunkedList, RandomEditsMatchAVector) {
  std::mt19937 rng(11);
  ChunkedList<std::unique_ptr<int>> list;
  std::vector<int> expected;
  int next = 0;
  auto check = [&](int step) {
    ASSERT_EQ(list.size(), expected.size()) << "step " << step;
    size_t i = 0;
    for (const auto& item : list) ASSERT_EQ(*item, expected[i++]) << "step " << step;
    for (size_t k = 0; k < expected.size(); k += 1 + rng() % 7) ASSERT_EQ(*list[k], expected[k]) << "step " << step;
    if (!expected.empty()) {
      ASSERT_EQ(*list.front(), expected.front());
      ASSERT_EQ(*list.back(), expected.back());
    }
  };
  // Grows to a few thousand (many splits), then shrinks to nothing (chunks
  // emptied and dropped), then grows again.
  for (int step = 0; step < 12000; ++step) {
    const bool grow = (step < 5000) || (step >= 9000);
    if (grow || expected.empty()) {
      const size_t at = rng() % 5 == 0 ? expected.size() : rng() % (expected.size() + 1);
      list.insert(at, std::make_unique<int>(next));
      expected.insert(expected.begin() + static_cast<std::ptrdiff_t>(at), next++);
    } else {
      const size_t at = rng() % expected.size();
      list.erase(at);
      expected.erase(expected.begin() + static_cast<std::ptrdiff_t>(at));
    }
    if (step % 97 == 0) check(step);
  }
  check(-1);
}

// The list keeps its elements alive by hand in blocks of its own: across
// inserts, erases, splits, emptied chunks, moves of the whole list and
// clearing, every element made is ended exactly once, and none is left
// behind.
struct Counted {
  static inline int live = 0;
  int value = 0;
  explicit Counted(int v) : value(v) { ++live; }
  Counted(Counted&& o) noexcept : value(o.value) { ++live; }
  Counted& operator=(Counted&& o) noexcept {
    value = o.value;
    return *this;
  }
  ~Counted() { --live; }
};

TEST(ChunkedList, EveryElementEndsOnce) {
  std::mt19937 rng(3);
  {
    ChunkedList<Counted> list;
    size_t n = 0;
    for (int step = 0; step < 6000; ++step) {
      if (step < 3000 || step % 3 == 0 || n == 0) {
        list.insert(rng() % (n + 1), Counted(step));
        ++n;
      } else {
        list.erase(rng() % n);
        --n;
      }
      if (step % 500 == 0) {
        ASSERT_EQ(Counted::live, static_cast<int>(n)) << "step " << step;
      }
    }
    ChunkedList<Counted> moved(std::move(list));
    EXPECT_EQ(Counted::live, static_cast<int>(n));
    ChunkedList<Counted> other;
    for (int i = 0; i < 300; ++i) other.push_back(Counted(i));
    other = std::move(moved);  // the 300 end here
    EXPECT_EQ(Counted::live, static_cast<int>(n));
    EXPECT_EQ(other.size(), n);
    while (other.size() > 200) other.erase(0);
    EXPECT_EQ(Counted::live, 200);
    other.clear();
    EXPECT_EQ(Counted::live, 0);
    for (int i = 0; i < 500; ++i) other.push_back(Counted(i));
  }
  EXPECT_EQ(Counted::live, 0);
}

TEST(ChunkedList, AssignFromVectorAndBoundsChecks) {
  std::vector<int> items(1000);
  for (int i = 0; i < 1000; ++i) items[static_cast<size_t>(i)] = i * 3;
  ChunkedList<int> list;
  list = std::move(items);
  ASSERT_EQ(list.size(), 1000u);
  EXPECT_EQ(list.at(999), 2997);
  EXPECT_THROW(list.at(1000), std::out_of_range);
  EXPECT_THROW(list.at(static_cast<size_t>(-1)), std::out_of_range);
  // Ordered search through the iterators, as keyframes are found.
  const auto it = std::lower_bound(list.begin(), list.end(), 1500);
  EXPECT_EQ(it.index(), 500u);
  EXPECT_EQ(*(it - 1), 1497);
  const auto less = [](int a, int b) { return a < b; };
  for (int key : {-5, 0, 1, 2997, 2998, 1500, 1501, 191, 192, 193}) {
    EXPECT_EQ(list.LowerBound(key, less), std::lower_bound(list.begin(), list.end(), key).index()) << key;
  }
  list.clear();
  EXPECT_TRUE(list.empty());
  EXPECT_EQ(list.begin(), list.end());
}

// A list moved away to another, or given another's elements, reads and
// edits by position as a fresh one: neither keeps the other's memory of
// the chunk it read last, and the list moved from is empty.
TEST(ChunkedList, MovedListsReadAndEditByPosition) {
  ChunkedList<int> a;
  for (int i = 0; i < 1000; ++i) a.push_back(int{i});
  EXPECT_EQ(a[700], 700);  // remembers a chunk far into the list
  ChunkedList<int> b(std::move(a));
  EXPECT_EQ(b[700], 700);
  EXPECT_TRUE(a.empty());  // NOLINT(bugprone-use-after-move): left empty
  EXPECT_EQ(a.begin(), a.end());
  a = std::vector<int>{5, 6, 7};
  ASSERT_EQ(a.size(), 3u);
  EXPECT_EQ(a[2], 7);
  EXPECT_EQ(a[0], 5);
  ChunkedList<int> c;
  for (int i = 0; i < 300; ++i) c.push_back(int{-i});
  EXPECT_EQ(c[299], -299);
  c = std::move(b);
  ASSERT_EQ(c.size(), 1000u);
  EXPECT_TRUE(b.empty());  // NOLINT(bugprone-use-after-move): left empty
  for (size_t i : {999u, 0u, 500u, 129u, 128u, 127u}) EXPECT_EQ(c[i], static_cast<int>(i)) << i;
  c.erase(0);
  c.insert(500, -1);
  EXPECT_EQ(c[0], 1);
  EXPECT_EQ(c[499], 500);
  EXPECT_EQ(c[500], -1);
  EXPECT_EQ(c[501], 501);
  EXPECT_EQ(c.back(), 999);
}

// A list with a sort key finds positions through its chunks' first keys and
// each chunk's keys: inserts, erases (emptying chunks), keys changed in
// place and shifted all at once keep every search equal to one over a plain
// vector, and the element read at the position found (by the chunk the
// search remembered) is the one there, for both widths of sort key.
template <class SortKey>
class KeyedChunkedList : public testing::Test {};
using SortKeys = testing::Types<int64_t, int32_t>;
TYPED_TEST_SUITE(KeyedChunkedList, SortKeys);

TYPED_TEST(KeyedChunkedList, SearchFollowsEveryEdit) {
  std::mt19937 rng(5);
  ChunkedList<int, TypeParam> list([](const int& v) { return static_cast<TypeParam>(v); });
  std::vector<int> expected;
  const auto less = [](int a, int b) { return a < b; };
  auto check = [&](int step) {
    ASSERT_EQ(list.size(), expected.size()) << "step " << step;
    const int top = expected.empty() ? 10 : expected.back() + 10;
    for (int k = 0; k < 40; ++k) {
      const int key = static_cast<int>(rng() % static_cast<unsigned>(top + 20)) - 10;
      const size_t at = list.LowerBound(key, less);
      ASSERT_EQ(at, static_cast<size_t>(std::lower_bound(expected.begin(), expected.end(), key) - expected.begin()))
          << "step " << step << " key " << key;
      if (at < expected.size()) {
        ASSERT_EQ(list[at], expected[at]) << "step " << step << " key " << key;
        ASSERT_EQ(list.SortKeyAt(at), static_cast<TypeParam>(expected[at])) << "step " << step << " key " << key;
      }
      if (at > 0) {
        ASSERT_EQ(list[at - 1], expected[at - 1]) << "step " << step << " key " << key;
      }
    }
  };
  for (int step = 0; step < 9000; ++step) {
    const int what = static_cast<int>(rng() % 10);
    if (step < 4000 ? what < 6 : what < 3) {
      // A new value at its place in the order (values stay unique).
      const int v = static_cast<int>(rng() % 4000000);
      const auto at = std::lower_bound(expected.begin(), expected.end(), v);
      if (at != expected.end() && *at == v) continue;
      list.insert(static_cast<size_t>(at - expected.begin()), int{v});
      expected.insert(at, v);
    } else if (what < 8 || expected.size() < 2) {
      if (expected.empty()) continue;
      const size_t at = rng() % expected.size();
      list.erase(at);
      expected.erase(expected.begin() + static_cast<std::ptrdiff_t>(at));
    } else {
      // A value moved within its neighbours, as a keyframe is dragged.
      const size_t at = rng() % expected.size();
      const int lo = at == 0 ? -5 : expected[at - 1] + 1;
      const int hi = at + 1 == expected.size() ? expected[at] + 5 : expected[at + 1] - 1;
      const int v = lo + static_cast<int>(rng() % static_cast<unsigned>(hi - lo + 1));
      list[at] = v;
      expected[at] = v;
      list.Refresh(at);
    }
    if (step % 50 == 0) check(step);
  }
  for (int& v : list) v += 7;
  for (int& v : expected) v += 7;
  list.RefreshAll();
  check(-1);
}

// A list of tens of thousands of elements has so many chunks that their
// first keys are indexed in more than one block, and its positions in many
// groups of chunks: searches by key and reads at scattered positions (no
// chunk remembered from the read before) still match a plain vector,
// before and after edits in every part of it.
TYPED_TEST(KeyedChunkedList, LongListsSearchAndReadAnywhere) {
  std::mt19937 rng(11);
  ChunkedList<int, TypeParam> list([](const int& v) { return static_cast<TypeParam>(v); });
  std::vector<int> expected;
  for (int i = 0; i < 40000; ++i) {
    list.push_back(int{i * 3});
    expected.push_back(i * 3);
  }
  const auto less = [](int a, int b) { return a < b; };
  auto check = [&](const char* when) {
    ASSERT_EQ(list.size(), expected.size()) << when;
    for (int n = 0; n < 3000; ++n) {
      const int key = static_cast<int>(rng() % 120010u) - 5;
      const size_t at = list.LowerBound(key, less);
      ASSERT_EQ(at, static_cast<size_t>(std::lower_bound(expected.begin(), expected.end(), key) - expected.begin()))
          << when << " key " << key;
      const size_t i = rng() % expected.size();
      ASSERT_EQ(list[i], expected[i]) << when << " position " << i;
    }
  };
  check("built");
  for (int n = 0; n < 6000; ++n) {
    const size_t at = rng() % expected.size();
    if (n % 2 == 0) {
      list.erase(at);
      expected.erase(expected.begin() + static_cast<std::ptrdiff_t>(at));
    } else if (at > 0 && expected[at] - expected[at - 1] > 1) {
      list.insert(at, expected[at] - 1);
      expected.insert(expected.begin() + static_cast<std::ptrdiff_t>(at), expected[at] - 1);
    }
  }
  check("edited");
}

}  // namespace
}  // namespace morva
