/*
 * Keeps an object's named properties in a vector in the order they were added, and adds a hash
 * index from folded name to slot once there are more than twelve. Put, Define and Remove look a
 * name up through FindOwn, so one folding rule decides what counts as the same property. Arrays
 * hold elements outside that vector and answer for them through the Special hooks, with a separate
 * record of which undefined slots were written. Added properties are charged to the heap's meter
 * as they come, while Cells measures an object afresh and Trace lists the objects it refers to.
 */
#include "swfplay/script/object.h"

#include <algorithm>

#include "swfplay/script/action_list.h"
#include "swfplay/script/code_page.h"

namespace morva::swfplay::script {

namespace {

// Objects with more properties than this find them through a hash index.
constexpr size_t kIndexFrom = 12;

// An entry of the name index: its node, its bucket and its key.
constexpr size_t kIndexEntryCells = CellsOfBytes(80);

// Texts from this length on are counted once however many values share
// them; shorter ones are counted with every value, which costs no lookup.
constexpr size_t kLongText = 256;

// Tests plain ASCII ranges without the locale, so bytes from 0x80 up come back unchanged.
char FoldChar(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

// Sharing is told by address: two equal long texts in separate storage count twice. Short text
// rounds down, so less than a cell's worth adds nothing.
size_t TextCells(const Value& v, std::unordered_set<const std::string*>* long_texts) {
  if (!v.IsString()) return 0;
  const std::string& text = v.text();
  if (text.size() < kLongText) return text.size() / kCellBytes;
  long_texts->insert(&text);
  return 0;
}

// Version 6, for example, yields kNotIn6, kOnlyFrom7, kOnlyFrom8 and kOnlyFrom9, 0x3500 together.
uint16_t VersionHiddenFlags(int version) {
  uint16_t hidden = 0;
  if (version < 6) hidden |= kOnlyFrom6;
  if (version == 6) hidden |= kNotIn6;
  if (version < 7) hidden |= kOnlyFrom7;
  if (version < 8) hidden |= kOnlyFrom8;
  if (version < 9) hidden |= kOnlyFrom9;
  return hidden;
}

// Has to agree with NamesEqual: the index is keyed by this result while small objects are scanned
// with that function, and a difference would lose properties once the index is built.
std::string FoldName(std::string_view name, bool fold_case) {
  std::string out(name);
  if (!fold_case) return out;
  for (size_t i = 0; i < out.size(); ++i) {
    // A trail byte can have the value of an ASCII letter, so folding it would turn one character
    // into another.
    if (IsLeadByte(static_cast<unsigned char>(out[i])) && i + 1 < out.size()) {
      ++i;  // the trail byte of a double-byte character stays as it is
      continue;
    }
    out[i] = FoldChar(out[i]);
  }
  return out;
}

bool NamesEqual(std::string_view a, std::string_view b, bool fold_case) {
  // Folding never changes the length, so names of different lengths cannot match.
  if (a.size() != b.size()) return false;
  if (!fold_case) return a == b;
  for (size_t i = 0; i < a.size(); ++i) {
    const unsigned char x = static_cast<unsigned char>(a[i]);
    if (x >= 0x80) {
      if (a[i] != b[i]) return false;
      // The trail byte of a double-byte character is compared as it is.
      if (IsLeadByte(x) && i + 1 < a.size()) {
        if (a[i + 1] != b[i + 1]) return false;
        ++i;
      }
      continue;
    }
    if (a[i] != b[i] && FoldChar(a[i]) != FoldChar(b[i])) return false;
  }
  return true;
}

// The pointer leads into the vector: adding or removing a property makes it invalid.
Property* Object::FindOwn(std::string_view name) {
  if (!index_.empty()) {
    auto it = index_.find(FoldName(name, fold_case_));
    return it == index_.end() ? nullptr : &props_[it->second];
  }
  for (Property& p : props_) {
    if (NamesEqual(p.name, name, fold_case_)) return &p;
  }
  return nullptr;
}

const Property* Object::FindOwn(std::string_view name) const { return const_cast<Object*>(this)->FindOwn(name); }

bool Object::Put(std::string_view name, Value v) {
  if (Property* p = FindOwn(name)) {
    // The existing property stays untouched on refusal, attributes included.
    if ((p->flags & kReadOnly) || p->fixed) return false;
    p->value = std::move(v);
    return true;
  }
  props_.push_back(Property{std::string(name), std::move(v), 0, false, nullptr});
  // The slot itself is charged by the vector's allocator when it grows; only a name longer than 15
  // bytes costs extra here.
  if (meter != nullptr) meter->cells += NameCells(name.size());
  if (!index_.empty()) {
    index_.emplace(FoldName(name, fold_case_), static_cast<uint32_t>(props_.size() - 1));
    // The index key is a second copy of the name, so its text is charged again.
    if (meter != nullptr) meter->cells += kIndexEntryCells + NameCells(name.size());
  } else if (props_.size() > kIndexFrom) {
    // The thirteenth property gets here and indexes all thirteen; later ones take the branch
    // above.
    Reindex();
    if (meter != nullptr) meter->cells += props_.size() * kIndexEntryCells;
  }
  return true;
}

void Object::Define(std::string_view name, Value v, uint16_t flags) {
  if (Property* p = FindOwn(name)) {
    // Overwrites even a read-only property, which Put would refuse.
    p->value = std::move(v);
    p->flags = flags;
    p->accessor = nullptr;
    return;
  }
  Put(name, std::move(v));
  // FindOwn saw no such name, so Put appended it and the last slot is the new one.
  props_.back().flags = flags;
}

bool Object::Remove(std::string_view name) {
  Property* p = FindOwn(name);
  if (p == nullptr || (p->flags & kDontDelete)) return false;
  props_.erase(props_.begin() + (p - props_.data()));
  // Erasing moves each later property down a slot, which leaves the slot numbers in the index
  // stale.
  if (!index_.empty()) Reindex();
  return true;
}

void Object::Reindex() {
  index_.clear();
  // Back at twelve or fewer the index stays empty, which sends FindOwn back to scanning.
  if (props_.size() <= kIndexFrom) return;
  for (size_t i = 0; i < props_.size(); ++i) index_.emplace(FoldName(props_[i].name, fold_case_), i);
}

// These defaults claim no name and leave `out` alone, so a kind overrides only the hooks it needs.
bool Object::GetSpecial(Machine&, std::string_view, Value*) { return false; }
bool Object::SetSpecial(Machine&, std::string_view, const Value&) { return false; }
bool Object::DeleteSpecial(Machine&, std::string_view) { return false; }

void Object::OwnKeys(Machine&, std::vector<std::string>* out) {
  for (auto it = props_.rbegin(); it != props_.rend(); ++it) {
    if (!(it->flags & kDontEnum)) out->push_back(it->name);
  }
}

// Marks are not looked at, so one object may be pushed several times and cycles are possible;
// whoever empties `work` must skip those already marked.
void Object::Trace(std::vector<Object*>* work) {
  if (proto != nullptr) work->push_back(proto);
  for (const Property& p : props_) {
    if (Object* o = p.value.object()) work->push_back(o);
  }
  if (Object* o = primitive.object()) work->push_back(o);
  for (Object* o : interfaces) work->push_back(o);
}

size_t Object::Cells(std::unordered_set<const std::string*>* long_texts) const {
  // Capacity is counted, not size, since reserved slots take memory too.
  size_t cells = own_cells + CellsOfBytes(props_.capacity() * sizeof(Property)) + index_.size() * kIndexEntryCells +
                 TextCells(primitive, long_texts);
  for (const Property& p : props_) cells += NameCells(p.name.size()) + TextCells(p.value, long_texts);
  if (!index_.empty()) {
    for (const Property& p : props_) cells += NameCells(p.name.size());
  }
  return cells;
}

void Function::Trace(std::vector<Object*>* work) {
  Object::Trace(work);
  for (Object* o : scope) work->push_back(o);
  if (home != nullptr) work->push_back(home);
}

// Only the canonical spelling counts: "0" and "12" are indices, "01" and "+1" are ordinary names.
// Ten digits at most cannot overflow the 64-bit sum.
bool ParseIndex(std::string_view name, size_t* index) {
  if (name.empty() || name.size() > 10) return false;
  if (name.size() > 1 && name[0] == '0') return false;
  uint64_t v = 0;
  for (char c : name) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + static_cast<uint64_t>(c - '0');
  }
  if (v >= 4294967295u) return false;
  *index = static_cast<size_t>(v);
  return true;
}

bool ArrayObject::Resize(size_t length) {
  if (length > kMaxArrayLength) return false;
  // Growing or cutting keeps the elements where they are, and with them
  // which undefined ones were written.
  const bool kept = kept_undefined_count_ == items.size();
  items.resize(length);
  if (kept) {
    kept_undefined_count_ = length;
    // Cutting the marks makes slots that are grown again later come back as holes.
    if (kept_undefined_.size() > length) kept_undefined_.resize(length);
  }
  return true;
}

bool ArrayObject::HoldsElement(size_t i) const {
  if (i >= items.size()) return false;
  if (!items[i].IsUndefined()) return true;
  return kept_undefined_count_ == items.size() && i < kept_undefined_.size() && kept_undefined_[i];
}

void ArrayObject::KeepUndefined(size_t i, bool keep) {
  // Marks made for another element count no longer match their elements and are dropped.
  if (kept_undefined_count_ != items.size()) {
    kept_undefined_.clear();
    kept_undefined_count_ = items.size();
  }
  if (i >= items.size() || (!keep && i >= kept_undefined_.size())) return;
  if (kept_undefined_.size() < items.size()) kept_undefined_.resize(items.size());
  kept_undefined_[i] = keep;
}

void ArrayObject::KeepAllUndefined() {
  for (size_t i = 0; i < items.size(); ++i) {
    if (items[i].IsUndefined()) KeepUndefined(i, true);
  }
}

bool ArrayObject::GetSpecial(Machine&, std::string_view name, Value* out) {
  size_t i;
  if (ParseIndex(name, &i)) {
    // A hole reports false, as a missing property does.
    if (!HoldsElement(i)) return false;
    *out = items[i];
    return true;
  }
  if (NamesEqual(name, "length", fold_case())) {
    const bool as_written = !written_length.IsUndefined() && written_length_count == items.size();
    *out = as_written ? written_length : Value::Number(static_cast<double>(items.size()));
    return true;
  }
  return false;
}

bool ArrayObject::SetSpecial(Machine& m, std::string_view name, const Value& v) {
  size_t i;
  if (ParseIndex(name, &i)) {
    // Writing element 5 of an empty array gives it six elements, the first five of them holes.
    if (i >= items.size() && !Resize(i + 1)) return true;  // past the limit: dropped
    items[i] = v;
    if (v.IsUndefined()) KeepUndefined(i, true);
    return true;
  }
  if (NamesEqual(name, "length", fold_case())) {
    const double n = v.ToNumber(5);
    // NaN fails n == n, so it and negative lengths leave the elements alone; the rest are capped
    // before the cast.
    if (n >= 0 && n == n) Resize(static_cast<size_t>(std::min(n, static_cast<double>(kMaxArrayLength))));
    written_length = v.IsNumber() ? Value() : v;
    // Taken after Resize, so that the written value reads back for the new count.
    written_length_count = items.size();
    (void)m;
    return true;
  }
  return false;
}

bool ArrayObject::DeleteSpecial(Machine&, std::string_view name) {
  size_t i;
  if (ParseIndex(name, &i)) {
    if (i < items.size()) {
      // Deleting leaves a hole and the length as it was.
      items[i] = Value();
      KeepUndefined(i, false);
    }
    return true;
  }
  return false;
}

void ArrayObject::OwnKeys(Machine& m, std::vector<std::string>* out) {
  Object::OwnKeys(m, out);
  // The index is unsigned, so it is lowered inside the loop, not tested for going below zero.
  for (size_t i = items.size(); i > 0;) {
    --i;
    if (HoldsElement(i)) out->push_back(std::to_string(i));
  }
}

void ArrayObject::Trace(std::vector<Object*>* work) {
  Object::Trace(work);
  if (Object* o = written_length.object()) work->push_back(o);
  for (const Value& v : items) {
    if (Object* o = v.object()) work->push_back(o);
  }
}

size_t ArrayObject::Cells(std::unordered_set<const std::string*>* long_texts) const {
  size_t cells = Object::Cells(long_texts) + items.capacity() + kept_undefined_.capacity() / 8 / kCellBytes;
  for (const Value& v : items) cells += TextCells(v, long_texts);
  return cells;
}

}  // namespace morva::swfplay::script
