// XML and XMLNode: parsing text into a tree of nodes, the tree's links
// (firstChild, nextSibling, parentNode, ...), editing and printing it.
// Loading and sending refuse: the player has no network. XMLSocket is
// present and never connects.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "swfplay/script/builtins/builtin_util.h"

namespace morva::swfplay::script {

namespace {

constexpr int kElement = 1;
constexpr int kText = 3;
constexpr int kMaxXmlDepth = 256;

bool IsXmlNode(Object* o) { return o != nullptr && o->cls() == ObjectClass::kXmlNode; }

ArrayObject* Children(Machine& m, Object* node) {
  Value v = m.Get(node, "childNodes");
  if (ArrayObject* a = SelfArray(v)) return a;
  ArrayObject* a = m.NewArray();
  node->Define("childNodes", Value::Obj(a), kDontDelete);
  return a;
}

// Sets the links of a node's children after a change.
void Relink(Machine& m, Object* node) {
  ArrayObject* kids = Children(m, node);
  const size_t n = kids->items.size();
  node->Define("firstChild", n ? kids->items.front() : Value::Null(), kDontDelete);
  node->Define("lastChild", n ? kids->items.back() : Value::Null(), kDontDelete);
  for (size_t i = 0; i < n; ++i) {
    Object* kid = kids->items[i].object();
    if (kid == nullptr) continue;
    kid->Define("parentNode", Value::Obj(node), kDontDelete);
    kid->Define("previousSibling", i > 0 ? kids->items[i - 1] : Value::Null(), kDontDelete);
    kid->Define("nextSibling", i + 1 < n ? kids->items[i + 1] : Value::Null(), kDontDelete);
  }
}

Object* NewNode(Machine& m, Object* proto, int type, const std::string& text) {
  Object* node = m.Make<Object>(ObjectClass::kXmlNode, proto ? proto : m.xml_node_proto, m.object_proto->fold_case());
  node->Define("nodeType", Value::Number(type), kDontDelete);
  node->Define("nodeName", type == kElement ? Value::String(text) : Value::Null(), kDontDelete);
  node->Define("nodeValue", type == kElement ? Value::Null() : Value::String(text), kDontDelete);
  node->Define("attributes", Value::Obj(m.NewObject()), kDontDelete);
  node->Define("parentNode", Value::Null(), kDontDelete);
  node->Define("previousSibling", Value::Null(), kDontDelete);
  node->Define("nextSibling", Value::Null(), kDontDelete);
  Children(m, node);
  Relink(m, node);
  return node;
}

void Detach(Machine& m, Object* node) {
  Object* parent = m.Get(node, "parentNode").object();
  if (!IsXmlNode(parent)) return;
  ArrayObject* kids = Children(m, parent);
  std::erase_if(kids->items, [&](const Value& v) { return v.object() == node; });
  node->Define("parentNode", Value::Null(), kDontDelete);
  node->Define("previousSibling", Value::Null(), kDontDelete);
  node->Define("nextSibling", Value::Null(), kDontDelete);
  Relink(m, parent);
}

// ----- text ----------------------------------------------------------------

std::string Escape(const std::string& s, bool attribute) {
  std::string out;
  for (char c : s) {
    switch (c) {
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '&': out += "&amp;"; break;
      case '"': out += attribute ? "&quot;" : "\""; break;
      case '\'': out += attribute ? "&apos;" : "'"; break;
      default: out.push_back(c);
    }
  }
  return out;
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

std::string Serialize(Machine& m, Object* node, int depth) {
  if (depth > kMaxXmlDepth || m.stopped()) return "";
  const int type = static_cast<int>(m.ToNumber(m.Get(node, "nodeType")));
  if (type != kElement) return Escape(m.ToString(m.Get(node, "nodeValue")), false);
  std::string out;
  const Value name = m.Get(node, "nodeName");
  const bool named = !name.IsNullish();
  if (named) {
    out += "<" + m.ToString(name);
    if (Object* attrs = m.Get(node, "attributes").object()) {
      std::vector<std::string> keys = m.EnumerateNames(attrs);
      for (auto it = keys.rbegin(); it != keys.rend(); ++it) {
        out += " " + *it + "=\"" + Escape(m.ToString(m.Get(attrs, *it)), true) + "\"";
      }
    }
  }
  ArrayObject* kids = Children(m, node);
  if (named && kids->items.empty()) return out + " />";
  if (named) out += ">";
  for (const Value& k : kids->items) {
    if (IsXmlNode(k.object())) out += Serialize(m, k.object(), depth + 1);
    if (out.size() > kMaxStringBytes) return out;
  }
  if (named) out += "</" + m.ToString(name) + ">";
  return out;
}

// Parses `text` into children of `doc`; returns the status code a player
// reports (0 when well formed).
int Parse(Machine& m, Object* doc, const std::string& text, bool ignore_white) {
  std::vector<Object*> open{doc};
  size_t i = 0;
  auto add = [&](Object* node) {
    ArrayObject* kids = Children(m, open.back());
    if (kids->items.size() < kMaxArrayLength) kids->items.push_back(Value::Obj(node));
    Relink(m, open.back());
  };
  while (i < text.size() && m.Charge(1)) {
    if (text[i] != '<') {
      const size_t end = std::min(text.find('<', i), text.size());
      const std::string raw = text.substr(i, end - i);
      i = end;
      if (ignore_white && raw.find_first_not_of(" \t\r\n") == std::string::npos) continue;
      add(NewNode(m, nullptr, kText, Unescape(raw)));
      continue;
    }
    if (text.compare(i, 4, "<!--") == 0) {
      const size_t end = text.find("-->", i + 4);
      if (end == std::string::npos) return -5;
      i = end + 3;
    } else if (text.compare(i, 9, "<![CDATA[") == 0) {
      const size_t end = text.find("]]>", i + 9);
      if (end == std::string::npos) return -2;
      add(NewNode(m, nullptr, kText, text.substr(i + 9, end - i - 9)));
      i = end + 3;
    } else if (text.compare(i, 2, "<?") == 0) {
      const size_t end = text.find("?>", i + 2);
      if (end == std::string::npos) return -3;
      m.Put(doc, "xmlDecl", Value::String(text.substr(i, end + 2 - i)));
      i = end + 2;
    } else if (text.compare(i, 2, "<!") == 0) {
      const size_t end = text.find('>', i + 2);
      if (end == std::string::npos) return -4;
      m.Put(doc, "docTypeDecl", Value::String(text.substr(i, end + 1 - i)));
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
      if (m.ToString(m.Get(open.back(), "nodeName")) != name) return -9;
      open.pop_back();
      i = end + 1;
    } else {
      size_t k = i + 1;
      while (k < text.size() && !std::strchr(" \t\r\n/>", text[k])) ++k;
      const std::string name = text.substr(i + 1, k - i - 1);
      if (name.empty()) return -6;
      Object* node = NewNode(m, nullptr, kElement, name);
      Object* attrs = m.Get(node, "attributes").object();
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
        m.Put(attrs, attr, Value::String(Unescape(text.substr(k + 1, close - k - 1))));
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

Object* SelfNode(const Value& self) {
  Object* o = self.object();
  return IsXmlNode(o) ? o : nullptr;
}

Value NodeToString(Machine& m, const Value& self, std::span<const Value>) {
  Object* node = SelfNode(self);
  if (node == nullptr) return Value::String("[object Object]");
  std::string out;
  if (node->FindOwn("xmlDecl") != nullptr) out += m.ToString(m.Get(node, "xmlDecl"));
  if (node->FindOwn("docTypeDecl") != nullptr) out += m.ToString(m.Get(node, "docTypeDecl"));
  return Value::String(out + Serialize(m, node, 0));
}

Value AppendChild(Machine& m, const Value& self, std::span<const Value> args) {
  Object* node = SelfNode(self);
  Object* child = SelfNode(Machine::Arg(args, 0));
  if (node == nullptr || child == nullptr || child == node) return Value();
  for (Object* p = node; IsXmlNode(p); p = m.Get(p, "parentNode").object()) {
    if (p == child) return Value();  // a node never holds its own ancestor
  }
  Detach(m, child);
  Children(m, node)->items.push_back(Value::Obj(child));
  Relink(m, node);
  return Value();
}

Value InsertBefore(Machine& m, const Value& self, std::span<const Value> args) {
  Object* node = SelfNode(self);
  Object* child = SelfNode(Machine::Arg(args, 0));
  Object* before = SelfNode(Machine::Arg(args, 1));
  if (node == nullptr || child == nullptr || child == node) return Value();
  for (Object* p = node; IsXmlNode(p); p = m.Get(p, "parentNode").object()) {
    if (p == child) return Value();
  }
  Detach(m, child);
  auto& items = Children(m, node)->items;
  auto it = std::find_if(items.begin(), items.end(), [&](const Value& v) { return v.object() == before; });
  items.insert(it, Value::Obj(child));
  Relink(m, node);
  return Value();
}

Value RemoveNode(Machine& m, const Value& self, std::span<const Value>) {
  if (Object* node = SelfNode(self)) Detach(m, node);
  return Value();
}

Value HasChildNodes(Machine& m, const Value& self, std::span<const Value>) {
  Object* node = SelfNode(self);
  return Value::Bool(node != nullptr && !Children(m, node)->items.empty());
}

Object* Clone(Machine& m, Object* node, bool deep, int depth) {
  const int type = static_cast<int>(m.ToNumber(m.Get(node, "nodeType")));
  const Value name = m.Get(node, type == kElement ? "nodeName" : "nodeValue");
  Object* copy = NewNode(m, node->proto, type, name.IsNullish() ? std::string() : m.ToString(name));
  if (type == kElement && name.IsNullish()) copy->Define("nodeName", Value::Null(), kDontDelete);
  Object* from = m.Get(node, "attributes").object();
  Object* to = m.Get(copy, "attributes").object();
  if (from != nullptr && to != nullptr) {
    for (const Property& p : from->properties()) to->Put(p.name, p.value);
  }
  if (deep && depth < kMaxXmlDepth) {
    for (const Value& k : Children(m, node)->items) {
      if (IsXmlNode(k.object())) Children(m, copy)->items.push_back(Value::Obj(Clone(m, k.object(), true, depth + 1)));
    }
    Relink(m, copy);
  }
  return copy;
}

Value CloneNode(Machine& m, const Value& self, std::span<const Value> args) {
  Object* node = SelfNode(self);
  if (node == nullptr) return Value();
  return Value::Obj(Clone(m, node, m.ToBoolean(Machine::Arg(args, 0)), 0));
}

Value CreateElement(Machine& m, const Value&, std::span<const Value> args) {
  return Value::Obj(NewNode(m, nullptr, kElement, ArgString(m, args, 0)));
}

Value CreateTextNode(Machine& m, const Value&, std::span<const Value> args) {
  return Value::Obj(NewNode(m, nullptr, kText, ArgString(m, args, 0)));
}

Value ParseXml(Machine& m, const Value& self, std::span<const Value> args) {
  Object* doc = SelfNode(self);
  if (doc == nullptr) return Value();
  Children(m, doc)->items.clear();
  Relink(m, doc);
  const int status = Parse(m, doc, ArgString(m, args, 0), m.ToBoolean(m.Get(doc, "ignoreWhite")));
  m.Put(doc, "status", Value::Number(status));
  return Value();
}

// Loading and sending need the network, which the player does not have.
Value Refuse(Machine& m, const Value& self, std::span<const Value>) {
  if (Object* o = self.object()) m.Put(o, "loaded", Value::Bool(false));
  return Value::Bool(false);
}

Value NodeCall(Machine&, const Value&, std::span<const Value>) { return Value(); }

Object* NodeConstruct(Machine& m, Object* proto, std::span<const Value> args) {
  return NewNode(m, proto, ClampedInt(ArgNumber(m, args, 0), 1, 3, kElement), ArgString(m, args, 1));
}

Object* XmlConstruct(Machine& m, Object* proto, std::span<const Value> args) {
  Object* doc = NewNode(m, proto, kElement, "");
  doc->Define("nodeName", Value::Null(), kDontDelete);
  m.Put(doc, "loaded", Value());
  m.Put(doc, "status", Value::Number(0));
  if (!args.empty() && !args[0].IsNullish()) {
    const Value text = Value::String(m.ToString(args[0]));
    ParseXml(m, Value::Obj(doc), std::span<const Value>(&text, 1));
  }
  return doc;
}

Object* SocketConstruct(Machine& m, Object* proto, std::span<const Value>) {
  return m.Make<Object>(ObjectClass::kXmlSocket, proto, m.object_proto->fold_case());
}

}  // namespace

void InstallXml(Machine& m) {
  m.xml_node_proto = m.NewObject();
  Function* node_ctor = m.NewNative(NodeCall, NodeConstruct);
  LinkConstructor(node_ctor, m.xml_node_proto);
  struct {
    const char* name;
    NativeFn fn;
  } const node_methods[] = {
      {"toString", NodeToString}, {"appendChild", AppendChild},     {"insertBefore", InsertBefore},
      {"removeNode", RemoveNode}, {"hasChildNodes", HasChildNodes}, {"cloneNode", CloneNode},
  };
  for (const auto& method : node_methods) m.DefineMethod(m.xml_node_proto, method.name, method.fn);
  m.global->Define("XMLNode", Value::Obj(node_ctor), kDontEnum);

  m.xml_proto = m.NewObject(m.xml_node_proto);
  Function* ctor = m.NewNative(NodeCall, XmlConstruct);
  LinkConstructor(ctor, m.xml_proto);
  struct {
    const char* name;
    NativeFn fn;
  } const xml_methods[] = {
      {"parseXML", ParseXml}, {"createElement", CreateElement}, {"createTextNode", CreateTextNode}, {"load", Refuse},
      {"send", Refuse},       {"sendAndLoad", Refuse},
  };
  for (const auto& method : xml_methods) m.DefineMethod(m.xml_proto, method.name, method.fn);
  m.xml_proto->Define("ignoreWhite", Value::Bool(false), kDontEnum);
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
