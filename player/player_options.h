#pragma once
// The player's command line: the movie to open and the option bits of its
// own switches.

#include <cstdint>
#include <string>
#include <vector>

namespace morva::player {

enum PlayerOption : uint32_t {
  kOptionFullScreen = 1,   // start full screen when a file is opened
  kOptionScreenSaver = 2,  // the first key, button or movement ends the show
  kOptionFit = 4,          // initial display: fit the movie to the window
  kOptionShowOutside = 8,  // initial display: show the area outside the stage
};

struct PlayerCommandLine {
  std::string file_name;  // "" for a new, empty document
  uint32_t options = 0;
};

// Option bits of the switches among `args` (the program name excluded).
uint32_t ParsePlayerOptions(const std::vector<std::string>& args);
// The file and the option bits. A word starting with '-' is always a switch;
// one starting with '/' only when it names a switch of the player and no file
// of that path exists, so absolute paths open. The first other word is the
// file; later ones are ignored.
PlayerCommandLine ParsePlayerCommandLine(const std::vector<std::string>& args);

// The view's display mode (0..3) for the option bits.
int InitialDisplayMode(uint32_t options);

}  // namespace morva::player
