#include "swfplay/swf_movie.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <bit>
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
// (x, y), and moves (x, y) to its end; a curve gives its control point in
// (cx, cy) and returns true. Positions are whole twips, and a shape's
// records cannot hold enough edges to take them past what a double holds
// exactly.
bool ReadEdgeRecord(SwfBitReader& r, int64_t& x, int64_t& y, int64_t& cx, int64_t& cy) {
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
    return false;
  }
  cx = x + r.ReadSB(n);
  cy = y + r.ReadSB(n);
  x = cx + r.ReadSB(n);
  y = cy + r.ReadSB(n);
  return true;
}

QPointF Twips(int64_t x, int64_t y) { return QPointF(static_cast<double>(x), static_cast<double>(y)); }

// Edges are numbers: an edge's start point index shifted left once, with
// the low bit set for a curve (its control point and its end follow its
// start in the points). Filed under a fill, the number is shifted once more
// and its new low bit says whether the fill takes it from its end to its
// start; laid in a chain, once more again, the new low bit marking where an
// outline begins. Points stay below this bound so that all of it fits.
constexpr uint32_t kMaxShapePoints = (1u << 28) - 4;
constexpr uint32_t kNoEdge = UINT32_MAX;

// An allocator whose vectors grow without filling what they add: for
// working room every item of which is written before it is read.
template <class T>
struct Unfilled : std::allocator<T> {
  template <class U>
  struct rebind {
    using other = Unfilled<U>;
  };
  Unfilled() = default;
  template <class U>
  Unfilled(const Unfilled<U>&) noexcept {}
  template <class U, class... Args>
  void construct(U* p, Args&&... args) {
    if constexpr (sizeof...(Args) == 0) {
      ::new (static_cast<void*>(p)) U;
    } else {
      ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
  }
};
template <class T>
using UnfilledVector = std::vector<T, Unfilled<T>>;

// The edges of a fill at each place, newest first, as lists through the
// edges themselves: a chain takes the newest unused edge at its point, as it
// always has. Edges once used stay used, so those at the front of a list
// are passed over for good.
struct EdgeLists {
  std::vector<uint32_t> head;     // by place
  UnfilledVector<uint32_t> next;  // by edge

  template <class PlaceOf>
  void Make(uint32_t edges, const std::vector<uint8_t>& used, PlaceOf&& place_of) {
    next.resize(edges);  // each edge's written before it is read
    for (uint32_t e = 0; e < edges; ++e) {
      if (used[e]) continue;
      uint32_t& first = head[place_of(e)];
      next[e] = first;
      first = e;
    }
  }
  uint32_t Newest(uint32_t at, const std::vector<uint8_t>& used) {
    uint32_t& first = head[at];
    while (first != kNoEdge && used[first]) first = next[first];
    return first;
  }
};

// Working room of FlushGroup, kept from group to group.
struct GroupScratch {
  std::vector<uint32_t> bucket_at;  // where each style's edges begin in `filed`: fills, then lines
  UnfilledVector<uint32_t> filed;
  std::vector<uint32_t> write_at;
  UnfilledVector<uint64_t> places, spare;  // sorting: place and point, packed
  struct WidePlace {
    uint64_t key;
    uint32_t point;
  };
  std::vector<WidePlace> wide_places;  // where they do not fit in 64 bits
  UnfilledVector<uint32_t> place;      // by point index, for points edges start or end at
  std::vector<uint8_t> used;
  EdgeLists by_start, by_end;
  std::vector<uint32_t> plan;  // the fills' edges in the order their outlines take them
};

// The edges of one style group as read: the points the pen passes are kept
// once, in order, a curve's control point between its ends. Edges that
// share their styles follow a mark that names them: the mark bit, then
// fill 1 and fill 0 in ten bits each and the line in ten; or where they do
// not fit, the long-mark bit and the line, and a second word of fill 1 and
// fill 0 in sixteen bits each. Styles the
// group does not have read as none, as does one fill on both sides of an
// edge (it bounds nothing of it); edges of no style at all are not kept.
struct StyleGroup {
  static constexpr uint32_t kMark = 1u << 31;  // above every edge's number
  static constexpr uint32_t kLongMark = 1u << 30;
  std::vector<SwfFillStyle> fills;
  std::vector<SwfLineStyle> lines;
  SwfOutlinePoints points;
  std::vector<uint32_t> edges;  // edges and the marks before their runs
  bool pen_down = false;        // whether the last point is where the next edge starts
  // Whether points lie on whole twips: shapes' and glyphs' do, a morph's
  // forms between its ends need not.
  bool whole = true;
  GroupScratch scratch;

  // The room of the group before is kept: a shape that brings new styles
  // every few edges would otherwise allocate it afresh each time.
  void Reset(std::vector<SwfFillStyle> f, std::vector<SwfLineStyle> l) {
    fills = std::move(f);
    lines = std::move(l);
    points.clear();
    edges.clear();
    marked_ = next_ = Styles{};
    pen_down = false;
    whole = true;
  }

  // The styles of the edges that follow. A change that no edge follows
  // leaves nothing behind.
  void SetStyles(uint32_t fill0, uint32_t fill1, uint32_t line) {
    const auto fill_count = static_cast<uint32_t>(fills.size()) + 1;  // style 0 is none
    const auto line_count = static_cast<uint32_t>(lines.size()) + 1;
    Styles s;
    if (fill0 != fill1) {
      if (fill1 < fill_count) s.fill1 = fill1;
      if (fill0 < fill_count) s.fill0 = fill0;
    }
    if (line < line_count) s.line = line;
    next_ = s;
  }

  void Lift() { pen_down = false; }

  // An edge of whole twips, as a shape's records give it.
  void AddEdge(int64_t from_x, int64_t from_y, const int64_t* ctrl, int64_t to_x, int64_t to_y) {
    AddEdgeWith(ctrl != nullptr, [&](int which) {
      if (which == 0) points.PushTwips(from_x, from_y);
      if (which == 1) points.PushTwips(ctrl[0], ctrl[1]);
      if (which == 2) points.PushTwips(to_x, to_y);
    });
  }
  // An edge of any points (a morph's form between its ends).
  void AddEdge(const QPointF& from, const QPointF* ctrl, const QPointF& to) {
    AddEdgeWith(ctrl != nullptr, [&](int which) { points.push_back(which == 0 ? from : which == 1 ? *ctrl : to); });
  }

  // Calls `f(fill1, fill0, line, first, end)` for each run of kept edges
  // that share their styles, in the order read.
  template <class F>
  void ForEachRun(F&& f) const {
    const uint32_t* at = edges.data();
    const uint32_t* const end = at + edges.size();
    while (at != end) {
      const uint32_t mark = *at++;
      uint32_t fill1 = mark >> 20 & 0x3FF, fill0 = mark >> 10 & 0x3FF, line = mark & 0x3FF;
      if (mark & kLongMark) {
        line = mark & 0xFFFF;
        fill1 = *at >> 16;
        fill0 = *at++ & 0xFFFF;
      }
      const uint32_t* run_end = at;
      while (run_end != end && (*run_end & kMark) == 0) ++run_end;
      f(fill1, fill0, line, at, run_end);
      at = run_end;
    }
  }

 private:
  struct Styles {
    uint32_t fill1 = 0, fill0 = 0, line = 0;
    bool operator==(const Styles&) const = default;
    bool none() const { return fill1 == 0 && fill0 == 0 && line == 0; }
  };

  // Keeps an edge whose points `push` gives: 0 its start, 1 its control,
  // 2 its end. The start is kept only where the pen was lifted.
  template <class Push>
  void AddEdgeWith(bool curve, Push&& push) {
    if (next_.none()) {
      // Drawn by nothing: the pen moves on, and the next edge kept starts
      // where this one ends.
      pen_down = false;
      return;
    }
    if (points.size() >= kMaxShapePoints) ThrowDamaged();
    if (!pen_down) {
      push(0);
      pen_down = true;
    }
    const auto start = static_cast<uint32_t>(points.size() - 1);
    if (curve) push(1);
    push(2);
    if (edges.empty() || !(next_ == marked_)) {
      if (next_.fill1 < 1024 && next_.fill0 < 1024 && next_.line < 1024) {
        edges.push_back(kMark | next_.fill1 << 20 | next_.fill0 << 10 | next_.line);
      } else {
        edges.push_back(kMark | kLongMark | next_.line);
        edges.push_back(next_.fill1 << 16 | next_.fill0);
      }
      marked_ = next_;
    }
    edges.push_back(start << 1 | (curve ? 1u : 0u));
  }

  Styles marked_, next_;  // the styles of the last mark, and of the next edge
};

// A style group's room, kept from shape to shape on each thread: memory
// given back and taken again costs the system more than the work done in
// it. Room past a few megabytes (a shape of a hundred thousand edges) is
// given back after the shape.
class GroupRoom {
 public:
  GroupRoom() {
    if (!room_.in_use) {
      room_.in_use = true;
      group_ = &room_.group;
    } else {
      // Read inside another shape's reading: a room of its own.
      own_ = std::make_unique<StyleGroup>();
      group_ = own_.get();
    }
  }
  ~GroupRoom() {
    peak_ = std::max(peak_, HeldBytes(*group_));
    if (own_) return;
    constexpr size_t kKeptBytes = 8u << 20;
    if (HeldBytes(room_.group) > kKeptBytes) room_.group = StyleGroup{};
    room_.group.fills.clear();
    room_.group.lines.clear();
    room_.in_use = false;
  }
  GroupRoom(const GroupRoom&) = delete;
  GroupRoom& operator=(const GroupRoom&) = delete;

  StyleGroup& operator*() const { return *group_; }
  StyleGroup* operator->() const { return group_; }

 private:
  template <class V>
  static size_t Held(const V& v) {
    return v.capacity() * sizeof(typename V::value_type);
  }
  static size_t HeldBytes(const StyleGroup& g) {
    const GroupScratch& s = g.scratch;
    return g.points.HeldBytes() + Held(g.edges) + Held(s.bucket_at) + Held(s.filed) + Held(s.write_at) +
           Held(s.places) + Held(s.spare) + Held(s.wide_places) + Held(s.place) + Held(s.used) + Held(s.by_start.head) +
           Held(s.by_start.next) + Held(s.by_end.head) + Held(s.by_end.next) + Held(s.plan);
  }
  struct Room {
    StyleGroup group;
    bool in_use = false;
  };
  static thread_local Room room_;
  static thread_local size_t peak_;
  friend size_t morva::swfplay::TakeShapeRoomPeak();
  StyleGroup* group_ = nullptr;
  std::unique_ptr<StyleGroup> own_;
};

thread_local GroupRoom::Room GroupRoom::room_;
thread_local size_t GroupRoom::peak_ = 0;

}  // namespace

size_t TakeShapeRoomPeak() { return std::exchange(GroupRoom::peak_, 0); }

namespace {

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

// ----- joining edges into outlines ----------------------------------------

// Edges meet where their ends fall on the same whole twips (a morph's
// points between its forms are rounded), 32 bits a coordinate. Every point
// an edge starts or ends at gets the number of its place, points at one
// place sharing it: the places are sorted once, by their bits from the
// lowest corner up, a byte at a time.
void NumberPlaces(const StyleGroup& g, GroupScratch& s) {
  int32_t x_min = INT32_MAX, x_max = INT32_MIN, y_min = INT32_MAX, y_max = INT32_MIN;
  const auto twips = [&g](double v) {
    return static_cast<int32_t>(g.whole ? static_cast<int64_t>(v) : std::lround(v));
  };
  // The points edges start or end at, each once.
  const auto for_each_end = [&g](auto&& f) {
    uint32_t last_end = kNoEdge;
    for (size_t i = 0; i < g.edges.size(); ++i) {
      const uint32_t edge = g.edges[i];
      if (edge & StyleGroup::kMark) {
        if (edge & StyleGroup::kLongMark) ++i;  // and the mark's second word
        continue;
      }
      const uint32_t start = edge >> 1, end = start + 1 + (edge & 1);
      if (start != last_end) f(start);
      f(end);
      last_end = end;
    }
  };
  size_t count = 0;
  for_each_end([&](uint32_t point) {
    const int32_t x = twips(g.points[point].x()), y = twips(g.points[point].y());
    x_min = std::min(x_min, x);
    x_max = std::max(x_max, x);
    y_min = std::min(y_min, y);
    y_max = std::max(y_max, y);
    ++count;
  });
  // Distances from the least corner, taken in 64 bits: they fit 32.
  const auto span = [](int32_t hi, int32_t lo) { return static_cast<uint32_t>(int64_t{hi} - lo); };
  const int y_bits = std::bit_width(span(y_max, y_min));
  const int key_bits = std::bit_width(span(x_max, x_min)) + y_bits;
  const auto key = [&](uint32_t point) {
    const uint32_t x = span(twips(g.points[point].x()), x_min);
    const uint32_t y = span(twips(g.points[point].y()), y_min);
    return (uint64_t{x} << y_bits) | y;
  };
  const int point_bits = std::bit_width(g.points.size());
  s.place.resize(g.points.size());
  uint32_t number = 0;
  if (key_bits + point_bits <= 64) {
    auto& places = s.places;
    places.clear();
    places.reserve(count);
    for_each_end([&](uint32_t point) { places.push_back(key(point) << point_bits | point); });
    s.spare.resize(places.size());
    // A byte a pass; a large group 11 bits, which sorts most shapes' places
    // in one pass fewer.
    const int digit_bits = places.size() >= 4096 ? 11 : 8;
    const size_t digits = size_t{1} << digit_bits;
    const uint64_t digit_mask = digits - 1;
    std::array<uint32_t, 2049> counts;
    const auto at = std::span(counts).first(digits + 1);
    for (int shift = point_bits; shift < point_bits + key_bits; shift += digit_bits) {
      std::fill(at.begin(), at.end(), 0);
      for (const uint64_t p : places) ++at[((p >> shift) & digit_mask) + 1];
      if (std::find(at.begin() + 1, at.end(), places.size()) != at.end()) continue;  // one digit for all
      for (size_t i = 1; i < at.size(); ++i) at[i] += at[i - 1];
      for (const uint64_t p : places) s.spare[at[(p >> shift) & digit_mask]++] = p;
      places.swap(s.spare);
    }
    const uint64_t point_mask = (uint64_t{1} << point_bits) - 1;
    for (size_t i = 0; i < places.size(); ++i) {
      if (i > 0 && (places[i] >> point_bits) != (places[i - 1] >> point_bits)) ++number;
      s.place[places[i] & point_mask] = number;
    }
  } else {
    auto& places = s.wide_places;
    places.clear();
    places.reserve(count);
    for_each_end([&](uint32_t point) { places.push_back({key(point), point}); });
    std::sort(places.begin(), places.end(), [](const auto& a, const auto& b) { return a.key < b.key; });
    for (size_t i = 0; i < places.size(); ++i) {
      if (i > 0 && places[i].key != places[i - 1].key) ++number;
      s.place[places[i].point] = number;
    }
  }
  s.by_start.head.assign(number + 1, kNoEdge);
  s.by_end.head.clear();  // made when an outline first goes backwards
}

// Joins the edges of one fill style into closed contours. A fill covers
// what its edges enclose by parity, whichever side of them the shape names
// (tools that mirror or reorder outlines leave some edges turned round), so
// an edge is followed from either end: first the way the fill sides give
// (fill-0 edges were reversed), then backwards where only that continues
// the outline. Even-odd filling of the contours gives holes where a shape
// leaves them. The edges go to `plan` in the order the contours take them,
// each marked as going backwards and as beginning a contour; gives the
// number of contours.
size_t ChainEdges(std::span<const uint32_t> filed, GroupScratch& s) {
  const auto n = static_cast<uint32_t>(filed.size());
  // The places an edge starts and ends at, the way its fill takes it.
  const auto start_of = [&](uint32_t e) {
    const uint32_t first = filed[e] >> 2;
    return s.place[filed[e] & 1 ? first + 1 + ((filed[e] >> 1) & 1) : first];
  };
  const auto end_of = [&](uint32_t e) {
    const uint32_t first = filed[e] >> 2;
    return s.place[filed[e] & 1 ? first : first + 1 + ((filed[e] >> 1) & 1)];
  };
  s.used.assign(n, 0);
  s.by_start.Make(n, s.used, start_of);
  // Edges are followed backwards only where an outline does not go on
  // forwards; most outlines never are, so those lists are made when needed.
  bool by_end = false;
  size_t contours = 0;
  for (uint32_t first = 0; first < n; ++first) {
    if (s.used[first]) continue;
    ++contours;
    const uint32_t start = start_of(first);
    uint32_t cur = first;
    bool backwards = false;
    s.used[cur] = 1;
    s.plan.push_back(filed[cur] << 1 | 1);
    for (;;) {
      const uint32_t at = backwards ? start_of(cur) : end_of(cur);
      if (at == start) break;
      uint32_t next = s.by_start.Newest(at, s.used);
      backwards = next == kNoEdge;
      if (backwards) {
        if (!by_end) {
          if (s.by_end.head.empty()) s.by_end.head.assign(s.by_start.head.size(), kNoEdge);
          s.by_end.Make(n, s.used, end_of);
          by_end = true;
        }
        next = s.by_end.Newest(at, s.used);
        if (next == kNoEdge) break;
      }
      cur = next;
      s.used[cur] = 1;
      s.plan.push_back((filed[cur] ^ (backwards ? 1u : 0u)) << 1);
    }
  }
  // Every edge is used: the lists are left empty for the next fill.
  for (uint32_t e = 0; e < n; ++e) {
    s.by_start.head[start_of(e)] = kNoEdge;
    if (by_end) s.by_end.head[end_of(e)] = kNoEdge;
  }
  return contours;
}
// The outlines of one fill, from its part of the plan.
void EmitFill(std::span<const uint32_t> plan, const SwfOutlinePoints& points, SwfOutlines& path) {
  for (size_t i = 0; i < plan.size(); ++i) {
    const uint32_t step = plan[i];
    const uint32_t first = step >> 3, last = first + 1 + ((step >> 2) & 1);
    const bool backwards = step & 2;
    if (step & 1) {
      if (i > 0) path.Close();
      path.MoveTo(points, backwards ? last : first);
    }
    const uint32_t to = backwards ? first : last;
    if (step & 4) {
      path.QuadTo(points, first + 1, to);
    } else {
      path.LineTo(points, to);
    }
  }
  if (!plan.empty()) path.Close();
}

// How many times a line's outline moves: where an edge does not start at
// the end of the one before.
size_t StrokeMoves(std::span<const uint32_t> filed, const SwfOutlinePoints& points) {
  size_t moves = 0;
  QPointF at(1e300, 1e300);
  for (const uint32_t edge : filed) {
    const uint32_t first = edge >> 2;
    if (points[first] != at) ++moves;
    at = points[first + 1 + ((edge >> 1) & 1)];
  }
  return moves;
}

void StrokeEdges(std::span<const uint32_t> filed, const SwfOutlinePoints& points, SwfOutlines& path) {
  QPointF at(1e300, 1e300);
  for (const uint32_t edge : filed) {
    const uint32_t first = edge >> 2, last = first + 1 + ((edge >> 1) & 1);
    if (points[first] != at) path.MoveTo(points, first);
    if (edge & 2) {
      path.QuadTo(points, first + 1, last);
    } else {
      path.LineTo(points, last);
    }
    at = points[last];
  }
}

}  // namespace

void SummarizePart(const SwfOutlines& outlines, SwfShapePart& part) {
  const auto& steps = outlines.steps;
  const SwfOutlinePoints& points = outlines.points;
  const uint32_t end = std::min<uint32_t>(part.end_step, static_cast<uint32_t>(steps.size()));
  double left = HUGE_VAL, top = HUGE_VAL, right = -HUGE_VAL, bottom = -HUGE_VAL;
  double elements = 0;
  size_t at = part.first_point;
  const auto take = [&](size_t n) {
    for (size_t k = 0; k < n && at < points.size(); ++k, ++at) {
      const QPointF q = points[at];
      left = std::min(left, q.x());
      right = std::max(right, q.x());
      top = std::min(top, q.y());
      bottom = std::max(bottom, q.y());
    }
  };
  for (uint32_t i = part.first_step; i < end; ++i) {
    switch (steps[i]) {
      case SwfOutlines::kMove:
      case SwfOutlines::kLine:
        take(1);
        elements += 1;
        break;
      case SwfOutlines::kQuad:
        take(2);
        elements += 3;
        break;
      default: elements += 1; break;
    }
  }
  part.elements = elements;
  part.bounds = left <= right && top <= bottom ? QRectF(QPointF(left, top), QPointF(right, bottom)) : QRectF();
}

namespace {

// Where the next part's outline starts in the shape's outlines.
SwfShapePart StartPart(const SwfOutlines& outlines) {
  SwfShapePart part;
  part.first_step = static_cast<uint32_t>(outlines.steps.size());
  part.first_point = static_cast<uint32_t>(outlines.points.size());
  return part;
}

// Room for `more` items, growing by half at least so that many small
// groups do not each copy what came before.
template <class List>
void Reserve(List& v, size_t more) {
  if (v.capacity() - v.size() < more) v.reserve(std::max(v.size() + more, v.capacity() + v.capacity() / 2));
}

// Files each edge under the fills on its two sides, with fill 1 on its
// right, and under its line, the edges of a style in the order read; styles
// that do not exist are ignored rather than refused, as players do.
void FileEdges(const StyleGroup& g, GroupScratch& s) {
  const size_t fill_count = g.fills.size() + 1, line_count = g.lines.size() + 1;  // style 0 is none
  s.bucket_at.assign(fill_count + line_count + 1, 0);
  uint32_t* count = s.bucket_at.data() + 1;
  g.ForEachRun([&](uint32_t fill1, uint32_t fill0, uint32_t line, const uint32_t* first, const uint32_t* end) {
    const auto n = static_cast<uint32_t>(end - first);
    count[fill1] += n;
    count[fill0] += n;
    count[line == 0 ? 0 : fill_count + line] += n;
  });
  count[0] = 0;  // the edges of no style
  for (size_t i = 1; i < s.bucket_at.size(); ++i) s.bucket_at[i] += s.bucket_at[i - 1];
  s.filed.resize(s.bucket_at.back());
  std::vector<uint32_t>& fill_at = s.write_at;
  fill_at.assign(s.bucket_at.begin(), s.bucket_at.end() - 1);
  const auto file = [&](size_t bucket, const uint32_t* first, const uint32_t* end, uint32_t reversed) {
    uint32_t* to = s.filed.data() + fill_at[bucket];
    for (const uint32_t* e = first; e != end; ++e) *to++ = *e << 1 | reversed;
    fill_at[bucket] += static_cast<uint32_t>(end - first);
  };
  g.ForEachRun([&](uint32_t fill1, uint32_t fill0, uint32_t line, const uint32_t* first, const uint32_t* end) {
    if (fill1 != 0) file(fill1, first, end, 0);
    if (fill0 != 0) file(fill0, first, end, 1);
    if (line != 0) file(fill_count + line, first, end, 0);
  });
}

void FlushGroup(StyleGroup& g, SwfShape& shape) {
  if (g.edges.empty()) return;
  GroupScratch& s = g.scratch;
  FileEdges(g, s);
  const size_t fill_count = g.fills.size() + 1, line_count = g.lines.size() + 1;
  const auto bucket = [&](size_t b) {
    return std::span<const uint32_t>(s.filed.data() + s.bucket_at[b], s.bucket_at[b + 1] - s.bucket_at[b]);
  };
  // The fills' contours are found first, and the lines' moves counted, so
  // that the outlines take the room they need at once.
  const size_t fill_edges = s.bucket_at[fill_count];
  size_t parts = 0, contours = 0, moves = 0, curves = 0;
  s.plan.clear();
  if (fill_edges > 0) {
    NumberPlaces(g, s);
    s.plan.reserve(fill_edges);
    for (size_t b = 1; b < fill_count; ++b) {
      if (bucket(b).empty()) continue;
      ++parts;
      contours += ChainEdges(bucket(b), s);
    }
  }
  for (size_t l = 1; l < line_count; ++l) {
    if (bucket(fill_count + l).empty()) continue;
    ++parts;
    moves += StrokeMoves(bucket(fill_count + l), g.points);
  }
  for (const uint32_t edge : s.filed) curves += (edge >> 1) & 1;
  const size_t edges = s.filed.size();
  Reserve(shape.parts, parts);
  // A step and a point an edge (two for a curve), and a move and a close a
  // contour; lines move and close nothing.
  Reserve(shape.outlines.steps, edges + 2 * contours + moves);
  Reserve(shape.outlines.points, edges + curves + contours + moves);
  // What the outlines take is new memory, met a page at a time.
  const std::span<std::byte> room = shape.outlines.points.Room();
  PrefaultBlock(room.data(), room.size());
  auto& steps = shape.outlines.steps;
  PrefaultBlock(steps.data() + steps.size(), steps.capacity() - steps.size());
  size_t planned = 0;
  for (size_t b = 1; b < fill_count; ++b) {
    const size_t n = bucket(b).size();
    if (n == 0) continue;
    SwfShapePart part = StartPart(shape.outlines);
    part.fill = g.fills[b - 1];
    EmitFill(std::span<const uint32_t>(s.plan.data() + planned, n), g.points, shape.outlines);
    planned += n;
    part.end_step = static_cast<uint32_t>(shape.outlines.steps.size());
    SummarizePart(shape.outlines, part);
    shape.parts.push_back(std::move(part));
  }
  for (size_t l = 1; l < line_count; ++l) {
    if (bucket(fill_count + l).empty()) continue;
    SwfShapePart part = StartPart(shape.outlines);
    part.is_line = true;
    part.line = g.lines[l - 1];
    StrokeEdges(bucket(fill_count + l), g.points, shape.outlines);
    part.end_step = static_cast<uint32_t>(shape.outlines.steps.size());
    SummarizePart(shape.outlines, part);
    shape.parts.push_back(std::move(part));
  }
}

// Reads shape records into the shape's parts. `version` 0 is a font glyph: one implicit
// fill style and no new styles.
void ReadShapeRecords(SwfBitReader& r, int version, StyleGroup& group, SwfShape& shape) {
  int fill_bits = static_cast<int>(r.ReadUB(4));
  int line_bits = static_cast<int>(r.ReadUB(4));
  uint32_t fill0 = 0, fill1 = 0, line = 0;
  int64_t x = 0, y = 0;
  // Room for the edges the records most likely hold (an edge seldom takes
  // less than two bytes), and as many style marks; more as they come.
  const size_t likely = r.remaining() / 2 + 1;
  group.points.reserve(likely + 1);
  group.edges.reserve(2 * likely);
  for (;;) {
    const bool edge = r.ReadUB(1);
    if (!edge) {
      const uint32_t flags = r.ReadUB(5);
      if (flags == 0) break;
      if (flags & 0x01) {
        const int n = static_cast<int>(r.ReadUB(5));
        x = r.ReadSB(n);
        y = r.ReadSB(n);
        group.Lift();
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
      group.SetStyles(fill0, fill1, line);
      continue;
    }
    const int64_t from_x = x, from_y = y;
    int64_t ctrl[2] = {0, 0};
    const bool curve = ReadEdgeRecord(r, x, y, ctrl[0], ctrl[1]);
    group.AddEdge(from_x, from_y, curve ? ctrl : nullptr, x, y);
  }
  FlushGroup(group, shape);
}

// `group` is working room, kept from glyph to glyph.
QPainterPath ReadGlyph(std::span<const uint8_t> bytes, StyleGroup& group) {
  if (bytes.empty()) return {};
  SwfBitReader r(bytes);
  group.Reset({SwfFillStyle{}}, {});
  SwfShape shape;
  ReadShapeRecords(r, 0, group, shape);
  QPainterPath path;
  path.setFillRule(Qt::OddEvenFill);
  for (const SwfShapePart& p : shape.parts) path.addPath(shape.Path(p));
  return path;
}

// Reads a glyph's records through as ReadShapeRecords reads them, making
// nothing: it throws where reading them would, and sums up the edges that
// bound the glyph's fill (those with its one fill on one side only), which
// are all its path is made of.
SwfGlyphSummary WalkGlyph(std::span<const uint8_t> bytes) {
  SwfGlyphSummary summary;
  if (bytes.empty()) return summary;
  SwfBitReader r(bytes);
  const int fill_bits = static_cast<int>(r.ReadUB(4));
  const int line_bits = static_cast<int>(r.ReadUB(4));
  uint32_t fill0 = 0, fill1 = 0;
  int64_t x = 0, y = 0;
  bool bounds = false;  // the edges that follow bound the fill
  bool joined = false;  // the next such edge goes on from the last one
  double left = HUGE_VAL, top = HUGE_VAL, right = -HUGE_VAL, bottom = -HUGE_VAL;
  const auto take = [&](int64_t px, int64_t py) {
    const auto fx = static_cast<double>(px), fy = static_cast<double>(py);
    left = std::min(left, fx);
    right = std::max(right, fx);
    top = std::min(top, fy);
    bottom = std::max(bottom, fy);
  };
  for (;;) {
    if (!r.ReadUB(1)) {
      const uint32_t flags = r.ReadUB(5);
      if (flags == 0) break;
      if (flags & 0x01) {
        const int n = static_cast<int>(r.ReadUB(5));
        x = r.ReadSB(n);
        y = r.ReadSB(n);
        joined = false;
      }
      if (flags & 0x02) fill0 = r.ReadUB(fill_bits);
      if (flags & 0x04) fill1 = r.ReadUB(fill_bits);
      if (flags & 0x08) r.ReadUB(line_bits);
      if (flags & 0x10) ThrowDamaged();  // glyphs bring no styles
      bounds = (fill0 == 1) != (fill1 == 1);
      continue;
    }
    const int64_t from_x = x, from_y = y;
    int64_t cx = 0, cy = 0;
    const bool curve = ReadEdgeRecord(r, x, y, cx, cy);
    if (!bounds) {
      joined = false;
      continue;
    }
    // An outline's move and close, and each edge's elements.
    if (!joined) summary.elements += 2;
    summary.elements += curve ? 3 : 1;
    take(from_x, from_y);
    if (curve) take(cx, cy);
    take(x, y);
    joined = true;
  }
  if (left <= right && top <= bottom) summary.box = QRectF(QPointF(left, top), QPointF(right, bottom));
  return summary;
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

SwfJpegTables CompactJpegTables(std::span<const uint8_t> tables) {
  SwfJpegTables out;
  if (tables.empty()) return out;
  // What a decoder keeps of the tables it reads: each table slot as its
  // last definition left it. A record of any size gives a few kilobytes
  // held once, so no picture copies or searches the record itself.
  std::array<std::vector<uint8_t>, 4> quant;         // a DQT table: its Pq/Tq byte and values
  std::array<std::vector<uint8_t>, 8> huffman;       // a DHT table: Tc/Th, counts and values
  std::array<std::vector<uint8_t>, 16> application;  // an APPn segment's body
  std::vector<uint8_t> restart, arithmetic;          // DRI and DAC bodies
  bool soi = false, eoi = false;
  size_t at = 0;
  const auto damaged = [&out] {
    out.damaged = true;
    return out;
  };
  while (at < tables.size()) {
    // A marker: bytes before it that are not one are passed over, as the
    // decoder passes them; fill bytes before its code too.
    while (at < tables.size() && tables[at] != 0xFF) ++at;
    while (at < tables.size() && tables[at] == 0xFF) ++at;
    if (at >= tables.size()) break;
    const uint8_t code = tables[at++];
    if (code == 0xD8) {
      soi = soi || at == 2;
      continue;
    }
    if (code == 0xD9) {
      eoi = true;
      break;
    }
    const bool known =
        code == 0xDB || code == 0xC4 || code == 0xDD || code == 0xCC || (code >= 0xE0 && code <= 0xEF) || code == 0xFE;
    if (!known) break;  // a picture's own markers: the tables end before them
    if (tables.size() - at < 2) return damaged();
    const size_t length = size_t{tables[at]} << 8 | tables[at + 1];
    if (length < 2 || length > tables.size() - at) return damaged();
    const std::span<const uint8_t> body = tables.subspan(at + 2, length - 2);
    at += length;
    if (code == 0xDB) {
      for (size_t i = 0; i < body.size();) {
        const uint8_t which = body[i];
        const size_t size = 1 + ((which >> 4) != 0 ? 128 : 64);
        if ((which & 0x0F) >= 4 || size > body.size() - i) return damaged();
        quant[which & 0x0F].assign(body.begin() + i, body.begin() + i + size);
        i += size;
      }
    } else if (code == 0xC4) {
      for (size_t i = 0; i < body.size();) {
        const uint8_t which = body[i];
        if ((which & 0x0F) >= 4 || (which >> 4) > 1 || body.size() - i < 17) return damaged();
        size_t values = 0;
        for (size_t k = 1; k <= 16; ++k) values += body[i + k];
        if (values > 256 || values > body.size() - i - 17) return damaged();
        huffman[(which >> 4) * 4 + (which & 0x0F)].assign(body.begin() + i, body.begin() + i + 17 + values);
        i += 17 + values;
      }
    } else if (code == 0xDD) {
      restart.assign(body.begin(), body.end());
    } else if (code == 0xCC) {
      arithmetic.assign(body.begin(), body.end());
    } else if (code != 0xFE) {
      application[code - 0xE0].assign(body.begin(), body.end());
    }
  }
  std::vector<uint8_t>& b = out.bytes;
  const auto segment = [&b](uint8_t code, std::span<const uint8_t> body) {
    const size_t length = body.size() + 2;
    b.insert(b.end(), {uint8_t{0xFF}, code, static_cast<uint8_t>(length >> 8), static_cast<uint8_t>(length)});
    b.insert(b.end(), body.begin(), body.end());
  };
  if (soi) b.insert(b.end(), {uint8_t{0xFF}, uint8_t{0xD8}});
  for (size_t n = 0; n < application.size(); ++n) {
    if (!application[n].empty()) segment(static_cast<uint8_t>(0xE0 + n), application[n]);
  }
  for (const auto& t : quant) {
    if (!t.empty()) segment(0xDB, t);
  }
  for (const auto& t : huffman) {
    if (!t.empty()) segment(0xC4, t);
  }
  if (!restart.empty()) segment(0xDD, restart);
  if (!arithmetic.empty()) segment(0xCC, arithmetic);
  if (eoi) b.insert(b.end(), {uint8_t{0xFF}, uint8_t{0xD9}});
  return out;
}

QImage DecodeSwfJpeg(std::span<const uint8_t> data, size_t max_pixels, int max_side, const SwfMovie* movie) {
  // Movies often carry an extra EOI+SOI pair (tables and image joined, or an
  // empty leading block); drop the first such pair so the decoder sees one
  // stream.
  std::vector<uint8_t> clean(data.begin(), data.end());
  static constexpr uint8_t kPair[4] = {0xFF, 0xD9, 0xFF, 0xD8};
  auto it = std::search(clean.begin(), clean.end(), std::begin(kPair), std::end(kPair));
  if (it != clean.end()) clean.erase(it, it + 4);
  if (clean.empty()) ThrowDamaged();
  // The picture is charged with the decoder's working memory before either
  // is taken; the working part is given back once the rows are out.
  QImage image;
  size_t working = 0, pixels = 0;
  bool over_memory = false;
  ImageFile::JpegRowSink sink;
  sink.admit = [&](int32_t width, int32_t height, uint64_t working_bytes) {
    const uint64_t picture = uint64_t(width) * uint64_t(height) * 4;
    if (movie != nullptr) {
      if (picture > SIZE_MAX / 2 || working_bytes > SIZE_MAX / 2 || !movie->ChargeDecoded(size_t(picture))) {
        over_memory = true;
        return false;
      }
      pixels = static_cast<size_t>(picture);
      if (!movie->ChargeWorking(size_t(working_bytes))) {
        over_memory = true;
        return false;
      }
      working = static_cast<size_t>(working_bytes);
    }
    image = QImage(width, height, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull()) {
      // No memory for the picture: refused as a picture past the account.
      over_memory = true;
      return false;
    }
    AdviseLargeBlock(image.bits(), static_cast<size_t>(image.sizeInBytes()));
    return true;
  };
  // Opaque pixels, blue first in memory: the picture's own layout.
  sink.row_at = [&](int32_t y) { return image.scanLine(y); };
  auto give_back = [&] {
    if (movie == nullptr) return;
    movie->ReleaseWorking(working);
    movie->ReleaseDecoded(pixels);
  };
  bool decoded = false;
  try {
    // A bitmap cut short still shows what arrived, as players do.
    decoded = ImageFile::DecodeJpegRows(
        clean, {.max_side = max_side, .max_pixels = max_pixels, .accept_truncated = true}, sink);
  } catch (const DamagedError&) {
    give_back();
    // The movie is refused in the engine's own words, not the image reader's.
    ThrowDamaged();
  } catch (...) {
    give_back();
    throw;
  }
  if (!decoded) {
    give_back();
    if (over_memory) throw SwfMemoryOverError();
    ThrowDamaged();
  }
  if (movie != nullptr) movie->ReleaseWorking(working);
  return image;
}

// ----- shapes ------------------------------------------------------------

QPainterPath SwfShape::Path(const SwfShapePart& part) const {
  QPainterPath path;
  // Filled areas cover what their contours enclose by parity.
  if (!part.is_line) path.setFillRule(Qt::OddEvenFill);
  // Room for every element at once, as summed up when the part was made.
  // The path's reserve writes into the block whether or not it got one, so
  // the block is first asked of the allocator, which throws when it cannot
  // give it; growing element by element throws by itself.
  const auto elements = static_cast<qsizetype>(std::min(part.elements, 1e9));
  if (elements > 16) {
    void* volatile probe = ::operator new(static_cast<size_t>(elements) * sizeof(QPainterPath::Element));
    ::operator delete(probe);
  }
  path.reserve(elements);
  const SwfOutlinePoints& points = outlines.points;
  size_t p = part.first_point;
  for (uint32_t i = part.first_step; i < part.end_step; ++i) {
    switch (outlines.steps[i]) {
      case SwfOutlines::kMove: path.moveTo(points[p++]); break;
      case SwfOutlines::kLine: path.lineTo(points[p++]); break;
      case SwfOutlines::kQuad:
        path.quadTo(points[p], points[p + 1]);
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

SwfShape ParseDefineShape(std::span<const uint8_t> body, int version, uint16_t* id, std::pmr::memory_resource* room) {
  SwfBitReader r(body);
  *id = r.ReadU16();
  SwfShape shape{.bounds = {}, .parts = {}, .outlines = SwfOutlines(room)};
  shape.bounds = r.ReadRect();
  GroupRoom group;
  auto fills = ReadFillStyles(r, version);
  auto lines = ReadLineStyles(r, version);
  group->Reset(std::move(fills), std::move(lines));
  ReadShapeRecords(r, version, *group, shape);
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
  int64_t x = 0, y = 0;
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
    e.from = Twips(x, y);
    int64_t cx = 0, cy = 0;
    e.curve = ReadEdgeRecord(r, x, y, cx, cy);
    e.to = Twips(x, y);
    e.ctrl = e.curve ? Twips(cx, cy) : QPointF((e.from.x() + e.to.x()) / 2, (e.from.y() + e.to.y()) / 2);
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
  GroupRoom room;
  StyleGroup& group = *room;
  group.Reset(std::move(f), std::move(l));
  group.whole = false;
  group.points.reserve(edges.size() * 2 + 1);
  group.edges.reserve(edges.size());
  // An edge that does not start where the one before ended (to the last
  // bit) starts a new run of points.
  const auto same = [](const QPointF& a, const QPointF& b) {
    return std::bit_cast<uint64_t>(a.x()) == std::bit_cast<uint64_t>(b.x()) &&
           std::bit_cast<uint64_t>(a.y()) == std::bit_cast<uint64_t>(b.y());
  };
  for (const Edge& me : edges) {
    const QPointF from = LerpPoint(me.from[0], me.from[1], t);
    const QPointF to = LerpPoint(me.to[0], me.to[1], t);
    if (group.pen_down && !same(group.points[group.points.size() - 1], from)) group.Lift();
    group.SetStyles(me.fill0, me.fill1, me.line);
    if (me.curve) {
      const QPointF ctrl = LerpPoint(me.ctrl[0], me.ctrl[1], t);
      group.AddEdge(from, &ctrl, to);
    } else {
      group.AddEdge(from, nullptr, to);
    }
  }
  FlushGroup(group, shape);
  return shape;
}

int SwfFont::GlyphOf(uint32_t code) const {
  auto it = by_code_.find(code);
  return it == by_code_.end() ? -1 : it->second;
}

bool SwfFont::HasOutlines() const { return has_outlines_; }

std::span<const uint8_t> SwfFont::GlyphRecord(size_t index) const {
  const std::span<const uint8_t> all = GlyphRecords();
  const auto offset = [&](size_t i) {
    const size_t at = i * offset_size_;
    if (at > all.size() || all.size() - at < offset_size_) ThrowDamaged();
    uint32_t v = 0;
    for (size_t k = offset_size_; k > 0; --k) v = v << 8 | all[at + k - 1];
    return uint64_t{v};
  };
  const uint64_t begin = offset(index);
  const uint64_t end = index + 1 < glyph_count_ || table_gives_end_ ? offset(index + 1) : all.size();
  if (begin > end || end > all.size()) ThrowDamaged();
  return all.subspan(begin, end - begin);
}

void SwfFont::SetGlyphRecords(std::span<const uint8_t> records, uint32_t count, int offset_size, bool table_gives_end,
                              bool borrow) {
  glyph_copy_.clear();
  glyph_borrowed_ = records;
  glyph_count_ = count;
  offset_size_ = static_cast<uint8_t>(offset_size);
  table_gives_end_ = table_gives_end;
  has_outlines_ = false;
  kept_paths_.clear();
  kept_bytes_ = 0;
  size_t used = 0;
  for (size_t i = 0; i < count; ++i) {
    const std::span<const uint8_t> record = GlyphRecord(i);
    if (WalkGlyph(record).elements > 0) has_outlines_ = true;
    used = std::max(used, static_cast<size_t>(record.data() + record.size() - records.data()));
  }
  // What follows the last record (codes, layout) is not the glyphs'.
  if (table_gives_end) {
    glyph_borrowed_ = records.first(std::max(used, std::min(records.size(), (size_t{count} + 1) * offset_size_)));
  }
  if (!borrow) {
    glyph_copy_.assign(glyph_borrowed_.begin(), glyph_borrowed_.end());
    glyph_borrowed_ = {};
  }
}

namespace {

size_t PathBytes(const QPainterPath& path) { return 64 + static_cast<size_t>(path.elementCount()) * 24; }

}  // namespace

QPainterPath SwfFont::GlyphPath(size_t index) const {
  if (index >= glyph_count_) return {};
  if (auto it = kept_paths_.find(static_cast<uint32_t>(index)); it != kept_paths_.end()) return it->second;
  QPainterPath path;
  {
    GroupRoom room;
    path = ReadGlyph(GlyphRecord(index), *room);
  }
  if (kept_bytes_ < kKeptPathBytes) {
    kept_bytes_ += PathBytes(path);
    kept_paths_.emplace(static_cast<uint32_t>(index), path);
  }
  return path;
}

const QPainterPath& SwfFont::KeptGlyphPath(size_t index) const {
  const auto key = static_cast<uint32_t>(std::min<size_t>(index, UINT32_MAX));
  if (auto it = kept_paths_.find(key); it != kept_paths_.end()) return it->second;
  QPainterPath path = GlyphPath(index);
  auto [it, made] = kept_paths_.try_emplace(key, std::move(path));
  if (made) kept_bytes_ += PathBytes(it->second);
  return it->second;
}

SwfGlyphSummary SwfFont::GlyphSummary(size_t index) const {
  if (index >= glyph_count_) return {};
  auto [it, made] = summaries_.try_emplace(static_cast<uint32_t>(index));
  if (made) it->second = WalkGlyph(GlyphRecord(index));
  return it->second;
}

size_t SwfFont::GlyphRecordBytes(size_t index) const { return index < glyph_count_ ? GlyphRecord(index).size() : 0; }

size_t SwfFont::GlyphPathBytes(size_t index) const {
  // An edge takes ten bits at least and gives at most three elements of 24
  // bytes, and the path is made once for its parts and once whole.
  constexpr size_t kPathBytes = 256, kBytesPerRecordByte = 2 * 8 * 3 * 24 / 10 + 1;
  return kPathBytes + GlyphRecordBytes(index) * kBytesPerRecordByte;
}

size_t SwfFont::HeldGlyphBytes() const {
  // A summary's map entry: its key, box and size, and the node around them.
  constexpr size_t kSummaryBytes = 80;
  return glyph_copy_.capacity() + kept_bytes_ + summaries_.size() * kSummaryBytes;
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
  for (size_t i = 0; i < codes.size() && i < glyph_count_; ++i) by_code_.emplace(codes[i], static_cast<int>(i));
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

SwfFont ParseDefineFont2(std::span<const uint8_t> body, uint16_t* id, bool borrow) {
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
  r.Skip(count * entry);
  const uint32_t codes_offset = wide_offsets ? r.ReadU32() : r.ReadU16();
  font.SetGlyphRecords(body.subspan(table_start), count, static_cast<int>(entry), true, borrow);
  // The code table follows the glyphs; a font cut off before it still draws
  // by glyph index, so only what is there is read.
  const uint64_t codes_at = table_start + uint64_t{codes_offset};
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
  while (font->codes.size() < font->glyph_count() && r.remaining() >= (wide_codes ? 2u : 1u)) {
    font->codes.push_back(wide_codes ? r.ReadU16() : r.ReadU8());
  }
  font->IndexCodes();
}

namespace {

SwfFont ParseDefineFont1(std::span<const uint8_t> body, uint16_t* id, bool borrow) {
  SwfBitReader r(body);
  *id = r.ReadU16();
  const size_t table_start = r.position();
  SwfFont font;
  if (r.AtEnd()) return font;
  const uint16_t first = r.ReadU16();
  const size_t count = first / 2;
  r.RequireItems(count, 2);
  if (count > 0) r.Skip((count - 1) * 2);
  // The last glyph ends with the record.
  font.SetGlyphRecords(body.subspan(table_start), static_cast<uint32_t>(count), 2, false, borrow);
  return font;
}

}  // namespace

namespace {

// The glyph indices a text has placed at its current place (one run, one
// x), for indices of up to 16 bits; wider ones take enough bits to be kept.
class GlyphsAtPlace {
 public:
  explicit GlyphsAtPlace(int glyph_bits) : narrow_(glyph_bits <= 16) {}
  // Whether glyph `index` was placed at (`run`, `x`) already; notes it.
  bool Seen(size_t run, double x, uint32_t index) {
    if (!narrow_) return false;
    if (run != run_ || x != x_) {
      for (const uint32_t i : placed_) seen_[i >> 6] &= ~(uint64_t{1} << (i & 63));
      placed_.clear();
      run_ = run;
      x_ = x;
    }
    if (seen_.empty()) seen_.assign(1024, 0);
    uint64_t& word = seen_[index >> 6];
    const uint64_t bit = uint64_t{1} << (index & 63);
    if (word & bit) return true;
    word |= bit;
    placed_.push_back(index);
    return false;
  }

 private:
  bool narrow_;
  size_t run_ = SIZE_MAX;
  double x_ = 0;
  std::vector<uint64_t> seen_;
  std::vector<uint32_t> placed_;
};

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
  // So too a glyph drawn again in the place it was just drawn, of the same
  // run: with few bits and no advance a record would otherwise hold over a
  // hundred bytes for each of its own.
  GlyphsAtPlace at_place(glyph_bits);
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
      if (at_place.Seen(text.runs.size(), g.x, g.index)) continue;
      glyphs.push_back(g);
      ++kept;
    }
    r.Align();
  }
  if (note != nullptr && claimed > kept) {
    *note = "text " + std::to_string(*id) + ": " + std::to_string(claimed) +
            (bitless ? " glyphs that take no bits draw one glyph in one place; "
                     : " glyphs draw some glyphs again in one place; ") +
            std::to_string(kept) + " kept";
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
  return frames.FindLabel([&](const std::string& l) { return EqualsIgnoreAsciiCase(l, label); });
}

namespace {

// The command of a place, remove or start-sound tag.
SwfFrameCommand ReadFrameCommand(uint16_t code, std::span<const uint8_t> body, int version) {
  SwfFrameCommand c;
  SwfBitReader r(body);
  switch (code) {
    case kTagPlaceObject:
      c.place.char_id = r.ReadU16();
      c.place.depth = r.ReadU16();
      c.place.matrix = r.ReadMatrix();
      if (!r.AtEnd()) c.place.cxform = r.ReadCxform(false);
      break;
    case kTagPlaceObject2: c.place = ParsePlaceObject2(body, version); break;
    case kTagRemoveObject:
    case kTagRemoveObject2:
      if (code == kTagRemoveObject) r.ReadU16();
      c.kind = SwfFrameCommand::Kind::kRemove;
      c.place.depth = r.ReadU16();
      break;
    case kTagStartSound:
      c.kind = SwfFrameCommand::Kind::kStartSound;
      c.sound_id = r.ReadU16();
      c.sound_info = ParseSoundInfo(r);
      break;
    default: ThrowDamaged();
  }
  return c;
}

bool IsFrameCommand(uint16_t code) {
  return code == kTagPlaceObject || code == kTagPlaceObject2 || code == kTagRemoveObject || code == kTagRemoveObject2 ||
         code == kTagStartSound;
}

}  // namespace

uint16_t SwfFrameList::TagCode(uint32_t offset) const {
  return static_cast<uint16_t>((bytes_[offset] | (bytes_[offset + 1] << 8)) >> 6);
}

std::span<const uint8_t> SwfFrameList::TagBody(uint32_t offset) const {
  size_t length = (bytes_[offset] | (bytes_[offset + 1] << 8)) & 0x3F;
  size_t at = size_t{offset} + 2;
  if (length == 0x3F) {
    length =
        size_t{bytes_[at]} | size_t{bytes_[at + 1]} << 8 | size_t{bytes_[at + 2]} << 16 | size_t{bytes_[at + 3]} << 24;
    at += 4;
  }
  return bytes_.subspan(at, length);
}

std::string SwfFrameList::LabelAt(uint32_t offset) const { return ReadFrameLabel(TagBody(offset)); }

void SwfFrameList::AddTag(size_t offset) {
  if (offset > UINT32_MAX || items_.size() >= UINT32_MAX) ThrowDamaged();
  items_.push_back(static_cast<uint32_t>(offset));
}

void SwfFrameList::KeepClipActions(size_t offset, std::vector<SwfClipAction> actions) {
  if (offset > UINT32_MAX) ThrowDamaged();
  clip_actions_.insert_or_assign(static_cast<uint32_t>(offset), std::move(actions));
}

void SwfFrameList::EndFrame() {
  if (ends_.size() >= UINT32_MAX) ThrowDamaged();
  ends_.push_back(static_cast<uint32_t>(items_.size()));
}

void SwfFrameList::resize(size_t n) {
  if (n > UINT32_MAX) ThrowDamaged();
  if (n < ends_.size()) {
    ends_.resize(n);
    items_.resize(ends_.empty() ? 0 : ends_.back());
  } else {
    ends_.resize(n, static_cast<uint32_t>(items_.size()));
  }
}

size_t SwfFrameList::HeldBytes() const {
  size_t held = items_.capacity() * sizeof(uint32_t) + ends_.capacity() * sizeof(uint32_t);
  for (const auto& [at, actions] : clip_actions_) held += 64 + actions.capacity() * sizeof(SwfClipAction);
  return held;
}

SwfFrame SwfFrameList::operator[](size_t i) const {
  SwfFrame frame;
  frame.commands.list_ = this;
  if (i >= ends_.size()) return frame;
  for (size_t k = i == 0 ? 0 : ends_[i - 1]; k < ends_[i]; ++k) {
    const uint32_t at = items_[k];
    const uint16_t code = TagCode(at);
    if (IsFrameCommand(code)) {
      frame.commands.tags_.push_back(at);
    } else if (code == kTagDoAction) {
      frame.actions.push_back(TagBody(at));
      frame.action_places.push_back(frame.commands.size());
    } else if (code == kTagFrameLabel) {
      frame.label = LabelAt(at);
    } else if (code == kTagSoundStreamBlock) {
      frame.stream_blocks.push_back(TagBody(at));
    }
  }
  return frame;
}

SwfFrameCommand SwfFrameCommands::operator[](size_t i) const {
  const uint32_t at = tags_[i];
  SwfFrameCommand c = ReadFrameCommand(list_->TagCode(at), list_->TagBody(at), list_->version_);
  if (auto it = list_->clip_actions_.find(at); it != list_->clip_actions_.end()) {
    c.place.clip_actions.clear();
    c.place.kept_clip_actions = &it->second;
  }
  return c;
}

// ----- the movie ---------------------------------------------------------

void SwfMovie::Note(const SwfTag& tag, const std::string& what) {
  constexpr size_t kMaxNotes = 16;  // the first few tell what happened
  if (notes_.size() >= kMaxNotes) return;
  notes_.push_back(std::string(SwfTagName(tag.code)) + " at byte " + std::to_string(tag.offset) + ": " + what);
}

bool SwfMovie::ChargeDecoded(size_t bytes) const {
  if (bytes > limits_.max_decoded_bytes - std::min(decoded_bytes_, limits_.max_decoded_bytes)) return false;
  if (!memory_.Add(bytes)) return false;
  decoded_bytes_ += bytes;
  return true;
}

void SwfMovie::ReleaseDecoded(size_t bytes) const {
  bytes = std::min(bytes, decoded_bytes_);
  decoded_bytes_ -= bytes;
  memory_.Give(bytes);
}

size_t SwfMovie::DecodedRoom() const {
  const size_t own = limits_.max_decoded_bytes - std::min(decoded_bytes_, limits_.max_decoded_bytes);
  return memory_.account() ? std::min(own, memory_.account()->room()) : own;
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

namespace {

// What the header says the movie holds once inflated, as far as the limit
// lets it be read; a plain file holds what was given.
size_t DeclaredMovieBytes(std::span<const uint8_t> bytes, const SwfLimits& limits) {
  if (bytes.size() < 8 || bytes[0] != 'C') return std::min(bytes.size(), limits.max_inflated_bytes);
  const size_t length = size_t{bytes[4]} | size_t{bytes[5]} << 8 | size_t{bytes[6]} << 16 | size_t{bytes[7]} << 24;
  return std::min(length, limits.max_inflated_bytes);
}

}  // namespace

std::shared_ptr<SwfMovie> SwfMovie::Load(std::span<const uint8_t> bytes, const SwfLimits& limits,
                                         std::shared_ptr<SwfMemoryAccount> account) {
  auto movie = std::shared_ptr<SwfMovie>(new SwfMovie());
  movie->limits_ = limits;
  if (!account) account = std::make_shared<SwfMemoryAccount>();
  // A movie takes room for the bytes it was read from before it is read:
  // its inflated bytes are what its header says.
  movie->memory_.SetAccount(std::move(account));
  const size_t declared = DeclaredMovieBytes(bytes, limits);
  if (!movie->memory_.Add(declared)) throw SwfMemoryOverError();
  movie->file_ = ReadSwfFileData(bytes, limits);
  // A header that said less than the body holds is charged the rest; one
  // that said more gives the difference back.
  const size_t held = movie->file_.data.size();
  if (held > declared && !movie->memory_.Add(held - declared)) throw SwfMemoryOverError();
  if (held < declared) movie->memory_.Give(declared - held);
  // Outlines take a few times the bytes of their records: the first block
  // is about the movie's size, the rest grow from it.
  constexpr size_t kLeastBlock = 64 << 10, kMostFirstBlock = 64 << 20;
  movie->outline_room_ = std::make_unique<std::pmr::monotonic_buffer_resource>(
      std::clamp(movie->file_.data.size(), kLeastBlock, kMostFirstBlock), LargeBlockResource());
  // The tags are read one at a time: a list of them would cost more than
  // the file for a movie of many small tags.
  const std::span<const uint8_t> data(movie->file_.data);
  movie->ParseTags(SwfTagReader(data.subspan(movie->file_.tags_at), movie->file_.tags_at), movie->root_, false);
  return movie;
}

void SwfMovie::ParseTags(SwfTagReader tags, SwfTimeline& timeline, bool in_sprite) {
  // Frames keep where their tags lie: each tag a frame plays is read
  // through now, so that playing it never meets damage.
  SwfFrameList& frames = timeline.frames;
  frames.SetBytes(file_.data, file_.header.version);
  bool pending = false;
  SwfTag tag;
  while (tags.Next(tag)) {
    // Damage is located at the tag it was met in; a sprite's inner tags
    // have located it already.
    try {
      switch (tag.code) {
        case kTagShowFrame:
          frames.EndFrame();
          pending = false;
          break;
        case kTagPlaceObject:
        case kTagPlaceObject2:
        case kTagRemoveObject:
        case kTagRemoveObject2:
        case kTagStartSound: {
          SwfFrameCommand c = ReadFrameCommand(tag.code, tag.body, file_.header.version);
          if (!c.place.clip_actions.empty()) frames.KeepClipActions(tag.offset, std::move(c.place.clip_actions));
          frames.AddTag(tag.offset);
          pending = true;
          break;
        }
        case kTagDoAction:
        case kTagFrameLabel:
        case kTagSoundStreamBlock:
          frames.AddTag(tag.offset);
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
  if (pending || frames.empty()) frames.EndFrame();
}

void SwfMovie::ParseDefinition(const SwfTag& tag) {
  uint16_t id = 0;
  switch (tag.code) {
    case kTagDefineShape:
    case kTagDefineShape2:
    case kTagDefineShape3: {
      const int version = tag.code == kTagDefineShape ? 1 : tag.code == kTagDefineShape2 ? 2 : 3;
      SwfShape shape = ParseDefineShape(tag.body, version, &id, outline_room_.get());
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
      SwfFont font = ParseDefineFont1(tag.body, &id, true);
      fonts_.insert_or_assign(id, std::move(font));
      break;
    }
    case kTagDefineFont2: {
      SwfFont font = ParseDefineFont2(tag.body, &id, true);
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
      ParseTags(SwfTagReader(inner, static_cast<size_t>(inner.data() - file_.data.data())), sprite.timeline, true);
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
    case kTagJpegTables: jpeg_tables_ = std::make_shared<const SwfJpegTables>(CompactJpegTables(tag.body)); break;
    case kTagDefineBits:
    case kTagDefineBitsJpeg2:
    case kTagDefineBitsJpeg3: {
      SwfBitReader r(tag.body);
      id = r.ReadU16();
      uint32_t jpeg_size = static_cast<uint32_t>(r.remaining());
      if (tag.code == kTagDefineBitsJpeg3) jpeg_size = r.ReadU32();
      const auto jpeg = r.ReadBytes(jpeg_size);
      std::vector<uint8_t> data;
      if (tag.code == kTagDefineBits && jpeg_tables_) {
        if (jpeg_tables_->damaged) ThrowDamaged();  // the decoder stops in the tables
        data.assign(jpeg_tables_->bytes.begin(), jpeg_tables_->bytes.end());
      }
      data.insert(data.end(), jpeg.begin(), jpeg.end());
      SwfBitmap bmp;
      bmp.image = DecodeSwfJpeg(data, limits_.max_bitmap_pixels, limits_.max_bitmap_side, this);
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
      if (!ChargeDecoded(pixel_bytes)) throw SwfMemoryOverError();
      QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
      if (image.isNull()) throw SwfMemoryOverError();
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
