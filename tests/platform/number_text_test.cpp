/*
 * Pins number reading and formatting to what the C library does in the "C" locale, whatever locale
 * is set. Two tables hold the expected results, and the Check functions run them once under "C"
 * and once under a locale with a decimal comma. The last test compares the tables and a sweep of
 * values with strtod, strtof and snprintf themselves. The locale is state of the whole process, so
 * the tests that rely on "C" set it first.
 */
#include "platform/number_text.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "support/comma_locale.h"

namespace morva {
namespace {

// What strtod makes of a text in the "C" locale: nothing (used 0), or a
// value and the characters read.
struct ReadCase {
  const char* text;
  // When false, CheckReadCases compares neither value nor used.
  bool read;
  double value;
  // Leading white space counts too: " 7" uses 2 characters.
  size_t used;
};

const double kInf = INFINITY;

// An exponent or hex prefix without digits is left unread: "1e+" gives 1 with one character used,
// and "0x" gives just its 0. Values beyond double's range still count as read, as infinity or as
// zero.
const ReadCase kReadCases[] = {
    {"12.5", true, 12.5, 4},
    {"12.5abc", true, 12.5, 4},
    {"29.97", true, 29.97, 5},
    {" 7", true, 7, 2},
    {"\t\n\v\f\r 7", true, 7, 7},
    {"", false, 0, 0},
    {"   ", false, 0, 0},
    {"-", false, 0, 0},
    {"+", false, 0, 0},
    {".", false, 0, 0},
    {"abc", false, 0, 0},
    {"--1", false, 0, 0},
    {"+-1", false, 0, 0},
    {"- 1", false, 0, 0},
    {"1e3", true, 1000, 3},
    {"1E-2x", true, 0.01, 4},
    {"1e", true, 1, 1},
    {"1e+", true, 1, 1},
    {"-0.5", true, -0.5, 4},
    {"+.5", true, 0.5, 3},
    {"5.", true, 5, 2},
    // A comma is never the decimal mark: the number ends before it.
    {"12,5", true, 12, 2},
    {"0,5", true, 0, 1},
    {"0x1A", true, 26, 4},
    {"-0X.8p1", true, -1, 7},
    {"0x", true, 0, 1},
    {"0xg", true, 0, 1},
    {"0x.p1", true, 0, 1},
    {"0x-1", true, 0, 1},
    {"inf", true, kInf, 3},
    {"-Infinity!", true, -kInf, 9},
    {"nan", true, NAN, 3},
    {"-NaN(abc)x", true, -NAN, 9},
    {"1e999", true, kInf, 5},
    {"-1e999", true, -kInf, 6},
    {"1e-400", true, 0, 6},
    {"0.0000001e-320", true, 0, 14},
    {"4e-320", true, 4e-320, 6},
    {"0x1p-1080", true, 0, 9},
    {"0x1p2000", true, kInf, 8},
    {"17976931348623159e292", true, kInf, 21},
    {"1e39", true, 1e39, 4},
    {"1e-46", true, 1e-46, 5},
    {"\xEF\xBC\x91\xEF\xBC\x92", false, 0, 0},  // full-width "１２"
};

// NaN equals nothing, not even itself, so it is tested by kind and its sign is ignored. For the
// rest the sign is compared apart, because -0.0 == 0.0 holds and would hide a lost minus.
void ExpectSameNumber(double expected, double actual, const std::string& what) {
  if (std::isnan(expected)) {
    EXPECT_TRUE(std::isnan(actual)) << what;
  } else {
    EXPECT_EQ(expected, actual) << what;
    EXPECT_EQ(std::signbit(expected), std::signbit(actual)) << what;
  }
}

void CheckReadCases(const char* locale_name) {
  for (const ReadCase& c : kReadCases) {
    const std::string what = std::string(locale_name) + " \"" + c.text + "\"";
    // No row expects 99, so a call that leaves this untouched cannot pass.
    size_t used = 99;
    const std::optional<double> v = ReadLeadingDouble(c.text, &used);
    ASSERT_EQ(v.has_value(), c.read) << what;
    if (!c.read) continue;
    ExpectSameNumber(c.value, *v, what);
    EXPECT_EQ(used, c.used) << what;
    const std::optional<float> f = ReadLeadingFloat(c.text);
    ASSERT_TRUE(f.has_value()) << what;
    // Only values well inside float's range are compared: casting 1e39 to float is undefined, and
    // tiny ones such as 4e-320 would vanish. NaN, infinity and zero drop out here as well.
    if (std::isfinite(c.value) && std::fabs(c.value) < 1e30 && std::fabs(c.value) > 1e-30) {
      EXPECT_EQ(*f, static_cast<float>(c.value)) << what;
    }
  }
}

struct FormatCase {
  double value;
  // Decimals for the fixed form, significant digits for the general one: 12.5 with 2 gives "12.50"
  // and "12".
  int digits;
  const char* fixed;    // "%.*f"
  const char* general;  // "%.*g"
};

// Exact ties go to the even digit, so 0.125 with 2 decimals is 0.12 and 2.5 with none is 2. The
// rows cast to float show the error a float carries once widened: 29.97 becomes 29.969999313.
const FormatCase kFormatCases[] = {
    {12.5, 2, "12.50", "12"},
    {29.97, 2, "29.97", "30"},
    {static_cast<float>(29.97), 9, "29.969999313", "29.9699993"},
    {static_cast<float>(0.1), 9, "0.100000001", "0.100000001"},
    {0.5, 1, "0.5", "0.5"},
    {0.125, 2, "0.12", "0.12"},
    {2.5, 0, "2", "2"},
    {-0.04, 1, "-0.0", "-0.04"},
    {-0.0, 2, "-0.00", "-0"},
    {1e21, 1, "1000000000000000000000.0", "1e+21"},
    {123456789012.0, 9, "123456789012.000000000", "1.23456789e+11"},
    {1e-5, 9, "0.000010000", "1e-05"},
    {kInf, 2, "inf", "inf"},
    {-kInf, 2, "-inf", "-inf"},
};

void CheckFormatCases(const char* locale_name) {
  for (const FormatCase& c : kFormatCases) {
    const std::string what = std::string(locale_name) + " " + c.fixed;
    EXPECT_EQ(FormatFixedNumber(c.value, c.digits), c.fixed) << what;
    EXPECT_EQ(FormatGeneralNumber(c.value, c.digits), c.general) << what;
  }
}

TEST(NumberText, ReadsAndWritesAsTheCLocaleDoes) {
  std::setlocale(LC_ALL, "C");
  CheckReadCases("C");
  CheckFormatCases("C");
}

TEST(NumberText, ReadsAndWritesTheSameInACommaDecimalLocale) {
  morva_test::CommaDecimalLocale comma;
  if (!comma.entered) GTEST_SKIP() << comma.why;
  // The locale really has a comma: the C library reads "12.5" as 12 here.
  ASSERT_EQ(std::strtod("12.5", nullptr), 12.0);
  CheckReadCases("de_DE");
  CheckFormatCases("de_DE");
}

// The helper stands for strtod, strtof and printf in the "C" locale: every
// case of the table and a sweep of values agree with them bit for bit.
TEST(NumberText, AgreesWithTheCLibraryInTheCLocale) {
  std::setlocale(LC_ALL, "C");
  for (const ReadCase& c : kReadCases) {
    char* end = nullptr;
    const double d = std::strtod(c.text, &end);
    // strtod reports "no number" by leaving end at the start of the text, which makes this 0.
    const size_t strtod_used = static_cast<size_t>(end - c.text);
    size_t used = 0;
    const std::optional<double> v = ReadLeadingDouble(c.text, &used);
    ASSERT_EQ(v.has_value(), strtod_used != 0) << c.text;
    if (!v) continue;
    EXPECT_EQ(used, strtod_used) << c.text;
    ExpectSameNumber(d, *v, c.text);
    const float f = std::strtof(c.text, nullptr);
    ExpectSameNumber(f, *ReadLeadingFloat(c.text), std::string("strtof ") + c.text);
  }
  char buffer[512];
  for (const FormatCase& c : kFormatCases) {
    std::snprintf(buffer, sizeof buffer, "%.*f", c.digits, c.value);
    EXPECT_EQ(FormatFixedNumber(c.value, c.digits), buffer);
    std::snprintf(buffer, sizeof buffer, "%.*g", c.digits, c.value);
    EXPECT_EQ(FormatGeneralNumber(c.value, c.digits), buffer);
  }
  for (int i = -3000; i <= 3000; ++i) {
    // Runs from -49.875 to 49.875. The first term is exact in binary and the second mostly is not,
    // so the sweep meets both true ties, such as 16.625 at two decimals for i = 1000, and inexact
    // values.
    const double value = i / 64.0 + i * 0.001;
    for (int digits = 0; digits <= 3; ++digits) {
      std::snprintf(buffer, sizeof buffer, "%.*f", digits, value);
      ASSERT_EQ(FormatFixedNumber(value, digits), buffer) << value << " " << digits;
      // %g treats a precision of 0 as 1, so digits + 1 keeps the four precisions different.
      std::snprintf(buffer, sizeof buffer, "%.*g", digits + 1, value);
      ASSERT_EQ(FormatGeneralNumber(value, digits + 1), buffer) << value << " " << digits;
      // The buffer now holds the %g text, so reading also meets exponent forms such as "5e+01".
      ASSERT_EQ(ReadLeadingDouble(buffer), std::strtod(buffer, nullptr)) << buffer;
      ASSERT_EQ(ReadLeadingFloat(buffer), std::strtof(buffer, nullptr)) << buffer;
    }
  }
}

}  // namespace
}  // namespace morva
