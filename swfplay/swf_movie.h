#pragma once
// A loaded movie: the dictionary of characters (shapes, bitmaps, fonts, texts,
// buttons, sprites, sounds) and the timelines, all parsed and checked when the
// movie loads so that playback never meets a damaged record.

#include <QImage>
#include <QPainterPath>

#include <array>
#include <bit>
#include <cstdint>
#include <map>
#include <memory>
#include <memory_resource>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

#include "platform/audio.h"
#include "swfplay/swf_edit_text.h"
#include "swfplay/swf_memory_account.h"
#include "swfplay/swf_reader.h"

namespace morva::swfplay {

// ----- shapes -----------------------------------------------------------

struct SwfGradientStop {
  uint8_t ratio = 0;
  SwfRgba color;
};

struct SwfFillStyle {
  enum class Kind { kSolid, kLinear, kRadial, kBitmap };
  Kind kind = Kind::kSolid;
  SwfRgba color;
  std::vector<SwfGradientStop> stops;
  SwfMatrix matrix;
  uint16_t bitmap_id = 0;
  bool repeat = false;  // bitmap fill tiles (0x40/0x42) rather than clipped
  bool smooth = true;   // bitmap fill may be smoothed (0x40/0x41)
};

struct SwfLineStyle {
  uint16_t width = 0;  // twips
  SwfRgba color;
};

// The points of a shape's outlines. Shapes' points lie on whole twips, so
// they are held as pairs of 32-bit numbers, half the room of doubles, until
// a point that is not one (a morph's form between its ends, a coordinate
// past 32 bits) turns them all to doubles. Either way a point reads back
// as the very value it was given.
class SwfOutlinePoints {
 public:
  SwfOutlinePoints() = default;
  // Points whose room comes from `room` (a copy takes the usual heap).
  explicit SwfOutlinePoints(std::pmr::memory_resource* room) : whole_points_(room), wide_points_(room) {}
  size_t size() const { return wide_ ? wide_points_.size() : whole_points_.size(); }
  bool empty() const { return size() == 0; }
  size_t capacity() const { return wide_ ? wide_points_.capacity() : whole_points_.capacity(); }
  QPointF operator[](size_t i) const {
    if (wide_) return wide_points_[i];
    return QPointF(whole_points_[i].x, whole_points_[i].y);
  }
  void push_back(const QPointF& p) {
    if (!wide_) {
      // Compared bit for bit: -0.0, fractions and what lies past 32 bits
      // stay doubles.
      const double x = p.x(), y = p.y();
      if (x >= INT32_MIN && x <= INT32_MAX && y >= INT32_MIN && y <= INT32_MAX) {
        const auto wx = static_cast<int32_t>(x), wy = static_cast<int32_t>(y);
        if (std::bit_cast<uint64_t>(static_cast<double>(wx)) == std::bit_cast<uint64_t>(x) &&
            std::bit_cast<uint64_t>(static_cast<double>(wy)) == std::bit_cast<uint64_t>(y)) {
          whole_points_.push_back(Whole{wx, wy});
          return;
        }
      }
      Widen();
    }
    wide_points_.push_back(p);
  }
  // A point of whole twips, as read from a shape's records: no fraction or
  // -0 can come of it, so only its range is looked at.
  void PushTwips(int64_t x, int64_t y) {
    if (!wide_ && x >= INT32_MIN && x <= INT32_MAX && y >= INT32_MIN && y <= INT32_MAX) {
      whole_points_.push_back(Whole{static_cast<int32_t>(x), static_cast<int32_t>(y)});
      return;
    }
    push_back(QPointF(static_cast<double>(x), static_cast<double>(y)));
  }
  // `from`'s point `i` as it is, without going through doubles where both
  // keep whole twips.
  void PushFrom(const SwfOutlinePoints& from, size_t i) {
    if (!wide_ && !from.wide_) {
      whole_points_.push_back(from.whole_points_[i]);
      return;
    }
    push_back(from[i]);
  }
  void reserve(size_t n) {
    if (wide_) {
      wide_points_.reserve(n);
    } else {
      whole_points_.reserve(n);
    }
  }
  void clear() {
    whole_points_.clear();
    wide_points_.clear();
    wide_ = false;
  }
  void shrink_to_fit() {
    whole_points_.shrink_to_fit();
    wide_points_.shrink_to_fit();
  }
  // The bytes reserved past the last point, where the next points go.
  std::span<std::byte> Room() {
    if (wide_)
      return std::as_writable_bytes(
          std::span(wide_points_.data() + wide_points_.size(), wide_points_.capacity() - wide_points_.size()));
    return std::as_writable_bytes(
        std::span(whole_points_.data() + whole_points_.size(), whole_points_.capacity() - whole_points_.size()));
  }
  size_t HeldBytes() const {
    return whole_points_.capacity() * sizeof(Whole) + wide_points_.capacity() * sizeof(QPointF);
  }

 private:
  struct Whole {
    int32_t x, y;
  };
  void Widen() {
    wide_points_.reserve(std::max<size_t>(whole_points_.capacity(), 1));
    for (const Whole& w : whole_points_) wide_points_.emplace_back(w.x, w.y);
    whole_points_.clear();
    whole_points_.shrink_to_fit();
    wide_ = true;
  }

  std::pmr::vector<Whole> whole_points_;
  std::pmr::vector<QPointF> wide_points_;
  bool wide_ = false;
};

// The outlines of a shape's parts in twips, kept as the path calls that
// draw them (moveTo, lineTo, quadTo, closeSubpath) with their points, one
// buffer for all parts of the shape. A QPainterPath costs half a kilobyte
// even for a triangle, and movies hold tens of thousands of tiny shapes;
// replaying the calls gives the very path they once built.
struct SwfOutlines {
  enum Step : uint8_t { kMove, kLine, kQuad, kClose };
  std::pmr::vector<uint8_t> steps;
  SwfOutlinePoints points;  // one for each move and line, two for a quad

  SwfOutlines() = default;
  explicit SwfOutlines(std::pmr::memory_resource* room) : steps(room), points(room) {}

  void MoveTo(const QPointF& to) {
    steps.push_back(kMove);
    points.push_back(to);
  }
  void LineTo(const QPointF& to) {
    steps.push_back(kLine);
    points.push_back(to);
  }
  void QuadTo(const QPointF& ctrl, const QPointF& to) {
    steps.push_back(kQuad);
    points.push_back(ctrl);
    points.push_back(to);
  }
  void Close() { steps.push_back(kClose); }
  // The same steps with points taken from `from` by index.
  void MoveTo(const SwfOutlinePoints& from, size_t to) {
    steps.push_back(kMove);
    points.PushFrom(from, to);
  }
  void LineTo(const SwfOutlinePoints& from, size_t to) {
    steps.push_back(kLine);
    points.PushFrom(from, to);
  }
  void QuadTo(const SwfOutlinePoints& from, size_t ctrl, size_t to) {
    steps.push_back(kQuad);
    points.PushFrom(from, ctrl);
    points.PushFrom(from, to);
  }
};

// One filled area or one stroked outline of a shape, in the order the
// shape draws them; its outline is the steps [first_step, end_step) of the
// shape's outlines, their points from first_point on.
struct SwfShapePart {
  SwfFillStyle fill;
  SwfLineStyle line;
  bool is_line = false;
  uint32_t first_step = 0, end_step = 0, first_point = 0;
  // The outline summed up once it is made (SummarizePart): the elements its
  // path has, a curve counting three, and the box of its points in twips.
  double elements = 0;
  QRectF bounds;
};

// Sums up `part`'s outline in `outlines`: what planning a frame reads of
// it, so that no frame walks its points for it. Loading does it for every
// part it makes.
void SummarizePart(const SwfOutlines& outlines, SwfShapePart& part);

struct SwfShape {
  SwfRect bounds;
  std::vector<SwfShapePart> parts;
  SwfOutlines outlines;
  // The part's outline to draw, made afresh each time: a path kept after
  // drawing holds the raster engine's working copy of it too.
  QPainterPath Path(const SwfShapePart& part) const;
  bool Contains(double x, double y) const;
};

// A shape that morphs from a start form to an end form: edges and styles of
// both forms, drawn at a ratio from 0 (start) to 65535 (end).
struct SwfMorphShape {
  SwfRect start_bounds, end_bounds;
  struct Fill {
    SwfFillStyle start, end;  // the same kind; stops paired in order
  };
  struct Line {
    uint16_t start_width = 0, end_width = 0;
    SwfRgba start_color, end_color;
  };
  struct Edge {
    QPointF from[2], ctrl[2], to[2];  // [0] start form, [1] end form
    bool curve = false;
    uint32_t fill0 = 0, fill1 = 0, line = 0;
  };
  std::vector<Fill> fills;
  std::vector<Line> lines;
  std::vector<Edge> edges;
  // The shape at `ratio`.
  SwfShape At(uint16_t ratio) const;
};

// ----- bitmaps, fonts, text ---------------------------------------------

// The JPEG tables that DefineBits pictures share, as a decoder is left with
// them after reading the record: every table slot's last definition, in a
// stream of their own (the record's start and end markers kept where it
// had them). `damaged` where a decoder would stop in them.
struct SwfJpegTables {
  std::vector<uint8_t> bytes;
  bool damaged = false;
};
SwfJpegTables CompactJpegTables(std::span<const uint8_t> tables);

struct SwfBitmap {
  QImage image;  // ARGB32 premultiplied
};

// What drawing plans read of a glyph, from its outline record without
// making its path: the box of its outline's points (on the EM square) and
// about how many elements its path has.
struct SwfGlyphSummary {
  QRectF box;
  double elements = 0;
};

struct SwfFont {
  // Glyphs are kept as their outline records, as the movie stores them (a
  // path of a few edges costs hundreds of bytes, the record a few), and
  // made into paths on the 1024-unit EM square when drawn. Every record was
  // read through once when the font loaded, so making a path never meets
  // damage.
  size_t glyph_count() const { return glyph_count_; }
  // Glyph `index`'s path (indices past the count give an empty path). The
  // paths made are kept up to a few megabytes a font, so that copies of a
  // glyph share one path; past that each is made afresh, taking about
  // GlyphPathBytes(index).
  QPainterPath GlyphPath(size_t index) const;
  // Glyph `index`'s path, made on first use and kept as long as the font:
  // for text laid out once and drawn from the layout, which points at it.
  const QPainterPath& KeptGlyphPath(size_t index) const;
  static constexpr size_t kKeptPathBytes = size_t{2} << 20;
  SwfGlyphSummary GlyphSummary(size_t index) const;
  // The bytes of glyph `index`'s record, and at most what its path takes.
  size_t GlyphRecordBytes(size_t index) const;
  size_t GlyphPathBytes(size_t index) const;
  // The font's glyphs: records of `count` glyphs at the offsets a table of
  // `offset_size`-byte entries at the start of `records` gives, the last
  // ending at `end` (the record's size where the table gives no end). Read
  // through, so that damage refuses the font now; throws DamagedError.
  // With `borrow` the font reads the records where they are, which must
  // outlive it (a movie's own bytes); else it keeps a copy.
  void SetGlyphRecords(std::span<const uint8_t> records, uint32_t count, int offset_size, bool table_gives_end,
                       bool borrow = false);
  // Bytes the font holds for its glyphs.
  size_t HeldGlyphBytes() const;
  // Character code of each glyph (a byte, or a Shift-JIS pair as
  // (lead << 8) | trail); empty until the movie gives a code table.
  std::vector<uint16_t> codes;
  std::string name;  // the face, as stored, for fonts drawn by the system
  bool bold = false, italic = false;
  // Layout (EM units), when the movie gives it.
  bool has_layout = false;
  int ascent = 0, descent = 0, leading = 0;
  std::vector<int16_t> advances;
  // Glyph index of a character code, -1 when the font has none.
  int GlyphOf(uint32_t code) const;
  // Whether the font carries outlines to draw (a device font carries none,
  // or only empty ones).
  bool HasOutlines() const;
  void IndexCodes();
  // Kerning (EM units) between two character codes written one after the
  // other; 0 for a pair the font does not adjust.
  int Kerning(uint32_t left, uint32_t right) const;
  void AddKerning(uint32_t left, uint32_t right, int adjustment);

 private:
  std::span<const uint8_t> GlyphRecord(size_t index) const;

  // The offset table and the records: a copy, or where they lie.
  std::span<const uint8_t> GlyphRecords() const {
    return glyph_borrowed_.data() != nullptr ? glyph_borrowed_ : std::span<const uint8_t>(glyph_copy_);
  }
  std::vector<uint8_t> glyph_copy_;
  std::span<const uint8_t> glyph_borrowed_;
  uint32_t glyph_count_ = 0;
  uint8_t offset_size_ = 2;
  bool table_gives_end_ = true;
  bool has_outlines_ = false;
  mutable std::unordered_map<uint32_t, QPainterPath> kept_paths_;
  mutable size_t kept_bytes_ = 0;
  // Each glyph's box and size, read from its record once: drawing plans ask
  // for them every frame, and a glyph's record may hold many thousand edges.
  mutable std::unordered_map<uint32_t, SwfGlyphSummary> summaries_;
  std::unordered_map<uint32_t, int> by_code_;
  std::unordered_map<uint64_t, int> kerning_;
};

struct SwfTextGlyph {
  uint32_t index = 0;
  double x = 0;  // twips, from the text origin
};

struct SwfTextRun {
  uint16_t font_id = 0;
  SwfRgba color;
  double height = 0;  // twips
  double y = 0;
  std::vector<SwfTextGlyph> glyphs;
};

struct SwfText {
  SwfRect bounds;
  SwfMatrix matrix;
  std::vector<SwfTextRun> runs;
};

// ----- sounds -----------------------------------------------------------

struct SwfSoundInfo {
  bool sync_stop = false;
  bool no_multiple = false;
  bool has_in = false, has_out = false;
  uint32_t in_point = 0, out_point = 0;
  uint16_t loops = 1;
  std::vector<EnvelopePoint> envelope;
};

struct SwfSound {
  uint8_t format = 0;  // SwfSoundCoding
  uint8_t rate_index = 0;
  bool stereo = false;
  bool sixteen_bit = true;
  uint32_t sample_count = 0;
  std::span<const uint8_t> data;  // samples; for MP3 the frames after SeekSamples
  mutable std::shared_ptr<const PcmSound> decoded;
  mutable bool decode_failed = false;
};

// ----- buttons ----------------------------------------------------------

enum SwfButtonState : uint8_t { kStateUp = 1, kStateOver = 2, kStateDown = 4, kStateHit = 8 };

struct SwfButtonRecord {
  uint8_t states = 0;
  uint16_t char_id = 0;
  uint16_t depth = 0;
  SwfMatrix matrix;
  SwfCxform cxform;
};

// Transition bits of a button condition (low 9 bits) and its key code.
enum SwfButtonCondition : uint16_t {
  kCondIdleToOverUp = 0x0001,
  kCondOverUpToIdle = 0x0002,
  kCondOverUpToOverDown = 0x0004,
  kCondOverDownToOverUp = 0x0008,
  kCondOverDownToOutDown = 0x0010,
  kCondOutDownToOverDown = 0x0020,
  kCondOutDownToIdle = 0x0040,
  kCondIdleToOverDown = 0x0080,
  kCondOverDownToIdle = 0x0100,
};

struct SwfButtonAction {
  uint16_t conditions = 0;  // SwfButtonCondition bits
  uint8_t key = 0;          // 0 = none
  std::span<const uint8_t> actions;
};

struct SwfButton {
  bool track_as_menu = false;
  std::vector<SwfButtonRecord> records;
  std::vector<SwfButtonAction> actions;
  // Sounds of the transitions OverUpToIdle, IdleToOverUp, OverUpToOverDown,
  // OverDownToOverUp. Four slots always, held apart: inside the button they
  // would make every character of the dictionary, shapes too, twice as big.
  std::vector<std::pair<uint16_t, SwfSoundInfo>> sounds = std::vector<std::pair<uint16_t, SwfSoundInfo>>(4);
};

// ----- clip events ------------------------------------------------------

// Events a placed sprite answers (PlaceObject2 clip actions). The values are
// the flag words as stored, read little-endian: SWF 5 stores the low 16 bits.
enum SwfClipEvent : uint32_t {
  kClipEventLoad = 0x0001,
  kClipEventEnterFrame = 0x0002,
  kClipEventUnload = 0x0004,
  kClipEventMouseMove = 0x0008,
  kClipEventMouseDown = 0x0010,
  kClipEventMouseUp = 0x0020,
  kClipEventKeyDown = 0x0040,
  kClipEventKeyUp = 0x0080,
  kClipEventData = 0x0100,
  kClipEventInitialize = 0x0200,
  kClipEventPress = 0x0400,
  kClipEventRelease = 0x0800,
  kClipEventReleaseOutside = 0x1000,
  kClipEventRollOver = 0x2000,
  kClipEventRollOut = 0x4000,
  kClipEventDragOver = 0x8000,
  kClipEventDragOut = 0x10000,
  kClipEventKeyPress = 0x20000,
  kClipEventConstruct = 0x40000,
};

struct SwfClipAction {
  uint32_t events = 0;  // SwfClipEvent bits
  uint8_t key = 0;      // key of kClipEventKeyPress (later versions)
  std::span<const uint8_t> actions;
};

// ----- timelines --------------------------------------------------------

struct SwfPlace {
  uint16_t depth = 0;
  bool move = false;
  std::optional<uint16_t> char_id;
  std::optional<SwfMatrix> matrix;
  std::optional<SwfCxform> cxform;
  std::optional<std::string> name;
  std::optional<uint16_t> clip_depth;
  std::vector<SwfClipAction> clip_actions;  // in the order stored
  std::optional<uint16_t> ratio;
  // A timeline's place keeps its clip actions with the timeline, as long as
  // the movie lives, and leaves `clip_actions` empty.
  const std::vector<SwfClipAction>* kept_clip_actions = nullptr;
};

// A place's clip actions for as long as the place's owner lives; nullptr
// for none.
inline const std::vector<SwfClipAction>* ClipActionsOf(const SwfPlace& place) {
  if (place.kept_clip_actions != nullptr) return place.kept_clip_actions;
  return place.clip_actions.empty() ? nullptr : &place.clip_actions;
}

struct SwfFrameCommand {
  enum class Kind { kPlace, kRemove, kStartSound };
  Kind kind = Kind::kPlace;
  SwfPlace place;           // kPlace; kRemove uses place.depth
  uint16_t sound_id = 0;    // kStartSound
  SwfSoundInfo sound_info;  // kStartSound
};

class SwfFrameList;

// A frame's place, remove and start-sound commands, read from their tags
// when asked for: parsed and kept, a command took 240 bytes for a tag of as
// few as 4. Every tag was read through when the movie loaded.
class SwfFrameCommands {
 public:
  size_t size() const { return tags_.size(); }
  bool empty() const { return tags_.empty(); }
  SwfFrameCommand operator[](size_t i) const;

  class iterator {
   public:
    using value_type = SwfFrameCommand;
    using difference_type = std::ptrdiff_t;
    iterator() = default;
    iterator(const SwfFrameCommands* list, size_t at) : list_(list), at_(at) {}
    SwfFrameCommand operator*() const { return (*list_)[at_]; }
    iterator& operator++() {
      ++at_;
      return *this;
    }
    iterator operator++(int) {
      iterator was = *this;
      ++at_;
      return was;
    }
    bool operator==(const iterator& o) const { return at_ == o.at_; }

   private:
    const SwfFrameCommands* list_ = nullptr;
    size_t at_ = 0;
  };
  iterator begin() const { return iterator(this, 0); }
  iterator end() const { return iterator(this, tags_.size()); }

 private:
  friend class SwfFrameList;
  const SwfFrameList* list_ = nullptr;
  std::vector<uint32_t> tags_;  // where the commands' tags start in the movie's bytes
};

// A frame as the player reads it, made from the frame's tags when asked for.
struct SwfFrame {
  SwfFrameCommands commands;
  std::vector<std::span<const uint8_t>> actions;
  // How many of the commands come before each action list in the file;
  // lists without an entry come after them all.
  std::vector<size_t> action_places;
  std::string label;
  // SoundStreamBlock bodies of the frame (MP3 blocks with their sample
  // count and seek words).
  std::vector<std::span<const uint8_t>> stream_blocks;
};

// A timeline's streamed sound: the SoundStreamHead, and the blocks joined
// and decoded on first use.
struct SwfSoundStream {
  uint8_t format = 0;  // SwfSoundCoding
  uint8_t rate_index = 0;
  bool sixteen_bit = true;
  bool stereo = false;
  uint16_t samples_per_frame = 0;
  mutable std::shared_ptr<const PcmSound> decoded;
  // First decoded frame of each timeline frame's sound.
  mutable std::vector<uint32_t> frame_start;
  mutable bool decode_failed = false;
};

// A timeline's frames, kept as where their tags lie in the movie's bytes:
// four bytes a frame and four a tag that a frame plays (commands, actions,
// labels, sound blocks), so that no frame or command costs many times its
// tags. A frame is made from its tags when asked for.
class SwfFrameList {
 public:
  size_t size() const { return ends_.size(); }
  bool empty() const { return ends_.empty(); }
  // Frame `i`; a frame past the end reads as an empty one.
  SwfFrame operator[](size_t i) const;
  // Grows with empty frames, or drops frames from the end.
  void resize(size_t n);
  // The zero-based frame whose label is `label` (compared as `same` says).
  template <class Same>
  std::optional<int> FindLabel(Same&& same) const {
    for (size_t f = 0, item = 0; f < ends_.size(); ++f) {
      std::optional<std::string> found;
      for (; item < ends_[f]; ++item) {
        if (TagCode(items_[item]) == kTagFrameLabel) found = LabelAt(items_[item]);
      }
      if (found && !found->empty() && same(*found)) return static_cast<int>(f);
    }
    return std::nullopt;
  }

  // Loading: the movie's bytes the tags lie in and its version, then each
  // frame's tags (its commands read through already), one frame at a time.
  void SetBytes(std::span<const uint8_t> bytes, int version) {
    bytes_ = bytes;
    version_ = version;
  }
  void AddTag(size_t offset);
  // A place's clip actions, kept for the movie's life.
  void KeepClipActions(size_t offset, std::vector<SwfClipAction> actions);
  void EndFrame();
  size_t HeldBytes() const;

 private:
  friend class SwfFrameCommands;
  uint16_t TagCode(uint32_t offset) const;
  std::span<const uint8_t> TagBody(uint32_t offset) const;
  std::string LabelAt(uint32_t offset) const;

  std::span<const uint8_t> bytes_;
  int version_ = 5;
  std::vector<uint32_t> items_;  // where each frame's tags start, all frames in order
  std::vector<uint32_t> ends_;   // the end of each frame's tags in items_
  std::unordered_map<uint32_t, std::vector<SwfClipAction>> clip_actions_;  // by their place's tag
};

struct SwfTimeline {
  SwfFrameList frames;
  std::optional<SwfSoundStream> stream;
  // Zero-based frame of a label; labels compare without regard to ASCII case.
  std::optional<int> FindLabel(std::string_view label) const;
};

struct SwfSprite {
  SwfTimeline timeline;
};

using SwfCharacter = std::variant<SwfShape, SwfText, SwfButton, SwfSprite, SwfMorphShape, SwfEditText>;

// ----- the movie --------------------------------------------------------

class SwfMovie {
 public:
  // Parses and checks everything; throws DamagedError for a damaged file,
  // SwfMemoryOverError for one whose bytes and pictures `account` has no
  // room for (the player's, shared by all its movies; none: an account of
  // the movie's own under the player's cap).
  static std::shared_ptr<SwfMovie> Load(std::span<const uint8_t> bytes, const SwfLimits& limits = {},
                                        std::shared_ptr<SwfMemoryAccount> account = nullptr);

  const SwfFileHeader& header() const { return file_.header; }
  const SwfTimeline& root() const { return root_; }
  SwfRgba background() const { return background_; }
  bool has_background() const { return has_background_; }
  bool is_protected() const { return protected_; }

  const SwfCharacter* FindCharacter(uint16_t id) const;
  const SwfBitmap* FindBitmap(uint16_t id) const;
  const SwfFont* FindFont(uint16_t id) const;
  const SwfSound* FindSound(uint16_t id) const;
  const SwfButton* FindButton(uint16_t id) const;
  // The character exported under `name` (ExportAssets); names compare
  // without regard to ASCII case, as scripts of these versions do.
  std::optional<uint16_t> FindExport(std::string_view name) const;

  // Bytes of decoded data (bitmaps, sounds) held for this movie.
  size_t decoded_bytes() const { return decoded_bytes_; }
  // Takes `bytes` of decoded data on the movie's limit and the player's
  // account, before they are decoded; false, taking nothing, past either.
  bool ChargeDecoded(size_t bytes) const;
  // Gives back a charge whose decoding came out smaller or failed.
  void ReleaseDecoded(size_t bytes) const;
  // What a decoder holds while it runs, on the player's account alone.
  bool ChargeWorking(size_t bytes) const { return memory_.Add(bytes); }
  void ReleaseWorking(size_t bytes) const { memory_.Give(bytes); }
  // Room for decoded data left on the movie's limit and the account.
  size_t DecodedRoom() const;
  const SwfLimits& limits() const { return limits_; }
  // What loading left out of records that claimed more than their bytes
  // can hold, one line each, with the tag and its offset.
  const std::vector<std::string>& notes() const { return notes_; }

 private:
  void Note(const SwfTag& tag, const std::string& what);
  void ParseTags(SwfTagReader tags, SwfTimeline& timeline, bool in_sprite);
  void ParseDefinition(const SwfTag& tag);

  SwfFile file_;
  SwfLimits limits_;
  SwfTimeline root_;
  SwfRgba background_{255, 255, 255, 255};
  bool has_background_ = false;
  bool protected_ = false;
  // The tables DefineBits pictures share, read once.
  std::shared_ptr<const SwfJpegTables> jpeg_tables_;
  // Where the shapes' outlines are kept, in a few large blocks: a movie of
  // many shapes otherwise meets tens of thousands of fresh pages one at a
  // time as it loads. Made before the characters and let go after them.
  std::unique_ptr<std::pmr::monotonic_buffer_resource> outline_room_;
  std::unordered_map<uint16_t, SwfCharacter> characters_;
  std::unordered_map<uint16_t, SwfBitmap> bitmaps_;
  std::unordered_map<uint16_t, SwfFont> fonts_;
  std::unordered_map<uint16_t, SwfSound> sounds_;
  std::unordered_map<std::string, uint16_t> exports_;  // by lower-case name
  mutable size_t decoded_bytes_ = 0;
  // The movie's bytes and decoded data on the player's account.
  mutable SwfMemoryCharge memory_;
  std::vector<std::string> notes_;
};

// The first file version whose button records may carry filters and a
// blend mode.
constexpr int kFirstVersionWithButtonFilters = 8;

// Record parsers, exposed for tests and the fuzz target.
// `room` holds the shape's outlines (a movie's room lives as long as it).
SwfShape ParseDefineShape(std::span<const uint8_t> body, int version, uint16_t* id,
                          std::pmr::memory_resource* room = std::pmr::get_default_resource());
// The most working room, in bytes, reading one shape (or glyph, or a
// morph's form) took on this thread since the last call: for tests that
// bound it against the shape's bytes.
size_t TakeShapeRoomPeak();
// `borrow`: the font reads its glyphs from `body`, which outlives it.
SwfFont ParseDefineFont2(std::span<const uint8_t> body, uint16_t* id, bool borrow = false);
// DefineFontInfo (and its second form, with a language byte): the name,
// style and code table of a font defined before; `font` nullptr skips it.
void ParseDefineFontInfo(std::span<const uint8_t> body, bool second_form, uint16_t* id, SwfFont* font);
// Records claiming more glyphs than their bytes can hold distinct are cut
// to what they can; `note`, when given, then says what was left out.
SwfText ParseDefineText(std::span<const uint8_t> body, bool rgba, uint16_t* id, std::string* note = nullptr);
// Buttons: `version` is the file's; before 8 the record flags' upper bits
// are ignored, as players of that time ignored them.
SwfButton ParseDefineButton2(std::span<const uint8_t> body, uint16_t* id, int version = 5);
// `version` is the file's: from 6 on, clip event flags are 32 bits wide.
SwfPlace ParsePlaceObject2(std::span<const uint8_t> body, int version = 5);
SwfButton ParseDefineButton1(std::span<const uint8_t> body, uint16_t* id, int version = 5);
SwfMorphShape ParseDefineMorphShape(std::span<const uint8_t> body, uint16_t* id);
SwfSoundInfo ParseSoundInfo(SwfBitReader& r);

// Decodes JPEG data (with the format's extra EOI/SOI pairs tolerated) into
// a premultiplied ARGB image; throws DamagedError for bad data or an image
// over `max_pixels` or wider or taller than `max_side`. With `movie`, the
// picture and what the decoder holds are charged to it before decoding
// (the decoder's part given back after); a picture it has no room for
// throws SwfMemoryOverError.
QImage DecodeSwfJpeg(std::span<const uint8_t> data, size_t max_pixels, int max_side, const SwfMovie* movie = nullptr);

}  // namespace morva::swfplay
