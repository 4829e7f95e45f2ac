#include <gtest/gtest.h>

#include <QImage>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sys/wait.h>

#include "golden.h"
#include "swf_fixtures.h"

namespace morva::swfplay {
namespace {

using namespace morva::swftest;

#ifdef MORVA_SWFRENDER
int RunSwfRender(const std::string& args) {
  const int rc = std::system((std::string(MORVA_SWFRENDER) + " " + args + " 2>/dev/null").c_str());
  return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

TEST(SwfRenderToolTest, RendersAFrameToPng) {
  const auto dir = std::filesystem::temp_directory_path();
  const auto in = dir / "swfrender_in.swf";
  const auto out = dir / "swfrender_out.png";
  const auto movie = SpriteMovie();
  std::ofstream(in, std::ios::binary).write(reinterpret_cast<const char*>(movie.data()), movie.size());

  ASSERT_EQ(RunSwfRender(in.string() + " " + out.string() + " --frame 1 --width 50 --height 50"), 0);
  QImage img(QString::fromStdString(out.string()));
  ASSERT_EQ(img.size(), QSize(50, 50));
  // Root frame 1 at half size; going to a frame does not step the sprites.
  EXPECT_EQ(Pixel(img, 12, 12), 0xFF0000u);
  EXPECT_EQ(Pixel(img, 12, 37), 0x00FF00u);
  EXPECT_EQ(Pixel(img, 32, 12), 0xFFFFFFu);

  // One tick later the main timeline is still stopped at frame 1, but the
  // sprite has played on to its second frame, 20 px to the right.
  ASSERT_EQ(RunSwfRender(in.string() + " " + out.string() + " --frame 1 --ticks 1 --width 50 --height 50"), 0);
  img = QImage(QString::fromStdString(out.string()));
  EXPECT_EQ(Pixel(img, 5, 12), 0xFFFFFFu);
  EXPECT_EQ(Pixel(img, 32, 12), 0xFF0000u);
  EXPECT_EQ(RunSwfRender(in.string() + " " + out.string() + " --ticks x"), 2);

  ASSERT_EQ(RunSwfRender(in.string() + " " + out.string()), 0);
  EXPECT_EQ(QImage(QString::fromStdString(out.string())).size(), QSize(100, 100));
  // A picture that cannot be written is a failure, and never a file cut short.
  const auto before = std::filesystem::file_size(out);
  EXPECT_EQ(RunSwfRender(in.string() + " " + (dir / "no-such-folder" / "x.png").string()), 1);
  EXPECT_EQ(RunSwfRender(in.string() + " /dev/full"), 1);
  EXPECT_TRUE(std::filesystem::is_character_file("/dev/full"));
  EXPECT_EQ(std::filesystem::file_size(out), before);

  EXPECT_EQ(RunSwfRender(in.string() + " " + out.string() + " --frame 2"), 1);   // no such frame
  EXPECT_EQ(RunSwfRender(in.string() + " " + out.string() + " --width 0"), 2);    // bad size
  EXPECT_EQ(RunSwfRender(in.string()), 2);
  std::ofstream(in, std::ios::binary | std::ios::trunc).write("FWS", 3);
  EXPECT_EQ(RunSwfRender(in.string() + " " + out.string()), 1);
  std::filesystem::remove(in);
  std::filesystem::remove(out);
}
#endif

}  // namespace
}  // namespace morva::swfplay
