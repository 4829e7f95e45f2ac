// Every headless test binary runs with its own per-user folders, so no test
// reads or writes the settings, data or temporary files of the person running it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // Engine and image tests may make Qt objects; they never need a display.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  std::string base = (std::filesystem::temp_directory_path() / "morva-test-XXXXXX").string();
  if (mkdtemp(base.data()) != nullptr) {
    const std::filesystem::path root(base);
    for (const char* sub : {"data", "config", "tmp", "home", "home/Documents"}) {
      std::filesystem::create_directories(root / sub);
    }
    setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
    setenv("TMPDIR", (root / "tmp").c_str(), 1);
    setenv("HOME", (root / "home").c_str(), 1);
  }
  const int rc = RUN_ALL_TESTS();
  if (base.find("XXXXXX") == std::string::npos) {
    std::error_code ec;
    std::filesystem::remove_all(base, ec);
  }
  return rc;
}
