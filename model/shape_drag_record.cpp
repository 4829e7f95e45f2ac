/*
 * Turns a dragged glyph's settings into a fixed-size record and such a record back into a shape.
 * Both functions must keep the same field order, which puts fill before line, unlike the document
 * record.
 */
#include "model/shape_drag_record.h"

#include <algorithm>

#include "model/shape_character.h"
#include "platform/byte_io.h"
#include "platform/damaged_error.h"

namespace morva {

std::array<uint8_t, kShapeDragDataSize> ShapeDragData::ToBytes() const {
  ByteWriter w;
  w.WriteU32(code);
  WriteLogFont(w, font);
  w.WriteU32(static_cast<uint32_t>(fillOn));
  w.WriteU32(fillColor);
  w.WriteU32(static_cast<uint32_t>(lineOn));
  w.WriteU32(lineColor);
  w.WriteU32(static_cast<uint32_t>(lineWidth));
  std::array<uint8_t, kShapeDragDataSize> out{};
  std::copy_n(w.bytes().begin(), std::min(out.size(), w.bytes().size()), out.begin());
  return out;
}

std::unique_ptr<CShapeCharacter> ShapeFromDragRecord(std::span<const uint8_t> record) {
  // The line widths the shape library offers.
  constexpr int32_t kMinLineWidth = 1;
  constexpr int32_t kMaxLineWidth = 10;
  auto shape = std::make_unique<CShapeCharacter>();
  try {
    ByteReader in(record);
    const uint32_t code = in.ReadU32();
    shape->SetFont(ReadLogFont(in));
    shape->SetFillOn(in.ReadU32() != 0);
    shape->SetFillColor(in.ReadU32() & 0x00FFFFFF);
    shape->SetLineOn(in.ReadU32() != 0);
    shape->SetLineColor(in.ReadU32() & 0x00FFFFFF);
    // The cast to signed comes before the clamp: 0xFFFFFFFF becomes -1 and then 1, while 25
    // becomes 10.
    shape->SetLineWidth(std::clamp(static_cast<int32_t>(in.ReadU32()), kMinLineWidth, kMaxLineWidth));
    // Comes after SetFont because it measures with that font; an unusable font still yields a
    // shape, with code 0.
    shape->SetGlyph(code);
  } catch (const DamagedError&) {
    return nullptr;
  }
  return shape;
}

}  // namespace morva
