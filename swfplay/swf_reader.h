#pragma once
// Bounded reading of SWF files: the file header (plain "FWS" or zlib "CWS"),
// the tag stream, and the bit-packed records (RECT, MATRIX, CXFORM) that the
// tags share. Every read stays inside the bytes it was given; anything that
// does not fit throws DamagedError, so a damaged movie is refused whole.

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "platform/byte_io.h"
#include "platform/damaged_error.h"

namespace morva::swfplay {

// Tag codes this engine knows (the file format's numbering).
enum SwfTagCode : uint16_t {
  kTagEnd = 0,
  kTagShowFrame = 1,
  kTagDefineShape = 2,
  kTagPlaceObject = 4,
  kTagRemoveObject = 5,
  kTagDefineBits = 6,
  kTagDefineButton = 7,
  kTagJpegTables = 8,
  kTagSetBackgroundColor = 9,
  kTagDefineFont = 10,
  kTagDefineText = 11,
  kTagDoAction = 12,
  kTagDefineFontInfo = 13,
  kTagDefineSound = 14,
  kTagStartSound = 15,
  kTagDefineButtonSound = 17,
  kTagDefineBitsLossless = 20,
  kTagDefineBitsJpeg2 = 21,
  kTagDefineShape2 = 22,
  kTagDefineButtonCxform = 23,
  kTagProtect = 24,
  kTagPlaceObject2 = 26,
  kTagRemoveObject2 = 28,
  kTagDefineShape3 = 32,
  kTagDefineText2 = 33,
  kTagDefineButton2 = 34,
  kTagDefineBitsJpeg3 = 35,
  kTagDefineBitsLossless2 = 36,
  kTagDefineEditText = 37,
  kTagDefineSprite = 39,
  kTagFrameLabel = 43,
  kTagDefineMorphShape = 46,
  kTagDefineFont2 = 48,
  kTagSoundStreamHead = 18,
  kTagSoundStreamBlock = 19,
  kTagSoundStreamHead2 = 45,
  kTagExportAssets = 56,
  kTagDefineFontInfo2 = 62,
};

// PlaceObject2 flag byte.
enum SwfPlaceFlag : uint8_t {
  kPlaceMove = 0x01,
  kPlaceHasCharacter = 0x02,
  kPlaceHasMatrix = 0x04,
  kPlaceHasCxform = 0x08,
  kPlaceHasRatio = 0x10,
  kPlaceHasName = 0x20,
  kPlaceHasClipDepth = 0x40,
  kPlaceHasClipActions = 0x80,
};

// SOUNDINFO flag byte.
enum SwfSoundInfoFlag : uint8_t {
  kSoundHasInPoint = 0x01,
  kSoundHasOutPoint = 0x02,
  kSoundHasLoops = 0x04,
  kSoundHasEnvelope = 0x08,
  kSoundSyncNoMultiple = 0x10,
  kSoundSyncStop = 0x20,
};

// Why a movie was refused, so that the user is told which.
enum class SwfRefusal : uint8_t {
  kNotMovie,     // not a movie, or a damaged one: the format message
  kTooLarge,     // larger once inflated than the player takes
  kOutOfMemory,  // needs more memory than the player allows
};

// A movie refused for what it asks of the player rather than for its
// format. It is a DamagedError, so every caller that refuses damage refuses
// it too; its message names the cause.
class SwfRefusedError : public DamagedError {
 public:
  SwfRefusedError(SwfRefusal refusal, const std::string& message)
      : DamagedError(DamagedError::Cause::kUnsupported, message), refusal_(refusal) {}
  SwfRefusal refusal() const { return refusal_; }

 private:
  SwfRefusal refusal_;
};

// The messages of the refusals (the format's is kMsgUnexpectedFormat).
inline constexpr const char* kMsgMovieNeedsMoreMemory =
    "このムービーを再生するには、プレーヤーが使えるより多くのメモリが必要です。";
// "The movie is too large: once inflated it passes the player's limit of N MB."
std::string SwfTooLargeMessage(size_t limit_bytes);
[[noreturn]] void ThrowMovieTooLarge(size_t limit_bytes);
[[noreturn]] void ThrowMovieNeedsMoreMemory();
// The cause of a refusal: kNotMovie for every DamagedError but the two above.
SwfRefusal RefusalOf(const DamagedError& e);
// A line for logs: what refused the movie and where.
std::string RefusalLogLine(const DamagedError& e);

// Limits on what one movie may ask of the engine.
struct SwfLimits {
  size_t max_inflated_bytes = 64u << 20;   // CWS body after inflation
  size_t max_bitmap_pixels = 16u << 20;    // one bitmap
  int max_bitmap_side = 16384;             // the raster engine's fixed point holds no wider
  size_t max_decoded_bytes = 256u << 20;   // bitmaps and sounds of one movie
  int max_sprite_nesting = 16;             // sprites shown inside sprites
  size_t max_display_objects = 20000;      // instances alive at once
  int max_actions_per_frame = 200000;      // action steps per frame
  int max_script_ms = 500;                 // processor time of one frame's scripts
  int max_call_depth = 16;                 // Call inside Call
  size_t max_stack = 4096;                 // action stack entries
  size_t max_string = 1u << 20;            // one action string
  size_t max_variables = 10000;            // variables of one movie
};

struct SwfRect {
  int32_t xmin = 0, xmax = 0, ymin = 0, ymax = 0;
  int32_t Width() const { return xmax - xmin; }
  int32_t Height() const { return ymax - ymin; }
};

// Affine matrix in twips: x' = a*x + c*y + tx, y' = b*x + d*y + ty.
struct SwfMatrix {
  double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
  friend bool operator==(const SwfMatrix&, const SwfMatrix&) = default;
};

// Colour transform: c' = c * mult / 256 + add, clamped to 0..255.
struct SwfCxform {
  int32_t rm = 256, gm = 256, bm = 256, am = 256;
  int32_t ra = 0, ga = 0, ba = 0, aa = 0;
  bool IsIdentity() const {
    return rm == 256 && gm == 256 && bm == 256 && am == 256 && ra == 0 && ga == 0 && ba == 0 && aa == 0;
  }
  friend bool operator==(const SwfCxform&, const SwfCxform&) = default;
};

struct SwfRgba {
  uint8_t r = 0, g = 0, b = 0, a = 255;
  friend bool operator==(const SwfRgba&, const SwfRgba&) = default;
};

SwfMatrix Concat(const SwfMatrix& outer, const SwfMatrix& inner);
SwfCxform Concat(const SwfCxform& outer, const SwfCxform& inner);
SwfRgba Apply(const SwfCxform& cx, SwfRgba c);
// One channel of Apply: value * mult / 256 + add (the division truncating),
// clamped to 0..255.
inline uint8_t ApplyChannel(int32_t value, int32_t mult, int32_t add) {
  return static_cast<uint8_t>(std::clamp<int64_t>(int64_t{value} * mult / 256 + add, 0, 255));
}

// MSB-first bit reader over a bounded byte span; byte reads align first.
class SwfBitReader {
 public:
  explicit SwfBitReader(std::span<const uint8_t> bytes) : bytes_(bytes) {}

  // Kept inline wherever it is called: a shape's edge takes several reads
  // of a few bits, and a call for each made loading shapes up to a tenth
  // slower.
  [[gnu::always_inline]] uint32_t ReadUB(int nbits) {
    // Shapes are read a few bits at a time: where eight bytes follow, the
    // bits are taken from them at once.
    const size_t at = bit_ != 0 ? pos_ - 1 : pos_;
    if (nbits < 1 || nbits > 32 || bytes_.size() - at < 8) return ReadUBSlow(nbits);
    uint64_t word;
    std::memcpy(&word, bytes_.data() + at, 8);
    if constexpr (std::endian::native == std::endian::little) word = __builtin_bswap64(word);
    // The bits wanted lie below the `bit_` already read, none shifted out.
    const auto v = static_cast<uint32_t>((word >> (64 - bit_ - nbits)) & ((uint64_t{1} << nbits) - 1));
    const int end = bit_ + nbits;
    const size_t last = at + static_cast<size_t>(end / 8);
    bit_ = end & 7;
    if (bit_ != 0) {
      cur_ = bytes_[last];
      pos_ = last + 1;
    } else {
      pos_ = last;
    }
    return v;
  }
  [[gnu::always_inline]] int32_t ReadSB(int nbits) {
    if (nbits == 0) return 0;
    const uint32_t v = ReadUB(nbits);
    if (nbits < 32 && (v & (1u << (nbits - 1)))) return static_cast<int32_t>(v | ~((1u << nbits) - 1));
    return static_cast<int32_t>(v);
  }
  double ReadFB(int nbits) { return ReadSB(nbits) / 65536.0; }
  void Align() { bit_ = 0; }

  uint8_t ReadU8();
  uint16_t ReadU16();
  int16_t ReadI16() { return static_cast<int16_t>(ReadU16()); }
  uint32_t ReadU32();
  std::span<const uint8_t> ReadBytes(size_t n);
  // NUL-terminated string (bytes kept as they are, Shift-JIS included).
  std::string ReadString();
  SwfRgba ReadRgb();
  SwfRgba ReadRgba();

  SwfRect ReadRect();
  SwfMatrix ReadMatrix();
  SwfCxform ReadCxform(bool with_alpha);

  size_t position() const { return pos_; }
  size_t remaining() const { return bytes_.size() - pos_; }
  bool AtEnd() const { return pos_ >= bytes_.size(); }
  std::span<const uint8_t> Rest() const { return bytes_.subspan(pos_); }
  void Skip(size_t n) { ReadBytes(n); }
  // Throws unless `count` items of at least `min_size` bytes can follow.
  void RequireItems(uint64_t count, size_t min_size) const;

 private:
  uint32_t ReadUBSlow(int nbits);

  std::span<const uint8_t> bytes_;
  size_t pos_ = 0;
  int bit_ = 0;  // bits already used of bytes_[pos_ - 1] when nonzero
  uint8_t cur_ = 0;
};

struct SwfTag {
  uint16_t code = 0;
  std::span<const uint8_t> body;
  size_t offset = 0;  // where the tag's header starts in the (uncompressed) file
};

// The tag's name for logs and tests ("PlaceObject2"), "unknown tag" for a
// code this engine does not know.
const char* SwfTagName(uint16_t code);

// Reads tags up to End, or to the end of the bytes where End is missing;
// `base_offset` is where `bytes` start in the file. Trailing bytes after End
// are ignored; a tag running past the bytes is damage, located at the tag it
// met.
std::vector<SwfTag> ReadSwfTags(std::span<const uint8_t> bytes, size_t base_offset = 0);

// The same tags read one at a time, so that a stream of many small tags is
// never held as a list. A copy reads on from where the original stands.
class SwfTagReader {
 public:
  explicit SwfTagReader(std::span<const uint8_t> bytes, size_t base_offset = 0)
      : bytes_(bytes), base_offset_(base_offset) {}
  // The next tag; false at End or at the end of the bytes. Throws as
  // ReadSwfTags does.
  bool Next(SwfTag& tag);

 private:
  std::span<const uint8_t> bytes_;
  size_t base_offset_ = 0;
  size_t pos_ = 0;
  bool ended_ = false;
};

struct SwfFileHeader {
  bool compressed = false;
  uint8_t version = 0;
  uint32_t file_length = 0;  // as declared (uncompressed length)
  SwfRect frame_rect;
  uint16_t frame_rate = 0;   // 8.8 fixed point
  uint16_t frame_count = 0;
};

// A whole movie file held in memory: the header and the (inflated) bytes that
// the tag spans point into.
struct SwfFile {
  SwfFileHeader header;
  std::vector<uint8_t> data;  // uncompressed file from offset 0
  std::vector<SwfTag> tags;
  size_t tags_at = 0;  // where the tags start in `data`
};

// Reads a whole movie. The declared length is kept but not relied on: the
// tags are read from the bytes there are ("CWS": as far as the compressed
// stream goes, within the limit).
SwfFile ReadSwfFile(std::span<const uint8_t> bytes, const SwfLimits& limits = {});
// The same without the list of tags: they are read from `tags_at` on.
SwfFile ReadSwfFileData(std::span<const uint8_t> bytes, const SwfLimits& limits = {});

// Inflates a zlib stream into at most `max_out` bytes; throws on damage or
// when the output would be larger.
std::vector<uint8_t> InflateBounded(std::span<const uint8_t> in, size_t max_out);

// A zlib stream inflated piece by piece straight into the caller's memory,
// so a large picture is inflated into its own pixels with no copy between.
// Read fills its span exactly and throws when the stream ends first (cut
// short or damaged); Finish throws unless the stream ends there.
class SwfInflater {
 public:
  explicit SwfInflater(std::span<const uint8_t> in);
  ~SwfInflater();
  SwfInflater(const SwfInflater&) = delete;
  SwfInflater& operator=(const SwfInflater&) = delete;

  void Read(std::span<uint8_t> out);
  void Finish();
  // One step: inflates what it can into `out` and says how the stream
  // stands; the callers decide what each state means to them.
  struct Step {
    size_t got = 0;
    bool ended = false;        // the stream's end was met
    bool input_ended = false;  // no more input, and the stream not ended
    bool damaged = false;      // anything else zlib refused
  };
  Step ReadSome(std::span<uint8_t> out);

 private:
  struct Stream;
  Stream* stream_;
};

}  // namespace morva::swfplay
