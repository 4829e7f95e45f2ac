#include "model/color_lookup_table.h"

#include <cmath>

namespace morva {
namespace {

void FillTable(uint8_t* table, float mul, int add) {
  for (int i = 0; i < 256; ++i) {
    // The product is a float product, cut toward zero. Huge multipliers give
    // products beyond the int range, so the sum is formed and limited in
    // double before it becomes a byte; a NaN multiplier counts as 0.
    const float product = static_cast<float>(i) * mul;
    const double v = std::trunc(static_cast<double>(product)) + add;
    table[i] = v >= 255.0 ? 255 : (v > 0.0 ? static_cast<uint8_t>(v) : 0);
  }
}

}  // namespace

CColorLookupTable::CColorLookupTable() {
  for (int i = 0; i < 256; ++i) {
    tables_[i] = tables_[256 + i] = tables_[512 + i] = static_cast<uint8_t>(i);
  }
}

void CColorLookupTable::Build(float red_mul, float green_mul, float blue_mul, int red_add, int green_add,
                              int blue_add) {
  FillTable(tables_.data(), red_mul, red_add);
  FillTable(tables_.data() + 256, green_mul, green_add);
  FillTable(tables_.data() + 512, blue_mul, blue_add);
}

}  // namespace morva
