// The import dialogs on documents written here: what each lists, what an
// import adds, and that a refused source changes nothing.
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "editors/dialogs/import_dialogs.h"
#include "model/document_file.h"
#include "model/movie.h"
#include "platform/damaged_error.h"
#include "support/import_fixture.h"
#include "support/ui_test_main.h"

using namespace morva;

namespace {

QStringList Rows(const QTreeWidget* list) {
  QStringList rows;
  for (int i = 0; i < list->topLevelItemCount(); ++i) rows << list->topLevelItem(i)->text(0);
  return rows;
}

void SelectRows(QTreeWidget* list, const QStringList& names) {
  for (int i = 0; i < list->topLevelItemCount(); ++i) {
    QTreeWidgetItem* item = list->topLevelItem(i);
    if (names.contains(item->text(0))) item->setSelected(true);
  }
}

}  // namespace

class ImportDialogsTest : public QObject {
  Q_OBJECT

 private:
  QTemporaryDir dir_;
  std::vector<std::string> messages_;

  std::string WriteSource(const char* name, const std::vector<uint8_t>& bytes) {
    const std::string path = dir_.filePath(QString::fromLatin1(name)).toStdString();
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                 static_cast<std::streamsize>(bytes.size()));
    return path;
  }
  void Setup(CImportDlgBase& dlg, CMovie& movie, const std::string& path) {
    dlg.m_pMovie = &movie;
    dlg.m_strSourcePath = path;
    dlg.SetMessageSink([this](const std::string& text) { messages_.push_back(text); });
  }

 private slots:
  void init() { messages_.clear(); }

  void charactersWithWhatTheyShow() {
    CMovie movie;
    CCharacterImportDlg dlg;
    Setup(dlg, movie, WriteSource("chars.mrv", test::SourceBytes()));
    QVERIFY(dlg.Prepare());
    QCOMPARE(Rows(dlg.list()), (QStringList{"tile", "picture", "button", "outer", "inner"}));
    QCOMPARE(dlg.list()->topLevelItem(2)->text(1), QStringLiteral("BUTTON"));
    QVERIFY(!dlg.import_button()->isEnabled());
    SelectRows(dlg.list(), {"outer", "picture"});
    QVERIFY(dlg.import_button()->isEnabled());
    QTest::mouseClick(dlg.import_button(), Qt::LeftButton);
    QCOMPARE(dlg.result(), kImportResult);
    // List order: the picture, then the sprite with the button it shows.
    const CCharacterLibrary& lib = movie.character_library();
    QCOMPARE(lib.GetCount(), 3);
    QCOMPARE(lib.GetNameAt(0), std::string("picture"));
    QCOMPARE(lib.GetNameAt(1), std::string("outer"));
    QCOMPARE(lib.GetNameAt(2), std::string("button"));
    QVERIFY(messages_.empty());
  }

  void motionsAndScenes() {
    CMovie movie;
    movie.GetScene(0)->SetName("scene1");
    movie.GetScene(0)->AddLabel("go", 4);
    const std::string path = WriteSource("both.mrv", test::SourceBytes());
    CMotionImportDlg motions;
    Setup(motions, movie, path);
    QVERIFY(motions.Prepare());
    QCOMPARE(Rows(motions.list()), QStringList{"P"});
    QCOMPARE(motions.list()->topLevelItem(0)->text(1), QStringLiteral("POSE"));
    SelectRows(motions.list(), {"P"});
    motions.OnImport();
    QCOMPARE(movie.motion_library().GetCount(), 1);

    CSceneImportDlg scenes;
    Setup(scenes, movie, path);
    QVERIFY(scenes.Prepare());
    QCOMPARE(Rows(scenes.list()), QStringList{"scene1"});
    SelectRows(scenes.list(), {"scene1"});
    QTest::mouseClick(scenes.import_button(), Qt::LeftButton);
    QCOMPARE(scenes.result(), kImportResult);
    QCOMPARE(movie.GetSceneCount(), 2);
    QCOMPARE(movie.GetScene(1)->GetName(), std::string("scene11"));
    QVERIFY(scenes.m_bLabelClash);
    QCOMPARE(movie.character_library().GetCount(), 3);
  }

  void refusedSourcesChangeNothing() {
    std::vector<uint8_t> bytes = test::SourceBytes();
    std::vector<uint8_t> newer = bytes;
    newer[7] = 2;
    struct Case {
      const char* name;
      std::string path;
      bool opened;
      std::string message;
    };
    const std::string missing = dir_.filePath(QStringLiteral("missing.mrv")).toStdString();
    const std::vector<Case> cases = {
        {"damaged", WriteSource("cut.mrv", std::vector<uint8_t>(bytes.begin(), bytes.end() - 9)), true,
         kMsgUnexpectedFormat},
        {"newer", WriteSource("newer.mrv", newer), true, kMsgNewerVersion},
        {"missing", missing, false, FormatMessage(kMsgCannotOpenSource, missing)},
    };
    for (const Case& c : cases) {
      messages_.clear();
      CMovie movie;
      const std::vector<uint8_t> before = WriteDocumentBytes(movie);
      CSceneImportDlg dlg;
      Setup(dlg, movie, c.path);
      QVERIFY2(dlg.Prepare() == c.opened, c.name);
      QVERIFY2(messages_ == std::vector<std::string>{c.message}, c.name);
      QVERIFY2(dlg.list()->topLevelItemCount() == 0, c.name);
      QVERIFY2(!dlg.import_button()->isEnabled(), c.name);
      dlg.OnImport();
      QVERIFY2(WriteDocumentBytes(movie) == before, c.name);
    }
    // Without a readable source DoModal returns at once.
    CCharacterImportDlg dlg;
    CMovie movie;
    Setup(dlg, movie, missing);
    QCOMPARE(dlg.DoModal(), int(QDialog::Rejected));
  }
};

MORVA_UI_TEST_MAIN(ImportDialogsTest)
#include "import_dialogs_test.moc"
