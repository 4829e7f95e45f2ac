/*
 * Gives characters their shared name handling and record framing, and keeps the table that turns a
 * type code into a maker function. Registering and creating both have the built-in makers entered
 * first, so neither depends on start-up order. The two record-head functions move the name and
 * then open the block in which a derived class puts its own fields.
 */
#include "model/character.h"

#include <cstdio>
#include <utility>

#include "platform/cp932.h"

#include <array>

namespace morva {

const char* GetCharacterTypeName(int32_t type) {
  switch (type) {
    case kCharacterImage: return "IMAGE";
    case kCharacterMascot: return "MASCOT";
    case kCharacterText: return "TEXT";
    case kCharacterSound: return "SOUND";
    case kCharacterShape: return "SHAPE";
    case kCharacterButton: return "BUTTON";
    case kCharacterSprite: return "SPRITE";
    case kCharacterQas: return "QAS";
    default: return "UNKNOWN";
  }
}

// Code 5 lies inside the range 1 to 9 but is the action layer kind, so it is excluded by itself.
bool IsCharacterType(int32_t type) {
  return type >= kCharacterImage && type <= kCharacterQas && type != kActionLayerKind;
}

void CCharacter::Serialize(Archive& ar) { ar.Xfer(name_); }

size_t CCharacter::StoreRecordHead(Archive& ar) {
  // The qualified call moves only the name; a virtual one would run the derived class's whole
  // Serialize.
  CCharacter::Serialize(ar);
  return ar.BeginBlock();
}

std::string CCharacter::LoadRecordHead(Archive& ar) {
  // Serialize reads straight into name_, so the old name is saved here and put back by the
  // exchange.
  const std::string kept = name_;
  CCharacter::Serialize(ar);
  std::string read = std::exchange(name_, kept);
  ar.BeginBlock();
  return read;
}

std::string TrimCharacterName(std::string_view name) {
  // All of these are below 0x40, so none can be the trail byte of a
  // double-byte character and a plain scan from either end is safe.
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; };
  size_t b = 0;
  size_t e = name.size();
  while (b < e && blank(name[b])) ++b;
  while (e > b && blank(name[e - 1])) --e;
  return std::string(name.substr(b, e - b));
}

void CCharacter::SetName(const std::string& name) { name_ = TrimCharacterName(name); }

namespace {

// Indexed directly by type code, so the size must stay above the highest code, 9. A null slot
// means no maker.
std::array<CharacterMaker, 10>& Makers() {
  static std::array<CharacterMaker, 10> makers{};
  return makers;
}

void EnsureBuiltinTypes() {
  // Marked before the call, since the built-in registrations come back
  // through RegisterCharacterType.
  static bool done = false;
  if (done) return;
  done = true;
  RegisterBuiltinCharacterTypes();
}

}  // namespace

CharacterMaker RegisterCharacterType(int32_t type, CharacterMaker maker) {
  // The built-in makers go in first, so that a caller's maker replaces one of them instead of
  // being overwritten by it later.
  EnsureBuiltinTypes();
  if (!IsCharacterType(type)) return nullptr;
  CharacterMaker previous = Makers()[type];
  Makers()[type] = maker;
  return previous;
}

std::unique_ptr<CCharacter> CreateCharacter(int32_t type, CCharacterLibrary& library) {
  EnsureBuiltinTypes();
  if (!IsCharacterType(type) || Makers()[type] == nullptr) return nullptr;
  return Makers()[type](library);
}

std::string CCharacter::PropertyHeader(const char* kind, int width, int height) const {
  char size[160];
  std::snprintf(size, sizeof size, "サイズ: 幅　 = %d\r\n　　　  高さ = %d(pixel)\r\n", width, height);
  return "名　前: " + Cp932ToUtf8(name_) + "\r\n" + "種　類: " + kind + "\r\n" + size;
}

}  // namespace morva
