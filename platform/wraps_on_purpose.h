#pragma once

// Marks a function whose unsigned arithmetic wraps by design (hashes,
// checksums, random generators), so the integer checks of the fuzzing build
// do not stop on it. Every other wrap in a reader is a fault to look at.
#if defined(__clang__)
#define MORVA_WRAPS_ON_PURPOSE \
  __attribute__((no_sanitize("unsigned-integer-overflow", "unsigned-shift-base", "implicit-conversion")))
#else
#define MORVA_WRAPS_ON_PURPOSE
#endif
