// Saving under kill -9, measured. Starts a save (mrvtool roundtrip) or a
// publish (mrvtool publish) of a multi-megabyte document over the same path
// again and again and kills it with SIGKILL at a random moment. After every
// trial the file at the path must hold, byte for byte, either the whole old
// or the whole new document (or movie); after the next save that runs to its
// end, no temporary file may be left beside it.
//
//   killsave --mrvtool PATH --work DIR [--trials N] [--seed S] [--kind save|publish|both]
//
// Exits 0 when every trial held, 1 on a partial or foreign file or a
// temporary file left after a finished save, 2 on a usage or setup error.

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<char>;
using Clock = std::chrono::steady_clock;

// The name prefix of the program's own save temporaries.
constexpr const char* kTempPrefix = ".morva-save-";

std::string g_mrvtool;

std::optional<Bytes> ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

pid_t Start(const std::vector<std::string>& args) {
  // What this program printed so far must not come out of the child too.
  std::fflush(stdout);
  std::fflush(stderr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(g_mrvtool.c_str()));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    // The tool's own messages would only drown the figures.
    const int null = ::open("/dev/null", O_WRONLY);
    if (null >= 0) ::dup2(null, STDOUT_FILENO);
    ::execv(g_mrvtool.c_str(), argv.data());
    ::_exit(127);
  }
  return pid;
}

// The exit status, or -1 for a process ended by a signal.
int Wait(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool Run(const std::vector<std::string>& args) {
  const pid_t pid = Start(args);
  return pid > 0 && Wait(pid) == 0;
}

int CountTemporaries(const fs::path& folder) {
  int n = 0;
  for (const auto& e : fs::directory_iterator(folder)) {
    if (e.path().filename().string().rfind(kTempPrefix, 0) == 0) ++n;
  }
  return n;
}

struct Figures {
  int trials = 0;        // runs killed before they ended
  int old_kept = 0;      // killed before the new file took the path
  int new_whole = 0;     // killed after it did
  int finished = 0;      // runs that ended before the kill came (no trial)
  int absent = 0;        // no file yet, and none after the kill
  int temps_left = 0;    // trials whose kill left a temporary file
  int failures = 0;
  double run_ms = 0;     // one whole run, measured before the trials and after them
};

// One kind of trial: `command` writes `source` to `target`.
Figures Trials(const std::string& command, const fs::path& work, const fs::path& a, const fs::path& b,
               const fs::path& target, int trials, std::mt19937& rng) {
  Figures f;
  // The bytes each source gives at the target, written by a run left alone.
  const auto reference = [&](const fs::path& source) {
    const fs::path out = work / (source.stem().string() + "." + command + ".ref");
    if (!Run({command, source.string(), out.string()})) return Bytes();
    return ReadAll(out).value_or(Bytes());
  };
  const Bytes ref_a = reference(a);
  const Bytes ref_b = reference(b);
  if (ref_a.empty() || ref_b.empty() || ref_a == ref_b) {
    std::fprintf(stderr, "killsave: the %s reference files could not be made\n", command.c_str());
    f.failures = 1;
    return f;
  }
  // How long one whole run takes: the middle of the last nine that ended by
  // themselves, so the kills follow the machine's load. The kills are spread
  // over all of a run and a little past it, and every other one over its
  // second half, where the file is written and renamed.
  std::vector<double> runs;
  const auto run_ms = [&runs] {
    std::vector<double> last(runs.end() - std::min<ptrdiff_t>(9, static_cast<ptrdiff_t>(runs.size())), runs.end());
    std::sort(last.begin(), last.end());
    return last[last.size() / 2];
  };
  for (int i = 0; i < 5; ++i) {
    const auto t0 = Clock::now();
    Run({command, a.string(), target.string()});
    runs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
  }
  f.run_ms = run_ms();
  std::uniform_real_distribution<double> anywhere(0.0, 1.2);
  std::uniform_real_distribution<double> late(0.4, 1.1);
  Run({command, a.string(), target.string()});

  // A run that ends before its kill comes is checked but is no trial; a few
  // times as many starts as trials are allowed for them.
  for (int starts = 0; f.trials < trials && starts < 4 * trials; ++starts) {
    // A publish also starts now and then where there is no movie yet; other
    // trials start from a whole old file.
    if (command == "publish" && starts % 5 == 4) {
      fs::remove(target);
    } else if (!fs::exists(target)) {
      Run({command, a.string(), target.string()});
    }
    const std::optional<Bytes> before = ReadAll(target);
    // Write whichever document the path does not hold now.
    const bool write_b = !before || *before == ref_a;
    const Bytes& expected_new = write_b ? ref_b : ref_a;
    const pid_t pid = Start({command, (write_b ? b : a).string(), target.string()});
    if (pid < 0) {
      ++f.failures;
      continue;
    }
    const auto t0 = Clock::now();
    const auto deadline =
        t0 + std::chrono::duration<double, std::milli>((starts % 2 == 0 ? anywhere(rng) : late(rng)) * run_ms());
    // Watched closely, so a run that ends first is seen ending and timed.
    int status = -1;
    bool ended = false;
    while (Clock::now() < deadline) {
      int st = 0;
      if (::waitpid(pid, &st, WNOHANG) == pid) {
        ended = true;
        status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
        runs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
        break;
      }
      std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    if (!ended) {
      ::kill(pid, SIGKILL);
      status = Wait(pid);
    }
    const std::optional<Bytes> after = ReadAll(target);
    if (status == 0) {
      ++f.finished;
      if (!after || *after != expected_new) {
        ++f.failures;
        std::fprintf(stderr, "killsave: %s start %d finished but wrote other bytes\n", command.c_str(), starts);
      }
    } else {
      ++f.trials;
      if (!after && !before) {
        ++f.absent;
      } else if (after && before && *after == *before) {
        ++f.old_kept;
      } else if (after && *after == expected_new) {
        ++f.new_whole;
      } else {
        ++f.failures;
        std::fprintf(stderr, "killsave: %s start %d left %s (%zu bytes)\n", command.c_str(), starts,
                     after ? "a partial or foreign file" : "no file", after ? after->size() : size_t{0});
      }
    }
    if (CountTemporaries(target.parent_path()) == 0) continue;
    ++f.temps_left;
    // The next run left to finish clears what the killed one left behind.
    const bool next_b = !after || *after == ref_a;
    if (!Run({command, (next_b ? b : a).string(), target.string()}) ||
        ReadAll(target) != (next_b ? ref_b : ref_a) || CountTemporaries(target.parent_path()) != 0) {
      ++f.failures;
      std::fprintf(stderr, "killsave: %s start %d: the next finished run left a temporary file or other bytes\n",
                   command.c_str(), starts);
    }
  }
  f.run_ms = run_ms();
  if (f.trials < trials) {
    ++f.failures;
    std::fprintf(stderr, "killsave: %s: only %d of %d runs could be killed before they ended\n", command.c_str(),
                 f.trials, trials);
  }
  // Whatever the last trial left, one more finished run leaves nothing beside it.
  Run({command, b.string(), target.string()});
  if (CountTemporaries(target.parent_path()) != 0) {
    ++f.failures;
    std::fprintf(stderr, "killsave: %s: a temporary file is left after the last finished run\n", command.c_str());
  }
  return f;
}

void Print(const char* what, const Figures& f, size_t bytes) {
  std::printf("%s: %d killed runs on %zu bytes, one run %.0f ms; old kept %d, new whole %d, finished %d, absent %d; "
              "kills that left a temporary %d; failures %d\n",
              what, f.trials, bytes, f.run_ms, f.old_kept, f.new_whole, f.finished, f.absent, f.temps_left,
              f.failures);
}

}  // namespace

int main(int argc, char** argv) {
  fs::path work;
  int trials = 200;
  unsigned seed = std::random_device{}();
  std::string kind = "both";
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string opt = argv[i];
    const std::string value = argv[i + 1];
    if (opt == "--mrvtool") {
      g_mrvtool = value;
    } else if (opt == "--work") {
      work = value;
    } else if (opt == "--trials") {
      trials = std::atoi(value.c_str());
    } else if (opt == "--seed") {
      seed = static_cast<unsigned>(std::strtoul(value.c_str(), nullptr, 10));
    } else if (opt == "--kind") {
      kind = value;
    } else {
      std::fprintf(stderr, "killsave: unknown option %s\n", opt.c_str());
      return 2;
    }
  }
  if (g_mrvtool.empty() || work.empty() || trials < 1 || (kind != "save" && kind != "publish" && kind != "both")) {
    std::fprintf(stderr,
                 "usage: killsave --mrvtool PATH --work DIR [--trials N] [--seed S] [--kind save|publish|both]\n");
    return 2;
  }
  std::error_code ec;
  fs::remove_all(work, ec);
  fs::create_directories(work / "target", ec);
  if (ec) {
    std::fprintf(stderr, "killsave: cannot make %s\n", work.c_str());
    return 2;
  }
  std::printf("seed %u\n", seed);
  std::mt19937 rng(seed);
  const fs::path a = work / "a.mrv";
  const fs::path b = work / "b.mrv";
  if (!Run({"large", a.string(), "1"}) || !Run({"large", b.string(), "2"})) {
    std::fprintf(stderr, "killsave: the documents could not be made\n");
    return 2;
  }
  int failures = 0;
  if (kind != "publish") {
    const Figures f = Trials("roundtrip", work, a, b, work / "target" / "doc.mrv", trials, rng);
    Print("save", f, fs::file_size(a));
    failures += f.failures;
  }
  if (kind != "save") {
    const Figures f = Trials("publish", work, a, b, work / "target" / "movie.swf", trials, rng);
    Print("publish", f, fs::file_size(work / "a.publish.ref"));
    failures += f.failures;
  }
  if (failures == 0) fs::remove_all(work, ec);
  return failures == 0 ? 0 : 1;
}
