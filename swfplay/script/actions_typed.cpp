// The SWF 5 operators on typed values: the addition that joins text, the
// comparisons of ECMAScript (with text compared as text), remainder, bit
// operations and shifts on 32-bit integers, increments and conversions.

#include <cmath>

#include "platform/cp932.h"
#include "swfplay/script/machine_frame.h"

namespace morva::swfplay::script {

namespace {

// a < b as ECMAScript compares: undefined when either is NaN.
Value LessThan(Machine& m, const Value& a, const Value& b) {
  const Value pa = m.ToPrimitive(a, false);
  const Value pb = m.ToPrimitive(b, false);
  if (pa.IsString() && pb.IsString()) return Value::Bool(CompareCp932(pa.text(), pb.text()) < 0);
  const double x = pa.ToNumber(m.version());
  const double y = pb.ToNumber(m.version());
  if (std::isnan(x) || std::isnan(y)) return Value();
  return Value::Bool(x < y);
}

}  // namespace

// The equality of ECMAScript's == operator.
bool LooseEquals(Machine& m, const Value& a, const Value& b) {
  using K = Value::Kind;
  // Function objects for the same native code are equal.
  if (const auto* x = a.object(), *y = b.object();
      x != nullptr && y != nullptr && x->cls() == ObjectClass::kFunction && y->cls() == ObjectClass::kFunction) {
    const NativeFn fx = static_cast<const Function*>(x)->native;
    if (fx != nullptr && fx == static_cast<const Function*>(y)->native) return true;
  }
  if (a.kind() == b.kind()) return a.StrictEquals(b);
  if (a.IsNullish() && b.IsNullish()) return true;
  if (a.IsNullish() || b.IsNullish()) return false;
  if (a.IsNumber() && b.IsString()) return a.number() == b.ToNumber(m.version());
  if (a.IsString() && b.IsNumber()) return a.ToNumber(m.version()) == b.number();
  if (a.kind() == K::kBool) return LooseEquals(m, Value::Number(a.number()), b);
  if (b.kind() == K::kBool) return LooseEquals(m, a, Value::Number(b.number()));
  if (a.IsObject() && !b.IsObject()) return LooseEquals(m, m.ToPrimitive(a, false), b);
  if (b.IsObject() && !a.IsObject()) return LooseEquals(m, a, m.ToPrimitive(b, false));
  return false;
}

void Machine::RunTypedAction(Frame& f, const Instr& in) {
  switch (in.op) {
    case 0x47: {  // Add2
      const Value a = ToPrimitive(Pop(f), false);
      const Value b = ToPrimitive(Pop(f), false);
      if (a.IsString() || b.IsString()) {
        std::string s = b.ToString(version_);
        const std::string t = a.ToString(version_);
        if (s.size() + t.size() > kMaxStringBytes) {
          Stop("a text grew past its limit");
          break;
        }
        Push(Value::String(s + t));
      } else {
        Push(Value::Number(b.ToNumber(version_) + a.ToNumber(version_)));
      }
      break;
    }
    case 0x48: {  // Less2
      const Value a = Pop(f);
      const Value b = Pop(f);
      Push(LessThan(*this, b, a));
      break;
    }
    case 0x67: {  // Greater
      const Value a = Pop(f);
      const Value b = Pop(f);
      Push(LessThan(*this, a, b));
      break;
    }
    case 0x49: {  // Equals2
      const Value a = Pop(f);
      const Value b = Pop(f);
      Push(Value::Bool(LooseEquals(*this, b, a)));
      break;
    }
    case 0x66: {  // StrictEquals
      const Value a = Pop(f);
      const Value b = Pop(f);
      Push(Value::Bool(b.StrictEquals(a)));
      break;
    }
    case 0x68: {  // StringGreater
      const std::string a = ToString(Pop(f));
      const std::string b = ToString(Pop(f));
      Push(Value::Bool(b > a));
      break;
    }
    case 0x3F: {  // Modulo
      const double a = ToNumber(Pop(f));
      const double b = ToNumber(Pop(f));
      Push(Value::Number(std::fmod(b, a)));
      break;
    }
    case 0x60:
    case 0x61:
    case 0x62: {  // BitAnd BitOr BitXor
      const int32_t a = ToInt32(ToNumber(Pop(f)));
      const int32_t b = ToInt32(ToNumber(Pop(f)));
      Push(Value::Number(in.op == 0x60 ? (b & a) : in.op == 0x61 ? (b | a) : (b ^ a)));
      break;
    }
    case 0x63: {  // BitLShift
      const uint32_t count = ToUint32(ToNumber(Pop(f))) & 31;
      const int32_t v = ToInt32(ToNumber(Pop(f)));
      // The bits shifted past the 32-bit word are dropped.
      const uint64_t wide = uint64_t{static_cast<uint32_t>(v)} << count;
      Push(Value::Number(static_cast<int32_t>(static_cast<uint32_t>(wide))));
      break;
    }
    case 0x64: {  // BitRShift
      const uint32_t count = ToUint32(ToNumber(Pop(f))) & 31;
      const int32_t v = ToInt32(ToNumber(Pop(f)));
      Push(Value::Number(v >> count));
      break;
    }
    case 0x65: {  // BitURShift
      const uint32_t count = ToUint32(ToNumber(Pop(f))) & 31;
      const uint32_t v = ToUint32(ToNumber(Pop(f)));
      Push(Value::Number(v >> count));
      break;
    }
    case 0x50:  // Increment
      Push(Value::Number(ToNumber(Pop(f)) + 1));
      break;
    case 0x51:  // Decrement
      Push(Value::Number(ToNumber(Pop(f)) - 1));
      break;
    case 0x4A:  // ToNumber
      Push(Value::Number(ToNumber(Pop(f))));
      break;
    case 0x4B:  // ToString
      Push(Value::String(ToString(Pop(f))));
      break;
    case 0x44:  // TypeOf
      Push(Value::String(TypeOfName(Pop(f))));
      break;
    default: break;
  }
}

}  // namespace morva::swfplay::script
