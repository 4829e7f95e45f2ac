#pragma once
// A region in the wizard's state files: a 32-byte header (header size 32,
// type 1, rectangle count, byte size of the rectangles, bounding box) and
// the rectangles (left, top, right, bottom as int32), one per pixel run.

#include <cstdint>
#include <span>
#include <vector>

#include "platform/archive.h"
#include "platform/region.h"

namespace morva {

// The record's bytes.
std::vector<uint8_t> RegionToRecord(const Region& region);
// Throws DamagedError when the bytes are not such a record.
Region RegionFromRecord(std::span<const uint8_t> bytes);

}  // namespace morva
