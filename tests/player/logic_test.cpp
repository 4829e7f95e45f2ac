// The player's rules that need no window: command line, header reader,
// display-mode layout, fscommand decoding, rate text, cursor watch, and the
// control's page filter.
#include <QTest>

#include <clocale>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "player/main_frame.h"
#include "player/player_messages.h"
#include "player/player_options.h"
#include "player/player_view.h"
#include "player/swf_header_reader.h"
#include "support/comma_locale.h"
#include "swfplay/shockwave_flash.h"
#include "tests/player/player_test_support.h"

using namespace morva;
using namespace morva::player;

namespace {

// The iterator-range constructor keeps zero bytes, which these headers are full of; a C-string
// copy would stop at the first one.
std::string Str(const std::vector<uint8_t>& v) { return std::string(v.begin(), v.end()); }

// Gives the parser the stream it expects while the tests work on byte vectors. The result is the
// parser's own verdict, and `info` is filled in place, so the caller can check both.
bool Parse(const std::vector<uint8_t>& bytes, SwfHeaderInfo& info) {
  std::istringstream in(Str(bytes), std::ios::binary);
  return ParseSwfHeader(in, info);
}

}  // namespace

// Qt Test runs a slot named X once per row of X_data, so most rules here are tables and the slot
// beneath holds the comparison. Adding a case normally means adding a row; the values streamed
// into it must match the columns in order and type.
class PlayerLogicTest : public QObject {
  Q_OBJECT

 private slots:
  void commandLine_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("file");
    QTest::addColumn<uint>("options");
    QTest::addColumn<int>("mode");
    // The typed parameters turn plain literals into the exact column types: a bare 12 becomes uint
    // for "options" but int for "mode", and the strings become QString.
    auto row = [](const char* name, QStringList args, QString file, uint options, int mode) {
      QTest::newRow(name) << args << file << options << mode;
    };
    // Two rules meet in each row: the words give a file and option bits, then the bits give the
    // starting display mode. Bits 4 and 8 pick the mode: neither gives 3, 4 gives 2, 8 gives 0,
    // and both (12) give 1.
    row("slash capitals", {"/FULLSCREEN", "/home/u/a.swf"}, "/home/u/a.swf", 1, 3);
    row("dash small", {"-fullscreen", "a.swf"}, "a.swf", 1, 3);
    // Switches count after the file name too. The screen saver sets bit 2 along with the
    // full-screen bit 1, hence 3.
    row("after the file", {"a.swf", "-screensaver"}, "a.swf", 3, 3);
    row("option 12", {"-option(12)"}, "", 12, 1);
    row("option 3 clears its own bits", {"-option(3)"}, "", 0, 3);
    // A number in option() loses its two low bits, so 7 becomes 4 and full screen can't be
    // requested this way.
    row("option 7", {"-option(7)"}, "", 4, 2);
    row("option 8", {"/option(8)"}, "", 8, 0);
    row("option letters", {"-option(x)"}, "", 0, 3);
    row("option capitals are not read", {"-OPTION(4)"}, "", 0, 3);
    // A number too large to hold counts as no option, the same as letters do, instead of wrapping
    // into some mode.
    row("option overflow", {"-option(99999999999999999999)"}, "", 0, 3);
    row("unknown slash word is a file", {"/tmp/no-such-dir/fullscreen"}, "/tmp/no-such-dir/fullscreen", 0, 3);
    row("second word ignored", {"a.swf", "b.swf", "-unknown"}, "a.swf", 0, 3);
  }
  void commandLine() {
    QFETCH(QStringList, args);
    QFETCH(QString, file);
    QFETCH(uint, options);
    QFETCH(int, mode);
    std::vector<std::string> words;
    for (const QString& a : args) words.push_back(a.toStdString());
    const PlayerCommandLine line = ParsePlayerCommandLine(words);
    QCOMPARE(QString::fromStdString(line.file_name), file);
    QCOMPARE(line.options, options);
    QCOMPARE(InitialDisplayMode(line.options), mode);
  }

  void bitReaders() {
    const uint8_t data[] = {0xA5, 0xFF, 0x01};
    // Bits are taken from the high end of each byte: 0xA5 0xFF is 10100101 11111111. Reading 3 and
    // then 7 bits uses 10, crossing into the second byte, so the cursor must stand at byte 1, bit
    // 2. The zero-width read first must not move it.
    BitCursor c{std::span<const uint8_t>(data), 0, 0};
    QCOMPARE(ReadBits(c, 0), 0u);
    QCOMPARE(ReadBits(c, 3), 5u);  // 101
    QCOMPARE(ReadBits(c, 7), 0x17u);  // 0010111
    QCOMPARE(c.byte, size_t{1});
    QCOMPARE(c.bit, 2);
    BitCursor s{std::span<const uint8_t>(data), 0, 0};
    // The top bit of the field is its sign: 1010 is 10 - 16 = -6, while 0101 stays 5.
    QCOMPARE(ReadSignedBits(s, 4), -6);  // 1010
    QCOMPARE(ReadSignedBits(s, 4), 5);   // 0101
    QCOMPARE(ReadSignedBits(s, 0), 0);
    // Past the end reads zero, never beyond the buffer.
    BitCursor e{std::span<const uint8_t>(data), 2, 4};
    // Four real bits remain, 0001 from the last byte. The 28 missing ones count as zeros below
    // them, giving 1 << 28.
    QCOMPARE(ReadBits(e, 32), 0x10000000u);
  }

  void headerReader() {
    // The rate 0x0C80 is 12.5 in 8.8 fixed point. Its non-zero low byte shows whether both halves
    // are read in the right order.
    testing::SwfBuilder movie(11000, 8000, 0x0C80);
    movie.Tag(24, {});  // protect first: skipped by its length
    movie.Background(0x12, 0x34, 0x56);
    movie.ShowFrame();
    movie.ShowFrame();
    movie.End();
    SwfHeaderInfo info;
    QVERIFY(Parse(movie.Bytes(), info));
    QCOMPARE(info.compressed, 0);
    QCOMPARE(info.version, 5);
    // The builder stamps its own total size into the header, so this compares the parsed field
    // with the real length without a fixed number.
    QCOMPARE(info.file_length, static_cast<uint32_t>(movie.Bytes().size()));
    QCOMPARE(info.right, 11000);
    QCOMPARE(info.bottom, 8000);
    QCOMPARE(info.frame_rate, uint16_t{0x0C80});
    QCOMPARE(info.frame_count, uint16_t{2});
    QCOMPARE(info.background, 0x123456u);
  }

  void headerReaderCases_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<uint>("background");
    QTest::addColumn<int>("xmin");
    // The explicit size keeps embedded zeros, and building from a vector lets the rows below be
    // written as brace lists.
    auto bytes = [](const std::vector<uint8_t>& v) { return QByteArray(reinterpret_cast<const char*>(v.data()), v.size()); };
    // A RECT of n = 31 spanning five fields, Xmin = -200, then rate and count.
    std::vector<uint8_t> wide{'F', 'W', 'S', 5, 0, 0, 0, 0};
    {
      // Packs bits high end first into whole bytes, independently of SwfBuilder, whose rectangle
      // is fixed at 16-bit fields and can't produce this case.
      uint64_t acc = 0;
      int count = 0;
      std::vector<uint8_t> r;
      auto put = [&](uint32_t v, int w) {
        for (int i = w - 1; i >= 0; --i) {
          acc = acc << 1 | ((v >> i) & 1u);
          if (++count == 8) { r.push_back(static_cast<uint8_t>(acc)); acc = 0; count = 0; }
        }
      };
      put(31, 5);
      // The mask cuts the values to 31 bits. -200 keeps its sign in bit 30, so the reader has to
      // extend it from there and not from bit 31.
      for (int32_t v : {-200, 11000, -40, 8000}) put(static_cast<uint32_t>(v) & 0x7FFFFFFFu, 31);
      // 5 + 4 * 31 = 129 bits, so one bit is left after 16 bytes. It moves to the top of a 17th
      // byte, and the rate starts on the next byte boundary.
      if (count) r.push_back(static_cast<uint8_t>(acc << (8 - count)));
      wide.insert(wide.end(), r.begin(), r.end());
      wide.insert(wide.end(), {0, 12, 1, 0});
      // The tag word is low byte first: 0x0243 is code 9 with length 3, the background colour,
      // followed by an end tag.
      wide.insert(wide.end(), {0x43, 0x02, 1, 2, 3, 0, 0});
      const uint32_t n = static_cast<uint32_t>(wide.size());
      // The file is 8 + 17 + 4 + 7 = 36 bytes, so the lowest length byte is enough and the other
      // three stay zero.
      wide[4] = static_cast<uint8_t>(n);
    }
    QTest::newRow("n=31, negative xmin") << bytes(wide) << true << 0x010203u << -200;
    // The length bytes 00 10 00 00 read as 0x1000. What follows isn't inflated, so the colour
    // stays white and the left edge 0.
    QTest::newRow("compressed: version and length only")
        << bytes({'C', 'W', 'S', 6, 0x00, 0x10, 0, 0, 0x78, 0x9C, 1, 2, 3}) << true << 0xFFFFFFu << 0;
    QTest::newRow("small letters") << bytes({'f', 'w', 's', 5, 13, 0, 0, 0, 0, 0, 0, 0, 0}) << false << 0xFFFFFFu << 0;
    // One byte short of the smallest header: 8 fixed bytes, 1 for an empty rectangle, 2 for the
    // rate and 2 for the frame count make 13, which the next row has exactly.
    QTest::newRow("twelve bytes") << bytes({'F', 'W', 'S', 5, 12, 0, 0, 0, 0, 0, 0, 0}) << false << 0xFFFFFFu << 0;
    QTest::newRow("n=0, header reaches the length")
        << bytes({'F', 'W', 'S', 5, 13, 0, 0, 0, 0, 0, 12, 1, 0}) << true << 0xFFFFFFu << 0;
    // A tag whose length runs past the real end: the walk reads past the file.
    QTest::newRow("walk past the end")
        << bytes({'F', 'W', 'S', 5, 200, 0, 0, 0, 0, 0, 12, 1, 0, 0x45, 0x00, 1, 2})
        << false << 0xFFFFFFu << 0;
    // A tag that ends exactly at the declared length ends the walk.
    QTest::newRow("tag ends at the length")
        << bytes({'F', 'W', 'S', 5, 17, 0, 0, 0, 0, 0, 12, 1, 0, 0x42, 0x00, 0, 0, 0x43, 0x02, 1, 2, 3})
        << true << 0xFFFFFFu << 0;
    // 0x0244 is code 9 again but with length 4, so it isn't taken as a colour and white remains.
    // The end tag stops the walk well before the declared 40 bytes.
    QTest::newRow("background of length 4")
        << bytes({'F', 'W', 'S', 5, 40, 0, 0, 0, 0, 0, 12, 1, 0, 0x44, 0x02, 1, 2, 3, 4, 0, 0}) << true << 0xFFFFFFu << 0;
    // A 32-bit tag length that would wrap a 32-bit sum still ends the walk.
    QTest::newRow("huge tag length")
        << bytes({'F', 'W', 'S', 5, 40, 0, 0, 0, 0, 0, 12, 1, 0, 0x3F, 0x03, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0})
        << true << 0xFFFFFFu << 0;
  }
  void headerReaderCases() {
    QFETCH(QByteArray, bytes);
    QFETCH(bool, ok);
    QFETCH(uint, background);
    QFETCH(int, xmin);
    SwfHeaderInfo info;
    std::istringstream in(bytes.toStdString(), std::ios::binary);
    QCOMPARE(ParseSwfHeader(in, info), ok);
    // Checked for refused headers as well: they must still show white and a left edge of 0, not
    // half-read values.
    QCOMPARE(info.background, background);
    QCOMPARE(info.left, xmin);
    if (!ok) QCOMPARE(info.version, 0);
    if (ok && bytes.startsWith("CWS")) {
      QCOMPARE(info.compressed, 1);
      QCOMPARE(info.version, 6);
      QCOMPARE(info.file_length, 0x1000u);
      QCOMPARE(info.frame_count, uint16_t{0});
    }
  }

  void layout_data() {
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("compressed");
    QTest::addColumn<QSize>("movie");
    QTest::addColumn<QSize>("client");
    QTest::addColumn<QRect>("control");
    QTest::addColumn<QSize>("content");
    // Modes 2 and 3 centre the control in the client: (800 - 550) / 2 = 125 across. "content" is
    // the area to scroll over, never smaller than the client in these rows.
    QTest::newRow("fit hidden, wide client") << 2 << false << QSize(550, 400) << QSize(800, 400) << QRect(125, 0, 550, 400) << QSize(800, 400);
    QTest::newRow("fit hidden, tall client") << 2 << false << QSize(550, 400) << QSize(550, 800) << QRect(0, 200, 550, 400) << QSize(550, 800);
    // A movie without a size has no proportions to keep, so the control takes the whole client.
    QTest::newRow("fit hidden, zero movie") << 2 << false << QSize(0, 0) << QSize(300, 200) << QRect(0, 0, 300, 200) << QSize(300, 200);
    QTest::newRow("fit hidden, minimised") << 2 << false << QSize(550, 400) << QSize(0, 0) << QRect(0, 0, 0, 0) << QSize(0, 0);
    QTest::newRow("actual, larger client fills") << 0 << false << QSize(200, 100) << QSize(640, 480) << QRect(0, 0, 640, 480) << QSize(640, 480);
    // Mode 0 takes the larger of movie and client on each axis separately: 800 from the movie, 700
    // from the client.
    QTest::newRow("actual, smaller client scrolls") << 0 << false << QSize(800, 600) << QSize(400, 700) << QRect(0, 0, 800, 700) << QSize(800, 700);
    // An odd remainder rounds down: (641 - 200) / 2 gives 220.
    QTest::newRow("actual hidden, centred") << 3 << false << QSize(200, 100) << QSize(641, 480) << QRect(220, 190, 200, 100) << QSize(641, 480);
    QTest::newRow("actual hidden, scrolls") << 3 << false << QSize(800, 100) << QSize(400, 300) << QRect(0, 100, 800, 100) << QSize(800, 300);
    QTest::newRow("fit") << 1 << false << QSize(550, 400) << QSize(300, 200) << QRect(0, 0, 300, 200) << QSize(300, 200);
    QTest::newRow("compressed actual") << 0 << true << QSize(0, 0) << QSize(300, 200) << QRect(0, 0, 300, 200) << QSize(300, 200);
  }
  void layout() {
    QFETCH(int, mode);
    QFETCH(bool, compressed);
    QFETCH(QSize, movie);
    QFETCH(QSize, client);
    QFETCH(QRect, control);
    QFETCH(QSize, content);
    const ViewLayout l = ComputeViewLayout(mode, compressed, QRect(QPoint(0, 0), movie), client);
    QCOMPARE(l.control, control);
    QCOMPARE(l.content, content);
    // The control gets scale mode 3 for the two actual-size modes, 0 and 3, and 0 for the two
    // fitting ones.
    QCOMPARE(l.scale_mode, (mode == 0 || mode == 3) ? 3L : 0L);
  }

  void fsCommands_data() {
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("args");
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("id");
    // Kinds are stored as int because the table columns are int. A row of 0 and 0 means the
    // command leads to no action.
    const int send = static_cast<int>(FSCommandAction::Kind::kSend);
    const int post = static_cast<int>(FSCommandAction::Kind::kPost);
    // Blanks around the command and its argument are dropped and case is ignored.
    QTest::newRow("fullscreen TRUE in blanks") << " FullScreen " << "  TRUE " << send << int(ID_VIEW_FULLSCREEN);
    QTest::newRow("afFullscreen false") << "afFullscreen" << "false" << post << int(ID_VIEW_LEAVE_FULLSCREEN);
    QTest::newRow("afFullscreen toggle") << "AFFULLSCREEN" << "toggle" << send << int(ID_VIEW_TOGGLE_FULLSCREEN);
    QTest::newRow("fullscreen toggle does nothing") << "fullscreen" << "toggle" << 0 << 0;
    QTest::newRow("quit") << "quit" << "" << post << int(ID_APP_EXIT);
    QTest::newRow("afQuit") << "afquit" << "x" << post << int(ID_APP_EXIT);
    QTest::newRow("afEndModal") << "afEndModal" << "" << post << int(ID_APP_EXIT);
    QTest::newRow("afAbout") << "afAbout" << "" << send << int(ID_APP_ABOUT);
    QTest::newRow("afPrint") << "afPrint" << "" << send << int(ID_FLASH_PRINT);
    QTest::newRow("other") << "exec" << "rm -rf /" << 0 << 0;
  }
  void fsCommands() {
    QFETCH(QString, command);
    QFETCH(QString, args);
    QFETCH(int, kind);
    QFETCH(int, id);
    const FSCommandAction a = DecodeFSCommand(command, args);
    QCOMPARE(static_cast<int>(a.kind), kind);
    QCOMPARE(a.command, id);
  }

  // The same text in a comma-decimal locale, which the player takes from
  // the environment.
  void rateText_data() {
    QTest::addColumn<QString>("locale");
    QTest::addColumn<int>("rate");
    QTest::addColumn<QString>("text");
    for (const char* locale : {"C", "de_DE"}) {
      // Returns the row with its locale already streamed in, so the lines below add just the rate
      // and text. The locale in the row name keeps the two passes apart.
      const auto row = [&](const char* name) -> QTestData& {
        return QTest::newRow(qPrintable(QStringLiteral("%1 %2").arg(locale, name))) << QString(locale);
      };
      row("12") << 0x0C00 << "12";
      row("12.5") << 0x0C80 << "12.5";
      // 0x1DF8 is 29 + 248/256 = 29.96875, shown rounded to two decimals; the rows around it show
      // that trailing zeros are dropped.
      row("29.97") << 0x1DF8 << "29.97";
      row("10") << 0x0A00 << "10";
      row("0.5") << 0x0080 << "0.5";
      row("none") << 0 << "---";
    }
  }
  void rateText() {
    QFETCH(QString, locale);
    QFETCH(int, rate);
    QFETCH(QString, text);
    // Declared outside the branch so that the comma locale lasts until the text has been compared.
    std::optional<morva_test::CommaDecimalLocale> comma;
    if (locale == QLatin1String("de_DE")) {
      comma.emplace();
      if (!comma->entered) QSKIP(comma->why.c_str());
    } else {
      // The C locale is process-wide state, so it is set explicitly and not assumed from startup
      // or an earlier row.
      std::setlocale(LC_ALL, "C");
    }
    QCOMPARE(FormatFrameRate(static_cast<uint16_t>(rate)), text);
  }

  void counterText() {
    QCOMPARE(FrameCounterText(false, 0, 0), QStringLiteral("0 / 0"));
    // Frames count from 0, so ten frames end at 9 and the total shown is the last index.
    QCOMPARE(FrameCounterText(true, 0, 10), QStringLiteral("0 / 9"));
    QCOMPARE(FrameCounterText(true, 9, 10), QStringLiteral("9 / 9"));
  }

  void cursorWatch() {
    // Screen-saver show: the jump off the screen at the start only arms.
    CursorWatch saver;
    QVERIFY(saver.Tick(QPoint(5000, 0), true) != CursorWatch::Action::kLeave);
    QVERIFY(saver.Tick(QPoint(5000, 0), true) != CursorWatch::Action::kLeave);
    QCOMPARE(saver.Tick(QPoint(4990, 3), true), CursorWatch::Action::kLeave);
    // Normal full screen: hidden after more than 20 still ticks.
    CursorWatch normal;
    QCOMPARE(normal.Tick(QPoint(10, 10), false), CursorWatch::Action::kShowCursor);
    int ticks = 0;
    while (normal.Tick(QPoint(10, 10), false) != CursorWatch::Action::kHideCursor && ticks < 100) ++ticks;
    // Counts the ticks that did not hide the cursor, so the hiding one is the 22nd in the loop.
    // The limit of 100 makes a watch that never hides fail here instead of hanging.
    QCOMPARE(ticks, 21);
    QCOMPARE(normal.Tick(QPoint(11, 10), false), CursorWatch::Action::kShowCursor);
  }

  void urlFilter_data() {
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("ok");
    QTest::newRow("http") << "http://example.com/a" << true;
    QTest::newRow("https capitals") << "HTTPS://example.com" << true;
    QTest::newRow("mailto") << "mailto:a@example.com" << true;
    QTest::newRow("file") << "file:///etc/passwd" << false;
    QTest::newRow("javascript") << "javascript:alert(1)" << false;
    // The third slash starts the path, leaving the host empty; an accepted web address needs one,
    // as mailto needs an address.
    QTest::newRow("no host") << "http:///x" << false;
    QTest::newRow("control character") << "http://a.com/\n" << false;
    QTest::newRow("empty mailto") << "mailto:" << false;
    QTest::newRow("relative") << "page.html" << false;
  }
  void urlFilter() {
    QFETCH(QString, url);
    QFETCH(bool, ok);
    QCOMPARE(CShockwaveFlash::IsOpenableUrl(url.toStdString()), ok);
  }
};

MORVA_PLAYER_TEST_MAIN(PlayerLogicTest)
#include "logic_test.moc"
