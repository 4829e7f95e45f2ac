#pragma once
// Symbol fonts: faces with their own 8-bit codes, drawn through a table of
// (face, code) -> Unicode from a stand-in font that covers the code points.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace morva {

inline constexpr const char* kSymbolFontFile = "symbol-fonts.tsv";
inline constexpr const char* kSymbolStandInFamily = "Symbola";

class SymbolFontTable {
 public:
  // Parses the table text (tab-separated: font, hex code, hex code point with
  // an optional variation selector, note; first line a header). Malformed
  // lines are skipped.
  static SymbolFontTable Parse(std::string_view text);
  // The table the program ships, found beside the executable or in the
  // build's resource folder; an empty table when neither has it.
  static const SymbolFontTable& Shipped();
  // Where Shipped() found the file, or "" when it did not.
  static std::string ShippedPath();

  bool IsSymbolFace(std::string_view face) const;
  // The code point for a face's code, or 0 when the face has no such code.
  char32_t Lookup(std::string_view face, uint32_t code) const;
  // The faces in table order.
  const std::vector<std::string>& faces() const { return faces_; }
  // The codes a face maps, ascending.
  std::vector<uint8_t> Codes(std::string_view face) const;
  size_t size() const;

 private:
  std::vector<std::string> faces_;
  // Per face: 256 code points, 0 where unmapped.
  std::vector<std::array<char32_t, 256>> maps_;
};

}  // namespace morva
