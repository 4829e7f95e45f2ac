#pragma once
// Edit text fields (DefineEditText): the definition as the movie stores it,
// the HTML subset that SWF 5 fields show, and the layout of a field's text
// into lines of glyphs. Text is kept as the movie keeps it: Shift-JIS bytes.

#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "swfplay/swf_reader.h"

namespace morva::swfplay {

// DefineEditText flag bits, as one 16-bit word (first byte high).
enum SwfEditTextFlag : uint16_t {
  kEditHasText = 0x8000,
  kEditWordWrap = 0x4000,
  kEditMultiline = 0x2000,
  kEditPassword = 0x1000,
  kEditReadOnly = 0x0800,
  kEditHasTextColor = 0x0400,
  kEditHasMaxLength = 0x0200,
  kEditHasFont = 0x0100,
  kEditAutoSize = 0x0040,
  kEditHasLayout = 0x0020,
  kEditNoSelect = 0x0010,
  kEditBorder = 0x0008,
  kEditHtml = 0x0002,
  kEditUseOutlines = 0x0001,
};

// Prices of the work of fields, in the frame meter's work units (see
// swf_frame_meter.h).
namespace work {
inline constexpr double kField = 20000;           // a field set up: its painter state, box and clip
inline constexpr double kFieldGlyph = 15;         // a laid glyph of a field looked at
inline constexpr double kLayoutChar = 600;        // a character styled, laid out and its storage paged in
inline constexpr double kBreakChar = 60;          // a character of a line above those shown styled and measured
inline constexpr double kGroundPixel = 0.25;      // a pixel of an opaque ground filled
inline constexpr double kBlendedGroundPixel = 7;  // a pixel of a ground, frame, band or line blended
// A see-through ground handed to the raster engine's threads and waited for.
inline constexpr double kBlendedGround = 200000;
}  // namespace work

enum class SwfTextAlign : uint8_t { kLeft = 0, kRight = 1, kCenter = 2, kJustify = 3 };

// A field's text, shared by the definition or the variable it came from and
// by every field that shows it: fields keep the one stored text, never a
// copy, however many show it.
class SwfFieldText {
 public:
  SwfFieldText() = default;
  SwfFieldText(std::string text) : text_(std::make_shared<const std::string>(std::move(text))) {}
  explicit SwfFieldText(std::shared_ptr<const std::string> text) : text_(std::move(text)) {}

  const std::string& str() const { return text_ ? *text_ : Empty(); }
  operator std::string_view() const { return str(); }
  size_t size() const { return str().size(); }
  bool empty() const { return str().empty(); }
  // Whether both are the one stored text, not just equal texts.
  bool SameAs(const SwfFieldText& other) const { return text_ == other.text_; }
  const std::string* storage() const { return text_.get(); }
  // The stored text, to be told apart from others while it is held.
  std::weak_ptr<const std::string> handle() const { return text_; }
  friend bool operator==(const SwfFieldText& a, std::string_view b) { return a.str() == b; }

 private:
  static const std::string& Empty() {
    static const std::string kEmpty;
    return kEmpty;
  }
  std::shared_ptr<const std::string> text_;
};

struct SwfEditText {
  SwfRect bounds;
  uint16_t flags = 0;  // SwfEditTextFlag bits
  uint16_t font_id = 0;
  uint16_t font_height = 240;  // twips
  SwfRgba color{0, 0, 0, 255};
  uint16_t max_length = 0;  // 0: no limit
  SwfTextAlign align = SwfTextAlign::kLeft;
  uint16_t left_margin = 0, right_margin = 0, indent = 0;
  int16_t leading = 0;
  std::string variable;
  SwfFieldText initial_text;

  bool Has(SwfEditTextFlag f) const { return (flags & f) != 0; }
};

SwfEditText ParseDefineEditText(std::span<const uint8_t> body, uint16_t* id);

// A stretch of text in one style.
struct SwfTextStyle {
  std::string face;  // a device font's face; "" for the field's own font
  uint16_t font_id = 0;
  double size = 240;  // twips
  SwfRgba color;
  bool bold = false, italic = false, underline = false;
  std::string url;
  SwfTextAlign align = SwfTextAlign::kLeft;
};

struct SwfStyledChar {
  uint32_t code = 0;   // a byte, or a Shift-JIS pair (lead << 8) | trail; '\n' ends a paragraph
  uint16_t style = 0;  // index into the styles
};

struct SwfStyledText {
  std::vector<SwfTextStyle> styles;
  std::vector<SwfStyledChar> chars;
  // Byte offset in the plain text of each character (for the caret), and
  // the plain text itself.
  std::vector<size_t> offsets;
  std::string plain;
};

// The style a field's text starts in: the definition's font, size, colour
// and alignment (12 points where it names no font).
SwfTextStyle BaseStyle(const SwfEditText& def);
// Plain text: one style. "\r", "\n" and "\r\n" end paragraphs.
SwfStyledText StylePlainText(const std::string& text, const SwfTextStyle& style);
// The HTML subset of SWF 5 fields: <p align=...>, <br>, <font face= size=
// color=>, <b>, <i>, <u>, <a href=>, and the entities &lt; &gt; &amp;
// &quot; &apos; &nbsp;. Unknown tags are left out, their text kept.
SwfStyledText StyleHtmlText(const std::string& html, const SwfTextStyle& base);
// The text as HTML, for a field whose user typed into it.
std::string PlainToHtml(const std::string& plain, const SwfTextStyle& style);
// Styled text as HTML of the subset: a paragraph for each, runs of one
// style in FONT, A, B, I and U tags; it reads back as the same text in the
// same styles.
std::string StyledToHtml(const SwfStyledText& text);
// `text` with its plain bytes [begin, end) replaced by `inserted` (Shift-JIS,
// "\r" ending a paragraph), which takes the style of the character before
// `begin` (at the start of a paragraph, of the one it goes before), as
// typing does.
SwfStyledText ReplaceStyledText(const SwfStyledText& text, size_t begin, size_t end, const std::string& inserted);

// A glyph of a laid-out line.
struct SwfLaidGlyph {
  const QPainterPath* path = nullptr;  // on the 1024-unit EM square; nullptr: no ink
  bool device = false;                 // the system's font draws it
  double x = 0;                        // twips from the field's left edge
  double advance = 0;
  uint16_t style = 0;
  size_t char_index = 0;  // in SwfStyledText::chars
};

struct SwfLaidLine {
  std::vector<SwfLaidGlyph> glyphs;
  double ascent = 0, descent = 0, leading = 0;  // twips
  double top = 0;                               // from the text's top
  double width = 0;
  size_t first_char = 0, end_char = 0;  // characters of the line
};

// What layout needs of a font for one character.
struct SwfGlyphInfo {
  const QPainterPath* path = nullptr;
  double advance = 0;  // EM units (1024)
  double ascent = 0;   // EM units
  double descent = 0;
  bool found = false;
  bool device = false;  // a glyph of the system's fonts
};
using SwfGlyphSource = std::function<SwfGlyphInfo(const SwfTextStyle&, uint32_t code)>;
// Kerning (EM units) between two characters written one after the other in
// one style.
using SwfKerningSource = std::function<double(const SwfTextStyle&, uint32_t left, uint32_t right)>;

struct SwfTextLayout {
  std::vector<SwfLaidLine> lines;
  double height = 0;  // of all lines
};

// Styles a field's text (plain, or the HTML subset) a part at a time, as
// far as layout has come: the characters it gives are those the whole
// text's styling gives. `text` outlives the styler.
class SwfTextStyler {
 public:
  SwfTextStyler(std::string_view text, bool html, const SwfTextStyle& base);
  // Styles at least `chars` more characters into `out` (fewer at the
  // text's end); false once the whole text is styled.
  bool More(SwfStyledText& out, size_t chars);
  bool done() const { return done_; }

 private:
  void Finish(SwfStyledText& out);
  void FlushBreak(SwfStyledText& out);
  uint16_t StyleIndex(SwfStyledText& out, const SwfTextStyle& s);

  std::string_view text_;
  bool html_ = false;
  size_t at_ = 0;  // bytes read
  std::vector<SwfTextStyle> stack_;
  bool paragraph_open_ = false;
  // A paragraph's break is given once something follows it: the text's
  // last one adds no empty line.
  bool break_pending_ = false;
  uint16_t break_style_ = 0;
  bool done_ = false;
  std::unordered_map<std::string, uint16_t> style_index_;
};

// Breaks styled text into lines `width` twips wide (wrapping at spaces, or
// between any two double-byte characters, when `wrap`), one line at a time;
// a field that is not `multiline` shows one line. Characters are asked for
// as they are needed, so a text is styled only as far as its lines go.
class SwfLineBreaker {
 public:
  SwfLineBreaker(const SwfEditText& def, double width, bool wrap, bool multiline, bool password, SwfGlyphSource glyphs,
                 SwfKerningSource kerning = {});
  // Where a line begins, and how: enough to lay it again on its own.
  struct Start {
    size_t first_char = 0;
    // Characters before this one are placed on the line whatever its
    // width: the word a wrap carried over, and the character that wrapped.
    size_t carried_until = 0;
    bool paragraph_start = true;
    double top = 0;
  };
  // Lays lines from `at` on.
  void Restart(const Start& at);
  Start next_start() const;
  // `has_char(i)` styles the text until its character `i` exists and says
  // whether it does. Lays the next line of `text` into `line` (its glyphs
  // kept only when `glyphs`); false after the last line. A left-aligned
  // line that cannot wrap stops being measured once it passes `stop_x`
  // twips (the rest of it shows nothing in the box): its height is that of
  // what was measured, and the next line begins after its paragraph.
  // `go_on`, when given, is asked after every kGoOnChars characters
  // measured on the line: false gives the line up (false, nothing laid;
  // the next call begins it again).
  bool Next(const SwfStyledText& text, const std::function<bool(size_t)>& has_char, SwfLaidLine& line, bool glyphs,
            double stop_x = HUGE_VAL, const std::function<bool()>& go_on = {});
  static constexpr size_t kGoOnChars = 4096;
  bool done() const { return done_; }
  // Characters measured so far (a character's glyph and advance).
  size_t measured() const { return measured_; }

 private:
  struct Placed {
    SwfLaidGlyph glyph;
    double ascent = 0, descent = 0;
  };
  SwfLaidLine Finish(const SwfStyledText& text, const std::vector<Placed>& placed, size_t first_char, size_t end_char,
                     bool paragraph_start, double extra_ascent, double extra_descent, bool keep_glyphs);

  const SwfEditText& def_;
  double width_;
  bool wrap_, multiline_, password_;
  SwfGlyphSource glyphs_;
  SwfKerningSource kerning_;
  Start next_;
  bool done_ = false;
  size_t measured_ = 0;
  std::vector<Placed> placed_;
};

// Lays `text` out into lines `width` twips wide (wrapping at spaces, or
// between any two double-byte characters, when `wrap`); a field that is not
// `multiline` shows one line.
SwfTextLayout LayOutText(const SwfStyledText& text, const SwfEditText& def, double width, bool wrap, bool multiline,
                         bool password, const SwfGlyphSource& glyphs, const SwfKerningSource& kerning = {});

// The last line that can be the first one shown in a box `height` twips
// high, so that the text's end fits (from 1).
int MaxScrollOf(const SwfTextLayout& layout, double height);

// How many whole lines from `first` fit into `height` twips (at least one).
int LinesFitting(const SwfTextLayout& layout, size_t first, double height);

}  // namespace morva::swfplay

namespace morva::swfplay {

class SwfMovie;

// A field's text laid out, shared by every field of one definition that
// shows the one stored text, and kept while one of them shows it.
struct SwfFieldLayout {
  SwfFieldText text;  // what was laid out
  SwfStyledText styled;
  SwfTextLayout layout;
  // The last line that can be the first one shown, so the text's end fits.
  int maxscroll = 1;
  size_t bytes = 0;  // what the layout holds
  // What this layout holds.
  size_t Measure() const;
};

// A field's text broken into lines as far as it was needed, kept per stored
// text, field definition and movie: the line count a script reads and the
// lines a frame shows go on from where the last reader stopped, so reading
// them again costs nothing, and a frame that shows a long text's start
// styles and breaks no more of it than that.
class SwfFieldLines {
 public:
  SwfFieldLines(SwfFieldText text, const SwfEditText& def, double width, SwfGlyphSource glyphs,
                SwfKerningSource kerning);
  SwfFieldLines(const SwfFieldLines&) = delete;
  SwfFieldLines& operator=(const SwfFieldLines&) = delete;

  // Breaks lines until `lines` are known or the text ends, one line at a
  // time while fewer than `chars` characters have been measured on the
  // way. Returns the characters measured.
  // `go_on` is asked as SwfLineBreaker::Next asks it.
  size_t Extend(size_t lines, size_t chars = SIZE_MAX, const std::function<bool()>& go_on = {});
  bool done() const { return breaker_.done(); }
  const SwfFieldText& text() const { return text_; }
  // The characters styled so far.
  const SwfStyledText& styled() const { return styled_; }
  // The lines known so far, without their glyphs.
  const SwfTextLayout& lines() const { return lines_; }
  // The characters before known line `line` (all of them at the text's end).
  size_t CharsBefore(size_t line) const;
  // Where line `line` begins: one of the known lines, or the one after them.
  SwfLineBreaker::Start StartOf(size_t line) const;
  // The lines from `from` on that begin within `height` twips, laid with
  // their glyphs, each stopping at `stop_x` as SwfLineBreaker::Next does;
  // `paid(line, measured)` is asked for each (with the characters measured
  // for it) before it is taken: false stops there. `glyphs`, when given,
  // stands for the glyph source the lines were broken with (the same
  // glyphs, found at a price).
  std::vector<SwfLaidLine> LayShown(const SwfLineBreaker::Start& from, double height, double stop_x,
                                    const std::function<bool(const SwfLaidLine&, size_t)>& paid,
                                    const SwfGlyphSource& glyphs = {}, const std::function<bool()>& go_on = {});
  // Whether the lines known show that a box `height` twips high can show
  // from line `line` (from 1) on: those from the line before it on do not
  // all fit in it.
  bool FillsFrom(int line, double height) const;
  // What it holds.
  size_t bytes() const;

 private:
  bool HasChar(size_t i);

  SwfFieldText text_;
  const SwfEditText& def_;
  double width_;
  SwfGlyphSource glyphs_;
  SwfKerningSource kerning_;
  SwfTextStyler styler_;
  SwfStyledText styled_;
  SwfLineBreaker breaker_;
  SwfTextLayout lines_;
  std::vector<SwfLineBreaker::Start> starts_;
};

// A placed edit text field: its text, where it is scrolled to, the caret,
// and the layout of the text last shown.
struct SwfEditState {
  const SwfMovie* movie = nullptr;  // whose fonts the field uses
  SwfFieldText text;                // as its variable holds it (HTML for HTML fields)
  int scroll = 1;     // first line shown, counted from 1
  int maxscroll = 1;  // the last line that can be the first shown
  int bottom_scroll = 1;
  double hscroll = 0;  // twips the text is moved left to show the caret
  size_t caret = 0;    // byte offset into the plain text
  // The other end of the selection (byte offset into the plain text): the
  // selected text lies between it and the caret; equal to it for none.
  size_t anchor = 0;
  size_t SelectionBegin() const { return std::min(anchor, caret); }
  size_t SelectionEnd() const { return std::max(anchor, caret); }
  bool focused = false;
  // The whole text laid out, for typing, the caret and the selection
  // (nullptr before they first need it).
  std::shared_ptr<const SwfFieldLayout> laid;
  const SwfStyledText& styled() const { return laid ? laid->styled : kNoStyled; }
  const SwfTextLayout& layout() const { return laid ? laid->layout : kNoLayout; }
  // The text's lines as far as they were needed (nullptr before the
  // first need): scrolling and drawing read them.
  std::shared_ptr<SwfFieldLines> lines;

 private:
  static inline const SwfStyledText kNoStyled{};
  static inline const SwfTextLayout kNoLayout{};
};

}  // namespace morva::swfplay
