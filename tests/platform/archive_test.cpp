/*
 * Checks the byte layout an Archive writes and the input it refuses to read. Most tests fill a
 * default-constructed Archive, compare its bytes with a list written by hand, then build a second
 * Archive over those bytes and read the values back. The stream holds bare values without field
 * names, so reads must follow the order of the writes. Bad input has to end in a DamagedError
 * instead of a partial result.
 */
#include "platform/archive.h"

#include <gtest/gtest.h>

#include <functional>

#include <string>
#include <vector>

namespace morva {
namespace {

// Takes its argument by value, so the caller's bytes stay whole. A larger n would pad with zeros
// instead of failing, which is why the caller asserts the size first.
std::vector<uint8_t> Prefix(std::vector<uint8_t> bytes, size_t n) {
  bytes.resize(n);
  return bytes;
}

struct StringCase {
  const char* name;
  size_t length;
  std::vector<uint8_t> prefix;
};

class ArchiveStringForm : public ::testing::TestWithParam<StringCase> {};

TEST_P(ArchiveStringForm, PrefixAndRoundTrip) {
  const auto& c = GetParam();
  const std::string text(c.length, 'x');
  Archive out;
  out.WriteString(text);
  const auto& bytes = out.bytes();
  ASSERT_EQ(bytes.size(), c.prefix.size() + c.length);
  EXPECT_EQ(Prefix(bytes, c.prefix.size()), c.prefix);
  Archive in(bytes);
  EXPECT_EQ(in.ReadString(), text);
  EXPECT_TRUE(in.reader().AtEnd());
}

// The lengths sit on both sides of each change of form. 254 fits in one byte; 255 becomes 0xFF and
// the word 0x00FF, low byte first. 0xFFFE already needs the 32-bit form, because FF FE FF begins
// the wide-string marker.
INSTANTIATE_TEST_SUITE_P(
    Lengths, ArchiveStringForm,
    ::testing::Values(StringCase{"empty", 0, {0x00}}, StringCase{"max_one_byte", 254, {0xFE}},
                      StringCase{"first_word", 255, {0xFF, 0xFF, 0x00}},
                      StringCase{"max_word", 0xFFFD, {0xFF, 0xFD, 0xFF}},
                      StringCase{"first_dword", 0xFFFE, {0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0x00, 0x00}},
                      StringCase{"dword", 0x10000, {0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x01, 0x00}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Archive, CountFormsAndArrays) {
  Archive out;
  out.WriteCount(3);
  out.WriteCount(0xFFFE);
  out.WriteCount(0xFFFF);
  // Counts have no one-byte form: 3 is 03 00. Unlike a string length, 0xFFFE still fits the word;
  // 0xFFFF is the escape, so that value itself takes FF FF plus four bytes.
  EXPECT_EQ(out.bytes(), (std::vector<uint8_t>{0x03, 0x00, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00}));

  Archive arr;
  arr.WriteArray32({1, 0xDEADBEEF});
  arr.WriteStringArray({"a", "bc"});
  Archive in(arr.bytes());
  EXPECT_EQ(in.ReadArray32(), (std::vector<uint32_t>{1, 0xDEADBEEF}));
  EXPECT_EQ(in.ReadStringArray(), (std::vector<std::string>{"a", "bc"}));
}

TEST(Archive, RawValuesAreLittleEndianAndFloatsBitExact) {
  Archive out;
  int32_t i = -2;
  float f = 12.0f;
  uint16_t w = 0x1234;
  // Xfer takes a reference and works both ways: here it stores the variable, on the archive built
  // from bytes it overwrites it.
  out.Xfer(i);
  out.Xfer(f);
  out.Xfer(w);
  EXPECT_EQ(out.bytes(), (std::vector<uint8_t>{0xFE, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x40, 0x41, 0x34, 0x12}));
  Archive in(out.bytes());
  int32_t i2 = 0;
  float f2 = 0;
  uint16_t w2 = 0;
  in.Xfer(i2);
  in.Xfer(f2);
  in.Xfer(w2);
  EXPECT_EQ(i2, -2);
  EXPECT_EQ(f2, 12.0f);
  EXPECT_EQ(w2, 0x1234);
}

TEST(Archive, BlockLengthIsPatchedToThePayload) {
  Archive out;
  const size_t outer = out.BeginBlock();
  out.WriteU8(7);
  const size_t inner = out.BeginBlock();
  out.WriteU16(9);
  out.EndBlock(inner);
  out.EndBlock(outer);
  // A block length leaves out its own four bytes. The inner payload is 2; the outer one is 1 + 4 +
  // 2 = 7, so the inner length field counts as outer payload.
  EXPECT_EQ(out.bytes(), (std::vector<uint8_t>{7, 0, 0, 0, 7, 2, 0, 0, 0, 9, 0}));
}

TEST(Archive, DamagedInputIsRefused) {
  // A count larger than the bytes that follow is refused before allocation.
  const std::vector<uint8_t> huge_count{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 1, 2, 3, 4};
  // FF FF escapes to the 32-bit count 0x7FFFFFFF, with four bytes left to fill it.
  Archive a(huge_count);
  EXPECT_THROW(a.ReadArray32(), DamagedError);

  // A string longer than the file.
  const std::vector<uint8_t> long_string{0x05, 'a', 'b'};
  Archive b(long_string);
  EXPECT_THROW(b.ReadString(), DamagedError);

  // The wide-string marker is never written by this program.
  const std::vector<uint8_t> wide{0xFF, 0xFE, 0xFF, 0x01};
  Archive c(wide);
  EXPECT_THROW(c.ReadString(), DamagedError);

  // Every cut of a valid record fails cleanly with the end-of-file cause.
  Archive out;
  // 300 is above 254, so this string has a three-byte prefix and the first cuts fall inside the
  // prefix itself.
  out.WriteString(std::string(300, 'q'));
  out.WriteArray32({1, 2, 3});
  out.WriteFloat(1.5f);
  const auto full = out.bytes();
  for (size_t cut = 0; cut < full.size(); ++cut) {
    std::vector<uint8_t> part(full.begin(), full.begin() + cut);
    Archive in(part);
    try {
      in.ReadString();
      in.ReadArray32();
      in.ReadFloat();
      ADD_FAILURE() << "cut at " << cut << " was accepted";
    } catch (const DamagedError& e) {
      EXPECT_EQ(e.cause(), DamagedError::Cause::kEndOfFile) << cut;
    }
  }
}

TEST(Archive, NestingIsLimited) {
  Archive ar;
  // nest(d) holds d + 1 guards at its deepest point, so kMaxNesting - 1 just reaches the limit and
  // kMaxNesting goes one past it. A std::function is used because the lambda has to call itself by
  // name.
  std::function<void(int)> nest = [&](int depth) {
    Archive::NestingGuard guard(ar);
    if (depth > 0) nest(depth - 1);
  };
  EXPECT_NO_THROW(nest(Archive::kMaxNesting - 1));
  EXPECT_THROW(nest(Archive::kMaxNesting), DamagedError);
  EXPECT_NO_THROW(nest(3));  // the depth is restored after a refusal
}

}  // namespace
}  // namespace morva
