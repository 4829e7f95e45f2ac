/*
 * Reads an edit field's definition, turns its plain or HTML text into styled characters, and
 * breaks those into lines with a place and a height. SwfTextStyler appends characters a stretch at
 * a time and SwfLineBreaker makes one line per call, asking through a has_char callback whether a
 * character exists, so a long text need not be styled or laid out whole. SwfFieldLines joins the
 * two that way, while LayOutText runs over text already styled. They share SwfStyledText, where
 * chars and offsets run in parallel and an offset is the character's first byte in plain. The
 * breaker adds up the line tops as it goes, so lines are made in order from a known Start.
 */
#include "swfplay/swf_edit_text.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdlib>

#include "platform/damaged_error.h"
#include "swfplay/script/code_page.h"
#include "swfplay/script/value.h"

namespace morva::swfplay {

// Optional values sit in the body only when their flag is set and have no marks of their own, so
// the reads must keep this order and these conditions: one read too many or too few shifts all
// that follow.
SwfEditText ParseDefineEditText(std::span<const uint8_t> body, uint16_t* id) {
  SwfBitReader r(body);
  *id = r.ReadU16();
  SwfEditText t;
  t.bounds = r.ReadRect();
  // The flag bytes are joined with the first one high: 0x20 then 0x01 gives 0x2001.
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
    // An alignment above 3 falls back to left, so the value stays one of the four that the HTML
    // writers index their tables with.
    t.align = align <= 3 ? static_cast<SwfTextAlign>(align) : SwfTextAlign::kLeft;
    t.left_margin = r.ReadU16();
    t.right_margin = r.ReadU16();
    t.indent = r.ReadU16();
    // Leading is read as signed, unlike the margins: a negative value sets lines closer together.
    t.leading = r.ReadI16();
  }
  t.variable = r.ReadString();
  if (t.Has(kEditHasText)) t.initial_text = r.ReadString();
  return t;
}

namespace {

// Appends the characters of CP932 `text` from byte `from` in one style,
// at most `most` of them; "\r\n", "\r" and "\n" each end a paragraph.
// Returns the byte after the last one read.
size_t AppendText(SwfStyledText& out, std::string_view text, size_t from, size_t most, uint16_t style,
                  bool paragraphs) {
  // `most` counts characters, not bytes, and a "\r\n" pair counts as one. The byte index returned
  // is where a later call goes on, so a long text can be appended in pieces.
  size_t i = from;
  for (size_t n_chars = 0; i < text.size() && n_chars < most; ++n_chars) {
    const size_t n = CharLength(text, i);
    uint32_t code = static_cast<unsigned char>(text[i]);
    // A two-byte character becomes one code with the lead byte high: 0x82 0xA0 gives 0x82A0. Later
    // code tells double-byte characters by a code above 0xFF and splits it back into these two
    // bytes.
    if (n == 2) code = (code << 8) | static_cast<unsigned char>(text[i + 1]);
    if (code == '\r' || code == '\n') {
      // Moves on to the line feed of a "\r\n" pair, so that the step at the end of the loop passes
      // both bytes and the pair makes one character.
      if (code == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      code = paragraphs ? '\n' : ' ';
    }
    // Taken before plain grows, so the offset is that of the character's first byte. The three
    // pushes belong together: a character without its offset would put the arrays out of step.
    out.offsets.push_back(out.plain.size());
    out.chars.push_back({code, style});
    if (code == '\n') {
      out.plain.push_back('\r');
    } else {
      out.plain.append(text.substr(i, n));
    }
    i += n;
  }
  return i;
}

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// Value of attribute `name` in a tag's text ("font size=12 color='#ff0000'").
std::optional<std::string> Attribute(std::string_view tag, std::string_view name) {
  // The search runs in a lowercase copy of the same length, and the value is cut from the original
  // at the same positions, so names match in any case while a face or address keeps its own.
  const std::string low = Lower(tag);
  size_t at = 0;
  while ((at = low.find(name, at)) != std::string::npos) {
    // The name must follow white space and lead to an '=', so "color" is not found inside
    // "bgcolor=". A failed match goes on searching after it, since the real attribute may come
    // later in the tag.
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
      // A value whose closing quote is missing runs to the end of the tag.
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

}  // namespace

// The stack starts with the base style, and closing tags pop only while more than one is left, so
// front() is the base style throughout and back() is valid at any point.
SwfTextStyler::SwfTextStyler(std::string_view text, bool html, const SwfTextStyle& base)
    : text_(text), html_(html), stack_{base} {}

uint16_t SwfTextStyler::StyleIndex(SwfStyledText& out, const SwfTextStyle& s) {
  // Styles are told apart by every field: a text of many runs finds its
  // style in one look-up, not by comparing it with each one before.
  std::string key = s.face;
  // The zero byte after each string keeps face "ab" with url "c" apart from face "a" with url
  // "bc". A field added to SwfTextStyle needs its own add() below, or styles that differ only in
  // it would share one index.
  key += '\0';
  key += s.url;
  key += '\0';
  const auto add = [&](const auto& v) { key.append(reinterpret_cast<const char*>(&v), sizeof v); };
  add(s.font_id);
  add(s.size);
  add(s.color.r);
  add(s.color.g);
  add(s.color.b);
  add(s.color.a);
  add(s.bold);
  add(s.italic);
  add(s.underline);
  add(s.align);
  if (auto it = style_index_.find(key); it != style_index_.end()) return it->second;
  // Characters hold their style in 16 bits. Once 65535 styles exist, a new one is not stored and
  // its text takes the last style instead of an index that wraps round.
  if (out.styles.size() >= 0xFFFF) return static_cast<uint16_t>(out.styles.size() - 1);
  out.styles.push_back(s);
  const auto index = static_cast<uint16_t>(out.styles.size() - 1);
  style_index_.emplace(std::move(key), index);
  return index;
}

// Writes the break held back by a tag. Breaks wait until more text or another break follows, which
// lets Finish drop the last one.
void SwfTextStyler::FlushBreak(SwfStyledText& out) {
  if (!break_pending_) return;
  break_pending_ = false;
  out.offsets.push_back(out.plain.size());
  out.chars.push_back({'\n', break_style_});
  out.plain.push_back('\r');
}

// Also makes sure that a text without characters still has a style, since PlainToHtml's
// counterpart StyledToHtml takes an empty paragraph's alignment from the first one.
void SwfTextStyler::Finish(SwfStyledText& out) {
  done_ = true;
  // A last paragraph's own break does not add an empty line at the end.
  break_pending_ = false;
  if (out.styles.empty()) out.styles.push_back(stack_.front());
}

// Appends about `chars` more characters, at least one unless the text ends. The call that reaches
// the end still returns true, and the next returns false, so callers loop until false. The goal
// can be passed slightly, as a held break is written along with the text after it.
bool SwfTextStyler::More(SwfStyledText& out, size_t chars) {
  if (done_) return false;
  const size_t goal = out.chars.size() + std::max<size_t>(chars, 1);
  if (!html_) {
    // Plain text has a single style, index 0, which must exist before characters refer to it.
    if (out.styles.empty()) out.styles.push_back(stack_.front());
    at_ = AppendText(out, text_, at_, goal - out.chars.size(), 0, true);
    if (at_ >= text_.size()) Finish(out);
    return true;
  }
  // Nesting deeper than this is ignored rather than followed.
  constexpr size_t kMaxNesting = 64;
  const std::string_view html = text_;
  auto paragraph_break = [&] {
    // An earlier break still waiting is written before the new one takes its place. In
    // "a<br><br>b" the first tag holds a break, the second writes it and holds another, and "b"
    // writes that: two breaks, so one empty line between. In "a<br>" the held break is dropped at
    // the end.
    FlushBreak(out);
    break_pending_ = true;
    break_style_ = StyleIndex(out, stack_.back());
  };
  while (out.chars.size() < goal) {
    if (at_ >= html.size()) {
      Finish(out);
      return true;
    }
    const char c = html[at_];
    if (c == '<') {
      const size_t end = html.find('>', at_);
      if (end == std::string_view::npos) {  // an unclosed tag ends the text
        Finish(out);
        return true;
      }
      std::string_view tag = html.substr(at_ + 1, end - at_ - 1);
      at_ = end + 1;
      const bool closing = !tag.empty() && tag[0] == '/';
      if (closing) tag.remove_prefix(1);
      // The name ends at the first character that is not a letter or digit, so "<br/>" is read as
      // "br".
      size_t name_end = 0;
      while (name_end < tag.size() && std::isalnum(static_cast<unsigned char>(tag[name_end]))) ++name_end;
      const std::string name = Lower(tag.substr(0, name_end));
      if (name == "br") {
        paragraph_break();
        continue;
      }
      if (name == "p" || name == "li" || name == "textformat") {
        if (closing) {
          // The break comes before the pop so that it takes the style of the paragraph it ends,
          // which can set the height of an empty line.
          paragraph_break();
          paragraph_open_ = false;
          if (stack_.size() > 1) stack_.pop_back();
          continue;
        }
        // A new <p> ends one that was left open, as HTML allows the closing tag to be missing.
        if (name == "p" && paragraph_open_) paragraph_break();
        paragraph_open_ = name == "p";
        SwfTextStyle s = stack_.back();
        if (auto a = Attribute(tag, "align")) s.align = AlignOf(*a);
        if (stack_.size() < kMaxNesting) stack_.push_back(s);
        continue;
      }
      if (name == "font" || name == "b" || name == "i" || name == "u" || name == "a") {
        if (closing) {
          if (stack_.size() > 1) stack_.pop_back();
          continue;
        }
        SwfTextStyle s = stack_.back();
        if (name == "b") s.bold = true;
        if (name == "i") s.italic = true;
        if (name == "u") s.underline = true;
        if (name == "a") {
          if (auto a = Attribute(tag, "href")) s.url = *a;
        }
        if (name == "font") {
          if (auto a = Attribute(tag, "face")) {
            s.face = *a;
            // A named face replaces the font the style had by id, so the id must not remain beside
            // it.
            s.font_id = 0;
          }
          if (auto a = Attribute(tag, "size")) {
            // Points, or a step up or down from the current size.
            const double v = script::StringToNumber(*a, 4);
            // Sizes are held in twentieths of a point. With a current size of 240, which is 12
            // points, "+2" gives 14 points and stores 280, while a plain "2" gives 2 points and
            // stores 40. A result outside 0 to 1000 points leaves the size as it was.
            const double pt = (!a->empty() && ((*a)[0] == '+' || (*a)[0] == '-')) ? s.size / 20 + v : v;
            if (pt > 0 && pt < 1000) s.size = pt * 20;
          }
          if (auto a = Attribute(tag, "color")) {
            std::string hex = *a;
            if (!hex.empty() && hex[0] == '#') hex.erase(0, 1);
            char* endp = nullptr;
            const unsigned long v = std::strtoul(hex.c_str(), &endp, 16);
            // The colour is taken only if the whole value was read as hexadecimal; otherwise the
            // current one stays. "#ff8000" gives red 255, green 128, blue 0, with the alpha of the
            // style around it.
            if (!hex.empty() && endp && *endp == '\0') {
              s.color = SwfRgba{static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v),
                                s.color.a};
            }
          }
        }
        // Pushed even when no attribute changed anything, so that the closing tag has an entry of
        // its own to pop.
        if (stack_.size() < kMaxNesting) stack_.push_back(s);
        continue;
      }
      continue;  // tags outside the subset are left out
    }
    // Text up to the next tag, with entities: as much of it as is asked
    // for, never ending between a return and the line feed after it.
    size_t next = html.find('<', at_);
    if (next == std::string_view::npos) next = html.size();
    std::string text;
    size_t k = at_;
    size_t taken = 0;
    const size_t wanted = goal - out.chars.size();
    // Parted into two calls, a return and its line feed would each become a space; kept together,
    // AppendText makes one space of them.
    while (k < next && (taken < wanted || (!text.empty() && text.back() == '\r'))) {
      // A Shift-JIS trail byte may be '&'-free but a lead byte must not be
      // taken for an entity start.
      const size_t n = CharLength(html, k);
      ++taken;
      if (n == 1 && html[k] == '&') {
        static constexpr std::pair<const char*, const char*> kEntities[] = {
            {"&lt;", "<"}, {"&gt;", ">"}, {"&amp;", "&"}, {"&quot;", "\""}, {"&apos;", "'"}, {"&nbsp;", " "}};
        bool matched = false;
        for (const auto& [ent, rep] : kEntities) {
          const size_t len = std::char_traits<char>::length(ent);
          if (html.compare(k, len, ent) == 0 || Lower(html.substr(k, len)) == ent) {
            text += rep;
            k += len;
            matched = true;
            break;
          }
        }
        // An entity not in the table keeps its '&' as an ordinary character, and the rest of it
        // follows as text.
        if (matched) continue;
      }
      text.append(html, k, n);
      k += n;
    }
    at_ = k;
    if (!text.empty()) {
      const uint16_t style = StyleIndex(out, stack_.back());
      FlushBreak(out);
      // No limit is needed here, as the loop above has already cut the text. Line breaks in the
      // source become spaces; paragraphs come from tags.
      AppendText(out, text, 0, SIZE_MAX, style, false);
    }
  }
  return true;
}

SwfTextStyle BaseStyle(const SwfEditText& def) {
  SwfTextStyle s;
  s.font_id = def.font_id;
  // Without a font in the definition the size is 240, that is 12 points.
  s.size = def.Has(kEditHasFont) ? def.font_height : 240;
  s.color = def.color;
  s.align = def.align;
  return s;
}

SwfStyledText StylePlainText(const std::string& text, const SwfTextStyle& style) {
  SwfStyledText out;
  SwfTextStyler styler(text, false, style);
  // Half of SIZE_MAX, because More adds the count to the characters already there and the full
  // value could wrap round to a small goal.
  while (styler.More(out, SIZE_MAX / 2)) {
  }
  return out;
}

SwfStyledText StyleHtmlText(const std::string& html, const SwfTextStyle& base) {
  SwfStyledText out;
  SwfTextStyler styler(html, true, base);
  while (styler.More(out, SIZE_MAX / 2)) {
  }
  return out;
}

// Writes the whole text in one style. The same opening tags are repeated after each break, so
// "a\rb" becomes two complete paragraphs.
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

// Writes a <P> per paragraph and, inside it, a <FONT> per run of characters sharing a style index.
// The break itself is not written: the step in the loop's condition passes over it. An empty text
// gives one empty paragraph, and "a\n" gives two, the second empty.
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
      // Closed in the reverse of the order they were opened, so the tags nest properly.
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

// `begin` and `end` are byte offsets into plain. Characters starting before `begin` or at `end`
// and after are kept, and the new text goes between: replacing bytes 1 to 2 of "abc" with "XY"
// gives "aXYc". The style list is copied whole, so the kept characters' indices stay valid.
SwfStyledText ReplaceStyledText(const SwfStyledText& text, size_t begin, size_t end, const std::string& inserted) {
  SwfStyledText out;
  out.styles = text.styles;
  if (out.styles.empty()) out.styles.emplace_back();
  // The style typing continues: of the character before; at the start of a
  // paragraph, of the one after.
  uint16_t style = 0;
  bool paragraph_start = true;
  for (size_t i = 0; i < text.chars.size(); ++i) {
    // Stops at the first character from `begin` on. If the one before it was a break, or there is
    // none, the new text takes this character's style; otherwise it keeps the style of the
    // character before.
    if (text.offsets[i] >= begin) {
      if (paragraph_start) style = text.chars[i].style;
      break;
    }
    style = text.chars[i].style;
    paragraph_start = text.chars[i].code == '\n';
  }
  // Offsets are worked out afresh, since the new text may differ in length from what it replaces
  // and move all that follows.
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
  AppendText(out, inserted, 0, SIZE_MAX, style, true);
  for (; i < text.chars.size(); ++i) {
    if (text.offsets[i] >= end) keep(i);
  }
  return out;
}

namespace {

bool IsBreakableSpace(uint32_t code) { return code == ' ' || code == '\t'; }

}  // namespace

SwfLineBreaker::SwfLineBreaker(const SwfEditText& def, double width, bool wrap, bool multiline, bool password,
                               SwfGlyphSource glyphs, SwfKerningSource kerning)
    : def_(def),
      width_(width),
      wrap_(wrap),
      multiline_(multiline),
      password_(password),
      glyphs_(std::move(glyphs)),
      kerning_(std::move(kerning)) {}

// Lets a breaker begin at a Start saved earlier, even after it has reached the end of its text.
void SwfLineBreaker::Restart(const Start& at) {
  next_ = at;
  done_ = false;
}

SwfLineBreaker::Start SwfLineBreaker::next_start() const { return next_; }

// Makes a line of the placed characters and moves next_.top below it. Callers must therefore set
// the next Start after this call, with the top it leaves.
SwfLaidLine SwfLineBreaker::Finish(const SwfStyledText& text, const std::vector<Placed>& placed, size_t first_char,
                                   size_t end_char, bool paragraph_start, double extra_ascent, double extra_descent,
                                   bool keep_glyphs) {
  SwfLaidLine line;
  line.first_char = first_char;
  line.end_char = end_char;
  // Height: the tallest style on the line (or the style of the break).
  double ascent = extra_ascent, descent = extra_descent;
  for (const Placed& p : placed) {
    ascent = std::max(ascent, p.ascent);
    descent = std::max(descent, p.descent);
  }
  // A line with no characters and no break, such as that of an empty text, takes the definition's
  // font height, split 80 to 20 around the baseline.
  if (ascent == 0 && descent == 0) {
    ascent = def_.font_height * 0.8;
    descent = def_.font_height * 0.2;
  }
  line.ascent = ascent;
  line.descent = descent;
  line.leading = def_.leading;
  line.top = next_.top;
  next_.top += ascent + descent + def_.leading;
  // Alignment of the paragraph's style.
  SwfTextAlign align = def_.align;
  if (first_char < text.chars.size()) align = text.styles[text.chars[first_char].style].align;
  const double indent = paragraph_start ? def_.indent : 0;
  double x = indent;
  double w = 0;
  // Glyph positions start at zero here, so the furthest right edge is the line's width before
  // indent and alignment are added.
  for (const Placed& p : placed) w = std::max(w, p.glyph.x + p.glyph.advance);
  // Trailing spaces do not count for alignment.
  double ink_w = 0;
  for (const Placed& p : placed) {
    if (!IsBreakableSpace(text.chars[p.glyph.char_index].code)) ink_w = std::max(ink_w, p.glyph.x + p.glyph.advance);
  }
  // With a width of 2000, no indent and 1200 of ink, a right-aligned line moves by 800 and a
  // centred one by 400. A line wider than the field would give a negative shift, so it stays at
  // its indent.
  if (align == SwfTextAlign::kRight) x += std::max(0.0, width_ - indent - ink_w);
  if (align == SwfTextAlign::kCenter) x += std::max(0.0, (width_ - indent - ink_w) / 2);
  line.width = w + x;
  if (keep_glyphs) {
    line.glyphs.reserve(placed.size());
    for (const Placed& p : placed) {
      line.glyphs.push_back(p.glyph);
      line.glyphs.back().x += x;
    }
  }
  return line;
}

// Makes the next line, or returns false when the text is done or `go_on` says to stop. In the
// latter case next_ has not moved, so a later call begins the same line again from its first
// character.
bool SwfLineBreaker::Next(const SwfStyledText& text, const std::function<bool(size_t)>& has_char, SwfLaidLine& out,
                          bool keep_glyphs, double stop_x, const std::function<bool()>& go_on) {
  if (done_) return false;
  // A character's glyph and advance; a pair the font kerns moves the next
  // character closer or apart.
  const auto measure = [&](size_t i, SwfGlyphInfo& info) {
    // Counts work rather than text: a word carried to the next line is measured, and counted,
    // again there.
    ++measured_;
    // Asked first: styling the next character may move the text's storage,
    // so nothing of it is held across the question.
    const bool kerns = kerning_ && !password_ && has_char(i + 1);
    const SwfStyledChar& c = text.chars[i];
    const SwfTextStyle& st = text.styles[c.style];
    // A break has no width but takes the height of a space in its style, which gives an empty line
    // its height.
    if (c.code == '\n') {
      info = glyphs_(st, ' ');
      return 0.0;
    }
    const uint32_t code = password_ ? uint32_t{'*'} : (c.code == '\t' ? uint32_t{' '} : c.code);
    info = glyphs_(st, code);
    // Advances are in 1024ths of the font size: 512 at a size of 240 moves the pen by 120.
    double advance = info.advance * st.size / 1024.0;
    if (kerns) {
      const SwfStyledChar& right = text.chars[i + 1];
      // Pairs are kerned within one style, as the distance belongs to one font and size. It is
      // added to the left character's advance, so the pen is right for the next one.
      if (right.style == c.style && right.code != '\n') {
        const uint32_t right_code = right.code == '\t' ? uint32_t{' '} : right.code;
        advance += kerning_(st, code, right_code) * st.size / 1024.0;
      }
    }
    return advance;
  };
  const bool left_aligned = [&] {
    SwfTextAlign align = def_.align;
    if (has_char(next_.first_char)) align = text.styles[text.chars[next_.first_char].style].align;
    return align == SwfTextAlign::kLeft || align == SwfTextAlign::kJustify;
  }();
  // Stopping early needs a line that starts at a known place and does not wrap. Right and centred
  // lines need their full width first, and a wrapped line must find its own end for the next to
  // begin.
  const bool can_stop = left_aligned && (!wrap_ || !multiline_) && stop_x != HUGE_VAL;
  // The line's glyphs so far, in storage kept from line to line.
  std::vector<Placed>& placed = placed_;
  placed.clear();
  const size_t first = next_.first_char;
  const bool paragraph_start = next_.paragraph_start;
  double pen = 0;
  size_t last_break = SIZE_MAX;  // index in `placed` after which the line may break
  const auto end_line = [&](size_t end_char, const std::vector<Placed>& kept, double extra_ascent,
                            double extra_descent) {
    out = Finish(text, kept, first, end_char, paragraph_start, extra_ascent, extra_descent, keep_glyphs);
  };
  for (size_t i = first; has_char(i); ++i) {
    if (go_on && (i - first + 1) % kGoOnChars == 0 && !go_on()) return false;
    const uint32_t code = text.chars[i].code;
    SwfGlyphInfo info;
    const double advance = measure(i, info);
    // The break belongs to the line it ends, so the next starts after it. In a single-line field
    // it is placed like other characters, with no width, and the line goes on.
    if (code == '\n' && multiline_) {
      const SwfTextStyle& st = text.styles[text.chars[i].style];
      end_line(i + 1, placed, info.ascent * st.size / 1024.0, info.descent * st.size / 1024.0);
      next_ = Start{i + 1, i + 1, true, next_.top};
      return true;
    }
    const double avail = width_ - (paragraph_start ? def_.indent : 0);
    Placed p;
    p.glyph.path = info.path;
    p.glyph.device = info.device;
    p.glyph.x = pen;
    p.glyph.advance = advance;
    p.glyph.style = text.chars[i].style;
    p.glyph.char_index = i;
    const SwfTextStyle& st = text.styles[p.glyph.style];
    p.ascent = info.ascent * st.size / 1024.0;
    p.descent = info.descent * st.size / 1024.0;
    const bool wide = code > 0xFF;
    // Spaces may hang over the edge, so they do not start the next line. Characters before
    // carried_until were already assigned to this line and are not tested again, and the first
    // character is placed whatever its width, so each line takes at least one.
    if (i >= next_.carried_until && wrap_ && multiline_ && !placed.empty() && pen + advance > avail &&
        !IsBreakableSpace(code)) {
      // Break after the last space, or here when the word alone is too long
      // or the text is double-byte (which breaks between any characters).
      size_t keep = placed.size();
      // Where seven equal letters fit, "abc defgh" overflows at "g", index 7. The last break is
      // the space at 3, so four characters stay and the next line starts at "d", index 4, with
      // carried_until 8. A double-byte character overflowing keeps all that is placed and starts
      // the next line itself.
      if (last_break != SIZE_MAX && !wide) keep = last_break + 1;
      const size_t next_first = keep < placed.size() ? placed[keep].glyph.char_index : i;
      placed.resize(keep);
      end_line(next_first, placed, 0, 0);
      // The word carried over and this character go on the next line
      // whatever its width.
      next_ = Start{next_first, i + 1, false, next_.top};
      return true;
    }
    placed.push_back(p);
    pen += advance;
    // A double-byte character is also a place to break after, so a Latin word following one can
    // move down whole.
    if (IsBreakableSpace(code) || wide) last_break = placed.size() - 1;
    if (can_stop && pen > stop_x) {
      // The rest of the line lies past what the box shows of it: the next
      // line begins after its paragraph's end.
      if (!multiline_) {
        // A single-line field has no second line, so the rest of the text is left unmeasured.
        end_line(i + 1, placed, 0, 0);
        done_ = true;
        return true;
      }
      size_t end = i + 1;
      while (has_char(end) && text.chars[end].code != '\n') ++end;
      // The line still covers the characters it did not measure, up to and with the break, so the
      // character counts of later lines stay right.
      end_line(has_char(end) ? end + 1 : end, placed, 0, 0);
      if (has_char(end)) {
        next_ = Start{end + 1, end + 1, true, next_.top};
      } else {
        done_ = true;
      }
      return true;
    }
  }
  // The text ran out. The line may be empty: an empty text has one line, and in a multiline field
  // a text ending in a break has an empty one after it.
  end_line(text.chars.size(), placed, 0, 0);
  done_ = true;
  return true;
}

SwfTextLayout LayOutText(const SwfStyledText& text, const SwfEditText& def, double width, bool wrap, bool multiline,
                         bool password, const SwfGlyphSource& glyphs, const SwfKerningSource& kerning) {
  SwfTextLayout layout;
  SwfLineBreaker breaker(def, width, wrap, multiline, password, glyphs, kerning);
  const auto has_char = [&](size_t i) { return i < text.chars.size(); };
  SwfLaidLine line;
  while (breaker.Next(text, has_char, line, true)) layout.lines.push_back(std::move(line));
  // The height is where a further line would begin, so it includes the last line's leading.
  layout.height = breaker.next_start().top;
  return layout;
}

int MaxScrollOf(const SwfTextLayout& layout, double height) {
  const int lines = static_cast<int>(layout.lines.size());
  int max = lines;
  while (max > 1 && LinesFitting(layout, static_cast<size_t>(max - 2), height) >= lines - max + 2) --max;
  return std::max(1, max);
}

// The glyph and kerning sources are copied for LayShown before the originals are moved into the
// breaker. The styler reads text_, and members are initialised in the order of their declaration,
// so text_ must be declared before styler_, and the two copies before breaker_.
SwfFieldLines::SwfFieldLines(SwfFieldText text, const SwfEditText& def, double width, SwfGlyphSource glyphs,
                             SwfKerningSource kerning)
    : text_(std::move(text)),
      def_(def),
      width_(width),
      glyphs_(glyphs),
      kerning_(kerning),
      styler_(text_.str(), def.Has(kEditHtml), BaseStyle(def)),
      breaker_(def, width, def.Has(kEditWordWrap), def.Has(kEditMultiline), def.Has(kEditPassword), std::move(glyphs),
               std::move(kerning)) {}

// Styles more of the text when asked beyond what is there, so a call may move styled_.chars;
// references into it must not be held across one. False means the text has ended.
bool SwfFieldLines::HasChar(size_t i) {
  while (styled_.chars.size() <= i) {
    // Styled a few lines ahead at a time.
    if (!styler_.More(styled_, std::max<size_t>(256, i + 1 - styled_.chars.size()))) break;
  }
  return i < styled_.chars.size();
}

// Lays lines until there are `lines` in all or `chars` characters have been measured by this call,
// and returns the number measured. The limit is tested between lines, so a long one can pass it.
// The lines are kept without glyphs, which LayShown makes again for those on view.
size_t SwfFieldLines::Extend(size_t lines, size_t chars, const std::function<bool()>& go_on) {
  const size_t before = breaker_.measured();
  const auto has_char = [this](size_t i) { return HasChar(i); };
  SwfLaidLine line;
  while (lines_.lines.size() < lines && breaker_.measured() - before < chars) {
    // Read before Next moves it on. Starts and lines are added together, so starts_[i] is where
    // line i can be laid again.
    const SwfLineBreaker::Start start = breaker_.next_start();
    if (!breaker_.Next(styled_, has_char, line, false, HUGE_VAL, go_on)) break;
    starts_.push_back(start);
    lines_.lines.push_back(std::move(line));
    lines_.height = breaker_.next_start().top;
  }
  return breaker_.measured() - before;
}

// For a line not laid yet the answer is the end of the last one laid, or 0 when there is none.
size_t SwfFieldLines::CharsBefore(size_t line) const {
  if (line < starts_.size()) return starts_[line].first_char;
  return lines_.lines.empty() ? 0 : lines_.lines.back().end_char;
}

SwfLineBreaker::Start SwfFieldLines::StartOf(size_t line) const {
  return line < starts_.size() ? starts_[line] : breaker_.next_start();
}

std::vector<SwfLaidLine> SwfFieldLines::LayShown(const SwfLineBreaker::Start& from, double height, double stop_x,
                                                 const std::function<bool(const SwfLaidLine&, size_t)>& paid,
                                                 const SwfGlyphSource& glyphs, const std::function<bool()>& go_on) {
  std::vector<SwfLaidLine> out;
  // A breaker of its own leaves the place Extend has reached untouched. The styled text is shared,
  // and is styled further if these lines need it.
  SwfLineBreaker breaker(def_, width_, def_.Has(kEditWordWrap), def_.Has(kEditMultiline), def_.Has(kEditPassword),
                         glyphs ? glyphs : glyphs_, kerning_);
  breaker.Restart(from);
  const auto has_char = [this](size_t i) { return HasChar(i); };
  SwfLaidLine line;
  for (;;) {
    // A line shows, in part, while it begins inside the box.
    if (breaker.next_start().top - from.top > height) break;
    const size_t before = breaker.measured();
    if (!breaker.Next(styled_, has_char, line, true, stop_x, go_on)) break;
    // The caller is told what the line cost to measure; if it refuses, the line is dropped and
    // laying ends with those before it.
    if (!paid(line, breaker.measured() - before)) break;
    out.push_back(std::move(line));
  }
  return out;
}

// Tells whether the lines laid so far prove that the text can scroll to `line`, counted from 1.
// For 5 it looks from the fourth line on: if those do not all fit, the end cannot be shown from
// there. False can also mean that too few lines are laid yet, so a caller can extend and ask
// again.
bool SwfFieldLines::FillsFrom(int line, double height) const {
  if (line <= 1) return true;
  const auto from = static_cast<size_t>(line - 2);
  if (from >= lines_.lines.size()) return false;
  // The lines from the one before on do not all fit (as LinesFitting counts
  // them): the text's end cannot be shown from an earlier line.
  const double top = lines_.lines[from].top;
  for (size_t i = from; i < lines_.lines.size(); ++i) {
    const SwfLaidLine& l = lines_.lines[i];
    // The same test and half-unit allowance as in LinesFitting; were they to differ, the two would
    // disagree on the last scroll position.
    if (l.top - top + l.ascent + l.descent > height + 0.5) return true;
  }
  return false;
}

// Lines are counted without glyphs, as Extend does not keep them.
size_t SwfFieldLines::bytes() const {
  return sizeof(SwfFieldLines) + text_.size() / 64 + styled_.chars.capacity() * sizeof(SwfStyledChar) +
         styled_.offsets.capacity() * sizeof(size_t) + styled_.plain.capacity() +
         styled_.styles.capacity() * sizeof(SwfTextStyle) + lines_.lines.capacity() * sizeof(SwfLaidLine) +
         starts_.capacity() * sizeof(SwfLineBreaker::Start);
}

// Uses capacities, since that is the memory held, and adds what the styles' strings and the lines'
// glyphs hold outside their own structures.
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
