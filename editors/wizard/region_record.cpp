/*
 * Writes a region as a flat record of one-pixel-high rectangles and rebuilds it by adding runs row
 * by row, so taller rectangles are also understood when reading.
 */
#include "editors/wizard/region_record.h"

#include "platform/byte_io.h"
#include "platform/damaged_error.h"
#include "platform/dib.h"

namespace morva {

std::vector<uint8_t> RegionToRecord(const Region& region) {
  ByteWriter w;
  const RECT box = region.BoundingBox();
  w.WriteU32(32);
  w.WriteU32(1);
  w.WriteU32(static_cast<uint32_t>(region.RunCount()));
  w.WriteU32(static_cast<uint32_t>(region.RunCount() * 16));
  for (int32_t v : {box.left, box.top, box.right, box.bottom}) w.WriteI32(v);
  for (const Region::Run& run : region.runs()) {
    for (int32_t v : {run.left, run.y, run.right, run.y + 1}) w.WriteI32(v);
  }
  return w.TakeBytes();
}

Region RegionFromRecord(std::span<const uint8_t> bytes) {
  ByteReader r(bytes);
  const uint32_t size = r.ReadU32(), type = r.ReadU32(), count = r.ReadU32();
  r.ReadU32();  // byte size of the rectangles; the count decides
  for (int i = 0; i < 4; ++i) r.ReadI32();
  // Dividing the bytes present avoids overflow in count * 16: a record of 72 bytes admits at most
  // (72 - 32) / 16 = 2 rectangles.
  if (size != 32 || type != 1 || count > (bytes.size() - 32) / 16) ThrowDamaged();
  Region region;
  for (uint32_t i = 0; i < count; ++i) {
    const int32_t left = r.ReadI32(), top = r.ReadI32(), right = r.ReadI32(), bottom = r.ReadI32();
    // Pictures here are never larger than a DIB may be.
    if (top < -Dib::kMaxSide || bottom > 2 * Dib::kMaxSide || bottom - top > Dib::kMaxSide) ThrowDamaged();
    // A rectangle with bottom at or above top adds no rows; right is passed on as the exclusive
    // end.
    for (int32_t y = top; y < bottom; ++y) region.AddRun(y, left, right);
  }
  return region;
}

}  // namespace morva
