#include "ui/timeline/shape_drop.h"

#include <algorithm>
#include <memory>
#include <string>

#include "model/character_library.h"
#include "model/shape_character.h"
#include "platform/byte_io.h"
#include "platform/cp932.h"
#include "platform/damaged_error.h"
#include "platform/font_service.h"
#include "ui/shape_library_bar.h"

namespace morva {

namespace {
// The line widths the shape library offers.
constexpr int32_t kMinShapeLineWidth = 1;
constexpr int32_t kMaxShapeLineWidth = 10;
constexpr const char* kShapeName = "シェープ";
}  // namespace

int32_t AddShapeFromDragRecord(CCharacterLibrary& library, std::span<const uint8_t> record) {
  if (record.size() != kShapeDragDataSize) return -1;
  auto shape = std::make_unique<CShapeCharacter>();
  try {
    // The record comes from another window's drag: read within its size.
    ByteReader in(record);
    const uint32_t code = in.ReadU32();
    shape->SetFont(ReadLogFont(in));
    shape->SetFillOn(in.ReadU32() != 0);
    shape->SetFillColor(in.ReadU32() & 0x00FFFFFF);
    shape->SetLineOn(in.ReadU32() != 0);
    shape->SetLineColor(in.ReadU32() & 0x00FFFFFF);
    shape->SetLineWidth(std::clamp(static_cast<int32_t>(in.ReadU32()), kMinShapeLineWidth, kMaxShapeLineWidth));
    std::string name = Utf8ToCp932(kShapeName).value_or(std::string());
    library.MakeUniqueName(name);
    shape->SetName(name);
    shape->SetGlyph(code);
  } catch (const DamagedError&) {
    return -1;
  }
  return library.Add(std::move(shape), -1);
}

}  // namespace morva
