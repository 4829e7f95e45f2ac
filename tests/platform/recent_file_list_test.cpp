/*
 * Checks that the recent file list orders, deduplicates and caps its entries, and that they
 * survive a round trip through a profile held in memory.
 */
#include "platform/recent_file_list.h"

#include <gtest/gtest.h>

#include "platform/profile.h"

namespace morva {
namespace {

using List = std::vector<std::string>;

TEST(RecentFileList, NewestFirstWithoutDuplicatesAndAtMostFour) {
  struct Case {
    const char* name;
    List adds;
    List expected;
  } cases[] = {
      {"one", {"/a.mrv"}, {"/a.mrv"}},
      {"newest first", {"/a.mrv", "/b.mrv"}, {"/b.mrv", "/a.mrv"}},
      {"again moves to top", {"/a.mrv", "/b.mrv", "/a.mrv"}, {"/a.mrv", "/b.mrv"}},
      {"oldest dropped", {"/1", "/2", "/3", "/4", "/5"}, {"/5", "/4", "/3", "/2"}},
      {"empty ignored", {"", "/a"}, {"/a"}},
  };
  for (const auto& c : cases) {
    CRecentFileList list;
    for (const auto& p : c.adds) list.Add(p);
    EXPECT_EQ(list.entries(), c.expected) << c.name;
  }
}

TEST(RecentFileList, PersistsAsFileNValues) {
  MemoryProfile profile;
  // The list is never handed the profile, so this scope has to be in place before WriteList and
  // ReadList run.
  ScopedProfile scope(&profile);
  CRecentFileList list;
  for (const char* p : {"/1", "/2", "/3"}) list.Add(p);
  list.WriteList();
  EXPECT_EQ(profile.GetString("Recent File List", "File1"), "/3");
  EXPECT_EQ(profile.GetString("Recent File List", "File3"), "/1");
  list.Remove(0);
  list.Remove(7);  // out of range: nothing
  list.WriteList();
  // Remove(0) took out /3, so two entries are left and the second WriteList must also clear the
  // File3 stored by the first.
  EXPECT_FALSE(profile.Has("Recent File List", "File3"));
  CRecentFileList again;
  again.ReadList();
  EXPECT_EQ(again.entries(), (List{"/2", "/1"}));
}

}  // namespace
}  // namespace morva
