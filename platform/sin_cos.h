#pragma once
// Sine and cosine of an angle in radians, remembered for the last few angles
// asked on this thread: writing a movie turns every part of a figure by the
// same few angles, part after part. The values are exactly std::sin's and
// std::cos's.

#include <cmath>
#include <cstdint>
#include <cstring>

namespace morva {

inline void SinCos(double radians, double& sine, double& cosine) {
  struct Entry {
    uint64_t key;
    double sine, cosine;
  };
  constexpr int kEntries = 8;
  // Empty entries hold a NaN angle with its own (NaN) results.
  thread_local Entry memo[kEntries] = {
      {0x7FF8000000000000ull, NAN, NAN}, {0x7FF8000000000000ull, NAN, NAN}, {0x7FF8000000000000ull, NAN, NAN},
      {0x7FF8000000000000ull, NAN, NAN}, {0x7FF8000000000000ull, NAN, NAN}, {0x7FF8000000000000ull, NAN, NAN},
      {0x7FF8000000000000ull, NAN, NAN}, {0x7FF8000000000000ull, NAN, NAN}};
  thread_local int next = 0;
  uint64_t key;
  std::memcpy(&key, &radians, sizeof key);
  for (const Entry& e : memo) {
    if (e.key == key) {
      sine = e.sine;
      cosine = e.cosine;
      return;
    }
  }
  sine = std::sin(radians);
  cosine = std::cos(radians);
  memo[next] = Entry{key, sine, cosine};
  next = (next + 1) % kEntries;
}

}  // namespace morva
