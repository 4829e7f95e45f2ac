#pragma once
#include <string>
#include <string_view>

namespace morva {

// A character name suggested from a text (Shift-JIS): blanks (ASCII and
// full-width spaces, CR, LF, TAB) removed, then cut after the first character
// whose last byte lies at byte index 33 or later; a double-byte character is
// never split.
std::string MakeCharacterName(std::string_view text);

}  // namespace morva

namespace morva {

// A name typed by the user, made safe for a file name and a SWF label:
// CR, LF and TAB removed, blanks trimmed at both ends, then each of
// \ / : * ? " , < > | and . replaced by "_". Trail bytes of double-byte
// characters are never touched.
std::string CleanCharacterName(std::string_view text);

}  // namespace morva
