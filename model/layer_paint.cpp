// Painting of one layer's band of rows in the timeline windows.

#include <algorithm>
#include <cstdint>

#include "model/character.h"
#include "model/character_library.h"
#include "model/layer.h"
#include "model/timeline_canvas.h"

namespace morva {

// The two geometries of the rows: 7-pixel frame cells in the movie timeline,
// 70-pixel state cells in the button timeline.
struct CLayer::RowLayout {
  int cellWidth;
  int markOffset;      // left edge of a key mark within its cell
  int spanExtra;       // the span bar ends this far right of the last key's cell start
  int frameMarkWidth;  // current and selected frame marks start one pixel into the cell
  bool fullGrid;       // every cell boundary a full-height line
};

const CLayer::RowLayout CLayer::kMovieRowLayout{CLayer::kMovieCellWidth, 0, 8, 6, false};
const CLayer::RowLayout CLayer::kButtonRowLayout{CLayer::kButtonCellWidth, 31, 71, 69, true};

namespace {

constexpr int kRow = CLayer::kRowHeight;
constexpr int kNameWidth = CLayer::kNameColumnWidth;
constexpr int kMarkSize = 7;
constexpr int kMarkTop = 6;
constexpr int kTweenY = 9;
constexpr int kIconTop = 2;
// Rows indented under their layer's main row.
constexpr int kSubRowIndent = 10;
constexpr int kSubRowTextLeft = 35;
constexpr int kMainIconStateX = 15;
constexpr int kMainTextLeft = 27;

int KindImageOf(int32_t kind) {
  switch (kind) {
    case kCharacterImage: return kTimelineImageImage;
    case kCharacterMascot: return kTimelineImageMascot;
    case kCharacterText: return kTimelineImageText;
    case kCharacterSound: return kTimelineImageSound;
    case kActionLayerKind: return kTimelineImageAction;
    case kCharacterShape: return kTimelineImageShape;
    case kCharacterButton: return kTimelineImageButton;
    case kCharacterSprite: return kTimelineImageSprite;
    case kCharacterQas: return kTimelineImageQas;
    default: return -1;
  }
}

}  // namespace

int TimelineImageOfKind(int32_t kind) { return KindImageOf(kind); }

namespace {

bool HasPicture(int32_t kind) {
  return kind == kCharacterImage || kind == kCharacterMascot || kind == kCharacterText || kind == kCharacterShape ||
         kind == kCharacterButton || kind == kCharacterSprite || kind == kCharacterQas;
}

}  // namespace

struct CLayer::RowPaint {
  ITimelineCanvas& dc;
  int32_t current;
  int32_t first;
  int32_t selected;
  bool focus;
  bool currentLayer;
  RECT clip;
  int top;

  // Left edge of frame f's cell, held within reach of the clipping rectangle
  // so that frames far off either side cannot overflow.
  int X0(const RowLayout& l, int64_t f) const {
    const int64_t x = static_cast<int64_t>(clip.left) + kNameWidth + static_cast<int64_t>(l.cellWidth) * (f - first);
    return static_cast<int>(std::clamp<int64_t>(x, clip.left - 2 * kButtonCellWidth, clip.right + 2 * kButtonCellWidth));
  }
  int NameRight() const { return clip.left + kNameWidth; }
  bool Meets(int top) const { return top < clip.bottom && top + kRow > clip.top; }
  // The frames whose cells the clipping rectangle shows.
  int64_t LastVisible(const RowLayout& l) const {
    return static_cast<int64_t>(first) + std::max(0, clip.right - NameRight()) / l.cellWidth;
  }
};

int CLayer::PaintMovieTimelineRows(ITimelineCanvas& dc, int top, int32_t currentFrame, int32_t firstFrame,
                                   int32_t selectedFrame, bool focus, bool currentLayer, const RECT& clip) const {
  RowPaint p{dc, currentFrame, firstFrame, selectedFrame, focus, currentLayer, clip, top};
  return PaintTimelineRows(kMovieRowLayout, p);
}

int CLayer::PaintButtonTimelineRows(ITimelineCanvas& dc, int top, int32_t currentFrame, int32_t firstFrame,
                                    int32_t selectedFrame, bool focus, bool currentLayer, const RECT& clip) const {
  RowPaint p{dc, currentFrame, firstFrame, selectedFrame, focus, currentLayer, clip, top};
  return PaintTimelineRows(kButtonRowLayout, p);
}

int CLayer::PaintTimelineRows(const RowLayout& layout, RowPaint& p) const {
  const int top = p.top;
  const int bottom = top + kRow * GetRowCount();
  // A band outside the clipping rectangle costs this one test.
  if (bottom <= p.clip.top || top >= p.clip.bottom) return bottom;
  if (p.Meets(top)) PaintMainRow(layout, p, top);
  int y = top + kRow;
  if (hasGuide_) {
    if (p.Meets(y)) PaintGuideRow(layout, p, y);
    y += kRow;
  }
  if (motionRows_.GetLayerCount() > 0) PaintMotionRows(layout, p, y);
  return bottom;
}

void CLayer::PaintNameCell(const RowLayout&, RowPaint& p, int top, int left, bool selected) const {
  // Focus x current layer x selected row decide the cell; the current
  // layer's names are white.
  COLORREF fill = kTimelineWhite;
  if (p.currentLayer) {
    if (selected) fill = p.focus ? kTimelineSelected : kTimelineBlack;
    else fill = kTimelineLightGray;
  }
  p.dc.FillRect(RECT{left, top, p.NameRight(), top + kRow}, fill);
}

void CLayer::PaintFrameMarks(const RowLayout& layout, RowPaint& p, int top, bool selected) const {
  if (p.current >= p.first) {
    const int x = p.X0(layout, p.current) + 1;
    p.dc.FillRect(RECT{x, top, x + layout.frameMarkWidth, top + kRow}, kTimelineCurrentFrame);
  }
  if (p.currentLayer && selected && p.selected >= p.first) {
    const int x = p.X0(layout, p.selected) + 1;
    p.dc.FillRect(RECT{x, top, x + layout.frameMarkWidth, top + kRow}, kTimelineSelected);
  }
  // Grid lines over the visible cells only.
  const int64_t last = p.LastVisible(layout);
  for (int64_t f = p.first; f <= last; ++f) {
    const int x = p.X0(layout, f);
    if (x >= p.clip.right) break;
    const bool full = layout.fullGrid || f % 5 == 0;
    p.dc.Line(x, full ? top : top + kRow * 4 / 5, x, top + kRow, kTimelineGray);
  }
}

void CLayer::PaintMainRow(const RowLayout& layout, RowPaint& p, int top) const {
  const int32_t kind = GetKind();
  const bool selected = selectedRow_ == kMainRow;
  const int left = p.clip.left;
  p.dc.FillRect(RECT{left, top, p.clip.right, top + kRow}, kTimelineWhite);
  PaintNameCell(layout, p, top, left, selected);
  const int image = TimelineImageOfKind(kind);
  if (image >= 0) p.dc.Image(image, left, top + kIconTop);
  const int state = !visible_ ? kTimelineImageHidden : locked_ ? kTimelineImageLocked : kTimelineImageVisible;
  p.dc.Image(state, left + kMainIconStateX, top + kIconTop);
  p.dc.Text(RECT{left + kMainTextLeft, top, p.NameRight(), top + kRow}, name_,
            p.currentLayer ? kTimelineWhite : kTimelineBlack);

  const bool rowIsSelected = p.currentLayer && selected;
  if (!keys_.empty()) {
    const int spanLeft = std::max(p.X0(layout, keys_.front().frame), p.NameRight());
    const int spanRight = std::max(p.X0(layout, keys_.back().frame) + layout.spanExtra, p.NameRight());
    p.dc.Rectangle(RECT{spanLeft, top - 1, spanRight, top + kRow}, kTimelineGray,
                   rowIsSelected ? kTimelineBlack : kTimelineLightGray);
  }
  PaintFrameMarks(layout, p, top, selected);

  // Keys from the first one shown up to the first one beyond the right edge
  // (its tween line may still cross the view).
  auto isStop = [&](const Key& k) {
    return (kind == kCharacterSound && k.data->sound.stop != 0) ||
           (kind != kCharacterSound && k.data->xform.hidden != 0);
  };
  const auto firstShown =
      std::lower_bound(keys_.begin(), keys_.end(), p.first, [](const Key& k, int32_t f) { return k.frame < f; });
  const COLORREF pen = p.currentLayer ? kTimelineWhite : kTimelineBlack;
  auto endShown = firstShown;
  while (endShown != keys_.end()) {
    const int x = p.X0(layout, endShown->frame);
    ++endShown;
    if (x >= p.clip.right) break;
  }
  for (auto k = firstShown; k != endShown; ++k) {
    const int x = p.X0(layout, k->frame) + layout.markOffset;
    if (x <= p.NameRight() - 1 || x >= p.clip.right) continue;
    const bool atSelected = p.currentLayer && k->frame == p.selected;
    const COLORREF fill = p.currentLayer ? (atSelected ? kTimelineBlack : kTimelineWhite) : kTimelineBlack;
    const bool cross =
        (HasPicture(kind) && k->data->xform.hidden != 0) || (kind == kCharacterSound && k->data->sound.stop != 0);
    p.dc.KeyMark(RECT{x, top + kMarkTop, x + kMarkSize, top + kMarkTop + kMarkSize}, pen, fill, cross);
  }
  if (kind != kActionLayerKind) {
    for (auto k = firstShown; k != endShown; ++k) {
      if (k == keys_.begin() || isStop(*(k - 1))) continue;
      const int x = p.X0(layout, k->frame);
      const int start = std::max(p.X0(layout, (k - 1)->frame) + layout.cellWidth, p.NameRight());
      p.dc.Line(start, top + kTweenY, x, top + kTweenY, pen);
      if (x > p.NameRight() && x > start) {
        p.dc.Line(x - 5, top + kTweenY - 3, x - 2, top + kTweenY, pen);
        p.dc.Line(x - 5, top + kTweenY + 3, x - 2, top + kTweenY, pen);
      }
    }
  }

  p.dc.Line(left, top, p.clip.right, top, kTimelineBlack);
  const bool bandEnds = !hasGuide_ && motionRows_.GetLayerCount() == 0;
  p.dc.Line(left, top + kRow - 1, p.clip.right, top + kRow - 1, bandEnds ? kTimelineBlack : kTimelineGray);
  p.dc.Line(p.NameRight(), top, p.NameRight(), top + kRow, kTimelineBlack);
}

void CLayer::PaintRangeRow(const RowLayout& layout, RowPaint& p, int top, int32_t start, int32_t end,
                           bool selected) const {
  const bool rowIsSelected = p.currentLayer && selected;
  COLORREF brush = kTimelineLightGray;
  if (rowIsSelected) brush = (start < p.selected && p.selected < end) ? kTimelineSelected : kTimelineBlack;
  const int barLeft = std::max(p.X0(layout, start), p.NameRight());
  const int barRight = std::max(p.X0(layout, end) + layout.spanExtra, p.NameRight());
  p.dc.Rectangle(RECT{barLeft, top - 1, barRight, top + kRow}, kTimelineGray, brush);
  PaintFrameMarks(layout, p, top, selected);

  const COLORREF pen = p.currentLayer ? kTimelineWhite : kTimelineBlack;
  auto mark = [&](int32_t f) {
    if (f < p.first) return;
    const int x = p.X0(layout, f) + layout.markOffset;
    if (x <= p.NameRight() - 1 || x >= p.clip.right) return;
    const COLORREF fill = p.currentLayer ? (f == p.selected ? kTimelineBlack : kTimelineWhite) : kTimelineBlack;
    p.dc.KeyMark(RECT{x, top + kMarkTop, x + kMarkSize, top + kMarkTop + kMarkSize}, pen, fill, false);
  };
  mark(start);
  if (end != start) {
    mark(end);
    if (end >= p.first) {
      const int x = p.X0(layout, end);
      const int from = std::max(p.X0(layout, start) + layout.cellWidth, p.NameRight());
      p.dc.Line(from, top + kTweenY, x, top + kTweenY, pen);
      if (x > p.NameRight() && x > from) {
        p.dc.Line(x - 5, top + kTweenY - 3, x - 2, top + kTweenY, pen);
        p.dc.Line(x - 5, top + kTweenY + 3, x - 2, top + kTweenY, pen);
      }
    }
  }
}

void CLayer::PaintGuideRow(const RowLayout& layout, RowPaint& p, int top) const {
  const bool selected = selectedRow_ == kGuideRow;
  const int left = p.clip.left;
  p.dc.FillRect(RECT{left, top, p.clip.right, top + kRow}, kTimelineWhite);
  PaintNameCell(layout, p, top, left + kSubRowIndent, selected);
  p.dc.Image(kTimelineImageGuide, left + kSubRowIndent, top + kIconTop);
  p.dc.Text(RECT{left + kSubRowTextLeft, top, p.NameRight(), top + kRow}, kGuideRowName,
            p.currentLayer ? kTimelineWhite : kTimelineBlack);
  PaintRangeRow(layout, p, top, guide_.startFrame, guide_.endFrame, selected);
  const bool bandEnds = motionRows_.GetLayerCount() == 0;
  p.dc.Line(left, top + kRow - 1, p.clip.right, top + kRow - 1, bandEnds ? kTimelineBlack : kTimelineGray);
  p.dc.Line(p.NameRight(), top, p.NameRight(), top + kRow, kTimelineBlack);
}

void CLayer::PaintMotionRows(const RowLayout& layout, RowPaint& p, int top) const {
  const int left = p.clip.left;
  const int count = motionRows_.GetLayerCount();
  for (int n = 0; n < count; ++n) {
    const int y = top + kRow * n;
    if (!p.Meets(y)) continue;
    const bool selected = selectedRow_ == n;
    p.dc.FillRect(RECT{left, y, p.clip.right, y + kRow}, kTimelineWhite);
    PaintNameCell(layout, p, y, left + kSubRowIndent, selected);
    p.dc.Image(kTimelineImageMotionRow, left + kSubRowIndent, y + kIconTop);
    p.dc.Text(RECT{left + kSubRowTextLeft, y, p.NameRight(), y + kRow}, motionRows_.GetLayerName(n),
              p.currentLayer ? kTimelineWhite : kTimelineBlack);
    int32_t start = 0;
    int32_t end = 0;
    motionRows_.GetLayerRange(n, start, end);
    PaintRangeRow(layout, p, y, start, end, selected);
    p.dc.Line(left, y + kRow - 1, p.clip.right, y + kRow - 1, kTimelineGray);
  }
  const int bottom = top + kRow * count;
  p.dc.Line(left, bottom - 1, p.clip.right, bottom - 1, kTimelineBlack);
  p.dc.Line(p.NameRight(), top, p.NameRight(), bottom, kTimelineBlack);
}

}  // namespace morva
