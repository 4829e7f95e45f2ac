#pragma once
#include <cstdint>

namespace morva {

// a * b / c with a 64-bit product, rounded half away from zero. A zero
// divisor gives -1; a quotient outside the int range saturates.
int MulDiv(int a, int b, int c);

}  // namespace morva
