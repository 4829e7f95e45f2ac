#pragma once
// Small value types shared by the model, the raster code and the windows:
// colours as COLORREF (0x00BBGGRR), integer points, sizes and rectangles.
#include <algorithm>
#include <cstdint>

namespace morva {

using COLORREF = uint32_t;  // 0x00BBGGRR

constexpr COLORREF RGB(uint8_t r, uint8_t g, uint8_t b) {
  return static_cast<COLORREF>(r) | (static_cast<COLORREF>(g) << 8) | (static_cast<COLORREF>(b) << 16);
}
constexpr uint8_t GetRValue(COLORREF c) { return static_cast<uint8_t>(c); }
constexpr uint8_t GetGValue(COLORREF c) { return static_cast<uint8_t>(c >> 8); }
constexpr uint8_t GetBValue(COLORREF c) { return static_cast<uint8_t>(c >> 16); }

struct POINT {
  int32_t x = 0;
  int32_t y = 0;
  friend bool operator==(const POINT&, const POINT&) = default;
};

struct SIZE {
  int32_t cx = 0;
  int32_t cy = 0;
  friend bool operator==(const SIZE&, const SIZE&) = default;
};

// Right and bottom are exclusive, as everywhere in this program.
struct RECT {
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;

  int32_t Width() const { return right - left; }
  int32_t Height() const { return bottom - top; }
  bool IsEmpty() const { return right <= left || bottom <= top; }
  bool Contains(POINT p) const { return p.x >= left && p.x < right && p.y >= top && p.y < bottom; }
  RECT Intersect(const RECT& o) const {
    RECT r{std::max(left, o.left), std::max(top, o.top), std::min(right, o.right), std::min(bottom, o.bottom)};
    if (r.IsEmpty()) return RECT{};
    return r;
  }
  friend bool operator==(const RECT&, const RECT&) = default;
};

// Where one side of a window of `length` starts so that it lies on the span
// [area_at, area_at + area_length) of the screen's free area: it moves only
// when it sticks out, and a window longer than the span keeps its start, and
// with it the caption, on the screen.
constexpr int32_t KeepOnArea(int32_t at, int32_t length, int32_t area_at, int32_t area_length) {
  return std::max(area_at, std::min(at, area_at + area_length - length));
}

}  // namespace morva
