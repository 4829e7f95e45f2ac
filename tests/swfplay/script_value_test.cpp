#include <gtest/gtest.h>

#include <cmath>

#include "swfplay/script/value.h"

namespace morva::swfplay::script {
namespace {

TEST(ScriptValueTest, NumbersPrintAsAPlayerPrintsThem) {
  struct Case {
    double n;
    const char* text;
  };
  const Case cases[] = {
      {0, "0"},
      {-0.0, "0"},
      {1, "1"},
      {-42, "-42"},
      {0.5, "0.5"},
      {1.0 / 3, "0.333333333333333"},
      {2.0 / 3, "0.666666666666667"},
      {0.1 + 0.2, "0.3"},
      {123456789012345, "123456789012345"},
      {1e15, "1e+15"},
      {1234567890123456789.0, "1.23456789012346e+18"},
      {0.0001, "0.0001"},
      {0.00001, "0.00001"},
      {0.000015, "0.000015"},
      {6.103515625e-05, "0.00006103515625"},
      {0.0000508052634252909, "0.0000508052634252909"},
      {7.62939453125e-6, "7.62939453125e-6"},
      {-1.5e-7, "-1.5e-7"},
      {1e-9, "1e-9"},
      // Exact halves round upward.
      {4096.000244140625, "4096.00024414063"},
      {-2.384185791015625e-7, "-2.38418579101563e-7"},
      {1.000030517578125, "1.00003051757813"},
      {999999999999999.5, "1e+15"},
      {1e100, "1e+100"},
      {std::cos(M_PI / 2), "6.12323399573677e-17"},
      {3.14159265358979, "3.14159265358979"},
      {100.25, "100.25"},
      {NAN, "NaN"},
      {INFINITY, "Infinity"},
      {-INFINITY, "-Infinity"},
  };
  for (const Case& c : cases) EXPECT_EQ(NumberToString(c.n), c.text) << c.text;
}

TEST(ScriptValueTest, ConversionsFollowTheFileVersion) {
  struct Case {
    const char* name;
    Value v;
    int version;
    const char* text;
    double number;  // NaN compares as NaN
    bool boolean;
  };
  const Case cases[] = {
      {"undefined in 4", Value(), 4, "", 0, false},
      // Players before 7 write undefined as empty text and count it as 0.
      {"undefined in 5", Value(), 5, "", 0, false},
      {"undefined in 6", Value(), 6, "", 0, false},
      {"undefined in 7", Value(), 7, "undefined", NAN, false},
      {"null", Value::Null(), 5, "null", 0, false},
      {"true", Value::Bool(true), 5, "true", 1, true},
      {"false", Value::Bool(false), 4, "false", 0, false},
      {"number text", Value::String("12.5"), 5, "12.5", 12.5, true},
      {"leading number in 4", Value::String("12abc"), 4, "12abc", 12, true},
      {"leading number in 5", Value::String("12abc"), 5, "12abc", NAN, false},
      {"letters in 4", Value::String("abc"), 4, "abc", 0, false},
      {"letters in 5", Value::String("abc"), 5, "abc", NAN, false},
      {"letters in 7", Value::String("abc"), 7, "abc", NAN, true},
      {"zero text in 5", Value::String("0"), 5, "0", 0, false},
      {"empty text in 4", Value::String(""), 4, "", 0, false},
      {"empty text in 5", Value::String(""), 5, "", NAN, false},
      {"blanks around", Value::String("  7 \n"), 5, "  7 \n", 7, true},
      {"hex in 5", Value::String("0x1F"), 5, "0x1F", NAN, false},
      {"negative hex in 5", Value::String("-0x10"), 5, "-0x10", NAN, false},
      {"hex in 6", Value::String("0x1F"), 6, "0x1F", 31, true},
      {"negative hex in 6", Value::String("-0x10"), 6, "-0x10", -16, true},
      {"hex in 4", Value::String("0x1F"), 4, "0x1F", 0, false},
      {"octal form reads decimal", Value::String("010"), 5, "010", 10, true},
      {"exponent", Value::String("1e3"), 5, "1e3", 1000, true},
      {"Infinity text in 5", Value::String("-Infinity"), 5, "-Infinity", NAN, false},
      {"Infinity text in 6", Value::String("-Infinity"), 6, "-Infinity", -INFINITY, true},
      {"zero-led exponent", Value::String("030e12"), 5, "030e12", 3e13, true},
      {"point first", Value::String(" -.2"), 5, " -.2", -0.2, true},
      {"nan text is no number", Value::String("nan"), 5, "nan", NAN, false},
      {"inf text in 4", Value::String("inf"), 4, "inf", 0, false},
      {"NaN number", Value::Number(NAN), 5, "NaN", NAN, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.v.ToString(c.version), c.text) << c.name;
    const double n = c.v.ToNumber(c.version);
    if (std::isnan(c.number)) {
      EXPECT_TRUE(std::isnan(n)) << c.name << " gave " << n;
    } else {
      EXPECT_EQ(n, c.number) << c.name;
    }
    EXPECT_EQ(c.v.ToBoolean(c.version), c.boolean) << c.name;
  }
}

TEST(ScriptValueTest, IntegerConversionsWrap) {
  EXPECT_EQ(ToInt32(4294967296.0 + 5), 5);
  EXPECT_EQ(ToInt32(2147483648.0), -2147483648);
  EXPECT_EQ(ToInt32(-1.9), -1);
  EXPECT_EQ(ToInt32(NAN), 0);
  EXPECT_EQ(ToUint32(-1), 4294967295u);
  EXPECT_EQ(ToInteger(-2.5), -2);
}

TEST(ScriptValueTest, TextIsCutAtTheLimit) {
  const Value v = Value::String(std::string(kMaxStringBytes + 10, 'a'));
  EXPECT_EQ(v.text().size(), kMaxStringBytes);
}

}  // namespace
}  // namespace morva::swfplay::script
