// SWF placement records shared by the characters, and the base class's
// output defaults.
#include "model/character_swf.h"

#include <algorithm>
#include <limits>

#include "model/character.h"
#include "swf/swf_tags.h"

namespace morva {

namespace {

constexpr uint32_t kMatrixGroups = kXFormDiffPosition | kXFormDiffRotation | kXFormDiffScale | kXFormDiffFlip;
constexpr uint32_t kColourGroups = kXFormDiffAlpha | kXFormDiffAdd | kXFormDiffMul;

// Pixels to twips without overflowing an int; the matrix writer then keeps
// the value within its widest field.
int PixelsToTwips(int32_t pixels) {
  const int64_t twips = int64_t{pixels} * swf::kTwipsPerPixel;
  return static_cast<int>(std::clamp<int64_t>(twips, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

}  // namespace

void SwfWritePlaceObject(const CFrameXForm& xform, uint32_t mask, uint16_t characterId, uint16_t depth, int move,
                         const std::string* instanceName, Archive& ar) {
  mask &= 0xFF;
  CSwfPlaceObject2Tag tag;
  if (mask & kColourGroups) {
    tag.flags |= swf::kPlaceHasColorTransform;
    SwfFillPlaceCxform(tag.cxform, xform);
  }
  if (move) {
    tag.flags |= swf::kPlaceMove;
  } else {
    tag.flags |= swf::kPlaceHasCharacter;
    // Scripts address the instance by this name; it is given once, when the
    // instance appears.
    if (instanceName) tag.SetName(*instanceName);
  }
  tag.depth = depth;
  tag.characterId = characterId;
  if (mask & kMatrixGroups) {
    tag.flags |= swf::kPlaceHasMatrix;
    // Scales are per mille in the model and percent in the record; the
    // factor is a float as the program has always computed it.
    const float scaleX = static_cast<float>(xform.scaleX) * 0.1f;
    const float scaleY = static_cast<float>(xform.scaleY) * 0.1f;
    tag.SetMatrix(PixelsToTwips(xform.x), PixelsToTwips(xform.y), xform.rotation, xform.skew, scaleX, scaleY,
                  xform.flip);
  }
  tag.Write(ar);
}

void SwfWriteRemoveObject(uint16_t depth, Archive& ar) { CSwfRemoveObject2Tag(depth).Write(ar); }

int CCharacter::WriteSwfDefinition(uint16_t /*firstId*/, Archive& /*ar*/, const SwfOutputContext& /*context*/) {
  return 0;
}

void CCharacter::WriteSwfPlaceObject(const CFrameXForm& /*xform*/, const std::string& /*instanceName*/,
                                     uint32_t /*mask*/, uint16_t /*id*/, uint16_t /*depth*/, int /*move*/,
                                     Archive& /*ar*/) {}

void CCharacter::WriteSwfRemoveObject(uint16_t depth, int placed, Archive& ar) {
  if (placed) SwfWriteRemoveObject(depth, ar);
}

}  // namespace morva
