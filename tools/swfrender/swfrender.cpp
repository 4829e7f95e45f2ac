// swfrender IN.swf OUT.png [--frame F] [--ticks N] [--play N] [--width W --height H] [--trace FILE]
// Renders one frame of a movie headless (frames count from 0). The size
// defaults to the movie's own; the picture fills it in show-all mode.
// --ticks N advances the movie N frame ticks after going to the frame, as the
// player does while it shows it: the main timeline stays stopped there, but
// sprites keep playing, so the picture is what a person sees N frames later.
// --play N plays the movie from its start as the player does, the root
// timeline running on its own, and shows N frames in all, counting the first;
// the picture is the last of them. It takes the place of --frame and --ticks.
// An FSCommand "quit" ends the play after the frame that sent it.
// --trace FILE writes each line the movie's scripts trace to FILE ("-" for
// standard output), in the order they ran, as UTF-8.
// --figures prints what drawing the frame spent of its budget to standard
// error; --unmetered draws it whole whatever it costs, as no player does.
// --codepage 932|1252 sets the system code page movie text is read in; by
// default it follows the locale (LC_ALL, LC_CTYPE, then LANG): a Japanese
// locale gives 932 (Shift-JIS), any other, C and POSIX included, 1252.
// The PNG is written atomically: on any failure the exit code is 1 and a
// previous file at OUT.png is left as it was.

#include <QBuffer>
#include <QByteArray>
#include <QImage>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <span>
#include <string>

#include "platform/file_util.h"
#include "swfplay/script/code_page.h"
#include "swfplay/swf_player.h"

namespace {

int Usage() {
  std::fprintf(stderr,
               "usage: swfrender IN.swf OUT.png [--frame F] [--ticks N] [--play N] [--width W --height H] "
               "[--trace FILE] [--codepage 932|1252] [--figures] [--unmetered]\n");
  return 2;
}

bool ParseInt(const char* s, int min, int max, int* out) {
  char* end = nullptr;
  const long v = std::strtol(s, &end, 10);
  if (end == s || *end != '\0' || v < min || v > max) return false;
  *out = static_cast<int>(v);
  return true;
}

// Writes trace lines as they come, so a movie that stops the player half
// way still leaves what it printed.
class TraceWriter : public morva::swfplay::SwfPlayerHost {
 public:
  explicit TraceWriter(FILE* out) : out_(out) {}
  void OnTrace(const std::string& line) override {
    if (out_ == nullptr) return;
    const std::string utf8 = morva::swfplay::TextToUtf8(line);
    std::fwrite(utf8.data(), 1, utf8.size(), out_);
    std::fputc('\n', out_);
  }
  // "quit" ends the movie as it ends a projector: no frame after it plays.
  void OnFSCommand(const std::string& command, const std::string&) override {
    if (command.size() == 4 && std::equal(command.begin(), command.end(), "quit", [](char a, char b) {
          return std::tolower(static_cast<unsigned char>(a)) == b;
        })) {
      quit = true;
    }
  }
  bool quit = false;

 private:
  FILE* out_;
};

// The first of LC_ALL, LC_CTYPE and LANG that is set, as the C library
// chooses the character type locale.
morva::swfplay::CodePage CodePageOfEnvironment() {
  for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && *value != '\0') return morva::swfplay::CodePageOfLocale(value);
  }
  return morva::swfplay::CodePage::kWestern;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return Usage();
  int frame = 0, ticks = 0, play = 0, width = 0, height = 0;
  int code_page = static_cast<int>(CodePageOfEnvironment());
  std::string trace_path;
  bool figures = false, unmetered = false;
  for (int i = 3; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--figures" || arg == "--unmetered") {
      (arg == "--figures" ? figures : unmetered) = true;
      continue;
    }
    if (i + 1 >= argc) return Usage();
    const char* value = argv[++i];
    bool ok = false;
    if (arg == "--frame") {
      ok = ParseInt(value, 0, 65535, &frame);
    } else if (arg == "--ticks") {
      ok = ParseInt(value, 0, 1000000, &ticks);
    } else if (arg == "--play") {
      ok = ParseInt(value, 1, 1000000, &play);
    } else if (arg == "--width") {
      ok = ParseInt(value, 1, 16384, &width);
    } else if (arg == "--height") {
      ok = ParseInt(value, 1, 16384, &height);
    } else if (arg == "--codepage") {
      ok = ParseInt(value, 0, 65535, &code_page) && (code_page == 932 || code_page == 1252);
    } else if (arg == "--trace") {
      trace_path = value;
      ok = !trace_path.empty();
    }
    if (!ok) return Usage();
  }
  morva::swfplay::SetSystemCodePage(static_cast<morva::swfplay::CodePage>(code_page));
  std::unique_ptr<FILE, int (*)(FILE*)> trace_file(nullptr, std::fclose);
  FILE* trace_out = nullptr;
  if (trace_path == "-") {
    trace_out = stdout;
  } else if (!trace_path.empty()) {
    trace_file.reset(std::fopen(trace_path.c_str(), "w"));
    if (!trace_file) {
      std::fprintf(stderr, "swfrender: cannot write %s\n", trace_path.c_str());
      return 1;
    }
    trace_out = trace_file.get();
  }
  TraceWriter tracer(trace_out);
  morva::swfplay::SwfPlayer player;
  player.SetHost(&tracer);
  if (!player.LoadMovieFile(argv[1])) {
    std::fprintf(stderr, "swfrender: %s: %s\n", argv[1], player.error().c_str());
    return 1;
  }
  const auto& rect = player.movie()->header().frame_rect;
  if (width == 0) width = std::clamp(rect.Width() / 20, 1, 16384);
  if (height == 0) height = std::clamp(rect.Height() / 20, 1, 16384);
  if (play > 0) {
    // Loading shows the first frame and runs its actions.
    for (int i = 1; i < play && !tracer.quit; ++i) player.Tick();
  } else if (frame >= player.TotalFrames()) {
    std::fprintf(stderr, "swfrender: the movie has %d frames\n", player.TotalFrames());
    return 1;
  } else {
    player.GotoFrame(frame);
    for (int i = 0; i < ticks; ++i) player.Tick();
  }
  player.SetUnmeteredDrawing(unmetered);
  const QImage image = player.RenderImage(width, height);
  if (figures) {
    const auto f = player.last_draw_figures();
    std::fprintf(stderr,
                 "drawing: %.0f of %.0f work units%s; coarsest block %d px; scratch peak %zu bytes; scale %.3f\n",
                 f.used, f.budget,
                 f.out_of_time ? ", stopped by the processor clock"
                 : f.stopped   ? ", stopped at the budget"
                               : "",
                 f.coarsest_block, f.peak_scratch_bytes, f.scale);
  }
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  // Quality 80 is zlib's fastest level: the same pixels in a file about a
  // tenth larger, written in a third of the time (a quarter of a second for
  // a full HD picture at the default level).
  constexpr int kFastPng = 80;
  if (!image.save(&buffer, "PNG", kFastPng)) {
    std::fprintf(stderr, "swfrender: cannot encode the picture\n");
    return 1;
  }
  try {
    morva::WriteFileAtomically(argv[2], std::span(reinterpret_cast<const uint8_t*>(png.constData()),
                                                  static_cast<size_t>(png.size())));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "swfrender: cannot write %s: %s\n", argv[2], e.what());
    return 1;
  }
  return 0;
}
