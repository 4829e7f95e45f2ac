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

// UWM_DROP_MAIN_LAYER, UWM_DROP_GUIDE_LAYER and UWM_DROP_MOTION_LAYER: the
// dragged row and where it was dropped.
struct TimelineDropInfo {
  int32_t layer = 0;   // source layer
  int32_t row = 0;     // -2 main row, -1 guide row, n motion row n
  int32_t x = 0;       // drop point in the window's client coordinates
  int32_t y = 0;
  int32_t effect = 0;  // the effect the last drag-over chose: 1 copy, 2 move
};

// Drop effects the drag-over handlers answer.
inline constexpr intptr_t kDropEffectNone = 0;
inline constexpr intptr_t kDropEffectCopy = 1;
inline constexpr intptr_t kDropEffectMove = 2;
inline constexpr intptr_t kDropEffectLink = 4;
// Key state bit of the drag-over handlers of row drags.
inline constexpr uintptr_t kKeyStateControl = 0x0008;

}  // namespace morva
