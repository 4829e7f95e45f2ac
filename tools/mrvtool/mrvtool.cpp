// Test harness: makes, dumps and round-trips documents through the program's own code.
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

#include "model/document_file.h"
#include "model/movie.h"

using namespace morva;

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: mrvtool new OUT.mrv | dump IN.mrv | roundtrip IN.mrv OUT.mrv\n");
    return 2;
  }
  const std::string cmd = argv[1];
  try {
    if (cmd == "new") {
      CMovie movie;
      SaveDocumentFile(argv[2], movie);
      return 0;
    }
    if (cmd == "dump") {
      auto movie = LoadDocumentFile(argv[2]);
      const auto& s = movie->settings();
      std::printf("{\"settings\": {\"width\": %d, \"height\": %d, \"background\": %u, \"frameRate\": %.9g}}\n",
                  s.width, s.height, s.background, static_cast<double>(s.frame_rate));
      return 0;
    }
    if (cmd == "roundtrip" && argc >= 4) {
      auto movie = LoadDocumentFile(argv[2]);
      SaveDocumentFile(argv[3], *movie);
      return 0;
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  std::fprintf(stderr, "mrvtool: unknown command\n");
  return 2;
}
