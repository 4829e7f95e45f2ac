#pragma once
// The items of the motion library: poses, motions and layered motions of a
// mascot. They share a type code and a name. Containers write an item's type
// code before the item; the item itself never writes it.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/archive.h"
#include "platform/byte_io.h"

namespace morva {

class CMascotAction {
 public:
  static constexpr int32_t kTypeNone = 0;
  static constexpr int32_t kTypePose = 1;
  static constexpr int32_t kTypeMotion = 2;
  static constexpr int32_t kTypeLayered = 3;

  virtual ~CMascotAction() = default;

  // The document form; the base part is the name alone.
  virtual void Serialize(Archive& ar);
  // Stored unchanged: action names are not trimmed.
  virtual void SetName(const std::string& name) { name_ = name; }
  virtual std::string GetName() const { return name_; }
  int32_t GetType() const { return type_; }

  // The flat (clipboard) form, which begins with the type word.
  virtual size_t GetFlatSize() const = 0;
  virtual void WriteFlat(ByteWriter& w) const = 0;
  // Replaces this item's content from a bounded reader; a short or
  // inconsistent form throws DamagedError and leaves the item as it was.
  void ReadFlat(ByteReader& r) { ReadFlatNested(r, 0); }

  // A deep copy of the same class.
  virtual std::unique_ptr<CMascotAction> Clone() const = 0;

  // `depth` counts the layered motions around this item, so crafted data
  // cannot nest them deeper than Archive::kMaxNesting.
  virtual void ReadFlatNested(ByteReader& r, int depth) = 0;

 protected:
  explicit CMascotAction(int32_t type) : type_(type) {}
  CMascotAction(const CMascotAction&) = default;
  CMascotAction& operator=(const CMascotAction&) = default;

  int32_t type_;
  std::string name_;
};

// An empty pose, motion or layered motion for a type code; null for any other code.
std::unique_ptr<CMascotAction> CreateMascotAction(int32_t type);

// The type code a container writes before the item: the code of its class,
// so a document stays readable whatever type word a clipboard form carried.
int32_t GetStoredType(const CMascotAction& action);

// Reads a type code and the item of that type from a document archive; an
// unknown code makes the document damaged (the item cannot be skipped).
std::unique_ptr<CMascotAction> ReadMascotActionRecord(Archive& ar);

// The type word at the reader's position, without consuming it.
int32_t PeekFlatType(const ByteReader& r);

}  // namespace morva
