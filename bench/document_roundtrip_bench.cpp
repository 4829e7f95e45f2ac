// Opening and saving a large document: a document of about 100 MB (sixteen
// 1600 x 1000 pictures with masks) is opened and saved again, against a
// copy of the same file with read and write calls of 128 KB; both sides
// flush the written file to disk, as a save does. The peak memory of
// `mrvtool roundtrip` on the document, as a share of the document's size,
// is measured in a child process so nothing of this process counts.
// Figures: time ratio (must be 3 or less) and memory ratio (1.3 or less).

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "model/document_file.h"
#include "model/image_character.h"
#include "model/movie.h"

extern char** environ;

namespace morva {
namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

struct Files {
  fs::path dir;
  std::string doc, out, copy;
  uintmax_t size = 0;

  Files() {
    char pattern[] = "/tmp/morva-roundtrip-XXXXXX";
    dir = ::mkdtemp(pattern);
    doc = (dir / "big.mrv").string();
    out = (dir / "saved.mrv").string();
    copy = (dir / "copy.mrv").string();
    CMovie movie;
    for (int i = 0; i < 16; ++i) {
      Dib picture(1600, 1000);
      AlphaMask mask(1600, 1000);
      for (int y = 0; y < 1000; ++y) {
        uint8_t* row = picture.RowTopDown(y);
        for (int x = 0; x < 1600 * 3; ++x) row[x] = static_cast<uint8_t>(x * 7 + y * 13 + i);
        uint8_t* m = mask.RowTopDown(y);
        for (int x = 0; x < 1600; ++x) m[x] = static_cast<uint8_t>(x + y);
      }
      auto image = std::make_unique<CImageCharacter>();
      image->SetBitmap(std::move(picture), std::move(mask), 800, 500, 0xFFFFFF, 0);
      movie.character_library().Add(std::move(image));
    }
    SaveDocumentFile(doc, movie);
    size = fs::file_size(doc);
  }
  ~Files() {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
};

Files& TheFiles() {
  static Files files;
  return files;
}

void CopyFile(const std::string& from, const std::string& to) {
  const int in = ::open(from.c_str(), O_RDONLY);
  const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  std::vector<char> buf(128 * 1024);
  for (;;) {
    const ssize_t n = ::read(in, buf.data(), buf.size());
    if (n <= 0) break;
    if (::write(out, buf.data(), static_cast<size_t>(n)) != n) break;
  }
  ::fsync(out);
  ::close(out);
  ::close(in);
}

double Ms(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double, std::milli>(b - a).count(); }

// Peak resident memory in bytes of `mrvtool roundtrip IN OUT`, or 0.
double PeakOfRoundtrip(const Files& f) {
  // MORVA_MRVTOOL in the environment names another build of the tool to compare.
  const char* other = std::getenv("MORVA_MRVTOOL");
  const std::string tool = other != nullptr && *other ? other : MORVA_MRVTOOL;
  const char* argv[] = {tool.c_str(), "roundtrip", f.doc.c_str(), f.out.c_str(), nullptr};
  pid_t pid;
  if (posix_spawn(&pid, tool.c_str(), nullptr, nullptr, const_cast<char**>(argv), environ) != 0) return 0;
  int status = 0;
  rusage usage{};
  if (::wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return 0;
  return static_cast<double>(usage.ru_maxrss) * 1024.0;
}

void BM_OpenSaveAgainstCopy(benchmark::State& state) {
  Files& f = TheFiles();
  std::vector<double> open_save, copies, peaks;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    {
      auto movie = LoadDocumentFile(f.doc);
      SaveDocumentFile(f.out, *movie);
    }
    const auto t1 = Clock::now();
    CopyFile(f.doc, f.copy);
    const auto t2 = Clock::now();
    open_save.push_back(Ms(t0, t1));
    copies.push_back(Ms(t1, t2));
    peaks.push_back(PeakOfRoundtrip(f));
  }
  if (fs::file_size(f.out) != f.size) state.SkipWithError("the saved document differs in size");
  std::vector<double> ratios;
  for (size_t i = 0; i < open_save.size(); ++i) ratios.push_back(open_save[i] / copies[i]);
  std::sort(ratios.begin(), ratios.end());
  std::sort(open_save.begin(), open_save.end());
  std::sort(copies.begin(), copies.end());
  std::sort(peaks.begin(), peaks.end());
  const double doc = static_cast<double>(f.size);
  state.counters["time_ratio_min"] = ratios.front();
  state.counters["time_ratio_median"] = ratios[ratios.size() / 2];
  state.counters["memory_ratio"] = peaks[peaks.size() / 2] / doc;
  std::printf(
      "document %.1f MB: open + save %.1f ms min, %.1f ms median; copy %.1f ms min, %.1f ms median\n"
      "ratio open + save / copy: %.2f min, %.2f median (must be 3 or less)\n"
      "peak memory of mrvtool roundtrip: %.1f MB min, %.1f MB median = %.2f of the document (must be 1.3 or less)\n",
      doc / 1e6, open_save.front(), open_save[open_save.size() / 2], copies.front(), copies[copies.size() / 2],
      ratios.front(), ratios[ratios.size() / 2], peaks.front() / 1e6, peaks[peaks.size() / 2] / 1e6,
      peaks[peaks.size() / 2] / doc);
}
BENCHMARK(BM_OpenSaveAgainstCopy)->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace morva
