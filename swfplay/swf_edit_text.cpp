#include "swfplay/swf_edit_text.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdlib>

#include "platform/damaged_error.h"
#include "swfplay/script/code_page.h"
#include "swfplay/script/value.h"

namespace morva::swfplay {

SwfEditText ParseDefineEditText(std::span<const uint8_t> body, uint16_t* id) {
  SwfBitReader r(body);
  *id = r.ReadU16();
  SwfEditText t;
  t.bounds = r.ReadRect();
  const uint8_t hi = r.ReadU8();
  const uint8_t lo = r.ReadU8();
  t.flags = static_cast<uint16_t>((hi << 8) | lo);
  if (t.Has(kEditHasFont)) {
    t.font_id = r.ReadU16();
    t.font_height = r.ReadU16();
  }
  if (t.Has(kEditHasTextColor)) t.color = r.ReadRgba();
  if (t.Has(kEditHasMaxLength)) t.max_length = r.ReadU16();
  if (t.Has(kEditHasLayout)) {
    const uint8_t align = r.ReadU8();
    t.align = align <= 3 ? static_cast<SwfTextAlign>(align) : SwfTextAlign::kLeft;
    t.left_margin = r.ReadU16();
    t.right_margin = r.ReadU16();
    t.indent = r.ReadU16();
    t.leading = r.ReadI16();
  }
  t.variable = r.ReadString();
  if (t.Has(kEditHasText)) t.initial_text = r.ReadString();
  return t;
}

namespace {

// Appends the characters of CP932 `text` in one style; "\r\n", "\r" and
// "\n" each end a paragraph.
void AppendText(SwfStyledText& out, std::string_view text, uint16_t style, bool paragraphs) {
  for (size_t i = 0; i < text.size();) {
    const size_t n = CharLength(text, i);
    uint32_t code = static_cast<unsigned char>(text[i]);
    if (n == 2) code = (code << 8) | static_cast<unsigned char>(text[i + 1]);
    if (code == '\r' || code == '\n') {
      if (code == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      code = paragraphs ? '\n' : ' ';
    }
    out.offsets.push_back(out.plain.size());
    out.chars.push_back({code, style});
    if (code == '\n') {
      out.plain.push_back('\r');
    } else {
      out.plain.append(text.substr(i, n));
    }
    i += n;
  }
}

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// Value of attribute `name` in a tag's text ("font size=12 color='#ff0000'").
std::optional<std::string> Attribute(std::string_view tag, std::string_view name) {
  const std::string low = Lower(tag);
  size_t at = 0;
  while ((at = low.find(name, at)) != std::string::npos) {
    const bool starts = at > 0 && std::isspace(static_cast<unsigned char>(low[at - 1]));
    size_t p = at + name.size();
    while (p < low.size() && low[p] == ' ') ++p;
    if (!starts || p >= low.size() || low[p] != '=') {
      at += name.size();
      continue;
    }
    ++p;
    while (p < low.size() && low[p] == ' ') ++p;
    if (p < tag.size() && (tag[p] == '"' || tag[p] == '\'')) {
      const char q = tag[p];
      const size_t end = tag.find(q, p + 1);
      return std::string(tag.substr(p + 1, end == std::string_view::npos ? std::string_view::npos : end - p - 1));
    }
    size_t end = p;
    while (end < tag.size() && !std::isspace(static_cast<unsigned char>(tag[end]))) ++end;
    return std::string(tag.substr(p, end - p));
  }
  return std::nullopt;
}

SwfTextAlign AlignOf(const std::string& v) {
  const std::string low = Lower(v);
  if (low == "right") return SwfTextAlign::kRight;
  if (low == "center") return SwfTextAlign::kCenter;
  if (low == "justify") return SwfTextAlign::kJustify;
  return SwfTextAlign::kLeft;
}

uint16_t AddStyle(SwfStyledText& out, const SwfTextStyle& s) {
  for (size_t i = 0; i < out.styles.size(); ++i) {
    const SwfTextStyle& o = out.styles[i];
    if (o.face == s.face && o.font_id == s.font_id && o.size == s.size && o.color == s.color && o.bold == s.bold &&
        o.italic == s.italic && o.underline == s.underline && o.url == s.url && o.align == s.align) {
      return static_cast<uint16_t>(i);
    }
  }
  if (out.styles.size() >= 0xFFFF) return static_cast<uint16_t>(out.styles.size() - 1);
  out.styles.push_back(s);
  return static_cast<uint16_t>(out.styles.size() - 1);
}

}  // namespace

SwfStyledText StylePlainText(const std::string& text, const SwfTextStyle& style) {
  SwfStyledText out;
  out.styles.push_back(style);
  AppendText(out, text, 0, true);
  return out;
}

SwfStyledText StyleHtmlText(const std::string& html, const SwfTextStyle& base) {
  SwfStyledText out;
  std::vector<SwfTextStyle> stack{base};
  // Nesting deeper than this is ignored rather than followed.
  constexpr size_t kMaxNesting = 64;
  bool paragraph_open = false;
  auto paragraph_break = [&] {
    const uint16_t s = AddStyle(out, stack.back());
    out.offsets.push_back(out.plain.size());
    out.chars.push_back({'\n', s});
    out.plain.push_back('\r');
  };
  for (size_t i = 0; i < html.size();) {
    const char c = html[i];
    if (c == '<') {
      const size_t end = html.find('>', i);
      if (end == std::string::npos) break;  // an unclosed tag ends the text
      std::string_view tag(html.data() + i + 1, end - i - 1);
      i = end + 1;
      const bool closing = !tag.empty() && tag[0] == '/';
      if (closing) tag.remove_prefix(1);
      size_t name_end = 0;
      while (name_end < tag.size() && std::isalnum(static_cast<unsigned char>(tag[name_end]))) ++name_end;
      const std::string name = Lower(tag.substr(0, name_end));
      if (name == "br") {
        paragraph_break();
        continue;
      }
      if (name == "p" || name == "li" || name == "textformat") {
        if (closing) {
          paragraph_break();
          paragraph_open = false;
          if (stack.size() > 1) stack.pop_back();
          continue;
        }
        if (name == "p" && paragraph_open) paragraph_break();
        paragraph_open = name == "p";
        SwfTextStyle s = stack.back();
        if (auto a = Attribute(tag, "align")) s.align = AlignOf(*a);
        if (stack.size() < kMaxNesting) stack.push_back(s);
        continue;
      }
      if (name == "font" || name == "b" || name == "i" || name == "u" || name == "a") {
        if (closing) {
          if (stack.size() > 1) stack.pop_back();
          continue;
        }
        SwfTextStyle s = stack.back();
        if (name == "b") s.bold = true;
        if (name == "i") s.italic = true;
        if (name == "u") s.underline = true;
        if (name == "a") {
          if (auto a = Attribute(tag, "href")) s.url = *a;
        }
        if (name == "font") {
          if (auto a = Attribute(tag, "face")) {
            s.face = *a;
            s.font_id = 0;
          }
          if (auto a = Attribute(tag, "size")) {
            // Points, or a step up or down from the current size.
            const double v = script::StringToNumber(*a, 4);
            const double pt = (!a->empty() && ((*a)[0] == '+' || (*a)[0] == '-')) ? s.size / 20 + v : v;
            if (pt > 0 && pt < 1000) s.size = pt * 20;
          }
          if (auto a = Attribute(tag, "color")) {
            std::string hex = *a;
            if (!hex.empty() && hex[0] == '#') hex.erase(0, 1);
            char* endp = nullptr;
            const unsigned long v = std::strtoul(hex.c_str(), &endp, 16);
            if (!hex.empty() && endp && *endp == '\0') {
              s.color = SwfRgba{static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v),
                                s.color.a};
            }
          }
        }
        if (stack.size() < kMaxNesting) stack.push_back(s);
        continue;
      }
      continue;  // tags outside the subset are left out
    }
    // Text up to the next tag, with entities.
    size_t next = html.find('<', i);
    if (next == std::string::npos) next = html.size();
    std::string text;
    for (size_t k = i; k < next;) {
      // A Shift-JIS trail byte may be '&'-free but a lead byte must not be
      // taken for an entity start.
      const size_t n = CharLength(html, k);
      if (n == 1 && html[k] == '&') {
        static constexpr std::pair<const char*, const char*> kEntities[] = {
            {"&lt;", "<"}, {"&gt;", ">"}, {"&amp;", "&"}, {"&quot;", "\""}, {"&apos;", "'"}, {"&nbsp;", " "}};
        bool matched = false;
        for (const auto& [ent, rep] : kEntities) {
          const size_t len = std::char_traits<char>::length(ent);
          if (html.compare(k, len, ent) == 0 || Lower(std::string_view(html).substr(k, len)) == ent) {
            text += rep;
            k += len;
            matched = true;
            break;
          }
        }
        if (matched) continue;
      }
      text.append(html, k, n);
      k += n;
    }
    i = next;
    AppendText(out, text, AddStyle(out, stack.back()), false);
  }
  if (out.styles.empty()) out.styles.push_back(base);
  // A last paragraph's own break does not add an empty line at the end.
  if (!out.chars.empty() && out.chars.back().code == '\n') {
    out.chars.pop_back();
    out.offsets.pop_back();
    out.plain.pop_back();
  }
  return out;
}

std::string PlainToHtml(const std::string& plain, const SwfTextStyle& style) {
  static constexpr const char* kAlign[] = {"LEFT", "RIGHT", "CENTER", "JUSTIFY"};
  char head[160];
  std::snprintf(head, sizeof head, "<P ALIGN=\"%s\"><FONT SIZE=\"%d\" COLOR=\"#%02X%02X%02X\">",
                kAlign[static_cast<int>(style.align) & 3], static_cast<int>(style.size / 20), style.color.r,
                style.color.g, style.color.b);
  std::string out = head;
  for (size_t i = 0; i < plain.size();) {
    const size_t n = CharLength(plain, i);
    const char c = plain[i];
    if (n == 1 && c == '<') {
      out += "&lt;";
    } else if (n == 1 && c == '>') {
      out += "&gt;";
    } else if (n == 1 && c == '&') {
      out += "&amp;";
    } else if (n == 1 && (c == '\r' || c == '\n')) {
      out += "</FONT></P>";
      out += head;
    } else {
      out.append(plain, i, n);
    }
    i += n;
  }
  out += "</FONT></P>";
  return out;
}

std::string StyledToHtml(const SwfStyledText& text) {
  static constexpr const char* kAlign[] = {"LEFT", "RIGHT", "CENTER", "JUSTIFY"};
  const SwfTextStyle fallback;
  auto style_of = [&](size_t i) -> const SwfTextStyle& {
    return text.chars[i].style < text.styles.size() ? text.styles[text.chars[i].style] : fallback;
  };
  std::string out;
  size_t i = 0;
  do {
    // One paragraph: its alignment is its first character's.
    const SwfTextStyle& first =
        i < text.chars.size() ? style_of(i) : (text.styles.empty() ? fallback : text.styles.front());
    out += "<P ALIGN=\"";
    out += kAlign[static_cast<int>(first.align) & 3];
    out += "\">";
    while (i < text.chars.size() && text.chars[i].code != '\n') {
      const uint16_t run_style = text.chars[i].style;
      const SwfTextStyle& s = style_of(i);
      // The size as %g prints it, with a point whatever the user's locale.
      char size[32];
      *std::to_chars(size, size + sizeof size - 1, s.size / 20, std::chars_format::general, 6).ptr = '\0';
      char font[96];
      std::snprintf(font, sizeof font, " SIZE=\"%s\" COLOR=\"#%02X%02X%02X\">", size, s.color.r, s.color.g, s.color.b);
      out += "<FONT";
      if (!s.face.empty()) out += " FACE=\"" + s.face + "\"";
      out += font;
      if (!s.url.empty()) out += "<A HREF=\"" + s.url + "\">";
      if (s.bold) out += "<B>";
      if (s.italic) out += "<I>";
      if (s.underline) out += "<U>";
      for (; i < text.chars.size() && text.chars[i].style == run_style && text.chars[i].code != '\n'; ++i) {
        const uint32_t c = text.chars[i].code;
        if (c == '<') {
          out += "&lt;";
        } else if (c == '>') {
          out += "&gt;";
        } else if (c == '&') {
          out += "&amp;";
        } else if (c > 0xFF) {
          out += static_cast<char>(c >> 8);
          out += static_cast<char>(c & 0xFF);
        } else {
          out += static_cast<char>(c);
        }
      }
      if (s.underline) out += "</U>";
      if (s.italic) out += "</I>";
      if (s.bold) out += "</B>";
      if (!s.url.empty()) out += "</A>";
      out += "</FONT>";
    }
    out += "</P>";
  } while (i++ < text.chars.size());
  return out;
}

SwfStyledText ReplaceStyledText(const SwfStyledText& text, size_t begin, size_t end, const std::string& inserted) {
  SwfStyledText out;
  out.styles = text.styles;
  if (out.styles.empty()) out.styles.emplace_back();
  // The style typing continues: of the character before; at the start of a
  // paragraph, of the one after.
  uint16_t style = 0;
  bool paragraph_start = true;
  for (size_t i = 0; i < text.chars.size(); ++i) {
    if (text.offsets[i] >= begin) {
      if (paragraph_start) style = text.chars[i].style;
      break;
    }
    style = text.chars[i].style;
    paragraph_start = text.chars[i].code == '\n';
  }
  auto keep = [&](size_t i) {
    out.offsets.push_back(out.plain.size());
    out.chars.push_back(text.chars[i]);
    const uint32_t c = text.chars[i].code;
    if (c == '\n') {
      out.plain.push_back('\r');
    } else if (c > 0xFF) {
      out.plain.push_back(static_cast<char>(c >> 8));
      out.plain.push_back(static_cast<char>(c & 0xFF));
    } else {
      out.plain.push_back(static_cast<char>(c));
    }
  };
  size_t i = 0;
  for (; i < text.chars.size() && text.offsets[i] < begin; ++i) keep(i);
  AppendText(out, inserted, style, true);
  for (; i < text.chars.size(); ++i) {
    if (text.offsets[i] >= end) keep(i);
  }
  return out;
}

namespace {

bool IsBreakableSpace(uint32_t code) { return code == ' ' || code == '\t'; }

}  // namespace

SwfTextLayout LayOutText(const SwfStyledText& text, const SwfEditText& def, double width, bool wrap, bool multiline,
                         bool password, const SwfGlyphSource& glyphs, const SwfKerningSource& kerning) {
  SwfTextLayout layout;
  struct Measured {
    SwfGlyphInfo info;
    double advance = 0;  // twips
  };
  std::vector<Measured> measured(text.chars.size());
  for (size_t i = 0; i < text.chars.size(); ++i) {
    const SwfStyledChar& c = text.chars[i];
    const SwfTextStyle& st = text.styles[c.style];
    if (c.code == '\n') {
      measured[i].info = glyphs(st, ' ');
      measured[i].advance = 0;
      continue;
    }
    const uint32_t code = password ? uint32_t{'*'} : (c.code == '\t' ? uint32_t{' '} : c.code);
    measured[i].info = glyphs(st, code);
    measured[i].advance = measured[i].info.advance * st.size / 1024.0;
    // A pair the font kerns moves the second character closer or apart.
    if (kerning && !password && i > 0 && text.chars[i - 1].style == c.style && text.chars[i - 1].code != '\n') {
      const uint32_t left = text.chars[i - 1].code == '\t' ? uint32_t{' '} : text.chars[i - 1].code;
      measured[i - 1].advance += kerning(st, left, code) * st.size / 1024.0;
    }
  }
  const double leading = def.leading;
  auto start_line = [&](size_t first) {
    SwfLaidLine line;
    line.first_char = line.end_char = first;
    return line;
  };
  auto finish = [&](SwfLaidLine& line, bool paragraph_start) {
    // Height: the tallest style on the line (or the style of the break).
    double ascent = 0, descent = 0;
    for (size_t i = line.first_char; i < line.end_char || (i == line.first_char && i < measured.size()); ++i) {
      const SwfTextStyle& st = text.styles[text.chars[i].style];
      ascent = std::max(ascent, measured[i].info.ascent * st.size / 1024.0);
      descent = std::max(descent, measured[i].info.descent * st.size / 1024.0);
      if (i >= line.end_char) break;
    }
    if (ascent == 0 && descent == 0) {
      ascent = def.font_height * 0.8;
      descent = def.font_height * 0.2;
    }
    line.ascent = ascent;
    line.descent = descent;
    line.leading = leading;
    line.top = layout.height;
    layout.height += ascent + descent + leading;
    // Alignment of the paragraph's style.
    SwfTextAlign align = def.align;
    if (line.first_char < text.chars.size()) align = text.styles[text.chars[line.first_char].style].align;
    const double indent = paragraph_start ? def.indent : 0;
    double x = indent;
    double w = 0;
    for (auto& g : line.glyphs) w = std::max(w, g.x + g.advance);
    // Trailing spaces do not count for alignment.
    double ink_w = 0;
    for (auto& g : line.glyphs) {
      if (!IsBreakableSpace(text.chars[g.char_index].code)) ink_w = std::max(ink_w, g.x + g.advance);
    }
    if (align == SwfTextAlign::kRight) x += std::max(0.0, width - indent - ink_w);
    if (align == SwfTextAlign::kCenter) x += std::max(0.0, (width - indent - ink_w) / 2);
    for (auto& g : line.glyphs) g.x += x;
    line.width = w + x;
    layout.lines.push_back(std::move(line));
  };
  SwfLaidLine line = start_line(0);
  bool paragraph_start = true;
  double pen = 0;
  size_t last_break = SIZE_MAX;  // glyph index after which the line may break
  for (size_t i = 0; i < text.chars.size(); ++i) {
    const uint32_t code = text.chars[i].code;
    if (code == '\n' && multiline) {
      line.end_char = i + 1;
      finish(line, paragraph_start);
      line = start_line(i + 1);
      paragraph_start = true;
      pen = 0;
      last_break = SIZE_MAX;
      continue;
    }
    const double avail = width - (paragraph_start ? def.indent : 0);
    SwfLaidGlyph g;
    g.path = measured[i].info.path;
    g.device = measured[i].info.device;
    g.x = pen;
    g.advance = measured[i].advance;
    g.style = text.chars[i].style;
    g.char_index = i;
    const bool wide = code > 0xFF;
    if (wrap && multiline && !line.glyphs.empty() && pen + g.advance > avail && !IsBreakableSpace(code)) {
      // Break after the last space, or here when the word alone is too long
      // or the text is double-byte (which breaks between any characters).
      size_t keep = line.glyphs.size();
      if (last_break != SIZE_MAX && !wide) keep = last_break + 1;
      std::vector<SwfLaidGlyph> moved(line.glyphs.begin() + static_cast<std::ptrdiff_t>(keep), line.glyphs.end());
      line.glyphs.resize(keep);
      line.end_char = moved.empty() ? i : moved.front().char_index;
      finish(line, paragraph_start);
      paragraph_start = false;
      line = start_line(moved.empty() ? i : moved.front().char_index);
      pen = 0;
      for (auto& m : moved) {
        m.x = pen;
        pen += m.advance;
        line.glyphs.push_back(m);
      }
      last_break = SIZE_MAX;
      g.x = pen;
    }
    line.glyphs.push_back(g);
    pen += g.advance;
    line.end_char = i + 1;
    if (IsBreakableSpace(code) || wide) last_break = line.glyphs.size() - 1;
  }
  line.end_char = text.chars.size();
  finish(line, paragraph_start);
  return layout;
}

size_t SwfFieldLayout::BytesFor(size_t chars) {
  // A character is at most a styled character, its offset and byte, a laid
  // glyph, and what layout measures of it on the way.
  constexpr size_t kPerChar =
      sizeof(SwfStyledChar) + sizeof(size_t) + 2 + sizeof(SwfLaidGlyph) + sizeof(SwfGlyphInfo) + sizeof(double);
  return sizeof(SwfFieldLayout) + 4096 + chars * kPerChar;
}

size_t SwfFieldLayout::Measure() const {
  size_t n = sizeof(SwfFieldLayout) + styled.chars.capacity() * sizeof(SwfStyledChar) +
             styled.offsets.capacity() * sizeof(size_t) + styled.plain.capacity() +
             styled.styles.capacity() * sizeof(SwfTextStyle) + layout.lines.capacity() * sizeof(SwfLaidLine);
  for (const SwfTextStyle& st : styled.styles) n += st.face.capacity() + st.url.capacity();
  for (const SwfLaidLine& line : layout.lines) n += line.glyphs.capacity() * sizeof(SwfLaidGlyph);
  return n;
}

int LinesFitting(const SwfTextLayout& layout, size_t first, double height) {
  int n = 0;
  if (first >= layout.lines.size()) return 1;
  const double top = layout.lines[first].top;
  for (size_t i = first; i < layout.lines.size(); ++i) {
    const SwfLaidLine& l = layout.lines[i];
    if (l.top - top + l.ascent + l.descent > height + 0.5) break;
    ++n;
  }
  return std::max(n, 1);
}

}  // namespace morva::swfplay
