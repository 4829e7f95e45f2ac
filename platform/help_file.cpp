#include "platform/help_file.h"

#include "platform/file_util.h"

namespace morva {

std::string FindHelpFile(const std::string& executable_path) {
  if (executable_path.empty()) return {};
  const std::string chm = executable_path + ".chm";
  if (FileExists(chm) && !IsExistingDirectory(chm)) return chm;
  const std::string html = executable_path + "-help/index.html";
  if (FileExists(html)) return html;
  // Installed, the pages live with the program's other data files.
  const size_t slash = executable_path.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string(".") : executable_path.substr(0, slash);
  const std::string installed = folder + "/../share/morvaflashbuilder/help/index.html";
  if (FileExists(installed)) return installed;
  return {};
}

}  // namespace morva
