#pragma once
// The authoring program's command line: an optional document to open, and
// the switches of the class library's parser. A switch begins with '-' or
// '/'; a '/' word is a switch only when it is a known switch name and no file
// of that path exists, so absolute paths still open.

#include <string>
#include <vector>

namespace morva {

struct CommandLineInfo {
  bool show_splash = true;
  std::string file_name;                  // "" for a new document
  std::vector<std::string> ignored;       // switches this program does not act on
};

CommandLineInfo ParseCommandLine(const std::vector<std::string>& args);

}  // namespace morva
