#pragma once
// Records passed by pointer with the private messages. A pointer is valid
// only during the call; a receiver copies what it keeps.

#include <cstdint>

namespace morva {

// UWM_GET_MOVIE_SIZE (filled by the main frame) and UWM_SET_STAGE_PROPERTIES.
struct MovieSizeRecord {
  int32_t width = 0;
  int32_t height = 0;
};

}  // namespace morva
