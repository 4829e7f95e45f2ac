// Array: elements kept apart from named members, the methods of a SWF 5
// player, and sort with its flags (case-insensitive, descending, unique,
// indexes only, numeric).

#include <algorithm>
#include <cmath>

#include "swfplay/script/builtins/builtin_util.h"
#include "swfplay/script/code_page.h"

namespace morva::swfplay::script {

namespace {

enum SortFlag : int {
  kCaseInsensitive = 1,
  kDescending = 2,
  kUniqueSort = 4,
  kReturnIndexedArray = 8,
  kNumeric = 16,
};

Value ArrayCall(Machine& m, const Value&, std::span<const Value> args);

Object* ArrayConstruct(Machine& m, Object* proto, std::span<const Value> args) {
  ArrayObject* a = m.NewArray();
  a->SetProto(proto);
  if (args.size() == 1 && args[0].IsNumber()) {
    // A single number is the length, taken as a 32-bit integer: fractions
    // drop, negative lengths and NaN or infinities give an empty array.
    const int32_t n = ToInt32(args[0].number());
    if (n > 0) a->Resize(std::min(static_cast<size_t>(n), kMaxArrayLength));
  } else {
    a->items.assign(args.begin(), args.end());
    a->KeepAllUndefined();
  }
  return a;
}

Value ArrayCall(Machine& m, const Value&, std::span<const Value> args) {
  return Value::Obj(ArrayConstruct(m, m.array_proto, args));
}

// Joins elements; the result is cut at the text limit, and no element
// past it is even turned into text.
std::string Join(Machine& m, ArrayObject* a, const std::string& sep) {
  TextBuilder out(m);
  for (size_t i = 0; i < a->items.size() && out.open() && m.Charge(1); ++i) {
    if (i > 0) out.Append(sep);
    out.Append(m.ToString(a->items[i]));
  }
  return out.Take();
}

Value ArrayJoin(Machine& m, const Value& self, std::span<const Value> args) {
  ArrayObject* a = SelfArray(self);
  if (a == nullptr) return Value();
  const std::string sep = args.empty() || args[0].IsUndefined() ? "," : m.ToString(args[0]);
  return Value::String(Join(m, a, sep));
}

Value ArrayToString(Machine& m, const Value& self, std::span<const Value>) {
  ArrayObject* a = SelfArray(self);
  if (a == nullptr) return Value::String("[object Object]");
  return Value::String(Join(m, a, ","));
}

// Push on an object of another kind writes the values after its `length`
// and moves `length` on, as an array would.
Value PushOnObject(Machine& m, Object* o, std::span<const Value> args) {
  double n = ToUint32(m.ToNumber(m.Get(o, "length")));
  for (const Value& v : args) {
    m.Put(o, Value::Number(n).ToString(m.version()), v);
    ++n;
  }
  m.Put(o, "length", Value::Number(n));
  return Value::Number(n);
}

Value ArrayPush(Machine& m, const Value& self, std::span<const Value> args) {
  ArrayObject* a = SelfArray(self);
  if (a == nullptr) return self.object() != nullptr ? PushOnObject(m, self.object(), args) : Value();
  for (const Value& v : args) {
    if (a->items.size() >= kMaxArrayLength) break;
    a->items.push_back(v);
  }
  return Value::Number(static_cast<double>(a->items.size()));
}

Value ArrayPop(Machine&, const Value& self, std::span<const Value>) {
  ArrayObject* a = SelfArray(self);
  if (a == nullptr || a->items.empty()) return Value();
  Value v = std::move(a->items.back());
  a->items.pop_back();
  return v;
}

Value ArrayShift(Machine& m, const Value& self, std::span<const Value>) {
  ArrayObject* a = SelfArray(self);
  if (a == nullptr || a->items.empty()) return Value();
  ChargeElements(m, a->items.size());
  Value v = std::move(a->items.front());
  a->items.erase(a->items.begin());
  return v;
}

Value ArrayUnshift(Machine& m, const Value& self, std::span<const Value> args) {
  ArrayObject* a = SelfArray(self);
  if (a == nullptr) return Value();
  ChargeElements(m, a->items.size() + args.size());
  if (a->items.size() + args.size() <= kMaxArrayLength) a->items.insert(a->items.begin(), args.begin(), args.end());
  return Value::Number(static_cast<double>(a->items.size()));
}

// A start or end argument: negative counts from the end.
size_t RelativeIndex(double d, size_t length) {
  if (std::isnan(d)) return 0;
  d = std::trunc(d);
  if (d < 0) return static_cast<size_t>(std::max(0.0, static_cast<double>(length) + d));
  return static_cast<size_t>(std::min(d, static_cast<double>(length)));
}

Value ArraySlice(Machine& m, const Value& self, std::span<const Value> args) {
  ArrayObject* a = SelfArray(self);
  if (a == nullptr) return Value();
  const size_t n = a->items.size();
  const size_t start = args.empty() ? 0 : RelativeIndex(m.ToNumber(args[0]), n);
  const size_t end = args.size() < 2 || args[1].IsUndefined() ? n : RelativeIndex(m.ToNumber(args[1]), n);
  ArrayObject* out = m.NewArray();
  if (start < end && ChargeElements(m, end - start)) {
    out->items.assign(a->items.begin() + start, a->items.begin() + end);
  }
  return Value::Obj(out);
}

Value ArraySplice(Machine& m, const Value& self, std::span<const Value> args) {
  ArrayObject* a = SelfArray(self);
  if (a == nullptr || args.empty()) return Value();
  const size_t n = a->items.size();
  const size_t start = RelativeIndex(m.ToNumber(args[0]), n);
  size_t count = n - start;
  if (args.size() >= 2) {
    const double c = m.ToNumber(args[1]);
    count = std::isnan(c) || c < 0 ? 0 : static_cast<size_t>(std::min(std::trunc(c), static_cast<double>(n - start)));
  }
  // Everything after the start moves.
  ChargeElements(m, n - start + args.size());
  ArrayObject* removed = m.NewArray();
  removed->items.assign(a->items.begin() + start, a->items.begin() + start + count);
  a->items.erase(a->items.begin() + start, a->items.begin() + start + count);
  if (args.size() > 2 && a->items.size() + args.size() - 2 <= kMaxArrayLength) {
    a->items.insert(a->items.begin() + start, args.begin() + 2, args.end());
  }
  return Value::Obj(removed);
}

Value ArrayConcat(Machine& m, const Value& self, std::span<const Value> args) {
  ArrayObject* a = SelfArray(self);
  if (a == nullptr) return Value();
  ArrayObject* out = m.NewArray();
  if (!ChargeElements(m, a->items.size())) return Value::Obj(out);
  out->items = a->items;
  for (const Value& v : args) {
    if (ArrayObject* other = SelfArray(v)) {
      if (out->items.size() + other->items.size() > kMaxArrayLength || !ChargeElements(m, other->items.size())) break;
      out->items.insert(out->items.end(), other->items.begin(), other->items.end());
    } else if (out->items.size() < kMaxArrayLength) {
      out->items.push_back(v);
    }
  }
  return Value::Obj(out);
}

Value ArrayReverse(Machine& m, const Value& self, std::span<const Value>) {
  ArrayObject* a = SelfArray(self);
  if (a == nullptr) return Value();
  ChargeElements(m, a->items.size());
  std::reverse(a->items.begin(), a->items.end());
  return self;
}

// Compares two elements for sort: <0, 0 or >0. Descending order is not
// applied here: the sort runs ascending and the result is turned round.
struct SortOrder {
  Machine& m;
  Value compare;  // a script function, or undefined
  int flags = 0;
  std::string field;  // sortOn: compare this member of each element

  int operator()(const Value& x0, const Value& y0) const {
    const Value x = field.empty() ? x0 : m.GetMember(x0, field);
    const Value y = field.empty() ? y0 : m.GetMember(y0, field);
    if (!compare.IsUndefined()) {
      const Value args[2] = {x, y};
      const double d = m.ToNumber(m.Call(compare, Value(), args));
      return d < 0 ? -1 : d > 0 ? 1 : 0;
    }
    if (x.IsUndefined() || y.IsUndefined()) {
      // Undefined elements go to the end.
      return x.IsUndefined() == y.IsUndefined() ? 0 : x.IsUndefined() ? 1 : -1;
    }
    if ((flags & kNumeric) && x.IsNumber() && y.IsNumber()) {
      const double a = x.number(), b = y.number();
      return a < b ? -1 : a > b ? 1 : 0;
    }
    // Both sides are converted again at every comparison, the first first.
    std::string a = m.ToString(x);
    std::string b = m.ToString(y);
    ChargeBytes(m, a.size() + b.size());
    if (flags & kCaseInsensitive) {
      a = FoldName(a, true);
      b = FoldName(b, true);
    }
    const int r = CompareText(a, b);
    return r < 0 ? -1 : r > 0 ? 1 : 0;
  }
};

// The player's quicksort, whose order of comparisons scripts can see: the
// first element of a range is the pivot and always the comparison's first
// argument; the left scan stops at an element not below it, the right scan
// at one below it, the two stopped elements swap and both scans go on from
// where they stood. The pivot then moves to where the right scan ended, and
// the left part is sorted before the right. Positions are sorted, so that
// a comparison cannot change what is sorted; false when the budget ran out.
bool QuickSort(std::vector<size_t>& order, std::span<const Value> items, const SortOrder& cmp, Machine& m) {
  auto compare = [&](size_t a, size_t b, int* out) {
    if (!m.Charge(1) || m.stopped()) return false;
    *out = cmp(items[a], items[b]);
    return true;
  };
  std::vector<std::pair<size_t, size_t>> ranges;  // inclusive, taken from the back
  if (order.size() > 1) ranges.emplace_back(0, order.size() - 1);
  while (!ranges.empty()) {
    const auto [lo, hi] = ranges.back();
    ranges.pop_back();
    const size_t pivot = order[lo];
    size_t i = lo + 1, j = hi;
    int c = 0;
    for (;;) {
      for (; i < j; ++i) {
        if (!compare(pivot, order[i], &c)) return false;
        if (c <= 0) break;
      }
      for (; j > lo; --j) {
        if (!compare(pivot, order[j], &c)) return false;
        if (c > 0) break;
      }
      if (i >= j) break;
      std::swap(order[i], order[j]);
    }
    std::swap(order[lo], order[j]);
    if (j + 1 < hi) ranges.emplace_back(j + 1, hi);
    if (j > lo + 1) ranges.emplace_back(lo, j - 1);
  }
  return true;
}

Value SortWith(Machine& m, ArrayObject* a, const Value& self, SortOrder cmp) {
  std::vector<size_t> order(a->items.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  if (!QuickSort(order, a->items, cmp, m)) return Value();
  if (cmp.flags & kUniqueSort) {
    // Uniqueness is checked after sorting, on neighbours, by the order
    // without the script's comparison (a comparison may call equal what
    // differs).
    SortOrder plain = cmp;
    plain.compare = Value();
    for (size_t i = 1; i < order.size(); ++i) {
      if (!m.Charge(1) || m.stopped()) return Value();
      if (plain(a->items[order[i - 1]], a->items[order[i]]) == 0) return Value::Number(0);
    }
  }
  if (cmp.flags & kDescending) std::reverse(order.begin(), order.end());
  if (cmp.flags & kReturnIndexedArray) {
    ArrayObject* out = m.NewArray();
    for (size_t i : order) out->items.push_back(Value::Number(static_cast<double>(i)));
    return Value::Obj(out);
  }
  std::vector<Value> sorted;
  sorted.reserve(order.size());
  for (size_t i : order) sorted.push_back(a->items[i]);
  a->items.assign(std::make_move_iterator(sorted.begin()), std::make_move_iterator(sorted.end()));
  return self;
}

Value ArraySort(Machine& m, const Value& self, std::span<const Value> args) {
  ArrayObject* a = SelfArray(self);
  if (a == nullptr) return Value();
  SortOrder cmp{m, Value(), 0, {}};
  size_t next = 0;
  if (!args.empty() && args[0].object() != nullptr && args[0].object()->cls() == ObjectClass::kFunction) {
    cmp.compare = args[0];
    next = 1;
  }
  if (next < args.size()) cmp.flags = ToInt32(m.ToNumber(args[next]));
  return SortWith(m, a, self, cmp);
}

Value ArraySortOn(Machine& m, const Value& self, std::span<const Value> args) {
  ArrayObject* a = SelfArray(self);
  if (a == nullptr || args.empty()) return Value();
  SortOrder cmp{m, Value(), 0, m.ToString(args[0])};
  if (args.size() > 1) cmp.flags = ToInt32(m.ToNumber(args[1]));
  return SortWith(m, a, self, cmp);
}

}  // namespace

void InstallArray(Machine& m) {
  m.array_proto = m.Make<Object>(ObjectClass::kObject, m.object_proto, m.object_proto->fold_case());
  Function* ctor = m.NewNative(ArrayCall, ArrayConstruct);
  LinkConstructor(ctor, m.array_proto);
  m.array_ctor = ctor;
  struct {
    const char* name;
    NativeFn fn;
  } const methods[] = {
      {"join", ArrayJoin},     {"toString", ArrayToString}, {"push", ArrayPush},   {"pop", ArrayPop},
      {"shift", ArrayShift},   {"unshift", ArrayUnshift},   {"slice", ArraySlice}, {"splice", ArraySplice},
      {"concat", ArrayConcat}, {"reverse", ArrayReverse},   {"sort", ArraySort},   {"sortOn", ArraySortOn},
  };
  for (const auto& method : methods) m.DefineMethod(m.array_proto, method.name, method.fn);
  m.AddNative(252, 1, ArrayPush);
  const uint8_t constant = kDontEnum | kDontDelete | kReadOnly;
  ctor->Define("CASEINSENSITIVE", Value::Number(kCaseInsensitive), constant);
  ctor->Define("DESCENDING", Value::Number(kDescending), constant);
  ctor->Define("UNIQUESORT", Value::Number(kUniqueSort), constant);
  ctor->Define("RETURNINDEXEDARRAY", Value::Number(kReturnIndexedArray), constant);
  ctor->Define("NUMERIC", Value::Number(kNumeric), constant);
  m.global->Define("Array", Value::Obj(ctor), kDontEnum);
}

}  // namespace morva::swfplay::script
