#include "swfplay/swf_mask_layer.h"

#include <algorithm>
#include <cstring>

#include "swfplay/swf_pixel_math.h"

namespace morva::swfplay {

namespace {

// Equal levels this many pixels long or longer are kept as one run.
constexpr int kLeastEvenRun = 8;

// Splits `len` levels from pixel x on into stretches of one level
// (`even(x, len, level)`, long ones only) and the rest (`uneven(x, len,
// levels)`); uncovered pixels are left out.
template <class Even, class Uneven>
void SplitLevels(int x, int len, const uint8_t* levels, Even&& even, Uneven&& uneven) {
  int i = 0;
  while (i < len) {
    if (levels[i] == 0) {
      ++i;
      continue;
    }
    // Inside a shape the levels stay full for hundreds of pixels: compared
    // eight at a time.
    int j = i + 1;
    const uint64_t eight = 0x0101010101010101ull * levels[i];
    for (uint64_t word; j + 8 <= len; j += 8) {
      std::memcpy(&word, levels + j, 8);
      if (word != eight) break;
    }
    while (j < len && levels[j] == levels[i]) ++j;
    if (j - i >= kLeastEvenRun) {
      even(x + i, j - i, levels[i]);
    } else {
      uneven(x + i, j - i, levels + i);
    }
    i = j;
  }
}

}  // namespace

// Appends runs row by row from the top, each row left to right.
class MaskCoverage::Writer {
 public:
  explicit Writer(MaskCoverage& out) : out_(out) {}

  void Row(int y) {
    if (!started_) {
      out_.top_ = row_ = y;
      out_.row_first_.push_back(0);
      started_ = true;
      return;
    }
    for (; row_ < y; ++row_) out_.row_first_.push_back(static_cast<uint32_t>(out_.runs_.size()));
  }

  void Level(int x, int len, uint8_t level) {
    if (level == 0 || len <= 0) return;
    Note(x, len);
    if (!out_.runs_.empty() && RowHasRuns()) {
      Run& last = out_.runs_.back();
      if (last.at < 0 && last.level == level && last.x + last.len == x) {
        last.len += len;
        return;
      }
    }
    out_.runs_.push_back({x, len, -1, level});
  }

  void Levels(int x, int len, const uint8_t* levels) {
    if (len <= 0) return;
    Note(x, len);
    auto& covers = out_.covers_;
    if (!out_.runs_.empty() && RowHasRuns()) {
      Run& last = out_.runs_.back();
      if (last.at >= 0 && last.x + last.len == x && static_cast<size_t>(last.at) + last.len == covers.size()) {
        covers.insert(covers.end(), levels, levels + len);
        last.len += len;
        return;
      }
    }
    out_.runs_.push_back({x, len, static_cast<int32_t>(covers.size()), 0});
    covers.insert(covers.end(), levels, levels + len);
  }

  // Levels as they come, long even stretches kept as one run each.
  void Split(int x, int len, const uint8_t* levels) {
    SplitLevels(
        x, len, levels, [&](int at, int n, uint8_t level) { Level(at, n, level); },
        [&](int at, int n, const uint8_t* some) { Levels(at, n, some); });
  }

  void Finish() {
    if (!started_) return;
    out_.row_first_.push_back(static_cast<uint32_t>(out_.runs_.size()));
    if (right_ > left_) out_.bounds_ = QRect(left_, top_, right_ - left_, bottom_ - top_ + 1);
  }

 private:
  bool RowHasRuns() const { return out_.runs_.size() > out_.row_first_.back(); }
  void Note(int x, int len) {
    if (right_ <= left_) {
      left_ = x;
      right_ = x + len;
      top_ = row_;
    } else {
      left_ = std::min(left_, x);
      right_ = std::max(right_, x + len);
    }
    bottom_ = row_;
  }

  MaskCoverage& out_;
  bool started_ = false;
  int row_ = 0;
  int left_ = 0, right_ = 0, top_ = 0, bottom_ = 0;
};

MaskCoverage MaskCoverage::FromOutlines(const std::vector<MaskOutline>& outlines, const QRect& clip, bool smooth,
                                        FrameMeter& meter) {
  // Each outline's runs as pieces, then each row's pieces joined.
  struct Piece {
    int y, x, len, at;
    uint8_t level;
  };
  MaskCoverage mask;
  Writer out(mask);
  if (outlines.size() == 1) {
    // Rows come from the top, each left to right, and nothing overlaps.
    const MaskOutline& o = outlines.front();
    RasterCoverage(o.path, o.to_device, clip, smooth, meter, [&](int y, int x, int len, const uint8_t* covers) {
      out.Row(y);
      out.Split(x, len, covers);
    });
    out.Finish();
    return mask;
  }
  std::vector<Piece> pieces;
  std::vector<uint8_t> levels;
  for (const MaskOutline& o : outlines) {
    RasterCoverage(o.path, o.to_device, clip, smooth, meter, [&](int y, int x, int len, const uint8_t* covers) {
      SplitLevels(
          x, len, covers,
          [&](int at, int n, uint8_t level) {
            pieces.push_back({y, at, n, -1, level});
          },
          [&](int at, int n, const uint8_t* some) {
            if (!pieces.empty()) {
              Piece& last = pieces.back();
              if (last.y == y && last.at >= 0 && last.x + last.len == at &&
                  static_cast<size_t>(last.at) + last.len == levels.size()) {
                levels.insert(levels.end(), some, some + n);
                last.len += n;
                return;
              }
            }
            pieces.push_back({y, at, n, static_cast<int>(levels.size()), 0});
            levels.insert(levels.end(), some, some + n);
          });
    });
  }
  const auto before = [](const Piece& a, const Piece& b) { return a.y != b.y ? a.y < b.y : a.x < b.x; };
  if (!std::is_sorted(pieces.begin(), pieces.end(), before)) std::sort(pieces.begin(), pieces.end(), before);

  std::vector<int> edges;
  std::vector<const Piece*> active;
  std::vector<uint8_t> sum;
  for (size_t first = 0; first < pieces.size();) {
    const int y = pieces[first].y;
    size_t end = first + 1;
    bool overlap = false;
    int reach = pieces[first].x + pieces[first].len;
    for (; end < pieces.size() && pieces[end].y == y; ++end) {
      overlap = overlap || pieces[end].x < reach;
      reach = std::max(reach, pieces[end].x + pieces[end].len);
    }
    out.Row(y);
    if (!overlap) {
      for (size_t i = first; i < end; ++i) {
        const Piece& c = pieces[i];
        if (c.at < 0) {
          out.Level(c.x, c.len, c.level);
        } else {
          out.Levels(c.x, c.len, levels.data() + c.at);
        }
      }
      first = end;
      continue;
    }
    // Overlapping pieces: between each two neighbouring ends of pieces the
    // same pieces cover, and their levels add up.
    edges.clear();
    for (size_t i = first; i < end; ++i) {
      edges.push_back(pieces[i].x);
      edges.push_back(pieces[i].x + pieces[i].len);
    }
    std::sort(edges.begin(), edges.end());
    edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
    active.clear();
    size_t next = first;
    for (size_t e = 0; e + 1 < edges.size(); ++e) {
      const int from = edges[e], to = edges[e + 1];
      std::erase_if(active, [&](const Piece* c) { return c->x + c->len <= from; });
      for (; next < end && pieces[next].x <= from; ++next) active.push_back(&pieces[next]);
      if (active.empty()) continue;
      uint32_t even = 0;
      bool uneven = false;
      for (const Piece* c : active) {
        if (c->at < 0) {
          even += c->level;
        } else {
          uneven = true;
        }
      }
      if (even >= 255 || !uneven) {
        out.Level(from, to - from, static_cast<uint8_t>(std::min<uint32_t>(even, 255)));
        continue;
      }
      sum.assign(static_cast<size_t>(to - from), static_cast<uint8_t>(even));
      for (const Piece* c : active) {
        if (c->at < 0) continue;
        const uint8_t* some = levels.data() + c->at + (from - c->x);
        for (int i = 0; i < to - from; ++i) {
          sum[static_cast<size_t>(i)] = static_cast<uint8_t>(std::min(255, sum[static_cast<size_t>(i)] + some[i]));
        }
      }
      out.Split(from, to - from, sum.data());
    }
    first = end;
  }
  out.Finish();
  return mask;
}

MaskCoverage MaskCoverage::Intersect(const MaskCoverage& a, const MaskCoverage& b) {
  MaskCoverage mask;
  const QRect both = a.bounds_ & b.bounds_;
  if (both.isEmpty()) return mask;
  Writer out(mask);
  std::vector<uint8_t> product;
  for (int y = both.top(); y <= both.bottom(); ++y) {
    out.Row(y);
    const Run *ra = a.RowBegin(y), *ea = a.RowEnd(y);
    const Run *rb = b.RowBegin(y), *eb = b.RowEnd(y);
    while (ra != ea && rb != eb) {
      const int from = std::max(ra->x, rb->x);
      const int to = std::min(ra->x + ra->len, rb->x + rb->len);
      if (from < to) {
        const int n = to - from;
        if (ra->at < 0 && rb->at < 0) {
          out.Level(from, n, static_cast<uint8_t>(Mul255(ra->level, rb->level)));
        } else if (ra->at < 0 && ra->level == 255) {
          out.Levels(from, n, b.covers_.data() + rb->at + (from - rb->x));
        } else if (rb->at < 0 && rb->level == 255) {
          out.Levels(from, n, a.covers_.data() + ra->at + (from - ra->x));
        } else {
          product.resize(static_cast<size_t>(n));
          for (int i = 0; i < n; ++i) {
            const uint32_t la = ra->at < 0 ? ra->level : a.covers_[static_cast<size_t>(ra->at + from - ra->x + i)];
            const uint32_t lb = rb->at < 0 ? rb->level : b.covers_[static_cast<size_t>(rb->at + from - rb->x + i)];
            product[static_cast<size_t>(i)] = static_cast<uint8_t>(Mul255(la, lb));
          }
          out.Split(from, n, product.data());
        }
      }
      if (ra->x + ra->len <= rb->x + rb->len) {
        ++ra;
      } else {
        ++rb;
      }
    }
  }
  out.Finish();
  return mask;
}

const MaskCoverage::Run* MaskCoverage::RowBegin(int y) const {
  const int row = y - top_;
  if (row_first_.empty() || row < 0 || row + 1 >= static_cast<int>(row_first_.size())) return runs_.data();
  return runs_.data() + row_first_[static_cast<size_t>(row)];
}

const MaskCoverage::Run* MaskCoverage::RowEnd(int y) const {
  const int row = y - top_;
  if (row_first_.empty() || row < 0 || row + 1 >= static_cast<int>(row_first_.size())) return runs_.data();
  return runs_.data() + row_first_[static_cast<size_t>(row) + 1];
}

template <class Hidden, class Scaled>
void MaskCoverage::WalkRow(int y, int x, int stop, Hidden&& hidden, Scaled&& scaled) const {
  const Run* end = RowEnd(y);
  const Run* r = std::partition_point(RowBegin(y), end, [&](const Run& run) { return run.x + run.len <= x; });
  int done = x;  // pixels before this are handed out
  for (; r != end && r->x < stop; ++r) {
    const int from = std::max(r->x, x), to = std::min(r->x + r->len, stop);
    if (from > done) hidden(done, from);
    if (r->at >= 0) {
      scaled(from, to, covers_.data() + r->at + (from - r->x), uint8_t{0});
    } else if (r->level != 255) {
      scaled(from, to, nullptr, r->level);
    }
    done = to;
  }
  if (stop > done) hidden(done, stop);
}

void MaskCoverage::Scale(int y, int x, int len, uint8_t* covers) const {
  WalkRow(
      y, x, x + len, [&](int from, int to) { std::memset(covers + (from - x), 0, static_cast<size_t>(to - from)); },
      [&](int from, int to, const uint8_t* levels, uint8_t level) {
        uint8_t* c = covers + (from - x);
        if (levels != nullptr) {
          for (int i = 0; i < to - from; ++i) c[i] = static_cast<uint8_t>(Mul255(c[i], levels[i]));
        } else {
          for (int i = 0; i < to - from; ++i) c[i] = static_cast<uint8_t>(Mul255(c[i], level));
        }
      });
}

void MaskCoverage::MultiplyLayer(QImage& layer, QPoint origin) const {
  const int x = origin.x();
  for (int row = 0; row < layer.height(); ++row) {
    uint32_t* px = reinterpret_cast<uint32_t*>(layer.scanLine(row));
    WalkRow(
        origin.y() + row, x, x + layer.width(),
        [&](int from, int to) { std::fill(px + (from - x), px + (to - x), 0u); },
        [&](int from, int to, const uint8_t* levels, uint8_t level) {
          uint32_t* d = px + (from - x);
          if (levels != nullptr) {
            for (int i = 0; i < to - from; ++i) d[i] = ByteMul(d[i], levels[i]);
          } else {
            for (int i = 0; i < to - from; ++i) d[i] = ByteMul(d[i], level);
          }
        });
  }
}

size_t MaskCoverage::Bytes() const {
  return runs_.capacity() * sizeof(Run) + covers_.capacity() + row_first_.capacity() * sizeof(uint32_t);
}

}  // namespace morva::swfplay
