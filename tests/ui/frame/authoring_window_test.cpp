// The authoring window as a new user meets it: what reaches the screen
// during playback and after New and Open, where the stage sits at start-up,
// the zoom pane, the new document's scene, refused drops, the first save on
// a fresh account, Qt's own texts and the editor services.
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <memory>
#include <string>

#include "model/character_library.h"
#include "model/document_file.h"
#include "model/editor_services.h"
#include "model/movie.h"
#include "model/sprite_character.h"
#include "model/timeline.h"
#include "platform/muldiv.h"
#include "platform/profile.h"
#include "support/fake_dialogs.h"
#include "support/main_frame_fixture.h"
#include "support/ui_test_main.h"
#include "tools/mrvtool/sample_movie.h"
#include "ui/frame/command_ids.h"
#include "ui/frame/editor_services.h"
#include "ui/frame/main_frame.h"
#include "ui/frame/mascot_jorin_doc.h"
#include "ui/stage/mascot_jorin_view.h"
#include "ui/stage/playback_progress_dlg.h"

using namespace morva;
namespace fs = std::filesystem;

namespace {

// The sample movie's background. It differs from the white of a new document, and its red and blue
// differ from each other, so a stage left unpainted or painted with swapped channels fails the
// pixel comparison.
constexpr COLORREF kStageColor = RGB(0x20, 0x90, 0xE0);

// `zoom` is in tenths of a percent, as in the view: 250 is 25 % and 1000 is 100 %.
Dib Reference(const std::string& path, int frame, int zoom) { return testing::StageReference(path, frame, zoom); }

Dib Blank(int w, int h, COLORREF c) {
  Dib dib(w, h);
  dib.Fill(c);
  return dib;
}

// A builder that only has to exist, so that a factory has something non-null to return. GetAction
// must return a reference and there is no action here, so it throws if it is called.
class FakeBuilder : public IActionBuilder {
 public:
  void SetMascot(CCharacter*) override {}
  CMascotAction& GetAction() override { throw std::logic_error("not used"); }
  void SkipLibraryNameCheck() override {}
  int DoModal() override { return 0; }
};

}  // namespace

// Qt Test runs init before each slot and each data row, so every test begins with a freshly
// written sample at path_. A slot then calls Start, drives the frame with Command or direct calls
// on the view, and compares the window's pixels with a picture made apart from it.
class AuthoringWindowTest : public QObject, protected testing::MainFrameFixture {
  Q_OBJECT

 private:
  // Brings up the program in a window of fixed size and waits until it is exposed, because Screen
  // reads what was really painted. A path in `args` is opened at start-up, without an Open
  // command.
  void Start(const std::vector<std::string>& args = {}) {
    QVERIFY(StartApp(args));
    frame().resize(1000, 760);
    frame().show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame()));
  }

  // What the window shows on the screen (the offscreen screen's copy of the
  // window), not a fresh rendering of the widgets.
  QImage Screen() {
    // Paints still waiting in the queue are delivered first. No repaint is asked for, so a change
    // that forgot to update the view stays visible as an old picture.
    QApplication::processEvents();
    return frame().screen()->grabWindow(frame().winId()).toImage().convertToFormat(QImage::Format_RGB32);
  }

  // Whether the part of the stage inside the view shows `dib` on the screen.
  bool StageShows(const Dib& dib, const char* name) {
    const QImage shot = Screen();
    // The origin is in the frame's coordinates, like the screenshot. It can lie outside `client`
    // when the stage is larger than the view, and those pixels are skipped below.
    const QPoint origin = view().stage().mapTo(&frame(), QPoint(0, 0));
    const QRect client = QRect(view().mapTo(&frame(), QPoint(0, 0)), view().ClientSize());
    // A wrong zoom or document size fails here, before any pixel is read, so no warning or picture
    // is written for it.
    if (view().stage().size() != QSize(dib.width(), dib.height())) return false;
    int checked = 0;
    for (int y = 0; y < dib.height(); ++y) {
      const uint8_t* row = dib.RowTopDown(y);
      for (int x = 0; x < dib.width(); ++x) {
        const QPoint p = origin + QPoint(x, y);
        if (!client.contains(p)) continue;
        ++checked;
        const QRgb got = shot.pixel(p);
        // A row holds three bytes per pixel in the order blue, green, red. For kStageColor they
        // are E0, 90, 20, so red is read at 3 * x + 2.
        if (qRed(got) != row[3 * x + 2] || qGreen(got) != row[3 * x + 1] || qBlue(got) != row[3 * x]) {
          // With MORVA_TEST_OUTPUT set, the whole screenshot is kept at the first differing pixel,
          // for example as authoring_frame0.png.
          if (const char* out = std::getenv("MORVA_TEST_OUTPUT")) {
            fs::create_directories(out);
            shot.save(QString::fromUtf8(out) + "/authoring_" + name + ".png");
          }
          qWarning("%s: screen differs at %d,%d", name, x, y);
          return false;
        }
      }
    }
    // When no part of the stage lies inside the view nothing was compared, and that counts as a
    // failure.
    return checked > 0;
  }

  void OpenSample() { QVERIFY(OpenFixture()); }

 private slots:
  void init() {
    SetUpProfile("authoring", "scenes.mrv");
    CMovie sample;
    sample.settings().background = kStageColor;
    sample::FillScenes(sample);
    SaveDocumentFile(path_, sample);
  }

  void cleanup() { TearDown(); }

  void playbackShowsEveryFrameOnTheScreen() {
    Start();
    OpenSample();
    Command(ID_ZOOM_25);
    QVERIFY(StageShows(Reference(path_, 0, 250), "frame0"));
    view().PlayInStage();
    QVERIFY(view().IsPlaying());
    // The test gives the ticks itself, so the screen is read between two.
    view().playback_timer().stop();
    // Frame 0 is already current, so `frame == 0` forces at least one tick before it is checked.
    // The later frames tick until they are reached; between 3 and 7 the frames pass without a
    // comparison.
    for (int frame : {0, 1, 2, 3, 7}) {
      while (movie().GetScene(0)->GetCurrentFrame() != frame || frame == 0) {
        view().OnPlaybackTimer();
        if (movie().GetScene(0)->GetCurrentFrame() == frame) break;
      }
      QVERIFY2(StageShows(Reference(path_, frame, 250), "playback"), qPrintable(QString::number(frame)));
    }
    // The timer is stopped, so the tick after Abort has to be given by hand before the end of
    // playback can be checked.
    view().playback_dialog()->Abort();
    view().OnPlaybackTimer();
    QVERIFY(!view().IsPlaying());
  }

  void newAndOpenRedrawTheStage() {
    Start();
    OpenSample();
    QVERIFY(StageShows(Reference(path_, 0, 1000), "opened"));
    Command(ID_FILE_NEW);
    QVERIFY(StageShows(Blank(550, 400, RGB(255, 255, 255)), "new"));
    // Reopening from the recent-file list shows the movie at once.
    frame().RebuildRecentFileMenu();
    Command(ID_FILE_MRU_FILE1);
    QCOMPARE(app_->document()->GetPathName(), path_);
    QVERIFY(StageShows(Reference(path_, 0, 1000), "reopened"));
  }

  void stageIsCentredFromTheFirstPaint_data() {
    QTest::addColumn<bool>("with_document");
    QTest::newRow("new document") << false;
    QTest::newRow("document argument") << true;
  }

  void stageIsCentredFromTheFirstPaint() {
    QFETCH(bool, with_document);
    Start(with_document ? std::vector<std::string>{path_} : std::vector<std::string>{});
    const QSize client = view().ClientSize();
    QVERIFY(client.width() > 300 && client.height() > 200);
    const QRect stage = view().stage().geometry();
    // QRect::center rounds down: a stage 550 wide at x = 0 has its centre at 274, while half of a
    // 550 wide view is 275. One pixel on each axis makes the 2 allowed here.
    QVERIFY2((stage.center() - QPoint(client.width() / 2, client.height() / 2)).manhattanLength() <= 2,
             qPrintable(QStringLiteral("stage at %1,%2").arg(stage.x()).arg(stage.y())));
    // On the screen: the surround's grey at the view's corner, the stage colour at its middle.
    const QImage shot = Screen();
    const QPoint corner = view().mapTo(&frame(), QPoint(2, 2));
    const QPoint middle = view().mapTo(&frame(), QPoint(client.width() / 2, client.height() / 2));
    QCOMPARE(shot.pixel(corner), qRgb(0xC0, 0xC0, 0xC0));
    const COLORREF c = with_document ? kStageColor : RGB(255, 255, 255);
    // Only the blank stage is known to be plain at its middle. The sample's scenes have content,
    // so StageShows compares them with the reference instead.
    if (!with_document) QCOMPARE(shot.pixel(middle), qRgb(GetRValue(c), GetGValue(c), GetBValue(c)));
    QVERIFY(StageShows(with_document ? Reference(path_, 0, 1000) : Blank(550, 400, c), "startup"));
  }

  void zoomPaneFollowsTheStage() {
    Start();
    // The zoom is moved away from 100 % first, so that the pane and the view can only pass if
    // opening sets them back.
    Command(ID_ZOOM_200);
    OpenSample();
    QCOMPARE(view().zoom(), 1000);
    QCOMPARE(frame().PaneText(1), QStringLiteral("ズーム : 100.0%"));
    Command(ID_ZOOM_50);
    Command(ID_FILE_NEW);
    QCOMPARE(frame().PaneText(1), QStringLiteral("ズーム : 100.0%"));
    QCOMPARE(frame().PaneText(2), QStringLiteral("サイズ : 550 x 400 pixel"));
    QCOMPARE(frame().PaneText(3), QStringLiteral("フレームレート : 12 fps"));
    Command(ID_ZOOM_FIT);
    // The fitted zoom depends on the view's size, so the expected text is built from the zoom
    // itself: 637 would read 63.7%.
    QCOMPARE(frame().PaneText(1), QString::asprintf("ズーム : %0.1f%%", view().zoom() * 0.1));
    // The stage scales by zoom / 1000: at a zoom of 800, 550 x 400 becomes 440 x 320.
    const QSize fitted(MulDiv(550, view().zoom(), 1000), MulDiv(400, view().zoom(), 1000));
    QVERIFY(StageShows(Blank(fitted.width(), fitted.height(), RGB(255, 255, 255)), "fit"));
  }

  void newDocumentHasANamedSceneAndUndo() {
    Start();
    OpenSample();
    Command(ID_FILE_NEW);
    CTimeline* scene = movie().GetScene(0);
    QCOMPARE(scene->GetName(), std::string(kFirstSceneName));
    QCOMPARE(frame().edit_target_list()->count(), 1);
    QCOMPARE(frame().edit_target_list()->itemText(0), QStringLiteral("シーン1"));
    // The first edit of the new document can be undone.
    const int32_t id = movie().character_library().Add(sample::Image("picture", 8, 8, 1, false));
    QCOMPARE(view().OnDropCharacter(id, view().stage().geometry().center()), LRESULT{1});
    QCOMPARE(scene->GetLayerCount(), 1);
    Command(ID_EDIT_UNDO);
    QCOMPARE(scene->GetLayerCount(), 0);
  }

  void refusedDropChangesNothing() {
    Start();
    CCharacterLibrary& lib = movie().character_library();
    auto sprite = std::make_unique<CSpriteCharacter>(lib);
    sprite->SetName("sprite");
    // The pointer is taken before std::move empties `sprite`; the library owns the sprite and its
    // timeline from then on.
    CTimeline* own = sprite->GetTimeline();
    const int32_t id = lib.Add(std::move(sprite));
    // The sprite's own timeline becomes the edit target, so the drop below would put the sprite
    // inside itself.
    MessageCore::Instance().SendToMainFrame(UWM_PUSH_EDIT_TARGET, reinterpret_cast<WPARAM>(own), 0);
    QCOMPARE(view().timeline(), own);
    // The flag and the messages are cleared after the set-up, so that whatever is found later
    // comes from the drop alone.
    app_->document()->SetModifiedFlag(false);
    dialogs_->messages.clear();
    view().OnDropCharacter(id, QPoint(10, 10));
    QCOMPARE(own->GetLayerCount(), 0);
    QVERIFY(!app_->document()->IsModified());
    QVERIFY(!own->IsUndoAvailable());
    // The model's refusal reaches the user through the installed services.
    QCOMPARE(dialogs_->messages, std::vector<std::string>{kMsgSameCharacter});
  }

  void firstSaveGoesToTheDocumentsFolder() {
    const fs::path documents = fs::path(std::getenv("HOME")) / "Documents";
    // With the folder gone, finding the file at the end also shows that the program created the
    // folder.
    fs::remove_all(documents);
    Start();
    const std::string expected = (documents / "無題.mrv").string();
    dialogs_->save_answers.push_back(expected);
    Command(ID_FILE_SAVE);
    QCOMPARE(dialogs_->save_proposals, std::vector<std::string>{expected});
    QVERIFY(dialogs_->messages.empty());
    QVERIFY(fs::exists(expected));
    QCOMPARE(app_->document()->GetPathName(), expected);

    // The real dialog starts in that folder with only the name in its box.
    QtDocumentDialogs real(&frame(), app_->doc_template());
    QString folder, name;
    // AskSaveFileName blocks in the dialog's own event loop, so the inspection is queued before
    // the call and runs inside that loop. Rejecting the dialog lets the call return, without a
    // name.
    QTimer::singleShot(0, [&] {
      auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      if (dialog == nullptr) return;
      folder = dialog->directory().absolutePath();
      if (auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) name = edit->text();
      dialog->reject();
    });
    QVERIFY(!real.AskSaveFileName(expected).has_value());
    QCOMPARE(folder, QString::fromStdString(documents.string()));
    QCOMPARE(name, QStringLiteral("無題.mrv"));
  }

  void qtDialogsSpeakJapanese() {
    // Qt supplies the texts of standard buttons, so they show whether its Japanese translation is
    // in use. Buttons are looked up by kind because their order varies with the platform.
    QDialogButtonBox box(QDialogButtonBox::Save | QDialogButtonBox::Cancel | QDialogButtonBox::Open);
    QCOMPARE(box.button(QDialogButtonBox::Cancel)->text(), QStringLiteral("キャンセル"));
    QCOMPARE(box.button(QDialogButtonBox::Save)->text(), QStringLiteral("保存"));
    QCOMPARE(box.button(QDialogButtonBox::Open)->text(), QStringLiteral("開く"));
  }

  void editorServicesAreInstalled() {
    Start();
    EditorServices().ShowMessage("shown");
    EditorServices().ReportError("reported");
    QCOMPARE(dialogs_->messages, (std::vector<std::string>{"shown", "reported"}));
    // Builders come from the factories their windows registered: the
    // program registers the mascot builders; without a factory there is none.
    QVERIFY(EditorServices().CreateBuilder(2, 0, kBuilderNew) != nullptr);
    // Registering an empty function takes a type's factory away.
    for (int32_t type : {1, 2, 3}) RegisterBuilderFactory(type, {});
    QVERIFY(EditorServices().CreateBuilder(2, 0, kBuilderNew) == nullptr);
    int made_mode = -1;
    // The factory refers to the local `made_mode`, so it is removed again before this slot
    // returns. The starting value -1 would show that it was never called.
    RegisterBuilderFactory(2, [&](MsgHandle, int mode) -> std::unique_ptr<IActionBuilder> {
      made_mode = mode;
      return std::make_unique<FakeBuilder>();
    });
    QVERIFY(EditorServices().CreateBuilder(2, 0, kBuilderEdit) != nullptr);
    QCOMPARE(made_mode, kBuilderEdit);
    // Factories are kept per type: the one for type 2 does not serve type 1.
    QVERIFY(EditorServices().CreateBuilder(1, 0, kBuilderNew) == nullptr);
    RegisterBuilderFactory(2, {});
    QVERIFY(!HasBuilderFactory(2));
    // Gone with the program: nothing shows after the application object.
    app_.reset();
    // The call must be harmless without an application object, and the count stays at the two
    // messages from above.
    EditorServices().ShowMessage("after");
    QCOMPARE(dialogs_->messages.size(), size_t{2});
  }
};

MORVA_UI_TEST_MAIN(AuthoringWindowTest)

#include "authoring_window_test.moc"
