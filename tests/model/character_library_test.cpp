/*
 * Drives the character library through adding, deleting, reordering and loading, using stub
 * characters so that ids, names and record layout can be checked without real pictures or sounds.
 * Adding takes ownership of a character, trims its name and makes it unique, and hands back an id
 * from a counter that the library keeps. Loading tests build record blocks in memory with Block
 * and read them through Serialize; the stub registration must be alive while they do. Refused
 * blocks are checked both for leaving the library as it was and for naming the record where
 * reading stopped. The last test covers how a name is derived from free text.
 */
#include <gtest/gtest.h>

#include "model/character_library.h"
#include "model/character_name.h"
#include "record_fixtures.h"

namespace morva {
namespace {

using test::Bytes;
using test::Hex;
using test::StubCharacter;

// Goes through SetName, which trims, so a test that needs an untrimmed stored name uses RawNamed
// instead.
std::unique_ptr<StubCharacter> Named(std::string name, int32_t type = kCharacterShape) {
  auto c = std::make_unique<StubCharacter>(type);
  c->SetName(name);
  return c;
}

// Adds a character whose stored name is exactly `name` (bypassing SetName's trim).
class RawNamed : public StubCharacter {
 public:
  // Writes the inherited field directly, so the blanks are still there when the library receives
  // the character.
  explicit RawNamed(std::string n) { name_ = std::move(n); }
};

// Ids come from a counter, not from the highest id present: after 3 is deleted the next character
// gets 4. Only emptying the library with RemoveAll starts the count at 1 again.
TEST(CharacterLibrary, IdsAreNeverReused) {
  CCharacterLibrary lib;
  EXPECT_EQ(lib.Add(Named("a")), 1);
  EXPECT_EQ(lib.Add(Named("b")), 2);
  EXPECT_EQ(lib.Add(Named("c")), 3);
  lib.DeleteById(3);
  lib.DeleteById(99);  // not in the library: nothing changes
  EXPECT_EQ(lib.GetCount(), 2);
  // The second argument is the position to insert at, so the new character stands first although
  // its id is the highest.
  EXPECT_EQ(lib.Add(Named("d"), 0), 4);
  EXPECT_EQ(lib.GetIdAt(0), 4);
  lib.RemoveAll();
  EXPECT_EQ(lib.Add(Named("e")), 1);
}

// One library serves all the rows, so their order matters: a row's expected suffix depends on the
// names kept before it. The first taken name gets 1 and the next 2, which is why three blank names
// end as the default, the default with 1 and the default with 2. The percent signs must come
// through as plain text, not as a format.
TEST(CharacterLibrary, NamesAreTrimmedThenMadeUnique) {
  CCharacterLibrary lib;
  struct Case {
    std::string given;
    std::string kept;
  } cases[] = {
      {"", kDefaultCharacterName},
      {"", std::string(kDefaultCharacterName) + "1"},
      {"  \t", std::string(kDefaultCharacterName) + "2"},
      {"star", "star"},
      // The trimmed name is what is tested, so this cannot duplicate "star".
      {" star\v\f", "star1"},
      {"%d%s", "%d%s"},
      {"%d%s", "%d%s1"},
      {"\x81\x40x\x81\x40", "\x81\x40x\x81\x40"},  // full-width blanks stay
  };
  for (const auto& c : cases) {
    const int32_t id = lib.Add(std::make_unique<RawNamed>(c.given));
    EXPECT_EQ(lib.GetNameById(id), c.kept) << c.given;
  }
}

// Id -1 stands for the action layer: it has a type of its own but no character behind it, so
// FindById gives null. Unknown ids give neutral answers (no type, empty name, id 0), while a
// position outside the list throws.
TEST(CharacterLibrary, LookupsByIdAndIndex) {
  CCharacterLibrary lib;
  lib.Add(Named("s", kCharacterShape));
  lib.Add(Named("t", kCharacterSound));
  EXPECT_EQ(lib.GetTypeById(-1), kActionLayerKind);
  EXPECT_EQ(lib.GetTypeName(-1), "UNKNOWN");
  EXPECT_EQ(lib.GetTypeById(7), kCharacterNone);
  EXPECT_EQ(lib.GetTypeName(7), "UNKNOWN");
  EXPECT_EQ(lib.GetTypeById(2), kCharacterSound);
  EXPECT_EQ(lib.GetTypeName(1), "SHAPE");
  EXPECT_EQ(lib.FindById(-1), nullptr);
  EXPECT_EQ(lib.GetNameById(7), "");
  EXPECT_EQ(lib.GetIdOf(lib.GetAt(1)), 2);
  EXPECT_EQ(lib.GetIdOf(nullptr), 0);
  StubCharacter outsider;
  EXPECT_EQ(lib.GetIdOf(&outsider), 0);
  EXPECT_THROW(lib.GetAt(2), std::out_of_range);
  EXPECT_THROW(lib.GetIdAt(-1), std::out_of_range);
  EXPECT_THROW(lib.GetNameAt(2), std::out_of_range);
  // Type codes start at 1, so the empty first entry only lines the array up with them. Codes 5 and
  // 10 have no name of their own and read as UNKNOWN.
  const char* names[] = {"", "IMAGE", "MASCOT", "TEXT", "SOUND", "UNKNOWN", "SHAPE", "BUTTON", "SPRITE", "QAS", "UNKNOWN"};
  for (int code = 1; code <= 10; ++code) EXPECT_STREQ(GetCharacterTypeName(code), names[code]) << code;
}

TEST(CharacterLibrary, MoveAndSwap) {
  CCharacterLibrary lib;
  for (const char* n : {"a", "b", "c", "d"}) lib.Add(Named(n));
  // Joins name and id at each position, so one string shows both the order and that ids travel
  // with their characters.
  auto order = [&] {
    std::string s;
    for (int i = 0; i < lib.GetCount(); ++i) s += lib.GetNameAt(i) + std::to_string(lib.GetIdAt(i));
    return s;
  };
  // Move takes the character out and puts it back so that it ends at the target index: a goes from
  // 0 to 3 and b, c, d each step down. Index 4 equals the count and is refused.
  EXPECT_TRUE(lib.Move(0, 3));
  EXPECT_EQ(order(), "b2c3d4a1");
  EXPECT_FALSE(lib.Move(0, 4));
  EXPECT_FALSE(lib.Move(-1, 0));
  // Swap exchanges just the two ends and leaves c and d in place. With an index out of range it
  // does nothing, and it has no result to tell so.
  lib.Swap(0, 3);
  EXPECT_EQ(order(), "a1c3d4b2");
  lib.Swap(0, 4);
  lib.Swap(-1, 1);
  EXPECT_EQ(order(), "a1c3d4b2");
}

// A block holding stub records with the given (type, id) pairs.
Bytes Block(std::vector<std::pair<int32_t, uint32_t>> records) {
  // The layout is a four-byte block length, a four-byte count, then for each record its type, its
  // id and the character's own data. EndBlock completes the block opened by BeginBlock, so it must
  // come after the last record.
  Archive ar;
  const size_t block = ar.BeginBlock();
  ar.WriteU32(static_cast<uint32_t>(records.size()));
  for (auto [type, id] : records) {
    ar.WriteI32(type);
    ar.WriteU32(id);
    StubCharacter(type, 1).Serialize(ar);
  }
  ar.EndBlock(block);
  return ar.TakeBytes();
}

TEST(CharacterLibrary, LoadSetsTheNextIdAndCallsTheLoadHook) {
  test::ScopedStubCharacters stubs;
  CCharacterLibrary lib;
  const Bytes bytes = Block({{kCharacterShape, 2}, {kCharacterSound, 7}, {kCharacterShape, 5}});
  Archive in(bytes);
  lib.Serialize(in);
  // One more than the largest id loaded, 7, not one more than the last record's id, 5.
  EXPECT_EQ(lib.GetNextId(), 8);
  EXPECT_EQ(lib.GetIdAt(1), 7);
  EXPECT_EQ(static_cast<StubCharacter*>(lib.GetAt(2))->loaded_calls, 1);
  EXPECT_EQ(lib.Add(Named("x")), 8);
}

// Loading is all or nothing: after a refusal the character added before is still the only one and
// the next id is still 2. Id 0xFFFFFFFE is refused because the id after it would be -1, which
// already means the action layer.
TEST(CharacterLibrary, DamagedBlocksChangeNothing) {
  test::ScopedStubCharacters stubs;
  struct Case {
    const char* name;
    Bytes bytes;
  } cases[] = {
      {"id_zero", Block({{kCharacterShape, 0}})},
      {"id_minus_one", Block({{kCharacterShape, 0xFFFFFFFFu}})},
      {"id_whose_successor_is_minus_one", Block({{kCharacterShape, 0xFFFFFFFEu}})},
      {"repeated_id", Block({{kCharacterShape, 3}, {kCharacterSound, 3}})},
      {"type_without_a_class", Block({{kCharacterImage, 1}})},
      {"action_layer_kind", Block({{kActionLayerKind, 1}})},
      {"type_out_of_range", Block({{42, 1}})},
      {"count_beyond_the_bytes", Hex("08000000 ffffffff 06000000")},
  };
  for (const auto& c : cases) {
    CCharacterLibrary lib;
    lib.Add(Named("kept"));
    Archive in(c.bytes);
    EXPECT_THROW(lib.Serialize(in), DamagedError) << c.name;
    EXPECT_EQ(lib.GetCount(), 1) << c.name;
    EXPECT_EQ(lib.GetNextId(), 2) << c.name;
  }
}

TEST(CharacterLibrary, DamageIsLocatedAtItsCharacterRecord) {
  test::ScopedStubCharacters stubs;
  const Bytes one = Block({{kCharacterShape, 2}});
  const Bytes two = Block({{kCharacterShape, 2}, {kCharacterSound, 7}});
  // The second record starts where a block with only the first one ends. The 8 bytes are the
  // length and the count, and one.size() - 8 is the size of the first record.
  const std::string second = std::to_string(8 + (one.size() - 8));  // after the length, count and first record
  struct Case {
    const char* name;
    Bytes bytes;
    std::string where;
  } cases[] = {
      {"first_record_cut", Bytes(one.begin(), one.end() - 2), "SHAPE character at byte 8"},
      {"second_record_cut", Bytes(two.begin(), two.end() - 1), "SOUND character at byte " + second},
      {"repeated_id", Block({{kCharacterShape, 3}, {kCharacterSound, 3}}), "SOUND character at byte " + second},
      {"type_out_of_range", Block({{42, 1}}), "UNKNOWN character at byte 8"},
      {"count_beyond_the_bytes", Hex("08000000 ffffffff 06000000"), ""},  // no record reached
  };
  for (const auto& c : cases) {
    CCharacterLibrary lib;
    Archive in(c.bytes);
    try {
      lib.Serialize(in);
      ADD_FAILURE() << c.name << ": accepted";
    } catch (const DamagedError& e) {
      // A record's place is given by the byte where its type starts, even when the fault lies
      // later in it, as with the cut records.
      EXPECT_EQ(e.Where(), c.where) << c.name;
      EXPECT_STREQ(e.what(), kMsgUnexpectedFormat) << c.name << ": the user sees only the program's message";
    }
  }
}

// Blanks go first and the cut comes after, so 20 leading blanks use up none of the room. Bytes 0
// to 33 are kept, 34 in all, but a double-byte character that starts at byte 33 is kept whole and
// makes 35. Byte 0x40 counts as part of a blank only after the lead byte 0x81, not as the trail of
// another character.
TEST(CharacterName, BlanksRemovedAndCutAfterByte33) {
  const std::string a33(33, 'a');
  struct Case {
    const char* name;
    std::string text;
    std::string expected;
  } cases[] = {
      {"blanks_removed", "a b\tc\r\nd\x81\x40" "e", "abcde"},
      {"trail_0x40_is_not_a_blank", "\x81\x81\x40", "\x81\x81\x40"},
      {"short_kept", "abc", "abc"},
      {"cut_after_index_33", std::string(40, 'x'), std::string(34, 'x')},
      {"double_byte_at_33_34", a33 + "\x82\xA0zz", a33 + "\x82\xA0"},
      {"double_byte_at_32_33", std::string(32, 'a') + "\x82\xA0zz", std::string(32, 'a') + "\x82\xA0"},
      {"blanks_do_not_count", std::string(20, ' ') + std::string(34, 'b'), std::string(34, 'b')},
      {"lead_byte_at_the_end", "ab\x82", "ab\x82"},
  };
  for (const auto& c : cases) EXPECT_EQ(MakeCharacterName(c.text), c.expected) << c.name;
}

}  // namespace
}  // namespace morva
