#include "platform/cp932.h"

#include <gtest/gtest.h>

namespace morva {
namespace {

// "シーン1" in CP932; 0x5C ("表" has trail byte 0x5C) tests the classic trap.
const std::string kScene1 = "\x83\x56\x81\x5B\x83\x93" "1";
const std::string kHyo = "\x95\x5C";

TEST(Cp932, ConvertsBothWays) {
  EXPECT_EQ(Utf8ToCp932("シーン1"), kScene1);
  EXPECT_EQ(Cp932ToUtf8(kScene1), "シーン1");
  EXPECT_EQ(Cp932ToUtf8(kHyo), "表");
  EXPECT_EQ(Utf8ToCp932("ＭＳ Ｐゴシック").value().size(), 15u);
}

TEST(Cp932, RefusesTextWithoutACp932Form) {
  EXPECT_FALSE(Utf8ToCp932("emoji 😀").has_value());
  EXPECT_FALSE(Utf8ToCp932("한국어").has_value());
  EXPECT_TRUE(Utf8ToCp932("").has_value());
}

TEST(Cp932, InvalidBytesBecomeReplacementCharacters) {
  EXPECT_EQ(Cp932ToUtf8("a\x81"), "a\xEF\xBF\xBD");
  EXPECT_EQ(Cp932ToUtf8("\xA0z"), "\xEF\xBF\xBDz");
}

TEST(Cp932, LeadBytesAndCharacterLengths) {
  EXPECT_TRUE(IsCp932LeadByte(0x81));
  EXPECT_TRUE(IsCp932LeadByte(0x9F));
  EXPECT_TRUE(IsCp932LeadByte(0xE0));
  EXPECT_TRUE(IsCp932LeadByte(0xFC));
  EXPECT_FALSE(IsCp932LeadByte(0x80));
  EXPECT_FALSE(IsCp932LeadByte(0xA0));  // half-width katakana are single bytes
  EXPECT_FALSE(IsCp932LeadByte(0xB1));
  EXPECT_FALSE(IsCp932LeadByte('A'));
  EXPECT_EQ(Cp932CharLength(kHyo, 0), 2u);
  EXPECT_EQ(Cp932CharLength("\x81", 0), 1u);  // a lone lead byte at the end
}

TEST(Cp932, CutNeverSplitsADoubleByteCharacter) {
  EXPECT_EQ(CutCp932(kScene1, 3), "\x83\x56");
  EXPECT_EQ(CutCp932(kScene1, 4), "\x83\x56\x81\x5B");
  EXPECT_EQ(CutCp932(kScene1, 100), kScene1);
  EXPECT_EQ(CutCp932("a" + kHyo, 2), "a");
}

TEST(Cp932, TrimCompareAndFindWorkOnCharacters) {
  EXPECT_EQ(TrimCp932(" \t" + kHyo + " \r\n"), kHyo);
  EXPECT_EQ(TrimCp932("   "), "");
  EXPECT_EQ(CompareCp932(kHyo, kHyo), 0);
  EXPECT_LT(CompareCp932("a", "b"), 0);
  EXPECT_GT(CompareCp932("ab", "a"), 0);
  // A double-byte character sorts by its 16-bit value against single bytes.
  EXPECT_GT(CompareCp932(kHyo, "\x5C"), 0);
  // The backslash in the trail of "表" is not a match for "\\".
  EXPECT_EQ(FindCp932(kHyo + "\\", "\\"), 2u);
  EXPECT_EQ(FindCp932(kHyo, "\\"), std::string_view::npos);
}

}  // namespace
}  // namespace morva
