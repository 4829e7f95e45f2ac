// The help describes the windows as they are: every button a dialog's help
// topic names in ［brackets］ is a button of that dialog.
#include <QAbstractButton>
#include <QFile>
#include <QRegularExpression>
#include <QTest>

#include <functional>
#include <memory>

#include "editors/dialogs/character_property_dlg.h"
#include "editors/dialogs/character_switch_dlg.h"
#include "editors/dialogs/color_transform_dlg.h"
#include "editors/dialogs/import_dialogs.h"
#include "editors/dialogs/movie_size_dlg.h"
#include "editors/dialogs/sound_frame_properties_dlg.h"
#include "editors/dialogs/sound_properties_dlg.h"
#include "editors/dialogs/text_color_transform_dlg.h"
#include "editors/wizard/image_crop_dlg.h"
#include "editors/wizard/movable_region1_dlg.h"
#include "editors/wizard/movable_region2_dlg.h"
#include "editors/wizard/scale_tilt_dlg.h"
#include "editors/wizard/source_image_dlg.h"
#include "platform/profile.h"
#include "support/ui_test_main.h"

using namespace morva;

namespace {

// The text of topic `id`: from its heading to the next one.
QString Topic(int id) {
  QFile file(QStringLiteral(MORVA_TEST_DATA_DIR "/../../res/help/index.html"));
  if (!file.open(QIODevice::ReadOnly)) return {};
  const QString pages = QString::fromUtf8(file.readAll());
  const qsizetype at = pages.indexOf(QStringLiteral("<h2 id=\"topic%1\">").arg(id));
  if (at < 0) return {};
  const qsizetype end = pages.indexOf(QStringLiteral("<h2"), at + 1);
  return pages.mid(at, end < 0 ? -1 : end - at);
}

QStringList ButtonTexts(const QWidget& dialog) {
  QStringList texts;
  for (const QAbstractButton* b : dialog.findChildren<QAbstractButton*>()) {
    texts << b->text().remove(QLatin1Char('&')).trimmed() << b->accessibleName();
  }
  return texts;
}

using DialogFactory = std::function<std::unique_ptr<QWidget>()>;

}  // namespace

Q_DECLARE_METATYPE(DialogFactory)

class HelpPagesTest : public QObject {
  Q_OBJECT

  MemoryProfile profile_;
  ScopedProfile scope_{&profile_};

 private slots:
  void namedButtonsExist_data() {
    QTest::addColumn<int>("topic");
    QTest::addColumn<DialogFactory>("make");
    const auto row = [](const char* name, int topic, DialogFactory make) { QTest::newRow(name) << topic << make; };
    row("movie size", 26, [] { return std::make_unique<CMovieSizeDlg>(); });
    row("character properties", 36, [] { return std::make_unique<CCharacterPropertyDlg>(); });
    row("character import", 40, [] { return std::make_unique<CCharacterImportDlg>(); });
    row("character switch", 68, [] { return std::make_unique<CCharacterSwitchDlg>(); });
    row("sound properties", 38, [] { return std::make_unique<CSoundPropertiesDlg>(); });
    row("sound keyframe", 78, [] { return std::make_unique<CSoundFramePropertiesDlg>(); });
    row("colour transform", 80, [] { return std::make_unique<CColorTransformDlg>(); });
    row("text colour transform", 82, [] { return std::make_unique<CTextColorTransformDlg>(); });
    row("source image", 102, [] { return std::make_unique<CSourceImageDlg>(); });
    row("scale and tilt", 104, [] { return std::make_unique<CScaleTiltDlg>(); });
    row("image crop", 106, [] { return std::make_unique<CImageCropDlg>(); });
    row("movable regions 1", 108, [] { return std::make_unique<CMovableRegion1Dlg>(); });
    row("movable regions 2", 110, [] { return std::make_unique<CMovableRegion2Dlg>(); });
  }
  void namedButtonsExist() {
    QFETCH(int, topic);
    QFETCH(DialogFactory, make);
    const QString text = Topic(topic);
    QVERIFY(!text.isEmpty());
    const std::unique_ptr<QWidget> dialog = make();
    const QStringList buttons = ButtonTexts(*dialog);
    static const QRegularExpression named(QStringLiteral("［([^］]+)］"));
    for (auto it = named.globalMatch(text); it.hasNext();) {
      const QString name = it.next().captured(1);
      QVERIFY2(buttons.contains(name), qPrintable(QStringLiteral("［%1］ is no button of the window").arg(name)));
    }
  }
};

MORVA_UI_TEST_MAIN(HelpPagesTest)
#include "help_pages_test.moc"
