#include "platform/symbol_font_table.h"

#include <algorithm>
#include <exception>

#include "platform/file_util.h"
#include "platform/paths.h"

namespace morva {

namespace {

bool ParseHex(std::string_view text, uint32_t& value) {
  if (text.empty() || text.size() > 6) return false;
  value = 0;
  for (char c : text) {
    value <<= 4;
    if (c >= '0' && c <= '9')
      value |= static_cast<uint32_t>(c - '0');
    else if (c >= 'A' && c <= 'F')
      value |= static_cast<uint32_t>(c - 'A' + 10);
    else if (c >= 'a' && c <= 'f')
      value |= static_cast<uint32_t>(c - 'a' + 10);
    else
      return false;
  }
  return true;
}

std::vector<std::string_view> SplitTabs(std::string_view line) {
  std::vector<std::string_view> fields;
  size_t start = 0;
  while (true) {
    const size_t tab = line.find('\t', start);
    fields.push_back(line.substr(start, tab == std::string_view::npos ? std::string_view::npos : tab - start));
    if (tab == std::string_view::npos) break;
    start = tab + 1;
  }
  return fields;
}

// Where the shipped table may be, in order: beside the executable (a
// portable copy), the installed data folder next to the executable's bin
// folder, and the source tree's resource folder of the build.
std::vector<std::string> SymbolTableCandidates() {
  std::vector<std::string> paths;
  const std::string exe = ExecutableFolder();
  if (!exe.empty()) {
    paths.push_back(exe + "/" + kSymbolFontFile);
    paths.push_back(exe + "/res/" + kSymbolFontFile);
    paths.push_back(exe + "/../share/morvaflashbuilder/" + kSymbolFontFile);
  }
#ifdef MORVA_RES_DIR
  paths.push_back(std::string(MORVA_RES_DIR) + "/" + kSymbolFontFile);
#endif
  return paths;
}

struct ShippedTable {
  SymbolFontTable table;
  std::string path;
};

const ShippedTable& LoadShippedTable() {
  static const ShippedTable shipped = [] {
    ShippedTable result;
    for (const std::string& path : SymbolTableCandidates()) {
      if (!FileExists(path)) continue;
      try {
        const std::vector<uint8_t> bytes = ReadWholeFile(path, 1u << 20);
        SymbolFontTable table =
            SymbolFontTable::Parse(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
        if (table.size() == 0) continue;
        result.table = std::move(table);
        result.path = path;
        break;
      } catch (const std::exception&) {
        continue;
      }
    }
    return result;
  }();
  return shipped;
}

}  // namespace

SymbolFontTable SymbolFontTable::Parse(std::string_view text) {
  SymbolFontTable table;
  bool header = true;
  while (!text.empty()) {
    const size_t nl = text.find('\n');
    std::string_view line = text.substr(0, nl);
    text = nl == std::string_view::npos ? std::string_view{} : text.substr(nl + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (header) {
      header = false;
      continue;
    }
    const auto fields = SplitTabs(line);
    if (fields.size() < 3 || fields[0].empty()) continue;
    uint32_t code = 0;
    uint32_t cp = 0;
    // A variation selector may follow the code point; the glyph is that of
    // the code point alone.
    const std::string_view unicode = fields[2].substr(0, fields[2].find(' '));
    if (!ParseHex(fields[1], code) || code > 0xFF || !ParseHex(unicode, cp) || cp == 0 || cp > 0x10FFFF) {
      continue;
    }
    auto it = std::find(table.faces_.begin(), table.faces_.end(), fields[0]);
    size_t index = static_cast<size_t>(it - table.faces_.begin());
    if (it == table.faces_.end()) {
      table.faces_.emplace_back(fields[0]);
      table.maps_.emplace_back();
      table.maps_.back().fill(0);
    }
    table.maps_[index][code] = static_cast<char32_t>(cp);
  }
  return table;
}

const SymbolFontTable& SymbolFontTable::Shipped() { return LoadShippedTable().table; }

std::string SymbolFontTable::ShippedPath() { return LoadShippedTable().path; }

bool SymbolFontTable::IsSymbolFace(std::string_view face) const {
  return std::find(faces_.begin(), faces_.end(), face) != faces_.end();
}

char32_t SymbolFontTable::Lookup(std::string_view face, uint32_t code) const {
  const auto it = std::find(faces_.begin(), faces_.end(), face);
  if (it == faces_.end() || code > 0xFF) return 0;
  return maps_[static_cast<size_t>(it - faces_.begin())][code];
}

std::vector<uint8_t> SymbolFontTable::Codes(std::string_view face) const {
  std::vector<uint8_t> codes;
  const auto it = std::find(faces_.begin(), faces_.end(), face);
  if (it == faces_.end()) return codes;
  const auto& map = maps_[static_cast<size_t>(it - faces_.begin())];
  for (uint32_t c = 0; c < 256; ++c) {
    if (map[c] != 0) codes.push_back(static_cast<uint8_t>(c));
  }
  return codes;
}

size_t SymbolFontTable::size() const {
  size_t n = 0;
  for (const auto& map : maps_)
    n += static_cast<size_t>(std::count_if(map.begin(), map.end(), [](char32_t c) { return c != 0; }));
  return n;
}

}  // namespace morva
