#include "swf/html_page.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <vector>
#include <string>

#include "platform/cp932.h"
#include "platform/file_util.h"

namespace morva {
namespace {

namespace fs = std::filesystem;

const char kGoldenPage[] =
    "<HTML>\r\n"
    "<HEAD>\r\n"
    "<META http-equiv=\"Content-Type\" content=\"text/html; charset=Shift_JIS\">\r\n"
    "<META name=\"generator\" content=\"Tolve Software Developement Morva Flash Builder\">\r\n"
    "<TITLE></TITLE>\r\n"
    "</HEAD>\r\n"
    "<BODY>\r\n"
    "<P align=\"center\">\r\n"
    "<!-- これ以降 Flash ムービー用タグ -->\r\n"
    "<OBJECT classid=\"clsid:D27CDB6E-AE6D-11cf-96B8-444553540000\" \r\n"
    "    codebase=\"https://download.macromedia.com/pub/shockwave/cabs/flash/swflash.cab#version=5,0,0,0\"\r\n"
    "    width=\"550\" height=\"400\">\r\n"
    "  <PARAM name=\"MOVIE\" value=\"ムービー.swf\">\r\n"
    "  <PARAM name=\"PLAY\" value=\"true\">\r\n"
    "  <PARAM name=\"LOOP\" value=\"true\">\r\n"
    "  <PARAM name=\"MENU\" value=\"true\">\r\n"
    "  <PARAM name=\"QUALITY\" value=\"high\">\r\n"
    "  <PARAM name=\"BGCOLOR\" value=\"#FFFFFF\">\r\n"
    "  <EMBED src=\"ムービー.swf\"\r\n"
    "    play=true\r\n"
    "    loop=true\r\n"
    "    menu=true\r\n"
    "    quality=high\r\n"
    "    bgcolor=#FFFFFF\r\n"
    "    width=\"550\" height=\"400\"\r\n"
    "    type=\"application/x-shockwave-flash\"\r\n"
    "    pluginspage=\"https://www.macromedia.com/jp/shockwave/download/index.cgi?P1_Prod_Version=ShockwaveFlash\">\r\n"
    "</OBJECT>\r\n"
    "<!-- Flash ムービー用タグの終わり-->\r\n"
    "</P>\r\n"
    "</BODY>\r\n"
    "</HTML>\r\n";

TEST(HtmlPage, DefaultPageMatchesGoldenTextAndIsShiftJis) {
  const std::string page = BuildHtmlPage("/home/u/作品/ムービー.swf", HtmlPageOptions{});
  EXPECT_EQ(Cp932ToUtf8(page), kGoldenPage);
  // The bytes are Shift-JIS: the comment line and the name as CP932.
  EXPECT_NE(page.find("\x82\xB1\x82\xEA\x88\xC8\x8D\x7E"), std::string::npos);  // これ以降
  EXPECT_NE(page.find("value=\"\x83\x80\x81\x5B\x83\x72\x81\x5B.swf\""), std::string::npos);
  EXPECT_NE(page.find("\r\n<META http-equiv=\"Content-Type\" content=\"text/html; charset=Shift_JIS\">\r\n"),
            std::string::npos);
}

TEST(HtmlPage, OptionLines) {
  const struct {
    const char* name;
    HtmlPageOptions options;
    std::vector<std::string> present;
    std::vector<std::string> absent;
  } cases[] = {
      {"colour and size",
       {true, true, true, 4, 0, 640, 480, RGB(0x12, 0x34, 0x56)},
       {"value=\"#123456\"", "bgcolor=#123456\r\n", "    width=\"640\" height=\"480\">\r\n",
        "    width=\"640\" height=\"480\"\r\n"},
       {"WMODE", "wmode"}},
      {"flags off, low, opaque",
       {false, false, false, 0, 1, 550, 400, 0},
       {"\"PLAY\" value=\"false\"", "\"LOOP\" value=\"false\"", "\"MENU\" value=\"false\"", "value=\"low\"",
        "value=\"opaque\"", "    play=false\r\n", "    loop=false\r\n", "    menu=false\r\n", "    quality=low\r\n",
        "    wmode=opaque\r\n", "#000000"},
       {"true"}},
      {"autohigh, transparent",
       {true, true, true, 2, 2, 550, 400, 0},
       {"value=\"autohigh\"", "    quality=autohigh\r\n", "value=\"transparent\"", "    wmode=transparent\r\n"},
       {}},
      {"quality and mode out of range write no line",
       {true, true, true, 6, 3, 550, 400, 0},
       {},
       {"QUALITY", "quality=", "WMODE", "wmode="}},
  };
  for (const auto& c : cases) {
    const std::string page = BuildHtmlPage("/a/m.swf", c.options);
    for (const std::string& s : c.present) EXPECT_NE(page.find(s), std::string::npos) << c.name << ": " << s;
    for (const std::string& s : c.absent) EXPECT_EQ(page.find(s), std::string::npos) << c.name << ": " << s;
  }
}

TEST(HtmlPage, MovieReferenceIsTheFileNameWithUnsafeCharactersEncoded) {
  const struct {
    const char* path;
    const char* reference;
  } cases[] = {
      {"/a/b/movie.swf", "movie.swf"},
      {"movie.swf", "movie.swf"},
      {"/a/my movie.swf", "my movie.swf"},
      {"/a/x\"><script>.swf", "x%22%3E%3Cscript%3E.swf"},
      {"/a/a&b#c?d%e.swf", "a%26b%23c%3Fd%25e.swf"},
      {"/a/\xE2\x82\xAC.swf", "%E2%82%AC.swf"},  // the euro sign has no Shift-JIS form
      {"/a/\xFF.swf", "%FF.swf"},                // not UTF-8 at all
      {"/a/javascript:alert(1).swf", "javascript%3Aalert(1).swf"},
      {"/a/\\\\host\\share.swf", "%5C%5Chost%5Cshare.swf"},
      {"/a/\xE8\xA1\xA8.swf", "\x95\x5C.swf"},  // a Shift-JIS trail byte 0x5C stays part of its character
  };
  for (const auto& c : cases) EXPECT_EQ(HtmlMovieReference(c.path), c.reference) << c.path;
  const std::string page = BuildHtmlPage("/a/x\"y.swf", HtmlPageOptions{});
  EXPECT_EQ(page.find("x\"y"), std::string::npos);
}

TEST(HtmlPage, WriteCreatesOrReplacesTheFileAndReportsFailure) {
  const fs::path dir = fs::temp_directory_path() / ("morva-html-" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  const std::string html = (dir / "movie.html").string();
  {
    std::ofstream old(html);
    old << "old and longer content than nothing";
  }
  ASSERT_TRUE(WriteHtmlPage((dir / "movie.swf").string(), html, HtmlPageOptions{}));
  const auto bytes = ReadWholeFile(html);
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), BuildHtmlPage("movie.swf", HtmlPageOptions{}));
  EXPECT_FALSE(WriteHtmlPage("/a/movie.swf", (dir / "missing" / "movie.html").string(), HtmlPageOptions{}));
  fs::remove_all(dir);
}

}  // namespace
}  // namespace morva
