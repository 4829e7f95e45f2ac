// swfrender IN.swf OUT.png [--frame F] [--width W --height H]
// Renders one frame of a movie headless (frames count from 0). The size
// defaults to the movie's own; the picture fills it in show-all mode.

#include <QImage>
#include <QString>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "swfplay/swf_player.h"

namespace {

int Usage() {
  std::fprintf(stderr, "usage: swfrender IN.swf OUT.png [--frame F] [--width W --height H]\n");
  return 2;
}

bool ParseInt(const char* s, int min, int max, int* out) {
  char* end = nullptr;
  const long v = std::strtol(s, &end, 10);
  if (end == s || *end != '\0' || v < min || v > max) return false;
  *out = static_cast<int>(v);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return Usage();
  int frame = 0, width = 0, height = 0;
  for (int i = 3; i < argc; ++i) {
    const std::string arg = argv[i];
    if (i + 1 >= argc) return Usage();
    const char* value = argv[++i];
    bool ok = false;
    if (arg == "--frame") {
      ok = ParseInt(value, 0, 65535, &frame);
    } else if (arg == "--width") {
      ok = ParseInt(value, 1, 16384, &width);
    } else if (arg == "--height") {
      ok = ParseInt(value, 1, 16384, &height);
    }
    if (!ok) return Usage();
  }
  morva::swfplay::SwfPlayer player;
  if (!player.LoadMovieFile(argv[1])) {
    std::fprintf(stderr, "swfrender: %s: %s\n", argv[1], player.error().c_str());
    return 1;
  }
  const auto& rect = player.movie()->header().frame_rect;
  if (width == 0) width = std::clamp(rect.Width() / 20, 1, 16384);
  if (height == 0) height = std::clamp(rect.Height() / 20, 1, 16384);
  if (frame >= player.TotalFrames()) {
    std::fprintf(stderr, "swfrender: the movie has %d frames\n", player.TotalFrames());
    return 1;
  }
  player.GotoFrame(frame);
  const QImage image = player.RenderImage(width, height);
  if (!image.save(QString::fromLocal8Bit(argv[2]), "PNG")) {
    std::fprintf(stderr, "swfrender: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
