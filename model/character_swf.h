#pragma once
// The placement record every placed character writes: one PlaceObject2 built
// from an instance's transform and the groups of it that changed.

#include <cstdint>
#include <string>

#include "model/frame_xform.h"
#include "platform/archive.h"

namespace morva {

// The change mask of a first placement: every group.
inline constexpr uint32_t kSwfPlaceAll = 0xFFFFFFFFu;

// Writes one PlaceObject2 at `depth`:
//  - a colour transform (both term groups, alpha add 0) when the mask has
//    alpha, add or multiplier bits;
//  - move flag when `move` is set, else the character `characterId`, and
//    then, when `instanceName` is given, the name as well;
//  - a matrix (translation in twips, rotation, skew, scales in percent and
//    the mirror) when the mask has position, rotation, scale or flip bits.
// Only the mask's low byte is read.
void SwfWritePlaceObject(const CFrameXForm& xform, uint32_t mask, uint16_t characterId, uint16_t depth, int move,
                         const std::string* instanceName, Archive& ar);

// One RemoveObject2 of the depth.
void SwfWriteRemoveObject(uint16_t depth, Archive& ar);

}  // namespace morva
