// Clicks on the stage change nothing: a click with each tool on each kind
// of instance, on every handle of the selection and on a motion guide's
// points leaves the document unmodified and adds no undo step, so closing
// the program asks no question. A click as a hand makes it: the button held
// a moment and the pointer a pixel further when it comes up. A real drag
// still marks the document and can be undone.
#include <QApplication>
#include <QDialog>
#include <QTest>

#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "editors/dialogs/frame_properties_dlg.h"
#include "model/character_library.h"
#include "model/document_file.h"
#include "model/layer.h"
#include "model/mascot_character.h"
#include "model/movie.h"
#include "model/text_character.h"
#include "model/timeline.h"
#include "platform/archive.h"
#include "support/main_frame_fixture.h"
#include "support/ui_test_main.h"
#include "tools/mrvtool/sample_movie.h"
#include "ui/frame/command_ids.h"
#include "ui/frame/main_frame.h"
#include "ui/frame/mascot_jorin_doc.h"
#include "ui/stage/mascot_jorin_view.h"

using namespace morva;
namespace fs = std::filesystem;

namespace {

QPoint Q(POINT p) { return QPoint(p.x, p.y); }

std::unique_ptr<CLayer> Layer(int32_t id, const char* name,
                              std::initializer_list<std::pair<int32_t, CFrameXForm>> keys) {
  auto layer = std::make_unique<CLayer>();
  layer->SetCharacterId(id);
  layer->SetName(name);
  for (const auto& [frame, at] : keys) layer->AddKeyFrame(&at, frame, kNoGuideParam);
  return layer;
}

CFrameXForm Scaled(int x, int y, int32_t per_mille) {
  CFrameXForm at = sample::At(x, y);
  at.scaleX = per_mille;
  at.scaleY = per_mille;
  return at;
}

}  // namespace

class StageClicksTest : public QObject, protected testing::MainFrameFixture {
  Q_OBJECT

  CPreviewCanvas& stage() { return view().stage(); }

  int LayerNamed(const char* name) {
    for (int i = 0; i < scene().GetLayerCount(); ++i) {
      if (scene().GetLayer(i)->GetName() == name) return i;
    }
    return -1;
  }
  CLayer& layer(const char* name) { return *scene().GetLayer(LayerNamed(name)); }

  CLayer::SelectionShape Shape() {
    CLayer::SelectionShape s;
    if (!scene().GetSelectionShape(s)) qWarning("no selection");
    return s;
  }

  // The box of the layer's selection.
  QRect BoxOf(const char* name) {
    const int keep = scene().GetCurrentLayerIndex();
    scene().SetCurrentLayer(LayerNamed(name));
    const CLayer::SelectionShape s = Shape();
    scene().SetCurrentLayer(keep);
    return QRect(Q(s.corners[0]), Q(s.corners[3])).normalized();
  }

  // A pixel the layer's instance is drawn on, away from its handles (a
  // text has gaps between its letters, a glyph empty corners).
  QPoint Inside(const char* name) {
    const QRect box = BoxOf(name);
    for (int y = box.top() + box.height() / 3; y <= box.bottom(); ++y) {
      for (int x = box.left() + 6; x <= box.right(); ++x) {
        if (scene().LayerFromPoint(x, y) == LayerNamed(name)) return QPoint(x, y);
      }
    }
    qWarning("%s is not drawn", name);
    return box.center();
  }

  void Press(QPoint p) { QTest::mousePress(&stage(), Qt::LeftButton, Qt::NoModifier, p); }
  void MoveTo(QPoint p) { QTest::mouseMove(&stage(), p); }
  void Release(QPoint p) { QTest::mouseRelease(&stage(), Qt::LeftButton, Qt::NoModifier, p); }

  // Held a moment, a pixel further at the release.
  void Click(QPoint p) {
    Press(p);
    QTest::qWait(kHoldMs);
    MoveTo(p + QPoint(1, 0));
    Release(p + QPoint(1, 0));
  }

  // Every point of the current selection worth a click, by the handle code
  // found there: the handles, the outline, the inside.
  std::vector<std::pair<int, QPoint>> HandlePoints() {
    const CLayer::SelectionShape s = Shape();
    std::vector<QPoint> points{Q(s.reg), Q(s.rotation)};
    for (const POINT& p : s.corners) points.push_back(Q(p));
    for (const POINT& p : s.edges) points.push_back(Q(p));
    if (s.skewHandles) {
      for (const POINT& p : s.skews) points.push_back(Q(p));
    }
    // Along the top edge: the outline between the handles.
    for (int i = 1; i < 8; ++i) points.push_back(Q(s.corners[0]) + (Q(s.corners[1]) - Q(s.corners[0])) * i / 8);
    points.push_back((Q(s.corners[0]) * 3 + Q(s.corners[3])) / 4);
    std::vector<std::pair<int, QPoint>> out;
    for (QPoint p : points) out.emplace_back(scene().HitTestHandles(p.x(), p.y()), p);
    return out;
  }

  // The state a click must leave as it was: every key of every layer and
  // every guide, the document's flag and the undo command.
  std::vector<uint8_t> Content() {
    std::vector<uint8_t> bytes;
    for (int i = 0; i < scene().GetLayerCount(); ++i) {
      Archive ar;
      scene().GetLayer(i)->Serialize(ar);
      bytes.insert(bytes.end(), ar.bytes().begin(), ar.bytes().end());
    }
    for (int i = 0; i < movie().character_library().GetCount(); ++i) {
      Archive ar;
      movie().character_library().GetAt(i)->Serialize(ar);
      bytes.insert(bytes.end(), ar.bytes().begin(), ar.bytes().end());
    }
    return bytes;
  }
  bool Unchanged(const char* what, const std::vector<uint8_t>& before) {
    bool ok = true;
    if (app_->document()->IsModified()) {
      qWarning("%s: the document is marked modified", what);
      ok = false;
    }
    if (frame().IsCommandEnabled(ID_EDIT_UNDO)) {
      qWarning("%s: an undo step was added", what);
      ok = false;
    }
    if (Content() != before) {
      qWarning("%s: the document's content changed", what);
      ok = false;
    }
    return ok;
  }

  static constexpr int kHoldMs = 30;
  // How often the text editor was opened (and confirmed).
  int edits_ = 0;

 private slots:
  // A picture, a mascot, a text, a shape, a picture on a motion guide, one
  // with an empty guide and an action layer; keys at frames 0 and 10.
  void init() {
    SetUpProfile("stage-clicks", "clicks.mrv");
    {
      CMovie movie;
      auto& lib = movie.character_library();
      const int32_t picture = lib.Add(sample::Image("picture", 80, 60, 1, false));
      auto figure = sample::BodyAndHead();
      figure->SetName("mascot");
      const int32_t mascot = lib.Add(std::move(figure));
      const int32_t text = lib.Add(sample::Text("text", sample::GothicFont(24), RGB(0, 0, 200), "Text"));
      const int32_t shape = lib.Add(sample::Glyph("shape", sample::GothicFont(60), 'A'));
      CTimeline& s = *movie.GetScene(0);
      s.InsertLayer(Layer(picture, "picture", {{0, sample::At(100, 100)}, {10, sample::At(110, 100)}}));
      s.InsertLayer(Layer(mascot, "mascot", {{0, Scaled(300, 110, 5000)}, {10, Scaled(300, 120, 5000)}}));
      s.InsertLayer(Layer(text, "text", {{0, sample::At(100, 300)}, {10, sample::At(100, 300)}}));
      s.InsertLayer(Layer(shape, "shape", {{0, sample::At(300, 300)}, {10, sample::At(300, 300)}}));
      auto guided = Layer(picture, "guided", {{0, Scaled(440, 60, 500)}, {10, Scaled(520, 220, 500)}});
      guided->SetGuide(1);
      guided->GetGuide().SetPoints({{440, 60}, {500, 60}, {520, 100}, {520, 140}, {520, 180}, {520, 200}, {520, 220}});
      guided->SnapKeysToGuide();
      s.InsertLayer(std::move(guided));
      auto unguided = Layer(picture, "empty guide", {{0, Scaled(470, 340, 500)}, {10, Scaled(470, 340, 500)}});
      unguided->SetGuide(1);
      s.InsertLayer(std::move(unguided));
      auto actions = std::make_unique<CLayer>();
      actions->SetCharacterId(CCharacterLibrary::kActionLayerId);
      actions->SetName("actions");
      actions->AddKeyFrame(nullptr, 0, kNoGuideParam);
      s.InsertLayer(std::move(actions));
      SaveDocumentFile(path_, movie);
    }
    QVERIFY(StartApp({"/nologo"}));
    frame().resize(1200, 900);
    frame().show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame()));
    QVERIFY(OpenFixture());
    QCOMPARE(view().zoom(), 1000);
    QVERIFY(!app_->document()->IsModified());
    edits_ = 0;
    view().SetTextEditor([this](CTextCharacter&) {
      ++edits_;
      return 1;
    });
    view().run_frame_properties = [](CFramePropertiesDlg&) { return static_cast<int>(QDialog::Rejected); };
  }

  void cleanup() {
    TearDown();
    fs::remove_all(fs::path(path_).parent_path());
  }

  // The select tool: a click picks each instance, then every handle of it
  // is clicked, at a keyframe and between two.
  void selectToolClicksChangeNothing() {
    const std::vector<uint8_t> before = Content();
    QVERIFY(Unchanged("opened", before));
    for (const char* name : {"picture", "mascot", "text", "shape", "guided"}) {
      for (int frame : {0, 5}) {
        scene().SetCurrentFrame(frame);
        scene().SetSelectedFrame(frame);
        scene().NotifyChanged();
        const QByteArray what = QByteArray(name) + " at frame " + QByteArray::number(frame);
        Click(Inside(name));
        QCOMPARE(scene().GetCurrentLayerIndex(), LayerNamed(name));
        QVERIFY2(Unchanged(what + ", picked", before), what);
        QVERIFY2(!layer(name).IsKeyFrame(5), what);
        if (frame != 0) continue;
        std::set<int> codes;
        for (const auto& [code, p] : HandlePoints()) {
          Click(p);
          QCOMPARE(scene().GetCurrentLayerIndex(), LayerNamed(name));
          codes.insert(code);
          QVERIFY2(Unchanged(what + ", handle " + QByteArray::number(code), before), what);
        }
        // Every handle was met: the outline, the inside, the scale and
        // rotation handles, the registration point, and the skew handles
        // where the kind has them.
        std::set<int> wanted{1, 2, 3, 4, 5, 6, 7, 8, 9, 14, 15, 16};
        if (std::string(name) != "mascot") wanted.insert({10, 11, 12, 13});
        QCOMPARE(codes, wanted);
      }
    }
    // Empty stage, the surround, a double-click (its dialog cancelled).
    scene().SetCurrentFrame(0);
    scene().SetSelectedFrame(0);
    scene().NotifyChanged();
    Click(QPoint(200, 200));
    QTest::mouseClick(&view(), Qt::LeftButton, Qt::NoModifier, stage().geometry().bottomRight() + QPoint(20, 20));
    QTest::mouseDClick(&stage(), Qt::LeftButton, Qt::NoModifier, Inside("mascot"));
    QVERIFY(Unchanged("empty places and a double-click", before));
    // Closing asks nothing.
    QVERIFY(frame().close());
    QVERIFY(dialogs_->save_changes_asked.empty());
  }

  // The motion-guide tool: clicks on the guide's anchors, control points
  // and path, beside it, and on a layer whose guide has no path yet.
  void guideToolClicksChangeNothing() {
    const std::vector<uint8_t> before = Content();
    view().ask_yes_no = [](const std::string&, const std::string&) { return false; };
    Click(Inside("guided"));
    const std::vector<POINT> zoomed = layer("guided").GetGuide().GetZoomedPoints(1000);
    std::set<int> hits;
    for (size_t i = 0; i <= zoomed.size(); ++i) {
      // Each point of the path, then a place on the path between two anchors.
      const QPoint p = i < zoomed.size() ? Q(zoomed[i]) : QPoint(520, 120);
      view().OnCommand(ID_TOOL_MOTION_GUIDE);
      int index = -1;
      hits.insert(layer("guided").GetGuide().HitTest(POINT{p.x(), p.y()}, 1000, index));
      Click(p);
      QVERIFY2(Unchanged(qPrintable(QString("guide point %1").arg(i)), before), qPrintable(QString::number(i)));
    }
    QCOMPARE(hits, (std::set<int>{CMotionGuide::kHitAnchor, CMotionGuide::kHitControlAfter,
                                  CMotionGuide::kHitControlBefore, CMotionGuide::kHitPath}));
    view().OnCommand(ID_TOOL_MOTION_GUIDE);
    Click(QPoint(200, 200));
    QCOMPARE(view().tool(), 0);
    QVERIFY(Unchanged("beside the guide", before));
    // A layer whose guide has no path: a click draws no path.
    view().OnCommand(ID_TOOL_SELECT);
    Click(Inside("empty guide"));
    view().OnCommand(ID_TOOL_MOTION_GUIDE);
    Click(QPoint(60, 200));
    QVERIFY(Unchanged("a click where a path would be drawn", before));
    QVERIFY(!layer("empty guide").GetGuide().IsValid());
    // A layer without a guide, the question answered No.
    view().OnCommand(ID_TOOL_SELECT);
    Click(Inside("picture"));
    view().OnCommand(ID_TOOL_MOTION_GUIDE);
    Click(QPoint(60, 200));
    QCOMPARE(view().tool(), 0);
    QVERIFY(Unchanged("no guide made", before));
    QVERIFY(frame().close());
    QVERIFY(dialogs_->save_changes_asked.empty());
  }

  // The text tool: a click on a text opens its editor, which is confirmed
  // without a change; clicks elsewhere make a box too small for a text.
  void textToolClicksChangeNothing() {
    const std::vector<uint8_t> before = Content();
    for (const char* name : {"text", "picture", "mascot"}) {
      view().OnCommand(ID_TOOL_TEXT);
      QCOMPARE(view().tool(), 2);
      Click(Inside(name));
      QVERIFY2(Unchanged(name, before), name);
    }
    view().OnCommand(ID_TOOL_SELECT);
    Click(Inside("text"));
    view().OnCommand(ID_TOOL_TEXT);
    Click(Inside("text"));
    QVERIFY(Unchanged("the current text", before));
    // The editor opened on both clicks on the text, and on no other.
    QCOMPARE(edits_, 2);
    QVERIFY(frame().close());
    QVERIFY(dialogs_->save_changes_asked.empty());
  }

  // Real changes still count: a drag of the mascot, of a handle, of a
  // guide point, an edited text; each can be undone and closing asks.
  void realChangesMarkTheDocument_data() {
    QTest::addColumn<QString>("change");
    QTest::newRow("mascot moved") << "move mascot";
    QTest::newRow("picture turned") << "rotate picture";
    QTest::newRow("guide anchor dragged") << "guide anchor";
    QTest::newRow("text edited") << "edit text";
  }
  void realChangesMarkTheDocument() {
    QFETCH(QString, change);
    const std::vector<uint8_t> before = Content();
    if (change == "move mascot") {
      const QPoint p = Inside("mascot");
      Press(p);
      MoveTo(p + QPoint(10, 5));
      MoveTo(p + QPoint(20, 10));
      Release(p + QPoint(20, 10));
      QCOMPARE(layer("mascot").GetKeyXForm(0)->x, 320);
    } else if (change == "rotate picture") {
      Click(Inside("picture"));
      const CLayer::SelectionShape s = Shape();
      const QPoint reg = Q(s.reg);
      const QPoint from = Q(s.rotation);
      const QPoint v = from - reg;
      Press(from);
      MoveTo(reg + QPoint(-v.y(), v.x()));
      Release(reg + QPoint(-v.y(), v.x()));
      QVERIFY(layer("picture").GetKeyXForm(0)->rotation != 0.0f);
    } else if (change == "guide anchor") {
      Click(Inside("guided"));
      QVERIFY(!app_->document()->IsModified());
      view().OnCommand(ID_TOOL_MOTION_GUIDE);
      const QPoint p = Q(layer("guided").GetGuide().GetZoomedPoints(1000)[3]);
      Press(p);
      MoveTo(p + QPoint(-10, 0));
      MoveTo(p + QPoint(-20, 0));
      Release(p + QPoint(-20, 0));
      QCOMPARE(layer("guided").GetGuide().GetPoints()[3].x, 500);
    } else {
      view().SetTextEditor([](CTextCharacter& text) {
        text.SetText("Changed");
        return 1;
      });
      view().OnCommand(ID_TOOL_TEXT);
      Click(Inside("text"));
    }
    QVERIFY(app_->document()->IsModified());
    QVERIFY(Content() != before);
    if (change != "edit text") QVERIFY(frame().IsCommandEnabled(ID_EDIT_UNDO));
    QVERIFY(!frame().close());
    QCOMPARE(dialogs_->save_changes_asked.size(), size_t{1});
  }

  // A drag that comes back to where it started, and one of a pixel or two,
  // leave the document as it was.
  void dragsBackToTheStartChangeNothing() {
    const std::vector<uint8_t> before = Content();
    const QPoint p = Inside("mascot");
    Press(p);
    MoveTo(p + QPoint(15, 0));
    MoveTo(p + QPoint(30, 10));
    MoveTo(p);
    Release(p);
    QCOMPARE(layer("mascot").GetKeyXForm(0)->x, 300);
    QVERIFY(Unchanged("there and back", before));
    Press(p);
    MoveTo(p + QPoint(1, 1));
    MoveTo(p + QPoint(2, 0));
    Release(p + QPoint(2, 1));
    QVERIFY(Unchanged("a shaky click", before));
  }
};

MORVA_UI_TEST_MAIN(StageClicksTest)
#include "stage_clicks_test.moc"
