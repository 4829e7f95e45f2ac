#include "platform/paths.h"

#include <QStandardPaths>
#include <QString>

#include <dirent.h>
#include <fcntl.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <pwd.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <vector>

#include "platform/file_util.h"

namespace morva {
namespace {

bool IsAbsolute(const char* p) { return p != nullptr && p[0] == '/'; }

// mkdir that accepts an existing folder, as the per-user folder is made
// again at every start.
bool MakeFolder(const std::string& path) {
  if (::mkdir(path.c_str(), 0700) == 0) return true;
  return errno == EEXIST && IsExistingDirectory(path);
}

std::string HomeFolder() {
  const char* home = std::getenv("HOME");
  if (IsAbsolute(home)) return home;
  if (const passwd* pw = ::getpwuid(::getuid()); pw != nullptr && IsAbsolute(pw->pw_dir)) return pw->pw_dir;
  return "";
}

std::string StripTrailingSlashes(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

}  // namespace

std::string JoinPath(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  if (folder.back() == '/') return folder + name;
  return folder + "/" + name;
}

std::string GetUserDataHome() {
  // Relative values are ignored, as the base-directory rules require.
  const char* xdg = std::getenv("XDG_DATA_HOME");
  if (IsAbsolute(xdg)) return StripTrailingSlashes(xdg);
  const std::string home = HomeFolder();
  if (home.empty()) return "";
  return JoinPath(home, ".local/share");
}

std::string GetAppDataFolder() {
  const std::string base = GetUserDataHome();
  if (base.empty()) return "";
  // ~/.local/share itself may be missing on a fresh account.
  std::error_code ec;
  std::filesystem::create_directories(base, ec);
  if (!IsExistingDirectory(base)) return "";
  std::string path = JoinPath(base, kVendorFolderName);
  if (!MakeFolder(path)) return "";
  path = JoinPath(path, kAppFolderName);
  if (!MakeFolder(path)) return "";
  return path;
}

AppDataFolder ResolveAppDataFolder() {
  AppDataFolder result;
  result.path = GetAppDataFolder();
  if (!result.path.empty()) return result;
  std::string templ = JoinPath(GetSystemTempFolder(), "MorvaFlashBuilder-XXXXXX");
  if (::mkdtemp(templ.data()) != nullptr) result.path = templ;
  result.is_fallback = true;
  return result;
}

std::string MakeAppTempFolder(const std::string& app_data_folder) {
  if (app_data_folder.empty()) return "";
  const std::string path = JoinPath(app_data_folder, kTempFolderName);
  MakeFolder(path);
  return path;
}

std::string GetDocumentsFolder() {
  const QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  if (!docs.isEmpty()) return StripTrailingSlashes(docs.toStdString());
  return HomeFolder();
}

std::string GetSystemTempFolder() {
  const char* tmp = std::getenv("TMPDIR");
  if (IsAbsolute(tmp)) return StripTrailingSlashes(tmp);
  return "/tmp";
}

int OpenNewTempFile(const std::string& folder, const std::string& prefix, const std::string& suffix,
                    std::string& path) {
  // The process id in the name lets a later run tell the leftovers of a
  // killed process from the files of one that is still running.
  path = JoinPath(folder, prefix + std::to_string(::getpid()) + "-XXXXXX" + suffix);
  const int fd = ::mkstemps(path.data(), static_cast<int>(suffix.size()));
  if (fd >= 0) ::fcntl(fd, F_SETFD, FD_CLOEXEC);
  return fd;
}

std::string MakeTempFile(const std::string& folder, const std::string& prefix, const std::string& suffix) {
  std::string path;
  const int fd = OpenNewTempFile(folder, prefix, suffix, path);
  if (fd < 0) throw std::system_error(errno, std::generic_category(), "mkstemp " + path);
  ::close(fd);
  return path;
}

std::string MakeTempFile(const std::string& prefix) { return MakeTempFile(GetSystemTempFolder(), prefix); }

int RemoveStaleTempFiles(const std::string& folder, std::initializer_list<const char*> prefixes) {
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return 0;
  int removed = 0;
  while (const dirent* e = ::readdir(dir)) {
    const std::string name = e->d_name;
    for (const char* prefix : prefixes) {
      const size_t n = std::strlen(prefix);
      if (name.compare(0, n, prefix) != 0) continue;
      // <prefix><pid>-XXXXXX<suffix>
      char* end = nullptr;
      const long pid = std::strtol(name.c_str() + n, &end, 10);
      if (end == name.c_str() + n || *end != '-' || name.size() < static_cast<size_t>(end - name.c_str()) + 7) break;
      if (!IsProcessGone(pid)) break;
      const std::string path = JoinPath(folder, name);
      struct stat st {};
      // Only our own plain files; a link someone put there is never followed.
      if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
          ::unlink(path.c_str()) == 0) {
        ++removed;
      }
      break;
    }
  }
  ::closedir(dir);
  return removed;
}

std::string ExecutableFolder() {
  std::vector<char> buf(4096);
  const ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size() - 1);
  if (n <= 0) return "";
  return FolderOfPath(std::string(buf.data(), static_cast<size_t>(n)));
}

}  // namespace morva
