// A field's lines: what scripts read of its scrolling comes from its text
// and its box, never from whether or how its frames were drawn; a frame
// shows as many lines as the box holds, however the text is made; and a
// script's read of a long field's line count is charged to the script
// budget, kept, and never lets the field take a tick over.

#include <gtest/gtest.h>

#include <QImage>

#include <functional>
#include <string>
#include <vector>

#include "script_assembler.h"
#include "script_test_support.h"
#include "swf_text_fixtures.h"
#include "swfplay/script/code_page.h"
#include "swfplay/swf_player.h"

namespace morva::swfplay {
namespace {

using namespace morva::swftest;

constexpr uint16_t kWordWrap = 0x4000, kMultiline = 0x2000, kReadOnly = 0x0800, kHtml = 0x0002, kOutlines = 0x0001;

std::string Trace(const std::string& path) { return "push \"" + path + "\"; getvariable; trace\n"; }

// A movie of one field (the layout font's squares, two lines high, showing
// the variable "t", first `text`) and one script a frame; the last frame
// stops.
std::vector<uint8_t> ScriptedField(const std::vector<std::string>& frames, const std::string& text = "") {
  EditText e = TwoLineField(2, kMultiline, text);
  e.variable = "t";
  std::vector<std::vector<uint8_t>> tags{Background(255, 255, 255), LayoutFont2(1), DefineEditText(e),
                                         PlaceObject2(Place{1, false, 2, Matrix::Translate(400, 400)})};
  for (size_t i = 0; i < frames.size(); ++i) {
    std::string script = frames[i];
    if (i + 1 == frames.size()) script += "\nstop";
    tags.push_back(DoAction(ScriptAssembler::Assemble(script)));
    tags.push_back(ShowFrame());
  }
  return Movie(550, 400, static_cast<uint16_t>(frames.size()), tags);
}

// "line 1\nline 2\n...": `n` paragraphs.
std::string NumberedLines(int n) {
  std::string text;
  for (int i = 1; i <= n; ++i) text += (i > 1 ? "\\n" : "") + std::string("line ") + std::to_string(i);
  return text;
}

// Plays `movie` for `ticks` frames, drawing each into a view of `width` x
// `height` (none when 0), and gives its trace lines.
std::string Play(const std::vector<uint8_t>& movie, int ticks, int width, int height,
                 const std::function<void(SwfPlayer&)>& setup = {}) {
  TraceHost host;
  SwfPlayer player;
  player.SetHost(&host);
  if (setup) setup(player);
  EXPECT_TRUE(player.LoadMovie(movie)) << player.error();
  for (int i = 0; i < ticks; ++i) {
    if (width > 0) player.RenderImage(width, height);
    player.Tick();
  }
  return JoinLines(host.lines);
}

TEST(SwfFieldLinesTest, WhatScriptsReadOfScrollingDoesNotDependOnDrawing) {
  // Frame 1 sets a text of 30 lines; frame 2 scrolls it to line 17 (of 29
  // that can be first); frame 3 makes it one line, frame 4 long again.
  const std::vector<uint8_t> movie = ScriptedField({
      "push \"t\", \"" + NumberedLines(30) + "\"; setvariable",
      "push \"t.scroll\", 17; setvariable\n" + Trace("t.scroll") + Trace("t.maxscroll"),
      Trace("t.scroll") + "push \"t\", \"short\"; setvariable\n" + Trace("t.scroll") + Trace("t.maxscroll"),
      "push \"t\", \"" + NumberedLines(30) + "\"; setvariable\n" + Trace("t.scroll") +
          "push \"t.scroll\", 99; setvariable\n" + Trace("t.scroll"),
  });
  const std::string expected = "17|29|17|1|1|1|29";
  struct View {
    const char* name;
    int width, height;
  } views[] = {{"never drawn", 0, 0},
               {"drawn at 550 x 400", 550, 400},
               {"drawn at 128 x 128", 128, 128},
               {"drawn at 1920 x 1080", 1920, 1080}};
  for (const View& v : views) EXPECT_EQ(Play(movie, 5, v.width, v.height), expected) << v.name;
}

// Counts the pixels of two pictures that differ.
int Differing(const QImage& a, const QImage& b) {
  int n = 0;
  for (int y = 0; y < a.height(); ++y) {
    for (int x = 0; x < a.width(); ++x) n += a.pixel(x, y) != b.pixel(x, y);
  }
  return n;
}

// Rows of a picture with ink (not the white ground) in them.
int InkedRows(const QImage& image) {
  int rows = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      if (image.pixel(x, y) != 0xFFFFFFFFu) {
        ++rows;
        break;
      }
    }
  }
  return rows;
}

// A read-only field filling a 550 x 400 stage, in the system's font at 12
// points, showing `text`.
std::vector<uint8_t> StageField(uint16_t flags, const std::string& text, const std::vector<uint16_t>& codes = {}) {
  EditText e;
  e.id = 2;
  e.xmax = 11000;
  e.ymax = 8000;
  e.flags = static_cast<uint16_t>(flags | kReadOnly);
  e.font = std::make_pair(uint16_t{1}, uint16_t{240});
  e.text = text;
  return Movie(550, 400, 1,
               {Background(255, 255, 255), DeviceFont(1, codes), DefineEditText(e),
                PlaceObject2(Place{1, false, 2, Matrix{}, std::nullopt, std::nullopt}), ShowFrame()});
}

TEST(SwfFieldLinesTest, AFieldShowsTheLinesItsBoxHoldsWhateverItsTextIsMadeOf) {
  const CodePage old_page = SystemCodePage();
  SetSystemCodePage(CodePage::kShiftJis);
  // 12,000 runs of HTML, each a word in its own colour; and 12,000
  // double-byte characters (a hundred kanji over and over, as a page of
  // Japanese repeats its characters). Each fills the box many times over;
  // a frame used to lay out their first bytes only and show a line or two.
  std::string html;
  for (int i = 0; i < 12000; ++i) {
    char color[8];
    std::snprintf(color, sizeof color, "%06X", (i * 7919) & 0x7F7F7F);
    html += "<font color=\"#" + std::string(color) + "\">word" + std::to_string(i % 10) + " </font>";
  }
  const std::vector<uint16_t> kanji = Kanji(100);
  std::string wide;
  for (int i = 0; i < 12000; ++i) {
    wide += static_cast<char>(kanji[i % kanji.size()] >> 8);
    wide += static_cast<char>(kanji[i % kanji.size()] & 0xFF);
  }
  struct Row {
    const char* name;
    std::vector<uint8_t> movie;
  } rows[] = {
      {"12,000 runs of html", StageField(kMultiline | kWordWrap | kHtml, "<p>" + html + "</p>")},
      {"12,000 double-byte characters", StageField(kMultiline | kWordWrap, wide, kanji)},
  };
  for (const Row& row : rows) {
    SwfPlayer whole;
    ASSERT_TRUE(whole.LoadMovie(row.movie)) << row.name;
    whole.SetUnmeteredDrawing(true);
    const QImage expected = whole.RenderImage(550, 400);

    SwfPlayer metered;
    ASSERT_TRUE(metered.LoadMovie(row.movie)) << row.name;
    const QImage drawn = metered.RenderImage(550, 400);
    const SwfPlayer::DrawFigures figures = metered.last_draw_figures();
    EXPECT_FALSE(figures.stopped) << row.name << ": " << figures.used << " of " << figures.budget;
    // The same lines, all the box holds (rows of ink over most of it).
    EXPECT_EQ(InkedRows(drawn), InkedRows(expected)) << row.name;
    EXPECT_GT(InkedRows(drawn), 250) << row.name;
    EXPECT_LT(Differing(drawn, expected), 550 * 400 / 1000) << row.name;
  }
  SetSystemCodePage(old_page);
}

TEST(SwfFieldLinesTest, AFrameLaysOutWhatItsBoxShowsOfAMegabyte) {
  // A megabyte of each kind: the frame's work is that of a field of 64 KB
  // (which fills the box too).
  const CodePage old_page = SystemCodePage();
  SetSystemCodePage(CodePage::kShiftJis);
  const std::vector<uint16_t> kanji = Kanji(100);
  const auto repeated = [](const std::string& unit, size_t bytes) {
    std::string text;
    while (text.size() < bytes) text += unit;
    return text;
  };
  std::string wide_unit;
  for (uint16_t code : kanji) {
    wide_unit += static_cast<char>(code >> 8);
    wide_unit += static_cast<char>(code & 0xFF);
  }
  struct Row {
    const char* name;
    uint16_t flags;
    std::string unit;
  } rows[] = {
      {"html runs", kMultiline | kWordWrap | kHtml, "<font color=\"#102030\">word </font>"},
      {"double-byte characters", kMultiline | kWordWrap, wide_unit},
      {"one paragraph, never wrapped", kMultiline, "word "},
  };
  for (const Row& row : rows) {
    SwfPlayer small;
    ASSERT_TRUE(small.LoadMovie(StageField(row.flags, repeated(row.unit, 64 << 10), kanji))) << row.name;
    const QImage expected = small.RenderImage(550, 400);
    const double small_used = small.last_draw_figures().used;

    SwfPlayer large;
    ASSERT_TRUE(large.LoadMovie(StageField(row.flags, repeated(row.unit, 1 << 20), kanji))) << row.name;
    const QImage drawn = large.RenderImage(550, 400);
    EXPECT_FALSE(large.last_draw_figures().stopped) << row.name;
    EXPECT_LT(large.last_draw_figures().used, small_used * 1.05) << row.name;
    EXPECT_TRUE(drawn == expected) << row.name;
  }
  SetSystemCodePage(old_page);
}

// One 1 MB field of short paragraphs; every frame reads its line count.
std::vector<uint8_t> MaxscrollEveryFrame(int frames) {
  std::string text;
  while (text.size() < (1u << 20)) text += "ab\r";
  return ScriptedField(std::vector<std::string>(static_cast<size_t>(frames), Trace("t.maxscroll")), text);
}

TEST(SwfFieldLinesTest, AScriptReadOfTheLineCountIsChargedToTheScriptsAndKept) {
  // 349,526 paragraphs of "ab", one to a line: 349,525 can be the first.
  SwfPlayer player;
  TraceHost host;
  player.SetHost(&host);
  // The steps decide, not the clock of a busy machine.
  SwfLimits limits;
  limits.max_script_ms = 60000;
  player.SetLimits(limits);
  ASSERT_TRUE(player.LoadMovie(MaxscrollEveryFrame(3)));
  // The first read breaks the whole text: its characters are charged.
  EXPECT_GT(player.actions_run(), 1000 * 1000 / 64);
  player.Tick();
  // The next reads find the lines kept.
  EXPECT_LT(player.actions_run(), 100);
  player.Tick();
  EXPECT_LT(player.actions_run(), 100);
  EXPECT_EQ(JoinLines(host.lines), "349525|349525|349525");
}

TEST(SwfFieldLinesTest, ALineCountPastTheScriptBudgetStopsTheScriptAndGoesOnNextFrame) {
  // A budget of 20,000 steps: a megabyte's lines take about seven of them.
  SwfLimits limits;
  limits.max_actions_per_frame = 20000;
  limits.max_script_ms = 60000;
  const std::string trace = Play(MaxscrollEveryFrame(20), 20, 0, 0, [&](SwfPlayer& p) { p.SetLimits(limits); });
  // The reads of the first frames stop their scripts (no trace); the lines
  // broken are kept, so a later frame reads the whole count, and every
  // frame after it.
  const std::string count = "349525";
  ASSERT_GE(trace.size(), count.size());
  EXPECT_EQ(trace.substr(0, count.size()), count);
  EXPECT_EQ(trace.substr(trace.size() - count.size()), count);
  EXPECT_LT(trace.size(), 17 * (count.size() + 1)) << "too few frames were stopped: " << trace;
  SwfPlayer player;
  player.SetLimits(limits);
  ASSERT_TRUE(player.LoadMovie(MaxscrollEveryFrame(2)));
  // Past the budget a few more steps are counted as the script stops.
  EXPECT_LE(player.actions_run(), 20000 + 64);
}

}  // namespace
}  // namespace morva::swfplay
