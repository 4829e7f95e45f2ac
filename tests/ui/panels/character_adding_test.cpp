// Adding characters through the panel's commands: pictures of every file
// kind (the size question and the reduce dialog included), animated GIFs as
// sprites, sounds, packages, texts, buttons and sprites; the refusals; the
// saved document; and the preview pixels of an added picture and text.
// The GIF writer comes first: it names a local "emit", which Qt makes a macro.
#include "support/gif_builder.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <filesystem>
#include <memory>

#include "editors/dialogs/character_property_dlg.h"
#include "editors/dialogs/image_reduce_dlg.h"
#include "editors/dialogs/text_edit_dlg.h"
#include "model/character_library.h"
#include "model/gif_file.h"
#include "model/image_character.h"
#include "model/layer.h"
#include "model/movie.h"
#include "model/qas_character.h"
#include "model/sound_character.h"
#include "model/sprite_character.h"
#include "model/text_character.h"
#include "model/timeline.h"
#include "platform/cp932.h"
#include "platform/image_file.h"
#include "platform/profile.h"
#include "support/ui_test_main.h"
#include "tools/mrvtool/picture_hash.h"
#include "tools/mrvtool/sample_movie.h"
#include "ui/controls/preview_canvas.h"
#include "ui/panels/character_library_bar.h"
#include "ui/panels/character_panel_fixtures.h"
#include "ui/panels/gif_sprite_maker.h"

using namespace morva;
using namespace morva::testing;

namespace {

// The library keeps its names in CP932. Decoding them to QString lets the tests compare them with
// Japanese literals and prints a failed comparison readably.
QString Name(const CCharacterLibrary& lib, int i) { return QString::fromStdString(Cp932ToUtf8(lib.GetNameAt(i))); }

struct Panel {
  CMovie movie;
  ScriptedPrompts prompts;
  MemoryProfile profile;
  ScopedProfile scoped_profile{&profile};
  FakeFrame frame;
  CCharacterLibraryBar bar;
  std::string folder;
  // Gives the bar its movie and scripted prompts, then makes two folders under the temp directory:
  // one for the files a test offers to the panel, one for the working copies of sounds. Keeping
  // them apart lets a test look at the working copies alone.
  Panel() {
    bar.SetMovieSource([this] { return &movie; });
    bar.SetPrompts(&prompts);
    bar.InitBar();
    folder = (std::filesystem::temp_directory_path() / "adding").string();
    std::filesystem::create_directories(folder);
    CSoundCharacter::SetWorkFolder((std::filesystem::temp_directory_path() / "work").string());
    std::filesystem::create_directories(CSoundCharacter::GetWorkFolder());
  }
  // The error_code overloads keep a failed removal from throwing out of the destructor. The work
  // folder is removed before its setting is replaced, because GetWorkFolder is what names it.
  ~Panel() {
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
    std::filesystem::remove_all(CSoundCharacter::GetWorkFolder(), ec);
    CSoundCharacter::SetWorkFolder("");
  }
  CCharacterLibrary& lib() { return movie.character_library(); }
  // Returns the full path, ready for an Add call or a prompt, so a test can create a file and
  // offer it in one expression.
  std::string Put(const std::string& name, const std::vector<uint8_t>& bytes) {
    const std::string path = folder + "/" + name;
    WriteFile(path, bytes);
    return path;
  }
  // Through the command and its file prompt.
  void AddByCommand(uint32_t command, const std::string& path) {
    // The answer has to be queued first: the command asks for the file before it returns.
    prompts.files.push_back(QString::fromStdString(path));
    // A failed QVERIFY returns from this helper and not from the test, which then goes on to its
    // own checks.
    QVERIFY(bar.OnCommand(command));
  }
};

// Builds a 4 x 4 GIF whose images are filled alternately with palette entry 0 (red) and 1 (blue),
// so neighbours differ. The delay is in hundredths of a second as GIF stores it: 5 means 50 ms.
std::vector<uint8_t> AnimatedGif(int frames, uint16_t delay) {
  std::vector<GifImage> images;
  for (int i = 0; i < frames; ++i) {
    // Sixteen indices, one for each pixel of the 4 x 4 image.
    GifImage im = Img(0, 0, 4, 4, std::vector<uint8_t>(16, static_cast<uint8_t>(i % 2)));
    im.control = GifControl{0, std::nullopt, delay};
    images.push_back(im);
  }
  return BuildGif(4, 4, {255, 0, 0, 0, 0, 255}, images);
}

}  // namespace

// Qt Test runs the private slots as tests; a slot ending in _data supplies the rows for the slot
// of the same name. Tests that need the panel build their own Panel, so library contents, queued
// answers and files do not carry over from one to the next.
class CharacterAddingTest : public QObject {
  Q_OBJECT
 private slots:
  // The expected names show the rule: the dot turns into an underscore and the extension stays as
  // typed, so photo.JPG gives photo_JPG.
  void picturesOfEveryKind_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("mask");
    QTest::newRow("bmp") << "photo.bmp" << "photo_bmp" << false;
    QTest::newRow("jpeg, upper-case extension") << "photo.JPG" << "photo_JPG" << false;
    QTest::newRow("jpeg, long extension") << "photo.jpeg" << "photo_jpeg" << false;
    QTest::newRow("png with alpha") << "photo.png" << "photo_png" << true;
    QTest::newRow("one-image gif") << "photo.gif" << "photo_gif" << true;
  }
  // Writes a 10 x 6 picture in the row's format, adds it through the command and its file prompt,
  // then checks the character, the selection, the message to the frame and the remembered folder.
  void picturesOfEveryKind() {
    QFETCH(QString, file);
    QFETCH(QString, name);
    QFETCH(bool, mask);
    Panel p;
    std::vector<uint8_t> bytes;
    // The part after the last dot, in lower case, picks the writer, so photo.JPG and photo.jpeg
    // both get JPEG bytes.
    const QString ext = file.section('.', -1).toLower();
    if (ext == "bmp") bytes = BmpFile(QuarterPicture(10, 6));
    if (ext == "jpg" || ext == "jpeg") bytes = JpegFile(10, 6);
    if (ext == "png") bytes = AlphaPngFile(10, 6);
    // The single image covers 2 x 2 pixels at (1, 1) of a 10 x 6 screen. The character must take
    // the size of the screen, and the row expects a mask although the file has one plain image.
    if (ext == "gif") bytes = BuildGif(10, 6, {255, 0, 0, 0, 0, 255}, {Img(1, 1, 2, 2, {0, 1, 1, 0})});
    const std::string path = p.Put(file.toStdString(), bytes);
    p.AddByCommand(kCmdCharAddImage, path);
    QCOMPARE(p.prompts.titles.back(), QStringLiteral("画像ファイルの指定"));
    QCOMPARE(p.lib().GetCount(), 1);
    QCOMPARE(Name(p.lib(), 0), name);
    auto* image = static_cast<CImageCharacter*>(p.lib().GetAt(0));
    QCOMPARE(image->GetDib().width(), 10);
    QCOMPARE(image->GetDib().height(), 6);
    QCOMPARE(image->HasMask(), mask);
    // The registration point is the centre of the picture: 10 / 2 = 5 and 6 / 2 = 3.
    QCOMPARE(image->GetRegistrationPoint().x, 5);
    QCOMPARE(image->GetRegistrationPoint().y, 3);
    QCOMPARE(image->GetTransparentColor(), RGB(255, 255, 255));
    // JPEG is lossy, so an exact colour is asked of the BMP, which gives its pixels back
    // unchanged.
    if (ext == "bmp") QCOMPARE(image->GetDib().GetPixel(0, 0), RGB(220, 0, 0));
    QCOMPARE(p.bar.SelectedRow(), 0);
    QCOMPARE(p.frame.Count(UWM_REFRESH_MASCOT_IMAGE_LIST), 1);
    // What is remembered is the folder of the chosen file, without the file name.
    QCOMPARE(QString::fromStdString(p.profile.GetString(kSectionSettings, "ImageDir")), QString::fromStdString(p.folder));
  }

  // With no prompts object the bar shows a real QFileDialog, so this covers the path from the
  // dialog to the library that the scripted prompts bypass.
  void theRealFileDialogTakesATypedPath() {
    Panel p;
    p.bar.SetPrompts(nullptr);
    const std::string path = p.Put("typed.bmp", BmpFile(QuarterPicture(4, 4)));
    // Has to be arranged before the command, which does not return until the modal dialog has
    // closed. The path is captured by value because the callback runs later, from inside the
    // dialog's event loop.
    WhenModal([path](QWidget* w) {
      auto* dialog = qobject_cast<QFileDialog*>(w);
      QVERIFY(dialog != nullptr);
      QCOMPARE(dialog->windowTitle(), QStringLiteral("画像ファイルの指定"));
      // This is the object name Qt gives the name box of its own widget dialog. A native dialog
      // has no such child, and the check below would then fail.
      auto* edit = dialog->findChild<QLineEdit*>("fileNameEdit");
      QVERIFY(edit != nullptr);
      edit->setText(QString::fromStdString(path));
      QTest::keyClick(edit, Qt::Key_Return);
    });
    QVERIFY(p.bar.OnCommand(kCmdCharAddImage));
    QCOMPARE(p.lib().GetCount(), 1);
    QCOMPARE(Name(p.lib(), 0), QStringLiteral("typed_bmp"));
  }

  void withoutADocumentsFolderThePromptOpensAtHome() {
    // A user whose home has no documents folder (and no folder remembered)
    // gets the home folder and an empty name box, not the missing folder's
    // name typed in as a file to open.
    Panel p;
    p.bar.SetPrompts(nullptr);
    // Placed inside the Panel's folder, so the destructor removes it with the rest.
    const std::filesystem::path home = std::filesystem::path(p.folder) / "home-without-documents";
    std::filesystem::create_directories(home);
    // Both variables are saved because on Unix Qt finds the documents folder through them: HOME
    // gives the default, and the user-dirs.dirs file in the config folder can name another one.
    const QByteArray saved_home = qgetenv("HOME");
    const QByteArray saved_config = qgetenv("XDG_CONFIG_HOME");
    qputenv("HOME", QByteArray::fromStdString(home.string()));
    // Points at a folder that was not created, so no user-dirs.dirs from the machine running the
    // test can supply a documents folder.
    qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString((home / ".config").string()));
    QString folder_shown;
    // Starts as text the name box would not hold, so a dialog that did not appear cannot pass for
    // one with an empty box.
    QString name_typed = QStringLiteral("(no dialog)");
    WhenModal([&](QWidget* w) {
      auto* dialog = qobject_cast<QFileDialog*>(w);
      if (dialog != nullptr) {
        folder_shown = dialog->directory().absolutePath();
        if (auto* edit = dialog->findChild<QLineEdit*>("fileNameEdit")) name_typed = edit->text();
      }
      // Rejects whatever dialog came up, of the expected class or not; otherwise OnCommand would
      // stay inside it and the test would hang.
      if (auto* d = qobject_cast<QDialog*>(w)) d->reject();
    });
    const bool handled = p.bar.OnCommand(kCmdCharAddImage);
    // The environment is put back before the first check, because a failing QVERIFY or QCOMPARE
    // leaves the method at once and later tests would inherit the false home.
    qputenv("HOME", saved_home);
    // qgetenv returns a null array for a variable that was not set, which differs from one set to
    // nothing. An unset variable must be unset again.
    if (saved_config.isNull()) {
      qunsetenv("XDG_CONFIG_HOME");
    } else {
      qputenv("XDG_CONFIG_HOME", saved_config);
    }
    QVERIFY(handled);
    QCOMPARE(folder_shown, QString::fromStdString(home.string()));
    QCOMPARE(name_typed, QString());
    QCOMPARE(p.lib().GetCount(), 0);
  }

  // The four files become a_bmp, a_bmp1, a_bmp2 and a_bmp3 in rows 0 to 3. With row 2 selected the
  // fifth, a_bmp4, takes row 2 and pushes a_bmp2 down to row 3; the selection stays on row 2, now
  // the new picture.
  void newRowsGoBeforeTheSelectedRow() {
    Panel p;
    const std::string path = p.Put("a.bmp", BmpFile(QuarterPicture(4, 4)));
    // Row -1 appends, which is why the name with the highest number is found in row 3.
    for (int i = 0; i < 4; ++i) p.bar.AddImageFile(path, -1);
    QCOMPARE(Name(p.lib(), 3), QStringLiteral("a_bmp3"));
    p.bar.SelectRow(2);
    p.AddByCommand(kCmdCharAddImage, path);
    QCOMPARE(Name(p.lib(), 2), QStringLiteral("a_bmp4"));
    QCOMPARE(Name(p.lib(), 3), QStringLiteral("a_bmp2"));
    QCOMPARE(p.bar.SelectedRow(), 2);
  }

  // The stage measures 550 x 400. A picture above that gets a question with a No that keeps its
  // size; above 2880 the choice is between OK and Cancel, with no way to keep it as it is. A PNG
  // with alpha is added at full size without a question.
  void largePicturesAskToBeReduced_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<bool>("alpha");
    QTest::addColumn<QString>("question");  // "" none, else the buttons
    QTest::addColumn<int>("answer");        // PanelAnswer
    QTest::addColumn<int>("resultWidth");   // 0: nothing added
    QTest::newRow("as large as the stage") << 550 << 400 << false << "" << 0 << 550;
    QTest::newRow("one pixel wider, No keeps it") << 551 << 400 << false << "yesnocancel" << int(PanelAnswer::kNo) << 551;
    QTest::newRow("one pixel wider, Cancel") << 551 << 400 << false << "yesnocancel" << int(PanelAnswer::kCancel) << 0;
    QTest::newRow("beyond 2880, Cancel") << 2881 << 10 << false << "okcancel" << int(PanelAnswer::kCancel) << 0;
    QTest::newRow("alpha png beyond 2880, never asked") << 2881 << 10 << true << "" << 0 << 2881;
  }
  // Checks which question a picture's size raises, told by the kind of buttons, and what the given
  // answer leaves in the library.
  void largePicturesAskToBeReduced() {
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(bool, alpha);
    QFETCH(QString, question);
    QFETCH(int, answer);
    QFETCH(int, resultWidth);
    Panel p;
    const std::string path =
        alpha ? p.Put("big.png", AlphaPngFile(width, height)) : p.Put("big.jpg", JpegFile(width, height));
    // Queued for the rows without a question too. It is then left unread, and the empty list of
    // kinds proves that nothing was asked.
    p.prompts.answers.push_back(static_cast<PanelAnswer>(answer));
    p.bar.AddImageFile(path, -1);
    if (question.isEmpty()) {
      QVERIFY(p.prompts.kinds.empty());
    } else {
      QCOMPARE(QString::fromStdString(p.prompts.kinds.at(0)), question);
      // The message must state the picture's own size, for example "551 x 400".
      QVERIFY(p.prompts.texts.at(0).find(std::to_string(width) + " x " + std::to_string(height)) != std::string::npos);
    }
    QCOMPARE(p.lib().GetCount(), resultWidth == 0 ? 0 : 1);
    if (resultWidth != 0) QCOMPARE(static_cast<CImageCharacter*>(p.lib().GetAt(0))->GetDib().width(), resultWidth);
  }

  // Fitting keeps the proportions. 1100 x 400 needs a factor of 550 / 1100 = 0.5 for the width and
  // 1 for the height; the smaller one wins and gives 550 x 200.
  void reducingThroughTheDialogFitsTheStage() {
    Panel p;
    const std::string path = p.Put("wide.jpg", JpegFile(1100, 400));
    p.prompts.answers.push_back(PanelAnswer::kYes);
    WhenModal([](QWidget* w) {
      auto* dlg = qobject_cast<CImageReduceDlg*>(w);
      QVERIFY(dlg != nullptr);
      // The button is disabled while no smaller size has been chosen. Since click() on a disabled
      // button does nothing, the reduced picture at the end also proves that fitting enabled it.
      QVERIFY(!dlg->reduce_button()->isEnabled());
      dlg->fit_box()->click();
      QCOMPARE(dlg->width_edit()->text(), QStringLiteral("550"));
      QCOMPARE(dlg->height_edit()->text(), QStringLiteral("200"));
      dlg->reduce_button()->click();
    });
    p.bar.AddImageFile(path, -1);
    QCOMPARE(p.lib().GetCount(), 1);
    const Dib& dib = static_cast<CImageCharacter*>(p.lib().GetAt(0))->GetDib();
    QCOMPARE(dib.width(), 550);
    QCOMPARE(dib.height(), 200);
  }

  // The byte strings are given with their lengths because several contain zero bytes, at which a
  // plain C string would end.
  void unreadablePicturesAreRefused_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("message");
    const QString failed = QString::fromUtf8(kMsgImageLoadFailed);
    QTest::newRow("tif extension") << "a.tif" << QByteArray("II*\0", 4) << failed;
    QTest::newRow("jpe extension") << "a.jpe" << QByteArray(10, 'x') << failed;
    QTest::newRow("truncated png") << "a.png" << QByteArray("\x89PNG\r\n\x1a\n\0\0", 10) << failed;
    QTest::newRow("damaged bmp") << "a.bmp" << QByteArray("BM\x10\0", 4) << failed;
    QTest::newRow("gif without images") << "a.gif" << QByteArray("GIF89a\x04\0\x04\0\0\0\0;", 14) << failed;
    // A few bytes declaring a canvas (or a picture per frame) of gigabytes
    // are refused before anything is allocated.
    const QString too_large = QString::fromUtf8(kMsgImageTooLarge);
    // Builds a tiny file with a huge claim: the images are 1 x 1, but the screen is side x side.
    // Four frames on a 4096 square screen stand for 4 x 4096 x 4096 = 67,108,864 pixels.
    auto gif = [](int side, int frames) {
      std::vector<GifImage> images(static_cast<size_t>(frames), Img(0, 0, 1, 1, {1}));
      const std::vector<uint8_t> b = BuildGif(side, side, {255, 0, 0, 0, 0, 255}, images);
      return QByteArray(reinterpret_cast<const char*>(b.data()), static_cast<qsizetype>(b.size()));
    };
    QTest::newRow("gif screen 16384 square") << "big.gif" << gif(16384, 1) << too_large;
    QTest::newRow("gif 16384 square, 2 frames") << "big2.gif" << gif(16384, 2) << too_large;
    QTest::newRow("gif 4096 square, 4 frames") << "big4.gif" << gif(4096, 4) << too_large;
  }
  void unreadablePicturesAreRefused() {
    QFETCH(QString, file);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, message);
    Panel p;
    const std::string path = p.Put(file.toStdString(), std::vector<uint8_t>(bytes.begin(), bytes.end()));
    // Called without the file prompt, so the refusal comes from loading the file and not from the
    // choice of files the prompt offers.
    p.bar.AddImageFile(path, -1);
    QCOMPARE(p.lib().GetCount(), 0);
    QCOMPARE(QString::fromStdString(p.prompts.texts.at(0)), message);
  }

  // The message names the path, and ImageDir stays unset. picturesOfEveryKind shows the other
  // side: a picture that loads has its folder stored.
  void aMissingFileIsReportedAndNothingRemembered() {
    Panel p;
    p.bar.AddImageFile(p.folder + "/gone.png", -1);
    QCOMPARE(p.prompts.texts.at(0), FormatProgramText(kMsgFileOpenFailed, {p.folder + "/gone.png"}));
    QVERIFY(!p.profile.Has(kSectionSettings, "ImageDir"));
  }

  // The times are running totals in milliseconds, and the result is the frame in which each image
  // ends, or -1 for an image that gets no frame. The frame is time x fps / 1000, cut to a whole
  // number. In the second row 100 ms gives 1.2 and 150 ms gives 1.8, both frame 1; the later image
  // keeps it and the earlier gets -1.
  void gifEndFrames_data() {
    QTest::addColumn<QList<int>>("times");
    QTest::addColumn<QList<int>>("ends");
    QTest::newRow("100 ms at 12 fps") << QList<int>{100, 200, 300} << QList<int>{1, 2, 3};
    QTest::newRow("50 ms steps") << QList<int>{50, 100, 150, 200} << QList<int>{0, -1, 1, 2};
    QTest::newRow("delay 0 first") << QList<int>{0, 0, 100} << QList<int>{-1, 0, 1};
  }
  void gifEndFrames() {
    QFETCH(QList<int>, times);
    QFETCH(QList<int>, ends);
    const std::vector<int> got = GifEndFrames(std::vector<int32_t>(times.begin(), times.end()), 12.0f);
    QCOMPARE(QList<int>(got.begin(), got.end()), ends);
  }

  // The sprite goes in first, followed by the images it uses. Image 01 is missing from the names
  // because it ends in the same frame as image 02, which replaces it; the numbers of the others
  // are not closed up.
  void animatedGifBecomesASprite() {
    Panel p;
    auto existing = std::make_unique<CImageCharacter>();
    // Occupies the name the GIF would get, so the sprite has to become anim_gif1 and its images
    // must follow that name.
    existing->SetName("anim_gif");
    p.lib().Add(std::move(existing));
    // The character was added straight to the library, so the list has to be told to read it
    // again.
    p.bar.RefreshList();
    // Four images of 50 ms at 12 fps end in frames 0, 1, 1, 2.
    const std::string path = p.Put("anim.gif", AnimatedGif(4, 5));
    p.bar.AddImageFile(path, -1);
    QCOMPARE(p.lib().GetCount(), 5);
    QCOMPARE(Name(p.lib(), 1), QStringLiteral("anim_gif1"));
    QCOMPARE(Name(p.lib(), 2), QStringLiteral("anim_gif1(img 00)"));
    QCOMPARE(Name(p.lib(), 3), QStringLiteral("anim_gif1(img 02)"));
    QCOMPARE(Name(p.lib(), 4), QStringLiteral("anim_gif1(img 03)"));
    auto* sprite = static_cast<CSpriteCharacter*>(p.lib().GetAt(1));
    CTimeline* t = sprite->GetTimeline();
    QCOMPARE(t->GetLayerCount(), 3);
    // The frames are 0 to 2, one for each image that is left.
    QCOMPARE(t->GetFrameCount(), 3);
    // The top layer is the last image, shown in frame 2 only.
    QCOMPARE(t->GetLayer(0)->GetCharacterId(), p.lib().GetIdAt(4));
    QVERIFY(t->GetLayer(0)->IsKeyFrame(2));
    // Layer 2 is the bottom one and holds the first image, which starts at frame 0.
    QVERIFY(t->GetLayer(2)->IsKeyFrame(0));
    // The images inside the sprite are characters of their own and have rows in the list as well.
    QCOMPARE(p.bar.model()->rowCount(), 5);
  }

  // A sound is copied into the work folder, and the copy is named after the character, not the
  // source: song.MP3 becomes song1 with song1.mp3. The .mp3 ending is left out of the character's
  // name, and a dot inside the rest turns into an underscore.
  void soundsGetTheirOwnWorkingCopies() {
    Panel p;
    const std::string source = Mp3Fixture("tone_22050_32k_mono.mp3");
    std::vector<uint8_t> bytes;
    {
      std::ifstream in(source, std::ios::binary);
      // The empty braces stand for a default iterator, which marks the end of the stream, so the
      // whole file is read.
      bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    // A fixture that could not be opened gives no bytes; stopping here points to the fixture and
    // not to the panel.
    QVERIFY(!bytes.empty());
    const std::string song = p.Put("song.mp3", bytes);
    p.AddByCommand(kCmdCharAddSound, song);
    QCOMPARE(p.prompts.titles.back(), QStringLiteral("サウンドファイルの指定"));
    p.bar.AddSoundFile(p.Put("song.MP3", bytes), -1);
    p.bar.AddSoundFile(p.Put("a.b.mp3", bytes), -1);
    QCOMPARE(p.lib().GetCount(), 3);
    QCOMPARE(Name(p.lib(), 0), QStringLiteral("song"));
    QCOMPARE(Name(p.lib(), 1), QStringLiteral("song1"));
    QCOMPARE(Name(p.lib(), 2), QStringLiteral("a_b"));
    const std::string work = CSoundCharacter::GetWorkFolder();
    QCOMPARE(static_cast<CSoundCharacter*>(p.lib().GetAt(0))->GetFileName(), work + "/song.mp3");
    QCOMPARE(static_cast<CSoundCharacter*>(p.lib().GetAt(1))->GetFileName(), work + "/song1.mp3");
    QCOMPARE(static_cast<CSoundCharacter*>(p.lib().GetAt(2))->GetFileName(), work + "/a_b.mp3");
    // Nothing has been asked so far, so the first text below must be the question about the
    // existing file.
    QVERIFY(p.prompts.texts.empty());
    // Choosing a working copy itself asks first.
    p.prompts.answers.push_back(PanelAnswer::kNo);
    p.bar.AddSoundFile(work + "/song.mp3", -1);
    QCOMPARE(p.prompts.texts.at(0), FormatProgramText(kMsgSoundExists, {work + "/song.mp3"}));
    QCOMPARE(p.lib().GetCount(), 3);
  }

  // The first row shows that the name must end in .mp3; having it in the middle is not enough. The
  // second has the right name but holds 600 equal bytes.
  void refusedSoundsLeaveNoWorkingCopy_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("message");
    QTest::newRow("not mp3 by name") << "song.mp3.bak" << QByteArray("ID3") << QString::fromUtf8(kMsgNotMp3);
    QTest::newRow("not an mp3 stream") << "noise.mp3" << QByteArray(600, '\x11') << QString::fromUtf8(kMsgSoundUnrecognised);
  }
  // Checks that a refusal gives the message for its cause, adds no character and leaves nothing in
  // the work folder.
  void refusedSoundsLeaveNoWorkingCopy() {
    QFETCH(QString, file);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, message);
    Panel p;
    const std::string path = p.Put(file.toStdString(), std::vector<uint8_t>(bytes.begin(), bytes.end()));
    p.bar.AddSoundFile(path, -1);
    QCOMPARE(p.lib().GetCount(), 0);
    QCOMPARE(QString::fromStdString(p.prompts.texts.at(0)),
             QString::fromStdString(FormatProgramText(message.toUtf8().constData(), {path})));
    // The constructor made this folder and the previous Panel took its copies away, so anything
    // found here would come from the refused file.
    QVERIFY(std::filesystem::is_empty(CSoundCharacter::GetWorkFolder()));
  }

  // A package keeps its extension in the name, as pictures do, and adding the same file again
  // numbers the name: pack_qas, then pack_qas1.
  void packagesAreNamedAfterTheirFile() {
    Panel p;
    const std::string path = p.Put("pack.qas", sample::PackageFile(sample::SamplePackage()));
    p.AddByCommand(kCmdCharAddQas, path);
    p.bar.AddQasPackage(path, -1);
    QCOMPARE(p.lib().GetCount(), 2);
    QCOMPARE(Name(p.lib(), 0), QStringLiteral("pack_qas"));
    QCOMPARE(Name(p.lib(), 1), QStringLiteral("pack_qas1"));
    QCOMPARE(p.bar.model()->index(0, 1).data().toString(), QStringLiteral("QAS"));
    // A damaged package gives the reader's message and adds nothing.
    std::vector<uint8_t> bad = sample::PackageFile(sample::SamplePackage());
    // Changing the first byte is enough for the reader to say that the file is not a package.
    bad[0] = 'X';
    p.bar.AddQasPackage(p.Put("bad.qas", bad), -1);
    QCOMPARE(p.lib().GetCount(), 2);
    QCOMPARE(p.prompts.texts.at(0), std::string(kMsgQasNotPackage));
  }

  // The name is made from the text with its blanks taken out, while the character keeps the text
  // exactly as typed, leading blanks included.
  void textsAreWrittenInTheTextDialog() {
    Panel p;
    WhenModal([](QWidget* w) {
      auto* dlg = qobject_cast<CTextEditDlg*>(w);
      QVERIFY(dlg != nullptr);
      QCOMPARE(dlg->windowTitle(), QStringLiteral("テキストの編集"));
      dlg->text_box()->insertPlainText(QStringLiteral("  こんにちは world"));
      dlg->accept();
    });
    QVERIFY(p.bar.OnCommand(kCmdCharAddText));
    QCOMPARE(p.lib().GetCount(), 1);
    QCOMPARE(Name(p.lib(), 0), QStringLiteral("こんにちはworld"));
    auto* text = static_cast<CTextCharacter*>(p.lib().GetAt(0));
    QCOMPARE(QString::fromStdString(Cp932ToUtf8(text->GetCodeString())), QStringLiteral("  こんにちは world"));
    // A cancelled dialog adds nothing.
    WhenModal([](QWidget* w) { static_cast<QDialog*>(w)->reject(); });
    p.bar.OnCommand(kCmdCharAddText);
    QCOMPARE(p.lib().GetCount(), 1);
  }

  // A new button or sprite is opened for editing at once: the frame gets one message for each of
  // the two commands.
  void buttonsAndSpritesOpenForEditing() {
    Panel p;
    QVERIFY(p.bar.OnCommand(kCmdCharAddButton));
    QVERIFY(p.bar.OnCommand(kCmdCharAddSprite));
    QCOMPARE(Name(p.lib(), 0), QStringLiteral("ボタン"));
    QCOMPARE(Name(p.lib(), 1), QStringLiteral("スプライト"));
    QCOMPARE(p.bar.model()->index(0, 1).data().toString(), QStringLiteral("BUTTON"));
    QCOMPARE(p.frame.Count(UWM_PUSH_EDIT_TARGET), 2);
    // Half the stage width, 550 / 2, so the new timeline's origin lies at the centre of the stage.
    QCOMPARE(p.lib().GetAt(1)->GetEmbeddedTimeline()->GetBaseXForm()->x, 275);
    // Placing the origin there must not count as an edit the user could undo.
    QVERIFY(!p.lib().GetAt(1)->GetEmbeddedTimeline()->QueryCanUndo());
  }

  // Saves one movie and loads it into another through the same Serialize method. The library holds
  // seven characters: the PNG, a sprite and its three images (they end in frames 1, 2 and 3, so
  // none is dropped), the package and the empty sprite.
  void addedCharactersAreSavedWithTheDocument() {
    Panel p;
    p.bar.AddImageFile(p.Put("a.png", AlphaPngFile(6, 4)), -1);
    p.bar.AddImageFile(p.Put("anim.gif", AnimatedGif(3, 10)), -1);
    p.bar.AddQasPackage(p.Put("pack.qas", sample::PackageFile(sample::SamplePackage())), -1);
    p.bar.OnCommand(kCmdCharAddSprite);
    Archive out;
    // An Archive made without bytes stores; the one made from the bytes below loads.
    p.movie.Serialize(out);
    const std::vector<uint8_t> bytes = out.TakeBytes();
    CMovie loaded;
    Archive in(bytes);
    loaded.Serialize(in);
    QCOMPARE(loaded.character_library().GetCount(), p.lib().GetCount());
    for (int i = 0; i < p.lib().GetCount(); ++i) {
      QCOMPARE(loaded.character_library().GetNameAt(i), p.lib().GetNameAt(i));
      QCOMPARE(loaded.character_library().GetTypeAt(i), p.lib().GetTypeAt(i));
    }
    const auto* a = static_cast<CImageCharacter*>(loaded.character_library().GetAt(0));
    QVERIFY(a->HasMask());
    // Two different mask values show that the mask's contents survived, not just the fact that
    // there is one.
    QCOMPARE(a->GetMask().bytes()[0], uint8_t{255});
    QCOMPARE(a->GetMask().bytes()[5], uint8_t{0});
  }

  // The hashes cover the whole preview, so a deliberate change to how a preview is drawn needs new
  // values here.
  void previewPixels_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<quint64>("hash");
    QTest::newRow("image") << "image" << Q_UINT64_C(14351456462333470728);
    QTest::newRow("text") << "text" << Q_UINT64_C(12694089026187073101);
  }
  // Draws the character in the property dialog's canvas and compares a hash of the pixels, then
  // for the image checks three pixels whose colours can be worked out by hand.
  void previewPixels() {
    QFETCH(QString, kind);
    QFETCH(quint64, hash);
    Panel p;
    if (kind == "image") {
      p.bar.AddImageFile(p.Put("q.bmp", BmpFile(QuarterPicture(20, 10))), -1);
    } else {
      // Built directly and not through the text dialog, so the colour and the wording under test
      // are fixed here.
      auto text = std::make_unique<CTextCharacter>();
      text->SetColor(RGB(0, 0, 160));
      text->SetText(Utf8ToCp932("文字").value());
      p.lib().Add(std::move(text));
      p.bar.RefreshList();
    }
    CCharacterPropertyDlg dlg;
    dlg.SetCharacter(p.lib().GetAt(0));
    const Dib& dib = dlg.canvas()->dib();
    const uint64_t got = sample::PictureHash(dib);
    if (got != hash) {
      // On a mismatch the picture is written out first, if the variable names a folder, because
      // the comparison below leaves the method when it fails.
      const char* dir = std::getenv("MORVA_TEST_OUTPUT");
      if (dir != nullptr) {
        std::filesystem::create_directories(dir);
        sample::WritePicturePng(dib, std::string(dir) + "/character-preview-" + kind.toStdString() + ".png");
      }
    }
    QCOMPARE(static_cast<quint64>(got), hash);
    if (kind == "image") {
      // Enlarged to the canvas width (20 x 10 on 164 x 154), centred.
      QCOMPARE(dib.GetPixel(0, dib.height() / 2 - 10), RGB(220, 0, 0));
      QCOMPARE(dib.GetPixel(dib.width() - 1, dib.height() / 2 + 10), RGB(0, 0, 255));
      QCOMPARE(dib.GetPixel(0, 0), RGB(255, 255, 255));
    }
  }
};

// The test class is declared in a .cpp file, so the output of moc for it has to be included at the
// end, after the class.
MORVA_UI_TEST_MAIN(CharacterAddingTest)
#include "character_adding_test.moc"
