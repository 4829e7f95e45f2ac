#pragma once
// The placement of one character instance at one keyframe: position, scale,
// rotation, skew, mirror, opacity, colour change and the hidden switch, plus
// the arithmetic on placements the rest of the program needs (tweening,
// placing a child under its parent, comparison) and the conversion into the
// SWF MATRIX and CXFORMWITHALPHA records.
//
// Geometry: with s = scaleX / 1000, t = scaleY / 1000, r = rotation and
// k = skew, a local vector (u, v) becomes (u s - v t sin k, v t cos k) turned
// by r, in stage coordinates (y downwards); flip then negates its x.
// Colour: a channel c becomes c * mul + add, clamped to 0..255.

#include <cstddef>
#include <cstdint>

#include "platform/archive.h"
#include "platform/byte_io.h"
#include "swf/swf_bits.h"

namespace morva {

// Groups of fields reported by CFrameXForm::DiffMask.
enum XFormDiff : uint32_t {
  kXFormDiffPosition = 0x01,  // x or y
  kXFormDiffRotation = 0x02,  // rotation or skew
  kXFormDiffScale = 0x04,     // scaleX or scaleY
  kXFormDiffAlpha = 0x08,
  kXFormDiffFlip = 0x10,
  kXFormDiffAdd = 0x20,       // any add term
  kXFormDiffMul = 0x40,       // any multiplier
  kXFormDiffHidden = 0x80,
};

class CFrameXForm {
 public:
  // Both stored forms are the fifteen 32-bit fields in declaration order.
  static constexpr size_t kFlatSize = 60;
  static constexpr int32_t kOpaque = 256;
  static constexpr int32_t kScaleOne = 1000;  // per mille

  int32_t x = 0;
  int32_t y = 0;
  float rotation = 0.0f;        // degrees, clockwise on the stage
  int32_t scaleX = kScaleOne;
  int32_t alpha = kOpaque;      // 0 transparent .. 256 opaque
  int32_t flip = 0;             // non-zero: mirrored horizontally
  float skew = 0.0f;            // degrees of the y axis away from perpendicular
  int32_t scaleY = kScaleOne;
  int32_t addRed = 0;
  int32_t addGreen = 0;
  int32_t addBlue = 0;
  float mulRed = 1.0f;
  float mulGreen = 1.0f;
  float mulBlue = 1.0f;
  int32_t hidden = 0;

  // The identity placement.
  CFrameXForm() = default;
  CFrameXForm(const CFrameXForm&) = default;
  CFrameXForm& operator=(const CFrameXForm&) = default;
  virtual ~CFrameXForm() = default;

  void CopyFrom(const CFrameXForm& other) { *this = other; }

  // Document form: the fifteen fields, 60 bytes. A short input throws
  // DamagedError and leaves this transform as it was.
  virtual void Serialize(Archive& ar);

  // Clipboard form: the same 60 bytes.
  size_t GetFlatSize() const { return kFlatSize; }
  void WriteFlat(ByteWriter& w) const;
  void ReadFlat(ByteReader& r);

  // Floats compared as numbers (so 0.0 equals -0.0).
  bool IsEqual(const CFrameXForm& other) const { return DiffMask(other) == 0; }
  bool IsDifferent(const CFrameXForm& other) const { return !IsEqual(other); }
  uint32_t DiffMask(const CFrameXForm& other) const;

  // The tween at fraction t from a (t = 0) to b (t = 1). Multipliers move in
  // angle space and add terms through brightness levels, so the colour
  // change of a tween looks even; angles are not wrapped.
  static void Interpolate(const CFrameXForm& a, const CFrameXForm& b, float t, CFrameXForm& out);

  // Replaces this (child) placement by the child placed under `parent`.
  // The flip is neither composed nor changed.
  void Compose(const CFrameXForm& parent);
};

// Brightness level (-256 black .. 0 .. +256 white) to add term for a
// multiplier, and back. Negative halves are cut toward zero, positive ones
// rounded up.
int ColorLevelToAdd(float mul, int level);
int ColorAddToLevel(float mul, int add);

// Fills the PlaceObject2 MATRIX (22-bit fields, wider only where a value
// needs it) and CXFORMWITHALPHA (both term groups, alpha add 0).
void SwfFillPlaceXForm(SwfMatrix& matrix, SwfCxformWithAlpha& cxform, const CFrameXForm& xform);
// The CXFORMWITHALPHA alone, as SwfFillPlaceXForm fills it.
void SwfFillPlaceCxform(SwfCxformWithAlpha& cxform, const CFrameXForm& xform);

}  // namespace morva
