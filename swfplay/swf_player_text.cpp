// Edit text fields on the display list: the text they show (bound to a
// script variable), their layout, drawing, and typing into them.

#include <QPainter>

#include <algorithm>
#include <bit>
#include <cmath>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "swfplay/script/code_page.h"
#include "swfplay/script/machine.h"
#include "swfplay/script/object.h"
#include "swfplay/swf_player.h"

namespace morva::swfplay {

namespace {

// Text starts this far inside a field's box, on every side.
constexpr double kGutter = 40;
// How far a glyph's ink may reach past its advance, in EMs of its size.
constexpr double kGlyphReach = 1;
// Device coordinates this far out lie past every picture the engine draws.
constexpr double kFarPixels = 1 << 24;

QTransform ToQt(const SwfMatrix& m) { return QTransform(m.a, m.b, m.c, m.d, m.tx, m.ty); }

bool Editable(const SwfEditText& def) { return !def.Has(kEditReadOnly); }

double TextWidth(const SwfEditText& def) {
  return std::max(0.0, def.bounds.Width() - 2 * kGutter - def.left_margin - def.right_margin);
}

double TextHeight(const SwfEditText& def) { return std::max(0.0, def.bounds.Height() - 2 * kGutter); }

// Where the caret stands, in twips from the left of the laid-out text.
double CaretOffsetX(const SwfEditState& state) {
  for (const SwfLaidLine& line : state.layout().lines) {
    for (const SwfLaidGlyph& g : line.glyphs) {
      if (state.styled().offsets[g.char_index] >= state.caret) return g.x;
    }
    if (line.end_char >= state.styled().chars.size() || state.styled().offsets[line.end_char] > state.caret) {
      return line.glyphs.empty() ? 0 : line.glyphs.back().x + line.glyphs.back().advance;
    }
  }
  return 0;
}

// A field that does not wrap its lines moves its text sideways so that the
// caret of the focused field stays in view, never further than its longest
// line needs.
void KeepCaretInView(SwfEditState& state, const SwfEditText& def) {
  // Fields without the keyboard that were never moved stay as they are.
  if (!state.focused && state.hscroll == 0) return;
  double right = 0;
  if (!def.Has(kEditWordWrap)) {
    for (const SwfLaidLine& line : state.layout().lines) {
      if (!line.glyphs.empty()) right = std::max(right, line.glyphs.back().x + line.glyphs.back().advance);
    }
  }
  const double width = TextWidth(def);
  const double furthest = std::max(0.0, right - width);
  if (state.focused && furthest > 0) {
    const double caret = CaretOffsetX(state);
    if (caret - state.hscroll > width) state.hscroll = caret - width;
    if (caret < state.hscroll) state.hscroll = caret;
  }
  state.hscroll = std::clamp(state.hscroll, 0.0, furthest);
}

// The text a variable's value shows: a text value's own stored text, kept
// rather than copied.
SwfFieldText FieldTextOf(const SwfValue& value) {
  if (value.IsString() && value.shared_text()) return SwfFieldText(value.shared_text());
  return SwfFieldText(value.ToString());
}

// Path steps reading a variable walks: one a name of its path.
size_t PathSteps(std::string_view path) {
  return 1 + static_cast<size_t>(
                 std::count_if(path.begin(), path.end(), [](char c) { return c == '.' || c == '/' || c == ':'; }));
}

// Characters before byte `offset` of Shift-JIS text.
int CharIndexOf(const std::string& text, size_t offset) {
  int n = 0;
  for (size_t i = 0; i < text.size() && i < offset; i += CharLength(text, i)) ++n;
  return n;
}

// Byte offset of character `index` (clamped to the text's end).
size_t OffsetOfChar(const std::string& text, int index) {
  size_t i = 0;
  for (int n = 0; n < index && i < text.size(); ++n) i += CharLength(text, i);
  return std::min(i, text.size());
}

}  // namespace

void SwfPlayer::StartEditText(SwfInstance& inst, const SwfEditText& def) {
  if (!inst.edit) ++edit_field_count_;
  inst.edit = std::make_unique<SwfEditState>();
  inst.edit->movie = &MovieOf(inst.parent);
  // Every instance shows the definition's one stored text.
  inst.edit->text = def.initial_text;
  if (def.variable.empty() || inst.parent == nullptr) return;
  // A field shows its variable; one not set yet takes the field's text.
  const SwfValue current = ReadVariable(inst.parent, def.variable);
  const bool unset = current.IsString() ? current.text().empty() : current.ToString().empty();
  if (unset && !def.initial_text.empty()) {
    const SwfValue initial = SwfValue::String(def.initial_text.str());
    WriteVariable(inst.parent, def.variable, initial);
    inst.edit->text = FieldTextOf(initial);
  } else {
    inst.edit->text = FieldTextOf(current);
  }
}

bool SwfPlayer::CreateTextField(SwfClip* parent, const std::string& name, int depth, double x, double y, double width,
                                double height) {
  if (!root_ || parent == nullptr) return false;
  const int64_t timeline_depth = int64_t{depth} + kScriptDepthOffset;
  if (timeline_depth < 0 || timeline_depth > 0xFFFF) return false;
  const auto at = static_cast<uint16_t>(timeline_depth);
  // What was at the depth goes first, so the field is counted against the
  // limits without it.
  RemoveInstance(parent, at);
  if (parent->nesting + 1 > limits_.max_sprite_nesting || instance_count_ >= limits_.max_display_objects) {
    return false;
  }
  // Pixels to twips, kept far inside what the display's numbers hold.
  auto twips = [](double px) {
    return std::isfinite(px) ? static_cast<int32_t>(std::lround(std::clamp(px, -1e6, 1e6) * 20)) : 0;
  };
  SwfEditText def;
  def.bounds = SwfRect{0, std::max(0, twips(width)), 0, std::max(0, twips(height))};
  auto inst = std::make_unique<SwfInstance>();
  inst->own_character = std::make_unique<SwfCharacter>(std::move(def));
  inst->character = inst->own_character.get();
  inst->depth = at;
  inst->name = name;
  inst->parent = parent;
  inst->matrix.tx = twips(x);
  inst->matrix.ty = twips(y);
  ++instance_count_;
  StartEditText(*inst, std::get<SwfEditText>(*inst->character));
  SwfInstance& placed = *inst;
  AddToDisplay(parent->display, std::move(inst));
  parent->child_names.Note(placed);
  return true;
}

bool SwfPlayer::HasNamedTextField(const SwfClip* clip, std::string_view name) const {
  if (clip == nullptr || edit_field_count_ == 0 || name.empty()) return false;
  for (const auto& [d, inst] : clip->display) {
    if (inst->edit && script::NamesEqual(inst->name, name, true)) return true;
  }
  return false;
}

// Fields are brought to their variables before every drawing and every
// signature: a variable is read once however many fields of a timeline show
// it, and the path steps walked are bounded, so that thousands of fields on
// one long path cost one reading.
struct SwfPlayer::FieldVariableReads {
  // Path steps left to walk: fields past them keep the text they had.
  static constexpr size_t kPathSteps = 200000;
  size_t steps_left = kPathSteps;
  struct Key {
    const SwfClip* clip;
    std::string_view variable;
    bool operator==(const Key&) const = default;
  };
  struct KeyHash {
    size_t operator()(const Key& k) const {
      return std::hash<const void*>()(k.clip) ^ std::rotl(std::hash<std::string_view>()(k.variable), 1);
    }
  };
  std::unordered_map<Key, SwfFieldText, KeyHash> read;
};

namespace {

// The field shows `value` from now on.
void ShowFieldText(SwfEditState& state, const SwfFieldText& value) {
  // An equal text in other storage keeps the one the field has (and its
  // layout).
  if (value.SameAs(state.text) || value.str() == state.text.str()) return;
  state.text = value;
  state.caret = std::min(state.caret, state.text.size());
  state.anchor = std::min(state.anchor, state.text.size());
}

}  // namespace

void SwfPlayer::SyncField(SwfInstance& field) {
  const auto* def = std::get_if<SwfEditText>(field.character);
  if (def == nullptr || !field.edit || def->variable.empty() || field.parent == nullptr) return;
  ShowFieldText(*field.edit, FieldTextOf(ReadVariable(field.parent, def->variable)));
}

void SwfPlayer::SyncEditTexts(SwfClip* clip, int depth) {
  if (edit_field_count_ == 0) return;
  FieldVariableReads reads;
  SyncEditTexts(clip, depth, reads);
}

void SwfPlayer::SyncEditTexts(SwfClip* clip, int depth, FieldVariableReads& reads) {
  if (depth > limits_.max_sprite_nesting * 2) return;
  // A button's parts (of every state) are fields and sprites of the
  // timeline that holds the button, as its children are.
  const auto sync = [&](auto& self, SwfInstance& inst, int at) -> void {
    if (at > limits_.max_sprite_nesting * 2) return;
    if (inst.clip) SyncEditTexts(inst.clip.get(), at + 1, reads);
    for (auto& part : inst.button_parts) self(self, *part, at + 1);
    const auto* def = std::get_if<SwfEditText>(inst.character);
    if (def == nullptr || !inst.edit || def->variable.empty() || inst.parent == nullptr) return;
    const FieldVariableReads::Key key{inst.parent, def->variable};
    auto it = reads.read.find(key);
    if (it == reads.read.end()) {
      const size_t steps = PathSteps(def->variable);
      if (steps > reads.steps_left) return;
      reads.steps_left -= steps;
      it = reads.read.emplace(key, FieldTextOf(ReadVariable(inst.parent, def->variable))).first;
    }
    ShowFieldText(*inst.edit, it->second);
  };
  for (auto& [d, inst] : clip->display) sync(sync, *inst, depth);
}

SwfGlyphInfo SwfPlayer::EditTextGlyph(const SwfMovie& movie, const SwfEditText& def, const SwfTextStyle& style,
                                      uint32_t code) {
  SwfGlyphInfo info;
  const SwfFont* font = style.face.empty() ? movie.FindFont(style.font_id) : nullptr;
  if (font != nullptr && def.Has(kEditUseOutlines) && font->HasOutlines()) {
    // Embedded glyphs: a character the font lacks shows nothing.
    info.ascent = font->has_layout ? font->ascent : 1024 * 0.8;
    info.descent = font->has_layout ? font->descent : 1024 * 0.2;
    const int g = font->GlyphOf(code);
    if (g < 0) return info;
    info.found = true;
    info.path = &font->KeptGlyphPath(static_cast<size_t>(g));
    if (font->has_layout && static_cast<size_t>(g) < font->advances.size()) {
      info.advance = font->advances[static_cast<size_t>(g)];
    } else {
      info.advance = std::max(0.0, info.path->boundingRect().right()) + 1024 * 0.05;
    }
    return info;
  }
  if (!device_fonts_) device_fonts_ = std::make_unique<SwfDeviceFonts>();
  static const std::string kSans = "_sans";
  const std::string& face = !style.face.empty() ? style.face : font != nullptr ? font->name : kSans;
  const bool bold = style.bold || (font != nullptr && font->bold);
  const bool italic = style.italic || (font != nullptr && font->italic);
  SwfDeviceFonts::Face& f = device_fonts_->FindFace(face, bold, italic);
  const SwfDeviceFonts::Glyph& g = device_fonts_->GlyphOf(f, code);
  info.found = true;
  info.device = true;
  info.path = g.path.isEmpty() ? nullptr : &g.path;
  info.advance = g.advance;
  info.ascent = f.ascent;
  info.descent = f.descent;
  return info;
}

SwfPlayer::TextExtent SwfPlayer::MeasureDeviceText(const std::string& face, double size, bool bold, bool italic,
                                                   const std::string& text) {
  if (!device_fonts_) device_fonts_ = std::make_unique<SwfDeviceFonts>();
  SwfDeviceFonts::Face& f = device_fonts_->FindFace(face, bold, italic);
  const double scale = size / 1024.0;
  TextExtent e;
  for (size_t i = 0; i < text.size();) {
    const size_t n = CharLength(text, i);
    uint32_t code = static_cast<unsigned char>(text[i]);
    if (n == 2) code = (code << 8) | static_cast<unsigned char>(text[i + 1]);
    e.width += device_fonts_->GlyphOf(f, code).advance * scale;
    i += n;
  }
  e.ascent = f.ascent * scale;
  e.descent = f.descent * scale;
  return e;
}

size_t SwfPlayer::FieldLayoutKeyHash::operator()(const FieldLayoutKey& k) const {
  const std::hash<const void*> h;
  return h(k.def) ^ std::rotl(h(k.movie), 21) ^ std::rotl(h(k.text), 42);
}

namespace {

// Characters a script step stands for when a script's read breaks a field's
// lines, and the steps of a glyph of the system's fonts made on the way
// (about 2.5 us a step: the steps a frame's scripts may take span about
// their time; a megabyte of short lines measured 0.4 s).
constexpr size_t kCharsPerScriptStep = 8;
constexpr size_t kScriptStepsPerDeviceGlyph = 120;
// Characters broken between two charges to a script's budget.
constexpr size_t kScriptLineChunk = 4096;

SwfGlyphSource GlyphSourceOf(SwfPlayer* player, const SwfMovie* movie, const SwfEditText* def,
                             SwfGlyphInfo (SwfPlayer::*glyph)(const SwfMovie&, const SwfEditText&, const SwfTextStyle&,
                                                              uint32_t)) {
  return [player, movie, def, glyph](const SwfTextStyle& st, uint32_t code) {
    return (player->*glyph)(*movie, *def, st, code);
  };
}

SwfKerningSource KerningOf(const SwfMovie* movie, const SwfEditText* def) {
  return [movie, def](const SwfTextStyle& st, uint32_t left, uint32_t right) -> double {
    // Only the movie's own glyphs are kerned by its font.
    if (!st.face.empty() || !def->Has(kEditUseOutlines)) return 0;
    const SwfFont* font = movie->FindFont(st.font_id);
    const int k = font != nullptr ? font->Kerning(left, right) : 0;
    return k != 0 && font->HasOutlines() ? k : 0;
  };
}

}  // namespace

std::shared_ptr<const SwfFieldLayout> SwfPlayer::FieldLayoutOf(const SwfEditState& state, const SwfEditText& def) {
  const FieldLayoutKey key{&def, state.movie, state.text.storage()};
  std::weak_ptr<const SwfFieldLayout>& slot = field_layouts_[key];
  if (std::shared_ptr<const SwfFieldLayout> kept = slot.lock()) return kept;
  auto laid = std::make_shared<SwfFieldLayout>();
  laid->text = state.text;
  const SwfTextStyle base = BaseStyle(def);
  laid->styled = def.Has(kEditHtml) ? StyleHtmlText(state.text.str(), base) : StylePlainText(state.text.str(), base);
  laid->layout = LayOutText(laid->styled, def, TextWidth(def), def.Has(kEditWordWrap), def.Has(kEditMultiline),
                            def.Has(kEditPassword), GlyphSourceOf(this, state.movie, &def, &SwfPlayer::EditTextGlyph),
                            KerningOf(state.movie, &def));
  laid->maxscroll = MaxScrollOf(laid->layout, TextHeight(def));
  laid->bytes = laid->Measure();
  slot = laid;
  // Entries of layouts no field keeps any more go now and then.
  if (field_layouts_.size() > 2 * field_layouts_kept_ + 64) {
    std::erase_if(field_layouts_, [](const auto& entry) { return entry.second.expired(); });
    field_layouts_kept_ = field_layouts_.size();
  }
  return laid;
}

SwfFieldLines& SwfPlayer::FieldLinesOf(SwfEditState& state, const SwfEditText& def) {
  if (state.lines && state.lines->text().SameAs(state.text)) return *state.lines;
  const FieldLayoutKey key{&def, state.movie, state.text.storage()};
  std::weak_ptr<SwfFieldLines>& slot = field_lines_[key];
  state.lines = slot.lock();
  if (!state.lines) {
    state.lines = std::make_shared<SwfFieldLines>(state.text, def, TextWidth(def),
                                                  GlyphSourceOf(this, state.movie, &def, &SwfPlayer::EditTextGlyph),
                                                  KerningOf(state.movie, &def));
    slot = state.lines;
  }
  if (field_lines_.size() > 2 * field_lines_kept_ + 64) {
    std::erase_if(field_lines_, [](const auto& entry) { return entry.second.expired(); });
    field_lines_kept_ = field_lines_.size();
  }
  return *state.lines;
}

void SwfPlayer::LayOutEditText(SwfEditState& state, const SwfEditText& def) {
  if (state.laid && state.laid->text.SameAs(state.text)) return;
  state.laid = FieldLayoutOf(state, def);
  state.maxscroll = state.laid->maxscroll;
  state.scroll = std::clamp(state.scroll, 1, state.maxscroll);
  state.bottom_scroll =
      state.scroll - 1 + LinesFitting(state.layout(), static_cast<size_t>(state.scroll - 1), TextHeight(def));
}

bool SwfPlayer::LinesForScript(SwfFieldLines& lines, const std::function<bool()>& enough) {
  const auto glyphs_made = [this] { return device_fonts_ ? device_fonts_->glyphs_made() : size_t{0}; };
  size_t glyphs_seen = glyphs_made();
  // Charges `chars` characters broken, with the glyphs made since the last
  // charge: false once the budget stops the scripts.
  const auto charge = [&](size_t chars) {
    const size_t now = glyphs_made();
    const size_t steps = 1 + chars / kCharsPerScriptStep + (now - glyphs_seen) * kScriptStepsPerDeviceGlyph;
    glyphs_seen = now;
    if (budget_.Charge(steps)) return true;
    if (machine_) machine_->Stop("a field's lines took longer than a frame allows");
    budget_.Spend();
    return false;
  };
  while (!lines.done() && !enough()) {
    if (budget_.spent()) return false;
    // A long line is charged as it goes, and given up with the budget.
    size_t charged = 0;
    const size_t measured = lines.Extend(SIZE_MAX, kScriptLineChunk, [&] {
      charged += SwfLineBreaker::kGoOnChars;
      return charge(SwfLineBreaker::kGoOnChars);
    });
    if (budget_.spent() || !charge(measured - std::min(measured, charged))) return false;
  }
  return true;
}

int SwfPlayer::ScrollWithin(SwfFieldLines& lines, const SwfEditText& def, int line) {
  if (line <= 1) return 1;
  const double height = TextHeight(def);
  LinesForScript(lines, [&] { return lines.FillsFrom(line, height); });
  if (lines.FillsFrom(line, height)) return line;
  return std::min(line, MaxScrollOf(lines.lines(), height));
}

namespace {

// The pixels `r` (field twips, through `t`) covers on a picture `w` x `h`.
double DevicePixels(const QTransform& t, const QRectF& r, double w, double h) {
  const QRectF d = t.mapRect(r) & QRectF(0, 0, w, h);
  if (d.isEmpty()) return 0;
  // A turned or skewed box covers its area, not its bounding box.
  const double det = std::abs(t.m11() * t.m22() - t.m12() * t.m21());
  return std::min(d.width() * d.height(), r.width() * r.height() * det);
}

}  // namespace

void SwfPlayer::ShownLines(SwfFieldLines& lines, const SwfEditState& state, const SwfEditText& def, double left,
                           double right, FrameMeter& meter, const std::function<bool(const SwfLaidLine&)>& draw) {
  const double height = TextHeight(def);
  // The first line shown: where scripts or keys scrolled to, within the
  // lines the text has now (read here, never set: what scripts read does
  // not depend on drawing).
  int line = std::max(1, state.scroll);
  if (line > 1) {
    while (!lines.FillsFrom(line, height) && !lines.done()) {
      const size_t made = device_fonts_ ? device_fonts_->glyphs_made() : 0;
      const size_t measured = lines.Extend(SIZE_MAX, 1024, [&] {
        return meter.Step(static_cast<double>(SwfLineBreaker::kGoOnChars) * work::kBreakChar);
      });
      if (meter.Spent()) return;
      const size_t glyphs = (device_fonts_ ? device_fonts_->glyphs_made() : 0) - made;
      // Kept lines cost nothing to find again: the charge below is the
      // same either way, and the clock is told of the work done now.
      if (!meter.Step(static_cast<double>(measured) * work::kBreakChar +
                      static_cast<double>(glyphs) * work::kDeviceGlyph)) {
        return;
      }
    }
    if (!lines.FillsFrom(line, height)) line = std::min(line, MaxScrollOf(lines.lines(), height));
  }
  const auto first = static_cast<size_t>(line - 1);
  if (!meter.Charge(static_cast<double>(lines.CharsBefore(first)) * work::kBreakChar)) return;
  if (!device_fonts_) device_fonts_ = std::make_unique<SwfDeviceFonts>();
  device_fonts_->StartFrame(render_count_);
  // Each glyph of the system's fonts the frame had not paid for yet is
  // charged as it is found (drawing it then does not pay again), so the
  // frame stops within a glyph of its budget; past it no glyph is made.
  const SwfGlyphSource glyphs = GlyphSourceOf(this, state.movie, &def, &SwfPlayer::EditTextGlyph);
  const SwfGlyphSource priced = [&](const SwfTextStyle& st, uint32_t code) {
    if (meter.Spent()) return SwfGlyphInfo{};
    const SwfGlyphInfo info = glyphs(st, code);
    if (info.device && info.path != nullptr && device_fonts_->MarkCharged(info.path)) meter.Charge(work::kDeviceGlyph);
    return info;
  };
  // And each character laid, with the line's bytes; then the line is drawn.
  const auto paid = [&](const SwfLaidLine& laid, size_t measured) {
    // A line cut short by a glyph the frame could not pay for is not shown.
    if (meter.Spent()) return false;
    return meter.Charge(static_cast<double>(measured) * work::kLayoutChar) &&
           meter.Hold(sizeof(SwfLaidLine) + laid.glyphs.capacity() * sizeof(SwfLaidGlyph)) && draw(laid);
  };
  // A line that cannot wrap is laid as far as its glyphs can reach into
  // the box: glyphs of the largest size reach an EM past their place.
  constexpr double kLargestReach = 1000 * 20 * kGlyphReach;
  // A line that can never be paid for is given up as soon as that shows.
  size_t in_line = 0;
  lines.LayShown(
      lines.StartOf(first), height, right - left + kLargestReach,
      [&](const SwfLaidLine& laid, size_t measured) {
        in_line = 0;
        return paid(laid, measured);
      },
      priced,
      [&] {
        in_line += SwfLineBreaker::kGoOnChars;
        return static_cast<double>(in_line) * work::kLayoutChar <= meter.budget() - meter.used();
      });
}

void SwfPlayer::DrawEditText(QPainter& p, const SwfInstance& inst, const SwfEditText& def, const SwfMatrix& m,
                             const SwfCxform& cx) {
  if (!inst.edit) return;
  FrameMeter& meter = *frame_meter_;
  if (meter.Spent()) return;
  SwfEditState& state = *inst.edit;
  if (state.laid && state.laid->text.SameAs(state.text)) KeepCaretInView(state, def);
  const QTransform t = ToQt(m);
  const double det = t.m11() * t.m22() - t.m12() * t.m21();
  if (!std::isfinite(det) || std::abs(det) < 1e-9 || std::abs(t.dx()) > 1e7 || std::abs(t.dy()) > 1e7) return;
  const QRectF box(def.bounds.xmin, def.bounds.ymin, def.bounds.Width(), def.bounds.Height());
  const double device_w = p.device()->width(), device_h = p.device()->height();
  // Twips of the field to pixels, for what its bands and lines cover.
  const double px_per_twip = std::sqrt(std::abs(det));
  if (!meter.Charge(work::kField)) return;
  p.save();
  p.setTransform(t);
  if (def.Has(kEditBorder)) {
    // A bordered field has a white ground and a one-pixel black frame.
    const SwfRgba ground = Apply(cx, SwfRgba{255, 255, 255, 255});
    const SwfRgba frame = Apply(cx, SwfRgba{0, 0, 0, 255});
    const double ground_px = DevicePixels(t, box, device_w, device_h);
    // The frame's lines on the picture: no longer than the sides of the
    // part of the box that shows.
    const QRectF shown = t.mapRect(box) & QRectF(0, 0, device_w, device_h);
    const double frame_px = shown.isEmpty() ? 0 : 2 * (shown.width() + shown.height());
    const double fill = ground.a == 255 ? ground_px * work::kGroundPixel
                        : ground_px > 0 ? work::kBlendedGround + ground_px * work::kBlendedGroundPixel
                                        : 0;
    if (!meter.Charge(fill + frame_px * work::kBlendedGroundPixel)) {
      p.restore();
      return;
    }
    p.fillRect(box, QColor(ground.r, ground.g, ground.b, ground.a));
    QPen pen(QColor(frame.r, frame.g, frame.b, frame.a));
    pen.setCosmetic(true);
    pen.setWidthF(1.0);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    if (t.m12() == 0 && t.m21() == 0) {
      // Unturned: the frame on whole pixels, as crisp as players draw it.
      const QRectF r = t.mapRect(box);
      p.resetTransform();
      p.drawRect(QRectF(std::floor(r.left()) + 0.5, std::floor(r.top()) + 0.5,
                        std::max(0.0, std::floor(r.right()) - std::floor(r.left()) - 1),
                        std::max(0.0, std::floor(r.bottom()) - std::floor(r.top()) - 1)));
      p.setTransform(t);
    } else {
      p.drawRect(box);
    }
  }
  // The raster engine keeps the whole pixels of an unturned box clip, its
  // sides rounded to the nearest.
  std::optional<QRect> glyph_clip;
  if (!p.hasClipping() && t.type() <= QTransform::TxScale) {
    // A field placed far larger than the picture reaches past any pixel:
    // its sides are held within reach before they become whole pixels.
    const QRectF r = t.mapRect(box);
    const auto side = [](double v) { return qRound(std::isfinite(v) ? std::clamp(v, -kFarPixels, kFarPixels) : 0.0); };
    glyph_clip = QRect(QPoint(side(r.left()), side(r.top())), QPoint(side(r.right()) - 1, side(r.bottom()) - 1));
  }
  p.setClipRect(box, Qt::IntersectClip);
  glyph_clip_ = glyph_clip ? &*glyph_clip : nullptr;
  const double left = def.bounds.xmin + kGutter + def.left_margin - state.hscroll;
  const double height = TextHeight(def);
  const SwfStyledText& styled = FieldLinesOf(state, def).styled();
  double top0 = 0;
  bool first_line = true;
  double caret_x = left, caret_top = def.bounds.ymin + kGutter, caret_h = def.font_height;
  bool caret_found = false;
  // The focused field's selection shows inverted: light text on a dark band.
  const size_t selection_begin = state.focused ? state.SelectionBegin() : 0;
  const size_t selection_end = state.focused ? state.SelectionEnd() : 0;
  const SwfRgba band = Apply(cx, SwfRgba{0, 0, 0, 255});
  const SwfRgba inverse = Apply(cx, SwfRgba{255, 255, 255, 255});
  // Glyphs further than an EM outside the box leave no ink in it.
  const double shown_left = box.left() - kGlyphReach * std::max(1.0, static_cast<double>(def.font_height));
  const auto draw_line = [&](const SwfLaidLine& line) {
    if (first_line) top0 = line.top;
    first_line = false;
    const double top = def.bounds.ymin + kGutter + (line.top - top0);
    if (line.top - top0 > height) return false;
    const double baseline = top + line.ascent;
    for (const SwfLaidGlyph& g : line.glyphs) {
      const SwfTextStyle& st = styled.styles[g.style];
      const double reach = kGlyphReach * std::max(1.0, st.size);
      if (left + g.x - reach > box.right()) break;
      if (!meter.Step(work::kFieldGlyph)) break;
      if (state.focused && !caret_found && styled.offsets[g.char_index] >= state.caret) {
        caret_x = left + g.x;
        caret_top = top;
        caret_h = line.ascent + line.descent;
        caret_found = true;
      }
      if (left + g.x + g.advance + reach < shown_left) continue;
      const size_t offset = styled.offsets[g.char_index];
      const bool selected = offset >= selection_begin && offset < selection_end;
      if (selected) {
        const QRectF selected_band(left + g.x, top, g.advance, line.ascent + line.descent);
        if (!meter.Charge(DevicePixels(t, selected_band, device_w, device_h) * work::kBlendedGroundPixel)) break;
        p.setTransform(t);
        p.fillRect(selected_band, QColor(band.r, band.g, band.b, band.a));
      }
      const SwfRgba c = selected ? inverse : Apply(cx, st.color);
      if (c.a == 0) continue;
      const double s = st.size / 1024.0;
      if (g.path != nullptr) {
        FillGlyph(p, *g.path, QTransform(s, 0, 0, s, left + g.x, baseline) * t, QColor(c.r, c.g, c.b, c.a),
                  g.device);
      }
      if (st.underline) {
        const QRectF underline(left + g.x, baseline + st.size / 16, g.advance, std::max(20.0, st.size / 20));
        // A line at least a pixel across, however thin.
        const double underline_px = std::min(
            std::max(DevicePixels(t, underline, device_w, device_h), g.advance * px_per_twip), device_w + device_h);
        if (!meter.Charge(underline_px * work::kBlendedGroundPixel)) break;
        p.setTransform(t);
        p.fillRect(underline, QColor(c.r, c.g, c.b, c.a));
      }
    }
    if (state.focused && !caret_found) {
      // The caret after the line's last character.
      const bool at_end = line.end_char >= styled.chars.size() || styled.offsets[line.end_char] > state.caret;
      if (at_end) {
        caret_x = left + (line.glyphs.empty() ? 0 : line.glyphs.back().x + line.glyphs.back().advance);
        caret_top = top;
        caret_h = line.ascent + line.descent;
        caret_found = true;
      }
    }
    return !meter.Spent();
  };
  // The text is laid out from the first line shown while the box has room,
  // each line drawn once the frame has paid for it, so a field shows as
  // much of its text as the box holds and the frame affords, however long
  // the text.
  ShownLines(FieldLinesOf(state, def), state, def, left, box.right(), meter, draw_line);
  // A field under a mask draws into a layer: the caret and the input
  // method's box stand where the layer lies on the picture.
  const QTransform to_picture = t * QTransform::fromTranslate(layer_origin_.x(), layer_origin_.y());
  if (state.focused) {
    // Drawn in pixels of the view; kept in stage twips, as focusing keeps it.
    SwfMatrix stage = m;
    stage.a /= view_sx_;
    stage.c /= view_sx_;
    stage.tx = (m.tx + layer_origin_.x() - view_ox_) / view_sx_;
    stage.b /= view_sy_;
    stage.d /= view_sy_;
    stage.ty = (m.ty + layer_origin_.y() - view_oy_) / view_sy_;
    focused_text_matrix_ = stage;
    focused_caret_ = QLineF(QPointF(caret_x, caret_top), QPointF(caret_x, caret_top + caret_h));
  }
  if (state.focused && Editable(def) && selection_begin == selection_end &&
      meter.Charge(std::min(caret_h * px_per_twip, device_w + device_h) * work::kBlendedGroundPixel)) {
    p.setTransform(t);
    const SwfRgba c = Apply(cx, def.color);
    QPen pen(QColor(c.r, c.g, c.b));
    pen.setCosmetic(true);
    pen.setWidthF(1.0);
    p.setPen(pen);
    const QLineF line(QPointF(caret_x, caret_top), QPointF(caret_x, caret_top + caret_h));
    if (draw_caret_) p.drawLine(line);
    caret_mark_ = {true, to_picture, box, line, pen.color(), p.testRenderHint(QPainter::Antialiasing)};
    caret_mark_render_ = render_count_;
  }
  glyph_clip_ = nullptr;
  p.restore();
}

SwfInstance* SwfPlayer::EditTextAt(SwfClip* clip, const SwfMatrix& parent, const QPointF& stage, int depth) {
  if (depth > limits_.max_sprite_nesting * 2) return nullptr;
  for (auto it = clip->display.rbegin(); it != clip->display.rend(); ++it) {
    SwfInstance* inst = it->second.get();
    if (!inst->visible || inst->clip_depth != 0) continue;
    const SwfMatrix m = Concat(parent, inst->matrix);
    if (const auto* def = std::get_if<SwfEditText>(inst->character)) {
      if (!def->Has(kEditNoSelect) && InstanceContains(*inst, parent, stage, 0)) return inst;
    } else if (inst->clip) {
      if (SwfInstance* hit = EditTextAt(inst->clip.get(), m, stage, depth + 1)) return hit;
    }
  }
  return nullptr;
}

SwfInstance* SwfPlayer::EditTextOnStage(const QPointF& stage) {
  // The top level is over the others.
  std::vector<SwfClip*> levels = Levels();
  for (auto it = levels.rbegin(); it != levels.rend(); ++it) {
    const SwfInstance* place = PlaceOf(static_cast<const SwfClip*>(*it));
    if (place != nullptr && !place->visible) continue;
    if (SwfInstance* hit = EditTextAt(*it, place != nullptr ? place->matrix : SwfMatrix{}, stage, 0)) return hit;
  }
  return nullptr;
}

bool SwfPlayer::FocusEditTextAt(const QPointF& stage, bool shift) {
  SwfInstance* hit = EditTextOnStage(stage);
  if (shift && hit != nullptr && hit == focused_text_) {
    // Shift+click moves the caret and keeps the selection's other end.
    hit->edit->caret = CaretAtPoint(*hit, stage);
    return true;
  }
  if (focused_text_ != nullptr && focused_text_->edit) focused_text_->edit->focused = false;
  focused_text_ = nullptr;
  if (hit == nullptr) return false;
  const auto& def = std::get<SwfEditText>(*hit->character);
  if (!Editable(def)) return false;  // selecting text of a read-only field is not offered
  focused_text_ = hit;
  focused_caret_ = QLineF();
  SwfEditState& state = *hit->edit;
  state.focused = true;
  SwfMatrix m = hit->matrix;
  for (SwfClip* c = hit->parent; c != nullptr && c->owner != nullptr; c = c->parent) m = Concat(c->owner->matrix, m);
  focused_text_matrix_ = m;
  state.caret = CaretAtPoint(*hit, stage);
  state.anchor = state.caret;
  return true;
}

size_t SwfPlayer::CaretAtPoint(SwfInstance& field, const QPointF& stage, bool nearest) {
  const auto& def = std::get<SwfEditText>(*field.character);
  SwfEditState& state = *field.edit;
  LayOutEditText(state, def);
  SwfMatrix m = field.matrix;
  for (SwfClip* c = field.parent; c != nullptr && c->owner != nullptr; c = c->parent) m = Concat(c->owner->matrix, m);
  const double det = m.a * m.d - m.b * m.c;
  if (std::abs(det) < 1e-12) return state.styled().plain.size();
  // The caret goes before the character nearest the point.
  const double x = stage.x() - m.tx, y = stage.y() - m.ty;
  const QPointF local((m.d * x - m.c * y) / det, (-m.b * x + m.a * y) / det);
  const auto& lines = state.layout().lines;
  const size_t first = static_cast<size_t>(std::max(0, state.scroll - 1));
  const double top0 = first < lines.size() ? lines[first].top : 0;
  const double left = def.bounds.xmin + kGutter + def.left_margin - state.hscroll;
  for (size_t li = first; li < lines.size(); ++li) {
    const SwfLaidLine& line = lines[li];
    const double bottom = def.bounds.ymin + kGutter + (line.top - top0) + line.ascent + line.descent;
    if (local.y() > bottom && li + 1 < lines.size()) continue;
    for (const SwfLaidGlyph& g : line.glyphs) {
      if (local.x() < left + g.x + (nearest ? g.advance / 2 : g.advance)) return state.styled().offsets[g.char_index];
    }
    // A line ended by a paragraph break puts the caret before the break.
    if (line.end_char > line.first_char && line.end_char <= state.styled().chars.size() &&
        state.styled().chars[line.end_char - 1].code == '\n') {
      return state.styled().offsets[line.end_char - 1];
    }
    return line.end_char < state.styled().offsets.size() ? state.styled().offsets[line.end_char]
                                                         : state.styled().plain.size();
  }
  return state.styled().plain.size();
}

void SwfPlayer::ChangeEditText(SwfInstance& inst, const std::string& plain, size_t caret) {
  const auto& def = std::get<SwfEditText>(*inst.character);
  SwfEditState& state = *inst.edit;
  if (def.Has(kEditHtml)) {
    // The edit is where the old and new text differ: what was typed takes
    // the formatting of the text it was typed into.
    const std::string& old = state.styled().plain;
    std::vector<bool> old_starts(old.size() + 1, false), new_starts(plain.size() + 1, false);
    for (size_t i = 0; i < old.size(); i += CharLength(old, i)) old_starts[i] = true;
    for (size_t i = 0; i < plain.size(); i += CharLength(plain, i)) new_starts[i] = true;
    old_starts[old.size()] = new_starts[plain.size()] = true;
    size_t prefix = 0;
    while (prefix < old.size() && prefix < plain.size() && old[prefix] == plain[prefix]) ++prefix;
    while (prefix > 0 && !old_starts[prefix]) --prefix;
    size_t suffix = 0;
    while (suffix < old.size() - prefix && suffix < plain.size() - prefix &&
           old[old.size() - 1 - suffix] == plain[plain.size() - 1 - suffix]) {
      ++suffix;
    }
    while (suffix > 0 && (!old_starts[old.size() - suffix] || !new_starts[plain.size() - suffix])) --suffix;
    state.text = StyledToHtml(ReplaceStyledText(state.styled(), prefix, old.size() - suffix,
                                                plain.substr(prefix, plain.size() - suffix - prefix)));
  } else {
    state.text = plain;
  }
  LayOutEditText(state, def);
  state.caret = std::min(caret, state.styled().plain.size());
  state.anchor = state.caret;
  // Keep the caret's line in view.
  size_t caret_line = 0;
  for (size_t i = 0; i < state.layout().lines.size(); ++i) {
    const SwfLaidLine& l = state.layout().lines[i];
    if (l.first_char < state.styled().offsets.size() && state.styled().offsets[l.first_char] <= state.caret)
      caret_line = i;
  }
  const int line = static_cast<int>(caret_line) + 1;
  if (line < state.scroll) state.scroll = line;
  while (state.scroll < state.maxscroll &&
         line >
             state.scroll - 1 + LinesFitting(state.layout(), static_cast<size_t>(state.scroll - 1), TextHeight(def))) {
    ++state.scroll;
  }
  if (!def.variable.empty() && inst.parent != nullptr) {
    WriteVariable(inst.parent, def.variable, SwfValue::String(state.text));
  }
}

bool SwfPlayer::EditTextInput(const std::string& cp932) {
  if (focused_text_ == nullptr || !focused_text_->edit) return false;
  InsertIntoField(cp932, false);
  return true;
}

bool SwfPlayer::EditTextPaste(const std::string& cp932) {
  if (focused_text_ == nullptr || !focused_text_->edit) return false;
  const auto& def = std::get<SwfEditText>(*focused_text_->character);
  // Line breaks of any system become the field's own; a single-line field
  // takes the first line.
  std::string text;
  for (size_t i = 0; i < cp932.size();) {
    const size_t n = CharLength(cp932, i);
    if (n == 1 && (cp932[i] == '\r' || cp932[i] == '\n')) {
      if (!def.Has(kEditMultiline)) break;
      if (cp932[i] == '\r' && i + 1 < cp932.size() && cp932[i + 1] == '\n') ++i;
      text += '\r';
      ++i;
      continue;
    }
    text.append(cp932, i, n);
    i += n;
  }
  InsertIntoField(text, true);
  return true;
}

void SwfPlayer::InsertIntoField(const std::string& text, bool breaks) {
  SwfInstance& inst = *focused_text_;
  const auto& def = std::get<SwfEditText>(*inst.character);
  if (!Editable(def)) return;
  SwfEditState& state = *inst.edit;
  LayOutEditText(state, def);
  std::string typed;
  for (size_t i = 0; i < text.size();) {
    const size_t n = CharLength(text, i);
    const unsigned char c = static_cast<unsigned char>(text[i]);
    i += n;
    // Control characters are keys, not text.
    if (n == 1 && (c < 0x20 || c == 0x7F) && !(breaks && c == '\r')) continue;
    typed.append(text, i - n, n);
  }
  if (typed.empty()) return;
  // What is typed takes the selection's place.
  std::string plain = state.styled().plain;
  const size_t begin = std::min(state.SelectionBegin(), plain.size());
  const size_t end = std::min(state.SelectionEnd(), plain.size());
  plain.erase(begin, end - begin);
  size_t caret = begin;
  size_t count = 0;
  for (size_t i = 0; i < plain.size(); i += CharLength(plain, i)) ++count;
  for (size_t i = 0; i < typed.size();) {
    const size_t n = CharLength(typed, i);
    if (def.Has(kEditHasMaxLength) && count >= def.max_length) break;
    plain.insert(caret, typed, i, n);
    caret += n;
    i += n;
    ++count;
  }
  if (plain != state.styled().plain) ChangeEditText(inst, plain, caret);
}

bool SwfPlayer::EditTextKey(int code, bool shift) {
  if (focused_text_ == nullptr || !focused_text_->edit) return false;
  SwfInstance& inst = *focused_text_;
  const auto& def = std::get<SwfEditText>(*inst.character);
  SwfEditState& state = *inst.edit;
  LayOutEditText(state, def);
  std::string plain = state.styled().plain;
  const size_t caret = std::min(state.caret, plain.size());
  const size_t begin = std::min(state.SelectionBegin(), plain.size());
  const size_t end = std::min(state.SelectionEnd(), plain.size());
  const bool selection = begin != end;
  // The byte offset of the character before the caret.
  auto previous = [&](size_t at) {
    size_t prev = 0;
    for (size_t i = 0; i < at; i += CharLength(plain, i)) prev = i;
    return prev;
  };
  // The caret keys move the caret; with Shift the selection's other end
  // stays where it is.
  auto move_to = [&](size_t at) {
    state.caret = at;
    if (!shift) state.anchor = at;
  };
  switch (code) {
    case 1:  // left: a selection collapses to its start
      move_to(selection && !shift ? begin : caret > 0 ? previous(caret) : caret);
      return true;
    case 2:  // right
      move_to(selection && !shift ? end : caret < plain.size() ? caret + CharLength(plain, caret) : caret);
      return true;
    case 3:  // home
      move_to(0);
      return true;
    case 4:  // end
      move_to(plain.size());
      return true;
    case 6:  // delete
    case 8:  // backspace
      if (!Editable(def)) return true;
      if (selection) {
        plain.erase(begin, end - begin);
        ChangeEditText(inst, plain, begin);
      } else if (code == 6 && caret < plain.size()) {
        plain.erase(caret, CharLength(plain, caret));
        ChangeEditText(inst, plain, caret);
      } else if (code == 8 && caret > 0) {
        const size_t prev = previous(caret);
        plain.erase(prev, caret - prev);
        ChangeEditText(inst, plain, prev);
      }
      return true;
    case 13:  // enter: a new paragraph in a multiline field
      if (def.Has(kEditMultiline)) InsertIntoField("\r", true);
      return true;
    case 14:  // up
      SetTextScroll(inst, state.scroll - 1);
      return true;
    case 15:  // down
      SetTextScroll(inst, state.scroll + 1);
      return true;
    default: return false;
  }
}

bool SwfPlayer::SelectWordAt(double x, double y) {
  if (!root_) return false;
  const QPointF stage = PixelToStage(x, y);
  SwfInstance* hit = EditTextOnStage(stage);
  if (hit == nullptr) return false;
  if (hit != focused_text_ && !FocusEditTextAt(stage, false)) return false;
  selecting_text_ = false;
  SwfEditState& state = *hit->edit;
  LayOutEditText(state, std::get<SwfEditText>(*hit->character));
  const std::string& plain = state.styled().plain;
  // Starts of the characters, and the one under the point.
  std::vector<size_t> starts;
  for (size_t i = 0; i < plain.size(); i += CharLength(plain, i)) starts.push_back(i);
  if (starts.empty()) return true;
  const size_t at = CaretAtPoint(*hit, stage, false);
  size_t index = static_cast<size_t>(std::lower_bound(starts.begin(), starts.end(), at) - starts.begin());
  if (index >= starts.size()) index = starts.size() - 1;
  // A word is a run of letters, digits, underscores and Japanese
  // characters; anything else is selected alone.
  auto in_word = [&](size_t k) {
    const size_t n = CharLength(plain, starts[k]);
    const unsigned char c = static_cast<unsigned char>(plain[starts[k]]);
    return n == 2 || std::isalnum(c) || c == '_' || (c >= 0xA1 && c <= 0xDF);
  };
  size_t first = index, last = index;
  if (in_word(index)) {
    while (first > 0 && in_word(first - 1)) --first;
    while (last + 1 < starts.size() && in_word(last + 1)) ++last;
  }
  state.anchor = starts[first];
  state.caret = last + 1 < starts.size() ? starts[last + 1] : plain.size();
  return true;
}

bool SwfPlayer::EditTextSelectAll() {
  if (focused_text_ == nullptr || !focused_text_->edit) return false;
  SwfEditState& state = *focused_text_->edit;
  LayOutEditText(state, std::get<SwfEditText>(*focused_text_->character));
  state.anchor = 0;
  state.caret = state.styled().plain.size();
  return true;
}

std::string SwfPlayer::EditTextSelectedText() {
  if (focused_text_ == nullptr || !focused_text_->edit) return {};
  const auto& def = std::get<SwfEditText>(*focused_text_->character);
  if (def.Has(kEditPassword)) return {};
  SwfEditState& state = *focused_text_->edit;
  LayOutEditText(state, def);
  const std::string& plain = state.styled().plain;
  const size_t begin = std::min(state.SelectionBegin(), plain.size());
  const size_t end = std::min(state.SelectionEnd(), plain.size());
  return plain.substr(begin, end - begin);
}

std::string SwfPlayer::EditTextCut() {
  std::string text = EditTextSelectedText();
  if (!text.empty() && Editable(std::get<SwfEditText>(*focused_text_->character))) EditTextKey(8);
  return text;
}

QRectF SwfPlayer::FocusedCaretRect() const {
  if (focused_text_ == nullptr) return {};
  const auto& def = std::get<SwfEditText>(*focused_text_->character);
  const SwfMatrix& m = focused_text_matrix_;
  const QTransform view(view_sx_, 0, 0, view_sy_, view_ox_, view_oy_);
  const QRectF box(def.bounds.xmin, def.bounds.ymin, def.bounds.Width(), def.bounds.Height());
  // The caret as last drawn; before that, the start of the field's first
  // line.
  const QLineF caret =
      !focused_caret_.isNull()
          ? focused_caret_
          : QLineF(box.topLeft(), box.topLeft() + QPointF(0, std::min<double>(def.font_height, box.height())));
  const QRectF r = (ToQt(m) * view).mapRect(QRectF(caret.p1(), caret.p2()).normalized());
  // A line one pixel across.
  return QRectF(r.left(), r.top(), std::max(r.width(), 1.0), r.height());
}

SwfPlayer::CaretMark SwfPlayer::LastCaret() const {
  if (focused_text_ == nullptr || caret_mark_render_ != render_count_) return {};
  return caret_mark_;
}

QRect SwfPlayer::CaretMark::Reach() const {
  if (!placed) return {};
  // The line is one pixel wide, smoothed over the pixels beside it.
  const QLineF mapped = to_device.map(line);
  const QRectF r = QRectF(mapped.p1(), mapped.p2()).normalized();
  const auto side = [](double v) {
    return static_cast<int>(std::isfinite(v) ? std::clamp(v, -kFarPixels, kFarPixels) : 0.0);
  };
  return QRect(QPoint(side(std::floor(r.left())), side(std::floor(r.top()))),
               QPoint(side(std::ceil(r.right())), side(std::ceil(r.bottom()))))
      .adjusted(-2, -2, 2, 2);
}

void SwfPlayer::CaretMark::Draw(QPainter& p) const {
  if (!placed) return;
  p.save();
  p.setRenderHint(QPainter::Antialiasing, antialiased);
  p.setTransform(to_device);
  p.setClipRect(box, Qt::IntersectClip);
  QPen pen(color);
  pen.setCosmetic(true);
  pen.setWidthF(1.0);
  p.setPen(pen);
  p.drawLine(line);
  p.restore();
}

SwfInstance* SwfPlayer::FindEditText(SwfClip* clip, const std::string& variable) {
  if (clip == nullptr) return nullptr;
  std::vector<std::pair<SwfClip*, int>> todo{{clip, 0}};
  while (!todo.empty()) {
    auto [c, depth] = todo.back();
    todo.pop_back();
    for (auto& [d, inst] : c->display) {
      if (const auto* def = std::get_if<SwfEditText>(inst->character)) {
        if (def->variable == variable && inst->edit) return inst.get();
      }
      if (inst->clip && depth < limits_.max_sprite_nesting * 2) todo.push_back({inst->clip.get(), depth + 1});
    }
  }
  return nullptr;
}

const SwfTextLayout& SwfPlayer::EditTextLayout(SwfInstance& field) {
  static const SwfTextLayout kNone;
  const auto* def = std::get_if<SwfEditText>(field.character);
  if (def == nullptr || !field.edit) return kNone;
  LayOutEditText(*field.edit, *def);
  return field.edit->layout();
}

// What scripts read of a field's scrolling is found from its variable's
// text and its box as they are when the script runs, never from what a
// drawing did: a movie reads the same whether or not, and at whatever size,
// its frames were drawn.
int SwfPlayer::TextScroll(SwfInstance& field) {
  const auto* def = std::get_if<SwfEditText>(field.character);
  if (def == nullptr || !field.edit) return 1;
  SyncField(field);
  SwfEditState& state = *field.edit;
  // A line set before the text grew shorter is kept within it.
  state.scroll = ScrollWithin(FieldLinesOf(state, *def), *def, state.scroll);
  return state.scroll;
}

int SwfPlayer::TextMaxScroll(SwfInstance& field) {
  const auto* def = std::get_if<SwfEditText>(field.character);
  if (def == nullptr || !field.edit) return 1;
  SyncField(field);
  SwfEditState& state = *field.edit;
  SwfFieldLines& lines = FieldLinesOf(state, *def);
  // The line count: all of the text is broken, once for each text.
  LinesForScript(lines, [] { return false; });
  state.maxscroll = MaxScrollOf(lines.lines(), TextHeight(*def));
  return state.maxscroll;
}

void SwfPlayer::SetTextScroll(SwfInstance& field, int line) {
  const auto* def = std::get_if<SwfEditText>(field.character);
  if (def == nullptr || !field.edit) return;
  SyncField(field);
  SwfEditState& state = *field.edit;
  SwfFieldLines& lines = FieldLinesOf(state, *def);
  state.scroll = ScrollWithin(lines, *def, line);
  state.bottom_scroll =
      state.scroll - 1 + LinesFitting(lines.lines(), static_cast<size_t>(state.scroll - 1), TextHeight(*def));
}

// ----- focus and selection for scripts --------------------------------------

bool SwfPlayer::FocusEditText(SwfInstance* field) {
  if (field == nullptr) {
    if (focused_text_ != nullptr && focused_text_->edit) focused_text_->edit->focused = false;
    focused_text_ = nullptr;
    return true;
  }
  const auto* def = std::get_if<SwfEditText>(field->character);
  if (def == nullptr || !field->edit || def->Has(kEditNoSelect) || !Editable(*def)) return false;
  if (focused_text_ != nullptr && focused_text_ != field && focused_text_->edit) focused_text_->edit->focused = false;
  if (focused_text_ != field) focused_caret_ = QLineF();
  focused_text_ = field;
  SwfEditState& state = *field->edit;
  state.focused = true;
  LayOutEditText(state, *def);
  state.anchor = 0;
  state.caret = state.styled().plain.size();
  SwfMatrix m = field->matrix;
  for (SwfClip* c = field->parent; c != nullptr && c->owner != nullptr; c = c->parent) m = Concat(c->owner->matrix, m);
  focused_text_matrix_ = m;
  return true;
}

int SwfPlayer::SelectionBeginIndex() {
  if (focused_text_ == nullptr || !focused_text_->edit) return -1;
  SwfEditState& state = *focused_text_->edit;
  LayOutEditText(state, std::get<SwfEditText>(*focused_text_->character));
  return CharIndexOf(state.styled().plain, std::min(state.anchor, state.caret));
}

int SwfPlayer::SelectionEndIndex() {
  if (focused_text_ == nullptr || !focused_text_->edit) return -1;
  SwfEditState& state = *focused_text_->edit;
  LayOutEditText(state, std::get<SwfEditText>(*focused_text_->character));
  return CharIndexOf(state.styled().plain, std::max(state.anchor, state.caret));
}

int SwfPlayer::SelectionCaretIndex() {
  if (focused_text_ == nullptr || !focused_text_->edit) return -1;
  SwfEditState& state = *focused_text_->edit;
  LayOutEditText(state, std::get<SwfEditText>(*focused_text_->character));
  return CharIndexOf(state.styled().plain, state.caret);
}

void SwfPlayer::SetEditTextSelection(int begin, int end) {
  if (focused_text_ == nullptr || !focused_text_->edit) return;
  SwfEditState& state = *focused_text_->edit;
  LayOutEditText(state, std::get<SwfEditText>(*focused_text_->character));
  state.anchor = OffsetOfChar(state.styled().plain, std::max(0, begin));
  state.caret = OffsetOfChar(state.styled().plain, std::max(0, end));
}

}  // namespace morva::swfplay
