/*
 * Assembles uncompressed SWF files in memory and can write them to the temporary folder for a
 * window to open. Tags collect in one buffer in call order, while the rectangle, rate and frame
 * count are kept apart, because the header can be completed once the total size is known. A test
 * adds its tags, calls End() last, then takes Bytes(). The macro at the end supplies main() for a
 * test class.
 */
#pragma once
// Small movies built in code for the player's window tests, and a main()
// that runs a test class on a plain QApplication with isolated user folders.
#include <QApplication>
#include <QTest>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/ui_test_main.h"

namespace morva::testing {

class SwfBuilder {
 public:
  // An uncompressed movie of `width` x `height` twips at `rate` (8.8).
  SwfBuilder(int32_t width, int32_t height, uint16_t rate = 0x0C00) : rate_(rate) { WriteRect(0, width, 0, height); }

  // The tag word holds the code above a 6-bit length, low byte first: a 3-byte colour is 9 << 6 |
  // 3 = 0x0243. The length 0x3F is reserved to announce a 32-bit one, so a body of exactly 63
  // bytes already needs the long form. Codes must stay below 1024 to fit.
  void Tag(int code, const std::vector<uint8_t>& body) {
    if (body.size() < 0x3F) {
      Put16(static_cast<uint16_t>(code << 6 | body.size()));
    } else {
      Put16(static_cast<uint16_t>(code << 6 | 0x3F));
      Put32(static_cast<uint32_t>(body.size()));
    }
    tags_.insert(tags_.end(), body.begin(), body.end());
  }
  void Background(uint8_t r, uint8_t g, uint8_t b) { Tag(9, {r, g, b}); }
  void ShowFrame() {
    Tag(1, {});
    ++frames_;
  }
  // fscommand(command, args) as the movie's getURL action.
  void FsCommandAction(const std::string& command, const std::string& args) {
    std::vector<uint8_t> action{0x83, 0, 0};
    const std::string url = "FSCommand:" + command;
    action.insert(action.end(), url.begin(), url.end());
    action.push_back(0);
    action.insert(action.end(), args.begin(), args.end());
    action.push_back(0);
    // The length leaves out the action's own 3 bytes and is patched in once both strings and their
    // zeros are there. "quit" with no argument gives 14 + 1 + 0 + 1 = 16.
    const size_t len = action.size() - 3;
    action[1] = static_cast<uint8_t>(len);
    action[2] = static_cast<uint8_t>(len >> 8);
    action.push_back(0);  // end of actions
    Tag(12, action);
  }
  void End() { Tag(0, {}); }

  std::vector<uint8_t> Bytes() const {
    std::vector<uint8_t> out{'F', 'W', 'S', 5, 0, 0, 0, 0};
    out.insert(out.end(), rect_.begin(), rect_.end());
    out.push_back(static_cast<uint8_t>(rate_));
    out.push_back(static_cast<uint8_t>(rate_ >> 8));
    out.push_back(static_cast<uint8_t>(frames_));
    out.push_back(static_cast<uint8_t>(frames_ >> 8));
    out.insert(out.end(), tags_.begin(), tags_.end());
    // Taken after the tags are appended, since the field counts the whole file including these 8
    // bytes.
    const uint32_t n = static_cast<uint32_t>(out.size());
    for (int i = 0; i < 4; ++i) out[4 + i] = static_cast<uint8_t>(n >> (8 * i));
    return out;
  }

 private:
  // Each edge is stored in 16 signed bits, so it must lie within -32768 to 32767 twips; 11000 is
  // 550 pixels.
  void WriteRect(int32_t x0, int32_t x1, int32_t y0, int32_t y1) {
    const int n = 16;
    uint64_t bits = 0;
    int count = 0;
    std::vector<uint8_t> out;
    auto put = [&](uint32_t v, int width) {
      for (int i = width - 1; i >= 0; --i) {
        bits = bits << 1 | ((v >> i) & 1u);
        if (++count == 8) {
          out.push_back(static_cast<uint8_t>(bits));
          bits = 0;
          count = 0;
        }
      }
    };
    put(n, 5);
    for (int32_t v : {x0, x1, y0, y1}) put(static_cast<uint32_t>(v), n);
    // 5 + 4 * 16 = 69 bits leave 5 over after 8 bytes; shifting by 3 puts them at the top of the
    // ninth.
    if (count > 0) out.push_back(static_cast<uint8_t>(bits << (8 - count)));
    rect_ = out;
  }
  void Put16(uint16_t v) {
    tags_.push_back(static_cast<uint8_t>(v));
    tags_.push_back(static_cast<uint8_t>(v >> 8));
  }
  void Put32(uint32_t v) {
    for (int i = 0; i < 4; ++i) tags_.push_back(static_cast<uint8_t>(v >> (8 * i)));
  }

  uint16_t rate_;
  uint16_t frames_ = 0;
  std::vector<uint8_t> rect_;
  std::vector<uint8_t> tags_;
};

// An existing file of that name is replaced. The stream closes on return, so the caller can open
// the path at once.
inline std::string WriteTestFile(const std::string& name, const std::vector<uint8_t>& bytes) {
  const std::filesystem::path path = std::filesystem::temp_directory_path() / name;
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return path.string();
}

}  // namespace morva::testing

#define MORVA_PLAYER_TEST_MAIN(TestClass) MORVA_TEST_MAIN_ON(QApplication, TestClass)
