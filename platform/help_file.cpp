#include "platform/help_file.h"

#include "platform/file_util.h"

namespace morva {

std::string FindHelpFile(const std::string& executable_path) {
  if (executable_path.empty()) return {};
  const std::string chm = executable_path + ".chm";
  if (FileExists(chm) && !IsExistingDirectory(chm)) return chm;
  const std::string html = executable_path + "-help/index.html";
  if (FileExists(html)) return html;
  return {};
}

}  // namespace morva
