#pragma once
// Shift-JIS (code page 932) text. The model keeps every name and text as the
// CP932 bytes the document stores; conversion to the UI's Unicode happens only
// at the window boundary. A stored name is never re-encoded (CP932 has
// duplicate mappings, so a round trip through Unicode can change bytes).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace morva {

// First byte of a double-byte character (0x81-0x9F, 0xE0-0xFC).
bool IsCp932LeadByte(unsigned char c);

// Byte length (1 or 2) of the character starting at `pos`; a lead byte at the
// very end of the text counts as a single byte.
size_t Cp932CharLength(std::string_view text, size_t pos);

// UTF-8 to CP932; std::nullopt when some character has no CP932 form, so the
// caller can refuse the input where it is typed.
std::optional<std::string> Utf8ToCp932(std::string_view utf8);

// CP932 to UTF-8; bytes that are not valid CP932 become U+FFFD.
std::string Cp932ToUtf8(std::string_view cp932);

// Removes ASCII blanks (space, tab, CR, LF) from both ends.
std::string TrimCp932(std::string_view text);

// Compares character by character, a double-byte character counting as the
// 16-bit value lead * 256 + trail; returns <0, 0 or >0.
int CompareCp932(std::string_view a, std::string_view b);

// The longest prefix of at most `max_bytes` bytes that does not split a
// double-byte character.
std::string CutCp932(std::string_view text, size_t max_bytes);

// Finds `needle` as whole characters (a trail byte never starts a match);
// returns the byte offset or std::string_view::npos.
size_t FindCp932(std::string_view text, std::string_view needle);

// The Unicode code point of a CP932 character code (single byte, or
// (lead << 8) | trail); 0 when the code is not a CP932 character.
char32_t Cp932CodeToUnicode(uint32_t code);

}  // namespace morva
