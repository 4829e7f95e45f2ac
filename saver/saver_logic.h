#pragma once
// The full-screen saver's rules, kept free of windows so they can be tested:
// where the movie goes on the screen, what input does, when the cursor hides
// and which movie commands the saver obeys.

#include <string_view>

#include "platform/geometry.h"
#include "saver/saver_file.h"
#include "swf/screen_saver_trailer.h"

namespace morva {

// Scale modes of the Flash control.
inline constexpr int kScaleShowAll = 0;
inline constexpr int kScaleNoScale = 3;

struct SaverLayout {
  RECT rect{};  // the control's rectangle in the client area
  int scale_mode = kScaleShowAll;
};

// The control's rectangle and scale mode for a client area of width x height
// pixels. A compressed movie (frame unknown) or HideOutside 0 fills the area;
// otherwise the movie is centred, scaled to touch two sides when Zoom is on
// or it does not fit, else at its own size.
SaverLayout ComputeSaverLayout(int width, int height, const SaverSwfHeader& header,
                               const ScreenSaverTrailer& trailer);

enum class SaverInput {
  kEnd,      // the saver ends
  kSwallow,  // nobody sees it
  kToMovie,  // the movie gets it
  kOpenMenu, // the saver's pop-up menu opens
};

enum class SaverKey { kEscape, kTab, kMenu, kOther };
// `press`: key down (or a character); false for key up.
SaverInput SaverKeyInput(bool keyboard_enabled, SaverKey key, bool press);

enum class SaverMouseEvent { kRightPress, kRightRelease, kOtherButtonOrWheel };
SaverInput SaverMouseInput(bool mouse_enabled, SaverMouseEvent event);

// The cursor watch run every 200 ms: with the mouse disabled any movement
// after the first tick ends the saver; with it enabled the cursor hides after
// more than 20 still ticks and shows again when it moves.
class SaverCursorWatch {
 public:
  struct Result {
    bool hide = false;
    bool show = false;
    bool end = false;
  };
  Result Tick(POINT cursor, bool mouse_enabled);
  int rest_ticks() const { return rest_; }

 private:
  POINT last_{0, 0};
  int rest_ = 0;
  bool first_tick_seen_ = false;
};

enum class SaverFsCommand { kQuit, kAbout, kIgnore };
// Blanks at both ends are ignored and letter case does not matter.
SaverFsCommand ClassifySaverFsCommand(std::string_view command);

}  // namespace morva
