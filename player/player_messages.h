#pragma once
// The player's own private messages and command ids. The messages are a set
// of their own (the authoring program's share the numbers); all are
// delivered synchronously.

#include <cstdint>

namespace morva::player {

enum PlayerUwm : uint32_t {
  UWM_PLAYER_START_FULLSCREEN = 0x8001,   // wParam: nonzero for the screen-saver variant
  UWM_PLAYER_GET_FRAME_SLIDER = 0x8002,   // answers the slider
  UWM_PLAYER_SET_FRAME = 0x8003,          // wParam: the slider position
  UWM_PLAYER_GET_FRAME_COUNTER = 0x8004,  // answers the counter
};

enum PlayerCommand : int {
  ID_FILE_NEW = 57600,
  ID_FILE_OPEN = 57601,
  ID_FILE_PRINT = 57607,
  ID_FILE_MRU_FIRST = 57616,
  ID_FILE_MRU_LAST = 57631,
  ID_APP_ABOUT = 57664,
  ID_APP_EXIT = 57665,
  ID_HELP_FINDER = 57670,
  ID_VIEW_TOOLBAR = 59392,
  ID_VIEW_STATUS_BAR = 59393,
  ID_MOVIE_PROPERTIES = 32771,
  ID_MOVIE_PAUSE = 32775,
  ID_MOVIE_PLAY = 32776,
  ID_MOVIE_REWIND = 32777,
  ID_MOVIE_FORWARD = 32778,
  ID_MOVIE_BACK = 32779,
  ID_MOVIE_GOTO_END = 32780,
  ID_VIEW_FULLSCREEN = 32784,
  ID_VIEW_LEAVE_FULLSCREEN = 32785,
  ID_MOVIE_BACK_HOLD = 32790,
  ID_MOVIE_FORWARD_HOLD = 32791,
  ID_MOVIE_FIT = 32797,
  ID_MOVIE_HIDE_OUTSIDE = 32798,
  ID_VIEW_TOGGLE_FULLSCREEN = 32799,
  ID_FRAME_SLIDER = 57645,
  ID_FRAME_COUNTER = 57646,
  ID_FLASH_PRINT = 20054,
};

inline constexpr int kPlayerHelpTopic = 194;

}  // namespace morva::player
