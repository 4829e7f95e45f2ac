/*
 * Keeps a short list of paths in memory, newest at index 0, and copies it to and from numbered
 * profile values. Changes reach the profile only when WriteList is called.
 */
#include "platform/recent_file_list.h"

#include <algorithm>

#include "platform/profile.h"

namespace morva {
namespace {
std::string EntryName(size_t index) { return "File" + std::to_string(index + 1); }
}  // namespace

void CRecentFileList::Add(const std::string& path) {
  if (path.empty()) return;
  // Erasing before inserting makes a known path move up: a, b, c, d with c added becomes c, a, b,
  // d. Paths are compared as exact strings.
  entries_.erase(std::remove(entries_.begin(), entries_.end(), path), entries_.end());
  entries_.insert(entries_.begin(), path);
  if (entries_.size() > max_entries_) entries_.resize(max_entries_);
}

void CRecentFileList::Remove(size_t index) {
  if (index < entries_.size()) entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(index));
}

void CRecentFileList::ReadList() {
  entries_.clear();
  IProfile& profile = Profile();
  for (size_t i = 0; i < max_entries_; ++i) {
    const std::string path = profile.GetString(kSectionRecentFiles, EntryName(i));
    // Empty slots are skipped, so File1 and File3 alone load as entries 0 and 1.
    if (!path.empty() && std::find(entries_.begin(), entries_.end(), path) == entries_.end()) {
      entries_.push_back(path);
    }
  }
}

void CRecentFileList::WriteList() const {
  IProfile& profile = Profile();
  for (size_t i = 0; i < max_entries_; ++i) {
    if (i < entries_.size()) {
      profile.WriteString(kSectionRecentFiles, EntryName(i), entries_[i]);
    } else {
      // Clears slots past the end; otherwise a shortened list would regain its old paths at the
      // next ReadList.
      profile.RemoveValue(kSectionRecentFiles, EntryName(i));
    }
  }
}

}  // namespace morva
