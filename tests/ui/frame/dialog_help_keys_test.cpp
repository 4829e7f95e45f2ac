// F1 in every dialog, wizard page and panel asks the help for that window's
// own topic, and the program's help has a page for each topic asked for.
#include <QApplication>
#include <QDockWidget>
#include <QFile>
#include <QTest>

#include <functional>
#include <memory>
#include <vector>

#include "editors/builders/builder_fixtures.h"
#include "editors/builders/frame_count_dlg.h"
#include "editors/builders/layered_motion_builder_dlg.h"
#include "editors/builders/motion_builder_dlg.h"
#include "editors/builders/motion_layer_property_dlg.h"
#include "editors/builders/pose_builder_dlg.h"
#include "editors/dialogs/action_edit_dlg.h"
#include "editors/dialogs/character_property_dlg.h"
#include "editors/dialogs/character_switch_dlg.h"
#include "editors/dialogs/color_transform_dlg.h"
#include "editors/dialogs/frame_label_dlg.h"
#include "editors/dialogs/frame_properties_dlg.h"
#include "editors/dialogs/image_reduce_dlg.h"
#include "editors/dialogs/import_dialogs.h"
#include "editors/dialogs/layer_properties_dlg.h"
#include "editors/dialogs/movie_properties_dlg.h"
#include "editors/dialogs/movie_size_dlg.h"
#include "editors/dialogs/shape_edit_dlg.h"
#include "editors/dialogs/sound_frame_properties_dlg.h"
#include "editors/dialogs/sound_properties_dlg.h"
#include "editors/dialogs/text_color_transform_dlg.h"
#include "editors/dialogs/text_edit_dlg.h"
#include "editors/dialogs/transparency_effect_dlg.h"
#include "editors/wizard/image_crop_dlg.h"
#include "editors/wizard/movable_region1_dlg.h"
#include "editors/wizard/movable_region2_dlg.h"
#include "editors/wizard/scale_tilt_dlg.h"
#include "editors/wizard/source_image_dlg.h"
#include "platform/help_file.h"
#include "platform/messages.h"
#include "platform/profile.h"
#include "support/fake_dialogs.h"
#include "support/ui_test_main.h"
#include "swf/publish_options.h"
#include "ui/controls/help_context.h"
#include "ui/frame/main_frame.h"
#include "ui/frame/mascot_jorin_app.h"
#include "ui/frame/splash_window.h"
#include "ui/frame/version_info_dlg.h"
#include "ui/output/flash_movie_output_dlg.h"
#include "ui/output/projector_dlg.h"
#include "ui/output/screen_saver_dlg.h"
#include "ui/stage/mascot_jorin_view.h"

using namespace morva;

namespace {

// Stands in for the program's own help opener. It only keeps what was asked for, so a test can
// count the requests made by one key press and read their context and keyword.
class RecordingHelpOpener : public IHelpOpener {
 public:
  void OpenHelp(const HelpRequest& request) override { requests.push_back(request); }
  std::vector<HelpRequest> requests;
};

// Answers 0 to every message. The builder dialogs take an owner's handle in their constructors,
// and this gives them one without a real window behind it.
class NoOwner : public IMessageTarget {
 public:
  LRESULT OnMessage(uint32_t, WPARAM, LPARAM) override { return 0; }
};

// The program's help as it is installed.
QString HelpPages() {
  QFile file(QStringLiteral(MORVA_TEST_DATA_DIR "/../../res/help/index.html"));
  // A file that cannot be opened gives a null string, which the callers see as empty pages.
  if (!file.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(file.readAll());
}

// The help has a page for the topic, headed by the keyword when the window
// gives one.
bool HelpHasTopic(const QString& pages, const HelpRequest& request) {
  // The search text runs up to the closing quote and bracket, so a topic number matches whole:
  // looking for topic 3 does not stop at the heading of topic 36.
  const QString anchor = QStringLiteral("<h2 id=\"topic%1\">").arg(HelpContextTopic(request.context));
  const qsizetype at = pages.indexOf(anchor);
  if (at < 0) return false;
  if (request.keyword.isEmpty()) return true;
  // The keyword has to begin right after the heading's opening tag and be followed by the closing
  // tag. A heading that merely starts with the keyword, or contains it further on, does not count.
  return pages.mid(at + anchor.size()).startsWith(request.keyword + QStringLiteral("</h2>"));
}

}  // namespace

// The application is built anew for each test function, while the profile, the scripted dialogs
// and the recording opener live as long as the test object and are reused. State left in them by
// one test is therefore seen by the next unless init() clears it.
class DialogHelpKeysTest : public QObject {
  Q_OBJECT

 private slots:
  void init() {
    dialogs_.messages.clear();
    app_ = std::make_unique<CMascotJorinApp>();
    app_->SetDialogs(&dialogs_);
    QVERIFY(app_->InitInstance({}));
    // Installed after InitInstance, so that before_ keeps the opener in force once the application
    // has started. cleanup() puts it back, and theAppOpensTheHelpAtTheTopic needs it to reach the
    // application.
    before_ = SetHelpOpener(&opener_);
  }

  // The earlier opener goes back in before the application is destroyed, so the recording one is
  // in place only while a test runs.
  void cleanup() {
    SetHelpOpener(before_);
    app_.reset();
  }

  void f1InEveryDialogAsksForItsOwnTopic() {
    // Owned here and lent to the builders as a plain pointer. It is declared ahead of the loop and
    // so outlives each dialog made there.
    std::unique_ptr<CMascotCharacter> mascot = testing::MakeFigure();
    NoOwner owner;
    ScopedMessageTarget owner_target{&owner};
    testing::RecordingServices services;
    ScopedEditorServices installed{&services};
    SwfPublishOptions options;
    ScreenSaverTrailer saver;
    ProjectorTrailer projector;
    // Takes any of the three builder types. The character is set before InitDialog, and the result
    // is handed on as a plain QDialog so that builders fit the same table as the other dialogs.
    auto builder = [&](auto made) {
      made->m_pCharacter = mascot.get();
      made->InitDialog();
      return std::unique_ptr<QDialog>(std::move(made));
    };
    struct Case {
      const char* name;
      // A function rather than a finished dialog: each window is made when its turn comes and is
      // gone before the next one, so no two of them compete for the keyboard.
      std::function<std::unique_ptr<QDialog>()> make;
      uint32_t context;
      const char* keyword;
    };
    // A topic belongs to the use of a window, not to its class. CActionEditDlg asks for 136 with
    // the button template and 146 with the frame template, and CPoseBuilderDlg for 156 when new
    // and 112 in mode 2. An empty keyword means that the request must carry none.
    const std::vector<Case> cases = {
        {"character properties", [] { return std::make_unique<CCharacterPropertyDlg>(); }, 36, ""},
        {"sound properties", [] { return std::make_unique<CSoundPropertiesDlg>(); }, 38,
         "キャラクターのプロパティー（サウンド）"},
        {"character import", [] { return std::make_unique<CCharacterImportDlg>(); }, 40, ""},
        {"main layer", [] { return std::make_unique<CMovieLayerPropertiesDlg>(); }, 54, "メインレイヤーのプロパティー"},
        {"guide layer", [] { return std::make_unique<CGuideLayerPropertiesDlg>(); }, 56,
         "モーションガイドレイヤーのプロパティー"},
        {"motion layer", [] { return std::make_unique<CMotionLayerPropertyDlg>(); }, 58,
         "マスコットモーションレイヤーのプロパティー"},
        {"character switch", [] { return std::make_unique<CCharacterSwitchDlg>(); }, 68, ""},
        {"frame properties", [] { return std::make_unique<CFramePropertiesDlg>(); }, 76, ""},
        {"sound frame", [] { return std::make_unique<CSoundFramePropertiesDlg>(); }, 78, ""},
        {"colour transform", [] { return std::make_unique<CColorTransformDlg>(); }, 80, ""},
        {"text colour transform", [] { return std::make_unique<CTextColorTransformDlg>(); }, 82, ""},
        {"frame label", [] { return std::make_unique<CFrameLabelDlg>(); }, 86, ""},
        {"image reduce", [] { return std::make_unique<CImageReduceDlg>(); }, 94, "画像の縮小"},
        {"transparency", [] { return std::make_unique<CTransparencyEffectDlg>(); }, 96, ""},
        {"source image page", [] { return std::make_unique<CSourceImageDlg>(); }, 102, "元画像の指定"},
        {"scale and tilt page", [] { return std::make_unique<CScaleTiltDlg>(); }, 104, "拡大・縮小と傾きの補正"},
        {"image crop page", [] { return std::make_unique<CImageCropDlg>(); }, 106, "画像の切り抜き"},
        {"regions page 1", [] { return std::make_unique<CMovableRegion1Dlg>(); }, 108, "可動領域の指定(1)"},
        {"regions page 2", [] { return std::make_unique<CMovableRegion2Dlg>(); }, 110, "可動領域の指定(2)"},
        {"text edit", [] { return std::make_unique<CTextEditDlg>(); }, 116, "テキストキャラクターの追加"},
        {"shape edit", [] { return std::make_unique<CShapeEditDlg>(); }, 122, "シェープの編集"},
        {"button actions", [] { return std::make_unique<CActionEditDlg>(kActionEditTemplateButton); }, 136, ""},
        {"frame actions", [] { return std::make_unique<CActionEditDlg>(kActionEditTemplateFrame); }, 146,
         "アクションの編集"},
        {"pose builder", [&] { return builder(std::make_unique<CPoseBuilderDlg>(owner_target.handle(), kBuilderNew)); },
         156, ""},
        {"pose adjustment", [&] { return builder(std::make_unique<CPoseBuilderDlg>(owner_target.handle(), 2)); }, 112,
         ""},
        {"motion builder",
         [&] { return builder(std::make_unique<CMotionBuilderDlg>(owner_target.handle(), kBuilderNew)); }, 158, ""},
        {"layered-motion builder",
         [&] { return builder(std::make_unique<CLayeredMotionBuilderDlg>(owner_target.handle(), kBuilderNew)); }, 160,
         ""},
        {"motion import", [] { return std::make_unique<CMotionImportDlg>(); }, 162, ""},
        {"scene import", [] { return std::make_unique<CSceneImportDlg>(); }, 170, ""},
        {"movie properties", [] { return std::make_unique<CMoviePropertiesDlg>(); }, 24, ""},
        {"movie size", [] { return std::make_unique<CMovieSizeDlg>(); }, 26, "ムービーステージのサイズ"},
        {"Flash movie", [&] { return std::make_unique<CFlashMovieOutputDlg>(&options); }, 182, ""},
        {"projector", [&] { return std::make_unique<CProjectorDlg>(projector, options); }, 188, ""},
        {"screen saver", [&] { return std::make_unique<CScreenSaverDlg>(saver, options); }, 200, ""},
        {"About", [] { return std::make_unique<CVersionInfoDlg>(); }, 206, ""},
        // Without a topic of their own, not their owner's: the general one.
        {"insert frames", [] { return std::make_unique<CInsertFramesDlg>(); }, kGeneralHelpContext, ""},
        {"delete frames", [] { return std::make_unique<CDeleteFramesDlg>(); }, kGeneralHelpContext, ""},
    };
    const QString pages = HelpPages();
    // Checked ahead of the loop, so that an unreadable help file fails here and not as a missing
    // topic of the first dialog.
    QVERIFY(!pages.isEmpty());
    for (const Case& c : cases) {
      std::unique_ptr<QDialog> dlg = c.make();
      // Opened over the frame, whose own F1 must not answer for it.
      dlg->setParent(app_->m_pMainFrame, dlg->windowFlags() | Qt::Dialog);
      // setParent() hides the widget, so show() has to come after it. The Qt::Dialog flag was kept
      // in the call above because a widget given a parent without a window flag would become a
      // part drawn inside the frame.
      dlg->show();
      QVERIFY2(QTest::qWaitForWindowExposed(dlg.get()), c.name);
      dlg->activateWindow();
      // The key goes to the child that would have the focus, as it would for a user, and so has to
      // find its way up to the dialog. A dialog without such a child gets the key itself.
      QWidget* focus = dlg->focusWidget() != nullptr ? dlg->focusWidget() : dlg.get();
      // Drops what earlier cases recorded, so the count below belongs to this one key press.
      opener_.requests.clear();
      QTest::keyClick(focus, Qt::Key_F1);
      // None would mean that the key was swallowed on its way, two that a second window, such as
      // the frame behind, answered as well.
      QVERIFY2(opener_.requests.size() == 1, c.name);
      QVERIFY2(opener_.requests[0].context == c.context, c.name);
      QVERIFY2(opener_.requests[0].keyword == QString::fromUtf8(c.keyword), c.name);
      // The request can be right and still lead nowhere, so the installed page is looked up with
      // the very request that was recorded. For 26 with its keyword, both the anchor and the
      // heading text must fit.
      QVERIFY2(HelpHasTopic(pages, opener_.requests[0]), c.name);
      dlg->hide();
    }
  }

  void f1InEveryPanelAsksForItsOwnTopic() {
    CMainFrame* frame = app_->m_pMainFrame;
    frame->show();
    QVERIFY(QTest::qWaitForWindowExposed(frame));
    struct Case {
      PanelId panel;
      uint32_t context;
      const char* keyword;
    };
    // Only the button timeline sends a keyword, so only its heading text is compared. For the
    // others HelpHasTopic is content with the anchor.
    const Case cases[] = {
        {PanelId::CharacterLibrary, 30, ""}, {PanelId::MovieTimeline, 42, ""},
        {PanelId::MotionLibrary, 154, ""},   {PanelId::Scene, 164, ""},
        {PanelId::ShapeLibrary, 172, ""},    {PanelId::ButtonTimeline, 132, "ボタン編集用タイムライン"},
    };
    const QString pages = HelpPages();
    for (const Case& c : cases) {
      QDockWidget* dock = frame->PanelDock(c.panel);
      dock->show();
      frame->activateWindow();
      QWidget* inside = dock->widget();
      inside->setFocusPolicy(Qt::StrongFocus);
      inside->setFocus();
      opener_.requests.clear();
      // The focus may have gone to a widget other than the panel's outermost one, and the key must
      // go where the keyboard really is. focusWidget() is null while no window of the program is
      // active, and then the panel gets the key directly.
      QTest::keyClick(QApplication::focusWidget() != nullptr ? QApplication::focusWidget() : inside, Qt::Key_F1);
      // The dock's object name tells which panel failed, as the loop gives no other hint.
      QVERIFY2(opener_.requests.size() == 1, dock->objectName().toUtf8());
      QCOMPARE(opener_.requests[0].context, c.context);
      QCOMPARE(opener_.requests[0].keyword, QString::fromUtf8(c.keyword));
      QVERIFY(HelpHasTopic(pages, opener_.requests[0]));
    }
    // The stage itself has the general topic.
    frame->centralWidget()->setFocus();
    opener_.requests.clear();
    // Sent to the central widget itself, so the last panel's topic can only turn up here if the
    // request is worked out from something other than the widget that got the key.
    QTest::keyClick(frame->centralWidget(), Qt::Key_F1);
    QCOMPARE(opener_.requests.size(), size_t{1});
    QCOMPARE(opener_.requests[0].context, kGeneralHelpContext);
  }

  // A click on the stage takes the keyboard from the panel that had it, so
  // F1 then asks for the stage's topic.
  void clickingTheStageTakesTheKeyboard() {
    CMainFrame* frame = app_->m_pMainFrame;
    frame->show();
    QVERIFY(QTest::qWaitForWindowExposed(frame));
    frame->activateWindow();
    // The timeline has a topic of its own, 42, so a click that fails to move the keyboard shows up
    // below as 42 in place of the general topic.
    QDockWidget* dock = frame->PanelDock(PanelId::MovieTimeline);
    dock->show();
    QWidget* timeline = dock->widget();
    timeline->setFocusPolicy(Qt::StrongFocus);
    timeline->setFocus();
    QVERIFY(QApplication::focusWidget() != nullptr);
    QWidget* stage = frame->view()->findChild<QWidget*>(QStringLiteral("stage"));
    QVERIFY(stage != nullptr);
    // The start-up picture takes the first press for itself.
    if (CSplashWindow::IsShown()) QTest::mouseClick(frame, Qt::LeftButton, {}, QPoint(1, 1));
    QVERIFY(!CSplashWindow::IsShown());
    // Both the stage and the view around it must take the keyboard. The timeline gets it back
    // before each click, or the second round would pass on the focus left by the first.
    for (QWidget* place : {stage, static_cast<QWidget*>(frame->view())}) {
      timeline->setFocus();
      // On the part of it in sight: the saved window may have been made
      // smaller to fit the screen, and the stage scrolled.
      QTest::mouseClick(place, Qt::LeftButton, {}, place->visibleRegion().boundingRect().topLeft() + QPoint(3, 3));
      QWidget* focused = QApplication::focusWidget();
      QVERIFY(focused != nullptr);
      // isAncestorOf() is false for the widget itself, so the view having the focus is asked for
      // separately.
      QVERIFY2(frame->view()->isAncestorOf(focused) || focused == frame->view(), focused->metaObject()->className());
      opener_.requests.clear();
      QTest::keyClick(focused, Qt::Key_F1);
      QCOMPARE(opener_.requests.size(), size_t{1});
      QCOMPARE(opener_.requests[0].context, kGeneralHelpContext);
    }
  }

  void theAppOpensTheHelpAtTheTopic() {
    // Without the recording opener the request reaches the application,
    // which reports the help missing beside a test program.
    SetHelpOpener(before_);
    // A local with the frame as its parent. It is destroyed at the end of this function, ahead of
    // the frame, and takes itself out of the parent's children, so it is not deleted twice.
    CMovieSizeDlg dlg(app_->m_pMainFrame);
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    dlg.activateWindow();
    QTest::keyClick(&dlg, Qt::Key_F1);
    // The same context that the "movie size" row expects, this time read from the application
    // after the request has gone the whole way.
    QCOMPARE(app_->last_help_context(), 26u);
    // Counts everything since init() cleared the list, so a message shown during start-up would
    // fail this too.
    QCOMPARE(dialogs_.messages.size(), size_t{1});
  }

 private:
  // Declared before scope_, which holds its address: members are destroyed in reverse order, so
  // the scope ends while the profile still exists. The same reasoning puts dialogs_ and opener_
  // outside the application's own lifetime.
  MemoryProfile profile_;
  ScopedProfile scope_{&profile_};
  testing::FakeDialogs dialogs_;
  std::unique_ptr<CMascotJorinApp> app_;
  RecordingHelpOpener opener_;
  IHelpOpener* before_ = nullptr;
};

MORVA_UI_TEST_MAIN(DialogHelpKeysTest)
#include "dialog_help_keys_test.moc"
