/*
 * Checks the clipboard format table, the names built from it and the in-memory clipboard. A full
 * name is a base name from the table plus a suffix shared by the whole process, and the MIME type
 * is built from that name. InitClipboardFormatSuffix replaces the suffix, so names made earlier
 * stop matching; a test must compare names with the suffix current when they were made.
 */
#include "platform/clipboard_formats.h"

#include <gtest/gtest.h>

#include <set>

namespace morva {
namespace {

TEST(ClipboardFormats, TableHoldsTheFifteenStoredNames) {
  const auto table = ClipboardFormatTable();
  ASSERT_EQ(table.size(), 15u);
  std::set<uint32_t> ids;
  for (const auto& e : table) {
    ids.insert(e.id);
    // rfind with start position 0 can match at the front alone, which makes this a prefix test.
    EXPECT_EQ(e.base_name.rfind("CLIPBOARD_FORMAT_FOR_", 0), 0u) << e.base_name;
  }
  // Fifteen entries giving fifteen different ids also proves that no id occurs twice.
  EXPECT_EQ(ids, (std::set<uint32_t>{140, 141, 142, 143, 144, 145, 147, 148, 149, 150, 151, 152, 154, 155, 156}));
  // Spellings other programs' copies depend on.
  const struct { uint32_t id; const char* name; } kOdd[] = {
      {kCfCharactors, "CLIPBOARD_FORMAT_FOR_CHARACTORS"},
      {kCfMovieGuidLayer, "CLIPBOARD_FORMAT_FOR_MOVIE_GUIDLAYER"},
      {kCfActionRecord, "CLIPBOARD_FORMAT_FOR__ACTIONRECORD"},
      {kCfFontShapeLibrary, "CLIPBOARD_FORMAT_FOR__FONTSHAPE_LIBRARY"},
      {kCfMovieScenenList, "CLIPBOARD_FORMAT_FOR__MOVIE_SCENEN_LIST"},
      {kCfMovieFrameActionRecord, "CLIPBOARD_FORMAT_FOR_MOVIE_FRAME_ACTION_RECORD"},
  };
  for (const auto& c : kOdd) {
    EXPECT_EQ(MakeClipboardFormatName(c.id), c.name + ClipboardFormatSuffix());
  }
}

TEST(ClipboardFormats, UnknownIdsHaveNoName) {
  // Zero, the neighbours of the range 140 to 156, and the two gaps inside it.
  for (uint32_t id : {0u, 139u, 146u, 153u, 157u}) {
    EXPECT_EQ(MakeClipboardFormatName(id), "") << id;
    EXPECT_EQ(MakeClipboardMimeType(id), "") << id;
  }
}

TEST(ClipboardFormats, EveryNewDocumentGetsANewHexSuffix) {
  // Starts from a fresh suffix, so the result does not depend on which tests ran before.
  InitClipboardFormatSuffix();
  const std::string before = MakeClipboardFormatName(kCfPose);
  const std::string suffix1 = ClipboardFormatSuffix();
  // Immediately again, well inside one millisecond.
  InitClipboardFormatSuffix();
  InitClipboardFormatSuffix();
  const std::string suffix2 = ClipboardFormatSuffix();
  EXPECT_NE(suffix1, suffix2);
  EXPECT_EQ(suffix2.find_first_not_of("0123456789abcdef"), std::string::npos) << suffix2;
  EXPECT_NE(suffix2[0], '0');
  const std::string after = MakeClipboardFormatName(kCfPose);
  EXPECT_EQ(before, "CLIPBOARD_FORMAT_FOR_POSE" + suffix1);
  EXPECT_EQ(after, "CLIPBOARD_FORMAT_FOR_POSE" + suffix2);
  EXPECT_EQ(MakeClipboardMimeType(kCfPose), "application/x-morva-" + after);

  // A record written under the old name is not found under the new one.
  MemoryClipboard clip;
  // Clipboard() reaches clip while this object lives. Being declared second, it is destroyed
  // first, so clip outlives its use.
  ScopedClipboard scope(&clip);
  Clipboard().SetRecords({{before, {1, 2, 3, 4}}});
  EXPECT_TRUE(Clipboard().HasFormat(before));
  EXPECT_FALSE(Clipboard().HasFormat(after));
  EXPECT_FALSE(Clipboard().GetData(after).has_value());
}

TEST(MemoryClipboard, SetRecordsReplacesEverything) {
  MemoryClipboard clip;
  clip.SetRecords({{"A", {1}}, {"B", {2, 3}}});
  EXPECT_EQ(clip.GetData("B"), (std::vector<uint8_t>{2, 3}));
  clip.SetRecords({{"C", {}}});
  EXPECT_FALSE(clip.HasFormat("A"));
  EXPECT_TRUE(clip.HasFormat("C"));
  // A record without bytes is still present: GetData gives an empty vector here, but an empty
  // optional for a name that is missing.
  EXPECT_EQ(clip.GetData("C"), std::vector<uint8_t>{});
}

}  // namespace
}  // namespace morva
