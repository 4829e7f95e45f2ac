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

}  // namespace morva
