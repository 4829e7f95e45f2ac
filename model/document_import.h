#pragma once
// Copies library characters, motion library items and scenes out of another
// document into the open movie. The other document is read whole first, so a
// damaged or newer file is refused before anything changes; then each chosen
// item is copied through its own document form. Imported characters get new
// ids from the target library, and everything a button, sprite or scene
// shows comes along once, however many imported items show it.

#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>

#include "model/movie.h"

namespace morva {

class CDocumentImport {
 public:
  // Throws DamagedError with the program's message (not a document, a newer
  // version, damaged) when the bytes are refused.
  explicit CDocumentImport(std::span<const uint8_t> bytes);
  // Throws std::system_error when the file cannot be read, DamagedError as above.
  static std::unique_ptr<CDocumentImport> FromFile(const std::string& path);

  const CMovie& source() const { return *source_; }

  // Copies the source library's character at `index` (and what it shows)
  // into `target`; returns its new id. A character already copied by this
  // import is not copied again.
  int32_t ImportCharacter(int index, CCharacterLibrary& target);
  // Appends a copy of the source motion library's item at `index`; a name
  // the target already has gets "1" appended until it is free.
  void ImportAction(int index, CMotionLibrary& target);
  // Appends a copy of the source's scene at `index` with the characters it
  // shows; its name is made unique among the target's scenes like an item's.
  // Sets `label_clash` when one of its frame labels is already used by a
  // scene of the target (labels stay as they are).
  CTimeline* ImportScene(int index, CMovie& target, bool& label_clash);

 private:
  int32_t ImportCharacterById(int32_t source_id, CCharacterLibrary& target);
  // Points the timeline's layers at the imported copies of their characters.
  void RemapLayers(CTimeline& timeline, CCharacterLibrary& target);

  std::unique_ptr<CMovie> source_;
  CCharacterLibrary* target_library_ = nullptr;
  std::map<int32_t, int32_t> new_ids_;  // source id -> id in the target
};

}  // namespace morva
