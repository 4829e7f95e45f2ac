/*
 * Holds the saver's decisions as functions free of any window: where the movie goes, what a key or
 * mouse event does, when the cursor hides or its movement ends the saver, and what a movie command
 * means. They return values for the caller to act on. Only SaverCursorWatch keeps state between
 * calls, so its ticks must come at a steady pace.
 */
#include "saver/saver_logic.h"

#include <cctype>
#include <cstdint>
#include <string>


namespace morva {

SaverLayout ComputeSaverLayout(int width, int height, const SaverSwfHeader& header,
                               const ScreenSaverTrailer& trailer) {
  SaverLayout out;
  const RECT client{0, 0, width, height};
  // Widened first, because the difference of two 32-bit edges can overflow 32 bits.
  const int64_t mw = int64_t{header.Xmax} - header.Xmin;
  const int64_t mh = int64_t{header.Ymax} - header.Ymin;
  // A pixel is 20 twips: an 11000 x 8000 frame is 550 x 400 pixels and not larger than an 800 x
  // 600 window.
  const bool larger = mw > int64_t{width} * 20 || mh > int64_t{height} * 20;

  // A compressed header carries no frame size, so no movie rectangle can be computed and the
  // player gets the whole window.
  if (header.compressed || trailer.HideOutside == 0) {
    out.rect = client;
    if (trailer.Zoom == 1) {
      out.scale_mode = kScaleShowAll;
    } else if (header.compressed) {
      out.scale_mode = kScaleNoScale;
    } else {
      out.scale_mode = larger ? kScaleShowAll : kScaleNoScale;
    }
    return out;
  }

  out.scale_mode = kScaleShowAll;
  // A crafted empty or inverted frame has no aspect ratio to keep.
  if (mw <= 0 || mh <= 0) {
    out.rect = client;
    return out;
  }
  int64_t w;
  int64_t h;
  if (trailer.Zoom == 1 || larger) {
    // Compare MW/MH with W/H exactly, by cross-multiplication.
    if (mw * height < int64_t{width} * mh) {
      h = height;
      w = (mw * height * 2 + mh) / (mh * 2);  // rounded to nearest (all positive)
    } else {
      w = width;
      h = (mh * width * 2 + mw) / (mw * 2);
    }
  } else {
    // Actual size, dropping part pixels: 550 x 400 on 800 x 600 is placed at 125, 100.
    w = mw / 20;
    h = mh / 20;
  }
  const int64_t left = int64_t{width} / 2 - w / 2;
  const int64_t top = int64_t{height} / 2 - h / 2;
  out.rect = RECT{static_cast<int32_t>(left), static_cast<int32_t>(top), static_cast<int32_t>(left + w),
                  static_cast<int32_t>(top + h)};
  return out;
}

SaverInput SaverKeyInput(bool keyboard_enabled, SaverKey key, bool press) {
  // With the keyboard off, a release ends the saver as well as a press.
  if (!keyboard_enabled) return SaverInput::kEnd;
  switch (key) {
    case SaverKey::kEscape: return press ? SaverInput::kEnd : SaverInput::kToMovie;
    case SaverKey::kTab: return press ? SaverInput::kSwallow : SaverInput::kToMovie;
    case SaverKey::kMenu: return SaverInput::kSwallow;
    case SaverKey::kOther: return SaverInput::kToMovie;
  }
  return SaverInput::kToMovie;
}

SaverInput SaverMouseInput(bool mouse_enabled, SaverMouseEvent event) {
  if (!mouse_enabled) return SaverInput::kEnd;
  switch (event) {
    // The press is withheld too, so the movie never sees half of a right click.
    case SaverMouseEvent::kRightPress: return SaverInput::kSwallow;
    case SaverMouseEvent::kRightRelease: return SaverInput::kOpenMenu;
    case SaverMouseEvent::kOtherButtonOrWheel: return SaverInput::kToMovie;
  }
  return SaverInput::kToMovie;
}

SaverCursorWatch::Result SaverCursorWatch::Tick(POINT cursor, bool mouse_enabled) {
  Result r;
  if (!mouse_enabled) r.hide = true;
  if (cursor.x == last_.x && cursor.y == last_.y) {
    // A move sets rest_ to 0, 21 resting ticks raise it to 21, and the next one hides the cursor.
    if (rest_ > 20) {
      r.hide = true;
    } else {
      ++rest_;
    }
  } else {
    last_ = cursor;
    rest_ = 0;
    // The first tick only records where the cursor is; a difference from the initial last_ is not
    // a movement by the user.
    if (first_tick_seen_ && !mouse_enabled) r.end = true;
    if (mouse_enabled) r.show = true;
  }
  first_tick_seen_ = true;
  return r;
}

SaverFsCommand ClassifySaverFsCommand(std::string_view command) {
  // The cast matters: a negative char passed to isspace or tolower is undefined behaviour.
  auto blank = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
  while (!command.empty() && blank(command.front())) command.remove_prefix(1);
  while (!command.empty() && blank(command.back())) command.remove_suffix(1);
  std::string lower(command);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  // Outer blanks and case are gone by now, so " AFQuit " matches, but "af quit" is ignored.
  if (lower == "quit" || lower == "afquit" || lower == "afendmodal") return SaverFsCommand::kQuit;
  if (lower == "afabout") return SaverFsCommand::kAbout;
  return SaverFsCommand::kIgnore;
}

}  // namespace morva
