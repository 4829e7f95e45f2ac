#include "swf/html_page.h"

#include <cstdio>
#include <span>
#include <system_error>

#include "platform/cp932.h"
#include "platform/file_util.h"

namespace morva {

namespace {

// https: the codebase line points at an installable binary.
constexpr char kCodebaseAddress[] = "https://download.macromedia.com/pub/shockwave/cabs/flash/swflash.cab";
constexpr char kPluginsPage[] =
    "https://www.macromedia.com/jp/shockwave/download/index.cgi?P1_Prod_Version=ShockwaveFlash";

const char* const kQualityNames[] = {"low", "autolow", "autohigh", "medium", "high", "best"};

const char* QualityName(int quality) {
  return quality >= 0 && quality < 6 ? kQualityNames[quality] : nullptr;
}

const char* WindowModeName(int windowMode) {
  if (windowMode == 1) return "opaque";
  if (windowMode == 2) return "transparent";
  return nullptr;
}

void AppendPercent(std::string& out, unsigned char c) {
  char buf[4];
  std::snprintf(buf, sizeof buf, "%%%02X", c);
  out += buf;
}

// The reference is always a file name beside the page: a ':' could make it a
// scheme ("javascript:") and a '\\' a path to another host, so both are
// encoded along with what HTML and URLs give meaning to.
bool NeedsEscape(unsigned char c) {
  switch (c) {
    case '"': case '\'': case '<': case '>': case '&': case '#': case '?': case '%': case ':': case '\\':
      return true;
    default:
      return c < 0x20 || c == 0x7F;
  }
}

// Length of the UTF-8 sequence starting at text[pos]; 1 for a byte that does
// not start a well-formed sequence.
size_t Utf8SequenceLength(const std::string& text, size_t pos) {
  const unsigned char c = static_cast<unsigned char>(text[pos]);
  size_t n = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 1;
  if (pos + n > text.size()) return 1;
  for (size_t i = 1; i < n; ++i) {
    if ((static_cast<unsigned char>(text[pos + i]) & 0xC0) != 0x80) return 1;
  }
  return n;
}

}  // namespace

std::string HtmlMovieReference(const std::string& swfPath) {
  const size_t slash = swfPath.rfind('/');
  const std::string name = slash == std::string::npos ? swfPath : swfPath.substr(slash + 1);
  std::string out;
  for (size_t pos = 0; pos < name.size();) {
    const size_t n = Utf8SequenceLength(name, pos);
    const std::string piece = name.substr(pos, n);
    pos += n;
    if (n == 1 && NeedsEscape(static_cast<unsigned char>(piece[0]))) {
      AppendPercent(out, static_cast<unsigned char>(piece[0]));
      continue;
    }
    const std::optional<std::string> sjis = Utf8ToCp932(piece);
    if (sjis && !sjis->empty()) {
      out += *sjis;
    } else {
      for (char c : piece) AppendPercent(out, static_cast<unsigned char>(c));
    }
  }
  return out;
}

std::string BuildHtmlPage(const std::string& swfPath, const HtmlPageOptions& options) {
  char size[64];
  std::snprintf(size, sizeof size, "width=\"%d\" height=\"%d\"", options.width, options.height);
  char color[8];
  std::snprintf(color, sizeof color, "%02X%02X%02X", GetRValue(options.background), GetGValue(options.background),
                GetBValue(options.background));
  const std::string movie = HtmlMovieReference(swfPath);
  const char* quality = QualityName(options.quality);
  const char* wmode = WindowModeName(options.windowMode);
  auto flag = [](bool on) { return std::string(on ? "true" : "false"); };

  std::string page;
  auto line = [&page](const std::string& text) {
    page += text;
    page += "\r\n";
  };
  line("<HTML>");
  line("<HEAD>");
  line("<META http-equiv=\"Content-Type\" content=\"text/html; charset=Shift_JIS\">");
  line("<META name=\"generator\" content=\"Tolve Software Developement Morva Flash Builder\">");
  line("<TITLE></TITLE>");
  line("</HEAD>");
  line("<BODY>");
  line("<P align=\"center\">");
  line(*Utf8ToCp932("<!-- これ以降 Flash ムービー用タグ -->"));
  line("<OBJECT classid=\"clsid:D27CDB6E-AE6D-11cf-96B8-444553540000\" ");
  line(std::string("    codebase=\"") + kCodebaseAddress + "#version=5,0,0,0\"");
  line(std::string("    ") + size + ">");
  line("  <PARAM name=\"MOVIE\" value=\"" + movie + "\">");
  line("  <PARAM name=\"PLAY\" value=\"" + flag(options.play) + "\">");
  line("  <PARAM name=\"LOOP\" value=\"" + flag(options.loop) + "\">");
  line("  <PARAM name=\"MENU\" value=\"" + flag(options.menu) + "\">");
  if (quality) line(std::string("  <PARAM name=\"QUALITY\" value=\"") + quality + "\">");
  if (wmode) line(std::string("  <PARAM name=\"WMODE\" value=\"") + wmode + "\">");
  line(std::string("  <PARAM name=\"BGCOLOR\" value=\"#") + color + "\">");
  line("  <EMBED src=\"" + movie + "\"");
  line("    play=" + flag(options.play));
  line("    loop=" + flag(options.loop));
  line("    menu=" + flag(options.menu));
  if (quality) line(std::string("    quality=") + quality);
  if (wmode) line(std::string("    wmode=") + wmode);
  line(std::string("    bgcolor=#") + color);
  line(std::string("    ") + size);
  line("    type=\"application/x-shockwave-flash\"");
  line(std::string("    pluginspage=\"") + kPluginsPage + "\">");
  line("</OBJECT>");
  line(*Utf8ToCp932("<!-- Flash ムービー用タグの終わり-->"));
  line("</P>");
  line("</BODY>");
  line("</HTML>");
  return page;
}

bool WriteHtmlPage(const std::string& swfPath, const std::string& htmlPath, const HtmlPageOptions& options) {
  const std::string page = BuildHtmlPage(swfPath, options);
  try {
    WriteFileAtomically(htmlPath, std::span(reinterpret_cast<const uint8_t*>(page.data()), page.size()));
  } catch (const std::system_error&) {
    return false;
  }
  return true;
}

}  // namespace morva
