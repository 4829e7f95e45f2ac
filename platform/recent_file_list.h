#pragma once
// The most-recently-used document list of the File menu: newest first, no
// duplicates, at most a fixed number of entries, kept in the profile under
// "Recent File List" as "File1", "File2", ...

#include <string>
#include <vector>

namespace morva {

inline constexpr char kSectionRecentFiles[] = "Recent File List";

class CRecentFileList {
 public:
  explicit CRecentFileList(size_t max_entries = 4) : max_entries_(max_entries) {}

  // Moves `path` to the top (adding it when new) and drops the oldest
  // entry past the limit.
  void Add(const std::string& path);
  void Remove(size_t index);
  size_t size() const { return entries_.size(); }
  const std::string& operator[](size_t index) const { return entries_[index]; }
  const std::vector<std::string>& entries() const { return entries_; }
  size_t max_entries() const { return max_entries_; }

  // Read from and write to the current profile.
  void ReadList();
  void WriteList() const;

 private:
  size_t max_entries_;
  std::vector<std::string> entries_;
};

}  // namespace morva
