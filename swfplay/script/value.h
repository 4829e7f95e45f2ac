#pragma once
// One value of the script machine and its conversions by file version.
//
// The file's version decides how values convert: a SWF 4 movie reads
// undefined as "" and non-numeric text as 0, a SWF 5 movie as "undefined"
// and NaN. Conversions that may run script (an object's valueOf or
// toString) live in the machine; the ones here give an object's default
// form without calling anything.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace morva::swfplay::script {

class Object;
class Value;

// What a machine's heap grew by since its collector last ran, in cells
// (see kCellBytes): objects made, property slots and elements allocated,
// texts made while its scripts run. The machine collects when this grows
// and measures its heap against the limit as it passes marks.
struct HeapMeter {
  size_t cells = 0;
};

// While one lives, texts made on this thread count on `meter` (nested
// scopes restore the meter before them). Texts are counted as they are
// made, whoever keeps them: those dropped at once only start a collection
// sooner, those an object keeps cannot pile up unseen.
class TextMeterScope {
 public:
  explicit TextMeterScope(HeapMeter* meter);
  ~TextMeterScope();
  TextMeterScope(const TextMeterScope&) = delete;
  TextMeterScope& operator=(const TextMeterScope&) = delete;

 private:
  HeapMeter* previous_;
};

// The longest text a value may hold: longer results are cut here, so no
// script can build strings without bound.
inline constexpr size_t kMaxStringBytes = 1u << 20;

class Value {
 public:
  enum class Kind : uint8_t { kUndefined, kNull, kBool, kNumber, kString, kObject };

  Value() = default;
  static Value Undefined() { return Value(); }
  static Value Null() {
    Value v;
    v.kind_ = Kind::kNull;
    return v;
  }
  static Value Bool(bool b) {
    Value v;
    v.kind_ = Kind::kBool;
    v.number_ = b ? 1 : 0;
    return v;
  }
  // Each NaN made is a value of its own: the player keeps numbers as
  // objects and == finds a value equal to itself before it compares, so a
  // NaN read twice from one variable is equal to itself and two NaNs made
  // apart are not. The NaN's payload bits carry that identity.
  static Value Number(double n) {
    Value v;
    v.kind_ = Kind::kNumber;
    v.number_ = n == n ? n : FreshNaN();
    return v;
  }
  // The same NaN, copied from one value (see Number).
  bool IsSameNaN(const Value& o) const;
  static Value String(std::string s);
  static Value String(std::string_view s) { return String(std::string(s)); }
  static Value String(const char* s) { return String(std::string(s)); }
  static Value Obj(Object* o) {
    if (o == nullptr) return Null();
    Value v;
    v.kind_ = Kind::kObject;
    v.object_ = o;
    return v;
  }

  Kind kind() const { return kind_; }
  bool IsUndefined() const { return kind_ == Kind::kUndefined; }
  bool IsNull() const { return kind_ == Kind::kNull; }
  bool IsNullish() const { return kind_ == Kind::kUndefined || kind_ == Kind::kNull; }
  bool IsBool() const { return kind_ == Kind::kBool; }
  bool IsNumber() const { return kind_ == Kind::kNumber; }
  bool IsString() const { return kind_ == Kind::kString; }
  bool IsObject() const { return kind_ == Kind::kObject; }

  // The raw parts; valid only for the matching kind.
  double number() const { return number_; }
  bool boolean() const { return number_ != 0; }
  const std::string& text() const;
  // The text's storage, shared by every copy of the value (nullptr when
  // there is none): a host keeps the text without copying it.
  const std::shared_ptr<const std::string>& shared_text() const { return text_; }
  Object* object() const { return kind_ == Kind::kObject ? object_ : nullptr; }

  // Conversions without running script.
  double ToNumber(int version) const;
  bool ToBoolean(int version) const;
  std::string ToString(int version) const;
  // The forms a host shows (an edit text, a test): undefined as "" and
  // numbers and text as a SWF 5 player prints them.
  double ToNumber() const { return ToNumber(5); }
  std::string ToString() const;

  // Identity of objects, equality of the rest (the strict equality of the
  // script: NaN differs from itself).
  bool StrictEquals(const Value& other) const;

 private:
  static double FreshNaN();
  Kind kind_ = Kind::kUndefined;
  double number_ = 0;
  Object* object_ = nullptr;
  std::shared_ptr<const std::string> text_;
};

// What the heap is counted in: one cell is one value's room. Text counts
// its bytes over a cell's size.
inline constexpr size_t kCellBytes = sizeof(Value);
constexpr size_t CellsOfBytes(size_t bytes) { return (bytes + kCellBytes - 1) / kCellBytes; }

// Number to text as a SWF 5 player prints it: at most 15 significant
// digits with halves rounded up, exponent form from 1e15 up and below 1e-5
// ("1e+15", "1.5e-7").
std::string NumberToString(double n);
// Text to number by file version. SWF 4 reads the leading number of the
// text and 0 when there is none; SWF 5 and later read the whole text (blanks
// around it allowed) and give NaN otherwise, and also read "0x" hexadecimal.
double StringToNumber(std::string_view s, int version);
// Where the longest decimal number starting at `from` ends (an optional
// sign, digits with at most one point, an exponent when digits follow its
// "e"); `from` when no digit is there.
size_t DecimalPrefixEnd(std::string_view s, size_t from);
// A decimal number such as DecimalPrefixEnd finds, read as the C locale
// reads it whatever the user's locale is (a comma-decimal one would stop at
// the point); past the largest double it is infinite, below the smallest 0.
double ParseDecimal(std::string_view s);
// ECMAScript's ToInt32 / ToUint32 (wrapping modulo 2^32).
int32_t ToInt32(double d);
uint32_t ToUint32(double d);
// ToInteger: NaN gives 0, other values drop their fraction.
double ToInteger(double d);
// The text a type of value reports to typeof.
const char* TypeOfName(const Value& v);

}  // namespace morva::swfplay::script
