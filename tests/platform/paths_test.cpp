/*
 * Checks where the program puts its data and temporary files, and how it finds the documents and
 * executable folders. Most tests point HOME, XDG_DATA_HOME or TMPDIR at a value of their own
 * through ScopedEnv, then look at the returned path and at what was made on disk. The variables
 * belong to the whole process, so each ScopedEnv must end before the next case relies on the old
 * value.
 */
#include "platform/paths.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "platform/file_util.h"

namespace morva {
namespace {

namespace fs = std::filesystem;

// Sets an environment variable for one test and puts the old value back.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    // Copied at once, because setenv may invalidate the pointer that getenv returned.
    if (const char* old = std::getenv(name)) old_ = old;
    // A null value unsets the variable, which is a different case from setting it to empty text.
    if (value) setenv(name, value, 1); else unsetenv(name);
  }
  ~ScopedEnv() {
    if (old_) setenv(name_, old_->c_str(), 1); else unsetenv(name_);
  }

 private:
  // Kept as a bare pointer, so the name must outlive this object; the tests pass literals.
  const char* name_;
  std::optional<std::string> old_;
};

fs::path FreshDir(const char* name) {
  fs::path dir = fs::temp_directory_path() / name;
  std::error_code ec;
  // An earlier run may have left the folder without write permission, and remove_all could not
  // empty it then. A missing folder is normal here, so errors go to ec and are ignored;
  // create_directories below throws if it fails.
  fs::permissions(dir, fs::perms::owner_all, fs::perm_options::add, ec);
  fs::remove_all(dir, ec);
  fs::create_directories(dir);
  return dir;
}

TEST(Paths, AppDataFolderIsMadeUnderTheDataHomeAndIsStable) {
  const fs::path base = FreshDir("paths_xdg") / "deep" / "share";  // missing levels are made too
  ScopedEnv xdg("XDG_DATA_HOME", base.c_str());
  const std::string expected = (base / "TolveSoftwareDev" / "MorvaFlashBuilder").string();
  EXPECT_EQ(GetAppDataFolder(), expected);
  EXPECT_TRUE(IsExistingDirectory(expected));
  EXPECT_EQ(GetAppDataFolder(), expected);  // second start finds it
  EXPECT_EQ(MakeAppTempFolder(expected), expected + "/temp");
  EXPECT_TRUE(IsExistingDirectory(expected + "/temp"));
  EXPECT_EQ(MakeAppTempFolder(""), "");
}

TEST(Paths, DataHomeFallsBackToHomeWhenUnsetOrRelative) {
  const fs::path home = FreshDir("paths_home");
  ScopedEnv h("HOME", home.c_str());
  // The cast is needed because a bare nullptr and a string literal give the list no common type.
  for (const char* value : {static_cast<const char*>(nullptr), "relative/dir", ""}) {
    ScopedEnv xdg("XDG_DATA_HOME", value);
    EXPECT_EQ(GetUserDataHome(), (home / ".local/share").string());
  }
}

TEST(Paths, DataHomeThatCannotBeMadeGivesEmptyAndAPrivateFallback) {
  // A data home below a plain file cannot be made, even by root.
  const fs::path dir = FreshDir("paths_blocked");
  std::ofstream(dir / "file") << "x";
  const fs::path base = dir / "file" / "share";
  ScopedEnv xdg("XDG_DATA_HOME", base.c_str());
  EXPECT_EQ(GetAppDataFolder(), "");
  const AppDataFolder folder = ResolveAppDataFolder();
  EXPECT_TRUE(folder.is_fallback);
  ASSERT_FALSE(folder.path.empty());
  // rfind with position 0 can match only at the very start, so this is a prefix test.
  EXPECT_EQ(folder.path.rfind(GetSystemTempFolder() + "/MorvaFlashBuilder-", 0), 0u) << folder.path;
  struct stat st {};
  ASSERT_EQ(::stat(folder.path.c_str(), &st), 0);
  // The mask drops the file type bits and leaves the permissions: the owner alone may enter the
  // folder.
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  fs::remove_all(folder.path);
}

TEST(Paths, SystemTempFolderFollowsTmpdir) {
  {
    ScopedEnv t("TMPDIR", "/var/tmp/x/");
    EXPECT_EQ(GetSystemTempFolder(), "/var/tmp/x");
  }
  for (const char* value : {static_cast<const char*>(nullptr), "", "rel"}) {
    ScopedEnv t("TMPDIR", value);
    EXPECT_EQ(GetSystemTempFolder(), "/tmp");
  }
}

TEST(Paths, TempFilesAreNewPrivateFilesUnderTheirPrefix) {
  const fs::path dir = FreshDir("paths_temp");
  for (const char* prefix : {kTempPrefixUndo, kTempPrefixImage, kTempPrefixWizard, kTempPrefixSwf}) {
    const std::string a = MakeTempFile(dir.string(), prefix, ".tmp");
    const std::string b = MakeTempFile(dir.string(), prefix, ".tmp");
    EXPECT_NE(a, b);
    EXPECT_EQ(fs::path(a).filename().string().rfind(prefix, 0), 0u) << a;
    EXPECT_EQ(fs::path(a).extension(), ".tmp");
    // file_size throws for a missing file, so this also proves that the call made the file and did
    // not just pick a name.
    EXPECT_EQ(fs::file_size(a), 0u);
    struct stat st {};
    ASSERT_EQ(::stat(a.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
  }
  // The folder must exist already; it is not made on the way.
  EXPECT_THROW(MakeTempFile((dir / "missing").string(), "SWF"), std::system_error);
}

// At start-up the programs clear what a killed run left in the temporary
// folder: files of our prefixes whose process is gone, and nothing else.
TEST(Paths, StaleTempFilesOfDeadProcessesAreRemoved) {
  const fs::path dir = FreshDir("paths_stale");
  // The child only supplies a process id that is certain to be dead. It has to be reaped by
  // waitpid first, since a zombie still holds its id. _exit keeps it from running the exit
  // handlers and flushing the buffers it inherited from the test.
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  ASSERT_GT(child, 0);
  ::waitpid(child, nullptr, 0);
  const std::string dead = std::to_string(child);
  // Carries a known prefix but belongs to this running process, so it must survive.
  const std::string mine = MakeTempFile(dir.string(), kTempPrefixUndo);
  // The first three names are the ones to go. The others stay: "_UNDnotes" holds no process id,
  // the "IMG" name ends in two characters instead of six, and "other" is no prefix of ours.
  for (const std::string& name : {"_UND" + dead + "-abcdef", "SWF" + dead + "-abcdef", "WIZ" + dead + "-abcdef.tmp",
                                  std::string("_UNDnotes"), "IMG" + dead + "-ab", "other" + dead + "-abcdef"}) {
    std::ofstream(dir / name) << "x";
  }
  // The name alone would match, but this is a link and not a plain file, so it stays.
  fs::create_symlink("/etc/hostname", dir / ("IMG" + dead + "-linkxx"));
  EXPECT_EQ(RemoveStaleTempFiles(dir.string(), {kTempPrefixUndo, kTempPrefixImage, kTempPrefixWizard,
                                                kTempPrefixSwf}),
            3);
  std::set<std::string> left;
  for (const auto& e : fs::directory_iterator(dir)) left.insert(e.path().filename().string());
  EXPECT_EQ(left, (std::set<std::string>{fs::path(mine).filename().string(), "_UNDnotes", "IMG" + dead + "-ab",
                                         "other" + dead + "-abcdef", "IMG" + dead + "-linkxx"}));
}

TEST(Paths, DocumentsAndExecutableFolders) {
  const fs::path home = FreshDir("paths_docs_home");
  ScopedEnv h("HOME", home.c_str());
  EXPECT_FALSE(GetDocumentsFolder().empty());
  EXPECT_NE(GetDocumentsFolder().back(), '/');
  const std::string exe = ExecutableFolder();
  ASSERT_FALSE(exe.empty());
  EXPECT_TRUE(IsExistingDirectory(exe));
  // Ties the test to the name of its own binary: renaming that target breaks this line.
  EXPECT_TRUE(FileExists(exe + "/tests_platform"));
}

TEST(Paths, JoinPathUsesOneSlash) {
  EXPECT_EQ(JoinPath("/a", "b"), "/a/b");
  EXPECT_EQ(JoinPath("/a/", "b"), "/a/b");
  // An empty folder adds no slash, or a relative name would turn into one under the root.
  EXPECT_EQ(JoinPath("", "b"), "b");
}

}  // namespace
}  // namespace morva
