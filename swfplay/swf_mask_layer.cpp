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

// Whether `a` and `b` are the same outline at the same place, point for
// point: their coverage is the same. The elements compared are charged.
bool SameOutline(const MaskOutline& a, const MaskOutline& b, FrameMeter& meter) {
  const QPainterPath &pa = a.path, &pb = b.path;
  if (a.to_device != b.to_device || pa.fillRule() != pb.fillRule() || pa.elementCount() != pb.elementCount()) {
    return false;
  }
  int i = 0;
  for (; i < pa.elementCount(); ++i) {
    const QPainterPath::Element ea = pa.elementAt(i), eb = pb.elementAt(i);
    if (ea.type != eb.type || ea.x != eb.x || ea.y != eb.y) break;
  }
  meter.Charge((i + 1) * work::kCompare, WorkKind::kCompare);
  return i == pa.elementCount();
}

}  // namespace

// Appends runs row by row from the top, each row left to right.
class MaskCoverage::Writer {
 public:
  Writer(MaskCoverage& out, FrameMeter& meter) : out_(out), meter_(meter) {}

  // False once the meter refuses the runs' bytes: the mask is incomplete.
  bool Row(int y) {
    if (!Held()) return false;
    if (!started_) {
      out_.top_ = row_ = y;
      out_.row_first_.push_back(0);
      started_ = true;
      return true;
    }
    for (; row_ < y; ++row_) out_.row_first_.push_back(static_cast<uint32_t>(out_.runs_.size()));
    return true;
  }
  // Holds what the runs take so far on the meter.
  bool Held() { return refused_ ? false : !(refused_ = !out_.held_.HoldTotal(meter_, out_.Bytes())); }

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

  // False when the meter refused the runs' bytes.
  bool Finish() {
    if (!started_) return true;
    out_.row_first_.push_back(static_cast<uint32_t>(out_.runs_.size()));
    if (right_ > left_) out_.bounds_ = QRect(left_, top_, right_ - left_, bottom_ - top_ + 1);
    // The runs stay for the frame: no room beyond them is kept.
    out_.runs_.shrink_to_fit();
    out_.covers_.shrink_to_fit();
    out_.row_first_.shrink_to_fit();
    return Held();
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
  FrameMeter& meter_;
  bool refused_ = false;
  bool started_ = false;
  int row_ = 0;
  int left_ = 0, right_ = 0, top_ = 0, bottom_ = 0;
};

MaskCoverage MaskCoverage::FromOutlines(const std::vector<MaskOutline>& outlines, const QRect& clip, bool smooth,
                                        FrameMeter& meter) {
  MaskCoverage mask;
  if (meter.Spent()) return mask;
  // The mask's share is parted evenly over its outlines.
  meter.SplitItem(static_cast<double>(outlines.size()));
  Writer out(mask, meter);
  if (outlines.size() == 1) {
    // Rows come from the top, each left to right, and nothing overlaps.
    const MaskOutline& o = outlines.front();
    RasterCoverage(o.path, o.to_device, clip, smooth, meter, [&](int y, int x, int len, const uint8_t* covers) {
      if (out.Row(y)) out.Split(x, len, covers);
    });
    if (!out.Finish()) return {};
    if (!meter.Charge(work::kMaskRun * static_cast<double>(mask.runs_.size()), WorkKind::kMaskRun)) return {};
    return mask;
  }
  // Many outlines add up on one canvas of a byte a pixel over where they
  // may reach within the clip, so the scratch stays within the view however
  // many outlines overlap; then each row is written once, over the columns
  // it was touched in.
  QRect reach;
  for (const MaskOutline& o : outlines) {
    // Each outline's points are read for its box.
    if (!meter.Charge(o.path.elementCount() * work::kCompare, WorkKind::kMaskOutline)) return {};
    reach |= o.to_device.mapRect(o.path.controlPointRect()).toAlignedRect().adjusted(-1, -1, 1, 1);
  }
  reach &= clip;
  if (reach.isEmpty()) return mask;
  const int left = reach.left(), top = reach.top();
  const size_t width = static_cast<size_t>(reach.width()), height = static_cast<size_t>(reach.height());
  MeteredBytes held(meter);
  if (!held.HoldTotal(width * height + height * 2 * sizeof(int))) return {};
  // The canvas is cleared and read back once.
  if (!meter.Charge(static_cast<double>(width * height) * work::kCanvasPixel, WorkKind::kCanvasPixel)) return {};
  std::vector<uint8_t> canvas(width * height);
  std::vector<int> row_left(height, reach.right() + 1), row_right(height, left);
  for (size_t first = 0; first < outlines.size();) {
    // Copies of one outline one after another (a shape repeated in place)
    // are filled once and added as many times.
    size_t end = first + 1;
    while (end < outlines.size() && SameOutline(outlines[first], outlines[end], meter)) ++end;
    const uint32_t copies = static_cast<uint32_t>(std::min<size_t>(end - first, 255));
    const MaskOutline& o = outlines[first];
    // The copies' shares of the frame go to filling the one.
    meter.ItemDone(static_cast<double>(end - first - 1));
    first = end;
    size_t taken = 0;
    double added = 0;
    RasterCoverage(o.path, o.to_device, clip, smooth, meter, [&](int y, int x, int len, const uint8_t* covers) {
      const int from = std::max(x, left), to = std::min(x + len, reach.right() + 1);
      if (y < top || y > reach.bottom() || from >= to) return;
      const size_t row = static_cast<size_t>(y - top);
      uint8_t* sum = canvas.data() + row * width + static_cast<size_t>(from - left);
      const uint8_t* add = covers + (from - x);
      for (int i = 0; i < to - from; ++i) {
        const uint32_t level = uint32_t{sum[i]} + copies * add[i];
        sum[i] = static_cast<uint8_t>(level > 255 ? 255 : level);
      }
      row_left[row] = std::min(row_left[row], from);
      row_right[row] = std::max(row_right[row], to);
      ++taken;
      added += to - from;
    });
    if (!meter.Charge(work::kMaskRun * static_cast<double>(taken), WorkKind::kMaskRun) ||
        !meter.Charge(work::kCanvasPixel * added, WorkKind::kCanvasPixel)) {
      return {};
    }
  }
  for (size_t row = 0; row < height; ++row) {
    if (row_left[row] >= row_right[row]) continue;
    if (!out.Row(top + static_cast<int>(row))) return {};
    out.Split(row_left[row], row_right[row] - row_left[row],
              canvas.data() + row * width + static_cast<size_t>(row_left[row] - left));
  }
  if (!out.Finish()) return {};
  if (!meter.Charge(work::kMaskRun * static_cast<double>(mask.runs_.size()), WorkKind::kMaskRun)) return {};
  return mask;
}

MaskCoverage MaskCoverage::Intersect(const MaskCoverage& a, const MaskCoverage& b, FrameMeter& meter) {
  MaskCoverage mask;
  const QRect both = a.bounds_ & b.bounds_;
  if (both.isEmpty() || meter.Spent()) return mask;
  Writer out(mask, meter);
  std::vector<uint8_t> product;
  MeteredBytes held(meter);
  for (int y = both.top(); y <= both.bottom(); ++y) {
    if (!out.Row(y)) return {};
    const Run *ra = a.RowBegin(y), *ea = a.RowEnd(y);
    const Run *rb = b.RowBegin(y), *eb = b.RowEnd(y);
    const size_t runs_before = mask.runs_.size();
    const double combined = static_cast<double>((ea - ra) + (eb - rb));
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
          if (!held.HoldTotal(static_cast<size_t>(n))) return {};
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
    const double written = static_cast<double>(mask.runs_.size() - runs_before);
    if (!meter.Charge(work::kMaskRun * (combined + written), WorkKind::kMaskRun)) return {};
  }
  if (!out.Finish()) return {};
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

void MaskCoverage::MultiplyLayer(QImage& layer, QPoint origin, FrameMeter& meter) const {
  if (!meter.Charge(work::kLayerPixel * static_cast<double>(layer.width()) * layer.height(), WorkKind::kLayerPixel)) {
    layer.fill(Qt::transparent);
    return;
  }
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

void MasksInForce::Add(uint16_t until, MaskCoverage own) {
  soonest_end_ = masks_.empty() ? until : std::min(soonest_end_, until);
  masks_.push_back({until, std::make_shared<const MaskCoverage>(std::move(own)), nullptr});
  combined_.reset();
}

void MasksInForce::EndBefore(uint16_t depth) {
  if (masks_.empty() || soonest_end_ >= depth) return;
  const auto ended = [&](const Mask& k) { return k.until < depth; };
  const size_t n = masks_.size();
  size_t lead = 0;  // the oldest ones that end
  while (lead < n && ended(masks_[lead])) ++lead;
  size_t tail = n;  // from here on, the newest ones that end
  while (tail > lead && ended(masks_[tail - 1])) --tail;
  const bool between =
      std::any_of(masks_.begin() + static_cast<ptrdiff_t>(lead), masks_.begin() + static_cast<ptrdiff_t>(tail), ended);
  if (between || tail < older_) {
    // Folds that stay would hold a mask that is gone: all are folded again
    // as newer ones.
    older_ = 0;
    older_folded_ = true;
    newer_folded_ = 0;
  } else {
    newer_folded_ = std::min(newer_folded_, tail);
    if (lead > older_) {
      // The newer ones' folds start with a mask that is gone: what is left
      // becomes the older ones, folded from the newest back.
      older_ = tail;
      older_folded_ = false;
      newer_folded_ = tail;
    }
    older_ -= lead;
    newer_folded_ -= lead;
  }
  std::erase_if(masks_, ended);
  if (masks_.empty()) older_ = newer_folded_ = 0;
  soonest_end_ = 0xFFFF;
  for (const Mask& k : masks_) soonest_end_ = std::min(soonest_end_, k.until);
  combined_.reset();
}

std::shared_ptr<const MaskCoverage> MasksInForce::Both(const std::shared_ptr<const MaskCoverage>& a,
                                                       const std::shared_ptr<const MaskCoverage>& b,
                                                       FrameMeter& meter) {
  if (a == nullptr) return b;
  if (b == nullptr) return a;
  ++combines_;
  return std::make_shared<const MaskCoverage>(MaskCoverage::Intersect(*a, *b, meter));
}

const MaskCoverage& MasksInForce::Combined(FrameMeter& meter) {
  if (combined_ != nullptr) return *combined_;
  if (outer_ != nullptr && outer_held_ == nullptr) {
    outer_held_ = std::shared_ptr<const MaskCoverage>(std::shared_ptr<const MaskCoverage>(), outer_);
  }
  if (!older_folded_) {
    for (size_t n = older_; n > 0; --n) {
      const size_t i = n - 1;
      masks_[i].fold = i + 1 < older_ ? Both(masks_[i].own, masks_[i + 1].fold, meter) : masks_[i].own;
    }
    older_folded_ = true;
  }
  // With no older ones the newer ones fold from the outer masks on, in the
  // order they came.
  for (size_t j = newer_folded_; j < masks_.size(); ++j) {
    const std::shared_ptr<const MaskCoverage>& under = j > older_    ? masks_[j - 1].fold
                                                       : older_ == 0 ? outer_held_
                                                                     : nullptr;
    masks_[j].fold = Both(under, masks_[j].own, meter);
  }
  newer_folded_ = masks_.size();
  if (older_ == 0) {
    combined_ = masks_.back().fold;
  } else {
    combined_ = Both(outer_held_, masks_.front().fold, meter);
    if (masks_.size() > older_) combined_ = Both(combined_, masks_.back().fold, meter);
  }
  return *combined_;
}

}  // namespace morva::swfplay
