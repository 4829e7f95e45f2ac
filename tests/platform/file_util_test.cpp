#include "platform/file_util.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <fstream>
#include <system_error>

namespace morva {
namespace {

namespace fs = std::filesystem;

fs::path FreshDir(const char* name) {
  fs::path dir = fs::temp_directory_path() / name;
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

TEST(FileUtil, AtomicWriteReplacesAndKeepsTheMode) {
  const fs::path dir = FreshDir("file_util_atomic");
  const std::string path = (dir / "doc.mrv").string();
  const std::vector<uint8_t> first{1, 2, 3};
  WriteFileAtomically(path, first);
  EXPECT_EQ(ReadWholeFile(path), first);
  ::chmod(path.c_str(), 0640);
  const std::vector<uint8_t> second{9};
  WriteFileAtomically(path, second);
  EXPECT_EQ(ReadWholeFile(path), second);
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  // No temporary file is left behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
}

TEST(FileUtil, FailedWriteLeavesThePreviousFile) {
  const fs::path dir = FreshDir("file_util_fail");
  const std::string path = (dir / "missing-folder" / "doc.mrv").string();
  EXPECT_THROW(WriteFileAtomically(path, std::vector<uint8_t>{1}), std::system_error);
  // A target that is a directory cannot be replaced; it stays and no temp file remains.
  const fs::path target = dir / "adir";
  fs::create_directories(target / "inner");
  EXPECT_THROW(WriteFileAtomically(target.string(), std::vector<uint8_t>{1}), std::system_error);
  EXPECT_TRUE(fs::is_directory(target / "inner"));
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
}

TEST(FileUtil, PathsAndAttributes) {
  EXPECT_EQ(FolderOfPath("/home/u/a:b/doc.mrv"), "/home/u/a:b");
  EXPECT_EQ(FolderOfPath("doc.mrv"), "");
  EXPECT_EQ(FolderOfPath("/doc.mrv"), "/");
  // Backslashes are ordinary file-name characters here.
  EXPECT_EQ(FolderOfPath("/x/a\\b.mrv"), "/x");

  const fs::path dir = FreshDir("file_util_attr");
  const std::string file = (dir / "ro.mrv").string();
  std::ofstream(file) << "x";
  EXPECT_FALSE(IsReadOnlyFile(file));
  ::chmod(file.c_str(), 0444);
  EXPECT_TRUE(IsReadOnlyFile(file));
  EXPECT_FALSE(IsReadOnlyFile((dir / "none").string()));
  EXPECT_TRUE(IsExistingDirectory(dir.string()));
  EXPECT_FALSE(IsExistingDirectory(file));
  EXPECT_THROW(ReadWholeFile((dir / "none").string()), std::system_error);
  EXPECT_THROW(ReadWholeFile(dir.string()), std::system_error);
}

}  // namespace
}  // namespace morva

namespace morva {
namespace {

// Reading never waits on something that is not a plain file, and writing
// never replaces one.
TEST(FileUtil, OnlyPlainFilesAreReadOrReplaced) {
  const fs::path dir = FreshDir("file_util_kinds");
  const std::string fifo = (dir / "pipe.mrv").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  auto reading = std::async(std::launch::async, [&] {
    try {
      ReadWholeFile(fifo);
      return false;
    } catch (const std::system_error&) {
      return true;
    }
  });
  if (reading.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
    // Unblock the reader so the test can end, and fail.
    std::ofstream(fifo) << "x";
    ADD_FAILURE() << "reading a FIFO blocked";
  }
  EXPECT_TRUE(reading.get());
  EXPECT_EQ(OpenRegularFileForReading(fifo), -1);
  EXPECT_EQ(OpenRegularFileForReading(dir.string()), -1);

  // Saving to the FIFO is refused and leaves it a FIFO.
  EXPECT_THROW(WriteFileAtomically(fifo, std::vector<uint8_t>{1}), std::system_error);
  EXPECT_TRUE(fs::is_fifo(fifo));

  // Saving through a link (relative, and a chain of two) updates the file it
  // names and keeps the links.
  const fs::path real = dir / "sub" / "real.mrv";
  fs::create_directories(real.parent_path());
  WriteFileAtomically(real.string(), std::vector<uint8_t>{1, 2});
  fs::create_symlink("sub/real.mrv", dir / "link.mrv");
  fs::create_symlink("link.mrv", dir / "link2.mrv");
  WriteFileAtomically((dir / "link2.mrv").string(), std::vector<uint8_t>{7});
  EXPECT_TRUE(fs::is_symlink(dir / "link.mrv"));
  EXPECT_TRUE(fs::is_symlink(dir / "link2.mrv"));
  EXPECT_EQ(ReadWholeFile(real.string()), std::vector<uint8_t>{7});
  // The temporary file went beside the target and is gone.
  EXPECT_EQ(std::distance(fs::directory_iterator(real.parent_path()), fs::directory_iterator()), 1);
  // A link to a device is refused too.
  fs::create_symlink("/dev/null", dir / "null.mrv");
  EXPECT_THROW(WriteFileAtomically((dir / "null.mrv").string(), std::vector<uint8_t>{1}), std::system_error);
  EXPECT_TRUE(fs::is_character_file("/dev/null"));
  // A loop of links is an error, not a hang.
  fs::create_symlink("loop-b", dir / "loop-a");
  fs::create_symlink("loop-a", dir / "loop-b");
  EXPECT_THROW(WriteFileAtomically((dir / "loop-a").string(), std::vector<uint8_t>{1}), std::system_error);
}

// A save clears what killed saves left in its folder, and nothing else.
TEST(FileUtil, SaveRemovesLeftoversOfDeadWritersOnly) {
  const fs::path dir = FreshDir("file_util_stale");
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  ASSERT_GT(child, 0);
  ::waitpid(child, nullptr, 0);
  const std::string dead = std::string(kSaveTempPrefix) + std::to_string(child) + "-abcdef";
  const std::string alive = std::string(kSaveTempPrefix) + std::to_string(::getpid()) + "-abcdef";
  const std::string other = std::string(kSaveTempPrefix) + "notes";
  for (const std::string& name : {dead, alive, other}) std::ofstream(dir / name) << "x";
  fs::create_symlink("/etc/hostname", dir / (std::string(kSaveTempPrefix) + std::to_string(child) + "-linked"));
  WriteFileAtomically((dir / "doc.mrv").string(), std::vector<uint8_t>{1});
  EXPECT_FALSE(fs::exists(dir / dead));
  EXPECT_TRUE(fs::exists(dir / alive));
  EXPECT_TRUE(fs::exists(dir / other));
  EXPECT_TRUE(fs::is_symlink(dir / (std::string(kSaveTempPrefix) + std::to_string(child) + "-linked")));
  EXPECT_TRUE(IsProcessGone(child));
  EXPECT_FALSE(IsProcessGone(::getpid()));
}

}  // namespace
}  // namespace morva
