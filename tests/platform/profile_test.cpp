/*
 * Runs the same tests on both settings stores, in memory and in an ini file, through the IProfile
 * interface. Separate tests cover what concerns the file alone, its layout and reopening, and
 * ScopedProfile, which swaps the object that Profile() returns and puts the earlier one back.
 */
#include "platform/profile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

namespace morva {
namespace {

namespace fs = std::filesystem;

std::string IniPath(const char* name) {
  const fs::path dir = fs::temp_directory_path() / "profile_test";
  fs::create_directories(dir);
  const fs::path path = dir / name;
  // Drops what an earlier run wrote, so a store opened on this path starts empty. A missing file
  // is no error here.
  fs::remove(path);
  return path.string();
}

// Both stores must behave alike: the model only sees IProfile.
class ProfileContract : public ::testing::TestWithParam<std::string> {
 protected:
  // Runs before each test, so no test sees values written by another.
  void SetUp() override {
    if (GetParam() == "memory") {
      profile_ = std::make_unique<MemoryProfile>();
    } else {
      profile_ = std::make_unique<IniProfile>(IniPath("contract.ini"));
    }
  }
  std::unique_ptr<IProfile> profile_;
};

TEST_P(ProfileContract, MissingValuesGiveTheDefault) {
  EXPECT_EQ(profile_->GetString("Settings", "DocumentDir", "/home/x"), "/home/x");
  EXPECT_EQ(profile_->GetInt("Settings\\PublishSWF", "Quality", 80), 80);
  EXPECT_FALSE(profile_->GetBinary("Settings", "Layout").has_value());
}

TEST_P(ProfileContract, ValuesRoundTripPerSection) {
  EXPECT_TRUE(profile_->WriteString("Settings", "DocumentDir", "/data/日本語 folder"));
  EXPECT_TRUE(profile_->WriteInt("Settings\\PublishSWF", "Quality", -7));
  // The same key as in the line above but in the parent section; the two must not overwrite each
  // other.
  EXPECT_TRUE(profile_->WriteInt("Settings", "Quality", 55));
  // Holds a zero byte and a line feed, which would cut or split the value if it were stored as raw
  // text.
  EXPECT_TRUE(profile_->WriteBinary("Settings", "Layout", {0, 1, 0xFF, 0x0A}));
  EXPECT_EQ(profile_->GetString("Settings", "DocumentDir"), "/data/日本語 folder");
  EXPECT_EQ(profile_->GetInt("Settings\\PublishSWF", "Quality", 0), -7);
  EXPECT_EQ(profile_->GetInt("Settings", "Quality", 0), 55);
  EXPECT_EQ(profile_->GetBinary("Settings", "Layout"), (std::vector<uint8_t>{0, 1, 0xFF, 0x0A}));
  profile_->RemoveValue("Settings", "Quality");
  EXPECT_EQ(profile_->GetInt("Settings", "Quality", 3), 3);
}

TEST_P(ProfileContract, TextThatIsNoNumberGivesTheIntDefault) {
  // The whole text has to be a number that fits an int: "12abc" gives the default and not 12, and
  // 99999999999 is too large for 32 bits.
  for (const char* text : {"", "12abc", "abc", "99999999999"}) {
    profile_->WriteString("Settings", "N", text);
    EXPECT_EQ(profile_->GetInt("Settings", "N", 42), 42) << text;
  }
}

// Each TEST_P runs once per name. SetUp takes any name other than "memory" as the ini store.
INSTANTIATE_TEST_SUITE_P(Stores, ProfileContract, ::testing::Values("memory", "ini"));

TEST(IniProfile, SectionsBecomeGroupsAndSurviveReopening) {
  const std::string path = IniPath("reopen.ini");
  {
    // This store is destroyed before the file is read, so the checks below see what it left on
    // disk.
    IniProfile profile(path);
    profile.WriteInt("Settings\\PublishSWF", "Protect", 1);
    profile.WriteString("Recent File List", "File1", "/a/b.mrv");
  }
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_NE(text.str().find("[Settings]"), std::string::npos) << text.str();
  // Only the first part of the section becomes the group; the rest moves into the key, so Protect
  // in Settings\PublishSWF is found as PublishSWF\Protect.
  EXPECT_NE(text.str().find("PublishSWF\\Protect=1"), std::string::npos) << text.str();
  IniProfile again(path);
  EXPECT_EQ(again.GetInt("Settings\\PublishSWF", "Protect", 0), 1);
  EXPECT_EQ(again.GetString("Recent File List", "File1"), "/a/b.mrv");
}

TEST(IniProfile, UserFileLivesUnderTheOrganisationFolder) {
  IniProfile profile;
  EXPECT_NE(profile.FilePath().find("Tolve Software Development/MorvaFlashBuilder.ini"), std::string::npos)
      << profile.FilePath();
}

TEST(Profile, InstalledProfileIsUsedUntilTheScopeEnds) {
  MemoryProfile memory;
  // Kept as an address, because the very same object has to be back after the scope, not one with
  // equal content.
  IProfile* before = &Profile();
  {
    ScopedProfile scope(&memory);
    Profile().WriteInt("Settings", "X", 5);
    EXPECT_EQ(&Profile(), &memory);
  }
  EXPECT_EQ(&Profile(), before);
  EXPECT_EQ(memory.GetInt("Settings", "X", 0), 5);
}

}  // namespace
}  // namespace morva
