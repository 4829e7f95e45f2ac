// Fields with long texts: a frame lays out only as much of the text as the
// field shows, so a megabyte of text draws what its start draws, within the
// frame; and the still-frame signature takes a stored text by what it is
// rather than reading it, so a thousand fields of a megabyte each cost no
// more to sign than short ones.

#include <gtest/gtest.h>

#include <QImage>

#include <string>
#include <vector>

#include "support/cpu_clock.h"
#include "swf_meter_movies.h"
#include "swf_text_fixtures.h"
#include "swfplay/script/code_page.h"
#include "swfplay/swf_display_signature.h"
#include "swfplay/swf_player.h"

namespace morva::swfplay {
namespace {

using namespace morva::swftest;

constexpr uint16_t kWordWrap = 0x4000, kMultiline = 0x2000, kReadOnly = 0x0800, kHtml = 0x0002, kOutlines = 0x0001;

std::string Repeated(const std::string& unit, size_t bytes) {
  std::string text;
  text.reserve(bytes + unit.size());
  while (text.size() < bytes) text += unit;
  return text;
}

// A 550 x 400 movie of one field 200 x 45 pixels (two lines of the layout
// font) showing `text`, placed `copies` times a little apart.
std::vector<uint8_t> FieldMovie(uint16_t flags, const std::string& text, int copies = 1) {
  const EditText e = TwoLineField(2, flags, text);
  std::vector<std::vector<uint8_t>> tags{Background(255, 255, 255), LayoutFont2(1), DefineEditText(e)};
  for (int i = 0; i < copies; ++i) {
    tags.push_back(
        PlaceObject2(Place{static_cast<uint16_t>(i + 1), false, 2,
                           Matrix::Translate(200 + (i % 40) * 20, 200 + (i / 40) * 20), std::nullopt, std::nullopt}));
  }
  tags.push_back(ShowFrame());
  return Movie(550, 400, 1, tags);
}

TEST(SwfLongFieldTest, AFieldOfAMegabyteShowsWhatItsStartShows) {
  struct Row {
    const char* name;
    uint16_t flags;
    std::string unit;
  };
  const Row rows[] = {
      {"words wrapped", kMultiline | kWordWrap, "ab ba "},
      {"lines ended by returns", kMultiline, "ab\r"},
      {"one line, never wrapped", 0, "ab"},
      {"html paragraphs", kMultiline | kWordWrap | kHtml, "<p>ab ba</p>"},
  };
  for (const Row& row : rows) {
    SwfPlayer start;
    ASSERT_TRUE(start.LoadMovie(FieldMovie(row.flags, Repeated(row.unit, 16 << 10)))) << row.name;
    const QImage expected = start.RenderImage(550, 400);
    ASSERT_FALSE(start.last_draw_figures().stopped) << row.name;

    SwfPlayer whole;
    ASSERT_TRUE(whole.LoadMovie(FieldMovie(row.flags, Repeated(row.unit, 1 << 20)))) << row.name;
    const QImage drawn = whole.RenderImage(550, 400);
    const SwfPlayer::DrawFigures figures = whole.last_draw_figures();
    EXPECT_FALSE(figures.stopped) << row.name;
    // Laying out the whole megabyte would take four times the budget.
    EXPECT_LT(figures.used, figures.budget / 10) << row.name;
    EXPECT_TRUE(drawn == expected) << row.name;
    // And the field does show its text.
    int inked = 0;
    for (int y = 0; y < drawn.height(); ++y) {
      for (int x = 0; x < drawn.width(); ++x) inked += drawn.pixel(x, y) != 0xFFFFFFFFu;
    }
    EXPECT_GT(inked, 1000) << row.name;
  }
}

TEST(SwfLongFieldTest, SigningFieldsOfLongTextsDoesNotReadThem) {
  // 1,000 fields showing one stored megabyte: reading it per field was
  // 2 GB a signature, about a second; taking it by its storage measured
  // 0.35 ms (RelWithDebInfo); the bound keeps room for the sanitizer build.
  SwfPlayer player;
  ASSERT_TRUE(player.LoadMovie(FieldMovie(kMultiline | kWordWrap, Repeated("ab ba ", 1 << 20), 1000)));
  player.RenderImage(550, 400);
  const SwfDisplaySignature drawn = player.DisplaySignature(550, 400);
  morva_test::ThreadCpuTimer timer;
  const SwfDisplaySignature again = player.DisplaySignature(550, 400);
  EXPECT_LT(timer.ElapsedMs(), 100 * morva_test::kSlowdown);
  EXPECT_TRUE(again.Matches(drawn));
  player.Tick();
  EXPECT_TRUE(player.DisplaySignature(550, 400).Matches(drawn));
}

// A field in the system's font makes a glyph for each character it lays
// out: the frame pays for each, so a field of distinct kanji costs in
// proportion to them and stays within its frame, showing the part of its
// text the frame could lay out (a layout of 2,000 of them took 0.7 s and
// was charged as 2,000 plain characters).
TEST(SwfLongFieldTest, AFieldInTheSystemsFontPaysForTheGlyphsItLaysOut) {
  const CodePage old_page = SystemCodePage();
  SetSystemCodePage(CodePage::kShiftJis);
  const auto movie = [](size_t n) {
    std::string text;
    for (uint16_t code : Kanji(n)) {
      text += static_cast<char>(code >> 8);
      text += static_cast<char>(code & 0xFF);
    }
    EditText e;
    e.id = 2;
    e.xmax = 11000;
    e.ymax = 8000;
    e.flags = kMultiline | kWordWrap | 0x0800;  // read-only, the system's font
    e.font = std::make_pair(uint16_t{1}, uint16_t{240});
    e.text = text;
    return Movie(550, 400, 1,
                 {Background(255, 255, 255), DeviceFont(1, {}), DefineEditText(e),
                  PlaceObject2(Place{1, false, 2, Matrix{}, std::nullopt, std::nullopt}), ShowFrame()});
  };
  const auto used = [&](size_t n) {
    SwfPlayer player;
    EXPECT_TRUE(player.LoadMovie(movie(n)));
    player.RenderImage(550, 400);
    return player.last_draw_figures();
  };
  // Twice as many still fit a small view's frame.
  constexpr size_t kGlyphs = 80;
  const double none = used(0).used;
  const double one = used(kGlyphs).used - none;
  const double two = used(2 * kGlyphs).used - none;
  EXPECT_GT(one, kGlyphs * 200000.0);
  EXPECT_NEAR(two / std::max(one, 1.0), 2.0, 0.25) << one << " then " << two;
  // Past what a frame can pay for, the text shows as far as it was laid out.
  const SwfPlayer::DrawFigures many = used(3000);
  EXPECT_LE(many.used, many.budget * 1.01);
  SetSystemCodePage(old_page);
}

}  // namespace
}  // namespace morva::swfplay
