#pragma once
// The bytes of a file in the tests' data folder (tests/data), as a fixture
// movie or picture; empty when it cannot be read, which the caller's size
// check reports.

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace morva_test {

inline std::vector<uint8_t> ReadTestFile(const std::string& name) {
  std::ifstream in(std::string(MORVA_TEST_DATA_DIR) + "/" + name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace morva_test
