#pragma once
// A fresh folder under the system's temporary folder, removed with all it
// holds when the test ends (even where a test took its permissions away).
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace morva::testing {

struct TempFolder {
  std::filesystem::path path;

  explicit TempFolder(const char* prefix = "morva-test") {
    std::string base = (std::filesystem::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
    if (::mkdtemp(base.data()) != nullptr) path = base;
  }
  ~TempFolder() {
    if (path.empty()) return;
    std::error_code ec;
    std::filesystem::permissions(path, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(path, ec);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
};

}  // namespace morva::testing
