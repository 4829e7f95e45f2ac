#pragma once
// Fixtures for clip events, display-list operations and sounds: placements
// with clip actions, exports, and scripts that leave a trace in a variable.

#include <algorithm>
#include <string>
#include <vector>

#include "swf_fixture_writer.h"
#include "swfplay/swf_player.h"

namespace morva::swftest {

struct ClipEventCode {
  uint32_t events;
  std::vector<uint8_t> actions;  // without the closing zero
};

// PlaceObject2 with a character, a matrix, a name and clip actions, stored
// as a file of `version` stores them (16-bit event flags before 6).
inline std::vector<uint8_t> PlaceWithEvents(uint16_t depth, uint16_t id, const Matrix& m, const std::string& name,
                                            const std::vector<ClipEventCode>& events, int version = 5) {
  BitWriter w;
  w.U8(0x02 | 0x04 | 0x20 | 0x80);
  w.U16(depth);
  w.U16(id);
  WriteMatrix(w, m);
  w.String(name);
  auto flags = [&](uint32_t f) {
    if (version >= 6) {
      w.U32(f);
    } else {
      w.U16(static_cast<uint16_t>(f));
    }
  };
  uint32_t all = 0;
  for (const auto& e : events) all |= e.events;
  w.U16(0);
  flags(all);
  for (const auto& e : events) {
    flags(e.events);
    w.U32(static_cast<uint32_t>(e.actions.size() + 1));
    w.Bytes(e.actions);
    w.U8(0);
  }
  flags(0);
  return Tag(26, w.bytes());
}

// A plain PlaceObject2 of a character, optionally named.
inline std::vector<uint8_t> PlaceAt(uint16_t depth, uint16_t id, const Matrix& m = {},
                                    std::optional<std::string> name = std::nullopt) {
  return PlaceObject2(Place{depth, false, id, m, std::nullopt, std::move(name)});
}

inline std::vector<uint8_t> ExportAssets(const std::vector<std::pair<uint16_t, std::string>>& names) {
  BitWriter w;
  w.U16(static_cast<uint16_t>(names.size()));
  for (const auto& [id, name] : names) {
    w.U16(id);
    w.String(name);
  }
  return Tag(56, w.bytes());
}

// Actions appending `text` to the root's variable "log".
inline std::vector<uint8_t> AppendLog(const std::string& text) {
  std::vector<uint8_t> a;
  PushString(a, "/:log");
  PushString(a, "/:log");
  a.push_back(0x1C);  // GetVariable
  PushString(a, text + ";");
  a.push_back(0x21);  // StringAdd
  a.push_back(0x1D);  // SetVariable
  return a;
}

inline std::vector<uint8_t> WithEnd(std::vector<uint8_t> a) {
  a.push_back(0);
  return a;
}

// A reference encoder: for each sample it picks the code whose decoded
// value comes nearest, bit by bit, and keeps the value a decoder must then
// produce. The arithmetic is written out here on its own, from the rule
// that a code adds step/2^(bits-1) plus step/2^k for each magnitude bit k.
struct AdpcmEncoder {
  static constexpr int kSteps[89] = {
      7,    8,     9,     10,    11,    12,    13,    14,    16,    17,    19,    21,    23,    25,   28,
      31,   34,    37,    41,    45,    50,    55,    60,    66,    73,    80,    88,    97,    107,  118,
      130,  143,   157,   173,   190,   209,   230,   253,   279,   307,   337,   371,   408,   449,  494,
      544,  598,   658,   724,   796,   876,   963,   1060,  1166,  1282,  1411,  1552,  1707,  1878, 2066,
      2272, 2499,  2749,  3024,  3327,  3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845, 8630,
      9493, 10442, 11487, 12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};
  static int IndexChange(int bits, int magnitude) {
    // Lower half of the magnitudes steps down by one; the upper half up.
    static const std::vector<std::vector<int>> kTables = {{-1, 2},
                                                          {-1, -1, 2, 4},
                                                          {-1, -1, -1, -1, 2, 4, 6, 8},
                                                          {-1, -1, -1, -1, -1, -1, -1, -1, 1, 2, 4, 6, 8, 10, 13, 16}};
    return kTables[bits - 2][magnitude];
  }

  int bits;
  int predicted = 0;
  int index = 0;

  uint32_t Encode(int sample) {
    int step = kSteps[index];
    int diff = sample - predicted;
    uint32_t code = 0;
    if (diff < 0) {
      code = 1u << (bits - 1);
      diff = -diff;
    }
    int decoded = step >> (bits - 1);
    for (int k = bits - 2; k >= 0; --k) {
      if (diff >= step) {
        code |= 1u << k;
        diff -= step;
        decoded += step;
      }
      step >>= 1;
    }
    const bool negative = code & (1u << (bits - 1));
    predicted = std::clamp(predicted + (negative ? -decoded : decoded), -32768, 32767);
    index = std::clamp(index + IndexChange(bits, static_cast<int>(code & ((1u << (bits - 1)) - 1))), 0, 88);
    return code;
  }
};

struct EncodedAdpcm {
  std::vector<uint8_t> bytes;
  std::vector<int16_t> expected;  // interleaved, as a decoder must give them
};

inline EncodedAdpcm EncodeAdpcm(int bits, int channels, const std::vector<std::vector<int>>& input) {
  BitWriter w;
  EncodedAdpcm out;
  w.UB(bits - 2, 2);
  const size_t frames = input[0].size();
  std::vector<AdpcmEncoder> enc(channels, AdpcmEncoder{bits});
  for (size_t f = 0; f < frames; ++f) {
    const bool packet_start = f % 4096 == 0;
    for (int c = 0; c < channels; ++c) {
      if (packet_start) {
        // Each packet restarts from an exact sample and a chosen step index.
        enc[c].predicted = input[c][f];
        enc[c].index = static_cast<int>((f / 4096 * 7 + c * 20) % 60);
        w.SB(enc[c].predicted, 16);
        w.UB(enc[c].index, 6);
      } else {
        w.UB(enc[c].Encode(input[c][f]), bits);
      }
      out.expected.push_back(static_cast<int16_t>(enc[c].predicted));
    }
  }
  out.bytes = w.bytes();
  return out;
}

}  // namespace morva::swftest

namespace morva::swfplay::testing {

// The clip named `name` among the children of `parent`.
inline SwfClip* ChildClip(SwfClip* parent, const std::string& name) {
  if (parent == nullptr) return nullptr;
  for (auto& [d, inst] : parent->display) {
    if (inst->clip && inst->name == name) return inst->clip.get();
  }
  return nullptr;
}

inline SwfClip* Root(SwfPlayer& p) { return const_cast<SwfClip*>(p.root()); }

// The log as the movie built it. Its first append reads "log" before
// anything set it: empty text in a SWF 5 movie, "undefined" from 7 on.
inline std::string Log(SwfPlayer& p) {
  std::string log = p.GetVariable("log").ToString();
  if (log.rfind("undefined", 0) == 0) log.erase(0, 9);
  return log;
}

}  // namespace morva::swfplay::testing
