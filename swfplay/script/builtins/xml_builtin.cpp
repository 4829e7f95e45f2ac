// XML and XMLNode: parsing text into a tree of nodes, the tree's links
// (firstChild, nextSibling, parentNode, ...), editing and printing it.
// Each node keeps its children in a list of its own; the childNodes array
// scripts see is a copy, made again whenever the tree changes, and the
// links are read through accessors that writes cannot change. Loading goes
// through the data loader LoadVars uses; sending refuses: the player has no
// network. XMLSocket is present and never connects.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "swfplay/script/builtins/builtin_util.h"

namespace morva::swfplay::script {

namespace {

constexpr int kElement = 1;
constexpr int kText = 3;
constexpr int kMaxXmlDepth = 256;

// A node of a tree. An element has a name and no value, a text node a value
// and no name; scripts may give either one to any node.
class XmlNode : public Object {
 public:
  XmlNode(Object* proto, bool fold_case) : Object(ObjectClass::kXmlNode, proto, fold_case) {}
  bool GetSpecial(Machine& m, std::string_view name, Value* out) override;
  bool SetSpecial(Machine& m, std::string_view name, const Value& v) override;
  void Trace(std::vector<Object*>* work) override;
  size_t Cells(std::unordered_set<const std::string*>* long_texts) const override;
  // The cells of the node's own copies of its name and value.
  size_t OwnTextCells() const { return ((name ? name->size() : 0) + (value ? value->size() : 0)) / kCellBytes; }

  int type = kElement;
  std::optional<std::string> name;
  std::optional<std::string> value;
  XmlNode* parent = nullptr;
  // Where the node stands in its parent's list, so that walking siblings
  // takes no search.
  size_t slot = 0;
  std::vector<XmlNode*, MeteredAllocator<XmlNode*>> kids{MeteredAllocator<XmlNode*>(this)};
  ArrayObject* child_array = nullptr;
  Object* attributes = nullptr;
};

// The members a node reads through accessors of XMLNode's prototype.
constexpr const char* kAccessors[] = {"attributes",   "childNodes",  "firstChild",     "lastChild", "localName",
                                      "namespaceURI", "nextSibling", "nodeName",       "nodeType",  "nodeValue",
                                      "parentNode",   "prefix",      "previousSibling"};

XmlNode* AsNode(Object* o) {
  return o != nullptr && o->cls() == ObjectClass::kXmlNode ? static_cast<XmlNode*>(o) : nullptr;
}
XmlNode* AsNode(const Value& v) { return AsNode(v.object()); }

Value NodeOrNull(XmlNode* n) { return n != nullptr ? Value::Obj(n) : Value::Null(); }
Value TextOrNull(const std::optional<std::string>& s) { return s ? Value::String(*s) : Value::Null(); }

// "a:b" is prefix "a" and local name "b"; a name without a colon, or one
// whose first colon ends it, has no prefix and is its own local name.
std::pair<std::string, std::string> SplitName(const std::string& name) {
  const size_t colon = name.find(':');
  if (colon == std::string::npos || colon + 1 == name.size()) return {std::string(), name};
  return {name.substr(0, colon), name.substr(colon + 1)};
}

// The namespace a prefix stands for at `node`: the nearest xmlns:prefix
// (xmlns for no prefix) on the node or above it. A tree may hold itself,
// so the walk is bounded.
std::optional<std::string> NamespaceFor(Machine& m, XmlNode* node, const std::string& prefix) {
  const std::string attr = prefix.empty() ? "xmlns" : "xmlns:" + prefix;
  for (int hops = 0; node != nullptr && hops <= kMaxXmlDepth; ++hops, node = node->parent) {
    if (node->attributes == nullptr) continue;
    if (const Property* p = node->attributes->FindOwn(attr); p != nullptr && !(p->flags & m.hidden_flags())) {
      return m.ToString(p->value);
    }
  }
  return std::nullopt;
}

// The prefix declared nearest to `node` for a namespace ("" for xmlns).
std::optional<std::string> PrefixFor(Machine& m, XmlNode* node, const std::string& uri) {
  for (int hops = 0; node != nullptr && hops <= kMaxXmlDepth; ++hops, node = node->parent) {
    if (node->attributes == nullptr) continue;
    for (const Property& p : node->attributes->properties()) {
      if (p.flags & m.hidden_flags()) continue;
      const bool plain = NamesEqual(p.name, "xmlns", node->fold_case());
      const bool prefixed = p.name.size() > 6 && NamesEqual(p.name.substr(0, 6), "xmlns:", node->fold_case());
      if ((plain || prefixed) && m.ToString(p.value) == uri) return plain ? std::string() : p.name.substr(6);
    }
  }
  return std::nullopt;
}

bool XmlNode::GetSpecial(Machine& m, std::string_view key, Value* out) {
  const bool fold = fold_case();
  auto is = [&](const char* n) { return NamesEqual(key, n, fold); };
  auto sibling = [&](bool next) -> Value {
    if (parent == nullptr || slot >= parent->kids.size() || parent->kids[slot] != this) return Value::Null();
    if (!next) return slot > 0 ? Value::Obj(parent->kids[slot - 1]) : Value::Null();
    return slot + 1 < parent->kids.size() ? Value::Obj(parent->kids[slot + 1]) : Value::Null();
  };
  if (is("attributes")) {
    *out = attributes != nullptr ? Value::Obj(attributes) : Value();
  } else if (is("childNodes")) {
    *out = child_array != nullptr ? Value::Obj(child_array) : Value();
  } else if (is("firstChild")) {
    *out = NodeOrNull(kids.empty() ? nullptr : kids.front());
  } else if (is("lastChild")) {
    *out = NodeOrNull(kids.empty() ? nullptr : kids.back());
  } else if (is("nextSibling")) {
    *out = sibling(true);
  } else if (is("previousSibling")) {
    *out = sibling(false);
  } else if (is("parentNode")) {
    *out = NodeOrNull(parent);
  } else if (is("nodeName")) {
    *out = TextOrNull(name);
  } else if (is("nodeValue")) {
    *out = TextOrNull(value);
  } else if (is("nodeType")) {
    *out = Value::Number(type);
  } else if (is("prefix") || is("localName")) {
    if (!name) {
      *out = Value::Null();
    } else {
      auto [prefix, local] = SplitName(*name);
      *out = Value::String(is("prefix") ? prefix : local);
    }
  } else if (is("namespaceURI")) {
    if (!name) {
      *out = Value::Null();
    } else {
      *out = Value::String(NamespaceFor(m, this, SplitName(*name).first).value_or(std::string()));
    }
  } else {
    return false;
  }
  return true;
}

// The name and the value take text (undefined leaves them); every other
// accessor ignores writes.
bool XmlNode::SetSpecial(Machine& m, std::string_view key, const Value& v) {
  const bool fold = fold_case();
  const bool is_name = NamesEqual(key, "nodeName", fold);
  if (is_name || NamesEqual(key, "nodeValue", fold)) {
    if (!v.IsUndefined()) {
      (is_name ? name : value) = m.ToString(v);
      m.CountCells(OwnTextCells());
    }
    return true;
  }
  return std::any_of(std::begin(kAccessors), std::end(kAccessors),
                     [&](const char* accessor) { return NamesEqual(key, accessor, fold); });
}

void XmlNode::Trace(std::vector<Object*>* work) {
  Object::Trace(work);
  if (parent != nullptr) work->push_back(parent);
  for (XmlNode* k : kids) work->push_back(k);
  if (child_array != nullptr) work->push_back(child_array);
  if (attributes != nullptr) work->push_back(attributes);
}

size_t XmlNode::Cells(std::unordered_set<const std::string*>* long_texts) const {
  return Object::Cells(long_texts) + CellsOfBytes(kids.capacity() * sizeof(XmlNode*)) + OwnTextCells();
}

// Copies a node's child list into its childNodes array.
void RebuildChildArray(XmlNode* node) {
  auto& items = node->child_array->items;
  items.clear();
  for (size_t i = 0; i < node->kids.size(); ++i) {
    node->kids[i]->slot = i;
    items.push_back(Value::Obj(node->kids[i]));
  }
}

// An XML document: its settings (contentType, docTypeDecl, xmlDecl as
// text, ignoreWhite and loaded as truth values, status as a whole number)
// convert what scripts write to them, and ignore undefined.
class XmlDocument : public XmlNode {
 public:
  using XmlNode::XmlNode;
  bool SetSpecial(Machine& m, std::string_view key, const Value& v) override {
    const bool fold = fold_case();
    const bool boolean = NamesEqual(key, "ignoreWhite", fold) || NamesEqual(key, "loaded", fold);
    const bool number = NamesEqual(key, "status", fold);
    if (!boolean && !number && !NamesEqual(key, "contentType", fold) && !NamesEqual(key, "docTypeDecl", fold) &&
        !NamesEqual(key, "xmlDecl", fold)) {
      return XmlNode::SetSpecial(m, key, v);
    }
    if (v.IsUndefined()) return true;
    // Every setting reads the value as text first, even those that keep
    // a truth value or a number.
    Value text = Value::String(m.ToString(v));
    Put(key, boolean ? Value::Bool(m.ToBoolean(v)) : number ? Value::Number(ToInt32(m.ToNumber(v))) : std::move(text));
    return true;
  }
};

template <class T = XmlNode>
T* NewNode(Machine& m, Object* proto, int type, std::optional<std::string> name, std::optional<std::string> value) {
  T* node = m.Make<T>(proto ? proto : m.xml_node_proto, m.object_proto->fold_case());
  node->type = type;
  node->name = std::move(name);
  node->value = std::move(value);
  m.CountCells(node->OwnTextCells());
  node->attributes = m.NewObject();
  node->child_array = m.NewArray();
  return node;
}

XmlNode* NewElement(Machine& m, const std::string& name) { return NewNode(m, nullptr, kElement, name, std::nullopt); }
XmlNode* NewText(Machine& m, const std::string& text) { return NewNode(m, nullptr, kText, std::nullopt, text); }

void Detach(XmlNode* node) {
  XmlNode* parent = node->parent;
  if (parent == nullptr) return;
  std::erase(parent->kids, node);
  node->parent = nullptr;
  RebuildChildArray(parent);
}

// Puts `child` into `node`'s list before `before` (at the end for
// nullptr). A node already in the list stays where it is. A node may be
// put into itself or below itself: the tree then holds itself, and every
// walk over it is bounded.
void InsertKid(XmlNode* node, XmlNode* child, XmlNode* before) {
  if (child->parent == node || node->kids.size() >= kMaxArrayLength) return;
  Detach(child);
  auto& kids = node->kids;
  kids.insert(before != nullptr ? std::find(kids.begin(), kids.end(), before) : kids.end(), child);
  child->parent = node;
  RebuildChildArray(node);
}

// ----- text ----------------------------------------------------------------

// What XML marks up a character as; nullptr for one that stays.
const char* EscapeOf(char c, bool attribute) {
  switch (c) {
    case '<': return "&lt;";
    case '>': return "&gt;";
    case '&': return "&amp;";
    case '"': return attribute ? "&quot;" : nullptr;
    case '\'': return attribute ? "&apos;" : nullptr;
    default: return nullptr;
  }
}

// Appends `s` marked up, stopping once the text is full.
void AppendEscaped(TextBuilder& out, std::string_view s, bool attribute) {
  size_t plain = 0;  // where the run of characters that stay began
  for (size_t i = 0; i < s.size() && out.open(); ++i) {
    const char* rep = EscapeOf(s[i], attribute);
    if (rep == nullptr) continue;
    out.Append(s.substr(plain, i - plain));
    out.Append(rep);
    plain = i + 1;
  }
  out.Append(s.substr(plain));
}

// The player's escaping function: every character XML marks up, quotes
// included; undefined without an argument.
Value XmlEscape(Machine& m, const Value&, std::span<const Value> args) {
  if (args.empty()) return Value();
  TextBuilder out(m);
  AppendEscaped(out, m.ToString(args[0]), true);
  return Value::String(out.Take());
}

std::string Unescape(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '&') {
      out.push_back(s[i]);
      continue;
    }
    const size_t semi = s.find(';', i);
    if (semi == std::string::npos || semi - i > 10) {
      out.push_back('&');
      continue;
    }
    const std::string name = s.substr(i + 1, semi - i - 1);
    std::string rep;
    if (name == "lt")
      rep = "<";
    else if (name == "gt")
      rep = ">";
    else if (name == "amp")
      rep = "&";
    else if (name == "quot")
      rep = "\"";
    else if (name == "apos")
      rep = "'";
    else if (name.size() > 1 && name[0] == '#') {
      const long code =
          name[1] == 'x' ? std::strtol(name.c_str() + 2, nullptr, 16) : std::strtol(name.c_str() + 1, nullptr, 10);
      // Text is held as Shift-JIS bytes: codes past one byte stay as written.
      if (code > 0 && code < 0x80) rep = std::string(1, static_cast<char>(code));
    }
    if (rep.empty()) {
      out.push_back('&');
      continue;
    }
    out += rep;
    i = semi;
  }
  return out;
}

// Each node and attribute is a step, and the text is paid for by its
// bytes; the walk stops once the text is full.
void Serialize(Machine& m, XmlNode* node, int depth, TextBuilder& out) {
  if (depth > kMaxXmlDepth || !out.open() || !m.Charge(1)) return;
  if (node->type != kElement) {
    if (node->value) AppendEscaped(out, *node->value, false);
    return;
  }
  const bool named = node->name.has_value();
  if (named) {
    out.Append('<');
    out.Append(*node->name);
    if (node->attributes != nullptr) {
      std::vector<std::string> keys = m.EnumerateNames(node->attributes);
      for (auto it = keys.rbegin(); it != keys.rend() && out.open() && m.Charge(1); ++it) {
        out.Append(' ');
        out.Append(*it);
        out.Append("=\"");
        AppendEscaped(out, m.ToString(m.Get(node->attributes, *it)), true);
        out.Append('"');
      }
    }
    if (node->kids.empty()) {
      out.Append(" />");
      return;
    }
    out.Append('>');
  }
  for (size_t i = 0; i < node->kids.size() && out.open(); ++i) Serialize(m, node->kids[i], depth + 1, out);
  if (named) {
    out.Append("</");
    out.Append(*node->name);
    out.Append('>');
  }
}

// Parses `text` into children of `doc`; returns the status code a player
// reports (0 when well formed).
int Parse(Machine& m, XmlNode* doc, const std::string& text, bool ignore_white) {
  // The text is gone through once whatever it holds.
  ChargeBytes(m, text.size());
  std::vector<XmlNode*> open{doc};
  size_t i = 0;
  auto add = [&](XmlNode* node) {
    XmlNode* parent = open.back();
    if (parent->kids.size() >= kMaxArrayLength) return;
    node->slot = parent->kids.size();
    parent->kids.push_back(node);
    parent->child_array->items.push_back(Value::Obj(node));
    node->parent = parent;
  };
  while (i < text.size() && m.Charge(1)) {
    if (text[i] != '<') {
      const size_t end = std::min(text.find('<', i), text.size());
      const std::string raw = text.substr(i, end - i);
      i = end;
      if (ignore_white && raw.find_first_not_of(" \t\r\n") == std::string::npos) continue;
      add(NewText(m, Unescape(raw)));
      continue;
    }
    if (text.compare(i, 4, "<!--") == 0) {
      const size_t end = text.find("-->", i + 4);
      if (end == std::string::npos) return -5;
      i = end + 3;
    } else if (text.compare(i, 9, "<![CDATA[") == 0) {
      const size_t end = text.find("]]>", i + 9);
      if (end == std::string::npos) return -2;
      add(NewText(m, text.substr(i + 9, end - i - 9)));
      i = end + 3;
    } else if (text.compare(i, 2, "<?") == 0) {
      const size_t end = text.find("?>", i + 2);
      if (end == std::string::npos) return -3;
      doc->Put("xmlDecl", Value::String(text.substr(i, end + 2 - i)));
      i = end + 2;
    } else if (text.compare(i, 2, "<!") == 0) {
      const size_t end = text.find('>', i + 2);
      if (end == std::string::npos) return -4;
      doc->Put("docTypeDecl", Value::String(text.substr(i, end + 1 - i)));
      i = end + 1;
    } else if (text.compare(i, 2, "</") == 0) {
      const size_t end = text.find('>', i + 2);
      if (end == std::string::npos) return -6;
      std::string name = text.substr(i + 2, end - i - 2);
      while (!name.empty() &&
             (name.back() == ' ' || name.back() == '\t' || name.back() == '\n' || name.back() == '\r')) {
        name.pop_back();
      }
      if (open.size() == 1) return -10;
      if (open.back()->name.value_or(std::string()) != name) return -9;
      open.pop_back();
      i = end + 1;
    } else {
      size_t k = i + 1;
      while (k < text.size() && !std::strchr(" \t\r\n/>", text[k])) ++k;
      const std::string name = text.substr(i + 1, k - i - 1);
      if (name.empty()) return -6;
      XmlNode* node = NewElement(m, name);
      bool closed = false;
      while (true) {
        while (k < text.size() && std::strchr(" \t\r\n", text[k])) ++k;
        if (k >= text.size()) return -6;
        if (text[k] == '>') {
          ++k;
          break;
        }
        if (text[k] == '/') {
          if (k + 1 >= text.size() || text[k + 1] != '>') return -6;
          closed = true;
          k += 2;
          break;
        }
        const size_t eq = text.find('=', k);
        if (eq == std::string::npos) return -6;
        std::string attr = text.substr(k, eq - k);
        while (!attr.empty() && std::strchr(" \t\r\n", attr.back())) attr.pop_back();
        k = eq + 1;
        while (k < text.size() && std::strchr(" \t\r\n", text[k])) ++k;
        if (k >= text.size() || (text[k] != '"' && text[k] != '\'')) return -8;
        const size_t close = text.find(text[k], k + 1);
        if (close == std::string::npos) return -8;
        // Names are unescaped like values: &amp;='x' names the attribute "&".
        m.Put(node->attributes, Unescape(attr), Value::String(Unescape(text.substr(k + 1, close - k - 1))));
        k = close + 1;
      }
      add(node);
      if (!closed) {
        if (open.size() > kMaxXmlDepth) return -6;
        open.push_back(node);
      }
      i = k;
    }
  }
  return open.size() == 1 ? 0 : -9;
}

// ----- XMLNode methods ----------------------------------------------------

// An object that is no node (a prototype, or one whose construction lacked
// its arguments) has no text: its printing falls back to its kind.
Value NodeToString(Machine& m, const Value& self, std::span<const Value>) {
  XmlNode* node = AsNode(self);
  if (node == nullptr) return Value();
  TextBuilder out(m);
  for (const char* decl : {"xmlDecl", "docTypeDecl"}) {
    const Property* p = node->FindOwn(decl);
    if (p != nullptr && !p->value.IsUndefined()) out.Append(m.ToString(p->value));
  }
  Serialize(m, node, 0, out);
  return Value::String(out.Take());
}

Value AppendChild(Machine&, const Value& self, std::span<const Value> args) {
  XmlNode* node = AsNode(self);
  XmlNode* child = AsNode(Machine::Arg(args, 0));
  if (node != nullptr && child != nullptr) InsertKid(node, child, nullptr);
  return Value();
}

// insertBefore(child, before): nothing unless `before` is one of the
// node's children.
Value InsertBefore(Machine&, const Value& self, std::span<const Value> args) {
  XmlNode* node = AsNode(self);
  XmlNode* child = AsNode(Machine::Arg(args, 0));
  XmlNode* before = AsNode(Machine::Arg(args, 1));
  if (node == nullptr || child == nullptr || before == nullptr || before->parent != node) return Value();
  InsertKid(node, child, before);
  return Value();
}

Value RemoveNode(Machine&, const Value& self, std::span<const Value>) {
  if (XmlNode* node = AsNode(self)) Detach(node);
  return Value();
}

Value HasChildNodes(Machine&, const Value& self, std::span<const Value>) {
  XmlNode* node = AsNode(self);
  return Value::Bool(node != nullptr && !node->kids.empty());
}

XmlNode* Clone(Machine& m, XmlNode* node, bool deep, int depth) {
  XmlNode* copy = NewNode(m, node->proto, node->type, node->name, node->value);
  // Attributes are steps too: a node may carry thousands.
  if (node->attributes != nullptr && m.Charge(node->attributes->properties().size())) {
    for (const Property& p : node->attributes->properties()) copy->attributes->Put(p.name, p.value);
  }
  if (deep && depth < kMaxXmlDepth) {
    for (size_t i = 0; i < node->kids.size() && m.Charge(1); ++i) {
      XmlNode* kid = Clone(m, node->kids[i], true, depth + 1);
      kid->parent = copy;
      copy->kids.push_back(kid);
    }
    RebuildChildArray(copy);
  }
  return copy;
}

Value CloneNode(Machine& m, const Value& self, std::span<const Value> args) {
  XmlNode* node = AsNode(self);
  if (node == nullptr) return Value();
  return Value::Obj(Clone(m, node, m.ToBoolean(Machine::Arg(args, 0)), 0));
}

// getNamespaceForPrefix(prefix): the namespace, or null; none without a prefix.
Value GetNamespaceForPrefix(Machine& m, const Value& self, std::span<const Value> args) {
  XmlNode* node = AsNode(self);
  if (node == nullptr || args.empty()) return Value::Null();
  const auto uri = NamespaceFor(m, node, m.ToString(args[0]));
  return uri ? Value::String(*uri) : Value::Null();
}

Value GetPrefixForNamespace(Machine& m, const Value& self, std::span<const Value> args) {
  XmlNode* node = AsNode(self);
  if (node == nullptr || args.empty()) return Value::Null();
  const auto prefix = PrefixFor(m, node, m.ToString(args[0]));
  return prefix ? Value::String(*prefix) : Value::Null();
}

// Without a name or text (undefined) no node is made.
Value CreateElement(Machine& m, const Value&, std::span<const Value> args) {
  if (Machine::Arg(args, 0).IsUndefined()) return Value();
  return Value::Obj(NewElement(m, ArgString(m, args, 0)));
}

Value CreateTextNode(Machine& m, const Value&, std::span<const Value> args) {
  if (Machine::Arg(args, 0).IsUndefined()) return Value();
  return Value::Obj(NewText(m, ArgString(m, args, 0)));
}

Value ParseXml(Machine& m, const Value& self, std::span<const Value> args) {
  XmlNode* doc = AsNode(self);
  // Undefined leaves the document as it was; anything else, null included,
  // is text that replaces it, declarations and all.
  if (doc == nullptr || Machine::Arg(args, 0).IsUndefined()) return Value();
  for (XmlNode* k : doc->kids) k->parent = nullptr;
  doc->kids.clear();
  doc->child_array->items.clear();
  for (const char* decl : {"xmlDecl", "docTypeDecl"}) {
    if (doc->FindOwn(decl) != nullptr) doc->Put(decl, Value());
  }
  const int status = Parse(m, doc, ArgString(m, args, 0), m.ToBoolean(m.Get(doc, "ignoreWhite")));
  m.Put(doc, "status", Value::Number(status));
  return Value();
}

// The handler a loaded text reaches: undefined (nothing could be read)
// tells onLoad false; text is parsed into the document, which then counts
// as loaded.
Value XmlOnData(Machine& m, const Value& self, std::span<const Value> args) {
  const Value& src = Machine::Arg(args, 0);
  if (src.IsUndefined()) {
    const Value no = Value::Bool(false);
    m.Call(m.GetMember(self, "onLoad"), self, std::span<const Value>(&no, 1));
    return Value();
  }
  m.Call(m.GetMember(self, "parseXML"), self, std::span<const Value>(&src, 1));
  m.SetMember(self, "loaded", Value::Bool(true));
  const Value yes = Value::Bool(true);
  m.Call(m.GetMember(self, "onLoad"), self, std::span<const Value>(&yes, 1));
  return Value();
}

Value BytesLoaded(Machine& m, const Value& self, std::span<const Value>) { return m.GetMember(self, "_bytesLoaded"); }
Value BytesTotal(Machine& m, const Value& self, std::span<const Value>) { return m.GetMember(self, "_bytesTotal"); }

// Sending needs the network, which the player does not have.
Value Refuse(Machine& m, const Value& self, std::span<const Value>) {
  if (Object* o = self.object()) m.Put(o, "loaded", Value::Bool(false));
  return Value::Bool(false);
}

Value NodeCall(Machine&, const Value&, std::span<const Value>) { return Value(); }

// new XMLNode(type, text): type 1 makes an element named by the text, any
// other type a text node holding it. With either one undefined the object
// made is no node.
Object* NodeConstruct(Machine& m, Object* proto, std::span<const Value> args) {
  if (Machine::Arg(args, 0).IsUndefined() || Machine::Arg(args, 1).IsUndefined()) return nullptr;
  const int type = ToInt32(m.ToNumber(args[0]));
  std::string text = m.ToString(args[1]);
  if (type == kElement) return NewNode(m, proto, type, std::move(text), std::nullopt);
  return NewNode(m, proto, type, std::nullopt, std::move(text));
}

Object* XmlConstruct(Machine& m, Object* proto, std::span<const Value> args) {
  XmlDocument* doc = NewNode<XmlDocument>(m, proto, kElement, std::nullopt, std::nullopt);
  doc->Define("contentType", Value::String("application/x-www-form-urlencoded"), kDontEnum);
  doc->Define("ignoreWhite", Value::Bool(false), kDontEnum);
  doc->Put("loaded", Value());
  doc->Put("status", Value::Number(0));
  if (!args.empty() && !args[0].IsUndefined()) {
    const Value text = Value::String(m.ToString(args[0]));
    ParseXml(m, Value::Obj(doc), std::span<const Value>(&text, 1));
  }
  return doc;
}

Object* SocketConstruct(Machine& m, Object* proto, std::span<const Value>) {
  return m.Make<Object>(ObjectClass::kXmlSocket, proto, m.object_proto->fold_case());
}

struct Method {
  const char* name;
  NativeFn fn;
};

}  // namespace

void InstallXml(Machine& m) {
  // The members are listed by for..in: the player made them in script.
  // The links are accessors on the prototype, undefined for any object
  // that is no node.
  m.xml_node_proto = m.NewObject();
  Function* node_ctor = m.NewNative(NodeCall, NodeConstruct);
  LinkConstructor(node_ctor, m.xml_node_proto);
  const Method node_methods[] = {
      {"toString", NodeToString},
      {"appendChild", AppendChild},
      {"insertBefore", InsertBefore},
      {"removeNode", RemoveNode},
      {"hasChildNodes", HasChildNodes},
      {"cloneNode", CloneNode},
      {"getNamespaceForPrefix", GetNamespaceForPrefix},
      {"getPrefixForNamespace", GetPrefixForNamespace},
  };
  for (const Method& method : node_methods) {
    m.xml_node_proto->Define(method.name, Value::Obj(m.NewNative(method.fn)), 0);
  }
  for (const char* accessor : kAccessors) ShapeMembers(m, m.xml_node_proto, std::string(accessor) + ":C=");
  m.global->Define("XMLNode", Value::Obj(node_ctor), kDontEnum);

  // XML's prototype is a node object made by XMLNode: it has no
  // constructor of its own.
  m.xml_proto = m.NewObject(m.xml_node_proto);
  m.xml_proto->Define("__constructor__", Value::Obj(node_ctor), kDontEnum | kOnlyFrom6);
  Function* ctor = m.NewNative(NodeCall, XmlConstruct);
  ctor->Define("prototype", Value::Obj(m.xml_proto), kDontEnum | kDontDelete);
  const Method xml_methods[] = {
      {"parseXML", ParseXml},
      {"createElement", CreateElement},
      {"createTextNode", CreateTextNode},
      {"load", DataLoadMethod},
      {"send", Refuse},
      {"sendAndLoad", Refuse},
  };
  for (const Method& method : xml_methods) {
    m.xml_proto->Define(method.name, Value::Obj(m.NewNative(method.fn)), 0);
  }
  // These the player wrote in script: each has a prototype of its own.
  const Method script_methods[] = {
      {"addRequestHeader", AddRequestHeaderMethod},
      {"getBytesLoaded", BytesLoaded},
      {"getBytesTotal", BytesTotal},
      {"onData", XmlOnData},
      {"onLoad", DoNothing},
  };
  for (const Method& method : script_methods) {
    m.xml_proto->Define(method.name, Value::Obj(NewNativeWithPrototype(m, method.fn)), 0);
  }
  m.AddNative(100, 5, XmlEscape);
  m.global->Define("XML", Value::Obj(ctor), kDontEnum);
}

void InstallXmlSocket(Machine& m) {
  Object* proto = m.NewObject();
  Function* ctor = m.NewNative(NodeCall, SocketConstruct);
  LinkConstructor(ctor, proto);
  // connect answers false at once: there is no network to reach.
  m.DefineMethod(proto, "connect", Refuse);
  m.DefineMethod(proto, "send", Refuse);
  m.DefineMethod(proto, "close", NodeCall);
  ShapeMembers(m, proto, "onData:hpf");
  m.global->Define("XMLSocket", Value::Obj(ctor), kDontEnum);
}

}  // namespace morva::swfplay::script
