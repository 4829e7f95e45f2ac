#pragma once
// Where the program's help lives and which topic a help request opens.
#include <cstdint>
#include <string>

namespace morva {

// Context ids above 0x10000 come from windows that have no topic of their
// own; they all open the general topic 2.
inline uint32_t HelpContextTopic(uint32_t context_id) { return context_id > 0x10000 ? 2 : context_id; }

// The help of the program at `executable_path`: "<name>.chm" beside it, or
// the folder "<name>-help" beside it with "index.html" inside. "" when
// neither exists.
std::string FindHelpFile(const std::string& executable_path);

}  // namespace morva
