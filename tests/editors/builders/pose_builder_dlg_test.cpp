// The pose builder: parts picked and turned by dragging on the canvas, the
// body moved, the value boxes' reading rules, the name check and the mode
// for the initial pose adjustment.
#include <QAccessible>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <cmath>

#include "builder_fixtures.h"
#include "editors/builders/builder_support.h"
#include "editors/builders/pose_builder_dlg.h"
#include "model/editor_services.h"
#include "platform/cp932.h"
#include "support/ui_test_main.h"
#include "ui/controls/preview_canvas.h"

using namespace morva;
using namespace morva::testing;

namespace {

// An owner that answers the name check with a fixed answer and keeps what it was asked.
class NameOwner : public IMessageTarget {
 public:
  // Answers the name check alone; other messages get 0. `w` carries the address of a std::string
  // and `l` the builder mode. The name is copied, so the test can read it after the call.
  LRESULT OnMessage(uint32_t msg, WPARAM w, LPARAM l) override {
    if (msg != UWM_CHECK_ACTION_NAME) return 0;
    asked = *reinterpret_cast<const std::string*>(w);
    mode = static_cast<int>(l);
    return answer;
  }
  // Nonzero lets the name through, 0 reports it as taken.
  LRESULT answer = 1;
  std::string asked;
  // Stays -1 until the owner is asked.
  int mode = -1;
};

QPoint Pt(POINT p) { return QPoint(p.x, p.y); }

// Presses at `from`, moves through `path` and releases at its end.
void Drag(QWidget* w, QPoint from, std::initializer_list<QPoint> path) {
  // Each point of the path is a separate mouse move, so the dialog works through the steps in
  // between as in a real drag. With an empty path the release falls on `from`.
  QTest::mousePress(w, Qt::LeftButton, Qt::NoModifier, from);
  QPoint last = from;
  for (QPoint p : path) {
    QTest::mouseMove(w, p);
    last = p;
  }
  QTest::mouseRelease(w, Qt::LeftButton, Qt::NoModifier, last);
}

// A drawn pixel of a slot that no part tested before it covers, or (-1, -1).
QPoint InsidePart(const CPoseBuilderDlg& dlg, const CMascotCharacter& m, int slot, int part) {
  const Region& region = m.GetPart(slot)->GetRegion();
  const RECT b = region.BoundingBox();
  for (int y = b.top; y < b.bottom; ++y) {
    for (int x = b.left; x < b.right; ++x) {
      // Both tests are needed: Contains looks at the slot's own shape, while PartAt tells which
      // part a press there would pick. Where another part is tested first, PartAt gives that part
      // and the scan goes on to the next pixel.
      if (region.Contains(x, y) && dlg.PartAt(POINT{x, y}) == part) return QPoint(x, y);
    }
  }
  return QPoint(-1, -1);
}

// `dlg` is declared last, so the owner's handle, the services and the figure exist before it is
// built and outlive it. Moving it up would hand its constructor a handle from an `owner_target`
// not yet constructed.
struct Fixture {
  explicit Fixture(int mode = kBuilderNew) : dlg(owner_target.handle(), mode) {
    // The dialog gets a plain pointer while the fixture keeps ownership. It is set before
    // InitDialog, so the figure is there when the dialog is set up.
    dlg.m_pCharacter = mascot.get();
    dlg.InitDialog();
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
  }
  std::unique_ptr<CMascotCharacter> mascot = MakeFigure();
  NameOwner owner;
  ScopedMessageTarget owner_target{&owner};
  RecordingServices services;
  ScopedEditorServices installed{&services};
  CPoseBuilderDlg dlg;
};

}  // namespace

// Tests act on the dialog through its canvas, edits and buttons, then read m_Pose and the boxes
// back. Two numberings run side by side: parts, used by buttons, handles and edits, and character
// slots, which index m_Pose.angle. CPoseBuilderDlg::kPartSlot leads from part to slot.
class PoseBuilderTest : public QObject {
  Q_OBJECT
 private slots:
  // `slot` names the shape in the character and `part` the number the dialog should report for it.
  // `under_body` marks a part whose first pickable pixel is also covered by the body.
  void pressingOnTheFigurePicksThePartDrawnThere_data() {
    QTest::addColumn<int>("slot");
    QTest::addColumn<int>("part");
    QTest::addColumn<bool>("under_body");
    QTest::newRow("body") << int(CMascotCharacter::kBody) << 0 << false;
    QTest::newRow("head") << int(CMascotCharacter::kHead) << 1 << false;
    QTest::newRow("tail tip") << int(CMascotCharacter::kTailTip) << 14 << false;
    QTest::newRow("front ankle, front side") << int(CMascotCharacter::kFrontAnkleFront) << 5 << false;
    QTest::newRow("rear leg, back side, under the body") << int(CMascotCharacter::kRearLegBack) << 10 << true;
  }
  void pressingOnTheFigurePicksThePartDrawnThere() {
    QFETCH(int, slot);
    QFETCH(int, part);
    QFETCH(bool, under_body);
    Fixture f;
    const QPoint at = InsidePart(f.dlg, *f.mascot, slot, part);
    // InsidePart gives -1 when no pixel of the slot can be picked, so the test stops here instead
    // of clicking outside the canvas.
    QVERIFY(at.x() >= 0);
    // The back leg hangs from the body's joint, so its top lies under the
    // body, which is drawn over it but tested after it.
    if (under_body) QVERIFY(f.mascot->GetPart(CMascotCharacter::kBody)->GetRegion().Contains(at.x(), at.y()));
    QTest::mouseClick(f.dlg.canvas(), Qt::LeftButton, Qt::NoModifier, at);
    QCOMPARE(f.dlg.selected_part(), part);
    // The part's button must follow a selection made on the canvas.
    QVERIFY(f.dlg.part_button(part)->isChecked());
    // A corner pixel lies outside the figure; pressing there clears the selection to -1.
    QTest::mouseClick(f.dlg.canvas(), Qt::LeftButton, Qt::NoModifier, QPoint(1, 1));
    QCOMPARE(f.dlg.selected_part(), -1);
  }

  void draggingTheTurnHandleTurnsThePartAboutItsJoint_data() {
    QTest::addColumn<int>("part");
    QTest::addColumn<bool>("mirrored");
    QTest::addColumn<float>("start");
    QTest::addColumn<QList<int>>("turns");  // degrees clockwise on screen, step by step
    QTest::addColumn<float>("expected");
    QTest::newRow("head a quarter turn") << 1 << false << 0.0f << QList<int>{45, 90} << 90.0f;
    // `turns` are measured from the starting direction, not from the step before: 10, 20, 30 ends
    // 30 degrees on, not 60, so 170 becomes 200.
    QTest::newRow("170 on by 30 gives 200") << 4 << false << 170.0f << QList<int>{10, 20, 30} << 200.0f;
    // 300 plus 90 is 390, which is stored as 30.
    QTest::newRow("past a full turn wraps") << 12 << false << 300.0f << QList<int>{30, 60, 90} << 30.0f;
    // On a mirrored figure a clockwise drag on screen lowers the stored angle, so 90 degrees gives
    // -90.
    QTest::newRow("mirrored turns the other way") << 1 << true << 0.0f << QList<int>{45, 90} << -90.0f;
  }
  void draggingTheTurnHandleTurnsThePartAboutItsJoint() {
    QFETCH(int, part);
    QFETCH(bool, mirrored);
    QFETCH(float, start);
    QFETCH(QList<int>, turns);
    QFETCH(float, expected);
    Fixture f;
    const int slot = CPoseBuilderDlg::kPartSlot[part];
    f.dlg.m_Pose.angle[slot] = start;
    f.dlg.m_Pose.flip = mirrored ? 1 : 0;
    // The pose was changed directly, so boxes and picture are brought up to date before the joint
    // and handle positions are read from the dialog.
    f.dlg.FillEdits();
    f.dlg.Render();
    f.dlg.SelectPart(part);
    const POINT j = f.dlg.PivotOf(part);
    const POINT h = f.dlg.HandlePoint(part);
    QCOMPARE(f.dlg.HandleAt(h), kHandleTurn);
    // Points on a circle of the arm's length, turned clockwise on screen
    // from the handle's direction (mirrored figures show angles reversed).
    const double a0 = std::atan2(h.y - j.y, h.x - j.x);
    std::vector<QPoint> path;
    for (int t : turns) {
      const double a = a0 + t * M_PI / 180.0;
      // At 200 pixels from the joint, rounding to whole pixels shifts the direction by about 0.2
      // degrees at most, well within the 1 degree allowed below. A much shorter radius would use
      // up that margin.
      path.emplace_back(j.x + static_cast<int>(std::lround(200 * std::cos(a))),
                        j.y + static_cast<int>(std::lround(200 * std::sin(a))));
    }
    // The press lands exactly on the handle, so the drag starts from direction a0 with no offset
    // of its own.
    QTest::mousePress(f.dlg.canvas(), Qt::LeftButton, Qt::NoModifier, Pt(h));
    for (QPoint p : path) QTest::mouseMove(f.dlg.canvas(), p);
    QTest::mouseRelease(f.dlg.canvas(), Qt::LeftButton, Qt::NoModifier, path.back());
    QVERIFY2(std::abs(f.dlg.m_Pose.angle[slot] - expected) < 1.0f,
             qPrintable(QString::number(f.dlg.m_Pose.angle[slot])));
    // The box shows the angle actually stored, to two decimals, not the ideal one from the table.
    QCOMPARE(f.dlg.angle_edit(part)->text(), QString::asprintf("%.2f", double(f.dlg.m_Pose.angle[slot])));
  }

  void draggingTheBodysMoveHandleMovesTheFigureWithinTheCanvas() {
    Fixture f;
    f.dlg.SelectPart(0);
    const POINT j = f.dlg.PivotOf(0);
    QCOMPARE(f.dlg.HandleAt(j), kHandleMove);
    // Both offsets count from the pressed point, so the drag ends at (20, -30), not at the sum
    // (30, -25).
    Drag(f.dlg.canvas(), Pt(j), {Pt(j) + QPoint(10, 5), Pt(j) + QPoint(20, -30)});
    QCOMPARE(f.dlg.m_Pose.x, 20);
    QCOMPARE(f.dlg.m_Pose.y, -30);
    // The pose stores y growing downward while the box shows it growing upward: -30 is displayed
    // as 30.
    QCOMPARE(f.dlg.y_edit()->text(), QStringLiteral("30"));
    // Far outside: clamped to the picture's border.
    const POINT j2 = f.dlg.PivotOf(0);
    // The joint has moved with the body, so its position is read again; the old point would no
    // longer be on the handle.
    Drag(f.dlg.canvas(), Pt(j2), {Pt(j2) + QPoint(5000, 5000)});
    QCOMPARE(f.dlg.m_Pose.x, f.dlg.extent());
    QCOMPARE(f.dlg.m_Pose.y, f.dlg.extent());
  }

  // `stored` is checked while the box still has the focus, `shown_after` once it has been left,
  // since the text is tidied only then.
  void valueBoxesFollowTheirReadingRules_data() {
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<double>("stored");
    QTest::addColumn<QString>("shown_after");
    // The third decimal is cut, not rounded; rounding would give 45.68.
    QTest::newRow("angle cut to two decimals") << "angle" << "45.678" << 45.67 << "45.67";
    // Whole turns are taken off and the sign is kept: -400 becomes -40, not 320.
    QTest::newRow("angle within one turn") << "angle" << "-400" << -40.0 << "-40.00";
    QTest::newRow("angle unreadable") << "angle" << "abc" << 0.0 << "0.00";
    // The scale is stored in tenths of a percent, so 1000 means 100.0 %, the upper limit.
    QTest::newRow("scale above 100 %") << "scale" << "150" << 1000.0 << "100.0";
    QTest::newRow("scale below 0") << "scale" << "-5" << 0.0 << "0.0";
    QTest::newRow("scale cleared") << "scale" << "" << 1000.0 << "100.0";
    // 55.55 % is 555.5 tenths; the rest is cut and 555 is shown as 55.5.
    QTest::newRow("scale tenths") << "scale" << "55.55" << 555.0 << "55.5";
    // Text that is not a finite number is unreadable: 0 for an angle, 100 %
    // for the scale.
    // clang-format off
    QTest::newRow("angle nan") << "angle" << "nan" << 0.0 << "0.00";
    QTest::newRow("angle inf") << "angle" << "inf" << 0.0 << "0.00";
    QTest::newRow("angle past double") << "angle" << "-1e999" << 0.0 << "0.00";
    // 1e307 is itself a finite double, but a hundred times as much, as needed to cut at two
    // decimals, is not. It has to count as unreadable too.
    QTest::newRow("angle hundredths past double") << "angle" << "1e307" << 0.0 << "0.00";
    QTest::newRow("scale nan") << "scale" << "nan" << 1000.0 << "100.0";
    QTest::newRow("scale inf") << "scale" << "inf" << 1000.0 << "100.0";
    // clang-format on
    QTest::newRow("y upward") << "y" << "30" << -30.0 << "30";
    // The limit is known only once a dialog exists, so -1 and the empty text mean "the canvas
    // extent" and are filled in by the test. No row may use -1 as a real value.
    QTest::newRow("x beyond the canvas") << "x" << "99999" << -1.0 << "";
  }
  void valueBoxesFollowTheirReadingRules() {
    QFETCH(QString, box);
    QFETCH(QString, typed);
    QFETCH(double, stored);
    QFETCH(QString, shown_after);
    Fixture f;
    QLineEdit* edit = box == "angle" ? f.dlg.angle_edit(1)
                      : box == "scale" ? f.dlg.scale_edit()
                      : box == "x"     ? f.dlg.x_edit()
                                       : f.dlg.y_edit();
    edit->setFocus();
    edit->selectAll();
    // Empties the box first, so the row that types nothing tests a cleared box and not the initial
    // value.
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, typed);
    // The angle is read by slot but typed by part; this works because the head is number 1 in
    // both.
    double value = box == "angle"   ? f.dlg.m_Pose.angle[1]
                   : box == "scale" ? f.dlg.m_Pose.scale
                   : box == "x"     ? f.dlg.m_Pose.x
                                    : f.dlg.m_Pose.y;
    if (stored == -1.0) stored = f.dlg.extent();  // clamped to the border
    // The angle is kept as a float, which cannot hold 45.67 exactly, so a small tolerance is
    // needed.
    QVERIFY2(std::abs(value - stored) < 1e-4, qPrintable(QString::number(value)));
    LeaveEdit(edit);
    if (shown_after.isEmpty()) shown_after = QString::number(f.dlg.extent());
    QCOMPARE(edit->text(), shown_after);
  }

  void angleFieldsTellAssistiveToolsWhatTheyShow() {
    Fixture f;
    f.dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f.dlg));
    // One angle set by typing, one by the model, as a drag sets it.
    QLineEdit* typed = f.dlg.angle_edit(1);
    typed->setFocus();
    typed->selectAll();
    QTest::keyClicks(typed, QStringLiteral("-60"));
    LeaveEdit(typed);
    // Goes through kPartSlot, as the pose is indexed by slot. FillEdits then carries the value
    // into the box without any typing.
    f.dlg.m_Pose.angle[CPoseBuilderDlg::kPartSlot[2]] = 30.0f;
    f.dlg.FillEdits();
    // Indexed by part number; entry 0 only fills the place of part 0, which the loop leaves out.
    const QString shown[] = {QString(), QStringLiteral("-60.00"), QStringLiteral("30.00")};
    for (int part : {1, 2}) {
      QLineEdit* edit = f.dlg.angle_edit(part);
      QCOMPARE(edit->text(), shown[part]);
      QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(edit);
      QVERIFY(iface != nullptr);
      // A screen reader may take the content either as the value or through the text interface, so
      // both have to match the box.
      QCOMPARE(iface->text(QAccessible::Value), edit->text());
      QAccessibleTextInterface* text = iface->textInterface();
      QVERIFY(text != nullptr);
      QCOMPARE(text->text(0, text->characterCount()), edit->text());
    }
  }

  void okChecksTheNameWithTheOwner_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("skip");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("kept");
    QTest::addColumn<QString>("message");
    QTest::newRow("free name, trimmed") << "  run  " << false << 1 << true << "";
    // A blank name is turned down with its own message, even though the owner would have answered
    // yes.
    QTest::newRow("blanks only") << "   " << false << 1 << false << kMsgPoseNameEmpty;
    QTest::newRow("taken") << "run" << false << 0 << false
                           << "名前' run ' はすでに存在します。別の名前をつけてください。";
    // The owner would answer 0, "taken", so OK can succeed only if it was never asked.
    QTest::newRow("skip asks nobody") << "run" << true << 0 << true << "";
  }
  void okChecksTheNameWithTheOwner() {
    QFETCH(QString, typed);
    QFETCH(bool, skip);
    QFETCH(int, answer);
    QFETCH(bool, kept);
    QFETCH(QString, message);
    Fixture f;
    f.owner.answer = answer;
    if (skip) f.dlg.SkipLibraryNameCheck();
    f.dlg.name_edit()->setText(typed);
    QTest::mouseClick(f.dlg.ok_button(), Qt::LeftButton);
    QCOMPARE(f.dlg.result() == kBuilderConfirmed, kept);
    QCOMPARE(f.dlg.isVisible(), !kept);
    if (kept) QCOMPARE(f.dlg.m_Pose.GetName(), std::string("run"));
    // The owner receives the mode only when it is asked, so rows that skip the check or hold
    // nothing but blanks are left out.
    if (!skip && !typed.trimmed().isEmpty()) QCOMPARE(f.owner.mode, kBuilderNew);
    QCOMPARE(f.services.messages.empty() ? QString() : QString::fromStdString(f.services.messages.back()), message);
  }

  void enterDoesNothingAndEscapeDiscards() {
    Fixture f;
    f.dlg.name_edit()->setText("run");
    // QDialog normally lets Enter press its default button. Here Enter in the name box must leave
    // the dialog open.
    QTest::keyClick(f.dlg.name_edit(), Qt::Key_Return);
    QVERIFY(f.dlg.isVisible());
    QTest::keyClick(&f.dlg, Qt::Key_Escape);
    QVERIFY(!f.dlg.isVisible());
    QCOMPARE(f.dlg.result(), 2);
  }

  void adjustmentModeChangesAnglesOnly() {
    Fixture f(kPoseBuilderAdjustment);
    QCOMPARE(f.dlg.windowTitle(), QStringLiteral("初期ポーズアジャストメント"));
    // The list type is spelled out because the boxes are of different widget classes and no common
    // element type could be deduced from the braces.
    for (QWidget* w : std::initializer_list<QWidget*>{f.dlg.name_edit(), f.dlg.mirror_check(), f.dlg.scale_edit(),
                                                       f.dlg.x_edit(), f.dlg.y_edit()}) {
      QVERIFY(!w->isEnabled());
    }
    QVERIFY(f.dlg.angle_edit(0)->isEnabled());
    f.dlg.SelectPart(0);
    // In the other modes this same point is the body's move handle; here it must be none, so the
    // figure cannot be moved by dragging.
    QCOMPARE(f.dlg.HandleAt(f.dlg.PivotOf(0)), 0);
  }

  void testButtonEndsOnThePoseItStartedFrom() {
    Fixture f;
    SetBuilderFrameRateForTest(120.0f);
    // Angle and mirroring are set away from their initial values, so a test run that ended on a
    // fresh pose would be noticed.
    f.dlg.m_Pose.angle[1] = 33.0f;
    f.dlg.m_Pose.flip = 1;
    QTest::mouseClick(f.dlg.test_button(), Qt::LeftButton);
    // Compared without any wait, so the starting pose has to be back by the time the click
    // returns.
    QCOMPARE(f.dlg.m_Pose.angle[1], 33.0f);
    QCOMPARE(f.dlg.m_Pose.flip, 1);
    // The rate is set outside the dialog and would carry over into later tests, so it is put back
    // to 0.
    SetBuilderFrameRateForTest(0.0f);
  }

  void canvasShowsTheFigureOnTheCheckerboard() {
    Fixture f;
    const QImage shot = f.dlg.canvas()->grab().toImage();
    // The extent doubles as the coordinate of the canvas centre, where the body of an unmoved
    // figure lies.
    const int r = f.dlg.extent();
    // The body's colour at the centre, the checkerboard in a corner.
    QCOMPARE(QColor(shot.pixel(r, r)), QColor(200, 0, 0));
    QCOMPARE(QColor(shot.pixel(1, 1)), QColor(255, 255, 255));
    // Four pixels to the right in the same row falls in the next square, so the pair shows both
    // colours of the pattern.
    QCOMPARE(QColor(shot.pixel(5, 1)), QColor(192, 192, 192));
  }
};

MORVA_UI_TEST_MAIN(PoseBuilderTest)
#include "pose_builder_dlg_test.moc"
