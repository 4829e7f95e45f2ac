// The shape library panel: reading the data files, running Glyfset when they
// are missing or damaged, keyword lists and search, and the drag record.
#include <QCheckBox>
#include <QImage>
#include <QLineEdit>
#include <QMimeData>
#include <QPainter>
#include <QScreen>
#include <QTest>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "glyfset/glyfset_writer.h"
#include "model/editor_services.h"
#include "platform/clipboard_formats.h"
#include "platform/cp932.h"
#include "platform/paths.h"
#include "support/ui_test_main.h"
#include "ui/controls/color_button.h"
#include "ui/panels/shape_library_bar.h"

using namespace morva;

namespace {

// Writes the real files when asked (or nothing), and counts the runs.
class FakeRunner : public IGlyfsetRunner {
 public:
  // The folder is noted before the result is looked at, so failed runs count too. Files are
  // written only for kDone; a runner set to fail leaves the folder as it found it.
  Result Run(const std::string& folder) override {
    folders.push_back(folder);
    if (write && result == Result::kDone) WriteShapeLibraryFiles(folder);
    return result;
  }
  std::vector<std::string> folders;
  // When false, a run still reports kDone but leaves the folder untouched, which gives a panel
  // with an empty store and no error result.
  bool write = true;
  Result result = Result::kDone;
};

// Messages and errors go into one list in order of arrival, so a test can check the text and the
// number of reports whichever of the two calls delivered them.
class RecordingServices : public IEditorServices {
 public:
  void ShowMessage(const std::string& text) override { messages.push_back(text); }
  void ReportError(const std::string& text) override { messages.push_back(text); }
  std::unique_ptr<IActionBuilder> CreateBuilder(int32_t, MsgHandle, int) override { return nullptr; }
  std::vector<std::string> messages;
};

// The counter gives each call in this process its own folder: Shpstore1, then Shpstore2. Since the
// names repeat from one run of the program to the next, leftovers are removed first; old data
// files would otherwise hide the empty-folder cases.
std::string NewStore() {
  static int n = 0;
  const std::string folder = JoinPath(GetSystemTempFolder(), "Shpstore" + std::to_string(++n));
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  return folder;
}

// Keeps the glyph counts independent of the fonts installed on the machine that runs the tests.
bool AllFonts(const LogFont&) { return true; }

// The panel over freshly written data files, every font taken as installed.
bool InitWithWrittenFiles(CShapeLibraryBar& bar) {
  // The folder and the font predicate are set before InitBar, which reads the files and fills the
  // lists. No runner is set, so this works only because valid files are already there. Callers
  // must check the result: false means the panel was never initialised.
  const std::string store = NewStore();
  if (WriteShapeLibraryFiles(store) != 0) return false;
  bar.SetStoreFolder(store);
  bar.SetFontPredicate(AllFonts);
  bar.InitBar();
  return true;
}

}  // namespace

// The slots that need data files make their own store folder and panel, so they do not depend on
// the order they run in. A slot whose name ends in _data supplies the rows for the slot of the
// same name without that ending.
class ShapeLibraryBarTest : public QObject {
  Q_OBJECT
 private slots:
  void readsWrittenFilesWithoutRunningGlyfset() {
    const std::string store = NewStore();
    QCOMPARE(WriteShapeLibraryFiles(store), 0);
    FakeRunner runner;
    CShapeLibraryBar bar;
    bar.SetStoreFolder(store);
    bar.SetGlyfsetRunner(&runner);
    bar.SetFontPredicate(AllFonts);
    bar.InitBar();
    QVERIFY(runner.folders.empty());
    QCOMPARE(bar.library().shapes.size(), size_t{kShapeGlyphCount});
    QCOMPARE(bar.shape_list()->count(), static_cast<int>(kShapeGlyphCount));
    QVERIFY(bar.keyword_list()->count() > 2);
    QCOMPARE(bar.keyword_list()->item(0)->text(), QString::fromUtf8(kShowAllKeywords));
    QCOMPARE(bar.keyword_list()->currentRow(), 0);
  }

  void fontsNotInstalledAreDropped() {
    const std::string store = NewStore();
    QCOMPARE(WriteShapeLibraryFiles(store), 0);
    FakeRunner runner;
    CShapeLibraryBar bar;
    bar.SetStoreFolder(store);
    bar.SetGlyfsetRunner(&runner);
    bar.SetFontPredicate([](const LogFont& lf) { return lf.FaceName() == "Wingdings"; });
    bar.InitBar();
    // Without this check the loop below would pass on an empty library.
    QVERIFY(!bar.library().shapes.empty());
    for (const ShapeBankRecord& r : bar.library().shapes) {
      // font_index must still lead to the right entry of fonts after the other fonts' glyphs are
      // dropped.
      QCOMPARE(bar.library().fonts[r.font_index].FaceName(), std::string("Wingdings"));
    }
  }

  void missingOrDamagedFilesRunGlyfset_data() {
    QTest::addColumn<QString>("damage");
    QTest::addColumn<bool>("listed");  // whether the list fills in the same run
    QTest::newRow("empty folder") << "none" << true;
    QTest::newRow("fonts file missing") << "nofonts" << true;
    QTest::newRow("bank file missing") << "nobank" << true;
    // From here on both files exist but the fonts file has a damaged header. Glyfset runs for
    // these too, yet the list stays empty in the panel that noticed the damage.
    QTest::newRow("count 0") << "count0" << false;
    QTest::newRow("count 65536") << "count65536" << false;
    QTest::newRow("magic off by one byte") << "magic" << false;
  }
  void missingOrDamagedFilesRunGlyfset() {
    QFETCH(QString, damage);
    QFETCH(bool, listed);
    const std::string store = NewStore();
    const std::string fonts = JoinPath(store, kShapeFontsFileName);
    if (damage != "none") QCOMPARE(WriteShapeLibraryFiles(store), 0);
    if (damage == "nofonts") std::filesystem::remove(fonts);
    if (damage == "nobank") std::filesystem::remove(JoinPath(store, kShapeBankFileName));
    if (damage.startsWith("count") || damage == "magic") {
      // Opening for both reading and writing keeps the existing contents, so only the patched
      // bytes change; an output-only stream would truncate the file.
      std::fstream f(fonts, std::ios::in | std::ios::out | std::ios::binary);
      if (damage == "magic") {
        // Offset 7 is the byte just before the count, which starts at offset 8.
        f.seekp(7);
        f.put('2');
      } else {
        const uint32_t count = damage == "count0" ? 0 : 65536;
        f.seekp(8);
        // The count is stored low byte first: 65536 becomes 00 00 01 00, and 0 becomes four zero
        // bytes.
        for (int i = 0; i < 4; ++i) f.put(static_cast<char>(count >> (8 * i)));
      }
    }
    FakeRunner runner;
    CShapeLibraryBar bar;
    bar.SetStoreFolder(store);
    bar.SetGlyfsetRunner(&runner);
    bar.SetFontPredicate(AllFonts);
    bar.InitBar();
    QCOMPARE(runner.folders.size(), size_t{1});
    QCOMPARE(runner.folders[0], store);
    QCOMPARE(bar.shape_list()->count() > 0, listed);
    if (!listed) {
      // What Glyfset wrote is read the next time the panel is made.
      CShapeLibraryBar next;
      next.SetStoreFolder(store);
      next.SetGlyfsetRunner(&runner);
      next.SetFontPredicate(AllFonts);
      next.InitBar();
      // Still one run in total: the second panel found the rewritten files good and did not call
      // the runner again.
      QCOMPARE(runner.folders.size(), size_t{1});
      QCOMPARE(next.shape_list()->count(), static_cast<int>(kShapeGlyphCount));
    }
  }

  void glyfsetFailureShowsItsMessage_data() {
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("message");
    // The enum travels through the data table as an int, which needs no metatype registration, and
    // is cast back in the test.
    QTest::newRow("start") << int(IGlyfsetRunner::Result::kStartFailed) << QString::fromUtf8(kMsgGlyfsetStartFailed);
    QTest::newRow("killed") << int(IGlyfsetRunner::Result::kTerminated) << QString::fromUtf8(kMsgGlyfsetTerminated);
  }
  void glyfsetFailureShowsItsMessage() {
    QFETCH(int, result);
    QFETCH(QString, message);
    RecordingServices services;
    // Declared after services, so it is destroyed before the object it points to.
    ScopedEditorServices scoped(&services);
    FakeRunner runner;
    runner.result = static_cast<IGlyfsetRunner::Result>(result);
    CShapeLibraryBar bar;
    // The empty folder forces a run, and the fake writes nothing for a failing result, so the list
    // must stay empty and exactly one message must appear.
    bar.SetStoreFolder(NewStore());
    bar.SetGlyfsetRunner(&runner);
    bar.InitBar();
    QCOMPARE(bar.shape_list()->count(), 0);
    QCOMPARE(services.messages.size(), size_t{1});
    QCOMPARE(QString::fromStdString(services.messages[0]), message);
  }

  // The real runner: a program that is missing cannot start; one that
  // outlives the allowance is killed; one that ends is done.
  void posixRunner() {
    const std::string folder = NewStore();
    QCOMPARE(PosixGlyfsetRunner(JoinPath(folder, "no-such-program"), 1000).Run(folder),
             IGlyfsetRunner::Result::kStartFailed);
    // This program writes no data files, so kDone says only that the process ended, not that the
    // folder now holds a library.
    QCOMPARE(PosixGlyfsetRunner("/bin/true", 5000).Run(folder), IGlyfsetRunner::Result::kDone);
    const std::string script = JoinPath(folder, "hang.sh");
    {
      // The inner block closes the stream before the script is run. Until then the text may still
      // sit in the buffer, and Linux refuses to execute a file that is open for writing.
      std::ofstream f(script);
      // With exec the sleep takes over the shell's process, so killing that process ends the sleep
      // as well instead of leaving it behind for 30 seconds.
      f << "#!/bin/sh\nexec sleep 30\n";
    }
    // A file made by a stream has no execute permission; without it the script could not start and
    // the result would be kStartFailed.
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    QCOMPARE(PosixGlyfsetRunner(script, 100).Run(folder), IGlyfsetRunner::Result::kTerminated);
  }

  void searchNarrowsTheLists() {
    CShapeLibraryBar bar;
    QVERIFY(InitWithWrittenFiles(bar));
    const int all_keywords = bar.keyword_list()->count();
    // Take a keyword from the data and search for it.
    const std::string keywords = bar.library().shapes[0].Keywords();
    // With a single keyword find returns npos, and substr then takes the whole text.
    const std::string first = keywords.substr(0, keywords.find(','));
    // The library holds its text in code page 932 and the edit holds Unicode, so the keyword is
    // converted on the way in and the list entry is converted back below.
    bar.search_edit()->setText(QString::fromStdString(Cp932ToUtf8(first)));
    // Entry 0 is "show all", so two entries mean at least one keyword matched. The search then
    // selects entry 1, the first match, and that choice is what narrows the shape list.
    QVERIFY(bar.keyword_list()->count() >= 2);
    QVERIFY(bar.keyword_list()->count() < all_keywords);
    QCOMPARE(bar.keyword_list()->currentRow(), 1);
    const int narrowed = bar.shape_list()->count();
    QVERIFY(narrowed > 0);
    QVERIFY(narrowed < static_cast<int>(kShapeGlyphCount));
    const std::string selected = Utf8ToCp932(bar.keyword_list()->item(1)->text().toStdString()).value();
    for (int row = 0; row < narrowed; ++row) {
      // Rows of a narrowed list no longer equal record numbers; RecordOfRow gives the index into
      // shapes.
      const std::string text = bar.library().shapes[static_cast<size_t>(bar.RecordOfRow(row))].Keywords();
      // In code page 932 the second byte of a character can equal an ASCII letter, so a plain byte
      // search could report a match inside a character.
      QVERIFY(FindCp932(text, selected) != std::string::npos);
    }
    // A text no keyword holds leaves "show all" alone and the list empty.
    bar.search_edit()->setText(QStringLiteral("zzqqxx"));
    QCOMPARE(bar.keyword_list()->count(), 1);
    QCOMPARE(bar.shape_list()->count(), 0);
    // Clearing the text selects entry 1 of the full keyword list.
    bar.search_edit()->setText(QString());
    QCOMPARE(bar.keyword_list()->count(), all_keywords);
    QCOMPARE(bar.keyword_list()->currentRow(), 1);
    // Entry 0 shows everything again.
    bar.keyword_list()->setCurrentRow(0);
    QCOMPARE(bar.shape_list()->count(), static_cast<int>(kShapeGlyphCount));
  }

  void switchesNeverBothOff() {
    CShapeLibraryBar bar;
    bar.SetStoreFolder(NewStore());
    FakeRunner runner;
    runner.write = false;
    bar.SetGlyfsetRunner(&runner);
    bar.InitBar();
    bar.fill_off_check()->click();
    QVERIFY(!bar.fill_on());
    QVERIFY(!bar.fill_button()->isEnabled());
    // Fill is already off here. Switching the line off as well turns fill on again, clears its
    // check box and enables its colour button, so the latest click wins and the other switch gives
    // way.
    bar.line_off_check()->click();
    QVERIFY(!bar.line_on());
    QVERIFY(bar.fill_on());
    QVERIFY(!bar.fill_off_check()->isChecked());
    QVERIFY(bar.fill_button()->isEnabled());
    QVERIFY(!bar.line_button()->isEnabled());
  }

  void previewPlacement_data() {
    QTest::addColumn<QRect>("bounds");  // left, top, right, bottom as x, y, x2+1, y2+1
    QTest::addColumn<int>("scale");
    QTest::addColumn<QPoint>("offset");
    // The scale is in thousandths and brings the longer side to 100. Here 200 by 100 at 500
    // becomes 100 by 50, and the spare 50 is split to give a y offset of 25.
    QTest::newRow("wide") << QRect(QPoint(0, 0), QPoint(199, 99)) << 500 << QPoint(0, 25);
    // 50 by 200 becomes 25 by 100. The x offset is 37.5, rounded to 38; the top at -40 scales to
    // -20, so a y offset of 20 brings it to 0.
    QTest::newRow("tall") << QRect(QPoint(0, -40), QPoint(49, 159)) << 500 << QPoint(38, 20);
    // A small shape is enlarged: 40 units at 2500 make 100, and the corner at -10 scales to -25,
    // hence the offsets of 25.
    QTest::newRow("square") << QRect(QPoint(-10, -10), QPoint(29, 29)) << 2500 << QPoint(25, 25);
  }
  void previewPlacement() {
    QFETCH(QRect, bounds);
    QFETCH(int, scale);
    QFETCH(QPoint, offset);
    // QRect's right and bottom are the last pixels inside, while RECT's lie one past them: 199
    // becomes 200.
    const RECT r{bounds.left(), bounds.top(), bounds.right() + 1, bounds.bottom() + 1};
    const auto place = CShapeLibraryBar::PlacePreview(r);
    QVERIFY(place.has_value());
    QCOMPARE(place->scale, scale);
    QCOMPARE(QPoint(place->offset.x, place->offset.y), offset);
    // A rectangle with no width has no usable scale, so no placement comes back.
    QVERIFY(!CShapeLibraryBar::PlacePreview(RECT{5, 5, 5, 9}).has_value());
  }

  void previewDrawsOnTheStageColour() {
    CShapeLibraryBar bar;
    QVERIFY(InitWithWrittenFiles(bar));
    QCOMPARE(bar.OnMessage(UWM_SET_STAGE_PROPERTIES, 0, static_cast<LPARAM>(RGB(0, 200, 0))), LRESULT{1});
    QVERIFY(bar.RenderPreview(bar.library().shapes[0]));
    QCOMPARE(bar.preview().GetPixel(0, 0), RGB(0, 200, 0));
    int ink = 0;
    for (int y = 0; y < kShapePreviewSide; ++y) {
      // Each comparison adds 0 or 1, so ink counts the pixels that differ from the stage colour.
      for (int x = 0; x < kShapePreviewSide; ++x) ink += bar.preview().GetPixel(x, y) != RGB(0, 200, 0);
    }
    QVERIFY(ink > 50);
  }

  // The keyword text starts at the left of its band and stands in the
  // band's middle: a long text loses only its end, never its beginning.
  void keywordTextStartsAtTheLeftOfItsBand() {
    CShapeLibraryBar bar;
    QVERIFY(InitWithWrittenFiles(bar));
    size_t shortest = 0;
    size_t longest = 0;
    const auto& shapes = bar.library().shapes;
    for (size_t i = 0; i < shapes.size(); ++i) {
      // Strict comparisons keep the earlier record when two texts have the same length.
      if (shapes[i].Keywords().size() < shapes[shortest].Keywords().size()) shortest = i;
      if (shapes[i].Keywords().size() > shapes[longest].Keywords().size()) longest = i;
    }
    struct Case {
      const char* name;
      size_t record;
      int width;
    };
    const Case cases[] = {
        {"a short text in the panel's width", shortest, 260},
        {"the longest text in the panel's width", longest, 260},
        {"the longest text in a wide panel", longest, 3000},
    };
    constexpr int kTextLeft = 110;
    for (const Case& c : cases) {
      QImage item(c.width, kShapeItemHeight, QImage::Format_RGB32);
      item.fill(Qt::white);
      QPainter painter(&item);
      bar.DrawShapeItem(&painter, item.rect(), static_cast<int>(c.record), false);
      // Painting must be finished before the image's pixels are read.
      painter.end();
      // The text's ink, left of the item's right-hand frame.
      int left = c.width;
      int top = kShapeItemHeight;
      int bottom = -1;
      // The scan leaves out five rows at the top and bottom and four columns at the right, so that
      // the item's frame is not taken for text.
      for (int y = 5; y < kShapeItemHeight - 5; ++y) {
        for (int x = kTextLeft; x < c.width - 4; ++x) {
          // Only pixels in the darker half count as ink; pale edge smoothing would otherwise widen
          // the measured box.
          if (qGray(item.pixel(x, y)) > 128) continue;
          left = std::min(left, x);
          top = std::min(top, y);
          bottom = std::max(bottom, y);
        }
      }
      // bottom is still -1 when no ink was found, and the measurements below would then mean
      // nothing.
      QVERIFY2(bottom >= 0, c.name);
      QVERIFY2(left - kTextLeft <= 3, qPrintable(QStringLiteral("%1: text starts at %2").arg(c.name).arg(left)));
      const int middle = (top + bottom) / 2;
      QVERIFY2(std::abs(middle - kShapeItemHeight / 2) <= 4,
               qPrintable(QStringLiteral("%1: text middle at %2").arg(c.name).arg(middle)));
    }
  }

  // What the list shows after the choice moves from glyph to glyph is what
  // a whole repaint draws: a tile's frame reaches two rows above the tile,
  // and the old frame must not stay behind there, nor the new one lack its
  // top. Compared in the window's backing store, which keeps the pixels the
  // partial repaints left.
  void choosingAnotherGlyphLeavesNoOldFrame_data() {
    QTest::addColumn<QString>("steps");
    // Each step: "c<row>" clicks a row, "d" and "u" press Down and Up.
    QTest::newRow("a glyph, then the next") << "c1 c2";
    QTest::newRow("a glyph, then one above") << "c3 c1";
    QTest::newRow("a glyph, then its neighbour above") << "c2 c1";
    // The current row goes 1, 2, 3 and back to 2, so the frame moves in both directions.
    QTest::newRow("Down and Up keys") << "c1 d d u";
    QTest::newRow("back and forth") << "c1 c2 c1 c2";
  }
  void choosingAnotherGlyphLeavesNoOldFrame() {
    QFETCH(QString, steps);
    CShapeLibraryBar bar;
    QVERIFY(InitWithWrittenFiles(bar));
    bar.resize(320, 900);
    bar.show();
    QVERIFY(QTest::qWaitForWindowExposed(&bar));
    QListWidget* list = bar.shape_list();
    QWidget* viewport = list->viewport();
    // The steps reach as far down as row 3, so at least four tiles must be in view for the clicks
    // to land on them.
    QVERIFY(viewport->height() > 4 * kShapeItemHeight);
    for (const QString& step : steps.split(QLatin1Char(' '))) {
      if (step.startsWith(QLatin1Char('c'))) {
        const QRect tile = list->visualItemRect(list->item(step.mid(1).toInt()));
        QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier, tile.center());
      } else {
        QTest::keyClick(list, step == QStringLiteral("d") ? Qt::Key_Down : Qt::Key_Up);
      }
      // Each step's repaint has to happen before the next step. Merged into one, the repaints
      // could cover pixels that a single step would have left behind.
      QCoreApplication::processEvents();
    }
    const QPoint at = viewport->mapTo(&bar, QPoint(0, 0));
    const QImage shown =
        bar.screen()->grabWindow(bar.winId(), at.x(), at.y(), viewport->width(), viewport->height()).toImage();
    // grab draws the viewport afresh, which makes it the reference. Both images need the same
    // pixel format, or equal colours could compare as different.
    const QImage whole = viewport->grab().toImage().convertToFormat(shown.format());
    QCOMPARE(shown.size(), whole.size());
    int first_row = -1;
    int differing = 0;
    for (int y = 0; y < whole.height(); ++y) {
      for (int x = 0; x < whole.width(); ++x) {
        if (shown.pixel(x, y) == whole.pixel(x, y)) continue;
        if (first_row < 0) first_row = y;
        ++differing;
      }
    }
    QVERIFY2(differing == 0, qPrintable(QStringLiteral("%1 pixels differ from row %2 (current row %3)")
                                            .arg(differing)
                                            .arg(first_row)
                                            .arg(list->currentRow())));
  }

  void dragRecordBytes() {
    InitClipboardFormatSuffix();
    CShapeLibraryBar bar;
    QVERIFY(InitWithWrittenFiles(bar));
    // No glyph has been chosen yet, so there is no record to make and the drag message answers 0.
    QVERIFY(!bar.MakeShapeDragData().has_value());
    QCOMPARE(bar.OnMessage(UWM_BEGIN_SHAPE_DRAG, 0, 0), LRESULT{0});
    // The glyph of font 1 ("Wingdings") at code 0x4A.
    int row = -1;
    for (int i = 0; i < bar.shape_list()->count(); ++i) {
      const ShapeBankRecord& r = bar.library().shapes[static_cast<size_t>(bar.RecordOfRow(i))];
      // This keeps the list row, not the record number, because the row is what setCurrentRow
      // takes.
      if (r.font_index == 1 && r.code == 0x4A) row = i;
    }
    QVERIFY(row >= 0);
    bar.shape_list()->setCurrentRow(row);
    bar.line_off_check()->click();
    bar.SetFillColor(0x00123456);
    // The width is expected in the record at offset 80 although the line has just been switched
    // off.
    bar.SetLineWidth(7);
    const std::unique_ptr<QMimeData> mime = bar.CreateShapeDragMimeData();
    QVERIFY(mime != nullptr);
    const QString type = QString::fromStdString(MakeClipboardMimeType(kCfFontShapeLibrary));
    QVERIFY(type.contains(QStringLiteral("CLIPBOARD_FORMAT_FOR__FONTSHAPE_LIBRARY")));
    const QByteArray bytes = mime->data(type);
    // The record is the code in 4 bytes, the font in 60, then five 32-bit values at offsets 64 to
    // 80: 4 + 60 + 20 = 84.
    QCOMPARE(bytes.size(), 84);
    const auto u32 = [&](int at) {
      uint32_t v = 0;
      // Bytes are joined low byte first. The cast to uint8_t comes before widening; a byte of 0x80
      // or more could otherwise be sign-extended and set all the higher bits.
      for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + i])) << (8 * i);
      return v;
    };
    QCOMPARE(u32(0), 0x4Au);
    const auto font = LogFontBytes(bar.library().fonts[1]);
    // The length is given explicitly because the font bytes contain zeros, at which a plain C
    // string would end.
    QCOMPARE(QByteArray(bytes.constData() + 4, 60), QByteArray(reinterpret_cast<const char*>(font.data()), 60));
    // The face name starts 28 bytes into the font, at offset 32 of the record, and is read up to
    // its terminating zero.
    QCOMPARE(std::string(bytes.constData() + 4 + 28), std::string("Wingdings"));
    QCOMPARE(u32(64), 1u);
    QCOMPARE(u32(68), 0x00123456u);
    QCOMPARE(u32(72), 0u);
    QCOMPARE(u32(76), 0u);
    QCOMPARE(u32(80), 7u);
  }
};

MORVA_UI_TEST_MAIN(ShapeLibraryBarTest)
#include "shape_library_bar_test.moc"
