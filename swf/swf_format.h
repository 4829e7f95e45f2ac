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
// The longest body a short header can state; 63 and more need the long form.
inline constexpr uint32_t kTagMaxShortLength = 62;

// File header: "FWS", version byte, then the 32-bit file length.
inline constexpr uint8_t kSwfVersion = 5;
inline constexpr int kHeaderFileLengthOffset = 4;

// Action records: codes from 0x80 on carry a 16-bit length and a payload,
// codes below carry nothing. A code of 0 ends an action list.
inline constexpr uint8_t kActionHasLength = 0x80;
inline constexpr uint8_t kActionEnd = 0x00;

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

// SOUNDINFO flag byte.
enum SoundInfoFlags : uint8_t {
  kSoundSyncStop = 0x20,
  kSoundSyncNoMultiple = 0x10,
  kSoundHasEnvelope = 0x08,
  kSoundHasLoops = 0x04,
  kSoundHasOutPoint = 0x02,
  kSoundHasInPoint = 0x01,
};

// DefineSound format byte: format << 4 | rate << 2 | size << 1 | type.
inline constexpr uint8_t kSoundFormatMp3 = 2;
inline constexpr uint8_t kSoundSize16Bit = 1;
inline constexpr uint8_t kSoundTypeMono = 0;
inline constexpr uint8_t kSoundTypeStereo = 1;
// Rate index 0..3 stands for these sample rates.
inline constexpr int kSoundRates[4] = {5512, 11025, 22050, 44100};

// DefineButton2 record state flags; a flags byte of 0 ends the records.
enum ButtonStateFlags : uint8_t {
  kButtonStateUp = 0x01,
  kButtonStateOver = 0x02,
  kButtonStateDown = 0x04,
  kButtonStateHitTest = 0x08,
};
// Second byte of a button condition: key code << 1 | OverDownToIdle.
inline constexpr int kButtonKeyCodeShift = 1;

// DefineButtonSound slots, in the order of the record.
enum ButtonSoundSlot : int {
  kButtonSoundOverUpToIdle = 0,
  kButtonSoundIdleToOverUp = 1,
  kButtonSoundOverUpToOverDown = 2,
  kButtonSoundOverDownToOverUp = 3,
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
