// The motion guide on the real stage of the running program: its picture,
// selected and not, read back pixel by pixel, and the keys that ride on it
// following the path and its points as they are dragged with the guide tool.
#include <QApplication>
#include <QImage>
#include <QTest>

#include <memory>
#include <string>
#include <vector>

#include "model/character_library.h"
#include "model/document_file.h"
#include "model/layer.h"
#include "model/movie.h"
#include "model/timeline.h"
#include "platform/messages.h"
#include "support/main_frame_fixture.h"
#include "support/ui_test_main.h"
#include "tools/mrvtool/sample_movie.h"
#include "ui/frame/command_ids.h"
#include "ui/frame/main_frame.h"
#include "ui/stage/mascot_jorin_view.h"

using namespace morva;

namespace {

constexpr COLORREF kStageColour = RGB(0x20, 0x90, 0xE0);

// Two segments: a straight one along y = 60 whose controls lie on it, then
// an arch below it whose controls hang straight down from its anchors.
const std::vector<POINT> kGuide = {{40, 60}, {80, 60}, {160, 60}, {200, 60}, {200, 140}, {280, 140}, {280, 60}};

QString Name(QRgb c) {
  if (c == qRgb(0, 0, 0)) return "black";
  if (c == qRgb(255, 0, 0)) return "red";
  if (c == qRgb(0, 0, 255)) return "blue";
  if (c == qRgb(0x20, 0x90, 0xE0)) return "stage";
  return QString("#%1").arg(c & 0xFFFFFF, 6, 16, QChar('0'));
}

}  // namespace

class StageGuideTest : public QObject, protected testing::MainFrameFixture {
  Q_OBJECT

  CPreviewCanvas& stage() { return view().stage(); }
  CLayer& layer() { return *scene().GetLayer(0); }

  // The stage as the screen shows it: the frame, the selection and the guide.
  QImage Shown() { return stage().grab().toImage().convertToFormat(QImage::Format_RGB32); }

  // Gives the layer kGuide over frames 0 to `end`, with the guide row
  // selected or the main row, and shows it.
  void SetGuide(int32_t end, bool selected) {
    layer().SetGuide(1);
    layer().GetGuide().SetPoints(kGuide);
    layer().GetGuide().SetFrameRange(0, end);
    layer().SetSelectedRow(selected ? CLayer::kGuideRow : CLayer::kMainRow);
    scene().SetCurrentLayer(0);
    QCOMPARE(MessageCore::Instance().SendToActiveView(UWM_TIMELINE_CHANGED), LRESULT{1});
  }

  void Drag(QPoint from, QPoint to) {
    QTest::mousePress(&stage(), Qt::LeftButton, Qt::NoModifier, from);
    QTest::mouseMove(&stage(), (from + to) / 2);
    QTest::mouseMove(&stage(), to);
    QTest::mouseRelease(&stage(), Qt::LeftButton, Qt::NoModifier, to);
  }

 private slots:
  void init() {
    SetUpProfile("stageguide", "guide.mrv");
    {
      CMovie movie;
      movie.settings().background = kStageColour;
      const int32_t picture = movie.character_library().Add(sample::Image("picture", 40, 30, 1, false));
      auto l = std::make_unique<CLayer>();
      l->SetCharacterId(picture);
      l->SetName("picture");
      // Far from the guide, so that only the guide is drawn where it runs.
      const CFrameXForm a = sample::At(450, 330);
      const CFrameXForm b = sample::At(480, 330);
      l->AddKeyFrame(&a, 0, kNoGuideParam);
      l->AddKeyFrame(&b, 10, kNoGuideParam);
      movie.GetScene(0)->InsertLayer(std::move(l));
      SaveDocumentFile(path_, movie);
    }
    QVERIFY(StartApp({"/nologo"}));
    frame().resize(1200, 900);
    frame().show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame()));
    QVERIFY(OpenFixture());
    scene().SetCurrentFrame(0);
    scene().SetSelectedFrame(0);
    QCOMPARE(view().zoom(), 1000);
  }

  void cleanup() { TearDown(); }

  // Selected: the black path, a red 4 x 4 dot on each control tied to its
  // anchor by a blue line, a black 4 x 4 ring on each anchor.
  void selectedGuideMarksEveryPoint() {
    SetGuide(10, true);
    const QImage shown = Shown();
    auto at = [&](int x, int y) { return Name(shown.pixel(x, y)); };
    // The path, one pixel thick, where no control line covers it.
    QCOMPARE(at(120, 60), "black");
    QCOMPARE(at(120, 59), "stage");
    QCOMPARE(at(120, 61), "stage");
    QStringList apex;
    for (int y = 118; y <= 122; ++y) apex << at(240, y);
    QVERIFY2(apex.contains("black") && !apex.contains("blue") && !apex.contains("red"), qPrintable(apex.join(' ')));
    // Control lines: over the straight segment they cover the path.
    QCOMPARE(at(60, 60), "blue");
    QCOMPARE(at(180, 60), "blue");
    QCOMPARE(at(200, 100), "blue");
    QCOMPARE(at(280, 100), "blue");
    QCOMPARE(at(201, 100), "stage");
    // Each 4 x 4 box from (x - 2, y - 2): corners left out; controls filled
    // red, anchors a black ring with nothing inside above the path.
    for (size_t i = 0; i < kGuide.size(); ++i) {
      const POINT p = kGuide[i];
      const bool anchor = i % 3 == 0;
      for (int dy = -3; dy <= 2; ++dy) {
        for (int dx = -3; dx <= 2; ++dx) {
          const int x = p.x + dx, y = p.y + dy;
          const bool inBox = dx >= -2 && dx <= 1 && dy >= -2 && dy <= 1;
          const bool corner = (dx == -2 || dx == 1) && (dy == -2 || dy == 1);
          const bool inside = (dx == -1 || dx == 0) && (dy == -1 || dy == 0);
          QString want;
          if (inBox && !corner && (!anchor || !inside)) {
            want = anchor ? "black" : "red";
            // Points are marked in order: the line of the control after an
            // anchor crosses that anchor's ring.
            if ((x == 41 && y == 60) || (x == 200 && y == 61)) want = "blue";
          } else if (dy < 0 && (anchor || !inBox)) {
            // Above y = 60 nothing else is drawn but the arch's control lines.
            if (p.y == 60 && x != 200 && x != 280) want = "stage";
          }
          if (want.isEmpty()) continue;
          QVERIFY2(at(x, y) == want, qPrintable(QString("point %1 (%2, %3): pixel (%4, %5) is %6, not %7")
                                                    .arg(i)
                                                    .arg(p.x)
                                                    .arg(p.y)
                                                    .arg(x)
                                                    .arg(y)
                                                    .arg(at(x, y), want)));
        }
      }
    }
  }

  // Not selected: the black path alone.
  void unselectedGuideIsThePathAlone() {
    SetGuide(10, false);
    const QImage shown = Shown();
    auto at = [&](int x, int y) { return Name(shown.pixel(x, y)); };
    QCOMPARE(at(60, 60), "black");
    QCOMPARE(at(120, 60), "black");
    QCOMPARE(at(40, 60), "black");
    QCOMPARE(at(80, 58), "stage");
    QCOMPARE(at(39, 58), "stage");
    QCOMPARE(at(200, 100), "stage");
    QCOMPARE(at(280, 100), "stage");
  }

  // Outside the guide's frames the path is not shown.
  void guideOutsideItsFramesIsNotShown() {
    SetGuide(10, true);
    scene().SetCurrentFrame(11);
    QCOMPARE(MessageCore::Instance().SendToActiveView(UWM_TIMELINE_CHANGED), LRESULT{1});
    const QImage shown = Shown();
    QCOMPARE(Name(shown.pixel(120, 60)), "stage");
    QCOMPARE(Name(shown.pixel(80, 60)), "stage");
  }

  // Keys on the path ride along when the path or one of its anchors is
  // dragged; a key in range without a path position stays where it is, and
  // a key past the guide's last frame loses its position on the path.
  void keysFollowTheDraggedGuide() {
    // Keys: 0 on the first anchor, 3 off the path, 5 on the middle anchor,
    // 8 halfway along the arch, 10 on the last anchor but past the range.
    layer().SetGuide(1);
    layer().GetGuide().SetPoints(kGuide);
    const CFrameXForm off = sample::At(100, 300);
    layer().AddKeyFrame(&off, 3, kNoGuideParam);
    layer().AddKeyFrame(&off, 5, kNoGuideParam);
    layer().AddKeyFrame(&off, 8, kNoGuideParam);
    layer().GetGuide().SetFrameRange(0, 9);
    // Adding keys snaps them to the path; the positions are then set as a
    // document could hold them.
    const struct {
      int32_t frame;
      GuideParam param;
      POINT at;
    } placed[] = {{0, 0, {40, 60}},
                  {3, kNoGuideParam, {100, 300}},
                  {5, 1 << 16, {200, 60}},
                  {8, (1 << 16) | 0x8000, {240, 120}},
                  {10, 2 << 16, {300, 20}}};
    for (const auto& k : placed) {
      int index = -1;
      for (int i = 0; i < layer().GetKeyCount(); ++i) {
        if (layer().GetKeyFrameAt(i) == k.frame) index = i;
      }
      QVERIFY(index >= 0);
      layer().SetKeyGuideParamAt(index, k.param);
      layer().GetKeyXForm(k.frame)->x = k.at.x;
      layer().GetKeyXForm(k.frame)->y = k.at.y;
    }
    layer().SetSelectedRow(CLayer::kGuideRow);
    scene().SetCurrentLayer(0);
    QCOMPARE(MessageCore::Instance().SendToActiveView(UWM_TIMELINE_CHANGED), LRESULT{1});
    view().OnCommand(ID_TOOL_MOTION_GUIDE);
    QCOMPARE(view().tool(), 1);

    auto pos = [&](int32_t f) {
      const CFrameXForm* x = layer().GetKeyXForm(f);
      return QPoint(x->x, x->y);
    };
    auto param = [&](int32_t f) {
      for (int i = 0; i < layer().GetKeyCount(); ++i) {
        if (layer().GetKeyFrameAt(i) == f) return layer().GetKeyGuideParamAt(i);
      }
      return GuideParam{-2};
    };

    // The whole path: grabbed on the straight segment between its controls.
    Drag(QPoint(120, 60), QPoint(135, 80));
    QCOMPARE(layer().GetGuide().GetPoints().front().x, 55);
    QCOMPARE(pos(0), QPoint(55, 80));
    QCOMPARE(pos(3), QPoint(100, 300));
    QCOMPARE(param(3), kNoGuideParam);
    QCOMPARE(pos(5), QPoint(215, 80));
    const POINT arch = layer().GetGuide().GetPoint((1 << 16) | 0x8000);
    QCOMPARE(pos(8), QPoint(arch.x, arch.y));
    QCOMPARE(pos(8), QPoint(255, 140));
    QCOMPARE(param(10), kNoGuideParam);
    QCOMPARE(pos(10), QPoint(300, 20));
    QVERIFY(app_->document()->IsModified());

    // The middle anchor, now at (215, 80), with its controls.
    Drag(QPoint(215, 80), QPoint(215, 110));
    QCOMPARE(layer().GetGuide().GetPoints()[3].y, 110);
    QCOMPARE(pos(5), QPoint(215, 110));
    QCOMPARE(param(5), GuideParam{1 << 16});
    const POINT moved = layer().GetGuide().GetPoint((1 << 16) | 0x8000);
    QCOMPARE(pos(8), QPoint(moved.x, moved.y));
    QVERIFY(pos(8) != QPoint(255, 140));
    QCOMPARE(pos(0), QPoint(55, 80));
    QCOMPARE(pos(3), QPoint(100, 300));
  }
};

MORVA_UI_TEST_MAIN(StageGuideTest)
#include "stage_guide_test.moc"
