#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "saver/saver_mode.h"

using namespace morva;

TEST(SaverMode, CommandLineTable) {
  const std::set<uint64_t> windows = {123, 0x1a00007};
  SaverEnvironment env;
  env.window_exists = [&](uint64_t w) { return windows.count(w) != 0; };
  env.path_exists = [](const std::string& p) { return p == "/S"; };
  struct Case {
    std::vector<std::string> args;
    SaverMode mode;
    uint64_t parent;
  };
  const Case cases[] = {
      {{}, SaverMode::kConfigure, 0},
      {{"/s"}, SaverMode::kFullScreen, 0},
      {{"-S"}, SaverMode::kFullScreen, 0},
      {{"/s", "123"}, SaverMode::kFullScreen, 0},
      {{"/p", "123"}, SaverMode::kPreview, 123},
      {{"-P", "0x1A00007"}, SaverMode::kPreview, 0x1a00007},
      {{"/p"}, SaverMode::kNone, 0},
      {{"/p", "124"}, SaverMode::kNone, 0},
      {{"/p", "12x"}, SaverMode::kNone, 0},
      {{"/p", "-123"}, SaverMode::kNone, 0},
      {{"/p", "99999999999999999999999"}, SaverMode::kNone, 0},
      {{"/c"}, SaverMode::kConfigure, 0},
      {{"/c:123"}, SaverMode::kConfigure, 123},
      {{"-C:124"}, SaverMode::kConfigure, 0},
      {{"/c", "123"}, SaverMode::kConfigure, 123},
      {{"/c:123", "999"}, SaverMode::kConfigure, 123},
      {{"/c", "999"}, SaverMode::kConfigure, 0},
      {{"/a", "123"}, SaverMode::kChangePassword, 123},
      {{"/A"}, SaverMode::kChangePassword, 0},
      {{"/x"}, SaverMode::kNone, 0},
      {{"s"}, SaverMode::kNone, 0},
      {{"/"}, SaverMode::kNone, 0},
      {{""}, SaverMode::kNone, 0},
      {{"/S"}, SaverMode::kNone, 0},  // an existing file of that path is not a switch
      {{"foo", "/s"}, SaverMode::kNone, 0},
  };
  for (const Case& c : cases) {
    std::string label;
    for (const auto& a : c.args) label += "[" + a + "]";
    const SaverCommand cmd = ParseSaverMode(c.args, env);
    EXPECT_EQ(cmd.mode, c.mode) << label;
    EXPECT_EQ(cmd.parent, c.parent) << label;
  }
}

TEST(SaverMode, WithoutWindowSystemNoWindowExists) {
  const SaverEnvironment env;  // no predicates: nothing exists
  EXPECT_EQ(ParseSaverMode({"/p", "123"}, env).mode, SaverMode::kNone);
  EXPECT_EQ(ParseSaverMode({"/c", "123"}, env).parent, 0u);
}

TEST(SaverMode, WindowHandleTable) {
  EXPECT_EQ(ParseWindowHandle("4194311"), 4194311u);
  EXPECT_EQ(ParseWindowHandle("0x400007"), 0x400007u);
  EXPECT_EQ(ParseWindowHandle("4294967295"), 4294967295u);
  for (const char* bad : {"", "0", "0x", "4294967296", "+5", " 5", "5 ", "0x1g", "1e3"}) {
    EXPECT_FALSE(ParseWindowHandle(bad).has_value()) << bad;
  }
}
