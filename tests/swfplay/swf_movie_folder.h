#pragma once
// A fresh folder for movies that load other movies from files beside them.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/temp_folder.h"

namespace morva::swftest {

struct MovieFolder : testing::TempFolder {
  MovieFolder() : TempFolder("swf-movies"), dir(path) {}
  // Writes `bytes` as the file `name` in the folder; its whole path.
  std::string Write(const std::string& name, const std::vector<uint8_t>& bytes) const {
    std::ofstream(dir / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return (dir / name).string();
  }
  const std::filesystem::path dir;
};

}  // namespace morva::swftest
