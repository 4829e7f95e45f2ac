// New, Open, Save and Save As through the real application, frame and view,
// with the dialogs scripted.
#include <QAction>
#include <QTest>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "model/document_file.h"
#include "model/movie.h"
#include "platform/damaged_error.h"
#include "platform/file_util.h"
#include "platform/paths.h"
#include "platform/profile.h"
#include "support/fake_dialogs.h"
#include "support/ui_test_main.h"
#include "ui/frame/command_ids.h"
#include "ui/frame/main_frame.h"
#include "ui/stage/mascot_jorin_view.h"

using namespace morva;
namespace fs = std::filesystem;

// Each test function gets its own profile, dialogs, folder and application from init(). The
// dialogs are scripted by queues: answers are pushed before the step that needs them, and what was
// asked or shown is read afterwards.
class DocumentFlowTest : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<MemoryProfile> profile_;
  std::unique_ptr<ScopedProfile> profile_scope_;
  std::unique_ptr<testing::FakeDialogs> dialogs_;
  std::unique_ptr<CMascotJorinApp> app_;
  fs::path dir_;

  CMascotJorinDoc& doc() { return *app_->document(); }
  // Fetched from the frame at each call. Tests should not keep the reference across New or Open,
  // after which the frame may hold another movie.
  CMovie& movie() { return app_->m_pMainFrame->movie(); }
  std::string Caption() { return app_->m_pMainFrame->windowTitle().toStdString(); }
  // The default tells a setting that was never written from one that was written empty.
  std::string DocumentDir() { return profile_->GetString("Settings", "DocumentDir", "<unset>"); }

  // The name may include a subfolder, as in "bad/damaged.mrv", which the test creates beforehand.
  std::string WriteFile(const char* name, const std::vector<uint8_t>& bytes) {
    const std::string path = (dir_ / name).string();
    WriteFileAtomically(path, bytes);
    return path;
  }

  // Saves the current document under `path` through Save As.
  void SaveAs(const std::string& path) {
    // Queued first, because OnFileSaveAs asks for the name while it runs.
    dialogs_->save_answers.push_back(path);
    QVERIFY(doc().OnFileSaveAs());
  }

 private slots:
  void init() {
    profile_ = std::make_unique<MemoryProfile>();
    // In place before the application is made, so that start-up already reads and writes the
    // in-memory settings instead of the user's.
    profile_scope_ = std::make_unique<ScopedProfile>(profile_.get());
    dialogs_ = std::make_unique<testing::FakeDialogs>();
    dir_ = fs::temp_directory_path() / "docflow";
    std::error_code ec;
    // Clears what an interrupted run may have left. The error_code form reports trouble without
    // throwing, and the code is not looked at.
    fs::remove_all(dir_, ec);
    fs::create_directories(dir_);
    app_ = std::make_unique<CMascotJorinApp>();
    app_->SetDialogs(dialogs_.get());
    QVERIFY(app_->InitInstance({}));
  }

  // The application goes first, so anything it stores while closing still lands in the in-memory
  // profile.
  void cleanup() {
    app_.reset();
    profile_scope_.reset();
  }

  void newSaveOpenRoundTrip() {
    QCOMPARE(Caption(), std::string("無題 - Morva Flash Builder"));
    // Each value differs from a new movie's, for instance 640 against 550, so the later steps can
    // tell the saved movie from a fresh one.
    movie().settings().width = 640;
    movie().settings().frame_rate = 24.5f;
    movie().settings().background = RGB(1, 2, 3);
    // The settings are changed directly in the model, which does not tell the document, so the
    // flag is set by hand.
    doc().SetModifiedFlag();

    // Save of an untitled document prompts with the title in the documents folder.
    const std::string path = (dir_ / "a.mrv").string();
    dialogs_->save_answers.push_back(path);
    app_->m_pMainFrame->ActionFor(ID_FILE_SAVE)->trigger();
    QCOMPARE(dialogs_->save_proposals.size(), size_t{1});
    QCOMPARE(dialogs_->save_proposals[0], GetDocumentsFolder() + "/無題.mrv");
    QVERIFY(!doc().IsModified());
    QCOMPARE(doc().GetPathName(), path);
    QCOMPARE(Caption(), std::string("a.mrv - Morva Flash Builder"));
    QCOMPARE(DocumentDir(), dir_.string());
    QCOMPARE(app_->recent_files().entries(), std::vector<std::string>{path});
    const std::vector<uint8_t> saved = ReadWholeFile(path);
    // The file holds just what the movie serializes to, which lets the second save at the end be
    // compared byte for byte.
    QCOMPARE(saved, WriteDocumentBytes(movie()));

    // New: defaults, untitled, and no question since nothing changed.
    app_->m_pMainFrame->ActionFor(ID_FILE_NEW)->trigger();
    QVERIFY(dialogs_->save_changes_asked.empty());
    QCOMPARE(movie().settings().width, 550);
    QCOMPARE(Caption(), std::string("無題 - Morva Flash Builder"));
    QCOMPARE(app_->m_pMainFrame->view()->stage_width(), 550);

    // Open starts in the remembered folder and gives the saved movie back.
    dialogs_->open_answers.push_back(path);
    app_->m_pMainFrame->ActionFor(ID_FILE_OPEN)->trigger();
    QCOMPARE(dialogs_->open_folders, std::vector<std::string>{dir_.string()});
    QCOMPARE(movie().settings().width, 640);
    QCOMPARE(movie().settings().frame_rate, 24.5f);
    QCOMPARE(app_->m_pMainFrame->view()->stage_width(), 640);
    QCOMPARE(app_->m_pMainFrame->view()->stage_color(), RGB(1, 2, 3));
    QVERIFY(!doc().IsModified());
    QCOMPARE(Caption(), std::string("a.mrv - Morva Flash Builder"));

    // Saved again the bytes are the same.
    const std::string again = (dir_ / "b.mrv").string();
    SaveAs(again);
    // A movie that was written, read and written again gives equal bytes, so loading loses nothing
    // that saving stores, including values that have no check of their own above.
    QCOMPARE(ReadWholeFile(again), saved);
    // The newest file comes first.
    QCOMPARE(app_->recent_files().entries(), (std::vector<std::string>{again, path}));
  }

  // Qt Test calls this before the test of the same name and then runs that test once for each row,
  // with init() and cleanup() around each run.
  void failedOpenGivesUntitledUnmodifiedDocument_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("messages");
    // The file of a default movie is the base. Each row spoils a copy in one way only, so the
    // message it leads to can be put down to that one change.
    CMovie fresh;
    const std::vector<uint8_t> good = WriteDocumentBytes(fresh);
    auto bytes = [](const std::vector<uint8_t>& v) {
      return QByteArray(reinterpret_cast<const char*>(v.data()), static_cast<qsizetype>(v.size()));
    };
    std::vector<uint8_t> bad_magic = good;
    bad_magic[0] = 'X';
    std::vector<uint8_t> version2 = good;
    version2[7] = 2;
    const std::vector<uint8_t> cut(good.begin(), good.begin() + 20);
    std::vector<uint8_t> huge = good;
    // Offset 9 plus 3 is the top byte of a four-byte little-endian width. The default 550 is
    // 0x226, so the file now says 0x7F000226, or 2130706982.
    huge[9 + 3] = 0x7F;  // width far beyond the stage limit
    const QString open_failed = QString::fromUtf8(kMsgOpenFailed);
    // A wrong start or version gives two messages, the reason and then the general failure. The
    // two rows after these give only the one about the format.
    QTest::newRow("bad magic") << bytes(bad_magic) << QStringList{QString::fromUtf8(kMsgNotDocument), open_failed};
    QTest::newRow("version 2") << bytes(version2) << QStringList{QString::fromUtf8(kMsgNewerVersion), open_failed};
    QTest::newRow("cut") << bytes(cut) << QStringList{QString::fromUtf8(kMsgUnexpectedFormat)};
    QTest::newRow("width out of range") << bytes(huge) << QStringList{QString::fromUtf8(kMsgUnexpectedFormat)};
  }

  void failedOpenGivesUntitledUnmodifiedDocument() {
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, messages);
    // A modified document with a name: the user declines to save it.
    movie().settings().width = 700;
    const std::string previous = (dir_ / "previous.mrv").string();
    SaveAs(previous);
    const std::vector<uint8_t> previous_bytes = ReadWholeFile(previous);
    movie().settings().width = 800;
    doc().SetModifiedFlag();
    // SaveAs has just stored dir_ here. It is replaced by another existing folder so that a change
    // made by the failed open would be noticed.
    profile_->WriteString("Settings", "DocumentDir", "/");

    fs::create_directories(dir_ / "bad");
    const std::string bad = WriteFile("bad/damaged.mrv", std::vector<uint8_t>(bytes.begin(), bytes.end()));
    // Used up by OpenDocumentFile, which asks about the modified document before it replaces it.
    dialogs_->save_changes_answers.push_back(SaveChangesAnswer::kNo);
    QVERIFY(!app_->OpenDocumentFile(bad));

    QStringList shown;
    for (const auto& m : dialogs_->messages) shown << QString::fromStdString(m);
    QCOMPARE(shown, messages);
    QVERIFY(doc().GetPathName().empty());
    QVERIFY(!doc().IsModified());
    QCOMPARE(Caption(), std::string("無題 - Morva Flash Builder"));
    // The default width: a failed open does not go back to the earlier document but leaves a new
    // one.
    QCOMPARE(movie().settings().width, 550);
    QCOMPARE(DocumentDir(), std::string("/"));  // a failed open is not remembered
    QCOMPARE(ReadWholeFile(previous), previous_bytes);

    // Closing now asks nothing: there is nothing to lose.
    QVERIFY(app_->m_pMainFrame->close());
    // Still the single question from OpenDocumentFile, so closing has added none.
    QCOMPARE(dialogs_->save_changes_asked.size(), size_t{1});
  }

  void missingFileIsReportedWithItsPath() {
    const std::string missing = (dir_ / "none.mrv").string();
    QVERIFY(!app_->OpenDocumentFile(missing));
    QCOMPARE(dialogs_->messages, std::vector<std::string>{missing + "\n" + kMsgOpenFailed});
    QVERIFY(doc().GetPathName().empty());
  }

  void readOnlyTargetIsRefused() {
    // Three bytes that are easy to recognise. If they are read back unchanged, the refused save
    // neither wrote to the file nor cut it short.
    const std::string ro = WriteFile("ro.mrv", {1, 2, 3});
    ::chmod(ro.c_str(), 0444);
    // Set so that the check below can show that a refused save leaves the flag alone.
    doc().SetModifiedFlag();
    dialogs_->save_answers.push_back(ro);
    QVERIFY(!doc().OnFileSaveAs());
    QCOMPARE(dialogs_->messages,
             std::vector<std::string>{ro + "\nこのファイルには読み取り専用属性が設定されています。\n"
                                           "別のファイル名を使用してください。"});
    // The file is neither written nor removed, and the document keeps its state.
    QCOMPARE(ReadWholeFile(ro), (std::vector<uint8_t>{1, 2, 3}));
    QVERIFY(doc().GetPathName().empty());
    QVERIFY(doc().IsModified());

    // Save of a document whose own file has become read-only asks for a new name.
    const std::string rw = (dir_ / "rw.mrv").string();
    SaveAs(rw);
    ::chmod(rw.c_str(), 0444);
    // Forgets the proposal recorded by SaveAs above, so the list compared below holds only the one
    // from OnFileSave.
    dialogs_->save_proposals.clear();
    // An empty answer stands for a cancelled file dialog, and it makes OnFileSave return false.
    dialogs_->save_answers.push_back(std::nullopt);
    QVERIFY(!doc().OnFileSave());
    QCOMPARE(dialogs_->save_proposals, std::vector<std::string>{rw});
  }

  void saveChangesPrompt() {
    const std::string path = (dir_ / "p.mrv").string();
    SaveAs(path);
    movie().settings().height = 300;
    doc().SetModifiedFlag();

    // Cancel gives up the whole command: FileNew returns false, and the movie and its modified
    // flag stay as they were.
    dialogs_->save_changes_answers.push_back(SaveChangesAnswer::kCancel);
    QVERIFY(!doc().FileNew());
    QCOMPARE(dialogs_->save_changes_asked, std::vector<std::string>{path});
    QCOMPARE(movie().settings().height, 300);
    QVERIFY(doc().IsModified());

    // The document has a path, so Yes saves there without a file dialog, and no save answer is
    // queued. Only then does the new movie with its default height of 400 replace the old one.
    dialogs_->save_changes_answers.push_back(SaveChangesAnswer::kYes);
    QVERIFY(doc().FileNew());
    QCOMPARE(movie().settings().height, 400);
    // Loaded from the disk, since the movie in memory is already the new one.
    std::unique_ptr<CMovie> saved = LoadDocumentFile(path);
    QCOMPARE(saved->settings().height, 300);
  }

  void documentDirMemory() {
    // A remembered folder that is gone: Open starts in the documents folder
    // and that is stored.
    profile_->WriteString("Settings", "DocumentDir", (dir_ / "gone").string());
    dialogs_->open_answers.push_back(std::nullopt);
    app_->OnFileOpen();
    QCOMPARE(dialogs_->open_folders, std::vector<std::string>{GetDocumentsFolder()});
    QCOMPARE(DocumentDir(), GetDocumentsFolder());

    // An existing one is used as it is, and the untitled proposal goes there.
    fs::create_directories(dir_ / "docs");
    profile_->WriteString("Settings", "DocumentDir", (dir_ / "docs").string());
    QCOMPARE(doc().ProposedSaveName(), (dir_ / "docs" / "無題.mrv").string());
  }

  void recentFileMenu() {
    const std::string path = (dir_ / "r.mrv").string();
    SaveAs(path);
    CMainFrame* frame = app_->m_pMainFrame;
    frame->RebuildRecentFileMenu();
    QAction* first = frame->ActionFor(ID_FILE_MRU_FILE1);
    QVERIFY(first->isVisible());
    // The ampersand makes the digit the entry's shortcut key in the menu.
    QCOMPARE(first->text().toStdString(), "&1 " + path);
    QCOMPARE(profile_->GetString("Recent File List", "File1"), path);

    // An entry that does not open any more leaves the list.
    fs::remove(path);
    // The file is gone, so the open fails, and that failure is what takes the entry out of the
    // list.
    first->trigger();
    QVERIFY(app_->recent_files().entries().empty());
    frame->RebuildRecentFileMenu();
    // The same action as before: rebuilding the menu hides an unused entry and does not delete it,
    // so the pointer stays good.
    QVERIFY(!first->isVisible());
  }
};

MORVA_UI_TEST_MAIN(DocumentFlowTest)
#include "document_flow_test.moc"
