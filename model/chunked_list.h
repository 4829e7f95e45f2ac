#pragma once
// A sequence kept in short chunks: reading by position costs a search of the
// starts of groups of chunks (or nothing, next to the last read), and
// inserting or erasing anywhere moves at most one chunk's elements and
// changes one chunk's size and the starts of the groups after it, so a layer
// of many thousand keyframes edits in time that grows with the number of
// edits, not with the square of the keyframes (a single vector moves half of
// them per insert). A chunk's elements and sort keys share one block from a
// pool of such blocks, and the list of chunks holds only the blocks'
// addresses: splitting a chunk moves a few bytes per chunk, and the blocks
// of a long list lie together in a few large pages.

#include <algorithm>
#include <atomic>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <limits>
#include <memory>
#include <new>
#include <stdexcept>
#include <type_traits>
#include <utility>
#include <vector>

#include "model/block_pool.h"

namespace morva {

template <class T, class SortKey = int64_t>
class ChunkedList {
  static_assert(std::is_integral_v<SortKey> && std::is_signed_v<SortKey>);

 public:
  // A chunk is split when it reaches twice this size; small enough that the
  // elements moved per edit stay few, large enough that the chunks stay few.
  static constexpr size_t kChunk = 64;

  template <bool kConst>
  class Iter {
   public:
    using iterator_category = std::random_access_iterator_tag;
    using value_type = T;
    using difference_type = std::ptrdiff_t;
    using pointer = std::conditional_t<kConst, const T*, T*>;
    using reference = std::conditional_t<kConst, const T&, T&>;
    using List = std::conditional_t<kConst, const ChunkedList, ChunkedList>;

    Iter() = default;
    Iter(List* list, size_t index) : list_(list), index_(index) {}
    operator Iter<true>() const { return Iter<true>(list_, index_); }

    reference operator*() const { return (*list_)[index_]; }
    pointer operator->() const { return &(*list_)[index_]; }
    reference operator[](difference_type n) const { return (*list_)[index_ + n]; }
    Iter& operator++() { return ++index_, *this; }
    Iter operator++(int) { return Iter(list_, index_++); }
    Iter& operator--() { return --index_, *this; }
    Iter operator--(int) { return Iter(list_, index_--); }
    Iter& operator+=(difference_type n) { return index_ += n, *this; }
    Iter& operator-=(difference_type n) { return index_ -= n, *this; }
    Iter operator+(difference_type n) const { return Iter(list_, index_ + n); }
    friend Iter operator+(difference_type n, const Iter& i) { return i + n; }
    Iter operator-(difference_type n) const { return Iter(list_, index_ - n); }
    difference_type operator-(const Iter& o) const {
      return static_cast<difference_type>(index_) - static_cast<difference_type>(o.index_);
    }
    bool operator==(const Iter& o) const { return index_ == o.index_; }
    auto operator<=>(const Iter& o) const { return index_ <=> o.index_; }
    size_t index() const { return index_; }

   private:
    List* list_ = nullptr;
    size_t index_ = 0;
  };
  using iterator = Iter<false>;
  using const_iterator = Iter<true>;

  // The sort key of an element, for a list kept in order: with one, the list
  // keeps every element's key in a flat array per chunk, and each chunk's
  // first key in one more, so a search reads keys only, side by side, and no
  // element (those reads miss the cache once the list outgrows it). Code
  // that changes an element's key in place calls Refresh (or RefreshAll)
  // afterwards.
  using KeyOf = SortKey (*)(const T&);

  ChunkedList() = default;
  explicit ChunkedList(KeyOf key_of) : key_of_(key_of) {}
  ~ChunkedList() { clear(); }
  ChunkedList(const ChunkedList&) = delete;
  ChunkedList& operator=(const ChunkedList&) = delete;
  // A list moved from is left empty, and owns no block any more.
  ChunkedList(ChunkedList&& other) noexcept : key_of_(other.key_of_) { TakeFrom(other); }
  ChunkedList& operator=(ChunkedList&& other) noexcept {
    if (this != &other) {
      clear();
      key_of_ = other.key_of_;
      TakeFrom(other);
    }
    return *this;
  }
  ChunkedList& operator=(std::vector<T>&& items) {
    clear();
    for (T& item : items) push_back(std::move(item));
    return *this;
  }

  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  void clear() {
    for (size_t c = 0; c < chunks_.size(); ++c) FreeChunk(chunks_[c], sizes_[c]);
    chunks_.clear();
    sizes_.clear();
    groupStarts_.clear();
    hint_.Forget();
    firsts_.clear();
    tops_.clear();
    size_ = 0;
  }

  // After the key of element i changed in place (the order still holding).
  void Refresh(size_t i) {
    if (!key_of_) return;
    const auto [c, o] = Locate(i);
    Chunk& chunk = chunks_[c];
    SortKey* keys = chunk.keys();
    keys[o] = key_of_(chunk.items()[o]);
    if (o == 0) SetFirst(c, keys[0]);
  }
  void RefreshAll() {
    if (!key_of_) return;
    for (size_t c = 0; c < chunks_.size(); ++c) {
      Chunk& chunk = chunks_[c];
      const T* items = chunk.items();
      for (size_t o = 0; o < sizes_[c]; ++o) chunk.keys()[o] = key_of_(items[o]);
      firsts_[c] = chunk.keys()[0];
    }
    IndexFirsts();
  }

  // The sort key of element i, from the key arrays (a list with a sort key
  // only): a search has just read them, where the element itself may be a
  // cache miss away.
  SortKey SortKeyAt(size_t i) const {
    assert(key_of_);
    const auto [c, o] = Locate(i);
    return chunks_[c].keys()[o];
  }

  T& operator[](size_t i) {
    const auto [c, o] = Locate(i);
    return chunks_[c].items()[o];
  }
  const T& operator[](size_t i) const {
    const auto [c, o] = Locate(i);
    return chunks_[c].items()[o];
  }
  T& at(size_t i) {
    if (i >= size_) throw std::out_of_range("ChunkedList::at");
    return (*this)[i];
  }
  const T& at(size_t i) const {
    if (i >= size_) throw std::out_of_range("ChunkedList::at");
    return (*this)[i];
  }
  T& front() { return chunks_.front().items()[0]; }
  const T& front() const { return chunks_.front().items()[0]; }
  T& back() { return chunks_.back().items()[sizes_[chunks_.size() - 1] - 1]; }
  const T& back() const { return chunks_.back().items()[sizes_[chunks_.size() - 1] - 1]; }

  iterator begin() { return iterator(this, 0); }
  iterator end() { return iterator(this, size_); }
  const_iterator begin() const { return const_iterator(this, 0); }
  const_iterator end() const { return const_iterator(this, size_); }

  // Position of the first element not less than `key` in a list sorted by
  // `less(element, key)`: the chunk first, then inside it, so no probe pays
  // for finding its chunk. With a sort key, `less` must agree with
  // comparing the keys, and `key` must convert to a sort key exactly.
  template <class K, class Less>
  size_t LowerBound(const K& key, Less less) const {
    size_t c = 0;
    if (key_of_) {
      // The last chunk whose first key is below `key` holds the answer, or
      // ends just before it.
      const SortKey k = static_cast<SortKey>(key);
      // A list of one block of chunks needs no index.
      const size_t top = firsts_.size() == kBlock ? 1 : CountBelowPadded(tops_.data(), tops_.size() / kBlock, k);
      if (top == 0) return 0;
      c = (top - 1) * kBlock + CountBelowPadded(firsts_.data() + (top - 1) * kBlock, 1, k);
      if (c == 0) return 0;
      --c;
      assert(key_of_(chunks_[c].items()[0]) == firsts_[c]);
      return StartOf(c) + CountBelowInChunk(c, k);
    }
    // The first chunk whose last element is not below `key`.
    for (size_t n = chunks_.size(); n > 0;) {
      const size_t half = n / 2;
      if (less(chunks_[c + half].items()[sizes_[c + half] - 1], key)) {
        c += half + 1;
        n -= half + 1;
      } else {
        n = half;
      }
    }
    if (c == chunks_.size()) return size_;
    return StartOf(c) + InChunk(chunks_[c].items(), sizes_[c], key, less);
  }

  void push_back(T&& item) { insert(size_, std::move(item)); }

  // Puts `item` before position `at` (at == size() appends).
  void insert(size_t at, T&& item) {
    assert(at <= size_);
    if (chunks_.empty()) {
      chunks_.push_back(MakeChunk());
      ChunksMovedAt(0, true, 0);
      if (key_of_) {
        firsts_.push_back(0);
        IndexFirsts();
      }
    }
    size_t c = 0, o = 0;
    if (at == size_) {
      c = chunks_.size() - 1;
      o = sizes_[c];
    } else {
      std::tie(c, o) = Locate(at);
    }
    // A chunk is split before it fills, so that its key array always ends
    // in an unused slot, and before the insert, so that a split that finds
    // no memory loses nothing.
    if (sizes_[c] == kCap - 1) {
      Split(c);
      if (o > kChunk) {
        ++c;
        o -= kChunk;
      }
    }
    Chunk& chunk = chunks_[c];
    const size_t n = sizes_[c];
    T* items = chunk.items();
    if (o == n) {
      ::new (static_cast<void*>(items + n)) T(std::move(item));
    } else {
      ::new (static_cast<void*>(items + n)) T(std::move(items[n - 1]));
      std::move_backward(items + o, items + n - 1, items + n);
      items[o] = std::move(item);
    }
    if (key_of_) {
      SortKey* keys = chunk.keys();
      std::memmove(keys + o + 1, keys + o, (n - o) * sizeof(SortKey));
      keys[o] = key_of_(items[o]);
      if (o == 0) SetFirst(c, keys[0]);
    }
    ++size_;
    CountIn(c, true);
    hint_.Set(c, at - o);
  }

  void erase(size_t at) {
    assert(at < size_);
    const auto [c, o] = Locate(at);
    Chunk& chunk = chunks_[c];
    const size_t n = sizes_[c] - size_t{1};  // the size after
    T* items = chunk.items();
    std::move(items + o + 1, items + n + 1, items + o);
    items[n].~T();
    --size_;
    if (n == 0) {
      FreeChunk(chunk, 0);
      chunks_.erase(chunks_.begin() + static_cast<std::ptrdiff_t>(c));
      ChunksMovedAt(c, false, 0);
      hint_.Forget();
      if (key_of_) {
        firsts_.erase(firsts_.begin() + static_cast<std::ptrdiff_t>(c));
        IndexFirsts();
      }
      return;
    }
    CountIn(c, false);
    hint_.Set(c, at - o);
    if (key_of_) {
      SortKey* keys = chunk.keys();
      std::memmove(keys + o, keys + o + 1, (n - o) * sizeof(SortKey));
      keys[n] = kNoKey;
      if (o == 0) SetFirst(c, keys[0]);
    }
  }

 private:
  // Room in a chunk; a chunk is split into two halves before it fills.
  static constexpr size_t kCap = 2 * kChunk;
  // The key array's unused slots hold the largest key, which no search
  // counts as below its key, so a search may read whole blocks of slots.
  static constexpr SortKey kNoKey = std::numeric_limits<SortKey>::max();
  // Keys counted per step of a chunk search; kCap is a multiple of it.
  static constexpr size_t kBlock = 16;
  static_assert(kCap % kBlock == 0);
  static_assert(kCap <= 255, "a chunk's size is kept in a byte");
  // Elements move inside a block as in a vector that never grows; none of
  // those moves may fail half way.
  static_assert(std::is_nothrow_move_constructible_v<T> && std::is_nothrow_move_assignable_v<T>);

  // One chunk's memory: its sort keys (with a sort key; unused slots hold
  // kNoKey) and room for kCap elements, of which the first sizes_[c] are
  // alive.
  struct Block {
    SortKey keys[kCap];
    alignas(T) unsigned char items[kCap * sizeof(T)];
  };
  static_assert(alignof(Block) <= alignof(std::max_align_t));
  static BlockPool& Blocks() { return BlockPool::OfSize<sizeof(Block)>(); }

  // A plain record, so that the list of chunks moves as bytes.
  struct Chunk {
    Block* block;

    T* items() const { return std::launder(reinterpret_cast<T*>(block->items)); }
    SortKey* keys() const { return block->keys; }
  };
  static_assert(std::is_trivially_copyable_v<Chunk>);

  // A new, empty chunk, with room made in the list's arrays for one more
  // chunk, so that putting it in cannot fail; when this fails, nothing has
  // changed.
  Chunk MakeChunk() {
    Chunk chunk{};
    chunk.block = ::new (Blocks().Take()) Block;
    try {
      MakeRoom(chunks_, 1);
      MakeRoom(sizes_, kBlock);
      MakeRoom(groupStarts_, 1);
      if (key_of_) {
        MakeRoom(firsts_, kBlock);
        MakeRoom(tops_, kBlock);
      }
    } catch (...) {
      FreeChunk(chunk, 0);
      throw;
    }
    if (key_of_) std::fill_n(chunk.block->keys, kCap, kNoKey);
    return chunk;
  }
  // Ends the `size` elements alive in the chunk and gives back its block.
  static void FreeChunk(const Chunk& chunk, size_t size) noexcept {
    std::destroy_n(chunk.items(), size);
    chunk.block->~Block();
    Blocks().Give(chunk.block);
  }
  // Room for `extra` more elements in `v`, growing it as push_back would.
  template <class V>
  static void MakeRoom(V& v, size_t extra) {
    const size_t need = v.size() + extra;
    if (v.capacity() < need) v.reserve(std::max(need, 2 * v.capacity()));
  }
  // Takes the chunks of `other`, which is left empty.
  void TakeFrom(ChunkedList& other) noexcept {
    chunks_.swap(other.chunks_);
    sizes_.swap(other.sizes_);
    groupStarts_.swap(other.groupStarts_);
    firsts_.swap(other.firsts_);
    tops_.swap(other.tops_);
    size_ = std::exchange(other.size_, 0);
    other.clear();
    hint_.Forget();
  }

  // All bits set when `b` holds, none otherwise: a choice made by masking,
  // with no branch to mispredict.
  static size_t AllIf(bool b) { return static_cast<size_t>(-static_cast<std::ptrdiff_t>(b)); }

  // The number of keys below `k` in the ascending keys[0..n): halving
  // without branches on the comparisons, which a scattered search would
  // mispredict at every step (the mask keeps the compiler from making the
  // choice a branch).
  static size_t CountBelow(const SortKey* keys, size_t n, SortKey k) {
    if (n == 0) return 0;
    const SortKey* first = keys;
    while (n > 1) {
      const size_t half = n / 2;
      first += half & AllIf(first[half - 1] < k);
      n -= half;
    }
    return static_cast<size_t>(first - keys) + static_cast<size_t>(*first < k);
  }

  // The number of keys below `k` in keys[0 .. blocks * kBlock), padded
  // with kNoKey, which no search counts.
  static size_t CountBelowPadded(const SortKey* keys, size_t blocks, SortKey k) {
    return CountBelow(keys, blocks * kBlock, k);
  }
  // The number of chunk c's keys below `k`. The first key of each block
  // of keys tells the one block to count in; those first keys are read
  // from the key array itself, all at once, so that on a long list, whose
  // key arrays have left the nearest cache, the lines of keys are fetched
  // side by side rather than one after the other.
  size_t CountBelowInChunk(size_t c, SortKey k) const {
    const SortKey* keys = chunks_[c].keys();
    const size_t blocks = (sizes_[c] + kBlock - 1) / kBlock;
    // The chunk's first key is below `k` (the chunk was chosen by it); it
    // is compared all the same, so that its line too is asked for with the
    // others.
    size_t b = 0;
    for (size_t j = 0; j < blocks; ++j) b += static_cast<size_t>(keys[j * kBlock] < k);
    b -= 1;
    return b * kBlock + CountBelowPadded(keys + b * kBlock, 1, k);
  }
  // The chunks' first keys are padded the same way, and indexed by the first
  // key of each block of them, so that finding a chunk compares a block or
  // two of those and one block of first keys, however many chunks there are.
  void IndexFirsts() {
    firsts_.resize((chunks_.size() + kBlock - 1) / kBlock * kBlock, kNoKey);
    const size_t blocks = firsts_.size() / kBlock;
    tops_.assign((blocks + kBlock - 1) / kBlock * kBlock, kNoKey);
    for (size_t b = 0; b < blocks; ++b) tops_[b] = firsts_[b * kBlock];
  }
  void SetFirst(size_t c, SortKey key) {
    firsts_[c] = key;
    if (c % kBlock == 0) tops_[c / kBlock] = key;
  }

  // Position in `chunk` of its first element not less than `key`, by the
  // same halving.
  template <class K, class Less>
  static size_t InChunk(const T* items, size_t n, const K& key, Less less) {
    const T* first = items;
    while (n > 1) {
      const size_t half = n / 2;
      first = less(first[half - 1], key) ? first + half : first;
      n -= half;
    }
    return static_cast<size_t>(first - items) + (n == 1 && less(*first, key) ? 1 : 0);
  }

  // The chunk holding position i and the position inside it. An edit reads
  // the same few neighbouring positions several times, and a walk over the
  // list reads them in turn, so the chunk found last is tried first; else
  // the group of chunks by halving their starts, then the chunk by its size.
  std::pair<size_t, size_t> Locate(size_t i) const {
    assert(i < size_);
    const auto [h, start] = hint_.Get();
    if (h < chunks_.size() && i >= start && i - start < sizes_[h]) return {h, i - start};
    return Find(i);
  }
  // Locate without the hint. Every group start and every size of the
  // group is compared, with no branch on the comparisons, for the same
  // reason as in CountIn.
  [[gnu::noinline]] std::pair<size_t, size_t> Find(size_t i) const {
    size_t g = 0;
    for (size_t x = 1; x < groupStarts_.size(); ++x) g += static_cast<size_t>(groupStarts_[x] <= i);
    const size_t o = i - groupStarts_[g];
    // The chunks of the group that end at or before o come before the one
    // holding it (the zero sizes that pad the last group end after it).
    const uint8_t* sizes = sizes_.data() + g * kBlock;
    size_t c = g * kBlock, end = 0, start = 0;
    for (size_t j = 0; j < kBlock; ++j) {
      end += sizes[j];
      const size_t before = AllIf(end <= o);
      c += before & 1;
      start = (end & before) | (start & ~before);
    }
    hint_.Set(c, i - (o - start));
    return {c, o - start};
  }

  // Chunk starts, kept in two levels: the start of each group of kBlock
  // chunks, and each chunk's size, a byte each. A chunk's start is its
  // group's start and the sizes before it in the group, added in one step;
  // an insert or erase changes one size and the starts of the later groups,
  // a few dozen even with tens of thousands of elements. (A tree of sizes
  // would change fewer, but it costs a descent of its depth at every edit.)
  // The sizes are padded with zeros to whole groups. The groups from
  // `from_group` on are worked out again; those before it are as they were.
  void IndexStarts(size_t from_group) {
    const size_t groups = (chunks_.size() + kBlock - 1) / kBlock;
    groupStarts_.resize(groups);
    if (from_group >= groups) return;
    size_t start = from_group == 0 ? 0 : groupStarts_[from_group - 1] + GroupSize(from_group - 1);
    for (size_t g = from_group; g < groups; ++g) {
      groupStarts_[g] = start;
      start += GroupSize(g);
    }
  }
  // After a chunk (of `size` elements) was put in at c, or taken out there.
  void ChunksMovedAt(size_t c, bool added, size_t size) {
    if (added) {
      sizes_.insert(sizes_.begin() + static_cast<std::ptrdiff_t>(c), static_cast<uint8_t>(size));
    } else {
      sizes_.erase(sizes_.begin() + static_cast<std::ptrdiff_t>(c));
    }
    sizes_.resize((chunks_.size() + kBlock - 1) / kBlock * kBlock, 0);
    IndexStarts(c / kBlock);
  }
  // The sum of the first n sizes of group g (all of them by default).
  size_t GroupSize(size_t g, size_t n = kBlock) const {
    const uint8_t* sizes = sizes_.data() + g * kBlock;
    size_t sum = 0;
    for (size_t j = 0; j < n; ++j) sum += sizes[j];
    return sum;
  }
  // Position of chunk c's first element.
  size_t StartOf(size_t c) const {
    const auto [h, start] = hint_.Get();
    if (h == c) return start;
    const size_t g = c / kBlock;
    const size_t sum = groupStarts_[g] + GroupSize(g, c % kBlock);
    hint_.Set(c, sum);
    return sum;
  }
  // Adds one to chunk c's size, or takes one away, and moves the starts of
  // the later groups. Every group is visited, the earlier ones adding
  // nothing: a loop that stopped at c's group would end at a different
  // count at every scattered edit, and the processor would guess its end
  // wrong each time, which costs more than the few adds of zero.
  void CountIn(size_t c, bool add) {
    sizes_[c] = static_cast<uint8_t>(sizes_[c] + (add ? 1 : -1));
    const size_t step = add ? size_t{1} : ~size_t{0};
    const size_t group = c / kBlock;
    size_t* starts = groupStarts_.data();
    const size_t groups = groupStarts_.size();
    for (size_t g = 0; g < groups; ++g) starts[g] += step & AllIf(g > group);
  }

  // Splits chunk c into two halves. Everything that can fail is done
  // before an element moves.
  void Split(size_t c) {
    const Chunk tail = MakeChunk();
    Chunk& chunk = chunks_[c];
    const size_t n = sizes_[c];
    T* items = chunk.items();
    std::uninitialized_move(items + kChunk, items + n, tail.items());
    std::destroy(items + kChunk, items + n);
    if (key_of_) {
      std::copy_n(chunk.keys() + kChunk, n - kChunk, tail.keys());
      std::fill_n(chunk.keys() + kChunk, n - kChunk, kNoKey);
      firsts_.insert(firsts_.begin() + static_cast<std::ptrdiff_t>(c) + 1, tail.keys()[0]);
    }
    chunks_.insert(chunks_.begin() + static_cast<std::ptrdiff_t>(c) + 1, tail);
    if (key_of_) IndexFirsts();
    sizes_[c] = static_cast<uint8_t>(kChunk);
    ChunksMovedAt(c + 1, true, n - kChunk);
    // Chunk c keeps its start; the chunks after it moved up one place.
    const auto [h, start] = hint_.Get();
    if (h > c && h < chunks_.size() - 1) hint_.Set(h + 1, start);
  }

  // The chunk found last by position, and its start, in one word so that
  // readers at once never see the two from different finds. Every edit
  // leaves it right (or forgets it); Locate checks it, so it can only spare
  // a search, never give a wrong place.
  class Hint {
   public:
    Hint() = default;
    Hint(Hint&& other) noexcept { other.Forget(); }
    Hint& operator=(Hint&& other) noexcept {
      Forget();
      other.Forget();
      return *this;
    }
    std::pair<size_t, size_t> Get() const {
      const uint64_t v = word_.load(std::memory_order_relaxed);
      return {static_cast<size_t>(v >> kStartBits), static_cast<size_t>(v & kStartMask)};
    }
    void Set(size_t c, size_t start) const {
      // A chunk or start too large to pack (lists far beyond any memory)
      // is not remembered.
      const bool fits = c < kNoChunk && start <= kStartMask;
      word_.store(fits ? uint64_t{c} << kStartBits | start : kNone, std::memory_order_relaxed);
    }
    void Forget() const { word_.store(kNone, std::memory_order_relaxed); }

   private:
    static constexpr int kStartBits = 40;
    static constexpr uint64_t kStartMask = (uint64_t{1} << kStartBits) - 1;
    static constexpr uint64_t kNoChunk = (uint64_t{1} << (64 - kStartBits)) - 1;
    static constexpr uint64_t kNone = ~uint64_t{0};
    mutable std::atomic<uint64_t> word_{kNone};
  };

  std::vector<Chunk> chunks_;
  std::vector<uint8_t> sizes_;       // each chunk's size, padded to whole groups (IndexStarts)
  std::vector<size_t> groupStarts_;  // the start of each group of kBlock chunks
  std::vector<SortKey> firsts_;  // each chunk's first key, with a sort key (padded)
  std::vector<SortKey> tops_;    // the first key of each block of firsts_ (padded)
  KeyOf key_of_ = nullptr;
  size_t size_ = 0;
  Hint hint_;
};

}  // namespace morva
