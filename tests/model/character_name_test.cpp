/*
 * Checks that CleanCharacterName trims outer blanks, drops control characters and turns characters
 * such as slashes and dots into underscores, without touching the second byte of a double-byte
 * character.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/character_name.h"
#include "platform/cp932.h"

namespace morva {
namespace {

TEST(CharacterName, Clean) {
  struct Case {
    const char* name;
    std::string typed;
    std::string expected;
  };
  // A scan byte by byte would replace 0x5C and break the character; only the slash after it may
  // change.
  const std::string hyou = "\x95\x5C";  // 表: its trail byte is a backslash
  const std::vector<Case> cases = {
      {"separators and dots", " a/b.c ", "a_b_c"},
      {"every replaced character", "\\/:*?\",<>|.", "___________"},
      {"control characters removed", "a\tb\r\nc", "abc"},
      {"blanks inside kept", "a b", "a b"},
      {"blanks only", "   ", ""},
      {"trail byte untouched", hyou + "/", hyou + "_"},
  };
  for (const Case& c : cases) EXPECT_EQ(CleanCharacterName(c.typed), c.expected) << c.name;
}

}  // namespace
}  // namespace morva
