#pragma once
// What the timeline windows paint their rows on. The model decides every
// colour, line and mark of a row; a window supplies the surface (a painter
// on the screen, a picture in the tests) through these few primitives.
// Rectangles exclude their right and bottom edges, as everywhere here.

#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/geometry.h"

namespace morva {

// The colours of the timeline rows: the light and dark greys of the stock
// brushes, and the marks of the current and the selected frame.
inline constexpr COLORREF kTimelineWhite = RGB(255, 255, 255);
inline constexpr COLORREF kTimelineBlack = RGB(0, 0, 0);
inline constexpr COLORREF kTimelineLightGray = RGB(192, 192, 192);
inline constexpr COLORREF kTimelineGray = RGB(128, 128, 128);
inline constexpr COLORREF kTimelineCurrentFrame = RGB(240, 160, 240);
inline constexpr COLORREF kTimelineSelected = RGB(0, 0, 255);

// Pictures of the timeline windows' icon strip.
enum TimelineImage : int {
  kTimelineImageImage = 0,
  kTimelineImageMascot = 1,
  kTimelineImageGuide = 2,
  kTimelineImageMotionRow = 3,
  kTimelineImageText = 4,
  kTimelineImageSound = 5,
  kTimelineImageAction = 6,
  kTimelineImageShape = 7,
  kTimelineImageButton = 8,
  kTimelineImageSprite = 9,
  kTimelineImageQas = 10,
  kTimelineImageLocked = 11,
  kTimelineImageHidden = 12,
  kTimelineImageProperties = 13,
  kTimelineImageDelete = 14,
  kTimelineImageVisible = 15,
  kTimelineImageShowHide = 16,
  kTimelineImageCount = 17,
};

// The picture of a layer kind (a character type, 5 for an action layer);
// -1 for a character that is gone.
int TimelineImageOfKind(int32_t kind);

class ITimelineCanvas {
 public:
  virtual ~ITimelineCanvas() = default;
  virtual void FillRect(const RECT& r, COLORREF color) = 0;
  // Filled with `brush` and, with a pen, outlined along its edge pixels.
  virtual void Rectangle(const RECT& r, std::optional<COLORREF> pen, std::optional<COLORREF> brush) = 0;
  // A 7 x 7 keyframe mark: rounded, or a box crossed by its diagonals.
  virtual void KeyMark(const RECT& r, COLORREF pen, COLORREF brush, bool cross) = 0;
  // From (x1, y1) up to, not including, (x2, y2).
  virtual void Line(int x1, int y1, int x2, int y2, COLORREF pen) = 0;
  // One line of Shift-JIS text, left-aligned and vertically centred in r,
  // clipped to it.
  virtual void Text(const RECT& r, std::string_view cp932, COLORREF color) = 0;
  // A 16-pixel picture of the strip with its top-left corner at (x, y).
  virtual void Image(int image, int x, int y) = 0;
};

}  // namespace morva
