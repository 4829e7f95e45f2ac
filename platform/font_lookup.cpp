#include "platform/font_lookup.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cstdlib>
#include <mutex>

#include "platform/cp932.h"
#include "platform/symbol_font_table.h"

namespace morva {

namespace {

// The Windows face names documents use, and the installed families that stand
// in for them, in order of preference. The IPA fonts are the ones the program
// installs; the others are taken when the user has them instead.
constexpr const char* kPGothic[] = {"IPAPGothic", "Noto Sans CJK JP", "VL PGothic", "TakaoPGothic"};
constexpr const char* kGothic[] = {"IPAGothic", "Noto Sans Mono CJK JP", "VL Gothic", "TakaoGothic"};
constexpr const char* kPMincho[] = {"IPAPMincho", "Noto Serif CJK JP", "TakaoPMincho", "IPAexMincho"};
constexpr const char* kMincho[] = {"IPAMincho", "Noto Serif CJK JP", "TakaoMincho", "IPAexMincho"};
constexpr const char* kSymbol[] = {kSymbolStandInFamily};

struct StandInRow {
  const char* face;  // UTF-8
  std::span<const char* const> families;
};

// One face a line.
// clang-format off
constexpr StandInRow kStandIns[] = {
    {"ＭＳ Ｐゴシック", kPGothic},
    {"MS PGothic", kPGothic},
    {"ＭＳ ゴシック", kGothic},
    {"MS Gothic", kGothic},
    {"ＭＳ Ｐ明朝", kPMincho},
    {"MS PMincho", kPMincho},
    {"ＭＳ 明朝", kMincho},
    {"MS Mincho", kMincho},
    {"MS UI Gothic", kPGothic},
    {"メイリオ", kPGothic},
    {"Meiryo", kPGothic},
    {"Meiryo UI", kPGothic},
    {"Webdings", kSymbol},
    {"Wingdings", kSymbol},
    {"Wingdings 2", kSymbol},
    {"Wingdings 3", kSymbol},
};
// clang-format on

bool LooksSerif(std::string_view face) {
  return face.find("明朝") != std::string_view::npos || face.find("Mincho") != std::string_view::npos ||
         face.find("mincho") != std::string_view::npos || face.find("Serif") != std::string_view::npos;
}

struct FcFound {
  std::string family;
  std::string file;
  int index = 0;
  bool japanese = false;
};

// The service keeps a fontconfig configuration of its own, loaded on first
// use and released at exit, rather than the library's implicit default one
// (which is never released). Fontconfig is not safe to use from several
// threads at once, hence the lock.
struct FontconfigState {
  std::mutex mutex;
  FcConfig* config = nullptr;
  bool tried = false;
  ~FontconfigState() {
    if (config != nullptr) FcConfigDestroy(config);
  }
  // With the lock held.
  FcConfig* Config() {
    if (!tried) {
      tried = true;
      config = FcInitLoadConfigAndFonts();
    }
    return config;
  }
};

FontconfigState& Fontconfig() {
  static FontconfigState state;
  return state;
}

FcFound FoundFromPattern(FcPattern* font) {
  FcFound found;
  FcChar8* s = nullptr;
  if (FcPatternGetString(font, FC_FILE, 0, &s) == FcResultMatch) found.file = reinterpret_cast<const char*>(s);
  if (FcPatternGetString(font, FC_FAMILY, 0, &s) == FcResultMatch) found.family = reinterpret_cast<const char*>(s);
  int index = 0;
  if (FcPatternGetInteger(font, FC_INDEX, 0, &index) == FcResultMatch) found.index = index;
  FcLangSet* langs = nullptr;
  if (FcPatternGetLangSet(font, FC_LANG, 0, &langs) == FcResultMatch) {
    found.japanese = FcLangSetHasLang(langs, reinterpret_cast<const FcChar8*>("ja")) == FcLangEqual;
  }
  return found;
}

// An installed font of exactly this family (no substitution), the one
// nearest to the asked weight and slant.
std::optional<FcFound> FindFamily(const std::string& family, int weight, bool italic) {
  FontconfigState& fc = Fontconfig();
  std::lock_guard lock(fc.mutex);
  FcConfig* config = fc.Config();
  if (config == nullptr) return std::nullopt;
  FcPattern* pattern = FcPatternCreate();
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
  FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, FC_FILE, FC_INDEX, FC_WEIGHT, FC_SLANT, FC_LANG, nullptr);
  FcFontSet* set = FcFontList(config, pattern, objects);
  std::optional<FcFound> best;
  int best_score = 0;
  const int want_weight = FcWeightFromOpenType(weight <= 0 ? FW_NORMAL : std::min(weight, 1000));
  for (int i = 0; set != nullptr && i < set->nfont; ++i) {
    FcPattern* font = set->fonts[i];
    int w = FC_WEIGHT_REGULAR;
    int slant = FC_SLANT_ROMAN;
    FcPatternGetInteger(font, FC_WEIGHT, 0, &w);
    FcPatternGetInteger(font, FC_SLANT, 0, &slant);
    const int score = std::abs(w - want_weight) + ((slant != FC_SLANT_ROMAN) != italic ? 1000 : 0);
    FcFound found = FoundFromPattern(font);
    if (found.file.empty()) continue;
    // Keep the asked spelling of the family name when it is one of the font's names.
    found.family = family;
    if (!best || score < best_score || (score == best_score && found.file < best->file)) {
      best = found;
      best_score = score;
    }
  }
  if (set != nullptr) FcFontSetDestroy(set);
  FcObjectSetDestroy(objects);
  FcPatternDestroy(pattern);
  return best;
}

// The best font fontconfig offers for Japanese text of that kind.
std::optional<FcFound> FindJapaneseFallback(bool serif) {
  FontconfigState& fc = Fontconfig();
  std::lock_guard lock(fc.mutex);
  FcConfig* config = fc.Config();
  if (config == nullptr) return std::nullopt;
  FcPattern* pattern = FcPatternCreate();
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(serif ? "serif" : "sans-serif"));
  FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8*>("ja"));
  FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
  FcConfigSubstitute(config, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(config, pattern, &result);
  std::optional<FcFound> found;
  if (match != nullptr) {
    FcFound f = FoundFromPattern(match);
    if (!f.file.empty()) found = f;
    FcPatternDestroy(match);
  }
  FcPatternDestroy(pattern);
  return found;
}

}  // namespace

std::string StripVertical(const std::string& face) { return !face.empty() && face[0] == '@' ? face.substr(1) : face; }

bool IsFamilyInstalled(const std::string& family) { return FindFamily(family, FW_NORMAL, false).has_value(); }

std::span<const char* const> FaceStandIns(std::string_view face_utf8) {
  for (const StandInRow& row : kStandIns) {
    if (face_utf8 == row.face) return row.families;
  }
  return {};
}

std::optional<ResolvedFace> ResolveFaceName(const std::string& face_cp932, int weight, bool italic,
                                            bool allow_fallback) {
  const std::string face = Cp932ToUtf8(StripVertical(face_cp932));
  auto make = [](ResolvedFace::Kind kind, const FcFound& f) {
    ResolvedFace r;
    r.kind = kind;
    r.family = f.family;
    r.file = f.file;
    r.index = f.index;
    r.japanese = f.japanese;
    return r;
  };
  // The four symbol faces are always drawn through the code table, so a
  // document looks the same on every machine.
  if (SymbolFontTable::Shipped().IsSymbolFace(face)) {
    if (auto f = FindFamily(kSymbolStandInFamily, FW_NORMAL, false)) return make(ResolvedFace::Kind::kSymbol, *f);
    return std::nullopt;
  }
  if (!face.empty()) {
    if (auto f = FindFamily(face, weight, italic)) return make(ResolvedFace::Kind::kInstalled, *f);
    for (const char* family : FaceStandIns(face)) {
      if (auto f = FindFamily(family, weight, italic)) return make(ResolvedFace::Kind::kStandIn, *f);
    }
  }
  if (!allow_fallback) return std::nullopt;
  if (auto f = FindJapaneseFallback(LooksSerif(face))) return make(ResolvedFace::Kind::kFallback, *f);
  return std::nullopt;
}

std::optional<ResolvedFace> ResolveFace(const LogFont& lf) {
  return ResolveFaceName(lf.FaceName(), lf.lfWeight, lf.lfItalic != 0, /*allow_fallback=*/true);
}

}  // namespace morva
