#pragma once
// Font lookup: which installed font draws a face name that documents store
// (the face itself, a stand-in from the table of Windows faces, a symbol font
// through its code table, or fontconfig's best Japanese font), by fontconfig.

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/log_font.h"

namespace morva {

// How a face name was resolved (for diagnostics, the README and tests).
struct ResolvedFace {
  enum class Kind {
    kInstalled,  // a font of exactly that family is installed
    kStandIn,    // the face name's stand-in from the mapping table
    kSymbol,     // a symbol font drawn through the code table
    kFallback,   // the best Japanese font fontconfig offers
  };
  Kind kind = Kind::kFallback;
  std::string family;  // the family of the font used (UTF-8)
  std::string file;
  int index = 0;          // face index inside the file
  bool japanese = false;  // the font covers Japanese
};

// The families that stand in for a Windows face name (UTF-8), in order of
// preference; empty for a face not in the table.
std::span<const char* const> FaceStandIns(std::string_view face_utf8);

// Resolution of a record's face through fontconfig, as CreateFont does it.
std::optional<ResolvedFace> ResolveFace(const LogFont& lf);

// As ResolveFace for a CP932 face name; without `allow_fallback`, a face that
// is neither installed nor in the stand-in table resolves to nothing.
std::optional<ResolvedFace> ResolveFaceName(const std::string& face_cp932, int weight, bool italic,
                                            bool allow_fallback);

// Whether a font of exactly this family (UTF-8) is installed.
bool IsFamilyInstalled(const std::string& family);

// The face name without the "@" that asks for vertical writing.
std::string StripVertical(const std::string& face);

}  // namespace morva
