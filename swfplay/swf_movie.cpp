#include "swfplay/swf_movie.h"

#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <optional>
#include <unordered_map>

#include "platform/damaged_error.h"
#include "platform/dib.h"
#include "platform/image_file.h"

namespace morva::swfplay {

namespace {

// ----- shape records ------------------------------------------------------

// Reads the rest of an edge record (after its edge bit) that starts at
// (x, y), and moves (x, y) to its end. A curve gives its control point.
std::optional<QPointF> ReadEdgeRecord(SwfBitReader& r, double& x, double& y) {
  const bool straight = r.ReadUB(1);
  const int n = static_cast<int>(r.ReadUB(4)) + 2;
  if (straight) {
    if (r.ReadUB(1)) {
      x += r.ReadSB(n);
      y += r.ReadSB(n);
    } else if (r.ReadUB(1)) {
      y += r.ReadSB(n);
    } else {
      x += r.ReadSB(n);
    }
    return std::nullopt;
  }
  const double cx = x + r.ReadSB(n);
  const double cy = y + r.ReadSB(n);
  x = cx + r.ReadSB(n);
  y = cy + r.ReadSB(n);
  return QPointF(cx, cy);
}

struct Edge {
  QPointF from, ctrl, to;
  bool curve = false;
};
using ShapeEdge = Edge;  // inside SwfMorphShape, Edge names the morph's own

struct StyleGroup {
  std::vector<SwfFillStyle> fills;
  std::vector<SwfLineStyle> lines;
  std::vector<std::vector<Edge>> fill_edges;  // index 0 unused
  std::vector<std::vector<Edge>> line_edges;

  // The edge lists of the styles before are emptied and kept with their
  // room: a shape that brings new styles every few edges would otherwise
  // allocate each list afresh each time.
  void Reset(std::vector<SwfFillStyle> f, std::vector<SwfLineStyle> l) {
    fills = std::move(f);
    lines = std::move(l);
    for (auto& e : fill_edges) e.clear();
    for (auto& e : line_edges) e.clear();
    fill_edges.resize(fills.size() + 1);
    line_edges.resize(lines.size() + 1);
  }

  // Files an edge under the fills on its two sides, with fill 1 on its
  // right; styles that do not exist are ignored rather than refused, as
  // players do. An edge with one fill on both sides bounds nothing of it.
  void AddEdge(const Edge& e, uint32_t fill0, uint32_t fill1, uint32_t line) {
    if (fill0 != fill1) {
      if (fill1 != 0 && fill1 < fill_edges.size()) fill_edges[fill1].push_back(e);
      if (fill0 != 0 && fill0 < fill_edges.size()) {
        Edge rev = e;
        std::swap(rev.from, rev.to);
        fill_edges[fill0].push_back(rev);
      }
    }
    if (line != 0 && line < line_edges.size()) line_edges[line].push_back(e);
  }
};

SwfRgba ReadColor(SwfBitReader& r, int version) { return version >= 3 ? r.ReadRgba() : r.ReadRgb(); }

// A style array's count: a byte, or 0xFF and then 16 bits from version 2 on.
uint32_t ReadStyleCount(SwfBitReader& r, int version) {
  uint32_t count = r.ReadU8();
  if (count == 0xFF && version >= 2) count = r.ReadU16();
  return count;
}

// One fill style. A morph shape's record (`end` given) holds every value
// twice, for the start and the end form, its colours with alpha.
void ReadFillStyle(SwfBitReader& r, int version, SwfFillStyle& f, SwfFillStyle* end) {
  const uint8_t type = r.ReadU8();
  const bool morph = end != nullptr;
  if (type == 0x00) {
    f.kind = SwfFillStyle::Kind::kSolid;
    f.color = ReadColor(r, version);
    if (morph) end->color = ReadColor(r, version);
  } else if (type == 0x10 || type == 0x12 || (type == 0x13 && !morph)) {
    f.kind = type == 0x10 ? SwfFillStyle::Kind::kLinear : SwfFillStyle::Kind::kRadial;
    f.matrix = r.ReadMatrix();
    if (morph) end->matrix = r.ReadMatrix();
    const int n = r.ReadU8() & 0x0F;
    for (int i = 0; i < n; ++i) {
      SwfGradientStop s;
      s.ratio = r.ReadU8();
      s.color = ReadColor(r, version);
      f.stops.push_back(s);
      if (morph) {
        SwfGradientStop e;
        e.ratio = r.ReadU8();
        e.color = ReadColor(r, version);
        end->stops.push_back(e);
      }
    }
    if (type == 0x13) r.ReadU16();  // focal point; drawn as a plain radial
  } else if (type >= 0x40 && type <= 0x43) {
    f.kind = SwfFillStyle::Kind::kBitmap;
    f.bitmap_id = r.ReadU16();
    f.matrix = r.ReadMatrix();
    if (morph) end->matrix = r.ReadMatrix();
    f.repeat = (type & 1) == 0;
    f.smooth = type < 0x42;
  } else {
    ThrowDamaged();
  }
  if (morph) {
    end->kind = f.kind;
    end->bitmap_id = f.bitmap_id;
    end->repeat = f.repeat;
    end->smooth = f.smooth;
  }
}

std::vector<SwfFillStyle> ReadFillStyles(SwfBitReader& r, int version) {
  const uint32_t count = ReadStyleCount(r, version);
  r.RequireItems(count, 1);
  std::vector<SwfFillStyle> fills(count);
  for (auto& f : fills) ReadFillStyle(r, version, f, nullptr);
  return fills;
}

std::vector<SwfLineStyle> ReadLineStyles(SwfBitReader& r, int version) {
  const uint32_t count = ReadStyleCount(r, version);
  r.RequireItems(count, version >= 3 ? 6 : 5);
  std::vector<SwfLineStyle> lines(count);
  for (auto& l : lines) {
    l.width = r.ReadU16();
    l.color = ReadColor(r, version);
  }
  return lines;
}

uint64_t PointKey(QPointF p) {
  const auto x = static_cast<uint32_t>(static_cast<int32_t>(std::lround(p.x())));
  const auto y = static_cast<uint32_t>(static_cast<int32_t>(std::lround(p.y())));
  return (uint64_t{x} << 32) | y;
}

// Joins the edges of one fill style into closed contours. A fill covers
// what its edges enclose by parity, whichever side of them the shape names
// (tools that mirror or reorder outlines leave some edges turned round), so
// an edge is followed from either end: first the way the fill sides give
// (fill-0 edges were reversed), then backwards where only that continues
// the outline. Even-odd filling of the contours gives holes where a shape
// leaves them.
// The edges meeting at each point, a point's edges newest first (the order
// in which a chain has always chosen among them), found by binary search in
// one sorted array: a hash of lists costs an allocation for every edge.
class EdgeIndex {
 public:
  template <class Point>
  EdgeIndex(const std::vector<Edge>& edges, Point&& point) {
    entries_.reserve(edges.size());
    for (size_t i = 0; i < edges.size(); ++i) entries_.push_back({PointKey(point(edges[i])), i});
    std::sort(entries_.begin(), entries_.end(),
              [](const Entry& a, const Entry& b) { return a.key != b.key ? a.key < b.key : a.edge > b.edge; });
    skip_.assign(entries_.size(), 0);
    sole_.assign(edges.size(), false);
    for (size_t i = 0; i < entries_.size(); ++i) {
      const bool alone = (i == 0 || entries_[i - 1].key != entries_[i].key) &&
                         (i + 1 == entries_.size() || entries_[i + 1].key != entries_[i].key);
      if (alone) sole_[entries_[i].edge] = true;
    }
  }

  // Whether `edge` is the only edge at its point: then it is what Unused
  // gives there while it is unused, with no search.
  bool Sole(size_t edge) const { return sole_[edge]; }

  // The first edge at `key`, in the order above, that `used` does not mark.
  size_t Unused(uint64_t key, const std::vector<bool>& used) {
    const auto it =
        std::lower_bound(entries_.begin(), entries_.end(), key, [](const Entry& e, uint64_t k) { return e.key < k; });
    if (it == entries_.end() || it->key != key) return SIZE_MAX;
    // Edges once used stay used: the front of a point's run is skipped for
    // good, so a point many edges meet at is not searched again and again.
    const size_t group = static_cast<size_t>(it - entries_.begin());
    size_t i = group + skip_[group];
    while (i < entries_.size() && entries_[i].key == key && used[entries_[i].edge]) ++i;
    skip_[group] = i - group;
    return i < entries_.size() && entries_[i].key == key ? entries_[i].edge : SIZE_MAX;
  }

 private:
  struct Entry {
    uint64_t key;
    size_t edge;
  };
  std::vector<Entry> entries_;
  std::vector<size_t> skip_;  // at a point's first entry: how many of its edges are used
  std::vector<bool> sole_;    // by edge
};

// ChainEdges for a handful of edges (tiny shapes and the pieces drawings
// break into come by the hundred thousand): the same choices, found by
// looking at each edge instead of through indexes that cost allocations.
constexpr size_t kFewEdges = 32;

void ChainFewEdges(const std::vector<Edge>& edges, SwfOutlines& path) {
  uint32_t used = 0;
  // The newest unused edge whose `from` (or `to`, backwards) is at `key`.
  const auto unused_at = [&](uint64_t key, bool backwards) {
    for (size_t n = edges.size(); n > 0; --n) {
      const size_t i = n - 1;
      if (!(used & (1u << i)) && PointKey(backwards ? edges[i].to : edges[i].from) == key) return i;
    }
    return SIZE_MAX;
  };
  for (size_t first = 0; first < edges.size(); ++first) {
    if (used & (1u << first)) continue;
    size_t cur = first;
    bool backwards = false;
    path.MoveTo(edges[cur].from);
    const uint64_t start_key = PointKey(edges[cur].from);
    for (;;) {
      used |= 1u << cur;
      const Edge& e = edges[cur];
      const QPointF to = backwards ? e.from : e.to;
      if (e.curve) {
        path.QuadTo(e.ctrl, to);
      } else {
        path.LineTo(to);
      }
      const uint64_t key = PointKey(to);
      if (key == start_key) break;
      size_t next = unused_at(key, false);
      backwards = next == SIZE_MAX;
      if (backwards) next = unused_at(key, true);
      if (next == SIZE_MAX) break;
      cur = next;
    }
    path.Close();
  }
}

void ChainEdges(const std::vector<Edge>& edges, SwfOutlines& path) {
  if (edges.size() <= kFewEdges) {
    ChainFewEdges(edges, path);
    return;
  }
  EdgeIndex by_start(edges, [](const Edge& e) { return e.from; });
  // Edges are followed backwards only where an outline does not go on
  // forwards; most outlines never are, so that index is made when needed.
  std::optional<EdgeIndex> by_end;
  std::vector<bool> used(edges.size(), false);
  const auto unused_at = [&used](EdgeIndex& index, uint64_t key) { return index.Unused(key, used); };
  for (size_t first = 0; first < edges.size(); ++first) {
    if (used[first]) continue;
    size_t cur = first;
    bool backwards = false;
    path.MoveTo(edges[cur].from);
    const uint64_t start_key = PointKey(edges[cur].from);
    for (;;) {
      used[cur] = true;
      const Edge& e = edges[cur];
      const QPointF to = backwards ? e.from : e.to;
      if (e.curve) {
        path.QuadTo(e.ctrl, to);
      } else {
        path.LineTo(to);
      }
      const uint64_t key = PointKey(to);
      if (key == start_key) break;
      // Outlines mostly come edge after edge: the next one, alone at its
      // start, is the one a search would find.
      size_t next =
          cur + 1 < edges.size() && by_start.Sole(cur + 1) && !used[cur + 1] && PointKey(edges[cur + 1].from) == key
              ? cur + 1
              : unused_at(by_start, key);
      backwards = next == SIZE_MAX;
      if (backwards) {
        if (!by_end) by_end.emplace(edges, [](const Edge& e) { return e.to; });
        next = unused_at(*by_end, key);
      }
      if (next == SIZE_MAX) break;
      cur = next;
    }
    path.Close();
  }
}

void StrokeEdges(const std::vector<Edge>& edges, SwfOutlines& path) {
  QPointF at(1e300, 1e300);
  for (const Edge& e : edges) {
    if (e.from != at) path.MoveTo(e.from);
    if (e.curve) {
      path.QuadTo(e.ctrl, e.to);
    } else {
      path.LineTo(e.to);
    }
    at = e.to;
  }
}

// Where the next part's outline starts in the shape's outlines.
SwfShapePart StartPart(const SwfOutlines& outlines) {
  SwfShapePart part;
  part.first_step = static_cast<uint32_t>(outlines.steps.size());
  part.first_point = static_cast<uint32_t>(outlines.points.size());
  return part;
}

// Room for `more` items, growing by half at least so that many small
// groups do not each copy what came before.
template <class T>
void Reserve(std::vector<T>& v, size_t more) {
  if (v.capacity() - v.size() < more) v.reserve(std::max(v.size() + more, v.capacity() + v.capacity() / 2));
}

void FlushGroup(StyleGroup& g, SwfShape& shape) {
  size_t parts = 0, edges = 0;
  for (const auto* lists : {&g.fill_edges, &g.line_edges}) {
    for (const std::vector<Edge>& list : *lists) {
      parts += list.empty() ? 0 : 1;
      edges += list.size();
    }
  }
  Reserve(shape.parts, parts);
  // A step and a point an edge (two for a curve), and a move and a close an
  // outline: room for the edges and one outline a part, more as needed.
  Reserve(shape.outlines.steps, edges + 2 * parts);
  Reserve(shape.outlines.points, edges + parts);
  for (size_t i = 1; i < g.fill_edges.size(); ++i) {
    if (g.fill_edges[i].empty()) continue;
    SwfShapePart part = StartPart(shape.outlines);
    part.fill = g.fills[i - 1];
    ChainEdges(g.fill_edges[i], shape.outlines);
    part.end_step = static_cast<uint32_t>(shape.outlines.steps.size());
    shape.parts.push_back(std::move(part));
  }
  for (size_t i = 1; i < g.line_edges.size(); ++i) {
    if (g.line_edges[i].empty()) continue;
    SwfShapePart part = StartPart(shape.outlines);
    part.is_line = true;
    part.line = g.lines[i - 1];
    StrokeEdges(g.line_edges[i], shape.outlines);
    part.end_step = static_cast<uint32_t>(shape.outlines.steps.size());
    shape.parts.push_back(std::move(part));
  }
  for (auto& e : g.fill_edges) e.clear();
  for (auto& e : g.line_edges) e.clear();
}

// Reads shape records into the shape's parts. `version` 0 is a font glyph: one implicit
// fill style and no new styles.
void ReadShapeRecords(SwfBitReader& r, int version, StyleGroup& group, SwfShape& shape) {
  int fill_bits = static_cast<int>(r.ReadUB(4));
  int line_bits = static_cast<int>(r.ReadUB(4));
  uint32_t fill0 = 0, fill1 = 0, line = 0;
  double x = 0, y = 0;
  for (;;) {
    const bool edge = r.ReadUB(1);
    if (!edge) {
      const uint32_t flags = r.ReadUB(5);
      if (flags == 0) break;
      if (flags & 0x01) {
        const int n = static_cast<int>(r.ReadUB(5));
        x = r.ReadSB(n);
        y = r.ReadSB(n);
      }
      if (flags & 0x02) fill0 = r.ReadUB(fill_bits);
      if (flags & 0x04) fill1 = r.ReadUB(fill_bits);
      if (flags & 0x08) line = r.ReadUB(line_bits);
      if (flags & 0x10) {
        // Glyphs have no styles; a first-version shape that brings new ones
        // anyway is read as the later versions are, as players do.
        if (version < 1) ThrowDamaged();
        FlushGroup(group, shape);
        auto fills = ReadFillStyles(r, version);
        auto lines = ReadLineStyles(r, version);
        group.Reset(std::move(fills), std::move(lines));
        fill_bits = static_cast<int>(r.ReadUB(4));
        line_bits = static_cast<int>(r.ReadUB(4));
        fill0 = fill1 = line = 0;
      }
      continue;
    }
    Edge e;
    e.from = QPointF(x, y);
    const std::optional<QPointF> ctrl = ReadEdgeRecord(r, x, y);
    e.curve = ctrl.has_value();
    e.ctrl = ctrl.value_or(e.from);
    e.to = QPointF(x, y);
    group.AddEdge(e, fill0, fill1, line);
  }
  FlushGroup(group, shape);
}

QPainterPath ReadGlyph(std::span<const uint8_t> bytes) {
  if (bytes.empty()) return {};
  SwfBitReader r(bytes);
  StyleGroup g;
  g.Reset({SwfFillStyle{}}, {});
  SwfShape shape;
  ReadShapeRecords(r, 0, g, shape);
  QPainterPath path;
  path.setFillRule(Qt::OddEvenFill);
  for (const SwfShapePart& p : shape.parts) path.addPath(shape.Path(p));
  return path;
}

std::string ReadFrameLabel(std::span<const uint8_t> body) {
  const auto nul = std::find(body.begin(), body.end(), uint8_t{0});
  return std::string(body.begin(), nul);
}

bool EqualsIgnoreAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

}  // namespace

QImage DecodeSwfJpeg(std::span<const uint8_t> data, size_t max_pixels, int max_side) {
  // Movies often carry an extra EOI+SOI pair (tables and image joined, or an
  // empty leading block); drop the first such pair so the decoder sees one
  // stream.
  std::vector<uint8_t> clean(data.begin(), data.end());
  static constexpr uint8_t kPair[4] = {0xFF, 0xD9, 0xFF, 0xD8};
  auto it = std::search(clean.begin(), clean.end(), std::begin(kPair), std::end(kPair));
  if (it != clean.end()) clean.erase(it, it + 4);
  if (clean.empty()) ThrowDamaged();
  ImageFile picture;
  try {
    // A bitmap cut short still shows what arrived, as players do.
    picture = ImageFile::DecodeJpeg(clean, {.max_side = max_side, .max_pixels = max_pixels, .accept_truncated = true});
  } catch (const DamagedError&) {
    // The movie is refused in the engine's own words, not the image reader's.
    ThrowDamaged();
  }
  const Dib& dib = picture.ToDib24();
  QImage image(dib.width(), dib.height(), QImage::Format_ARGB32_Premultiplied);
  if (image.isNull()) ThrowDamaged();
  for (int y = 0; y < dib.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    const uint8_t* src = dib.RowTopDown(y);
    for (int x = 0; x < dib.width(); ++x) line[x] = qRgb(src[x * 3 + 2], src[x * 3 + 1], src[x * 3]);
  }
  return image;
}

// ----- shapes ------------------------------------------------------------

QPainterPath SwfShape::Path(const SwfShapePart& part) const {
  QPainterPath path;
  // Filled areas cover what their contours enclose by parity.
  if (!part.is_line) path.setFillRule(Qt::OddEvenFill);
  // Room for every element at once: a curve becomes three.
  qsizetype elements = 0;
  for (uint32_t i = part.first_step; i < part.end_step; ++i) {
    elements += outlines.steps[i] == SwfOutlines::kQuad ? 3 : 1;
  }
  path.reserve(elements);
  const QPointF* p = outlines.points.data() + part.first_point;
  for (uint32_t i = part.first_step; i < part.end_step; ++i) {
    switch (outlines.steps[i]) {
      case SwfOutlines::kMove: path.moveTo(*p++); break;
      case SwfOutlines::kLine: path.lineTo(*p++); break;
      case SwfOutlines::kQuad:
        path.quadTo(p[0], p[1]);
        p += 2;
        break;
      case SwfOutlines::kClose: path.closeSubpath(); break;
    }
  }
  return path;
}

bool SwfShape::Contains(double x, double y) const {
  for (const auto& p : parts) {
    if (!p.is_line && Path(p).contains(QPointF(x, y))) return true;
  }
  return false;
}

SwfShape ParseDefineShape(std::span<const uint8_t> body, int version, uint16_t* id) {
  SwfBitReader r(body);
  *id = r.ReadU16();
  SwfShape shape;
  shape.bounds = r.ReadRect();
  StyleGroup group;
  auto fills = ReadFillStyles(r, version);
  auto lines = ReadLineStyles(r, version);
  group.Reset(std::move(fills), std::move(lines));
  ReadShapeRecords(r, version, group, shape);
  // Held as long as the movie: no more room kept for growth than the copy
  // that gives it back would cost.
  const auto trim = [](auto& v) {
    if (v.capacity() > v.size() + v.size() / 8) v.shrink_to_fit();
  };
  trim(shape.outlines.steps);
  trim(shape.outlines.points);
  trim(shape.parts);
  return shape;
}

namespace {

// Morph shapes' styles are read as version 3 shapes' are: colours with
// alpha, counts that may take 16 bits.
constexpr int kMorphStyleVersion = 3;

std::vector<SwfMorphShape::Fill> ReadMorphFills(SwfBitReader& r) {
  const uint32_t count = ReadStyleCount(r, kMorphStyleVersion);
  r.RequireItems(count, 1);
  std::vector<SwfMorphShape::Fill> fills(count);
  for (auto& f : fills) ReadFillStyle(r, kMorphStyleVersion, f.start, &f.end);
  return fills;
}

// The edges of one form of a morph shape, each with its styles and whether
// it starts a new contour. The end form carries no styles of its own.
struct MorphRecordEdge {
  QPointF from, ctrl, to;
  bool curve = false;
  uint32_t fill0 = 0, fill1 = 0, line = 0;
};

std::vector<MorphRecordEdge> ReadMorphEdges(SwfBitReader& r) {
  std::vector<MorphRecordEdge> out;
  r.Align();
  const int fill_bits = static_cast<int>(r.ReadUB(4));
  const int line_bits = static_cast<int>(r.ReadUB(4));
  uint32_t fill0 = 0, fill1 = 0, line = 0;
  double x = 0, y = 0;
  for (;;) {
    if (!r.ReadUB(1)) {
      const uint32_t flags = r.ReadUB(5);
      if (flags == 0) break;
      if (flags & 0x01) {
        const int n = static_cast<int>(r.ReadUB(5));
        x = r.ReadSB(n);
        y = r.ReadSB(n);
      }
      if (flags & 0x02) fill0 = r.ReadUB(fill_bits);
      if (flags & 0x04) fill1 = r.ReadUB(fill_bits);
      if (flags & 0x08) line = r.ReadUB(line_bits);
      if (flags & 0x10) ThrowDamaged();  // a morph has one set of styles
      continue;
    }
    MorphRecordEdge e;
    e.from = QPointF(x, y);
    const std::optional<QPointF> ctrl = ReadEdgeRecord(r, x, y);
    e.curve = ctrl.has_value();
    e.ctrl = ctrl.value_or(QPointF((e.from.x() + x) / 2, (e.from.y() + y) / 2));
    e.to = QPointF(x, y);
    e.fill0 = fill0;
    e.fill1 = fill1;
    e.line = line;
    out.push_back(e);
  }
  return out;
}

double Lerp(double a, double b, double t) { return a + (b - a) * t; }

uint8_t LerpByte(uint8_t a, uint8_t b, double t) {
  return static_cast<uint8_t>(std::clamp(std::lround(Lerp(a, b, t)), 0l, 255l));
}

SwfRgba LerpColor(SwfRgba a, SwfRgba b, double t) {
  return SwfRgba{LerpByte(a.r, b.r, t), LerpByte(a.g, b.g, t), LerpByte(a.b, b.b, t), LerpByte(a.a, b.a, t)};
}

SwfMatrix LerpMatrix(const SwfMatrix& a, const SwfMatrix& b, double t) {
  return SwfMatrix{Lerp(a.a, b.a, t), Lerp(a.b, b.b, t),   Lerp(a.c, b.c, t),
                   Lerp(a.d, b.d, t), Lerp(a.tx, b.tx, t), Lerp(a.ty, b.ty, t)};
}

QPointF LerpPoint(const QPointF& a, const QPointF& b, double t) {
  return QPointF(Lerp(a.x(), b.x(), t), Lerp(a.y(), b.y(), t));
}

}  // namespace

SwfMorphShape ParseDefineMorphShape(std::span<const uint8_t> body, uint16_t* id) {
  SwfBitReader r(body);
  *id = r.ReadU16();
  SwfMorphShape m;
  m.start_bounds = r.ReadRect();
  m.end_bounds = r.ReadRect();
  const uint32_t offset = r.ReadU32();
  const size_t end_at = r.position() + offset;
  if (offset > r.remaining()) ThrowDamaged();
  m.fills = ReadMorphFills(r);
  const uint32_t count = ReadStyleCount(r, kMorphStyleVersion);
  r.RequireItems(count, 12);
  m.lines.resize(count);
  for (auto& l : m.lines) {
    l.start_width = r.ReadU16();
    l.end_width = r.ReadU16();
    l.start_color = r.ReadRgba();
    l.end_color = r.ReadRgba();
  }
  const auto start = ReadMorphEdges(r);
  SwfBitReader er(body.subspan(end_at));
  const auto end = ReadMorphEdges(er);
  // Edges pair in order; an end form with fewer edges (a damaged morph that
  // players still show) keeps the start form for the rest.
  m.edges.reserve(start.size());
  for (size_t i = 0; i < start.size(); ++i) {
    const MorphRecordEdge& a = start[i];
    const MorphRecordEdge& b = i < end.size() ? end[i] : a;
    SwfMorphShape::Edge e;
    e.from[0] = a.from;
    e.ctrl[0] = a.ctrl;
    e.to[0] = a.to;
    e.from[1] = b.from;
    e.ctrl[1] = b.ctrl;
    e.to[1] = b.to;
    e.curve = a.curve || b.curve;
    e.fill0 = a.fill0;
    e.fill1 = a.fill1;
    e.line = a.line;
    m.edges.push_back(e);
  }
  return m;
}

SwfShape SwfMorphShape::At(uint16_t ratio) const {
  const double t = ratio / 65535.0;
  SwfShape shape;
  shape.bounds.xmin = static_cast<int32_t>(std::lround(Lerp(start_bounds.xmin, end_bounds.xmin, t)));
  shape.bounds.xmax = static_cast<int32_t>(std::lround(Lerp(start_bounds.xmax, end_bounds.xmax, t)));
  shape.bounds.ymin = static_cast<int32_t>(std::lround(Lerp(start_bounds.ymin, end_bounds.ymin, t)));
  shape.bounds.ymax = static_cast<int32_t>(std::lround(Lerp(start_bounds.ymax, end_bounds.ymax, t)));
  std::vector<SwfFillStyle> f;
  f.reserve(fills.size());
  for (const Fill& mf : fills) {
    SwfFillStyle s = mf.start;
    s.color = LerpColor(mf.start.color, mf.end.color, t);
    s.matrix = LerpMatrix(mf.start.matrix, mf.end.matrix, t);
    for (size_t i = 0; i < s.stops.size() && i < mf.end.stops.size(); ++i) {
      s.stops[i].ratio = LerpByte(mf.start.stops[i].ratio, mf.end.stops[i].ratio, t);
      s.stops[i].color = LerpColor(mf.start.stops[i].color, mf.end.stops[i].color, t);
    }
    f.push_back(std::move(s));
  }
  std::vector<SwfLineStyle> l;
  l.reserve(lines.size());
  for (const Line& ml : lines) {
    SwfLineStyle s;
    s.width = static_cast<uint16_t>(std::lround(Lerp(ml.start_width, ml.end_width, t)));
    s.color = LerpColor(ml.start_color, ml.end_color, t);
    l.push_back(s);
  }
  StyleGroup group;
  group.Reset(std::move(f), std::move(l));
  for (const Edge& me : edges) {
    ShapeEdge e;
    e.from = LerpPoint(me.from[0], me.from[1], t);
    e.to = LerpPoint(me.to[0], me.to[1], t);
    e.curve = me.curve;
    e.ctrl = me.curve ? LerpPoint(me.ctrl[0], me.ctrl[1], t) : e.from;
    group.AddEdge(e, me.fill0, me.fill1, me.line);
  }
  FlushGroup(group, shape);
  return shape;
}

int SwfFont::GlyphOf(uint32_t code) const {
  auto it = by_code_.find(code);
  return it == by_code_.end() ? -1 : it->second;
}

bool SwfFont::HasOutlines() const {
  return std::any_of(glyphs.begin(), glyphs.end(), [](const QPainterPath& g) { return !g.isEmpty(); });
}

int SwfFont::Kerning(uint32_t left, uint32_t right) const {
  if (kerning_.empty()) return 0;
  auto it = kerning_.find((uint64_t{left} << 32) | right);
  return it == kerning_.end() ? 0 : it->second;
}

void SwfFont::AddKerning(uint32_t left, uint32_t right, int adjustment) {
  kerning_[(uint64_t{left} << 32) | right] = adjustment;
}

void SwfFont::IndexCodes() {
  by_code_.clear();
  for (size_t i = 0; i < codes.size() && i < glyphs.size(); ++i) by_code_.emplace(codes[i], static_cast<int>(i));
}

namespace {

// The glyph bounds (not needed here) and the kerning pairs that follow a
// font's advances. Writers that leave them out or cut them short still make
// a font that draws, so only the whole pairs that are there are taken.
void ReadFontKerning(SwfBitReader& r, uint16_t glyph_count, bool wide_codes, SwfFont& font) {
  for (uint16_t i = 0; i < glyph_count; ++i) {
    if (r.AtEnd()) return;
    // A rectangle's size is in its first five bits; one cut short ends
    // what can be read.
    const size_t bits = 5 + 4 * size_t{static_cast<uint8_t>(r.Rest()[0] >> 3)};
    if (r.remaining() < (bits + 7) / 8) return;
    r.ReadRect();
    r.Align();
  }
  if (r.remaining() < 2) return;
  const uint16_t pairs = r.ReadU16();
  const size_t pair_size = wide_codes ? 6 : 4;
  for (uint16_t i = 0; i < pairs && r.remaining() >= pair_size; ++i) {
    const uint32_t left = wide_codes ? r.ReadU16() : r.ReadU8();
    const uint32_t right = wide_codes ? r.ReadU16() : r.ReadU8();
    font.AddKerning(left, right, r.ReadI16());
  }
}

}  // namespace

SwfFont ParseDefineFont2(std::span<const uint8_t> body, uint16_t* id) {
  SwfBitReader r(body);
  *id = r.ReadU16();
  const uint8_t flags = r.ReadU8();
  r.ReadU8();  // language
  const auto name = r.ReadBytes(r.ReadU8());
  const uint16_t count = r.ReadU16();
  const bool wide_offsets = flags & 0x08;
  const bool wide_codes = flags & 0x04;
  SwfFont font;
  font.name.assign(name.begin(), name.end());
  if (const auto nul = font.name.find('\0'); nul != std::string::npos) font.name.resize(nul);
  font.bold = flags & 0x01;
  font.italic = flags & 0x02;
  // A device font without glyphs may end right after its glyph count, as
  // writers leave out the code table offset that points at nothing.
  if (count == 0 && r.AtEnd()) return font;
  const size_t table_start = r.position();
  const size_t entry = wide_offsets ? 4 : 2;
  r.RequireItems(uint64_t{count} + 1, entry);
  std::vector<uint32_t> offsets(count + 1u);
  for (auto& o : offsets) o = wide_offsets ? r.ReadU32() : r.ReadU16();
  font.glyphs.reserve(count);
  for (uint16_t i = 0; i < count; ++i) {
    const uint64_t begin = table_start + uint64_t{offsets[i]};
    const uint64_t end = table_start + uint64_t{offsets[i + 1]};
    if (begin > end || end > body.size()) ThrowDamaged();
    font.glyphs.push_back(ReadGlyph(body.subspan(begin, end - begin)));
  }
  // The code table follows the glyphs; a font cut off before it still draws
  // by glyph index, so only what is there is read.
  const uint64_t codes_at = table_start + uint64_t{offsets[count]};
  if (codes_at > body.size()) ThrowDamaged();
  SwfBitReader c(body.subspan(codes_at));
  if (c.remaining() < size_t{count} * (wide_codes ? 2 : 1)) return font;
  font.codes.reserve(count);
  for (uint16_t i = 0; i < count; ++i) font.codes.push_back(wide_codes ? c.ReadU16() : c.ReadU8());
  font.IndexCodes();
  if ((flags & 0x80) && c.remaining() >= 6 + size_t{count} * 2) {
    font.has_layout = true;
    font.ascent = c.ReadU16();
    font.descent = c.ReadU16();
    font.leading = c.ReadI16();
    font.advances.reserve(count);
    for (uint16_t i = 0; i < count; ++i) font.advances.push_back(c.ReadI16());
    ReadFontKerning(c, count, wide_codes, font);
  }
  return font;
}

void ParseDefineFontInfo(std::span<const uint8_t> body, bool second_form, uint16_t* id, SwfFont* font) {
  SwfBitReader r(body);
  *id = r.ReadU16();
  const auto name = r.ReadBytes(r.ReadU8());
  const uint8_t flags = r.ReadU8();
  if (second_form) r.ReadU8();  // language
  const bool wide_codes = flags & 0x01;
  if (font == nullptr) return;  // a font that was never defined: nothing to describe
  font->name.assign(name.begin(), name.end());
  if (const auto nul = font->name.find('\0'); nul != std::string::npos) font->name.resize(nul);
  font->bold = flags & 0x02;
  font->italic = flags & 0x04;
  font->codes.clear();
  // One code per glyph of the font; a shorter table leaves the rest uncoded.
  while (font->codes.size() < font->glyphs.size() && r.remaining() >= (wide_codes ? 2u : 1u)) {
    font->codes.push_back(wide_codes ? r.ReadU16() : r.ReadU8());
  }
  font->IndexCodes();
}

namespace {

SwfFont ParseDefineFont1(std::span<const uint8_t> body, uint16_t* id) {
  SwfBitReader r(body);
  *id = r.ReadU16();
  const size_t table_start = r.position();
  SwfFont font;
  if (r.AtEnd()) return font;
  const uint16_t first = r.ReadU16();
  const size_t count = first / 2;
  std::vector<uint32_t> offsets{first};
  r.RequireItems(count, 2);
  for (size_t i = 1; i < count; ++i) offsets.push_back(r.ReadU16());
  offsets.push_back(static_cast<uint32_t>(body.size() - table_start));
  for (size_t i = 0; i < count; ++i) {
    const uint64_t begin = table_start + uint64_t{offsets[i]};
    const uint64_t end = table_start + uint64_t{offsets[i + 1]};
    if (begin > end || end > body.size()) ThrowDamaged();
    font.glyphs.push_back(ReadGlyph(body.subspan(begin, end - begin)));
  }
  return font;
}

}  // namespace

SwfText ParseDefineText(std::span<const uint8_t> body, bool rgba, uint16_t* id, std::string* note) {
  SwfBitReader r(body);
  *id = r.ReadU16();
  SwfText text;
  text.bounds = r.ReadRect();
  text.matrix = r.ReadMatrix();
  const int glyph_bits = r.ReadU8();
  const int advance_bits = r.ReadU8();
  if (glyph_bits > 32 || advance_bits > 32) ThrowDamaged();
  // Glyphs that take no bits are all glyph 0 at one place, however many a
  // record claims (127 a byte): one of them draws what they all draw, so
  // only the first at each place is kept.
  const bool bitless = glyph_bits + advance_bits == 0;
  uint64_t claimed = 0, kept = 0;
  SwfTextRun style;
  double x = 0;
  for (;;) {
    const uint8_t flags = r.ReadU8();
    if (flags == 0) break;
    int count;
    if (flags & 0x80) {
      if (flags & 0x08) style.font_id = r.ReadU16();
      if (flags & 0x04) style.color = rgba ? r.ReadRgba() : r.ReadRgb();
      if (flags & 0x01) x = r.ReadI16();
      if (flags & 0x02) style.y = r.ReadI16();
      if (flags & 0x08) style.height = r.ReadU16();
      count = r.ReadU8();
    } else {
      count = flags & 0x7F;
    }
    if (count == 0) continue;
    // Records in the style of the run before continue it: a run costs more
    // than the byte or two a record may take.
    const SwfTextRun* last = text.runs.empty() ? nullptr : &text.runs.back();
    if (last == nullptr || last->font_id != style.font_id || last->color != style.color ||
        last->height != style.height || last->y != style.y) {
      text.runs.push_back(style);
    }
    std::vector<SwfTextGlyph>& glyphs = text.runs.back().glyphs;
    claimed += static_cast<uint64_t>(count);
    if (bitless) {
      if (glyphs.empty() || glyphs.back().x != x) {
        glyphs.push_back(SwfTextGlyph{0, x});
        ++kept;
      }
      continue;
    }
    for (int i = 0; i < count; ++i) {
      SwfTextGlyph g;
      g.index = r.ReadUB(glyph_bits);
      g.x = x;
      x += r.ReadSB(advance_bits);
      glyphs.push_back(g);
    }
    r.Align();
  }
  if (bitless && note != nullptr && claimed > kept) {
    *note = "text " + std::to_string(*id) + ": " + std::to_string(claimed) +
            " glyphs that take no bits draw one glyph in one place; " + std::to_string(kept) + " kept";
  }
  for (SwfTextRun& run : text.runs) run.glyphs.shrink_to_fit();
  text.runs.shrink_to_fit();
  return text;
}

SwfSoundInfo ParseSoundInfo(SwfBitReader& r) {
  SwfSoundInfo info;
  const uint8_t flags = r.ReadU8();
  info.sync_stop = flags & kSoundSyncStop;
  info.no_multiple = flags & kSoundSyncNoMultiple;
  info.has_in = flags & kSoundHasInPoint;
  info.has_out = flags & kSoundHasOutPoint;
  if (info.has_in) info.in_point = r.ReadU32();
  if (info.has_out) info.out_point = r.ReadU32();
  if (flags & kSoundHasLoops) info.loops = r.ReadU16();
  if (flags & kSoundHasEnvelope) {
    const uint8_t points = r.ReadU8();
    r.RequireItems(points, 8);
    for (uint8_t i = 0; i < points; ++i) {
      EnvelopePoint p;
      p.position = r.ReadU32();
      p.left = r.ReadU16();
      p.right = r.ReadU16();
      info.envelope.push_back(p);
    }
  }
  return info;
}

namespace {

void ReadButtonRecords(SwfBitReader& r, bool with_cxform, int version, SwfButton& button) {
  for (;;) {
    const uint8_t flags = r.ReadU8();
    if (flags == 0) break;
    SwfButtonRecord rec;
    rec.states = flags & (kStateUp | kStateOver | kStateDown | kStateHit);
    rec.char_id = r.ReadU16();
    rec.depth = r.ReadU16();
    rec.matrix = r.ReadMatrix();
    if (with_cxform) rec.cxform = r.ReadCxform(true);
    // The filter-list and blend-mode bits mean something only from the
    // version that brought them; players before it never looked at them.
    if (version >= kFirstVersionWithButtonFilters) {
      if (flags & 0x10) ThrowDamaged();  // filter lists are not drawn here
      if (flags & 0x20) r.ReadU8();      // blend mode
    }
    button.records.push_back(rec);
  }
}

}  // namespace

SwfButton ParseDefineButton1(std::span<const uint8_t> body, uint16_t* id, int version) {
  SwfBitReader r(body);
  *id = r.ReadU16();
  SwfButton button;
  ReadButtonRecords(r, false, version, button);
  SwfButtonAction a;
  a.conditions = kCondOverDownToOverUp;
  a.actions = r.Rest();
  button.actions.push_back(a);
  return button;
}

SwfButton ParseDefineButton2(std::span<const uint8_t> body, uint16_t* id, int version) {
  SwfBitReader r(body);
  *id = r.ReadU16();
  SwfButton button;
  button.track_as_menu = r.ReadU8() & 1;
  const size_t offset_at = r.position();
  const uint16_t action_offset = r.ReadU16();
  ReadButtonRecords(r, true, version, button);
  if (action_offset == 0) return button;
  size_t at = offset_at + action_offset;
  if (at > body.size()) ThrowDamaged();
  for (;;) {
    SwfBitReader c(body.subspan(at));
    const uint16_t size = c.ReadU16();
    const uint8_t b1 = c.ReadU8();
    const uint8_t b2 = c.ReadU8();
    SwfButtonAction a;
    a.conditions = static_cast<uint16_t>(b1 | ((b2 & 1) << 8));
    a.key = b2 >> 1;
    if (size == 0) {
      a.actions = c.Rest();
      button.actions.push_back(a);
      break;
    }
    if (size < 4 || size > body.size() - at) ThrowDamaged();
    a.actions = body.subspan(at + 4, size - 4);
    button.actions.push_back(a);
    at += size;
  }
  return button;
}

SwfPlace ParsePlaceObject2(std::span<const uint8_t> body, int version) {
  SwfBitReader r(body);
  const uint8_t flags = r.ReadU8();
  SwfPlace p;
  p.depth = r.ReadU16();
  p.move = flags & kPlaceMove;
  if (flags & kPlaceHasCharacter) p.char_id = r.ReadU16();
  if (flags & kPlaceHasMatrix) p.matrix = r.ReadMatrix();
  if (flags & kPlaceHasCxform) p.cxform = r.ReadCxform(true);
  if (flags & kPlaceHasRatio) p.ratio = r.ReadU16();
  if (flags & kPlaceHasName) p.name = r.ReadString();
  if (flags & kPlaceHasClipDepth) p.clip_depth = r.ReadU16();
  if (flags & kPlaceHasClipActions) {
    const bool wide = version >= 6;
    auto read_flags = [&] { return wide ? r.ReadU32() : uint32_t{r.ReadU16()}; };
    r.ReadU16();   // reserved
    read_flags();  // every event of the records, repeated
    for (;;) {
      // Some writers end the list with the tag instead of a zero word.
      if (r.remaining() < (wide ? 4u : 2u)) break;
      SwfClipAction a;
      a.events = read_flags();
      if (a.events == 0) break;
      uint32_t size = r.ReadU32();
      if (wide && (a.events & kClipEventKeyPress)) {
        if (size == 0) ThrowDamaged();
        a.key = r.ReadU8();
        --size;
      }
      a.actions = r.ReadBytes(size);
      p.clip_actions.push_back(a);
    }
  }
  return p;
}

std::optional<int> SwfTimeline::FindLabel(std::string_view label) const {
  for (size_t i = 0; i < frames.size(); ++i) {
    if (!frames[i].label.empty() && EqualsIgnoreAsciiCase(frames[i].label, label)) return static_cast<int>(i);
  }
  return std::nullopt;
}

// ----- the movie ---------------------------------------------------------

void SwfMovie::Note(const SwfTag& tag, const std::string& what) {
  constexpr size_t kMaxNotes = 16;  // the first few tell what happened
  if (notes_.size() >= kMaxNotes) return;
  notes_.push_back(std::string(SwfTagName(tag.code)) + " at byte " + std::to_string(tag.offset) + ": " + what);
}

bool SwfMovie::ChargeDecoded(size_t bytes) const {
  if (bytes > limits_.max_decoded_bytes - std::min(decoded_bytes_, limits_.max_decoded_bytes)) return false;
  decoded_bytes_ += bytes;
  return true;
}

const SwfCharacter* SwfMovie::FindCharacter(uint16_t id) const {
  auto it = characters_.find(id);
  return it == characters_.end() ? nullptr : &it->second;
}
const SwfBitmap* SwfMovie::FindBitmap(uint16_t id) const {
  auto it = bitmaps_.find(id);
  return it == bitmaps_.end() ? nullptr : &it->second;
}
const SwfFont* SwfMovie::FindFont(uint16_t id) const {
  auto it = fonts_.find(id);
  return it == fonts_.end() ? nullptr : &it->second;
}
const SwfSound* SwfMovie::FindSound(uint16_t id) const {
  auto it = sounds_.find(id);
  return it == sounds_.end() ? nullptr : &it->second;
}
const SwfButton* SwfMovie::FindButton(uint16_t id) const {
  const SwfCharacter* c = FindCharacter(id);
  return c ? std::get_if<SwfButton>(c) : nullptr;
}

namespace {

std::string AsciiLower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

}  // namespace

std::optional<uint16_t> SwfMovie::FindExport(std::string_view name) const {
  auto it = exports_.find(AsciiLower(name));
  if (it == exports_.end()) return std::nullopt;
  return it->second;
}

std::shared_ptr<SwfMovie> SwfMovie::Load(std::span<const uint8_t> bytes, const SwfLimits& limits) {
  auto movie = std::shared_ptr<SwfMovie>(new SwfMovie());
  movie->limits_ = limits;
  movie->file_ = ReadSwfFile(bytes, limits);
  movie->ParseTags(movie->file_.tags, movie->root_, false);
  // Everything played is parsed now; the tag list would cost more than the
  // file for a movie of many small tags.
  movie->file_.tags = {};
  return movie;
}

namespace {

// How many commands the frame whose tags start at `first` gives: room for
// them is made at once, as one frame may place a hundred thousand objects.
size_t FrameCommandCount(const std::vector<SwfTag>& tags, size_t first) {
  size_t count = 0;
  for (size_t i = first; i < tags.size() && tags[i].code != kTagShowFrame; ++i) {
    switch (tags[i].code) {
      case kTagPlaceObject:
      case kTagPlaceObject2:
      case kTagRemoveObject:
      case kTagRemoveObject2:
      case kTagStartSound: ++count; break;
      default: break;
    }
  }
  return count;
}

}  // namespace

void SwfMovie::ParseTags(const std::vector<SwfTag>& tags, SwfTimeline& timeline, bool in_sprite) {
  SwfFrame frame;
  frame.commands.reserve(FrameCommandCount(tags, 0));
  bool pending = false;
  for (size_t i = 0; i < tags.size(); ++i) {
    const SwfTag& tag = tags[i];
    // Damage is located at the tag it was met in; a sprite's inner tags
    // have located it already.
    try {
      switch (tag.code) {
        case kTagShowFrame:
          timeline.frames.push_back(std::move(frame));
          frame = {};
          frame.commands.reserve(FrameCommandCount(tags, i + 1));
          pending = false;
          break;
        case kTagPlaceObject: {
          SwfBitReader r(tag.body);
          SwfFrameCommand c;
          c.place.char_id = r.ReadU16();
          c.place.depth = r.ReadU16();
          c.place.matrix = r.ReadMatrix();
          if (!r.AtEnd()) c.place.cxform = r.ReadCxform(false);
          frame.commands.push_back(c);
          pending = true;
          break;
        }
        case kTagPlaceObject2: {
          SwfFrameCommand c;
          c.place = ParsePlaceObject2(tag.body, file_.header.version);
          frame.commands.push_back(std::move(c));
          pending = true;
          break;
        }
        case kTagRemoveObject:
        case kTagRemoveObject2: {
          SwfBitReader r(tag.body);
          if (tag.code == kTagRemoveObject) r.ReadU16();
          SwfFrameCommand c;
          c.kind = SwfFrameCommand::Kind::kRemove;
          c.place.depth = r.ReadU16();
          frame.commands.push_back(c);
          pending = true;
          break;
        }
        case kTagDoAction:
          frame.actions.push_back(tag.body);
          frame.action_places.push_back(frame.commands.size());
          pending = true;
          break;
        case kTagStartSound: {
          SwfBitReader r(tag.body);
          SwfFrameCommand c;
          c.kind = SwfFrameCommand::Kind::kStartSound;
          c.sound_id = r.ReadU16();
          c.sound_info = ParseSoundInfo(r);
          frame.commands.push_back(c);
          pending = true;
          break;
        }
        case kTagFrameLabel:
          frame.label = ReadFrameLabel(tag.body);
          pending = true;
          break;
        case kTagSoundStreamHead:
        case kTagSoundStreamHead2: {
          SwfBitReader r(tag.body);
          r.ReadU8();  // the rate the author asked playback to use
          SwfSoundStream stream;
          stream.format = static_cast<uint8_t>(r.ReadUB(4));
          stream.rate_index = static_cast<uint8_t>(r.ReadUB(2));
          stream.sixteen_bit = r.ReadUB(1);
          stream.stereo = r.ReadUB(1);
          stream.samples_per_frame = r.ReadU16();
          // The MP3 latency word that may follow is not needed: the blocks
          // carry their own seek words.
          timeline.stream = std::move(stream);
          break;
        }
        case kTagSoundStreamBlock:
          frame.stream_blocks.push_back(tag.body);
          pending = true;
          break;
        case kTagSetBackgroundColor:
          // The first colour the movie gives is its background; later ones
          // change nothing.
          if (!in_sprite && !has_background_) {
            SwfBitReader r(tag.body);
            background_ = r.ReadRgb();
            has_background_ = true;
          }
          break;
        case kTagProtect:
          if (!in_sprite) protected_ = true;
          break;
        default:
          // Definitions inside a sprite are not allowed; they are skipped.
          if (!in_sprite) ParseDefinition(tag);
          break;
      }
    } catch (DamagedError& e) {
      e.Locate(SwfTagName(tag.code), tag.offset);
      throw;
    }
  }
  if (pending || timeline.frames.empty()) timeline.frames.push_back(std::move(frame));
}

void SwfMovie::ParseDefinition(const SwfTag& tag) {
  uint16_t id = 0;
  switch (tag.code) {
    case kTagDefineShape:
    case kTagDefineShape2:
    case kTagDefineShape3: {
      const int version = tag.code == kTagDefineShape ? 1 : tag.code == kTagDefineShape2 ? 2 : 3;
      SwfShape shape = ParseDefineShape(tag.body, version, &id);
      characters_.insert_or_assign(id, std::move(shape));
      break;
    }
    case kTagDefineText:
    case kTagDefineText2: {
      std::string note;
      SwfText text = ParseDefineText(tag.body, tag.code == kTagDefineText2, &id, &note);
      if (!note.empty()) Note(tag, note);
      characters_.insert_or_assign(id, std::move(text));
      break;
    }
    case kTagDefineFont: {
      SwfFont font = ParseDefineFont1(tag.body, &id);
      fonts_.insert_or_assign(id, std::move(font));
      break;
    }
    case kTagDefineFont2: {
      SwfFont font = ParseDefineFont2(tag.body, &id);
      fonts_.insert_or_assign(id, std::move(font));
      break;
    }
    case kTagDefineFontInfo:
    case kTagDefineFontInfo2: {
      SwfBitReader r(tag.body);
      auto it = fonts_.find(r.ReadU16());
      ParseDefineFontInfo(tag.body, tag.code == kTagDefineFontInfo2, &id, it == fonts_.end() ? nullptr : &it->second);
      break;
    }
    case kTagDefineMorphShape: {
      SwfMorphShape morph = ParseDefineMorphShape(tag.body, &id);
      characters_.insert_or_assign(id, std::move(morph));
      break;
    }
    case kTagDefineEditText: {
      SwfEditText text = ParseDefineEditText(tag.body, &id);
      characters_.insert_or_assign(id, std::move(text));
      break;
    }
    case kTagDefineButton: {
      SwfButton b = ParseDefineButton1(tag.body, &id, file_.header.version);
      characters_.insert_or_assign(id, std::move(b));
      break;
    }
    case kTagDefineButton2: {
      SwfButton b = ParseDefineButton2(tag.body, &id, file_.header.version);
      characters_.insert_or_assign(id, std::move(b));
      break;
    }
    case kTagDefineButtonCxform: {
      // The colour transform of every record of a DefineButton (1).
      SwfBitReader r(tag.body);
      id = r.ReadU16();
      const SwfCxform cx = r.ReadCxform(false);
      auto it = characters_.find(id);
      if (SwfButton* b = it == characters_.end() ? nullptr : std::get_if<SwfButton>(&it->second)) {
        for (SwfButtonRecord& rec : b->records) rec.cxform = cx;
      }
      break;
    }
    case kTagDefineButtonSound: {
      SwfBitReader r(tag.body);
      id = r.ReadU16();
      auto it = characters_.find(id);
      SwfButton* b = it == characters_.end() ? nullptr : std::get_if<SwfButton>(&it->second);
      for (int i = 0; i < 4; ++i) {
        const uint16_t sound = r.ReadU16();
        SwfSoundInfo info;
        if (sound != 0) info = ParseSoundInfo(r);
        if (b != nullptr) b->sounds[i] = {sound, info};
      }
      break;
    }
    case kTagDefineSprite: {
      SwfBitReader r(tag.body);
      id = r.ReadU16();
      r.ReadU16();  // declared frame count; the ShowFrame tags decide
      SwfSprite sprite;
      const std::span<const uint8_t> inner = r.Rest();
      ParseTags(ReadSwfTags(inner, static_cast<size_t>(inner.data() - file_.data.data())), sprite.timeline, true);
      characters_.insert_or_assign(id, std::move(sprite));
      break;
    }
    case kTagDefineSound: {
      SwfBitReader r(tag.body);
      id = r.ReadU16();
      SwfSound s;
      s.format = static_cast<uint8_t>(r.ReadUB(4));
      s.rate_index = static_cast<uint8_t>(r.ReadUB(2));
      s.sixteen_bit = r.ReadUB(1);
      s.stereo = r.ReadUB(1);
      s.sample_count = r.ReadU32();
      if (s.format == 2) r.ReadI16();  // seek samples
      s.data = r.Rest();
      sounds_.insert_or_assign(id, s);
      break;
    }
    case kTagExportAssets: {
      SwfBitReader r(tag.body);
      const uint16_t count = r.ReadU16();
      r.RequireItems(count, 3);
      for (uint16_t i = 0; i < count; ++i) {
        const uint16_t char_id = r.ReadU16();
        exports_.insert_or_assign(AsciiLower(r.ReadString()), char_id);
      }
      break;
    }
    case kTagJpegTables:
      jpeg_tables_ = tag.body;
      break;
    case kTagDefineBits:
    case kTagDefineBitsJpeg2:
    case kTagDefineBitsJpeg3: {
      SwfBitReader r(tag.body);
      id = r.ReadU16();
      uint32_t jpeg_size = static_cast<uint32_t>(r.remaining());
      if (tag.code == kTagDefineBitsJpeg3) jpeg_size = r.ReadU32();
      const auto jpeg = r.ReadBytes(jpeg_size);
      std::vector<uint8_t> data;
      if (tag.code == kTagDefineBits) data.assign(jpeg_tables_.begin(), jpeg_tables_.end());
      data.insert(data.end(), jpeg.begin(), jpeg.end());
      SwfBitmap bmp;
      bmp.image = DecodeSwfJpeg(data, limits_.max_bitmap_pixels, limits_.max_bitmap_side);
      if (!ChargeDecoded(bmp.image.sizeInBytes())) ThrowDamaged();
      if (tag.code == kTagDefineBitsJpeg3 && !r.AtEnd()) {
        // Colours are stored premultiplied already. The alpha is inflated
        // a line at a time.
        SwfInflater inflater(r.Rest());
        std::vector<uint8_t> line_alpha(static_cast<size_t>(bmp.image.width()));
        for (int y = 0; y < bmp.image.height(); ++y) {
          inflater.Read(line_alpha);
          auto* line = reinterpret_cast<QRgb*>(bmp.image.scanLine(y));
          const uint8_t* a = line_alpha.data();
          for (int x = 0; x < bmp.image.width(); ++x) {
            const int av = a[x];
            line[x] = qRgba(std::min(qRed(line[x]), av), std::min(qGreen(line[x]), av),
                            std::min(qBlue(line[x]), av), av);
          }
        }
        inflater.Finish();
      }
      bitmaps_.insert_or_assign(id, std::move(bmp));
      break;
    }
    case kTagDefineBitsLossless:
    case kTagDefineBitsLossless2: {
      const bool alpha = tag.code == kTagDefineBitsLossless2;
      SwfBitReader r(tag.body);
      id = r.ReadU16();
      const uint8_t format = r.ReadU8();
      const int w = r.ReadU16();
      const int h = r.ReadU16();
      // A picture of no size, or too big to hold, is left undefined: fills
      // using it draw nothing and the rest of the movie plays.
      if (w == 0 || h == 0 || w > limits_.max_bitmap_side || h > limits_.max_bitmap_side ||
          size_t(w) * h > limits_.max_bitmap_pixels) {
        break;
      }
      const size_t pixel_bytes = size_t(w) * h * 4;
      if (!ChargeDecoded(pixel_bytes)) ThrowDamaged();
      QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
      if (image.isNull()) ThrowDamaged();
      // Inflated straight into the picture's own pixels and turned into
      // colours where they lie: a large picture is touched once, with no
      // copy of it beside.
      uint8_t* const bits = image.bits();
      const size_t bytes_per_line = static_cast<size_t>(image.bytesPerLine());
      // Fresh memory, faulted in as it is first written: a large picture in
      // large pages takes far fewer faults.
      AdviseLargeBlock(bits, static_cast<size_t>(image.sizeInBytes()));
      if (format == 3) {
        const int colors = r.ReadU8() + 1;
        const size_t entry = alpha ? 4 : 3;
        const size_t stride = (size_t(w) + 3) & ~size_t{3};
        SwfInflater inflater(r.Rest());
        std::array<uint8_t, 256 * 4> entries{};
        inflater.Read(std::span(entries).first(colors * entry));
        std::array<QRgb, 256> table{};
        for (int i = 0; i < colors; ++i) {
          const uint8_t* c = entries.data() + i * entry;
          const int a = alpha ? c[3] : 255;
          table[i] = qRgba(std::min<int>(c[0], a), std::min<int>(c[1], a), std::min<int>(c[2], a), a);
        }
        // The indices go to the end of the pixels (they take at most a
        // quarter of a line more than a quarter of them), a line taken out
        // before its colours are written: line y's colours end at or before
        // where line y + 1's indices start.
        const size_t all = bytes_per_line * size_t(h);
        const size_t at = all - stride * size_t(h);
        inflater.Read(std::span(bits + at, stride * size_t(h)));
        inflater.Finish();
        std::vector<uint8_t> line_indices(static_cast<size_t>(w));
        for (int y = 0; y < h; ++y) {
          std::memcpy(line_indices.data(), bits + at + size_t(y) * stride, size_t(w));
          auto* line = reinterpret_cast<QRgb*>(bits + size_t(y) * bytes_per_line);
          for (int x = 0; x < w; ++x) line[x] = table[line_indices[size_t(x)]];
        }
      } else if (format == 5) {
        SwfInflater inflater(r.Rest());
        inflater.Read(std::span(bits, bytes_per_line * size_t(h)));  // lines of exactly w pixels
        inflater.Finish();
        for (int y = 0; y < h; ++y) {
          uint8_t* p = bits + size_t(y) * bytes_per_line;
          auto* line = reinterpret_cast<QRgb*>(p);
          for (int x = 0; x < w; ++x, p += 4) {
            const int a = alpha ? p[0] : 255;
            line[x] = qRgba(std::min<int>(p[1], a), std::min<int>(p[2], a), std::min<int>(p[3], a), a);
          }
        }
      } else {
        break;  // 15-bit pictures: left undefined, so fills using them draw nothing
      }
      bitmaps_.insert_or_assign(id, SwfBitmap{std::move(image)});
      break;
    }
    default:
      break;  // unknown or unplayed tags are skipped by their length
  }
}

}  // namespace morva::swfplay
