// The stage tools driven with the mouse on the real stage of the running
// program: handles dragged (a table of handle, drag and expected fields),
// modifiers, guides drawn, text boxes, context menus, double-click and drops.
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QTest>

#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "editors/dialogs/frame_properties_dlg.h"
#include "model/character_library.h"
#include "model/document_file.h"
#include "model/layer.h"
#include "model/movie.h"
#include "model/text_character.h"
#include "model/timeline.h"
#include "platform/clipboard_formats.h"
#include "platform/profile.h"
#include "support/fake_dialogs.h"
#include "support/main_frame_fixture.h"
#include "support/ui_test_main.h"
#include "tools/mrvtool/sample_movie.h"
#include "ui/frame/command_ids.h"
#include "ui/frame/main_frame.h"
#include "ui/frame/mascot_jorin_doc.h"
#include "ui/stage/mascot_jorin_view.h"
#include "ui/stage/stage_tool_guide.h"
#include "ui/stage/stage_tool_select.h"

using namespace morva;
namespace fs = std::filesystem;

namespace {
QPoint Q(POINT p) { return QPoint(p.x, p.y); }
}  // namespace

class StageToolsTest : public QObject, protected testing::MainFrameFixture {
  Q_OBJECT

  CPreviewCanvas& stage() { return view().stage(); }
  CLayer& layer() { return *scene().GetLayer(0); }
  const CFrameXForm& key(int32_t f = 0) { return *layer().GetKeyXForm(f); }

  // The selection's handles as last drawn.
  CLayer::SelectionShape Shape() {
    CLayer::SelectionShape s;
    if (!scene().GetSelectionShape(s)) qWarning("no selection");
    return s;
  }

  void Drag(QPoint from, QPoint to, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    view().forced_modifiers = mods;
    QTest::mousePress(&stage(), Qt::LeftButton, Qt::NoModifier, from);
    // Two steps, as a hand would move.
    QTest::mouseMove(&stage(), (from + to) / 2);
    QTest::mouseMove(&stage(), to);
    QTest::mouseRelease(&stage(), Qt::LeftButton, Qt::NoModifier, to);
    view().forced_modifiers.reset();
  }

 private slots:
  void init() {
    SetUpProfile("stagetools", "tools.mrv");
    {
      CMovie movie;
      auto& lib = movie.character_library();
      const int32_t picture = lib.Add(sample::Image("picture", 40, 30, 1, false));
      auto l = std::make_unique<CLayer>();
      l->SetCharacterId(picture);
      l->SetName("picture");
      const CFrameXForm a = sample::At(200, 150);
      const CFrameXForm b = sample::At(300, 150);
      l->AddKeyFrame(&a, 0, kNoGuideParam);
      l->AddKeyFrame(&b, 10, kNoGuideParam);
      movie.GetScene(0)->InsertLayer(std::move(l));
      SaveDocumentFile(path_, movie);
    }
    QVERIFY(StartApp({"/nologo"}));
    frame().resize(1200, 900);
    frame().show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame()));
    // Opened once the window has its size, so the stage sits in the middle
    // of the view and every handle can be reached.
    QVERIFY(OpenFixture());
    scene().SetCurrentLayer(0);
    scene().SetCurrentFrame(0);
    scene().SetSelectedFrame(0);
    QCOMPARE(view().zoom(), 1000);
    const QRect inView(stage().mapTo(&frame(), QPoint()), stage().size());
    QVERIFY2(frame().rect().contains(inView), qPrintable(QString("stage %1,%2 %3x%4 view %5x%6")
                                                             .arg(inView.x())
                                                             .arg(inView.y())
                                                             .arg(inView.width())
                                                             .arg(inView.height())
                                                             .arg(view().width())
                                                             .arg(view().height())));
    QVERIFY(QApplication::widgetAt(stage().mapToGlobal(QPoint(200, 150))) == &stage());
  }

  void cleanup() { TearDown(); }

  void handles_data() {
    QTest::addColumn<QString>("handle");
    QTest::addColumn<QPoint>("delta");
    QTest::addColumn<QString>("expected");
    QTest::newRow("centre moves") << "reg" << QPoint(30, 20) << "pos=230,170 scale=1000,1000";
    QTest::newRow("right edge") << "right" << QPoint(20, 0) << "pos=200,150 scale=2000,1000";
    QTest::newRow("bottom edge") << "bottom" << QPoint(0, 15) << "pos=200,150 scale=1000,2000";
    QTest::newRow("left edge mirrors") << "left" << QPoint() << "pos=200,150 scale=-1000,1000";
    QTest::newRow("corner keeps proportions") << "corner" << QPoint(20, 6) << "pos=200,150 scale=1400,1400";
    QTest::newRow("rotation quarter turn") << "rotation" << QPoint() << "rot=90";
    QTest::newRow("top skew") << "skew-top" << QPoint(20, 0) << "skewed";
  }
  void handles() {
    QFETCH(QString, handle);
    QFETCH(QPoint, delta);
    QFETCH(QString, expected);
    const CLayer::SelectionShape s = Shape();
    QVERIFY(s.handles);
    const QPoint reg = Q(s.reg);
    QPoint from;
    QPoint to;
    if (handle == "reg") from = reg;
    if (handle == "right") from = Q(s.edges[3]);
    if (handle == "bottom") from = Q(s.edges[1]);
    if (handle == "left") from = Q(s.edges[2]);
    if (handle == "corner") from = Q(s.corners[3]);
    if (handle == "skew-top") from = Q(s.skews[0]);
    if (handle == "rotation") {
      from = Q(s.rotation);
      // A quarter turn clockwise about the registration point.
      const QPoint v = from - reg;
      to = reg + QPoint(-v.y(), v.x());
    } else if (handle == "left") {
      // Across the registration point to the same distance on the other side.
      to = QPoint(2 * reg.x() - from.x(), from.y());
    } else {
      to = from + delta;
    }
    Drag(from, to);
    const CFrameXForm& k = key();
    if (expected.startsWith("pos")) {
      QCOMPARE(QString("pos=%1,%2 scale=%3,%4").arg(k.x).arg(k.y).arg(k.scaleX).arg(k.scaleY), expected);
    } else if (expected == "rot=90") {
      QVERIFY2(std::abs(k.rotation - 90.0f) < 0.5f, qPrintable(QString::number(k.rotation)));
    } else {
      QVERIFY(k.skew != 0.0f);
      QCOMPARE(k.rotation, 0.0f);
    }
    // The drag is one undo step that brings the key back.
    QVERIFY(app_->document()->IsModified());
    QVERIFY(frame().OnEditUndo());
    QCOMPARE(scene().GetLayer(0)->GetKeyXForm(0)->x, 200);
    QCOMPARE(scene().GetLayer(0)->GetKeyXForm(0)->scaleX, 1000);
  }

  void modifiers() {
    QPoint reg = Q(Shape().reg);
    Drag(reg, reg + QPoint(30, -10), Qt::ShiftModifier);
    QCOMPARE(key().x, 230);
    QCOMPARE(key().y, 150);
    reg = Q(Shape().reg);
    Drag(reg, reg + QPoint(10, -10), Qt::ShiftModifier);
    QCOMPARE(key().x, 230);
    QCOMPARE(key().y, 140);
    // Ctrl moves every key of the layer.
    reg = Q(Shape().reg);
    Drag(reg, reg + QPoint(20, 0), Qt::ControlModifier);
    QCOMPARE(key(0).x, 250);
    QCOMPARE(key(10).x, 320);
    QCOMPARE(view().cursor_id(), static_cast<int>(kCursorMoveCtrl));
  }

  void dragBetweenKeysMakesAKeyFirst() {
    scene().SetCurrentFrame(5);
    scene().SetSelectedFrame(5);
    scene().NotifyChanged();
    const CLayer::SelectionShape s = Shape();
    QVERIFY(!s.handles);
    const QPoint inside = (Q(s.corners[0]) + Q(s.corners[3])) / 2 + QPoint(3, 3);
    QTest::mousePress(&stage(), Qt::LeftButton, Qt::NoModifier, inside);
    QCOMPARE(view().cursor_id(), static_cast<int>(kCursorNo));
    QTest::mouseMove(&stage(), inside + QPoint(10, 0));
    QVERIFY(layer().IsKeyFrame(5));
    QCOMPARE(layer().GetKeyXForm(5)->x, 250);
    QTest::mouseMove(&stage(), inside + QPoint(20, 0));
    QTest::mouseRelease(&stage(), Qt::LeftButton, Qt::NoModifier, inside + QPoint(20, 0));
    QCOMPARE(layer().GetKeyXForm(5)->x, 250);
  }

  void tipsAndCursors() {
    const CLayer::SelectionShape s = Shape();
    CStageSelectTool& tool = view().select_tool();
    int cursor = 0;
    QCOMPARE(tool.HandleTipText(Q(s.rotation), cursor), QStringLiteral("ROTATE：0.00 (deg.)"));
    QCOMPARE(cursor, static_cast<int>(kCursorRotate));
    QCOMPARE(tool.HandleTipText(Q(s.reg), cursor), QStringLiteral("CENTER X：200 (pixel)\nCENTER Y：150 (pixel)"));
    QCOMPARE(tool.HandleTipText(Q(s.corners[3]), cursor), QStringLiteral("ZOOM X：100.0 (%)\nZOOM Y：100.0 (%)"));
    QCOMPARE(cursor, static_cast<int>(kCursorSizeNWSE));
    tool.HandleTipText(Q(s.edges[3]), cursor);
    QCOMPARE(cursor, static_cast<int>(kCursorSizeWE));
    // A different text clears the shown tip first.
    tool.SetHandleTip("a");
    tool.SetHandleTip("b");
    QCOMPARE(tool.tip(), QString());
    tool.SetHandleTip("b");
    QCOMPARE(tool.tip(), QStringLiteral("b"));
  }

  void turnAngleStaysWithinHalfATurn() {
    // From 80 degrees turned the other way round to -91.
    const double a = 80.0 / 57.29577951308232;
    const double b = -91.0 / 57.29577951308232;
    const double d = TurnAngle(std::cos(a), std::sin(a), std::cos(b), std::sin(b), -170.0, 0.0);
    QVERIFY2(std::abs(d + 171.0) < 1e-6, qPrintable(QString::number(d)));
  }

  void guideToolDrawsAndMovesAGuide() {
    QStringList messages;
    view().ask_yes_no = [&](const std::string& text, const std::string&) {
      messages << QString::fromStdString(text);
      return true;
    };
    view().OnCommand(ID_TOOL_MOTION_GUIDE);
    QCOMPARE(view().tool(), 1);
    QTest::mouseClick(&stage(), Qt::LeftButton, Qt::NoModifier, QPoint(50, 50));
    QCOMPARE(messages, QStringList{QString::fromUtf8(kMsgAskCreateGuide)});
    QVERIFY(layer().HasGuide() != 0);
    QVERIFY(scene().IsGuideRowSelected());
    // A freehand stroke becomes the path; the keys snap onto it.
    QTest::mousePress(&stage(), Qt::LeftButton, Qt::NoModifier, QPoint(100, 300));
    for (int i = 1; i <= 20; ++i) QTest::mouseMove(&stage(), QPoint(100 + i * 15, 300 - i * 5));
    QTest::mouseRelease(&stage(), Qt::LeftButton, Qt::NoModifier, QPoint(400, 200));
    QVERIFY(layer().GetGuide().IsValid());
    QCOMPARE(layer().GetGuide().GetPoints().front().x, 100);
    // Dragging the path moves it whole.
    const POINT first = layer().GetGuide().GetPoints().front();
    const std::vector<POINT> zoomed = layer().GetGuide().GetZoomedPoints(1000);
    const QPoint onPath = (Q(zoomed[0]) + Q(zoomed[3])) / 2;
    QPoint start = onPath;
    for (int dy = -3; dy <= 3; ++dy) {
      int index = 0;
      if (layer().GetGuide().HitTest(POINT{onPath.x(), onPath.y() + dy}, 1000, index) == CMotionGuide::kHitPath) {
        start = onPath + QPoint(0, dy);
        break;
      }
    }
    Drag(start, start + QPoint(10, 10));
    QCOMPARE(layer().GetGuide().GetPoints().front().x, first.x + 10);
    // A click beside the path returns to the select tool.
    QTest::mouseClick(&stage(), Qt::LeftButton, Qt::NoModifier, QPoint(500, 20));
    QCOMPARE(view().tool(), 0);
  }

  void guideToolRefusesLockedLayers() {
    layer().SetLocked(1);
    QStringList messages;
    view().message_box = [&](const std::string& text, const std::string&) { messages << QString::fromStdString(text); };
    view().OnCommand(ID_TOOL_MOTION_GUIDE);
    QTest::mouseClick(&stage(), Qt::LeftButton, Qt::NoModifier, QPoint(50, 50));
    QCOMPARE(messages, QStringList{QString::fromUtf8(kMsgLayerLocked)});
    QCOMPARE(view().tool(), 0);
  }

  void textToolBoxes_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("editorWidth");
    QTest::newRow("narrow widened") << 20 << 31;
    QTest::newRow("too narrow") << 4 << -1;
    QTest::newRow("wide") << 120 << 120;
  }
  void textToolBoxes() {
    QFETCH(int, width);
    QFETCH(int, editorWidth);
    // The frame hands the view its text editor; without one the tool is unavailable.
    QCOMPARE(view().IsCommandEnabled(ID_TOOL_TEXT), std::optional<bool>(true));
    view().SetTextEditor({});
    QCOMPARE(view().IsCommandEnabled(ID_TOOL_TEXT), std::optional<bool>(false));
    int seen = -1;
    view().SetTextEditor([&](CTextCharacter& text) {
      seen = text.GetEditorWidth();
      return 0;
    });
    QCOMPARE(view().IsCommandEnabled(ID_TOOL_TEXT), std::optional<bool>(true));
    view().OnCommand(ID_TOOL_TEXT);
    QCOMPARE(view().tool(), 2);
    Drag(QPoint(400, 300), QPoint(400 + width, 340));
    QCOMPARE(seen, editorWidth);
    QCOMPARE(view().tool(), editorWidth < 0 ? 2 : 0);
    QCOMPARE(frame().movie().character_library().GetCount(), 1);
  }

  void contextMenus_data() {
    QTest::addColumn<bool>("onInstance");
    QTest::addColumn<QStringList>("items");
    QTest::newRow("instance on a key") << true
                                       << QStringList{"最前面に移動(&T)", "前面に移動(&U)",     "背面に移動(&D)",
                                                      "最背面に移動(&B)", "キーフレームの削除", "レイヤーの削除",
                                                      "プロパティー(&R)"};
    QTest::newRow("empty place") << false << QStringList{"ズーム(&Z)", "プロパティー(&R)"};
  }
  void contextMenus() {
    QFETCH(bool, onInstance);
    QFETCH(QStringList, items);
    QStringList shown;
    QStringList without_status_text;
    std::function<void(QMenu&)> walk = [&](QMenu& menu) {
      for (QAction* a : menu.actions()) {
        if (a->isSeparator()) continue;
        if (a->menu() != nullptr)
          walk(*a->menu());
        else if (a->statusTip().isEmpty())
          without_status_text << a->text();
      }
    };
    view().run_menu = [&](QMenu& menu, QPoint) {
      for (QAction* a : menu.actions()) {
        if (!a->isSeparator()) shown << a->text();
      }
      walk(menu);
    };
    const QPoint p = onInstance ? Q(Shape().reg) + QPoint(4, 4) : QPoint(500, 20);
    view().OnStageContextMenu(p, stage().mapToGlobal(p));
    QCOMPARE(shown, items);
    // Every command shows its status text while under the mouse.
    QCOMPARE(without_status_text, QStringList());
  }

  // "編集" on a text (or shape) instance: offered enabled although it is on
  // no menu of the frame, and it opens the text's dialog.
  void contextEditOfATextOpensItsDialog() {
    LogFont lf;
    lf.lfHeight = -20;
    lf.lfWeight = 400;
    lf.lfCharSet = 128;
    lf.SetFaceName("IPAGothic");
    auto text = std::make_unique<CTextCharacter>();
    text->SetName("text");
    text->SetFont(lf);
    text->SetText("Hello");
    const int32_t id = frame().movie().character_library().Add(std::move(text));
    auto l = std::make_unique<CLayer>();
    l->SetCharacterId(id);
    const CFrameXForm at = sample::At(400, 300);
    l->AddKeyFrame(&at, 0, kNoGuideParam);
    scene().InsertLayer(std::move(l));
    int textLayer = -1;
    for (int i = 0; i < scene().GetLayerCount(); ++i) {
      if (scene().GetLayer(i)->GetCharacterId() == id) textLayer = i;
    }
    QVERIFY(textLayer >= 0);
    scene().SetCurrentLayer(textLayer);
    view().OnMessage(UWM_TIMELINE_CHANGED, 0, 0);
    QString opened;
    frame().SetModalRunner([&](QDialog& dialog) {
      opened = QString::fromUtf8(dialog.metaObject()->className());
      return int(QDialog::Rejected);
    });
    bool offered = false;
    view().run_menu = [&](QMenu& menu, QPoint) {
      for (QAction* a : menu.actions()) {
        if (a->text() != "編集") continue;
        offered = true;
        QVERIFY(a->isEnabled());
        a->trigger();
      }
    };
    // The top-left corner handle of the selected text.
    view().OnStageContextMenu(Q(Shape().corners[0]), QPoint());
    QVERIFY(offered);
    QCOMPARE(opened, QStringLiteral("morva::CTextEditDlg"));
  }

  void contextMenuCommandsRun() {
    QString chosen;
    view().run_menu = [&](QMenu& menu, QPoint) {
      for (QAction* a : menu.actions()) {
        if (a->text() == "キーフレームの削除") {
          QVERIFY(a->isEnabled());
          a->trigger();
        }
      }
    };
    view().OnStageContextMenu(Q(Shape().reg), QPoint());
    QVERIFY(!layer().IsKeyFrame(0));
    QCOMPARE(layer().GetKeyCount(), 1);
  }

  void doubleClickOpensFrameProperties() {
    int opened = 0;
    view().run_frame_properties = [&](CFramePropertiesDlg& dlg) {
      ++opened;
      dlg.pos_x->setText("10");
      dlg.pos_x->setModified(true);
      dlg.ok->click();
      return dlg.result();
    };
    QTest::mouseDClick(&stage(), Qt::LeftButton, Qt::NoModifier, Q(Shape().reg) + QPoint(3, 3));
    QCOMPARE(opened, 1);
    QCOMPARE(key().x, 10);
    QVERIFY(frame().OnEditUndo());
    QCOMPARE(scene().GetLayer(0)->GetKeyXForm(0)->x, 200);
  }

  void dropsMakeLayers() {
    const int32_t id = scene().GetLayer(0)->GetCharacterId();
    QMimeData mime;
    const uint32_t raw = static_cast<uint32_t>(id);
    mime.setData(QString::fromStdString(MakeClipboardMimeType(kCfCharactors)),
                 QByteArray(reinterpret_cast<const char*>(&raw), 4));
    const QPoint at = stage().pos() + QPoint(100, 60);
    QDragEnterEvent enter(at, Qt::LinkAction | Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&view(), &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(QPointF(at), Qt::LinkAction | Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&view(), &drop);
    QVERIFY(drop.isAccepted());
    QCOMPARE(scene().GetLayerCount(), 2);
    const CLayer* added = scene().GetLayer(scene().GetCurrentLayerIndex());
    QCOMPARE(added->GetKeyXFormAt(0).x, 100);
    QCOMPARE(added->GetKeyXFormAt(0).y, 60);
  }
};

MORVA_UI_TEST_MAIN(StageToolsTest)
#include "stage_tools_test.moc"
