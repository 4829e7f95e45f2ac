#pragma once
// The HTML page that embeds a published movie: a Shift_JIS page with an
// OBJECT element for the ActiveX control and an EMBED element for the
// browser plug-in, centred on an otherwise empty page.

#include <string>

#include "platform/geometry.h"

namespace morva {

struct HtmlPageOptions {
  bool play = true;
  bool loop = true;
  bool menu = true;
  int quality = 4;     // 0 low, 1 autolow, 2 autohigh, 3 medium, 4 high, 5 best
  int windowMode = 0;  // 0 window, 1 opaque, 2 transparent
  int width = 550;     // movie size in pixels
  int height = 400;
  COLORREF background = 0x00FFFFFF;
};

// How the page names the movie: the file name of `swfPath` (UTF-8), as
// Shift-JIS bytes. Characters that would change what the attribute or the
// address means (quotes, '<', '>', '&', '#', '?', '%', controls) and those
// with no Shift-JIS form are percent-encoded (UTF-8), so a plain name stays
// byte for byte as it is.
std::string HtmlMovieReference(const std::string& swfPath);

// The whole page as Shift-JIS bytes, lines ending in CR LF.
std::string BuildHtmlPage(const std::string& swfPath, const HtmlPageOptions& options);

// Writes the page to `htmlPath` in one piece, replacing any file there only
// by a complete page. Returns false when the file could not be written.
bool WriteHtmlPage(const std::string& swfPath, const std::string& htmlPath, const HtmlPageOptions& options);

}  // namespace morva
