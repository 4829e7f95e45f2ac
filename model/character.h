#pragma once
// The base of every character a movie uses (picture, mascot, text, sound,
// shape, button, sprite, action-script package), and the factory that makes
// an empty character of a type code while a document loads.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/archive.h"

namespace morva {

class CCharacterLibrary;
class CFrameXForm;
class CTimeline;
struct SwfOutputContext;

// Type codes. There is no character type 5: 5 is the kind of an action layer,
// which refers to the id -1.
enum CharacterType : int32_t {
  kCharacterNone = 0,
  kCharacterImage = 1,
  kCharacterMascot = 2,
  kCharacterText = 3,
  kCharacterSound = 4,
  kActionLayerKind = 5,
  kCharacterShape = 6,
  kCharacterButton = 7,
  kCharacterSprite = 8,
  kCharacterQas = 9,
};

// "IMAGE", "MASCOT", ... ; "UNKNOWN" for 5 and any other code.
const char* GetCharacterTypeName(int32_t type);
bool IsCharacterType(int32_t type);

// Program text shown by the properties dialog for a character of no known kind.
inline constexpr const char* kMsgUnknownCharacter = "不明なキャラクター";
// Default character name, as the Shift-JIS bytes the document stores.
inline constexpr char kDefaultCharacterName[] = "\x83\x4C\x83\x83\x83\x89\x83\x4E\x83\x5E\x81\x5B";  // キャラクター

class CCharacter {
 public:
  CCharacter() = default;
  virtual ~CCharacter() = default;
  CCharacter(const CCharacter&) = delete;
  CCharacter& operator=(const CCharacter&) = delete;

  // The name in the archive's string form. Every derived class calls this
  // first and then writes its own block (a back-patched length and payload).
  virtual void Serialize(Archive& ar);
  // Stores the name without leading and trailing single-byte white space
  // (space, tab, CR, LF, VT, FF); a double-byte space is kept.
  virtual void SetName(const std::string& name);
  virtual int32_t GetType() const { return kCharacterNone; }
  // UTF-8 text for the properties dialog.
  virtual std::string GetPropertyText() const { return kMsgUnknownCharacter; }
  // The first lines every character's property text starts with: its name,
  // its kind and its drawn size in pixels.
  std::string PropertyHeader(const char* kind, int width, int height) const;
  // Called after the library has read the character from a document (button
  // and sprite timelines take their first undo snapshot here).
  virtual void OnLoadedIntoLibrary() {}
  // The timeline a BUTTON or SPRITE character plays; null for the others.
  // Searches and drawing walk into it (guarded against a timeline that
  // contains itself).
  virtual CTimeline* GetEmbeddedTimeline() { return nullptr; }
  const CTimeline* GetEmbeddedTimeline() const { return const_cast<CCharacter*>(this)->GetEmbeddedTimeline(); }

  // SWF output (bodies in character_swf.cpp). A character without an SWF
  // form of its own keeps the defaults: its definition writes nothing and
  // uses no id, so the movie writer skips its instances, and a placement
  // writes nothing.
  //
  // Writes the definition tags with ids from `firstId` on; returns the
  // number of ids used, 0 when nothing could be written.
  virtual int WriteSwfDefinition(uint16_t firstId, Archive& ar, const SwfOutputContext& context);
  // Places (move clear) or changes (move set) the instance at `depth` from
  // its definition `id`. Only the groups of `mask` (CFrameXForm::DiffMask
  // bits, low byte; all for a first placement) are written. The instance
  // name is used by the characters whose instances scripts address.
  virtual void WriteSwfPlaceObject(const CFrameXForm& xform, const std::string& instanceName, uint32_t mask,
                                   uint16_t id, uint16_t depth, int move, Archive& ar);
  // A RemoveObject2 of the depth when `placed` is set.
  virtual void WriteSwfRemoveObject(uint16_t depth, int placed, Archive& ar);
  // What instances refer to, counted from the first id of the definition
  // (a picture's instances show its shape, the id after the bitmap).
  virtual int GetSwfPlacedIdOffset() const { return 0; }

  std::string GetName() const { return name_; }

 protected:
  // A derived character's record: the name, then the block of its own
  // fields. Storing writes both and returns the block for EndBlock.
  size_t StoreRecordHead(Archive& ar);
  // Loading reads both and returns the name without taking it yet, so a
  // damaged body leaves the character as it was; the caller sets it last.
  std::string LoadRecordHead(Archive& ar);

  std::string name_;
};

// Removes the white space SetName removes.
std::string TrimCharacterName(std::string_view name);

// Makes an empty character for a type code; `library` is given to characters
// that embed timelines resolving ids through it.
using CharacterMaker = std::unique_ptr<CCharacter> (*)(CCharacterLibrary& library);

// Registers the maker of a type code (1 to 4, 6 to 9) and returns the one it
// replaces (null when none); other codes are ignored and give null.
CharacterMaker RegisterCharacterType(int32_t type, CharacterMaker maker);
// An empty character of that type, or null when no class is registered for it.
std::unique_ptr<CCharacter> CreateCharacter(int32_t type, CCharacterLibrary& library);

// Registers the character classes this build has; each class adds its line in
// character_types.cpp. Runs once, before the first CreateCharacter.
void RegisterBuiltinCharacterTypes();

}  // namespace morva
