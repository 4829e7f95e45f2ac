#include <gtest/gtest.h>

#include "model/action_rec_list.h"
#include "record_fixtures.h"

namespace morva {
namespace {

using test::Bytes;
using test::Hex;

Bytes Payload(const CActionRecList& l, int i) { return l.GetAt(i)->payload; }

TEST(ActionRecList, InsertBoundsAndDefaults) {
  CActionRecList l;
  EXPECT_TRUE(l.InsertPlay(0));
  EXPECT_TRUE(l.InsertStop(1));  // index = count appends
  EXPECT_FALSE(l.InsertStop(3));  // count + 1
  EXPECT_FALSE(l.InsertStop(-1));
  EXPECT_EQ(l.GetCount(), 2);
  const uint8_t codes[] = {0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x81, 0x83, 0x8A, 0x8B, 0x8C};
  for (uint8_t code : codes) EXPECT_TRUE(l.InsertDefault(l.GetCount(), code)) << int(code);
  EXPECT_FALSE(l.InsertDefault(0, 0x99));
  EXPECT_EQ(l.GetCount(), 13);
  EXPECT_EQ(Payload(l, 8), Hex("0000"));
  EXPECT_EQ(Payload(l, 9), Hex("0000"));
  EXPECT_EQ(Payload(l, 10), Hex("000000"));
  EXPECT_EQ(Payload(l, 11), Hex("00"));
  EXPECT_EQ(l.GetActionName(9), "Get URL");
  EXPECT_EQ(l.GetActionName(13), "");
  EXPECT_EQ(l.GetAt(13), nullptr);
  EXPECT_TRUE(l.RemoveAt(0));
  EXPECT_FALSE(l.RemoveAt(12));
  uint8_t code = 0;
  uint16_t length = 0;
  uint8_t buffer[4] = {};
  EXPECT_TRUE(l.GetRecord(0, code, length));
  EXPECT_FALSE(l.GetRecord(0, code, length, buffer));  // empty payload
  EXPECT_TRUE(l.GetRecord(7, code, length, buffer));
  EXPECT_EQ(code, 0x81);
  EXPECT_EQ(length, 2);
}

TEST(ActionRecList, SetArgumentsParsesAndClamps) {
  struct Case {
    const char* name;
    uint8_t code;
    std::optional<std::string_view> first, second;
    bool result;
    Bytes payload;
  } cases[] = {
      {"goto_frame", 0x81, "12", {}, true, Hex("0c00")},
      {"goto_negative_is_0", 0x81, "-5", {}, true, Hex("0000")},
      {"goto_too_large_clamps", 0x81, "70000", {}, true, Hex("ffff")},
      {"goto_not_a_number_is_0", 0x81, "abc", {}, true, Hex("0000")},
      {"goto_absent_keeps", 0x81, {}, {}, true, Hex("0000")},
      {"wait_both", 0x8A, "258", "7", true, Hex("020107")},
      {"wait_negatives", 0x8A, "-5", "-1", true, Hex("000000")},
      {"wait_skip_clamps", 0x8A, "1", "300", true, Hex("0100ff")},
      {"wait_only_skip", 0x8A, {}, "9", true, Hex("000009")},
      {"url_both", 0x83, "u", "t", true, Hex("75007400")},
      {"url_only_url_keeps_target", 0x83, "x", {}, true, Hex("78 00 00")},
      {"target", 0x8B, "/a", {}, true, Hex("2f6100")},
      {"label", 0x8C, "L", {}, true, Hex("4c00")},
      {"no_payload_code_unchanged", 0x06, "5", "6", true, Hex("")},
  };
  for (const auto& c : cases) {
    CActionRecList l;
    ASSERT_TRUE(l.InsertDefault(0, c.code)) << c.name;
    EXPECT_EQ(l.SetArguments(0, c.first, c.second), c.result) << c.name;
    EXPECT_EQ(Payload(l, 0), c.payload) << c.name;
  }
  CActionRecList l;
  EXPECT_FALSE(l.SetArguments(0, "1"));
  l.InsertGetUrl(0, "keep", "t");
  l.SetArguments(0, std::nullopt, "new");
  EXPECT_EQ(Payload(l, 0), Hex("6b656570 00 6e6577 00"));
}

TEST(ActionRecList, UrlThatWouldOverflowTheLengthIsRefused) {
  CActionRecList l;
  const std::string url(65000, 'u');
  EXPECT_TRUE(l.InsertGetUrl(0, url, std::string(533, 't')));  // 65535 bytes with both NULs
  EXPECT_EQ(l.GetAt(0)->length(), 65535);
  EXPECT_FALSE(l.InsertGetUrl(1, url, std::string(534, 't')));
  EXPECT_EQ(l.GetCount(), 1);
  EXPECT_FALSE(l.SetArguments(0, std::nullopt, std::string(534, 't')));
  EXPECT_EQ(l.GetAt(0)->length(), 65535);
  EXPECT_FALSE(l.InsertGotoLabel(1, std::string(65535, 'l')));
  EXPECT_TRUE(l.InsertGotoLabel(1, std::string(65534, 'l')));
}

TEST(ActionRecList, ArgumentTexts) {
  struct Case {
    const char* name;
    ActionRecord record;
    std::string text;
  } cases[] = {
      {"goto", {0x81, {3, 0}}, "frame=3"},
      {"goto_short", {0x81, {3}}, ""},
      {"wait", {0x8A, {2, 1, 5}}, "frame=258 : skip count=5"},
      {"url_empty", {0x83, {0, 0}}, "url=\"\" : target=\"\""},
      {"url", {0x83, {'a', 0, 'b', 0}}, "url=\"a\" : target=\"b\""},
      // A target without its NUL ends at the payload's end.
      {"url_target_unterminated", {0x83, {'a', 0, 'b', 'c'}}, "url=\"a\" : target=\"bc\""},
      {"url_no_inner_nul", {0x83, {'a', 'b', 0}}, ""},
      {"target", {0x8B, {'/', 'x', 0}}, "target=\"/x\""},
      {"label_unterminated", {0x8C, {'a', 'b'}}, "label=\"ab\""},
      {"label_empty_payload", {0x8C, {}}, ""},
      {"play", {0x06, {}}, ""},
      {"unknown_code", {0x99, {1, 2}}, ""},
  };
  for (const auto& c : cases) {
    CActionRecList l;
    l.Add(c.record);
    EXPECT_EQ(l.GetArgumentText(0), c.text) << c.name;
  }
  EXPECT_EQ(CActionRecList().GetArgumentText(0), "");
}

TEST(ActionRecList, DamagedFormsChangeNothing) {
  struct Case {
    const char* name;
    Bytes bytes;
    bool ok;
    int count;
  } cases[] = {
      {"negative_count_is_empty", Hex("ffffffff"), true, 0},
      {"zero_count", Hex("00000000"), true, 0},
      {"count_beyond_the_bytes", Hex("ffffff7f 060000"), false, 1},
      {"payload_past_the_end", Hex("01000000 83 0500 6100"), false, 1},
  };
  for (const auto& c : cases) {
    CActionRecList l;
    l.InsertPlay(0);
    ByteReader r(c.bytes);
    if (c.ok) {
      EXPECT_NO_THROW(l.ReadFlat(r)) << c.name;
    } else {
      EXPECT_THROW(l.ReadFlat(r), DamagedError) << c.name;
    }
    EXPECT_EQ(l.GetCount(), c.count) << c.name;
  }
}

TEST(ActionRecList, KeyTableAndConditions) {
  const auto keys = GetActionKeyCodes();
  ASSERT_EQ(keys.size(), 109u);
  EXPECT_EQ(keys[0].code, 1);
  EXPECT_STREQ(keys[0].name, "<Left>");
  EXPECT_EQ(keys[14].code, 32);
  EXPECT_STREQ(keys[14].name, "<Space>");
  for (size_t i = 0; i < keys.size(); ++i) {
    EXPECT_LE(std::strlen(keys[i].name), ActionKeyCode::kMaxNameBytes) << keys[i].code;
    if (i > 0) {
      EXPECT_LT(keys[i - 1].code, keys[i].code);
    }
    if (keys[i].code > 32) {
      EXPECT_EQ(keys[i].name[0], static_cast<char>(keys[i].code));
    }
  }
  EXPECT_STREQ(keys[15].name, "! (\x8A\xB4\x92Q\x95\x84)");  // 感嘆符
  EXPECT_STREQ(keys[108].name, "~ (\xC1\xD9\xC0\xDE)");       // ﾁﾙﾀﾞ
  EXPECT_STREQ(keys[47].name, "A (\x89\x70\x91\xE5)");        // 英大
  const auto conds = GetButtonConditionNames();
  ASSERT_EQ(conds.size(), 7u);
  EXPECT_EQ(conds[3].bit, 0x08);
  EXPECT_STREQ(conds[3].name, "RELEASE");
  EXPECT_STREQ(conds[6].name, "RELEASE OUTSIDE");
}

}  // namespace
}  // namespace morva
