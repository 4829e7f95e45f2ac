// Action records are decoded as the code reaches them: a list of millions
// of records of which a frame runs a few holds and costs those few, and
// what a record holds is bounded by its own bytes.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "script_test_support.h"
#include "support/test_data.h"
#include "swfplay/script/action_list.h"

namespace morva::swfplay {
namespace {

using namespace morva::swftest;
using script::ActionList;

// What a movie file's header says it holds once inflated.
size_t DeclaredBytes(const std::vector<uint8_t>& file) {
  return size_t{file[4]} | size_t{file[5]} << 8 | size_t{file[6]} << 16 | size_t{file[7]} << 24;
}

TEST(ScriptDecodingTest, AListOfMillionsOfActionsHoldsWhatItsFrameReached) {
  // One DoAction of 60 million one-byte actions (Pop): the frame's 200,000
  // steps reach a few hundred thousand of them.
  const std::vector<uint8_t> file = morva_test::ReadTestFile("swf/doaction_60M_pops.swf");
  ASSERT_GT(file.size(), 1000u);
  SwfPlayer player;
  ASSERT_TRUE(player.LoadMovie(file)) << player.error();
  // The decoding is the frame's too: the steps it counted end the script,
  // nothing is given back.
  EXPECT_LE(player.actions_run(), 200001);
  EXPECT_GE(player.actions_run(), 150000);
  // The movie's bytes, and the decoded part: a few megabytes, where the
  // whole list would take more than a gigabyte.
  const size_t movie = DeclaredBytes(file);
  ASSERT_GE(player.memory_account().used(), movie);
  EXPECT_LT(player.memory_account().used() - movie, size_t{16} << 20);
}

// `count` one-byte actions (Pop).
std::vector<uint8_t> Pops(size_t count) { return std::vector<uint8_t>(count, 0x17); }

// A ConstantPool record of `count` strings of `text`.
std::vector<uint8_t> Pool(size_t count, const std::string& text) {
  std::vector<uint8_t> data{static_cast<uint8_t>(count), static_cast<uint8_t>(count >> 8)};
  for (size_t i = 0; i < count; ++i) {
    data.insert(data.end(), text.begin(), text.end());
    data.push_back(0);
  }
  std::vector<uint8_t> a;
  ActionWithData(a, 0x88, data);
  return a;
}

TEST(ScriptDecodingTest, WhatARecordHoldsIsBoundedByItsBytes) {
  struct Case {
    const char* name;
    std::vector<uint8_t> code;
    size_t records_asked;    // decoded in one step
    size_t records_decoded;  // what that step decodes
    double most_held_per_byte;
  };
  const Case cases[] = {
      {"a million one-byte actions, 64 of them decoded", Pops(1'000'000), 64, 64, 0.01},
      {"a pool of 65,533 empty strings", Pool(65533, ""), 64, 1, 6.0},
      {"a pool of 5,000 ten-byte strings", Pool(5000, "abcdefghij"), 64, 1, 2.0},
      {"pools of empty strings one after another",
       [] {
         std::vector<uint8_t> code;
         for (int i = 0; i < 20; ++i) {
           const std::vector<uint8_t> pool = Pool(65533, "");
           code.insert(code.end(), pool.begin(), pool.end());
         }
         return code;
       }(),
       64, 20, 6.0},
  };
  for (const Case& c : cases) {
    ActionList list(c.code);
    const size_t decoded = list.Extend(c.records_asked);
    EXPECT_EQ(decoded, c.records_decoded) << c.name;
    EXPECT_EQ(list.code.size(), c.records_decoded) << c.name;
    // Room for the list itself aside, what it holds is a few times the
    // bytes it read.
    EXPECT_LE(static_cast<double>(list.HeldBytes()), 4096 + c.most_held_per_byte * c.code.size()) << c.name;
  }
}

TEST(ScriptDecodingTest, JumpsLeadWhereTheirBytesSayWhateverIsDecoded) {
  // A jump over 30,000 actions not decoded yet, a loop back into what is,
  // and a jump into the middle of a record (the list ends there).
  std::vector<uint8_t> code;
  PushString(code, "start");
  code.push_back(0x26);  // trace
  Jump(code, 0x99, 30000);
  const std::vector<uint8_t> skipped = Pops(30000);
  code.insert(code.end(), skipped.begin(), skipped.end());
  PushString(code, "after the jump");
  code.push_back(0x26);
  // i = 0; do { i = i + 1; trace i; } while (i < 3), jumping back.
  PushString(code, "i");
  PushNumber(code, 0);
  code.push_back(0x1D);
  const size_t loop = code.size();
  PushString(code, "i");
  PushString(code, "i");
  code.push_back(0x1C);  // getvariable
  PushNumber(code, 1);
  code.push_back(0x0A);  // add
  code.push_back(0x1D);  // setvariable
  PushString(code, "i");
  code.push_back(0x1C);
  code.push_back(0x26);
  PushString(code, "i");
  code.push_back(0x1C);
  PushNumber(code, 3);
  code.push_back(0x0F);  // less
  Jump(code, 0x9D, static_cast<int16_t>(static_cast<int64_t>(loop) - static_cast<int64_t>(code.size() + 5)));
  // Into the data of the push that follows: nothing after it runs.
  Jump(code, 0x99, 2);
  PushString(code, "never");
  code.push_back(0x26);
  code.push_back(0);

  SwfPlayer player;
  TraceHost host;
  player.SetHost(&host);
  ASSERT_TRUE(player.LoadMovie(Movie(100, 100, 1, {DoAction(code), ShowFrame()})));
  EXPECT_EQ(JoinLines(host.lines), "start|after the jump|1|2|3");
  // The actions skipped were decoded to find the jump's place, an eighth of
  // a step each: counted work, not time.
  EXPECT_GE(player.actions_run(), 30000 / 8);
  EXPECT_LT(player.actions_run(), 30000 / 8 + 200);
}

}  // namespace
}  // namespace morva::swfplay
