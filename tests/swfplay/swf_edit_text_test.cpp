/*
 * Checks text fields end to end: reading their definition, following a script variable, taking
 * mouse, keyboard and clipboard input, laying out lines, and drawing. Many tests build a small
 * movie with FieldMovie, load it into a player, render it, act on the field at pixel positions,
 * and then compare the variable, the selection or the picture with what is wanted. RunFieldSteps
 * turns a list of a person's actions into player calls, so those cases are plain tables. Expected
 * positions rest on the layout font's widths at 20 px: a square letter is 20 px, a space 10 px,
 * and text starts 2 px inside the box, at x = 12. Input goes to the field holding the keyboard, so
 * the steps begin with a click, drag or double click inside it.
 */
#include <gtest/gtest.h>

#include <QPainter>

#include "golden.h"
#include "swf_text_fixtures.h"
#include "swfplay/swf_outline_raster.h"
#include "swfplay/swf_player.h"
#include "swfplay/swf_view_cut.h"

namespace morva::swfplay {
namespace {

using namespace morva::swftest;

// Flag bits as the fixture writes them into the definition. They are written out here apart from
// the parser's kEdit constants, so the first test compares two separate statements of the same
// layout.
constexpr uint16_t kWrap = 0x4000, kMultiline = 0x2000, kPassword = 0x1000, kReadOnly = 0x0800, kNoSelect = 0x0010,
                   kBorder = 0x0008, kHtml = 0x0002, kOutlines = 0x0001;

// 100 x 60 px: the field at (10, 10) px, 80 x 40 px, in the layout font at
// 20 px (400 twips).
std::vector<uint8_t> FieldMovie(EditText e, std::vector<std::vector<uint8_t>> extra = {}) {
  // The font, id and bounds are overwritten whatever the caller set, which keeps the pixel
  // positions used in the tests valid. A test needing another font or box builds its movie itself.
  e.font = std::make_pair(uint16_t{1}, uint16_t{400});
  e.id = 2;
  e.xmin = 0;
  e.xmax = 1600;
  e.ymin = 0;
  e.ymax = 800;
  std::vector<std::vector<uint8_t>> tags{Background(255, 255, 255), LayoutFont2(1), DefineEditText(e)};
  // Extra tags go in before the field is placed, so characters they define or actions they hold
  // come earlier in the same frame.
  for (auto& t : extra) tags.push_back(std::move(t));
  tags.push_back(PlaceObject2(Place{1, false, 2, Matrix::Translate(200, 200), std::nullopt, "field"}));
  tags.push_back(ShowFrame());
  return Movie(100, 60, 1, tags);
}

// The instance at depth 1, where FieldMovie places the field, or null when nothing is there. It is
// const because the player hands out a const root; tests calling methods that change the field
// cast that away.
const SwfInstance* Field(const SwfPlayer& player) {
  auto it = player.root()->display.find(1);
  return it == player.root()->display.end() ? nullptr : it->second.get();
}

// The id and the bounds are not set here, so the 1 and 2000 checked below are the fixture's
// defaults. The other values differ from one another, so two fields read in the wrong order would
// show.
TEST(SwfEditTextTest, DefinitionFieldsAreRead) {
  EditText e;
  e.flags = kWrap | kMultiline | kPassword | kBorder | kHtml | kOutlines | kNoSelect;
  e.font = std::make_pair(uint16_t{7}, uint16_t{360});
  e.color = std::array<uint8_t, 4>{1, 2, 3, 4};
  e.max_length = 12;
  // In order: alignment, left margin, right margin, indent and leading. The leading is negative to
  // check that it is read as a signed number.
  e.layout = std::array<int, 5>{2, 40, 60, 80, -20};
  e.variable = "/a:b";
  e.text = "hi";
  const auto tag = DefineEditText(e);
  uint16_t id = 0;
  // The parser takes the body alone, so the two bytes of the short tag header are skipped.
  const SwfEditText def = ParseDefineEditText(std::span<const uint8_t>(tag).subspan(2), &id);
  EXPECT_EQ(id, 1);
  EXPECT_EQ(def.bounds.xmax, 2000);
  EXPECT_TRUE(def.Has(kEditWordWrap) && def.Has(kEditMultiline) && def.Has(kEditPassword) && def.Has(kEditBorder) &&
              def.Has(kEditHtml) && def.Has(kEditUseOutlines) && def.Has(kEditNoSelect));
  EXPECT_FALSE(def.Has(kEditReadOnly));
  EXPECT_EQ(def.font_id, 7);
  EXPECT_EQ(def.font_height, 360);
  EXPECT_EQ(def.color, (SwfRgba{1, 2, 3, 4}));
  EXPECT_EQ(def.max_length, 12);
  EXPECT_EQ(def.align, SwfTextAlign::kCenter);
  EXPECT_EQ(def.left_margin, 40);
  EXPECT_EQ(def.right_margin, 60);
  EXPECT_EQ(def.indent, 80);
  EXPECT_EQ(def.leading, -20);
  EXPECT_EQ(def.variable, "/a:b");
  EXPECT_EQ(def.initial_text, "hi");
  // Every cut of the record is refused.
  for (size_t n = 2; n + 1 < tag.size(); ++n) {
    // Here n counts from the start of the tag, header included, so the body lengths tried run from
    // 0 to two bytes short of the whole.
    EXPECT_THROW(ParseDefineEditText(std::span<const uint8_t>(tag).subspan(2, n - 2), &id), DamagedError) << n;
  }
}

// Covers both directions at the moment of placing: an unset variable takes the field's text, while
// one already set gives its value to the field. Later changes to the variable, numbers included,
// must reach the field too.
TEST(SwfEditTextTest, TheFieldShowsAndSetsItsVariable) {
  EditText e;
  e.flags = kOutlines;
  e.variable = "v";
  e.text = "ab";
  SwfPlayer player;
  ASSERT_TRUE(player.LoadMovie(FieldMovie(e)));
  // The initial text goes into a variable not set yet.
  EXPECT_EQ(player.GetVariable("v").ToString(), "ab");
  player.SetVariable("v", SwfValue::String("ba"));
  // The field's own text is looked at after a render, once the player has had a frame to take up
  // the new value.
  player.RenderImage(100, 60);
  EXPECT_EQ(Field(player)->edit->text, "ba");
  player.SetVariable("v", SwfValue::Number(12));
  player.RenderImage(100, 60);
  EXPECT_EQ(Field(player)->edit->text, "12");

  // A variable set before the field is placed wins over its text.
  std::vector<uint8_t> set;
  // The name is pushed before the value because 0x1D, the SWF action that sets a variable, pops
  // the value first.
  PushString(set, "v");
  PushString(set, "preset");
  set.push_back(0x1D);
  SwfPlayer player2;
  // The script runs in frame 1 and the field is defined and placed in frame 2, so the variable
  // exists before the field does. With both in one frame the order of script and placement would
  // decide the result.
  std::vector<std::vector<uint8_t>> tags{Background(255, 255, 255), LayoutFont2(1), DoAction(set), ShowFrame()};
  EditText e3 = e;
  e3.font = std::make_pair(uint16_t{1}, uint16_t{400});
  e3.id = 2;
  tags.push_back(DefineEditText(e3));
  tags.push_back(PlaceObject2(Place{1, false, 2, Matrix::Translate(200, 200), std::nullopt, std::nullopt}));
  tags.push_back(ShowFrame());
  ASSERT_TRUE(player2.LoadMovie(Movie(100, 60, 2, tags)));
  // Moves to frame 2, where the field is placed.
  player2.Tick();
  EXPECT_EQ(player2.GetVariable("v").ToString(), "preset");
  ASSERT_NE(Field(player2), nullptr);
  EXPECT_EQ(Field(player2)->edit->text, "preset");
}

// A field among a button's parts shows the variable it names on the
// timeline holding the button, as a field placed there does: in the state
// shown, in a state not shown yet, and inside a sprite the button shows.
TEST(SwfEditTextTest, FieldsInsideButtonsFollowTheirVariables) {
  struct Case {
    const char* name;
    uint8_t states;  // where the field shows: 1 up, 2 over
    bool in_sprite;
    // A bare name is looked up on the timeline holding the button; "/:bv" names the same variable
    // from the root. The field inside the sprite uses the path because the sprite is a timeline of
    // its own.
    const char* variable;
  };
  // The three cases differ in where the field's instance sits and in whether it is on view when
  // the variable is read.
  const Case cases[] = {
      {"in the up state", 1, false, "bv"},
      {"in the over state, by path", 2, false, "/:bv"},
      {"in a sprite of the up state", 1, true, "/:bv"},
  };
  for (const Case& c : cases) {
    // The button's field says `text`; `script` sets "bv" to "bab" first.
    const auto movie = [&](const char* text, bool script) {
      EditText e;
      e.id = 2;
      e.flags = kOutlines | kReadOnly;
      e.font = std::make_pair(uint16_t{1}, uint16_t{400});
      e.xmax = 1600;
      e.ymax = 800;
      e.variable = c.variable;
      e.text = text;
      std::vector<std::vector<uint8_t>> tags{Background(255, 255, 255), LayoutFont2(1), BoxShape(3, 200, 200, 200),
                                             DefineEditText(e)};
      // The character the button shows: the field itself, or sprite 4 with the field inside it.
      uint16_t part = 2;
      if (c.in_sprite) {
        tags.push_back(
            DefineSprite(4, 1, {PlaceObject2(Place{1, false, 2, Matrix{}, std::nullopt, std::nullopt}), ShowFrame()}));
        part = 4;
      }
      // A record is states, character and depth. The box is there for state 8, the hit area, and
      // the field for the state under test. The order of the records matters: the field is looked
      // up below as the second part.
      tags.push_back(DefineButton2(5, {{8, 3, 1}, {c.states, part, 2}}, {}));
      if (script) {
        std::vector<uint8_t> set;
        PushString(set, "bv");
        PushString(set, "bab");
        set.push_back(0x1D);
        tags.push_back(DoAction(set));
      }
      tags.push_back(PlaceObject2(Place{1, false, 5, Matrix::Translate(200, 200), std::nullopt, "btn"}));
      tags.push_back(ShowFrame());
      return Movie(100, 60, 1, tags);
    };
    SwfPlayer player;
    ASSERT_TRUE(player.LoadMovie(movie("a", true))) << c.name;
    player.Tick();
    const QImage shown = player.RenderImage(100, 60);
    const SwfInstance* button = player.root()->display.find(1)->second.get();
    // Both parts must exist although at most one is on view, since a field in the over state has
    // to follow its variable before the pointer reaches the button.
    ASSERT_EQ(button->button_parts.size(), 2u) << c.name;
    const SwfInstance* field = button->button_parts[1].get();
    // The sprite's display is keyed by depth, and the field lies at depth 1 in it.
    if (c.in_sprite) field = field->clip->display.find(1)->second.get();
    ASSERT_TRUE(field->edit) << c.name;
    EXPECT_EQ(field->edit->text, "bab") << c.name;
    // What shows is what a field made with that text shows.
    SwfPlayer twin;
    // The twin has no script, so its own text "bab" fills the unset variable and both movies
    // should look alike. In the over case the pointer is not on the button and the field is in
    // neither picture; there the text check above carries the test.
    ASSERT_TRUE(twin.LoadMovie(movie("bab", false))) << c.name;
    EXPECT_TRUE(shown == twin.RenderImage(100, 60)) << c.name;
  }
}

// Starts from "ab" with the caret at its end. The key codes are 1 left, 3 home, 6 delete, 8
// backspace and 13 enter. In "home_and_delete" the caret goes before 'a', delete leaves "b", and
// typing gives "bb". In "double_byte" left steps over both bytes of the last character, so
// backspace removes the 'b' and not half a character.
TEST(SwfEditTextTest, TypingEditsTheVariable) {
  struct Case {
    const char* name;
    uint16_t flags;
    // Counts characters already in the field too: with a limit of 3, "ab" has room for one of the
    // four typed.
    std::optional<uint16_t> max_length;
    std::vector<std::variant<std::string, int>> input;  // text, or a key code
    bool focus;
    std::string want;
  } cases[] = {
      {"append", kOutlines, std::nullopt, {std::string("ba")}, true, "abba"},
      {"backspace", kOutlines, std::nullopt, {8, 8, std::string("b")}, true, "b"},
      {"home_and_delete", kOutlines, std::nullopt, {3, 6, std::string("b")}, true, "bb"},
      {"left_then_type", kOutlines, std::nullopt, {1, std::string(" ")}, true, "a b"},
      {"max_length", kOutlines, 3, {std::string("bbbb")}, true, "abb"},
      {"double_byte", kOutlines, std::nullopt, {std::string("\x82\xa0"), 1, 8}, true, "a\x82\xa0"},
      {"enter_single_line", kOutlines, std::nullopt, {13}, true, "ab"},
      {"enter_multiline", kOutlines | kMultiline, std::nullopt, {13, std::string("a")}, true, "ab\ra"},
      {"control_characters_are_not_text", kOutlines, std::nullopt, {std::string("\t\x01")}, true, "ab"},
      {"read_only", kOutlines | kReadOnly, std::nullopt, {std::string("x")}, false, "ab"},
      {"not_selectable", kOutlines | kNoSelect, std::nullopt, {std::string("x")}, false, "ab"},
  };
  for (const Case& c : cases) {
    EditText e;
    e.flags = c.flags;
    e.variable = "v";
    e.text = "ab";
    e.max_length = c.max_length;
    SwfPlayer player;
    ASSERT_TRUE(player.LoadMovie(FieldMovie(e))) << c.name;
    player.RenderImage(100, 60);
    // A click right of the text puts the caret at its end.
    player.SetMouse(80, 20, true);
    // The text ends at 12 + 2 * 20 = 52 px, so x = 80 is inside the box but past the last letter.
    player.SetMouse(80, 20, false);
    // A field that is read-only or not selectable does not take the keyboard from a click, so the
    // input that follows leaves its variable alone.
    EXPECT_EQ(player.HasFocusedEditText(), c.focus) << c.name;
    for (const auto& in : c.input) {
      if (const auto* s = std::get_if<std::string>(&in)) {
        player.EditTextInput(*s);
      } else {
        player.EditTextKey(std::get<int>(in));
      }
    }
    // Reads the variable and not the field, so this also shows that typing is written through at
    // once, with no render in between.
    EXPECT_EQ(player.GetVariable("v").ToString(), c.want) << c.name;
    // A click outside takes the keyboard away.
    player.SetMouse(2, 2, true);
    // The box starts at (10, 10), so (2, 2) lies outside it.
    player.SetMouse(2, 2, false);
    EXPECT_FALSE(player.HasFocusedEditText()) << c.name;
    EXPECT_FALSE(player.EditTextInput("z")) << c.name;
  }
}

// Indexes count characters, not bytes, and are -1 while no field has the keyboard. The caret is
// one end of the selection, and which end depends on the order the two were given in.
TEST(SwfEditTextTest, ScriptsSetFocusAndSelection) {
  EditText e;
  e.flags = kOutlines;
  e.variable = "v";
  // The literal is split because a hex escape takes in as many hex digits as follow: written as
  // one string, the 'b' and 'c' would become part of the \xa0 escape.
  e.text = "a\x82\xa0" "bc";  // four characters, five bytes
  SwfPlayer player;
  ASSERT_TRUE(player.LoadMovie(FieldMovie(e)));
  // The field is found by the variable it shows, "v", not by its instance name, "field".
  SwfInstance* field = player.FindEditText(const_cast<SwfClip*>(player.root()), "v");
  ASSERT_NE(field, nullptr);
  EXPECT_EQ(player.SelectionBeginIndex(), -1);
  EXPECT_EQ(player.SelectionEndIndex(), -1);
  EXPECT_EQ(player.SelectionCaretIndex(), -1);
  // A field given the keyboard has all its text selected.
  ASSERT_TRUE(player.FocusEditText(field));
  EXPECT_EQ(player.FocusedEditText(), field);
  EXPECT_EQ(player.SelectionBeginIndex(), 0);
  EXPECT_EQ(player.SelectionEndIndex(), 4);
  EXPECT_EQ(player.SelectionCaretIndex(), 4);
  struct Case {
    int begin, end;
    int want_begin, want_end, want_caret;
  } cases[] = {
      {1, 3, 1, 3, 3},    // around the double-byte character
      {3, 1, 1, 3, 1},    // backwards: the caret at the first given end
      {2, 2, 2, 2, 2},    // no selection, a caret
      {-5, 99, 0, 4, 4},  // clamped to the text
  };
  for (const Case& c : cases) {
    // Replaces the selection the case before left, so the cases do not build on one another.
    player.SetEditTextSelection(c.begin, c.end);
    EXPECT_EQ(player.SelectionBeginIndex(), c.want_begin) << c.begin << "," << c.end;
    EXPECT_EQ(player.SelectionEndIndex(), c.want_end) << c.begin << "," << c.end;
    EXPECT_EQ(player.SelectionCaretIndex(), c.want_caret) << c.begin << "," << c.end;
  }
  // A click sets the caret without a selection.
  player.RenderImage(100, 60);
  player.SetMouse(80, 20, true);
  player.SetMouse(80, 20, false);
  EXPECT_EQ(player.SelectionBeginIndex(), 4);
  EXPECT_EQ(player.SelectionEndIndex(), 4);
  // Giving the keyboard to no field is a valid request: it returns true, and the indexes go back
  // to -1.
  ASSERT_TRUE(player.FocusEditText(nullptr));
  EXPECT_EQ(player.FocusedEditText(), nullptr);
  EXPECT_EQ(player.SelectionCaretIndex(), -1);

  // Fields that cannot take the keyboard refuse it.
  for (uint16_t flags : {uint16_t(kOutlines | kReadOnly), uint16_t(kOutlines | kNoSelect)}) {
    // The rest of the definition stays as above, so the flag alone is what makes the field refuse.
    // The refusal returns false and leaves no field with the keyboard.
    e.flags = flags;
    SwfPlayer other;
    ASSERT_TRUE(other.LoadMovie(FieldMovie(e)));
    SwfInstance* f = other.FindEditText(const_cast<SwfClip*>(other.root()), "v");
    ASSERT_NE(f, nullptr);
    EXPECT_FALSE(other.FocusEditText(f)) << flags;
    EXPECT_EQ(other.FocusedEditText(), nullptr) << flags;
  }
}

// Steps of a person at an input field, in pixels of a 100 x 60 view.
struct Click {
  double x;
  // Held during the press, which then extends the selection from where it began instead of
  // starting a new one.
  bool shift = false;
};
// A press at the first position, a move with the button held, and a release at the second. The
// order gives the direction, so the second may lie to the left.
struct Drag {
  double from, to;
};
struct DoubleClick {
  double x;
};
struct Type {
  std::string text;
};
// Codes are those EditTextKey takes, for example 1 left, 2 right, 4 end; with shift the caret
// moves and the selection grows with it.
struct Key {
  int code;
  bool shift = false;
};
struct Copy {};
struct Cut {};
// The text to paste comes with the step; it is not taken from an earlier Copy or Cut.
struct Paste {
  std::string text;
};
struct SelectAll {};
using FieldStep = std::variant<Click, Drag, DoubleClick, Type, Key, Copy, Cut, Paste, SelectAll>;

// Runs the steps on the field of FieldMovie; returns what was copied or cut.
std::string RunFieldSteps(SwfPlayer& player, const std::vector<FieldStep>& steps) {
  // Stays empty if no step copies or cuts, and a later copy or cut replaces an earlier one.
  std::string clipboard;
  // Inside the first line of text, so the steps choose a position by x alone.
  constexpr double kY = 20;
  for (const FieldStep& step : steps) {
    if (const auto* c = std::get_if<Click>(&step)) {
      player.SetMouse(c->x, kY, true, c->shift);
      player.SetMouse(c->x, kY, false);
    } else if (const auto* d = std::get_if<Drag>(&step)) {
      player.SetMouse(d->from, kY, true);
      // Calls with the button still down are moves, not new presses. The midpoint gives the drag
      // an intermediate position, as a real pointer would.
      player.SetMouse((d->from + d->to) / 2, kY, true);
      player.SetMouse(d->to, kY, true);
      player.SetMouse(d->to, kY, false);
    } else if (const auto* dc = std::get_if<DoubleClick>(&step)) {
      player.SetMouse(dc->x, kY, true);
      player.SetMouse(dc->x, kY, false);
      player.SetMouse(dc->x, kY, true);
      // The word is selected after the second press and before its release. A press by itself sets
      // a caret with no selection, so doing this first would lose the word.
      player.SelectWordAt(dc->x, kY);
      player.SetMouse(dc->x, kY, false);
    } else if (const auto* t = std::get_if<Type>(&step)) {
      player.EditTextInput(t->text);
    } else if (const auto* k = std::get_if<Key>(&step)) {
      player.EditTextKey(k->code, k->shift);
    } else if (std::holds_alternative<Copy>(step)) {
      clipboard = player.EditTextSelectedText();
    } else if (std::holds_alternative<Cut>(step)) {
      clipboard = player.EditTextCut();
    } else if (const auto* p = std::get_if<Paste>(&step)) {
      player.EditTextPaste(p->text);
    } else if (std::holds_alternative<SelectAll>(step)) {
      player.EditTextSelectAll();
    }
  }
  return clipboard;
}

// A position goes to the nearer edge of the letter under it. Drag{14, 60} starts at index 0, since
// 14 is close to 12, and ends at 3, since 60 is past the middle of 'b' at 52; that selects "a b".
// Drag{80, 44} runs from 4 to 2, and begin is still reported as the smaller.
TEST(SwfEditTextTest, MouseAndKeysSelectAndTheClipboardCopiesCutsAndPastes) {
  // "a ba": 'a' 12-32 px, the space 32-42, 'b' 42-62, 'a' 62-82.
  struct Case {
    const char* name;
    uint16_t flags;
    std::vector<FieldStep> steps;
    std::string want_text;
    // With no selection both are the caret's index.
    int want_begin, want_end;
    // For a password field this stays empty even with everything selected, and the cut must leave
    // the text in place as well.
    std::string want_clipboard;
    // Comes last with a default so that cases without a limit can omit it. With a limit of 4,
    // replacing the three selected characters of "a ba" leaves one, so three of the four typed fit
    // and the result is "bbba" with the caret at 3.
    std::optional<uint16_t> max_length = std::nullopt;
  } cases[] = {
      {"drag_selects", kOutlines, {Drag{14, 60}}, "a ba", 0, 3, ""},
      {"drag_backwards", kOutlines, {Drag{80, 44}}, "a ba", 2, 4, ""},
      {"double_click_selects_the_word", kOutlines, {DoubleClick{50}}, "a ba", 2, 4, ""},
      {"double_click_on_a_space_selects_it", kOutlines, {DoubleClick{36}}, "a ba", 1, 2, ""},
      {"shift_click_extends", kOutlines, {Click{14}, Click{70, true}}, "a ba", 0, 3, ""},
      {"shift_arrows_extend", kOutlines, {Click{14}, Key{2, true}, Key{2, true}}, "a ba", 0, 2, ""},
      {"an_arrow_collapses_to_the_start", kOutlines, {Drag{14, 60}, Key{1}}, "a ba", 0, 0, ""},
      {"an_arrow_collapses_to_the_end", kOutlines, {Drag{14, 60}, Key{2}}, "a ba", 3, 3, ""},
      {"shift_end", kOutlines, {Click{44}, Key{4, true}}, "a ba", 2, 4, ""},
      {"typing_replaces_the_selection", kOutlines, {Drag{14, 60}, Type{"b"}}, "ba", 1, 1, ""},
      {"backspace_deletes_the_selection", kOutlines, {Drag{14, 60}, Key{8}}, "a", 0, 0, ""},
      {"delete_deletes_the_selection", kOutlines, {Drag{44, 80}, Key{6}}, "a ", 2, 2, ""},
      {"copy_keeps_the_text", kOutlines, {Drag{14, 60}, Copy{}}, "a ba", 0, 3, "a b"},
      {"cut", kOutlines, {Drag{14, 60}, Cut{}}, "a", 0, 0, "a b"},
      {"paste_replaces_the_selection", kOutlines, {Drag{14, 60}, Paste{"bb"}}, "bba", 2, 2, ""},
      {"single_line_paste_takes_the_first_line", kOutlines, {Click{88}, Paste{"b\r\nb"}}, "a bab", 5, 5, ""},
      {"multiline_paste_keeps_breaks",
       kOutlines | kMultiline,
       {Click{88}, Paste{"b\r\nb\nb"}},
       "a bab\rb\rb",
       9,
       9,
       ""},
      {"max_length_counts_without_the_selection", kOutlines, {Drag{14, 60}, Type{"bbbb"}}, "bbba", 3, 3, "", 4},
      {"a_password_is_never_handed_out",
       kOutlines | kPassword,
       {Click{44}, SelectAll{}, Copy{}, Cut{}},
       "a ba",
       0,
       4,
       ""},
      {"select_all", kOutlines, {Click{44}, SelectAll{}, Copy{}}, "a ba", 0, 4, "a ba"},
      {"typing_after_select_all_replaces_everything", kOutlines, {Click{44}, SelectAll{}, Type{"b"}}, "b", 1, 1, ""},
  };
  for (const Case& c : cases) {
    EditText e;
    e.flags = c.flags;
    e.variable = "v";
    e.text = "a ba";
    e.max_length = c.max_length;
    SwfPlayer player;
    ASSERT_TRUE(player.LoadMovie(FieldMovie(e))) << c.name;
    player.RenderImage(100, 60);
    // The text and the selection are checked after the last step, so a case shows the combined
    // effect of its steps. In the multiline paste both "\r\n" and "\n" are stored as one "\r",
    // which is why the caret ends at 9.
    const std::string clipboard = RunFieldSteps(player, c.steps);
    EXPECT_EQ(player.GetVariable("v").ToString(), c.want_text) << c.name;
    EXPECT_EQ(player.SelectionBeginIndex(), c.want_begin) << c.name;
    EXPECT_EQ(player.SelectionEndIndex(), c.want_end) << c.name;
    EXPECT_EQ(clipboard, c.want_clipboard) << c.name;
  }
}

// The drag selects indexes 0 to 3, the pixels from 12 to 62. The three probes lie in the first
// letter, in the space at 32-42, and in the last letter at 62-82, which is outside the selection.
TEST(SwfEditTextTest, TheSelectionShowsInvertedWhileTheFieldHasTheKeyboard) {
  EditText e;
  e.flags = kOutlines;
  e.text = "a ba";
  SwfPlayer player;
  ASSERT_TRUE(player.LoadMovie(FieldMovie(e)));
  player.RenderImage(100, 60);
  // The render after this shows the selection because the drag also gave the field the keyboard.
  RunFieldSteps(player, {Drag{14, 60}});
  QImage img = player.RenderImage(100, 60);
  EXPECT_EQ(Pixel(img, 20, 20), 0xFFFFFFu);  // a selected letter: light
  EXPECT_EQ(Pixel(img, 37, 20), 0x000000u);  // the selected space: the dark band
  EXPECT_EQ(Pixel(img, 70, 20), 0x000000u);  // a letter outside: as it is
  // Without the keyboard the selection is not shown.
  RunFieldSteps(player, {Click{5}});
  img = player.RenderImage(100, 60);
  EXPECT_EQ(Pixel(img, 20, 20), 0x000000u);
  EXPECT_EQ(Pixel(img, 37, 20), 0xFFFFFFu);
}

// Typing past the right edge of a field that does not wrap its lines moves
// the text left, so the caret and what was typed last stay in view; going
// home brings the start back.
TEST(SwfEditTextTest, AFieldThatDoesNotWrapScrollsSidewaysToTheCaret) {
  // The cast is needed because combining flags gives an int, and a braced list must hold values of
  // one type.
  for (uint16_t flags : {kOutlines, static_cast<uint16_t>(kOutlines | kMultiline)}) {
    EditText e;
    e.flags = flags;
    e.variable = "v";
    e.text = "a";
    SwfPlayer player;
    ASSERT_TRUE(player.LoadMovie(FieldMovie(e))) << flags;
    player.RenderImage(100, 60);
    // Makes 31 characters of 20 px, 620 px in a field about 76 px wide inside, so the end can be
    // in view only if the text has moved left.
    RunFieldSteps(player, {Click{80}, Type{std::string(30, 'b')}});
    player.RenderImage(100, 60);
    // A click near the right edge lands among the last characters typed.
    RunFieldSteps(player, {Click{86}});
    // Without the sideways move, x = 86 would fall on about the fourth character. A lower bound is
    // used because the exact letter at the edge depends on how far the text moved.
    EXPECT_GE(player.SelectionCaretIndex(), 29) << flags;
    player.EditTextKey(3);  // Home
    player.RenderImage(100, 60);
    // Index 0 is under x = 12 only when the text is back at its start; had it stayed scrolled,
    // this click would land many characters further on.
    RunFieldSteps(player, {Click{12}});
    EXPECT_EQ(player.SelectionCaretIndex(), 0) << flags;
  }
}

// An adjustment moves the second character of a pair and so shifts what follows it. In "abab" the
// letters start at 0, 0 + 400 - 200 = 200, 200 + 400 + 100 = 700 and 700 + 400 - 200 = 900.
TEST(SwfEditTextTest, TheFontsKerningPairsMoveTheNextCharacter) {
  // At 400 twips a square is 400 twips wide; 'a' then 'b' are kerned by
  // -512 EM units (-200 twips), 'b' then 'a' by +256 (+100 twips).
  struct Case {
    const char* name;
    // Leaving off 3 bytes damages the last pair, 'b' then 'a', so the first still applies and the
    // third letter starts at 600. The font must load even when the table is gone.
    size_t cut;  // bytes left off the font's end
    uint16_t flags;
    // In twips from the start of the line, without the field's gutter. Empty means the widths come
    // from a system font and cannot be written down here.
    std::vector<double> want_x;  // of "abab"
  } cases[] = {
      {"kerned", 0, kOutlines, {0, 200, 700, 900}},
      {"pairs_cut_short_keep_the_whole_ones", 3, kOutlines, {0, 200, 600, 800}},
      {"the_table_cut_off_entirely", 14, kOutlines, {0, 400, 800, 1200}},
      {"device_fonts_are_not_kerned_by_the_movie", 0, 0, {}},
  };
  for (const Case& c : cases) {
    EditText e;
    e.flags = c.flags;
    // The movie is built here and not by FieldMovie because it needs a font with kerning pairs and
    // a field wide enough for four letters.
    e.font = std::make_pair(uint16_t{1}, uint16_t{400});
    e.id = 2;
    e.xmax = 4000;
    e.text = "abab";
    std::vector<std::vector<uint8_t>> tags{
        LayoutFont2(1, {{'a', 'b', -512}, {'b', 'a', 256}}, c.cut), DefineEditText(e),
        PlaceObject2(Place{1, false, 2, Matrix{}, std::nullopt, std::nullopt}), ShowFrame()};
    SwfPlayer player;
    ASSERT_TRUE(player.LoadMovie(Movie(200, 60, 1, tags))) << c.name << " " << player.error_where();
    player.RenderImage(200, 60);
    const auto& lines = player.EditTextLayout(const_cast<SwfInstance&>(*Field(player))).lines;
    ASSERT_EQ(lines.size(), 1u) << c.name;
    ASSERT_EQ(lines[0].glyphs.size(), 4u) << c.name;
    if (c.want_x.empty()) {
      // The system font's own advances: the same for both 'a's and 'b's.
      const auto& g = lines[0].glyphs;
      // The distance between the two 'a's must be exactly the advances of 'a' and 'b'. The movie's
      // pairs would add -200 + 100 = -100 twips, so kerning applied by mistake would show.
      EXPECT_DOUBLE_EQ(g[2].x - g[0].x, g[1].advance + g[0].advance) << c.name;
      continue;
    }
    for (size_t i = 0; i < 4; ++i) EXPECT_DOUBLE_EQ(lines[0].glyphs[i].x, c.want_x[i]) << c.name << " " << i;
  }
  const auto tag = LayoutFont2(1, {{'a', 'b', -512}});
  uint16_t id = 0;
  // This tag has the long header, two bytes of code and four of length, so the body starts at 6.
  const SwfFont font = ParseDefineFont2(std::span<const uint8_t>(tag).subspan(6), &id);
  EXPECT_EQ(font.Kerning('a', 'b'), -512);
  // A pair has an order: kerning for 'a' then 'b' says nothing about 'b' then 'a', and a pair not
  // in the table gives 0.
  EXPECT_EQ(font.Kerning('b', 'a'), 0);
}

// The plain text marks a break with '\r', the styled characters with '\n'. The end of the last
// paragraph adds no break, so two paragraphs give one. In the Shift-JIS case the byte 0x5C is the
// second half of a character and must not be read as a backslash.
TEST(SwfEditTextTest, HtmlSubsetGivesStylesAndParagraphs) {
  SwfTextStyle base;
  base.size = 240;
  struct Case {
    const char* name;
    std::string html;
    std::string plain;
    size_t paragraphs;  // '\n' characters
  } cases[] = {
      {"entities", "a&lt;b&gt;&amp;&quot;&apos;&nbsp;c", "a<b>&\"' c", 0},
      {"paragraphs", "<P ALIGN=\"CENTER\">one</P><P>two</P>", "one\rtwo", 1},
      {"br", "a<br>b<BR/>c", "a\rb\rc", 2},
      {"unknown_tags_keep_their_text", "<span>a</span><img src='x'>b", "ab", 0},
      {"unclosed_tag_ends_the_text", "ab<font", "ab", 0},
      {"shift_jis_is_text", "\x83\x5c\x82\xa0&amp;", "\x83\x5c\x82\xa0&", 0},
  };
  for (const Case& c : cases) {
    const SwfStyledText t = StyleHtmlText(c.html, base);
    EXPECT_EQ(t.plain, c.plain) << c.name;
    EXPECT_EQ(static_cast<size_t>(std::count_if(t.chars.begin(), t.chars.end(),
                                                [](const SwfStyledChar& ch) { return ch.code == '\n'; })),
              c.paragraphs)
        << c.name;
    // One offset for each styled character, breaks included; double-byte characters make this
    // fewer than the bytes of the plain text.
    EXPECT_EQ(t.offsets.size(), t.chars.size()) << c.name;
  }
  const SwfStyledText t =
      StyleHtmlText("<p align='right'><font face='_sans' size='+2' color='#FF8000'><b>x</b>y</font></p>z", base);
  ASSERT_EQ(t.chars.size(), 4u);  // x y break z
  // Characters hold an index into the list of styles, not a style of their own.
  const SwfTextStyle& x = t.styles[t.chars[0].style];
  EXPECT_EQ(x.face, "_sans");
  // A signed size is relative and in pixels: 240 + 2 * 20 = 280 twips.
  EXPECT_EQ(x.size, 280);
  EXPECT_EQ(x.color, (SwfRgba{255, 128, 0, 255}));
  EXPECT_TRUE(x.bold);
  EXPECT_EQ(x.align, SwfTextAlign::kRight);
  EXPECT_FALSE(t.styles[t.chars[1].style].bold);
  // The 'z' comes after the closing tags, so it must be back to the base style.
  EXPECT_EQ(t.styles[t.chars[3].style].color, base.color);
  // Typed text goes back as HTML that reads as the same plain text.
  EXPECT_EQ(StyleHtmlText(PlainToHtml("a<b\r&c", base), base).plain, "a<b\r&c");
}

// The HTML written need not be the same string as the HTML read; what must hold is that reading it
// again gives the same characters with the same looks.
TEST(SwfEditTextTest, StyledTextWritesBackAsHtmlThatReadsTheSame) {
  SwfTextStyle base;
  base.size = 240;
  for (const std::string& html : {
           std::string("plain"),
           std::string("<p align='center'><font face='_serif' size='20' color='#FF0000'>red</font> and "
                       "<b>bold <i>both</i></b></p><p align='right'><u>under</u><a href='http://x.test/'>link</a></p>"),
           std::string("a&lt;b&amp;c<br>\x82\xa0<font size='12.5'>half</font>"),
           std::string("<p>one</p><p></p><p>three</p>"),
           std::string(""),
       }) {
    const SwfStyledText first = StyleHtmlText(html, base);
    const SwfStyledText again = StyleHtmlText(StyledToHtml(first), base);
    // Equal text and counts are asserted first because the loop uses one index for both lists.
    ASSERT_EQ(again.plain, first.plain) << html;
    ASSERT_EQ(again.chars.size(), first.chars.size()) << html;
    for (size_t i = 0; i < first.chars.size(); ++i) {
      // The styles are compared field by field through their indexes, since the two readings may
      // number their styles differently.
      const SwfTextStyle& a = first.styles[first.chars[i].style];
      const SwfTextStyle& b = again.styles[again.chars[i].style];
      EXPECT_TRUE(a.face == b.face && a.size == b.size && a.color == b.color && a.bold == b.bold &&
                  a.italic == b.italic && a.underline == b.underline && a.url == b.url && a.align == b.align)
          << html << " at " << i;
    }
  }
}

// Typed text takes the style of the character before the caret, or of the one after it at the
// start of a paragraph. Typing at 30 px is index 1, inside the bold run, so "aabab" has three bold
// letters. After a break typed at 50 px the new paragraph begins with plain 'a', so the typed
// letter is plain. Over a selection, the style where the selection starts is kept.
TEST(SwfEditTextTest, TypingIntoAnHtmlFieldKeepsTheFormattingOfTheRunTypedInto) {
  // "ab" bold, then "ab" plain: 'a' 12-32 px, 'b' 32-52, 'a' 52-72, 'b' 72-92.
  struct Case {
    const char* name;
    std::vector<FieldStep> steps;
    std::string want_plain;
    std::string want_bold;  // '1' for each bold character
  } cases[] = {
      {"inside_the_bold_run", {Click{30}, Type{"a"}}, "aabab", "11100"},
      {"after_the_plain_run", {Click{88}, Type{"b"}}, "ababb", "11000"},
      {"at_the_start", {Click{13}, Type{"b"}}, "babab", "11100"},
      {"over_a_selection_across_both", {Drag{30, 70}, Type{"b"}}, "abb", "110"},
      {"a_new_paragraph_takes_the_style_it_starts_with", {Click{50}, Key{13}, Type{"a"}}, "ab\raab", "11000"},
      {"after_a_break_typed_at_the_end", {Click{88}, Key{13}, Type{"a"}}, "abab\ra", "11000"},
      {"backspace_keeps_the_rest", {Click{50}, Key{8}}, "aab", "100"},
  };
  for (const Case& c : cases) {
    EditText e;
    // Multiline is needed for the cases with Enter, which a single-line field ignores.
    e.flags = kOutlines | kHtml | kMultiline;
    e.variable = "v";
    e.text = "<b>ab</b>ab";
    SwfPlayer player;
    ASSERT_TRUE(player.LoadMovie(FieldMovie(e))) << c.name;
    player.RenderImage(100, 60);
    RunFieldSteps(player, c.steps);
    SwfTextStyle base;
    // The variable of an HTML field holds HTML, so it is read back before comparing. A default
    // base style will do, as only the text and the bold mark are looked at.
    const SwfStyledText now = StyleHtmlText(player.GetVariable("v").ToString(), base);
    EXPECT_EQ(now.plain, c.want_plain) << c.name << ": " << player.GetVariable("v").ToString();
    std::string bold;
    for (const SwfStyledChar& ch : now.chars) {
      // Breaks are left out, so want_bold can be shorter than want_plain: "ab\raab" has six
      // characters and five marks.
      if (ch.code != '\n') bold += now.styles[ch.style].bold ? '1' : '0';
    }
    EXPECT_EQ(bold, c.want_bold) << c.name << ": " << player.GetVariable("v").ToString();
  }
}

// "aaa" takes 1200 of the 1520 twips and fits. "aa aa" would take 800 + 200 + 800 = 1800, so each
// pair gets a line. Seven letters in a row break as 3, 3 and 1, and five characters with
// double-byte ones among them as 3 and 2.
TEST(SwfEditTextTest, LinesWrapScrollAndAlign) {
  // 80 px wide field: 1600 twips less two 40-twip gutters = 1520 twips;
  // at 400 twips a square is 400 twips, a space 200.
  struct Case {
    const char* name;
    uint16_t flags;
    std::string text;
    size_t lines;
  } cases[] = {
      {"one_line_fits", kOutlines | kWrap | kMultiline, "aaa", 1},
      {"wraps_at_the_space", kOutlines | kWrap | kMultiline, "aa aa aa", 3},
      {"a_long_word_breaks_inside", kOutlines | kWrap | kMultiline, "aaaaaaa", 3},
      {"double_byte_breaks_anywhere", kOutlines | kWrap | kMultiline, "a\x82\xa0\x82\xa0\x82\xa0\x82\xa0", 2},
      {"no_wrap_keeps_one_line", kOutlines | kMultiline, "aa aa aa", 1},
      {"single_line_ignores_breaks", kOutlines | kWrap, "a\rb\rc", 1},
      {"multiline_keeps_breaks", kOutlines | kMultiline, "a\rb\r\nc\nd", 4},
  };
  for (const Case& c : cases) {
    EditText e;
    e.flags = c.flags;
    e.variable = "v";
    e.text = c.text;
    SwfPlayer player;
    ASSERT_TRUE(player.LoadMovie(FieldMovie(e))) << c.name;
    player.RenderImage(100, 60);
    EXPECT_EQ(player.EditTextLayout(const_cast<SwfInstance&>(*Field(player))).lines.size(), c.lines) << c.name;
  }
  // Scrolling: the field is 720 twips high inside; of lines 400 twips high
  // one fits, so the last of four lines can be the first shown.
  EditText e;
  e.flags = kOutlines | kMultiline;
  e.variable = "v";
  e.text = "a\rb\ra\rb";
  SwfPlayer player;
  ASSERT_TRUE(player.LoadMovie(FieldMovie(e)));
  SwfInstance* field = player.FindEditText(const_cast<SwfClip*>(player.root()), "v");
  ASSERT_NE(field, nullptr);
  // Scroll positions count lines from 1, not 0.
  EXPECT_EQ(player.TextScroll(*field), 1);
  EXPECT_EQ(player.TextMaxScroll(*field), 4);
  player.SetTextScroll(*field, 9);
  // A position past the end is brought back to the last allowed, here 4.
  EXPECT_EQ(player.TextScroll(*field), 4);
  const QImage scrolled = player.RenderImage(100, 60);
  // The scrolled picture was taken before this line puts the field back to its first line, so the
  // two renders below differ in the scroll alone.
  player.SetTextScroll(*field, 1);
  EXPECT_NE(ImageHash(scrolled), ImageHash(player.RenderImage(100, 60)));
  EXPECT_EQ(player.FindEditText(const_cast<SwfClip*>(player.root()), "nothing"), nullptr);

  // Right alignment puts the square at the field's right edge.
  EditText r;
  r.flags = kOutlines;
  // The first number is the alignment, and 1 is right. The letter should cover 68 to 88 px; x =
  // 14, inside it if aligned left, must be blank.
  r.layout = std::array<int, 5>{1, 0, 0, 0, 0};
  r.text = "a";
  SwfPlayer right;
  ASSERT_TRUE(right.LoadMovie(FieldMovie(r)));
  const QImage img = right.RenderImage(100, 60);
  EXPECT_EQ(Pixel(img, 85, 20), 0x000000u);
  EXPECT_EQ(Pixel(img, 14, 20), 0xFFFFFFu);
}

// "ab a" needs 1400 of 1520 twips and stays on one line, so (80, 45) is below the text and shows
// the field's ground.
TEST(SwfEditTextTest, FieldsDrawAsPlayersDrawThem) {
  EditText e;
  e.flags = kOutlines | kBorder | kMultiline | kWrap;
  e.color = std::array<uint8_t, 4>{0, 0, 255, 255};
  e.text = "ab a";
  SwfPlayer player;
  ASSERT_TRUE(player.LoadMovie(FieldMovie(e)));
  QImage img = player.RenderImage(100, 60);
  EXPECT_EQ(Pixel(img, 10, 30), 0x000000u);  // left border
  EXPECT_EQ(Pixel(img, 5, 30), 0xFFFFFFu);   // outside
  EXPECT_EQ(Pixel(img, 20, 20), 0x0000FFu);  // inside the first square
  EXPECT_EQ(Pixel(img, 80, 45), 0xFFFFFFu);  // white ground
  ExpectGolden(img, 0xb89df80bbbbcb74bull, "swfplay_edit_text_border");

  // A password field shows stars (this font has none: nothing), not the squares.
  e.flags = kOutlines | kPassword;
  // The definition is reused with new flags, so the text and the blue stay while the border goes.
  SwfPlayer password;
  ASSERT_TRUE(password.LoadMovie(FieldMovie(e)));
  img = password.RenderImage(100, 60);
  EXPECT_EQ(Pixel(img, 20, 20), 0xFFFFFFu);

  // HTML colours.
  e.flags = kOutlines | kHtml;
  e.text = "<font color='#00FF00'>a</font>a";
  SwfPlayer html;
  ASSERT_TRUE(html.LoadMovie(FieldMovie(e)));
  img = html.RenderImage(100, 60);
  EXPECT_EQ(Pixel(img, 20, 20), 0x00FF00u);
  // The second letter is outside the font tag and falls back to the field's own colour.
  EXPECT_EQ(Pixel(img, 40, 20), 0x0000FFu);
}

// Large glyphs in a field are filled by the engine's rasterizer within the
// whole pixels the raster engine keeps of the field's box: the picture is
// the raster engine's own, but for rounding along the glyphs' edges.
TEST(SwfEditTextTest, LargeGlyphsStayInsideTheFieldsBox) {
  EditText e;
  e.flags = kOutlines | kMultiline | kWrap;
  e.color = std::array<uint8_t, 4>{0, 0, 255, 255};
  e.text = "ab a ab ab ab";
  // The same movie is drawn twice, once by each filler, and compared pixel by pixel. The view is
  // not a whole multiple of 100 x 60, so the scale is not a whole number.
  QImage own, engine;
  for (const bool on : {true, false}) {
    // The choice of filler lasts as long as this object, so it must outlive the render. It ends
    // with each pass, before the next one makes its own choice.
    const ScopedOwnRasterizer filler(on);
    SwfPlayer player;
    ASSERT_TRUE(player.LoadMovie(FieldMovie(e)));
    (on ? own : engine) = player.RenderImage(1030, 610);  // glyphs 200 pixels high
  }
  int ink = 0, worst = 0;
  for (int y = 0; y < own.height(); ++y) {
    for (int x = 0; x < own.width(); ++x) {
      const QRgb a = own.pixel(x, y), b = engine.pixel(x, y);
      // Counts fully blue pixels, so two blank pictures cannot pass as equal.
      ink += qBlue(a) == 255 && qRed(a) == 0 ? 1 : 0;
      worst = std::max(
          {worst, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
    }
  }
  EXPECT_GT(ink, 10000);
  EXPECT_LE(worst, 8);
}

TEST(SwfEditTextTest, DeviceFontsDrawWithTheSystemFonts) {
  EditText e;
  e.flags = kBorder;  // no outlines: the font's name picks a system font
  e.text = "AW\x82\xa0";
  SwfPlayer player;
  ASSERT_TRUE(player.LoadMovie(FieldMovie(e)));
  const QImage img = player.RenderImage(100, 60);
  int ink = 0;
  for (int y = 12; y < 48; ++y) {
    // The area starts 2 px inside the box, so the border drawn around the field is not counted as
    // text. The exact shapes depend on the fonts installed, hence a count and no stored picture.
    for (int x = 12; x < 88; ++x) ink += Pixel(img, x, y) != 0xFFFFFFu ? 1 : 0;
  }
  EXPECT_GT(ink, 30) << "no text drawn";
}

// Text that is only scaled and moved draws from pictures of its glyphs: on
// the whole-pixel baseline and quarter-pixel pen they are the outline filled
// there, smooth or not as the painter draws; turned text fills the outline
// itself, through the engine's own filler. One set of fonts for every case,
// so a picture made for one case is there for the next.
TEST(SwfEditTextTest, DeviceGlyphPicturesAreTheirOutlinesOnWholePixelBaselines) {
  SwfDeviceFonts fonts;
  SwfDeviceFonts::Face& face = fonts.FindFace("_sans", false, false);
  const QPainterPath& path = fonts.GlyphOf(face, 'W').path;
  // With an empty outline both pictures would be blank and the comparisons would say nothing.
  ASSERT_FALSE(path.isEmpty());
  // The outline is in units of 1024 to the em, so this draws it 24 px high.
  const double s = 24.0 / 1024;
  struct Case {
    // Where the glyph is asked for, and where the reference outline is filled. They differ when
    // the position is rounded: x goes to the nearest quarter and y to the nearest whole pixel, so
    // (10.3, 30.4) becomes (10.25, 30) and (-3.9, 29.6) becomes (-4, 30).
    QTransform to_device, filled_at;
    bool smooth;
    // The largest difference allowed in a colour channel: 0 where both pictures should match
    // exactly, 1 where blending a smooth glyph picture may round differently.
    int tolerance;
  };
  const Case cases[] = {
      {QTransform(s, 0, 0, s, 10, 30), QTransform(s, 0, 0, s, 10, 30), true, 1},
      {QTransform(s, 0, 0, s, 10, 30), QTransform(s, 0, 0, s, 10, 30), false, 0},  // low quality
      {QTransform(s, 0, 0, s, 10.25, 30), QTransform(s, 0, 0, s, 10.25, 30), true, 1},
      {QTransform(s, 0, 0, s, 10.3, 30.4), QTransform(s, 0, 0, s, 10.25, 30), true, 1},
      {QTransform(s, 0, 0, s, -3.9, 29.6), QTransform(s, 0, 0, s, -4, 30), true, 1},
      {QTransform(0, s, -s, 0, 30, 10.3), QTransform(0, s, -s, 0, 30, 10.3), true, 0},  // turned
  };
  for (const Case& c : cases) {
    QImage drawn(64, 48, QImage::Format_ARGB32_Premultiplied);
    drawn.fill(Qt::white);
    // Copied while still blank, so both pictures start from the same white ground.
    QImage filled = drawn;
    {
      // The painter lives in its own block so that it has finished with the image before the
      // pixels are read.
      QPainter p(&drawn);
      p.setRenderHint(QPainter::Antialiasing, c.smooth);
      // Without a limit the glyph is drawn at full precision, so a difference cannot come from the
      // budget.
      FrameMeter meter = FrameMeter::Unlimited();
      fonts.Draw(p, path, c.to_device, QColor(0, 0, 128), meter);
      // Draw leaves the glyph's transform on the painter, so whoever draws next with the same
      // painter must set their own.
      EXPECT_EQ(p.transform(), c.to_device);
    }
    {
      QPainter p(&filled);
      p.setRenderHint(QPainter::Antialiasing, c.smooth);
      p.setTransform(c.filled_at);
      // True for moved or scaled text. The turned case is compared with the engine's own filler,
      // the one Draw uses for it, which is why its tolerance is 0.
      if (c.to_device.type() <= QTransform::TxScale) {
        p.fillPath(path, QColor(0, 0, 128));
      } else {
        FrameMeter meter = FrameMeter::Unlimited();
        FillPathInView(p, path, QColor(0, 0, 128), meter);
      }
    }
    int ink = 0, worst = 0;
    for (int y = 0; y < 48; ++y) {
      for (int x = 0; x < 64; ++x) {
        const QRgb a = drawn.pixel(x, y), b = filled.pixel(x, y);
        // Compared with opaque white including alpha, since the image has an alpha channel.
        ink += a != 0xFFFFFFFFu ? 1 : 0;
        worst = std::max({worst, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                          std::abs(qBlue(a) - qBlue(b))});
      }
    }
    EXPECT_GT(ink, 40) << c.to_device.dx() << (c.smooth ? " smooth" : " rough");
    EXPECT_LE(worst, c.tolerance) << c.to_device.dx() << (c.smooth ? " smooth" : " rough");
  }
}

// The text names glyphs by index, so the codes in the font are what links a glyph to a letter of
// the system font.
TEST(SwfEditTextTest, StaticTextInADeviceFontDrawsTheSystemFont) {
  // Glyphs 0 and 1 of a font that has only their codes.
  std::vector<std::vector<uint8_t>> tags{Background(255, 255, 255), DeviceFontWithCodes(1), DeviceTextAW(2, 1)};
  tags.push_back(PlaceObject2(Place{1, false, 2, Matrix{}, std::nullopt, std::nullopt}));
  tags.push_back(ShowFrame());
  SwfPlayer player;
  ASSERT_TRUE(player.LoadMovie(Movie(100, 50, 1, tags)));
  const SwfFont* font = player.movie()->FindFont(1);
  ASSERT_NE(font, nullptr);
  EXPECT_EQ(font->name, "_sans");
  // Glyph 1 is 'W', which checks the way from code to glyph; the text itself needs the opposite
  // way.
  EXPECT_EQ(font->GlyphOf('W'), 1);
  // With no outlines in the movie's font, the ink counted below has to come from a system font.
  EXPECT_FALSE(font->HasOutlines());
  const QImage img = player.RenderImage(100, 50);
  int ink = 0;
  for (int y = 0; y < 50; ++y) {
    for (int x = 0; x < 100; ++x) ink += Pixel(img, x, y) != 0xFFFFFFu ? 1 : 0;
  }
  EXPECT_GT(ink, 20) << "no text drawn";
}

}  // namespace
}  // namespace morva::swfplay
