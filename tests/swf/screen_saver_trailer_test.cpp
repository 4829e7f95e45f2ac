#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "platform/damaged_error.h"
#include "swf/screen_saver_trailer.h"

using namespace morva;

TEST(ScreenSaverTrailer, GoldenTailBytes) {
  ScreenSaverTrailer t;
  t.EnableKeyborad = 1;
  t.EnableMouse = 0;
  t.HideOutside = 1;
  t.Zoom = 0;
  t.Background = 0x00332211;
  t.author = "ab";
  t.comment = "c";
  const std::vector<uint8_t> tail = MakeScreenSaverTail(t, 0x01020304);
  const std::vector<uint8_t> expected = {
      'a', 'b', 0, 'c', 0,                                // texts
      'M', 'R', 'Q', 'V', 0x04, 0x03, 0x02, 0x01,        // magic, SwfLength
      5, 0, 0, 0,                                        // TextLength, padding
      1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0,    // keyboard, mouse, hide, zoom
      0x11, 0x22, 0x33, 0, 0, 0, 0, 0, 0, 0, 0, 0};      // background, two zero references
  EXPECT_EQ(tail, expected);

  const ScreenSaverTrailer back = DecodeScreenSaverTrailer(std::span(tail).subspan(5));
  EXPECT_EQ(back.SwfLength, 0x01020304u);
  EXPECT_EQ(back.TextLength, 5);
  EXPECT_EQ(back.EnableKeyborad, 1u);
  EXPECT_EQ(back.EnableMouse, 0u);
  EXPECT_EQ(back.HideOutside, 1u);
  EXPECT_EQ(back.Zoom, 0u);
  EXPECT_EQ(back.Background, 0x00332211u);
}

TEST(ScreenSaverTrailer, DefaultsAndEmptyTexts) {
  const ScreenSaverTrailer t;
  EXPECT_EQ(t.EnableKeyborad, 0u);
  EXPECT_EQ(t.EnableMouse, 0u);
  EXPECT_EQ(t.HideOutside, 1u);
  EXPECT_EQ(t.Zoom, 1u);
  EXPECT_EQ(t.Background, 0u);
  const auto tail = MakeScreenSaverTail(t, 10);
  ASSERT_EQ(tail.size(), 42u);
  EXPECT_EQ(tail[0], 0);
  EXPECT_EQ(tail[1], 0);
  EXPECT_EQ(tail[2 + 8], 2);  // TextLength
}

TEST(ScreenSaverTrailer, DecodeRefusesWrongSizeOrMagic) {
  auto bytes = EncodeScreenSaverTrailer(ScreenSaverTrailer{});
  EXPECT_THROW(DecodeScreenSaverTrailer(std::span(bytes).first(39)), DamagedError);
  bytes[3] = 'W';
  EXPECT_THROW(DecodeScreenSaverTrailer(bytes), DamagedError);
}

TEST(ScreenSaverTrailer, TextsThatDoNotFitTheLengthAreRefused) {
  const std::string author(40000, 'a');
  EXPECT_EQ(MakeScreenSaverTextBlock(author, std::string(65533 - 40000, 'c')).size(), 65535u);
  EXPECT_THROW(MakeScreenSaverTextBlock(author, std::string(65534 - 40000, 'c')), std::length_error);
}

TEST(ScreenSaverTrailer, SplitTextBlockCases) {
  struct Case {
    const char* name;
    std::vector<uint8_t> block;
    std::string author, comment;
  };
  const Case cases[] = {
      {"both", {'x', 0, 'y', 'z', 0}, "x", "yz"},
      {"empty texts", {0, 0}, "", ""},
      {"author without NUL", {'x', 'y'}, "xy", ""},
      {"comment without NUL", {'x', 0, 'y'}, "x", "y"},
      {"empty block", {}, "", ""},
      {"extra bytes after the comment", {'a', 0, 'b', 0, 'q'}, "a", "b"},
  };
  for (const Case& c : cases) {
    std::string author = "old", comment = "old";
    SplitScreenSaverTextBlock(c.block, author, comment);
    EXPECT_EQ(author, c.author) << c.name;
    EXPECT_EQ(comment, c.comment) << c.name;
  }
}
