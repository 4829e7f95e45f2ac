#pragma once
// One account of the memory a player's movies hold together: each movie's
// bytes once inflated, its pictures, sounds and glyphs as they are decoded
// (with what the decoders hold while they run), charged before the memory
// is taken. The root movie, every level and every movie loaded into a clip
// share the player's account, so loading more movies cannot take the
// program past its cap: a load or picture past it is refused, and what is
// playing goes on.

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <memory>
#include <utility>

#include "swfplay/swf_reader.h"

namespace morva::swfplay {

// The refusal of a movie whose loading would take the player past its
// memory cap: a refusal that names its cause.
class SwfMemoryOverError : public SwfRefusedError {
 public:
  SwfMemoryOverError() : SwfRefusedError(SwfRefusal::kOutOfMemory, kMsgMovieNeedsMoreMemory) {}
};

class SwfMemoryAccount {
 public:
  // What all the movies of one player may hold together. With the drawing's
  // own scratch (160 MB) and the program itself, the whole player stays
  // under half a gigabyte whatever its movies load.
  static constexpr size_t kPlayerCap = 288u << 20;

  explicit SwfMemoryAccount(size_t cap = kPlayerCap) : cap_(cap) {}
  SwfMemoryAccount(const SwfMemoryAccount&) = delete;
  SwfMemoryAccount& operator=(const SwfMemoryAccount&) = delete;

  // Takes `bytes` on the account; false, taking nothing, when that would
  // pass the cap.
  bool Charge(size_t bytes) {
    size_t used = used_.load(std::memory_order_relaxed);
    do {
      if (bytes > cap_ - std::min(used, cap_)) return false;
    } while (!used_.compare_exchange_weak(used, used + bytes, std::memory_order_relaxed));
    return true;
  }
  void Release(size_t bytes) { used_.fetch_sub(std::min(bytes, used_.load(std::memory_order_relaxed))); }

  size_t used() const { return used_.load(std::memory_order_relaxed); }
  size_t cap() const { return cap_; }
  size_t room() const { return cap_ - std::min(used(), cap_); }

 private:
  std::atomic<size_t> used_{0};
  size_t cap_;
};

// Bytes taken on an account for as long as this lives (a decoder's working
// memory, a movie's own share), given back when it goes.
class SwfMemoryCharge {
 public:
  SwfMemoryCharge() = default;
  explicit SwfMemoryCharge(std::shared_ptr<SwfMemoryAccount> account) : account_(std::move(account)) {}
  ~SwfMemoryCharge() { ReleaseAll(); }
  SwfMemoryCharge(const SwfMemoryCharge&) = delete;
  SwfMemoryCharge& operator=(const SwfMemoryCharge&) = delete;

  // Moves the charge to `account` (held bytes are given back first).
  void SetAccount(std::shared_ptr<SwfMemoryAccount> account) {
    ReleaseAll();
    account_ = std::move(account);
  }
  bool Add(size_t bytes) {
    if (account_ && !account_->Charge(bytes)) return false;
    bytes_ += bytes;
    return true;
  }
  void Give(size_t bytes) {
    bytes = std::min(bytes, bytes_);
    if (account_) account_->Release(bytes);
    bytes_ -= bytes;
  }
  void ReleaseAll() { Give(bytes_); }
  size_t bytes() const { return bytes_; }
  const std::shared_ptr<SwfMemoryAccount>& account() const { return account_; }

 private:
  std::shared_ptr<SwfMemoryAccount> account_;
  size_t bytes_ = 0;
};

}  // namespace morva::swfplay
