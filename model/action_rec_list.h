#pragma once
// Frame actions and button event handlers: a list of ready SWF 5 action
// records picked from eleven actions, each with at most two arguments. Also
// the vocabulary of button handlers: event condition bits and key codes.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/archive.h"
#include "platform/byte_io.h"

namespace morva {

enum ActionCode : uint8_t {
  kActionNextFrame = 0x04,
  kActionPrevFrame = 0x05,
  kActionPlay = 0x06,
  kActionStop = 0x07,
  kActionToggleQuality = 0x08,
  kActionStopSounds = 0x09,
  kActionGotoFrame = 0x81,
  kActionGetUrl = 0x83,
  kActionWaitForFrame = 0x8A,
  kActionSetTarget = 0x8B,
  kActionGotoLabel = 0x8C,
};

// Program text for an argument that does not fit the record's 16-bit length.
inline constexpr const char* kMsgActionArgumentTooLong = "引数が長すぎます。";

struct ActionRecord {
  static constexpr size_t kMaxPayload = 0xFFFF;
  static constexpr size_t kHeadSize = 3;  // code and 16-bit length

  uint8_t code = 0;
  std::vector<uint8_t> payload;  // at most kMaxPayload bytes

  uint16_t length() const { return static_cast<uint16_t>(payload.size()); }
  bool operator==(const ActionRecord&) const = default;

  // The record alone, as the action editor copies and drags it: the 3-byte
  // head and the payload, without a count.
  void WriteFlat(ByteWriter& w) const;
  static ActionRecord ReadFlat(ByteReader& r);
};

class CActionRecList {
 public:
  int GetCount() const { return static_cast<int>(records_.size()); }
  const std::vector<ActionRecord>& records() const { return records_; }
  // Null for an index outside the list.
  const ActionRecord* GetAt(int index) const;
  // False for a bad index; with a buffer, copies the payload and is false
  // when the payload is empty.
  bool GetRecord(int index, uint8_t& code, uint16_t& length, uint8_t* buffer = nullptr) const;

  void Add(const ActionRecord& record);
  bool InsertAt(int index, const ActionRecord& record);
  bool RemoveAt(int index);
  void RemoveAll() { records_.clear(); }
  void CopyFrom(const CActionRecList& other) { records_ = other.records_; }

  bool InsertGotoFrame(int index, int frame);
  // False (nothing inserted) when URL and target do not fit one record.
  bool InsertGetUrl(int index, std::string_view url, std::string_view target);
  bool InsertNextFrame(int index) { return InsertSimple(index, kActionNextFrame); }
  bool InsertPrevFrame(int index) { return InsertSimple(index, kActionPrevFrame); }
  bool InsertPlay(int index) { return InsertSimple(index, kActionPlay); }
  bool InsertStop(int index) { return InsertSimple(index, kActionStop); }
  bool InsertToggleQuality(int index) { return InsertSimple(index, kActionToggleQuality); }
  bool InsertStopSounds(int index) { return InsertSimple(index, kActionStopSounds); }
  bool InsertWaitForFrame(int index, int frame, int skip_count);
  bool InsertSetTarget(int index, std::string_view target);
  bool InsertGotoLabel(int index, std::string_view label);
  bool InsertDefault(int index, uint8_t code);

  // Absent texts leave their argument as it is. Frame and skip count are
  // clamped to 0..65535 and 0..255; a string that would not fit the record
  // is refused (false, kMsgActionArgumentTooLong) and changes nothing.
  bool SetArguments(int index, std::optional<std::string_view> first,
                    std::optional<std::string_view> second = std::nullopt);
  std::string GetActionName(int index) const;
  // Shift-JIS text (strings of the payload as they are).
  std::string GetArgumentText(int index) const;

  // The document form; it is also the flat (clipboard) form.
  void Serialize(Archive& ar);
  // When storing, writes the list as one DoAction tag; nothing for an empty list.
  void WriteDoAction(Archive& ar) const;
  size_t GetFlatSize() const;
  void WriteFlat(ByteWriter& w) const;
  // Replaces the list; a short or inconsistent form throws DamagedError and
  // leaves the list as it was.
  void ReadFlat(ByteReader& r);

 private:
  bool InsertSimple(int index, uint8_t code);
  bool ValidIndex(int index) const { return index >= 0 && index < GetCount(); }

  std::vector<ActionRecord> records_;
};

// The display name of an action code; empty for a code not in the table.
const char* GetActionCodeName(uint8_t code);

// Button event condition bits, with the action editor's check-box texts.
enum ButtonCondition : uint8_t {
  kCondRollOver = 0x01,
  kCondRollOut = 0x02,
  kCondPress = 0x04,
  kCondRelease = 0x08,
  kCondDragOut = 0x10,
  kCondDragOver = 0x20,
  kCondReleaseOutside = 0x40,
};
struct ButtonConditionName {
  uint8_t bit;
  const char* name;
};
std::span<const ButtonConditionName> GetButtonConditionNames();

// Key-press codes in the order of the action editor's list; names are
// Shift-JIS, at most 20 bytes.
struct ActionKeyCode {
  static constexpr size_t kMaxNameBytes = 20;
  uint8_t code;
  const char* name;
};
std::span<const ActionKeyCode> GetActionKeyCodes();

}  // namespace morva
