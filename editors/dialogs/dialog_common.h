#pragma once
// Small pieces the character dialogs share: the stage colour they draw
// previews on, and the placement that fits a character into a preview.

#include <optional>

#include "platform/geometry.h"

namespace morva {

// The main window's stage colour; white when no main window answers.
COLORREF StageColorForDialogs();

// A character with bounds `b` (relative to its registration point) scaled
// to fit a cw x ch canvas with its aspect ratio kept (small ones enlarged)
// and centred: the scale per mille and where the registration point goes.
struct FitPlacement {
  int scale = 1000;
  int x = 0;
  int y = 0;
};
// Nothing for empty bounds or an empty canvas: there is no scale to use.
std::optional<FitPlacement> FitToCanvas(int cw, int ch, const RECT& b);

}  // namespace morva
