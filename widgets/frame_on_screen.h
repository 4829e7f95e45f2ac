#pragma once
// Keeping a top-level window whole on its screen's free area. Programs place
// a window by its client area, and the window manager adds its caption and
// borders around it only once it is shown, so the whole frame can be brought
// onto the screen only when the window is first exposed.

#include <QRect>

#include <functional>

class QWidget;

namespace morva {

// Where a frame goes so that it lies whole on `area`: no larger than the
// area, and moved only as far as it sticks out.
QRect FrameOnArea(const QRect& frame, const QRect& area);

// Moves a shown top-level window so its frame is whole on the free area of
// its screen; with `may_shrink` a frame larger than the area is made as
// large as the area, otherwise its top-left corner, and with it the caption,
// stays on the screen.
void KeepFrameOnFreeArea(QWidget* window, bool may_shrink);

// Calls `then` once, when `window` (a top-level window being shown) is first
// exposed: its frame is known and the window manager has placed it.
void WhenFirstExposed(QWidget* window, std::function<void()> then);

}  // namespace morva
