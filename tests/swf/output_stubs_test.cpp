#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/file_util.h"
#include "swf/projector_output.h"
#include "swf/screen_saver_output.h"

namespace morva {
namespace {

#if defined(MORVA_PROGRAM_DIR) && defined(MORVA_PROJECTOR) && defined(MORVA_SCREEN_SAVER)
// A build, not only an install, puts the stubs where the output commands
// look for them: beside the authoring program, under the names they use.
TEST(OutputStubs, BesideTheProgramInTheBuildTree) {
  namespace fs = std::filesystem;
  struct Case {
    const char* stub;
    const char* program;
  };
  const std::vector<Case> cases = {
      {kScreenSaverStubName, MORVA_SCREEN_SAVER},
      {kProjectorStubName, MORVA_PROJECTOR},
  };
  for (const Case& c : cases) {
    const fs::path path = fs::path(MORVA_PROGRAM_DIR) / c.stub;
    ASSERT_TRUE(fs::is_regular_file(path)) << path;
    EXPECT_NE(fs::status(path).permissions() & fs::perms::owner_exec, fs::perms::none) << c.stub;
    EXPECT_EQ(ReadWholeFile(path.string()), ReadWholeFile(c.program)) << c.stub;
  }
}
#endif

}  // namespace
}  // namespace morva
