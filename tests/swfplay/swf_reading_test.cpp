// Well-formed movies that players accept, whatever odd but legal form their
// tags take: each is read and the red box placed after the odd part shows.
#include <gtest/gtest.h>

#include "golden.h"
#include "swf_fixtures.h"
#include "swfplay/swf_player.h"

namespace morva::swfplay {
namespace {

using namespace morva::swftest;

// A movie file written by hand: the tags as given (no End added unless
// `with_end`), the declared length off by `length_delta`, compressed or not.
std::vector<uint8_t> RawMovie(const std::vector<std::vector<uint8_t>>& tags, bool with_end, int length_delta,
                              bool compress) {
  BitWriter body;
  Rect(body, 0, 40 * 20, 0, 40 * 20);
  body.U16(0x0C00);
  body.U16(1);
  for (const auto& t : tags) body.Bytes(t);
  if (with_end) body.Bytes(End());
  const auto& b = body.bytes();
  BitWriter file;
  file.U8(compress ? 'C' : 'F');
  file.U8('W');
  file.U8('S');
  file.U8(5);
  file.U32(static_cast<uint32_t>(static_cast<int64_t>(8 + b.size()) + length_delta));
  file.Bytes(compress ? Zlib(b) : b);
  return file.bytes();
}

// A box shape placed at depth 10 and the frame shown, after `before`.
std::vector<std::vector<uint8_t>> WithBox(std::vector<std::vector<uint8_t>> before) {
  before.push_back(BoxShape(900, 255, 0, 0, 800));
  before.push_back(PlaceObject2(Place{10, false, 900, Matrix{}, std::nullopt, std::nullopt}));
  before.push_back(ShowFrame());
  return before;
}

// DefineSprite written by hand: id, frame count, then the bytes as given.
std::vector<uint8_t> RawSprite(uint16_t id, uint16_t frames, const std::vector<uint8_t>& rest) {
  BitWriter w;
  w.U16(id);
  w.U16(frames);
  w.Bytes(rest);
  return Tag(39, w.bytes());
}

// A DefineFont2 of a device font: name only, no glyphs; `with_offset` adds
// the code table offset that some writers leave in.
std::vector<uint8_t> DeviceFont2(uint16_t id, bool with_offset, bool layout) {
  BitWriter w;
  w.U16(id);
  w.U8(layout ? 0x80 : 0x00);
  w.U8(0);
  w.U8(5);
  w.Bytes({'_', 's', 'a', 'n', 's'});
  w.U16(0);
  if (with_offset) w.U16(2);
  if (layout) {
    w.U16(800);
    w.U16(200);
    w.U16(0);
    w.U16(0);  // kerning count
  }
  return Tag(48, w.bytes());
}

std::vector<uint8_t> FontInfo(uint16_t id, const std::vector<uint8_t>& codes) {
  BitWriter w;
  w.U16(id);
  w.U8(4);
  w.Bytes({'t', 'e', 's', 't'});
  w.U8(0);  // byte codes
  w.Bytes(codes);
  return Tag(13, w.bytes());
}

// A button of one record showing the box shape 901 in every state, its
// record flags carrying `upper` bits above the four states.
std::vector<uint8_t> ButtonWithRecordBits(uint16_t id, uint8_t upper, bool first_form) {
  BitWriter w;
  w.U16(id);
  if (!first_form) {
    w.U8(0);
    w.U16(0);  // no conditions
  }
  w.U8(static_cast<uint8_t>(upper | 0x0F));
  w.U16(901);
  w.U16(1);
  WriteMatrix(w, Matrix{});
  if (!first_form) WriteCxform(w, Cxform{});
  w.U8(0);
  if (first_form) w.U8(0);  // no actions
  return Tag(first_form ? 7 : 34, w.bytes());
}

TEST(SwfReadingTest, WellFormedMoviesOfEveryLegalFormPlay) {
  const auto box = WithBox({});
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"zero_frame_sprite", RawMovie(WithBox({RawSprite(5, 0, End()),
                                              PlaceObject2(Place{1, false, 5, Matrix{}, std::nullopt, "s"})}),
                                     true, 0, false)},
      {"zero_frame_sprite_without_end", RawMovie(WithBox({RawSprite(5, 0, {})}), true, 0, false)},
      {"sprite_declaring_more_frames", RawMovie(WithBox({RawSprite(5, 9, ShowFrame())}), true, 0, false)},
      {"device_font_without_glyphs", RawMovie(WithBox({DeviceFont2(3, false, false)}), true, 0, false)},
      {"device_font_with_code_table_offset", RawMovie(WithBox({DeviceFont2(3, true, false)}), true, 0, false)},
      {"device_font_with_layout", RawMovie(WithBox({DeviceFont2(3, true, true)}), true, 0, false)},
      {"font_info_of_a_font", RawMovie(WithBox({DefineFont2Tag(3), FontInfo(3, {'a', 'b'})}), true, 0, false)},
      {"font_info_of_no_font", RawMovie(WithBox({FontInfo(3, {'a'})}), true, 0, false)},
      {"unknown_tags", RawMovie(WithBox({Tag(1000, {1, 2, 3}), Tag(200, {}), Tag(77, std::vector<uint8_t>(70, 9))}),
                                true, 0, false)},
      {"tags_not_drawn", RawMovie(WithBox({Tag(60, {1, 0, 1, 0, 20, 0, 20, 0, 0, 2}), Tag(58, {0, 0, 0}),
                                           Tag(18, {0x0F, 0x0F, 0, 0}), Tag(56, {0, 0})}),
                                  true, 0, false)},
      {"long_header_for_a_short_tag", RawMovie(WithBox({Tag(9, {1, 2, 3}, true)}), true, 0, false)},
      {"definitions_inside_a_sprite",
       RawMovie(WithBox({DefineSprite(5, 1, {BoxShape(6, 0, 0, 255), ShowFrame()})}), true, 0, false)},
      {"no_end", RawMovie(box, false, 0, false)},
      {"no_end_compressed", RawMovie(box, false, 0, true)},
      {"length_too_large", RawMovie(box, true, 5000, false)},
      {"length_too_small", RawMovie(box, true, -30, false)},
      {"length_zero", RawMovie(box, true, -static_cast<int>(RawMovie(box, true, 0, false).size()), false)},
      {"length_too_large_compressed", RawMovie(box, true, 5000, true)},
      {"length_too_small_compressed", RawMovie(box, true, -30, true)},
      {"no_end_and_length_too_large", RawMovie(box, false, 100, false)},
      {"button2_record_with_the_later_bits",
       RawMovie(WithBox({BoxShape(901, 255, 0, 0, 800), ButtonWithRecordBits(7, 0xF0, false),
                         PlaceObject2(Place{11, false, 7, Matrix{}, std::nullopt, std::nullopt})}),
                true, 0, false)},
      {"button_record_with_the_later_bits",
       RawMovie(WithBox({BoxShape(901, 255, 0, 0, 800), ButtonWithRecordBits(7, 0x30, true),
                         PlaceObject2(Place{11, false, 7, Matrix{}, std::nullopt, std::nullopt})}),
                true, 0, false)},
      {"bytes_after_end", [&] {
         auto b = RawMovie(box, true, 0, false);
         b.insert(b.end(), {1, 2, 3, 4, 5});
         return b;
       }()},
  };
  for (const Case& c : cases) {
    SwfPlayer player;
    ASSERT_TRUE(player.LoadMovie(c.bytes)) << c.name << ": refused, damaged " << player.error_where();
    EXPECT_EQ(player.TotalFrames(), 1) << c.name;
    const QImage img = player.RenderImage(40, 40);
    EXPECT_EQ(Pixel(img, 20, 20), 0xFF0000u) << c.name << ": the box after the odd part is not drawn";
    player.Tick();
    player.SetMouse(20, 20, true);
    player.RenderImage(40, 40);
  }
}

TEST(SwfReadingTest, ButtonRecordBitsOfLaterVersionsMeanNothingBefore) {
  for (const bool first_form : {true, false}) {
    const auto tag = ButtonWithRecordBits(7, 0xF0, first_form);
    const auto body = std::span<const uint8_t>(tag).subspan(2);
    uint16_t id = 0;
    const SwfButton b = first_form ? ParseDefineButton1(body, &id, 5) : ParseDefineButton2(body, &id, 5);
    ASSERT_EQ(b.records.size(), 1u) << first_form;
    EXPECT_EQ(b.records[0].states, 0x0F) << first_form;
    EXPECT_EQ(b.records[0].char_id, 901) << first_form;
    // From the version that brought filter lists, the bit means one follows.
    EXPECT_THROW(first_form ? ParseDefineButton1(body, &id, 8) : ParseDefineButton2(body, &id, 8), DamagedError)
        << first_form;
  }
}

TEST(SwfReadingTest, AMovieWithoutTagsHasOneEmptyFrame) {
  for (bool end : {false, true}) {
    SwfPlayer player;
    ASSERT_TRUE(player.LoadMovie(RawMovie({}, end, 0, false))) << end;
    EXPECT_EQ(player.TotalFrames(), 1);
  }
}

TEST(SwfReadingTest, WhatCannotBeReadIsStillRefusedWhereItIs) {
  const size_t first = RawMovie({}, false, 0, false).size();
  auto cut_tag = RawMovie({BoxShape(1, 1, 2, 3)}, false, 0, false);
  cut_tag.resize(cut_tag.size() - 3);
  auto cut_sprite = RawMovie({RawSprite(5, 1, {0x42})}, false, 0, false);  // half a tag header inside
  std::vector<uint8_t> cut_header = RawMovie({}, true, 0, false);
  cut_header.resize(9);
  std::vector<uint8_t> bad_zlib = RawMovie({BoxShape(1, 1, 2, 3)}, true, 0, true);
  for (size_t i = 12; i < bad_zlib.size(); ++i) bad_zlib[i] ^= 0x5A;
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    std::string where;
  } cases[] = {
      {"tag_cut_short", cut_tag, "DefineShape at byte " + std::to_string(first)},
      {"half_a_tag_header_in_a_sprite", cut_sprite, "tag header at byte " + std::to_string(first + 6)},
      {"header_cut_short", cut_header, "file header at byte 0"},
      {"damaged_compressed_stream", bad_zlib, "file header at byte 0"},
  };
  for (const Case& c : cases) {
    SwfPlayer player;
    EXPECT_FALSE(player.LoadMovie(c.bytes)) << c.name;
    EXPECT_EQ(player.error_where(), c.where) << c.name;
  }
}

}  // namespace
}  // namespace morva::swfplay
