// Any bytes as a program file with a movie joined to it: the projector's
// trailer reader finds a movie inside the bytes or refuses them; the screen
// saver's trailer reader does the same from a file, and a movie it finds is
// extracted whole into a temporary file that is then removed.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

#include "platform/damaged_error.h"
#include "platform/file_util.h"
#include "saver/saver_file.h"
#include "swf/projector_output.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> bytes(data, size);
  try {
    const morva::ProjectorContents c = morva::ReadProjectorFile(bytes);
    if (c.movie.data() < data || c.movie.data() + c.movie.size() > data + size) std::abort();
  } catch (const morva::DamagedError&) {
  }

  static const std::string temp_folder = [] {
    std::string t = "/tmp/morva-trailer-fuzz-XXXXXX";
    if (!::mkdtemp(t.data())) std::abort();
    return t;
  }();
  const int fd = ::memfd_create("saver", MFD_CLOEXEC);
  if (fd < 0) return 0;
  if (size > 0 && ::write(fd, data, size) != static_cast<ssize_t>(size)) {
    ::close(fd);
    return 0;
  }
  const std::string path = "/proc/self/fd/" + std::to_string(fd);
  morva::ScreenSaverTrailer trailer;
  if (morva::ReadScreenSaverTrailer(path, trailer) == morva::TrailerStatus::kOk) {
    const std::string movie = morva::ExtractMovieToTemp(path, trailer, temp_folder);
    if (!movie.empty()) {
      morva::SaverSwfHeader header;
      morva::ParseSaverSwfHeader(movie, header);
      if (morva::ReadWholeFile(movie).size() != trailer.SwfLength) std::abort();
      ::unlink(movie.c_str());
    }
  }
  ::close(fd);
  return 0;
}
