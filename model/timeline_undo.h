#pragma once
// Limits and file helpers of a timeline's undo file: a plain run of
// whole-timeline snapshots, oldest first, each ending with its own length so
// the file can be walked backwards from any snapshot's end.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace morva {

// Past this size the file is cut back to its newest snapshots ...
inline constexpr uint32_t kUndoFileCeiling = 2097152;
// ... that together fit in this many bytes.
inline constexpr uint32_t kUndoFileKeep = 1048576;
inline constexpr size_t kUndoCopyBlock = 4096;
// The smallest snapshot: its length field alone.
inline constexpr uint32_t kUndoLengthSize = 4;

namespace undo_file {

// The file's length, or nullopt when it cannot be opened (also when the path
// is a symbolic link: the file lives in a shared folder).
std::optional<uint64_t> Length(const std::string& path);
// The uint32 that ends at `end`; nullopt when fewer than 4 bytes are there.
std::optional<uint32_t> ReadLengthEndingAt(const std::string& path, uint64_t end);
// Bytes [from, to) of the file; nullopt when they cannot all be read.
std::optional<std::vector<uint8_t>> ReadRange(const std::string& path, uint64_t from, uint64_t to);
// Cuts the file to `end` and appends `bytes` there; false on any failure,
// with the file cut back to `end` where that is still possible.
bool AppendAt(const std::string& path, uint64_t end, const std::vector<uint8_t>& bytes);
// Copies bytes [from, to) of `source` into the empty file `target`, in
// blocks of kUndoCopyBlock bytes, without loading the whole range.
bool CopyRange(const std::string& source, uint64_t from, uint64_t to, const std::string& target);

}  // namespace undo_file

}  // namespace morva
