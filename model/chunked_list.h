#pragma once
// A sequence kept in short chunks: reading by position costs a binary search
// over the chunks, and inserting or erasing anywhere moves at most one chunk's
// elements plus one start offset per chunk, so a layer of many thousand
// keyframes edits in time that grows with the number of edits, not with the
// square of the keyframes (a single vector moves half of them per insert).

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <iterator>
#include <stdexcept>
#include <utility>
#include <vector>

namespace morva {

template <class T>
class ChunkedList {
 public:
  // A chunk is split when it reaches twice this size; small enough that the
  // elements moved per edit stay few, large enough that the chunk starts
  // stay a short array.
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
  // keeps each chunk's first key in a flat array, so finding the chunk of a
  // key reads no chunk at all (those reads miss the cache once the list
  // outgrows it). Code that changes an element's key in place calls
  // Refresh (or RefreshAll) afterwards.
  using KeyOf = int64_t (*)(const T&);

  ChunkedList() = default;
  explicit ChunkedList(KeyOf key_of) : key_of_(key_of) {}
  ChunkedList(ChunkedList&&) noexcept = default;
  ChunkedList& operator=(ChunkedList&&) noexcept = default;
  ChunkedList& operator=(std::vector<T>&& items) {
    clear();
    for (T& item : items) push_back(std::move(item));
    return *this;
  }

  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  void clear() {
    chunks_.clear();
    starts_.clear();
    firsts_.clear();
    size_ = 0;
  }

  // After the key of element i changed in place (the order still holding).
  void Refresh(size_t i) {
    if (!key_of_) return;
    const auto [c, o] = Locate(i);
    if (o == 0) firsts_[c] = key_of_(chunks_[c].front());
  }
  void RefreshAll() {
    if (!key_of_) return;
    for (size_t c = 0; c < chunks_.size(); ++c) firsts_[c] = key_of_(chunks_[c].front());
  }

  T& operator[](size_t i) {
    const auto [c, o] = Locate(i);
    return chunks_[c][o];
  }
  const T& operator[](size_t i) const {
    const auto [c, o] = Locate(i);
    return chunks_[c][o];
  }
  T& at(size_t i) {
    if (i >= size_) throw std::out_of_range("ChunkedList::at");
    return (*this)[i];
  }
  const T& at(size_t i) const {
    if (i >= size_) throw std::out_of_range("ChunkedList::at");
    return (*this)[i];
  }
  T& front() { return chunks_.front().front(); }
  const T& front() const { return chunks_.front().front(); }
  T& back() { return chunks_.back().back(); }
  const T& back() const { return chunks_.back().back(); }

  iterator begin() { return iterator(this, 0); }
  iterator end() { return iterator(this, size_); }
  const_iterator begin() const { return const_iterator(this, 0); }
  const_iterator end() const { return const_iterator(this, size_); }

  // Position of the first element not less than `key` in a list sorted by
  // `less(element, key)`: the chunk first, then inside it, so no probe pays
  // for finding its chunk. With a sort key, `less` must agree with
  // comparing the keys.
  template <class K, class Less>
  size_t LowerBound(const K& key, Less less) const {
    size_t c = 0;
    if (key_of_) {
      // The last chunk whose first key is below `key` holds the answer, or
      // ends just before it.
      const int64_t k = static_cast<int64_t>(key);
      c = InChunk(firsts_, k, [](int64_t f, int64_t v) { return f < v; });
      if (c == 0) return 0;
      --c;
      assert(key_of_(chunks_[c].front()) == firsts_[c]);
    } else {
      c = static_cast<size_t>(
          std::partition_point(chunks_.begin(), chunks_.end(),
                               [&](const std::vector<T>& chunk) { return less(chunk.back(), key); }) -
          chunks_.begin());
      if (c == chunks_.size()) return size_;
    }
    return starts_[c] + InChunk(chunks_[c], key, less);
  }

  void push_back(T&& item) { insert(size_, std::move(item)); }

  // Puts `item` before position `at` (at == size() appends).
  void insert(size_t at, T&& item) {
    assert(at <= size_);
    if (chunks_.empty()) {
      chunks_.emplace_back();
      chunks_.back().reserve(2 * kChunk);
      starts_.push_back(0);
      if (key_of_) firsts_.push_back(0);
    }
    size_t c = 0, o = 0;
    if (at == size_) {
      c = chunks_.size() - 1;
      o = chunks_[c].size();
    } else {
      std::tie(c, o) = Locate(at);
    }
    std::vector<T>& chunk = chunks_[c];
    chunk.insert(chunk.begin() + static_cast<std::ptrdiff_t>(o), std::move(item));
    if (key_of_ && o == 0) firsts_[c] = key_of_(chunk.front());
    ++size_;
    for (size_t k = c + 1; k < starts_.size(); ++k) ++starts_[k];
    if (chunk.size() >= 2 * kChunk) Split(c);
  }

  void erase(size_t at) {
    assert(at < size_);
    const auto [c, o] = Locate(at);
    std::vector<T>& chunk = chunks_[c];
    chunk.erase(chunk.begin() + static_cast<std::ptrdiff_t>(o));
    --size_;
    for (size_t k = c + 1; k < starts_.size(); ++k) --starts_[k];
    if (chunk.empty()) {
      chunks_.erase(chunks_.begin() + static_cast<std::ptrdiff_t>(c));
      starts_.erase(starts_.begin() + static_cast<std::ptrdiff_t>(c));
      if (key_of_) firsts_.erase(firsts_.begin() + static_cast<std::ptrdiff_t>(c));
    } else if (key_of_ && o == 0) {
      firsts_[c] = key_of_(chunk.front());
    }
  }

 private:
  // Position in `chunk` (or the chunks' first keys) of its first element
  // not less than `key`: halving
  // without branches on the comparisons, which a scattered search would
  // mispredict at every step.
  template <class U, class K, class Less>
  static size_t InChunk(const std::vector<U>& chunk, const K& key, Less less) {
    const U* first = chunk.data();
    size_t n = chunk.size();
    while (n > 1) {
      const size_t half = n / 2;
      first = less(first[half - 1], key) ? first + half : first;
      n -= half;
    }
    return static_cast<size_t>(first - chunk.data()) + (n == 1 && less(*first, key) ? 1 : 0);
  }

  // The chunk holding position i and the position inside it.
  // The last chunk starting at or before i, by the same halving without
  // branches: with a few hundred chunks a branching search mispredicts at
  // most of its steps, and every read by position goes through here.
  std::pair<size_t, size_t> Locate(size_t i) const {
    assert(i < size_);
    const size_t* first = starts_.data();
    size_t n = starts_.size();
    while (n > 1) {
      const size_t half = n / 2;
      first = first[half] <= i ? first + half : first;
      n -= half;
    }
    const size_t c = static_cast<size_t>(first - starts_.data());
    return {c, i - starts_[c]};
  }

  void Split(size_t c) {
    std::vector<T> tail;
    tail.reserve(2 * kChunk);
    std::vector<T>& chunk = chunks_[c];
    const auto half = chunk.begin() + static_cast<std::ptrdiff_t>(kChunk);
    tail.insert(tail.end(), std::make_move_iterator(half), std::make_move_iterator(chunk.end()));
    chunk.erase(half, chunk.end());
    const size_t start = starts_[c] + chunk.size();
    if (key_of_) firsts_.insert(firsts_.begin() + static_cast<std::ptrdiff_t>(c) + 1, key_of_(tail.front()));
    chunks_.insert(chunks_.begin() + static_cast<std::ptrdiff_t>(c) + 1, std::move(tail));
    starts_.insert(starts_.begin() + static_cast<std::ptrdiff_t>(c) + 1, start);
  }

  std::vector<std::vector<T>> chunks_;
  std::vector<size_t> starts_;  // position of each chunk's first element
  std::vector<int64_t> firsts_;  // each chunk's first key, with a sort key
  KeyOf key_of_ = nullptr;
  size_t size_ = 0;
};

}  // namespace morva
