#pragma once
// Turns a placement's colour effect (a multiplier and an add term per
// channel) into three 256-entry tables, so a pixel changes colour with three
// lookups. Layers build one before each draw of their character.

#include <array>
#include <cstdint>

namespace morva {

class CColorLookupTable {
 public:
  static constexpr int kTableBytes = 768;  // red, green, blue tables

  // Identity tables.
  CColorLookupTable();
  virtual ~CColorLookupTable() = default;

  // Entry i of each table = truncate(i * multiplier) + add, held to 0..255.
  void Build(float red_mul, float green_mul, float blue_mul, int red_add, int green_add, int blue_add);

  // The 768 bytes: red table, green table, blue table.
  const uint8_t* GetTables() const { return tables_.data(); }

 private:
  std::array<uint8_t, kTableBytes> tables_;
};

// Passes one B, G, R pixel through the tables.
inline void Apply(const uint8_t* tables, uint8_t* pixel) {
  pixel[2] = tables[pixel[2]];
  pixel[1] = tables[256 + pixel[1]];
  pixel[0] = tables[512 + pixel[0]];
}

}  // namespace morva
