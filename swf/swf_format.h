#pragma once
// The SWF 5 vocabulary: tag codes, flag bits and the widths of the bit
// fields in the RECT, MATRIX and CXFORMWITHALPHA records. Plain constants
// only, so a reader can include this header and check the writer's output
// against the same layouts without sharing any of the writer's code.

#include <cstdint>

namespace morva::swf {

// Tag codes of the tags this program writes.
enum TagCode : uint16_t {
  kTagEnd = 0,
  kTagShowFrame = 1,
  kTagDefineShape = 2,
  kTagSetBackgroundColor = 9,
  kTagDefineText = 11,
  kTagDoAction = 12,
  kTagDefineSound = 14,
  kTagStartSound = 15,
  kTagDefineButtonSound = 17,
  kTagDefineBitsJpeg2 = 21,
  kTagProtect = 24,
  kTagPlaceObject2 = 26,
  kTagRemoveObject2 = 28,
  kTagDefineButton2 = 34,
  kTagDefineBitsJpeg3 = 35,
  kTagDefineSprite = 39,
  kTagFrameLabel = 43,
  kTagDefineFont2 = 48,
};

// Tag header: a 16-bit word (code << 6) | length; a length field of 0x3F
// means a 32-bit length follows.
inline constexpr int kTagCodeShift = 6;
inline constexpr uint16_t kTagShortLengthMask = 0x3F;
inline constexpr uint16_t kTagLongLength = 0x3F;

// PlaceObject2 flag byte.
enum PlaceFlags : uint8_t {
  kPlaceMove = 0x01,
  kPlaceHasCharacter = 0x02,
  kPlaceHasMatrix = 0x04,
  kPlaceHasColorTransform = 0x08,
  kPlaceHasRatio = 0x10,
  kPlaceHasName = 0x20,
  kPlaceHasClipDepth = 0x40,
  kPlaceHasClipActions = 0x80,
};

// RECT: Nbits (5 bits), then Xmin, Xmax, Ymin, Ymax as signed Nbits fields.
inline constexpr int kRectNbitsWidth = 5;
inline constexpr int kRectMaxFieldBits = (1 << kRectNbitsWidth) - 1;  // 31

// MATRIX: HasScale (1) [NScaleBits (5), ScaleX, ScaleY];
//         HasRotate (1) [NRotateBits (5), RotateSkew0, RotateSkew1];
//         NTranslateBits (5), TranslateX, TranslateY.
// Scale and skew fields are signed 16.16 fixed point, translations signed twips.
inline constexpr int kMatrixNbitsWidth = 5;
inline constexpr int kMatrixMaxFieldBits = (1 << kMatrixNbitsWidth) - 1;  // 31
inline constexpr double kFixed16Dot16One = 65536.0;

// CXFORMWITHALPHA: HasAddTerms (1), HasMultTerms (1), Nbits (4);
// [RedMult, GreenMult, BlueMult, AlphaMult]; [RedAdd, GreenAdd, BlueAdd, AlphaAdd];
// every term signed in Nbits bits, multipliers in 8.8 fixed point.
inline constexpr int kCxformNbitsWidth = 4;
inline constexpr int kCxformMaxFieldBits = (1 << kCxformNbitsWidth) - 1;  // 15
inline constexpr int kFixed8Dot8One = 256;

// One twip is a twentieth of a pixel.
inline constexpr int kTwipsPerPixel = 20;

}  // namespace morva::swf
