#include "swfplay/script/local_movie_path.h"

#include <cctype>
#include <filesystem>
#include <system_error>

namespace morva::swfplay::script {

namespace {

namespace fs = std::filesystem;

// "http:", "file:", "javascript:", and a drive letter ("C:") alike.
bool HasScheme(const std::string& url) {
  if (url.empty() || !std::isalpha(static_cast<unsigned char>(url[0]))) return false;
  for (size_t i = 1; i < url.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(url[i]);
    if (c == ':') return true;
    if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') return false;
  }
  return false;
}

// Whether `path` lies below `folder`; both absolute and normal.
bool IsBelow(const fs::path& folder, const fs::path& path) {
  const fs::path rel = path.lexically_relative(folder);
  return !rel.empty() && rel != "." && *rel.begin() != "..";
}

}  // namespace

std::optional<std::string> ResolveLocalMovie(const std::string& root, const std::string& base, const std::string& url,
                                             std::string* why) {
  if (root.empty()) {
    *why = "the movie was not opened from a file, so no folder holds movies it may load";
    return std::nullopt;
  }
  for (unsigned char c : url) {
    if (c < 0x20 || c == 0x7F) {
      *why = "the address holds control characters";
      return std::nullopt;
    }
  }
  if (HasScheme(url)) {
    *why = "only files next to the movie are loaded, never addresses";
    return std::nullopt;
  }
  // Movies made on Windows write their folders with backslashes; what
  // follows '?' or '#' is for a server, not part of the file's name.
  std::string name = url.substr(0, url.find_first_of("?#"));
  for (char& c : name) {
    if (c == '\\') c = '/';
  }
  if (name.empty()) {
    *why = "the address names no file";
    return std::nullopt;
  }
  std::error_code ec;
  const fs::path top = fs::weakly_canonical(fs::absolute(root, ec), ec);
  if (ec) {
    *why = "the movie's folder cannot be read";
    return std::nullopt;
  }
  const fs::path asked = fs::path(name).is_absolute() ? fs::path(name) : fs::path(base.empty() ? root : base) / name;
  // Links are followed before the check, so none leads out of the folder.
  const fs::path file = fs::weakly_canonical(asked.lexically_normal(), ec);
  if (ec || !IsBelow(top, file)) {
    *why = "only files in the movie's folder or below it are loaded";
    return std::nullopt;
  }
  return file.string();
}

}  // namespace morva::swfplay::script
