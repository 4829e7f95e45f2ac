#pragma once
// A shape dragged from the shape library becomes a SHAPE character of the
// document when it is dropped on the stage or on a timeline.

#include <cstdint>
#include <span>

namespace morva {

class CCharacterLibrary;

// Adds a SHAPE character named "シェープ" (made unique) with the glyph, font,
// fill and line of the 84-byte drag record and returns its id; -1, nothing
// added, when the record is not exactly one whole record.
int32_t AddShapeFromDragRecord(CCharacterLibrary& library, std::span<const uint8_t> record);

}  // namespace morva
