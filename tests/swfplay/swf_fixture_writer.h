/*
 * Builds SWF data bottom-up as byte vectors. BitWriter holds the output of one record, tag body or
 * file; the record writers append to one passed in, while the tag functions fill their own and
 * return a complete tag through Tag. DefineShape is the exception: it returns a bare body, which
 * the caller wraps. Movie joins finished tags behind the file header, and DefineSprite nests them
 * the same way. The action helpers append to a plain byte vector meant for DoAction or a button.
 * Field order and byte alignment carry the format, so calls must follow file order.
 */
#pragma once
// A tiny SWF writer for test fixtures: bit-packed records, tags and whole
// files, independent of the engine's reader so each can check the other.

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <cstdlib>
#include <cstdint>
#include <cstdio>
#include <csetjmp>
#include <optional>
#include <string>
#include <vector>

#include <jpeglib.h>

namespace morva::swftest {

class BitWriter {
 public:
  // Writes the low n bits of v, highest bit first, opening a new zero byte whenever the last one
  // is full. From an aligned start, UB(5, 3) gives the byte 0xA0. With n = 0 nothing is written.
  void UB(uint32_t v, int n) {
    for (int i = n - 1; i >= 0; --i) {
      if (bit_ == 0) bytes_.push_back(0);
      if ((v >> i) & 1u) bytes_.back() |= static_cast<uint8_t>(0x80 >> bit_);
      bit_ = (bit_ + 1) & 7;
    }
  }
  // Masking keeps the low n bits of the two's complement form, so SB(-3, 4) writes 1101. Width 32
  // has its own mask because shifting a 32-bit value by 32 is undefined. Nothing checks that v
  // fits; callers get n from SignedBits.
  void SB(int32_t v, int n) { UB(static_cast<uint32_t>(v) & (n == 32 ? 0xFFFFFFFFu : ((1u << n) - 1)), n); }
  // Unused bits of the last byte are already zero, so dropping the position is enough, and a
  // second call changes nothing.
  void Align() { bit_ = 0; }
  void U8(uint8_t v) {
    Align();
    bytes_.push_back(v);
  }
  void U16(uint16_t v) {
    U8(static_cast<uint8_t>(v));
    U8(static_cast<uint8_t>(v >> 8));
  }
  void U32(uint32_t v) {
    U16(static_cast<uint16_t>(v));
    U16(static_cast<uint16_t>(v >> 16));
  }
  void Bytes(const std::vector<uint8_t>& b) {
    Align();
    bytes_.insert(bytes_.end(), b.begin(), b.end());
  }
  void String(const std::string& s) {
    Align();
    bytes_.insert(bytes_.end(), s.begin(), s.end());
    bytes_.push_back(0);
  }
  void Rgb(uint8_t r, uint8_t g, uint8_t b) {
    U8(r);
    U8(g);
    U8(b);
  }
  std::vector<uint8_t>& bytes() { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
  // Bits already used in the last byte, 0 to 7. Zero means the next bit opens a new byte, so whole
  // bytes may be appended only in that state.
  int bit_ = 0;
};

// Smallest two's complement width that holds v, from 1 to 32. For example 255 needs 9 bits, 256
// needs 10 and -256 needs 9; zero still takes 1.
inline int SignedBits(int64_t v) {
  int n = 1;
  while (n < 32 && (v < -(int64_t{1} << (n - 1)) || v >= (int64_t{1} << (n - 1)))) ++n;
  return n;
}
inline int SignedBits(std::initializer_list<int64_t> vs) {
  int n = 1;
  for (auto v : vs) n = std::max(n, SignedBits(v));
  return n;
}

inline void Rect(BitWriter& w, int32_t xmin, int32_t xmax, int32_t ymin, int32_t ymax) {
  const int n = SignedBits({xmin, xmax, ymin, ymax});
  w.Align();
  // The width field has 5 bits, so the coordinates must fit in 31 signed bits; a width of 32 would
  // be stored as 0.
  w.UB(n, 5);
  w.SB(xmin, n);
  w.SB(xmax, n);
  w.SB(ymin, n);
  w.SB(ymax, n);
  w.Align();
}

// Maps x to a*x + c*y + tx and y to b*x + d*y + ty. The translation is in twips, 20 to the pixel.
struct Matrix {
  double a = 1, b = 0, c = 0, d = 1;
  int32_t tx = 0, ty = 0;
  static Matrix Translate(int32_t x, int32_t y) { return Matrix{1, 0, 0, 1, x, y}; }
  static Matrix Scale(double s, int32_t x = 0, int32_t y = 0) { return Matrix{s, 0, 0, s, x, y}; }
  static Matrix Rotate(double deg, double s, int32_t x, int32_t y) {
    const double r = deg * M_PI / 180;
    return Matrix{s * std::cos(r), s * std::sin(r), -s * std::sin(r), s * std::cos(r), x, y};
  }
};

inline void WriteMatrix(BitWriter& w, const Matrix& m) {
  w.Align();
  // Scale and skew terms are stored as 16.16 fixed point: 0.5 becomes 32768, which needs 17 signed
  // bits.
  auto fix = [](double v) { return static_cast<int32_t>(std::lround(v * 65536)); };
  // The pair is left out only when both are 1, the value a reader assumes. A quarter turn has a =
  // d = 0 and must still write its zeros.
  const bool scale = m.a != 1 || m.d != 1;
  w.UB(scale, 1);
  if (scale) {
    const int n = SignedBits({fix(m.a), fix(m.d)});
    w.UB(n, 5);
    w.SB(fix(m.a), n);
    w.SB(fix(m.d), n);
  }
  const bool rotate = m.b != 0 || m.c != 0;
  w.UB(rotate, 1);
  if (rotate) {
    const int n = SignedBits({fix(m.b), fix(m.c)});
    w.UB(n, 5);
    w.SB(fix(m.b), n);
    w.SB(fix(m.c), n);
  }
  // No translation is written as width 0 with no values after it, so an identity matrix takes 7
  // bits, padded to a single zero byte.
  const int n = (m.tx == 0 && m.ty == 0) ? 0 : SignedBits({m.tx, m.ty});
  w.UB(n, 5);
  if (n) {
    w.SB(m.tx, n);
    w.SB(m.ty, n);
  }
  w.Align();
}

// Multipliers are 8.8 fixed point, so 256 leaves a channel as it is and 128 halves it. The second
// four values are added afterwards on the 0 to 255 scale. The defaults change nothing.
struct Cxform {
  int32_t rm = 256, gm = 256, bm = 256, am = 256, ra = 0, ga = 0, ba = 0, aa = 0;
};

// Always writes both terms, as the project's writer does.
inline void WriteCxform(BitWriter& w, const Cxform& c, bool alpha = true) {
  w.Align();
  // The two flags announce the add terms and then the multipliers, yet the multipliers come first
  // in the data.
  w.UB(1, 1);
  w.UB(1, 1);
  int n = SignedBits({c.rm, c.gm, c.bm, c.ra, c.ga, c.ba});
  if (alpha) n = std::max({n, SignedBits(c.am), SignedBits(c.aa)});
  // One width serves every term and its field has 4 bits, so values must fit in 15 signed bits.
  // The default 256 needs 10.
  w.UB(n, 4);
  w.SB(c.rm, n);
  w.SB(c.gm, n);
  w.SB(c.bm, n);
  if (alpha) w.SB(c.am, n);
  w.SB(c.ra, n);
  w.SB(c.ga, n);
  w.SB(c.ba, n);
  if (alpha) w.SB(c.aa, n);
  w.Align();
}

inline std::vector<uint8_t> Tag(uint16_t code, const std::vector<uint8_t>& body, bool force_long = false) {
  BitWriter w;
  // The header word holds the code above a 6-bit length. The value 63 marks a 32-bit length that
  // follows, so a 62-byte body is the longest short form. An empty tag with code 1 gives the bytes
  // 40 00.
  if (body.size() < 63 && !force_long) {
    w.U16(static_cast<uint16_t>((code << 6) | body.size()));
  } else {
    w.U16(static_cast<uint16_t>((code << 6) | 0x3F));
    w.U32(static_cast<uint32_t>(body.size()));
  }
  w.Bytes(body);
  return w.bytes();
}

// Shape records: a sequence of moves, style changes and edges.
class ShapeBuilder {
 public:
  // The two index widths share the first byte of the records. They must be wide enough for the
  // highest style index used, as Style does not check; index 2 needs two bits.
  ShapeBuilder(int fill_bits, int line_bits) : fill_bits_(fill_bits), line_bits_(line_bits) {
    w_.UB(fill_bits, 4);
    w_.UB(line_bits, 4);
  }
  // Writes one style change record. An absent value leaves that style as it was, while index 0
  // turns it off and real styles count from 1. At least one argument must be set: with none, the
  // six zero bits would read as the end record.
  ShapeBuilder& Style(std::optional<uint32_t> fill0, std::optional<uint32_t> fill1, std::optional<uint32_t> line,
                      std::optional<std::pair<int32_t, int32_t>> move) {
    w_.UB(0, 1);
    w_.UB(0, 1);  // new styles
    w_.UB(line.has_value(), 1);
    w_.UB(fill1.has_value(), 1);
    w_.UB(fill0.has_value(), 1);
    w_.UB(move.has_value(), 1);
    // The move target comes before the style indexes although its flag is last. It is measured
    // from the shape's origin, not from the current point.
    if (move) {
      const int n = SignedBits({move->first, move->second});
      w_.UB(n, 5);
      w_.SB(move->first, n);
      w_.SB(move->second, n);
    }
    // The indexes go fill 0, fill 1, line, the reverse of their flags above.
    if (fill0) w_.UB(*fill0, fill_bits_);
    if (fill1) w_.UB(*fill1, fill_bits_);
    if (line) w_.UB(*line, line_bits_);
    return *this;
  }
  ShapeBuilder& MoveTo(int32_t x, int32_t y) { return Style(std::nullopt, std::nullopt, std::nullopt, {{x, y}}); }
  ShapeBuilder& Line(int32_t dx, int32_t dy) {
    // The field stores the width less 2, hence the minimum of 2. With 4 bits the widest delta is
    // 17 bits, so longer edges must be split by the caller.
    const int n = std::max(2, SignedBits({dx, dy}));
    w_.UB(1, 1);
    w_.UB(1, 1);
    w_.UB(n - 2, 4);
    if (dx != 0 && dy != 0) {
      w_.UB(1, 1);
      w_.SB(dx, n);
      w_.SB(dy, n);
    } else {
      // An edge along one axis stores a single delta, after a bit that is 1 for vertical.
      // Line(600, 0) writes 600 in 11 bits.
      w_.UB(0, 1);
      w_.UB(dx == 0, 1);
      w_.SB(dx == 0 ? dy : dx, n);
    }
    return *this;
  }
  // The control point is relative to the current point, and the end point is relative to the
  // control point. From (-400, 0), Curve(0, -400, 400, 0) bends at (-400, -400) and ends at (0,
  // -400).
  ShapeBuilder& Curve(int32_t cdx, int32_t cdy, int32_t adx, int32_t ady) {
    const int n = std::max(2, SignedBits({cdx, cdy, adx, ady}));
    w_.UB(1, 1);
    w_.UB(0, 1);
    w_.UB(n - 2, 4);
    w_.SB(cdx, n);
    w_.SB(cdy, n);
    w_.SB(adx, n);
    w_.SB(ady, n);
    return *this;
  }
  // A closed rectangle path from the current point (x, y).
  ShapeBuilder& Box(int32_t x, int32_t y, int32_t w, int32_t h) {
    // The move record carries no styles, so the box uses those set by the last Style call. With
    // positive w and h the path runs clockwise on screen and the inside lies on the fill 1 side.
    MoveTo(x, y);
    return Line(w, 0).Line(0, h).Line(-w, 0).Line(0, -h);
  }
  std::vector<uint8_t> Finish() {
    // Six zero bits form the end record. Call this once, after the last edge, since it appends to
    // the same writer.
    w_.UB(0, 6);
    w_.Align();
    return w_.bytes();
  }

 private:
  BitWriter w_;
  int fill_bits_, line_bits_;
};

// Type 0 is a solid colour and uses only r, g and b. DefineShape writes any other type as a
// picture id and matrix, ignoring the colour.
struct Fill {
  uint8_t type = 0;
  uint8_t r = 0, g = 0, b = 0;
  uint16_t bitmap = 0;
  Matrix matrix;
};

struct LineStyle {
  uint16_t width;
  uint8_t r, g, b;
};

// DefineShape (v1) body.
inline std::vector<uint8_t> DefineShape(uint16_t id, int32_t xmin, int32_t xmax, int32_t ymin, int32_t ymax,
                                        const std::vector<Fill>& fills, const std::vector<LineStyle>& lines,
                                        const std::vector<uint8_t>& records) {
  BitWriter w;
  w.U16(id);
  Rect(w, xmin, xmax, ymin, ymax);
  w.U8(static_cast<uint8_t>(fills.size()));
  for (const Fill& f : fills) {
    w.U8(f.type);
    if (f.type == 0) {
      w.Rgb(f.r, f.g, f.b);
    } else {
      w.U16(f.bitmap);
      WriteMatrix(w, f.matrix);
    }
  }
  w.U8(static_cast<uint8_t>(lines.size()));
  for (const LineStyle& l : lines) {
    w.U16(l.width);
    w.Rgb(l.r, l.g, l.b);
  }
  w.Bytes(records);
  return w.bytes();
}

// Each optional that is set raises its flag and adds its field. With move set and no id, the tag
// changes the object already at that depth, as SpriteMovie does to shift its box.
struct Place {
  uint16_t depth = 1;
  bool move = false;
  std::optional<uint16_t> id;
  std::optional<Matrix> matrix;
  std::optional<Cxform> cxform;
  std::optional<std::string> name;
};

inline std::vector<uint8_t> PlaceObject2(const Place& p) {
  BitWriter w;
  uint8_t flags = (p.move ? 0x01 : 0) | (p.id ? 0x02 : 0) | (p.matrix ? 0x04 : 0) | (p.cxform ? 0x08 : 0) |
                  (p.name ? 0x20 : 0);
  w.U8(flags);
  w.U16(p.depth);
  // The fields must follow in this order, because a reader finds them by the flags alone.
  if (p.id) w.U16(*p.id);
  if (p.matrix) WriteMatrix(w, *p.matrix);
  if (p.cxform) WriteCxform(w, *p.cxform);
  if (p.name) w.String(*p.name);
  return Tag(26, w.bytes());
}

inline std::vector<uint8_t> RemoveObject2(uint16_t depth) {
  BitWriter w;
  w.U16(depth);
  return Tag(28, w.bytes());
}

inline std::vector<uint8_t> ShowFrame() { return Tag(1, {}); }
inline std::vector<uint8_t> End() { return Tag(0, {}); }

inline std::vector<uint8_t> FrameLabel(const std::string& label) {
  BitWriter w;
  w.String(label);
  return Tag(43, w.bytes());
}

inline std::vector<uint8_t> Background(uint8_t r, uint8_t g, uint8_t b) {
  BitWriter w;
  w.Rgb(r, g, b);
  return Tag(9, w.bytes());
}

inline std::vector<uint8_t> DoAction(const std::vector<uint8_t>& actions) {
  std::vector<uint8_t> body = actions;
  // Adds the end-of-actions byte, so callers pass the actions without one.
  body.push_back(0);
  return Tag(12, body);
}

// A DefineSprite tag: the control tags, End and the two extra zero bytes the
// project's writer leaves after it.
inline std::vector<uint8_t> DefineSprite(uint16_t id, uint16_t frames, const std::vector<std::vector<uint8_t>>& tags) {
  BitWriter w;
  w.U16(id);
  // The count is written as given and not checked against the ShowFrame tags in the list.
  w.U16(frames);
  for (const auto& t : tags) w.Bytes(t);
  w.Bytes(End());
  w.U16(0);
  return Tag(39, w.bytes(), true);
}

// Whole file: header, tags, End and two zero bytes after it.
inline std::vector<uint8_t> Movie(int width_px, int height_px, uint16_t frames,
                                  const std::vector<std::vector<uint8_t>>& tags, bool compress = false,
                                  uint8_t version = 5, uint16_t rate = 0x0C00) {
  BitWriter body;
  Rect(body, 0, width_px * 20, 0, height_px * 20);
  // The rate is 8.8 fixed point: the default 0x0C00 is 12 frames a second.
  body.U16(rate);
  body.U16(frames);
  for (const auto& t : tags) body.Bytes(t);
  body.Bytes(End());
  body.U16(0);
  const auto& b = body.bytes();
  // The length covers the 8 header bytes and the uncompressed body, also when the body is
  // compressed below.
  const uint32_t length = static_cast<uint32_t>(8 + b.size());
  BitWriter file;
  file.U8(compress ? 'C' : 'F');
  file.U8('W');
  file.U8('S');
  file.U8(version);
  file.U32(length);
  if (!compress) {
    file.Bytes(b);
  } else {
    // size goes in as the buffer's capacity and comes back as the real length, hence the resize.
    // The call needs its leading :: because the bool parameter hides zlib's function.
    uLongf size = compressBound(b.size());
    std::vector<uint8_t> z(size);
    ::compress(z.data(), &size, b.data(), b.size());
    z.resize(size);
    file.Bytes(z);
  }
  return file.bytes();
}

// ----- actions ---------------------------------------------------------

inline void ActionWithData(std::vector<uint8_t>& a, uint8_t op, const std::vector<uint8_t>& data) {
  a.push_back(op);
  // The length is 16-bit, low byte first, and counts only the data, not the opcode or the length
  // itself.
  a.push_back(static_cast<uint8_t>(data.size()));
  a.push_back(static_cast<uint8_t>(data.size() >> 8));
  a.insert(a.end(), data.begin(), data.end());
}
inline void GotoFrame(std::vector<uint8_t>& a, uint16_t frame) {
  ActionWithData(a, 0x81, {static_cast<uint8_t>(frame), static_cast<uint8_t>(frame >> 8)});
}
inline std::vector<uint8_t> Str(const std::string& s) {
  std::vector<uint8_t> v(s.begin(), s.end());
  v.push_back(0);
  return v;
}
inline void GetUrl(std::vector<uint8_t>& a, const std::string& url, const std::string& target) {
  auto d = Str(url);
  auto t = Str(target);
  d.insert(d.end(), t.begin(), t.end());
  ActionWithData(a, 0x83, d);
}
inline void PushString(std::vector<uint8_t>& a, const std::string& s) {
  auto d = Str(s);
  // A leading type byte tells the kinds of pushed value apart: 0 for a string, 1 for a float.
  d.insert(d.begin(), 0);
  ActionWithData(a, 0x96, d);
}
inline void PushNumber(std::vector<uint8_t>& a, float f) {
  uint32_t bits;
  // Copies the float's bit pattern, which then goes out low byte first: 1.0f becomes 00 00 80 3F.
  std::memcpy(&bits, &f, 4);
  ActionWithData(a, 0x96, {1, static_cast<uint8_t>(bits), static_cast<uint8_t>(bits >> 8),
                           static_cast<uint8_t>(bits >> 16), static_cast<uint8_t>(bits >> 24)});
}
// The offset counts from the end of this action, which is 5 bytes long, so -5 jumps back to the
// action itself.
inline void Jump(std::vector<uint8_t>& a, uint8_t op, int16_t offset) {
  ActionWithData(a, op, {static_cast<uint8_t>(offset), static_cast<uint8_t>(static_cast<uint16_t>(offset) >> 8)});
}

// ----- pictures --------------------------------------------------------

struct JpegErr {
  jpeg_error_mgr pub;
  jmp_buf jump;
};

// Encodes an RGB picture (row-major, top-down) as JPEG.
inline std::vector<uint8_t> EncodeJpeg(int w, int h, const std::vector<uint8_t>& rgb, int quality = 90) {
  jpeg_compress_struct c;
  jpeg_error_mgr err;
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  unsigned char* out = nullptr;
  unsigned long size = 0;
  // With out null, libjpeg allocates the buffer itself. It stays ours to free, as destroying the
  // compressor does not release it.
  jpeg_mem_dest(&c, &out, &size);
  c.image_width = w;
  c.image_height = h;
  c.input_components = 3;
  c.in_color_space = JCS_RGB;
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, quality, TRUE);
  jpeg_start_compress(&c, TRUE);
  while (c.next_scanline < c.image_height) {
    // libjpeg takes non-const rows but only reads them here. The picture must hold w * h * 3
    // bytes.
    JSAMPROW row = const_cast<uint8_t*>(rgb.data()) + c.next_scanline * w * 3;
    jpeg_write_scanlines(&c, &row, 1);
  }
  jpeg_finish_compress(&c);
  // out and size are final only after jpeg_finish_compress, so the copy has to come after it and
  // before the free.
  std::vector<uint8_t> data(out, out + size);
  jpeg_destroy_compress(&c);
  std::free(out);
  return data;
}

inline std::vector<uint8_t> Zlib(const std::vector<uint8_t>& raw) {
  uLongf size = compressBound(raw.size());
  std::vector<uint8_t> z(size);
  compress(z.data(), &size, raw.data(), raw.size());
  z.resize(size);
  return z;
}

// DefineBitsJPEG2 (no alpha) or JPEG3 (with a top-down alpha plane).
inline std::vector<uint8_t> DefineBitsJpeg(uint16_t id, const std::vector<uint8_t>& jpeg,
                                           const std::vector<uint8_t>* alpha = nullptr) {
  BitWriter w;
  w.U16(id);
  if (alpha != nullptr) {
    // This length tells a reader where the JPEG stops and the compressed alpha plane starts.
    w.U32(static_cast<uint32_t>(jpeg.size()));
    w.Bytes(jpeg);
    w.Bytes(Zlib(*alpha));
    return Tag(35, w.bytes(), true);
  }
  w.Bytes(jpeg);
  return Tag(21, w.bytes(), true);
}

// The project's bitmap rectangle shape: a dummy fill with picture 0xFFFF,
// then the clipped picture fill scaled 20 times, around the registration point.
inline std::vector<uint8_t> BitmapShape(uint16_t id, uint16_t bitmap, int w, int h, int reg_x, int reg_y) {
  // Bounds in twips, shifted so that the registration point lands on the origin. A 16 x 8 picture
  // registered at (0, 0) spans 0 to 320 by 0 to 160.
  const int32_t xmin = -20 * reg_x, ymin = -20 * reg_y, xmax = 20 * (w - reg_x), ymax = 20 * (h - reg_y);
  Fill dummy{0x41, 0, 0, 0, 0xFFFF, Matrix{}};
  Fill pic{0x41, 0, 0, 0, bitmap, Matrix{20, 0, 0, 20, xmin, ymin}};
  ShapeBuilder s(2, 0);
  // Style 2 selects the real picture, since the dummy takes index 1.
  s.Style(std::nullopt, 2u, std::nullopt, {{xmin, ymin}});
  s.Line(xmax - xmin, 0).Line(0, ymax - ymin).Line(xmin - xmax, 0).Line(0, ymin - ymax);
  return Tag(2, DefineShape(id, xmin, xmax, ymin, ymax, {dummy, pic}, {}, s.Finish()), true);
}

}  // namespace morva::swftest

namespace morva::swftest {

// Silent MPEG-1 layer III frames (44.1 kHz, 128 kbit/s, mono): a header and
// zeroed side information decode to 1152 zero samples each.
inline std::vector<uint8_t> SilentMp3(int frames) {
  std::vector<uint8_t> out;
  for (int i = 0; i < frames; ++i) {
    // At this bit rate and sample rate a frame is 144 * 128000 / 44100 bytes, rounded down to 417.
    std::vector<uint8_t> frame(417, 0);
    frame[0] = 0xFF;
    frame[1] = 0xFB;
    frame[2] = 0x90;
    frame[3] = 0xC0;
    out.insert(out.end(), frame.begin(), frame.end());
  }
  return out;
}

inline std::vector<uint8_t> DefineSoundMp3(uint16_t id, const std::vector<uint8_t>& mp3, uint32_t samples) {
  BitWriter w;
  w.U16(id);
  w.U8((2 << 4) | (3 << 2) | (1 << 1));  // MP3, 44 kHz, 16-bit, mono
  // The count comes from the caller and is not derived from the data; for SilentMp3(n) it would be
  // n * 1152.
  w.U32(samples);
  w.U16(0);  // seek samples
  w.Bytes(mp3);
  return Tag(14, w.bytes(), true);
}

struct SoundInfo {
  bool sync_stop = false, no_multiple = false;
  std::optional<uint32_t> in, out;
  std::optional<uint16_t> loops;
};

inline void WriteSoundInfo(BitWriter& w, const SoundInfo& s) {
  w.U8((s.sync_stop ? 0x20 : 0) | (s.no_multiple ? 0x10 : 0) | (s.loops ? 0x04 : 0) | (s.out ? 0x02 : 0) |
       (s.in ? 0x01 : 0));
  // The values follow in the order in, out, loops, each present only if its flag is set.
  if (s.in) w.U32(*s.in);
  if (s.out) w.U32(*s.out);
  if (s.loops) w.U16(*s.loops);
}

inline std::vector<uint8_t> StartSound(uint16_t id, const SoundInfo& s) {
  BitWriter w;
  w.U16(id);
  WriteSoundInfo(w, s);
  return Tag(15, w.bytes());
}

inline std::vector<uint8_t> DefineButtonSound(uint16_t button, const std::array<uint16_t, 4>& sounds) {
  BitWriter w;
  w.U16(button);
  for (uint16_t s : sounds) {
    w.U16(s);
    // A zero id means no sound in that slot and has no info after it. For one sound in four slots
    // the body is 2 + 4 * 2 + 1 = 11 bytes.
    if (s != 0) WriteSoundInfo(w, SoundInfo{});
  }
  return Tag(17, w.bytes());
}

}  // namespace morva::swftest
