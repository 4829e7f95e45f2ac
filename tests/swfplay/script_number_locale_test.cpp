// Movies read and print numbers the same whatever the user's locale: in a
// comma-decimal one "0.5" is still a half and a half still prints "0.5".

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <string>
#include <vector>

#include "script_test_support.h"
#include "support/comma_locale.h"
#include "swfplay/script/value.h"

namespace morva::swfplay {
namespace {

using namespace morva::swftest;

struct ParseCase {
  const char* text;
  int version;
  double expect;
};

const ParseCase kParseCases[] = {
    {"0.5", 5, 0.5},        {" 12.5 ", 5, 12.5},    {"-.25", 5, -0.25},
    {"1e5", 5, 1e5},        {"1.5E-3", 5, 1.5e-3},  {"123456789012345678901234567890", 5, 1.2345678901234568e29},
    {"1e400", 5, INFINITY}, {"-1e-400", 5, -0.0},   {"0,5", 5, NAN},
    {"0x1F", 5, NAN},       {"0x1F", 6, 31},        {"1.5.2", 5, NAN},
    {"0.5", 4, 0.5},        {"  3.75abc", 4, 3.75}, {"2e3x", 4, 2000},
    {"0x1F", 4, 0},         {"-0x10", 4, 0},        {"inf", 4, 0},
    {"abc", 4, 0},
};

struct PrintCase {
  double n;
  const char* expect;
};

const PrintCase kPrintCases[] = {
    {0.5, "0.5"},
    {1.0 / 3, "0.333333333333333"},
    {-2.5, "-2.5"},
    {1e21, "1e+21"},
    {123456789012345680000.0, "1.23456789012346e+20"},
    {-0.000001, "-1e-6"},
    {0.0001, "0.0001"},
    {1.5e-7, "1.5e-7"},
    {0.1 + 0.2, "0.3"},
    {999999999999999.9, "1e+15"},
    {123.456, "123.456"},
    {5e-324, "4.94065645841247e-324"},
};

// A movie doing arithmetic and text on numbers.
const char kArithmetic[] =
    "push 0.5, 0.25; add2; trace\n"
    "push \"1.5\"; tonumber; push 2; multiply; trace\n"
    "push \"2.5\", \"2\"; multiply; trace\n"
    "push \"3.25abc\", 1, \"parseFloat\"; callfunction; trace\n"
    "push 1, 3; divide; trace\n"
    "push \"x\", 7.125; stringadd; trace\n"
    "push -0.000001; tostring; trace\n"
    "push \"0.1\", 1, \"Number\"; callfunction; push \"0.2\"; tonumber; add2; trace";
const char kArithmeticTrace[] = "0.75|3|5|3.25|0.333333333333333|x7.125|-1e-6|0.3";

// SWF 4 reads texts as numbers where they are added.
const char kArithmetic4[] = "push \"0.5\", \"0.25\"; add; trace";

std::string Play(const std::vector<uint8_t>& movie) {
  SwfPlayer player;
  TraceHost host;
  player.SetHost(&host);
  EXPECT_TRUE(player.LoadMovie(movie));
  return JoinLines(host.lines);
}

// The movies are assembled beforehand, in the C locale: the test's own
// assembler reads numbers with the standard library.
void CheckNumbers(const char* where, const std::vector<uint8_t>& arithmetic, const std::vector<uint8_t>& arithmetic4) {
  for (const ParseCase& c : kParseCases) {
    const double got = script::StringToNumber(c.text, c.version);
    if (std::isnan(c.expect)) {
      EXPECT_TRUE(std::isnan(got)) << where << ": \"" << c.text << "\" v" << c.version << " gave " << got;
    } else {
      EXPECT_EQ(std::bit_cast<uint64_t>(got), std::bit_cast<uint64_t>(c.expect))
          << where << ": \"" << c.text << "\" v" << c.version << " gave " << got;
    }
  }
  for (const PrintCase& c : kPrintCases) EXPECT_EQ(script::NumberToString(c.n), c.expect) << where;
  EXPECT_EQ(Play(arithmetic), kArithmeticTrace) << where;
  EXPECT_EQ(Play(arithmetic4), "0.75") << where;
}

TEST(NumberLocaleTest, NumbersReadAndPrintTheSameInACommaDecimalLocale) {
  const std::vector<uint8_t> arithmetic = ScriptMovie(kArithmetic);
  const std::vector<uint8_t> arithmetic4 = ScriptMovie(kArithmetic4, 4);
  CheckNumbers("C locale", arithmetic, arithmetic4);
  morva_test::CommaDecimalLocale comma;
  if (!comma.entered) GTEST_SKIP() << comma.why;
  CheckNumbers("comma-decimal locale", arithmetic, arithmetic4);
}

}  // namespace
}  // namespace morva::swfplay
