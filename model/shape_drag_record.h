#pragma once
// The record a glyph dragged out of the shape library carries: the glyph, its
// font and the drawing settings. Any window that takes the drop reads it back
// here, so the bytes are checked in one place.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "platform/font_service.h"
#include "platform/geometry.h"

namespace morva {

class CShapeCharacter;

inline constexpr size_t kShapeDragDataSize = 84;

struct ShapeDragData {
  uint32_t code = 0;
  LogFont font;
  int32_t fillOn = 1;
  COLORREF fillColor = 0;
  int32_t lineOn = 1;
  COLORREF lineColor = 0;
  int32_t lineWidth = 1;

  std::array<uint8_t, kShapeDragDataSize> ToBytes() const;
};

// A SHAPE character from a drag record (another window's bytes, read within
// their size): font, switches, colours and a line width held to 1..10, and
// its glyph measured; unnamed. Null when the record is short or damaged.
std::unique_ptr<CShapeCharacter> ShapeFromDragRecord(std::span<const uint8_t> record);

}  // namespace morva
