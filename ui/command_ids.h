#pragma once
// Command ids carried by the menu and toolbar actions; views are offered a
// command first, then the main frame.

#include <cstdint>

namespace morva {

inline constexpr uint32_t ID_FILE_NEW = 0xE100;
inline constexpr uint32_t ID_FILE_OPEN = 0xE101;
inline constexpr uint32_t ID_FILE_SAVE = 0xE103;
inline constexpr uint32_t ID_FILE_SAVE_AS = 0xE104;
inline constexpr uint32_t ID_FILE_MRU_FILE1 = 0xE110;
inline constexpr uint32_t ID_APP_ABOUT = 0xE140;
inline constexpr uint32_t ID_APP_EXIT = 0xE141;
inline constexpr uint32_t ID_HELP_FINDER = 0xE143;

inline constexpr uint32_t ID_EDIT_UNDO = 0xE12B;
inline constexpr uint32_t ID_EDIT_REDO = 0xE12C;

// Stage zoom (the view carries them out).
inline constexpr uint32_t ID_ZOOM_25 = 32834;
inline constexpr uint32_t ID_ZOOM_50 = 32835;
inline constexpr uint32_t ID_ZOOM_100 = 32836;
inline constexpr uint32_t ID_ZOOM_200 = 32837;
inline constexpr uint32_t ID_ZOOM_FIT = 32838;

// Stage commands on the current layer and in-stage playback.
inline constexpr uint32_t ID_INSERT_KEYFRAME = 32781;
inline constexpr uint32_t ID_DELETE_KEYFRAME = 32775;
inline constexpr uint32_t ID_DELETE_LAYER = 32818;
inline constexpr uint32_t ID_PLAY_IN_STAGE = 32819;
inline constexpr uint32_t ID_LAYER_FORWARD = 32821;
inline constexpr uint32_t ID_LAYER_BACKWARD = 32822;
inline constexpr uint32_t ID_LAYER_TO_FRONT = 32823;
inline constexpr uint32_t ID_LAYER_TO_BACK = 32824;
inline constexpr uint32_t ID_DELETE_GUIDE_ANCHOR = 32843;
inline constexpr uint32_t ID_ADD_GUIDE_ANCHOR = 32844;
inline constexpr uint32_t ID_DELETE_MOTION_GUIDE = 32845;

// Stage tools and the stage's keyframe properties.
inline constexpr uint32_t ID_TOOL_SELECT = 32826;
inline constexpr uint32_t ID_TOOL_MOTION_GUIDE = 32827;
inline constexpr uint32_t ID_TOOL_TEXT = 32852;
inline constexpr uint32_t ID_KEYFRAME_PROPERTIES = 32841;
// Frame commands the stage's context menus offer.
inline constexpr uint32_t ID_MOVIE_PROPERTIES = 32812;
inline constexpr uint32_t ID_EDIT_BUTTON = 32869;
inline constexpr uint32_t ID_EDIT_SPRITE = 32870;
inline constexpr uint32_t ID_EDIT_CHARACTER = 32871;

}  // namespace morva
