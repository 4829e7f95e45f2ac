#include "swfplay/swf_reader.h"

#include <zlib.h>

#include <algorithm>
#include <charconv>
#include <cstring>

#include "platform/dib.h"

namespace morva::swfplay {

namespace {

[[noreturn]] void ThrowShort() { throw DamagedError(DamagedError::Cause::kEndOfFile); }

}  // namespace

std::string SwfTooLargeMessage(size_t limit_bytes) {
  // Whole megabytes, rounded up so that the figure never reads smaller
  // than the limit.
  const size_t mb = limit_bytes / (1u << 20) + (limit_bytes % (1u << 20) != 0 ? 1 : 0);
  char digits[24];
  const auto end = std::to_chars(std::begin(digits), std::end(digits), mb).ptr;
  return "ムービーが大きすぎます。展開すると、プレーヤーが開ける上限の " + std::string(digits, end) +
         " MB を超えます。";
}

void ThrowMovieTooLarge(size_t limit_bytes) {
  throw SwfRefusedError(SwfRefusal::kTooLarge, SwfTooLargeMessage(limit_bytes));
}

void ThrowMovieNeedsMoreMemory() { throw SwfRefusedError(SwfRefusal::kOutOfMemory, kMsgMovieNeedsMoreMemory); }

SwfRefusal RefusalOf(const DamagedError& e) {
  const auto* refused = dynamic_cast<const SwfRefusedError*>(&e);
  return refused != nullptr ? refused->refusal() : SwfRefusal::kNotMovie;
}

std::string RefusalLogLine(const DamagedError& e) {
  switch (RefusalOf(e)) {
    case SwfRefusal::kTooLarge: return "movie refused: too large once inflated";
    case SwfRefusal::kOutOfMemory: return "movie refused: needs more memory than the player allows";
    case SwfRefusal::kNotMovie: break;
  }
  const std::string where = e.Where();
  return where.empty() ? "movie refused: damaged" : "movie refused: damaged " + where;
}

SwfMatrix Concat(const SwfMatrix& o, const SwfMatrix& i) {
  SwfMatrix r;
  r.a = o.a * i.a + o.c * i.b;
  r.b = o.b * i.a + o.d * i.b;
  r.c = o.a * i.c + o.c * i.d;
  r.d = o.b * i.c + o.d * i.d;
  r.tx = o.a * i.tx + o.c * i.ty + o.tx;
  r.ty = o.b * i.tx + o.d * i.ty + o.ty;
  return r;
}

SwfCxform Concat(const SwfCxform& o, const SwfCxform& i) {
  // Applying i then o: (c*im/256 + ia)*om/256 + oa. Terms are kept in range
  // so repeated nesting cannot overflow.
  auto mul = [](int32_t a, int32_t b) {
    return static_cast<int32_t>(std::clamp<int64_t>(int64_t{a} * b / 256, -65536, 65536));
  };
  auto add = [](int32_t inner_add, int32_t outer_mult, int32_t outer_add) {
    return static_cast<int32_t>(
        std::clamp<int64_t>(int64_t{inner_add} * outer_mult / 256 + outer_add, -65536, 65536));
  };
  SwfCxform r;
  r.rm = mul(o.rm, i.rm);
  r.gm = mul(o.gm, i.gm);
  r.bm = mul(o.bm, i.bm);
  r.am = mul(o.am, i.am);
  r.ra = add(i.ra, o.rm, o.ra);
  r.ga = add(i.ga, o.gm, o.ga);
  r.ba = add(i.ba, o.bm, o.ba);
  r.aa = add(i.aa, o.am, o.aa);
  return r;
}

SwfRgba Apply(const SwfCxform& cx, SwfRgba c) {
  SwfRgba r;
  r.r = ApplyChannel(c.r, cx.rm, cx.ra);
  r.g = ApplyChannel(c.g, cx.gm, cx.ga);
  r.b = ApplyChannel(c.b, cx.bm, cx.ba);
  r.a = ApplyChannel(c.a, cx.am, cx.aa);
  return r;
}

uint32_t SwfBitReader::ReadUBSlow(int nbits) {
  if (nbits < 0 || nbits > 32) ThrowDamaged();
  uint32_t v = 0;
  for (int i = 0; i < nbits; ++i) {
    if (bit_ == 0) {
      if (pos_ >= bytes_.size()) ThrowShort();
      cur_ = bytes_[pos_++];
    }
    v = (v << 1) | ((cur_ >> (7 - bit_)) & 1u);
    bit_ = (bit_ + 1) & 7;
  }
  return v;
}

uint8_t SwfBitReader::ReadU8() {
  Align();
  if (pos_ >= bytes_.size()) ThrowShort();
  return bytes_[pos_++];
}

uint16_t SwfBitReader::ReadU16() {
  const auto p = ReadBytes(2);
  return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

uint32_t SwfBitReader::ReadU32() {
  const auto p = ReadBytes(4);
  return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}

std::span<const uint8_t> SwfBitReader::ReadBytes(size_t n) {
  Align();
  if (n > bytes_.size() - pos_) {
    pos_ = bytes_.size();
    ThrowShort();
  }
  const auto s = bytes_.subspan(pos_, n);
  pos_ += n;
  return s;
}

std::string SwfBitReader::ReadString() {
  Align();
  const auto rest = bytes_.subspan(pos_);
  const auto nul = std::find(rest.begin(), rest.end(), uint8_t{0});
  if (nul == rest.end()) ThrowShort();
  std::string s(rest.begin(), nul);
  pos_ += s.size() + 1;
  return s;
}

SwfRgba SwfBitReader::ReadRgb() {
  const auto p = ReadBytes(3);
  return SwfRgba{p[0], p[1], p[2], 255};
}

SwfRgba SwfBitReader::ReadRgba() {
  const auto p = ReadBytes(4);
  return SwfRgba{p[0], p[1], p[2], p[3]};
}

SwfRect SwfBitReader::ReadRect() {
  Align();
  const int n = static_cast<int>(ReadUB(5));
  SwfRect r;
  r.xmin = ReadSB(n);
  r.xmax = ReadSB(n);
  r.ymin = ReadSB(n);
  r.ymax = ReadSB(n);
  Align();
  return r;
}

SwfMatrix SwfBitReader::ReadMatrix() {
  Align();
  SwfMatrix m;
  if (ReadUB(1)) {
    const int n = static_cast<int>(ReadUB(5));
    m.a = ReadFB(n);
    m.d = ReadFB(n);
  }
  if (ReadUB(1)) {
    const int n = static_cast<int>(ReadUB(5));
    m.b = ReadFB(n);
    m.c = ReadFB(n);
  }
  const int n = static_cast<int>(ReadUB(5));
  m.tx = ReadSB(n);
  m.ty = ReadSB(n);
  Align();
  return m;
}

SwfCxform SwfBitReader::ReadCxform(bool with_alpha) {
  Align();
  SwfCxform cx;
  const bool has_add = ReadUB(1);
  const bool has_mult = ReadUB(1);
  const int n = static_cast<int>(ReadUB(4));
  if (has_mult) {
    cx.rm = ReadSB(n);
    cx.gm = ReadSB(n);
    cx.bm = ReadSB(n);
    if (with_alpha) cx.am = ReadSB(n);
  }
  if (has_add) {
    cx.ra = ReadSB(n);
    cx.ga = ReadSB(n);
    cx.ba = ReadSB(n);
    if (with_alpha) cx.aa = ReadSB(n);
  }
  Align();
  return cx;
}

void SwfBitReader::RequireItems(uint64_t count, size_t min_size) const {
  if (min_size == 0) min_size = 1;
  if (count > remaining() / min_size) ThrowShort();
}

const char* SwfTagName(uint16_t code) {
  switch (code) {
    case kTagEnd: return "End";
    case kTagShowFrame: return "ShowFrame";
    case kTagDefineShape: return "DefineShape";
    case kTagPlaceObject: return "PlaceObject";
    case kTagRemoveObject: return "RemoveObject";
    case kTagDefineBits: return "DefineBits";
    case kTagDefineButton: return "DefineButton";
    case kTagJpegTables: return "JPEGTables";
    case kTagSetBackgroundColor: return "SetBackgroundColor";
    case kTagDefineFont: return "DefineFont";
    case kTagDefineText: return "DefineText";
    case kTagDoAction: return "DoAction";
    case kTagDefineSound: return "DefineSound";
    case kTagStartSound: return "StartSound";
    case kTagDefineButtonSound: return "DefineButtonSound";
    case kTagDefineBitsLossless: return "DefineBitsLossless";
    case kTagDefineBitsJpeg2: return "DefineBitsJPEG2";
    case kTagDefineShape2: return "DefineShape2";
    case kTagDefineButtonCxform: return "DefineButtonCxform";
    case kTagProtect: return "Protect";
    case kTagPlaceObject2: return "PlaceObject2";
    case kTagRemoveObject2: return "RemoveObject2";
    case kTagDefineShape3: return "DefineShape3";
    case kTagDefineText2: return "DefineText2";
    case kTagDefineButton2: return "DefineButton2";
    case kTagDefineBitsJpeg3: return "DefineBitsJPEG3";
    case kTagDefineBitsLossless2: return "DefineBitsLossless2";
    case kTagDefineSprite: return "DefineSprite";
    case kTagFrameLabel: return "FrameLabel";
    case kTagDefineFont2: return "DefineFont2";
    case kTagSoundStreamHead: return "SoundStreamHead";
    case kTagSoundStreamBlock: return "SoundStreamBlock";
    case kTagSoundStreamHead2: return "SoundStreamHead2";
    case kTagExportAssets: return "ExportAssets";
    case kTagDefineFontInfo: return "DefineFontInfo";
    case kTagDefineFontInfo2: return "DefineFontInfo2";
    case kTagDefineEditText: return "DefineEditText";
    case kTagDefineMorphShape: return "DefineMorphShape";
  }
  return "unknown tag";
}

bool SwfTagReader::Next(SwfTag& tag) {
  // The stream ends at End or, where End was left out, exactly where the
  // last tag ends: players take both. A tag cut short is damage.
  if (ended_ || pos_ >= bytes_.size()) return false;
  const size_t start = pos_;
  const char* name = "tag header";
  try {
    ByteReader r(bytes_.subspan(pos_));
    const uint16_t word = r.ReadU16();
    const uint16_t code = word >> 6;
    name = SwfTagName(code);
    uint32_t length = word & 0x3F;
    if (length == 0x3F) length = r.ReadU32();
    const auto body = r.ReadBytes(length);
    pos_ += r.position();
    if (code == kTagEnd) {
      ended_ = true;
      return false;
    }
    tag = SwfTag{code, body, base_offset_ + start};
    return true;
  } catch (DamagedError& e) {
    e.Locate(name, base_offset_ + start);
    throw;
  }
}

std::vector<SwfTag> ReadSwfTags(std::span<const uint8_t> bytes, size_t base_offset) {
  std::vector<SwfTag> tags;
  SwfTagReader reader(bytes, base_offset);
  SwfTag tag;
  while (reader.Next(tag)) tags.push_back(tag);
  return tags;
}

namespace {

// Inflates into at most `max_out` bytes. With `keep_prefix`, input that
// stops before the stream's end gives the bytes inflated so far; otherwise
// that is damage. Bad data and output over the limit are damage either way.
// The output is appended to `out`, room made at once for `expected` bytes
// (a length the file declares, trusted no further than the limit and than
// what deflate's densest coding can give from the input), so a large movie
// is not copied again and again as it grows.
// A stream that goes past the limit is refused as soon as it does, by
// `past_limit` where given (a movie says it is too large), else as damage.
void InflateInto(std::span<const uint8_t> in, size_t max_out, bool keep_prefix, size_t expected,
                 std::vector<uint8_t>& out, void (*past_limit)(size_t) = nullptr) {
  const auto refuse = [&] {
    if (past_limit != nullptr) past_limit(max_out);
    ThrowDamaged();
  };
  SwfInflater inflater(in);
  constexpr size_t kDensest = 1032;  // output bytes an input byte of deflate can give at most
  // Room is made for what the stream likely gives: what the caller expects,
  // but no more than a few hundred times its bytes (a stated length can
  // lie), growing by doubling past that. One byte past the limit tells a
  // stream that goes on from one that ends at it.
  const size_t densest = in.size() > SIZE_MAX / kDensest ? SIZE_MAX : in.size() * kDensest;
  const size_t most = std::min({max_out, densest, SIZE_MAX - 1}) + 1;
  const size_t likely = in.size() > SIZE_MAX / 256 ? SIZE_MAX : in.size() * 256 + 65536;
  size_t room = std::min({most, std::max(std::min(expected, likely), in.size() * 4 + 64)});
  const size_t base = out.size();
  size_t got = 0;
  // The stream is inflated straight into the room, whose pages are handed
  // over at once (a page at a time costs more than inflating into it).
  const auto grow_to = [&](size_t n) {
    out.reserve(base + n);
    AdviseLargeBlock(out.data(), out.capacity());
    PrefaultBlock(out.data() + out.size(), base + n - out.size());
    out.resize(base + n);
  };
  grow_to(room);
  for (;;) {
    if (got == room) {
      if (room == most) {
        if (most > max_out) refuse();  // past the limit
        ThrowDamaged();                // more than deflate can give from the input
      }
      room = room > most / 2 ? most : std::min(most, std::max(room * 2, room + 65536));
      grow_to(room);
    }
    const SwfInflater::Step step = inflater.ReadSome(std::span(out).subspan(base + got, room - got));
    if (step.damaged) ThrowDamaged();
    got += step.got;
    if (got > max_out) refuse();
    if (step.ended) break;
    if (step.input_ended) {
      if (!keep_prefix) ThrowShort();  // the stream stops before its end
      break;
    }
  }
  out.resize(base + got);
  if (out.capacity() - out.size() > out.size() / 4 + 65536) out.shrink_to_fit();
}

}  // namespace

std::vector<uint8_t> InflateBounded(std::span<const uint8_t> in, size_t max_out) {
  std::vector<uint8_t> out;
  // The callers' limits are the sizes they expect.
  InflateInto(in, max_out, false, max_out, out);
  return out;
}

struct SwfInflater::Stream {
  z_stream zs{};
};

SwfInflater::SwfInflater(std::span<const uint8_t> in) : stream_(new Stream) {
  if (inflateInit(&stream_->zs) != Z_OK) {
    delete stream_;
    ThrowDamaged();
  }
  stream_->zs.next_in = const_cast<Bytef*>(in.data());
  stream_->zs.avail_in = static_cast<uInt>(std::min<size_t>(in.size(), UINT32_MAX));
}

SwfInflater::~SwfInflater() {
  inflateEnd(&stream_->zs);
  delete stream_;
}

SwfInflater::Step SwfInflater::ReadSome(std::span<uint8_t> out) {
  z_stream& zs = stream_->zs;
  zs.next_out = out.data();
  zs.avail_out = static_cast<uInt>(std::min<size_t>(out.size(), UINT32_MAX));
  const uInt asked = zs.avail_out;
  const int rc = inflate(&zs, Z_NO_FLUSH);
  Step step;
  step.got = asked - zs.avail_out;
  step.ended = rc == Z_STREAM_END;
  step.input_ended = (rc == Z_BUF_ERROR || (rc == Z_OK && step.got == 0)) && zs.avail_in == 0;
  step.damaged = rc != Z_OK && !step.ended && !step.input_ended;
  return step;
}

void SwfInflater::Read(std::span<uint8_t> out) {
  size_t done = 0;
  while (done < out.size()) {
    const Step step = ReadSome(out.subspan(done));
    done += step.got;
    if (done == out.size()) return;
    if (step.ended) ThrowDamaged();  // fewer bytes than the picture needs
    if (step.input_ended) ThrowShort();
    if (step.damaged) ThrowDamaged();
  }
}

void SwfInflater::Finish() {
  uint8_t spare[64];
  for (;;) {
    const Step step = ReadSome(spare);
    if (step.got != 0) ThrowDamaged();  // more bytes than the picture holds
    if (step.ended) return;
    if (step.input_ended) ThrowShort();  // cut short
    if (step.damaged) ThrowDamaged();
  }
}

namespace {

// The header and the whole (inflated) file; `tags_at` gets where the tags start.
SwfFile ReadSwfFileHeader(std::span<const uint8_t> bytes, const SwfLimits& limits, size_t* tags_at) {
  if (bytes.size() < 8) ThrowShort();
  SwfFile file;
  const bool fws = bytes[0] == 'F' && bytes[1] == 'W' && bytes[2] == 'S';
  const bool cws = bytes[0] == 'C' && bytes[1] == 'W' && bytes[2] == 'S';
  if (!fws && !cws) throw DamagedError(DamagedError::Cause::kNotDocument);
  file.header.compressed = cws;
  file.header.version = bytes[3];
  file.header.file_length = uint32_t{bytes[4]} | (uint32_t{bytes[5]} << 8) |
                            (uint32_t{bytes[6]} << 16) | (uint32_t{bytes[7]} << 24);
  // The declared length is not trusted either way: players read the tags
  // that are there, whether the length claims more bytes (a file written
  // before its length was known) or fewer (a stub that left it short).
  if (fws) {
    if (bytes.size() - 8 > limits.max_inflated_bytes) ThrowMovieTooLarge(limits.max_inflated_bytes);
    file.data.assign(bytes.begin(), bytes.end());
  } else {
    file.data.assign(bytes.begin(), bytes.begin() + 8);
    const size_t declared = file.header.file_length < 8 ? 0 : file.header.file_length - 8;
    InflateInto(bytes.subspan(8), limits.max_inflated_bytes, true, declared, file.data, ThrowMovieTooLarge);
  }
  SwfBitReader r(std::span<const uint8_t>(file.data).subspan(8));
  file.header.frame_rect = r.ReadRect();
  file.header.frame_rate = r.ReadU16();
  file.header.frame_count = r.ReadU16();
  *tags_at = 8 + r.position();
  return file;
}

}  // namespace

SwfFile ReadSwfFile(std::span<const uint8_t> bytes, const SwfLimits& limits) {
  SwfFile file = ReadSwfFileData(bytes, limits);
  file.tags = ReadSwfTags(std::span<const uint8_t>(file.data).subspan(file.tags_at), file.tags_at);
  return file;
}

SwfFile ReadSwfFileData(std::span<const uint8_t> bytes, const SwfLimits& limits) {
  SwfFile file;
  size_t tags_at = 0;
  try {
    file = ReadSwfFileHeader(bytes, limits, &tags_at);
  } catch (DamagedError& e) {
    // A file cut short, a damaged stage rectangle; a movie too large to
    // take is refused for that, not for its header.
    if (RefusalOf(e) == SwfRefusal::kNotMovie) e.Locate("file header", 0);
    throw;
  }
  file.tags_at = tags_at;
  return file;
}

}  // namespace morva::swfplay
