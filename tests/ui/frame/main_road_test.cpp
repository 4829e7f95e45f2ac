// The main road through the authoring program as one user walks it, in the
// running program with its real windows: a photo of a figure becomes a
// mascot in the image wizard, the mascot gets a pose and a motion in the
// builders, goes on the stage with its motion on the timeline, a text and a
// picture join it, a keyframe moves and turns it, the document is saved,
// closed and opened, published, and the engine plays the published movie.
// It checks that the pieces meet, not each piece again: every step says
// what broke when it breaks.
#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDockWidget>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <cmath>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "editors/builders/motion_builder_dlg.h"
#include "editors/builders/motion_frame_strip.h"
#include "editors/builders/pose_builder_dlg.h"
#include "editors/dialogs/text_edit_dlg.h"
#include "editors/wizard/image_crop_dlg.h"
#include "editors/wizard/movable_region1_dlg.h"
#include "editors/wizard/movable_region2_dlg.h"
#include "editors/wizard/scale_tilt_dlg.h"
#include "editors/wizard/source_image_dlg.h"
#include "model/character_library.h"
#include "model/layer.h"
#include "model/mascot_character.h"
#include "model/mascot_motion.h"
#include "model/mascot_pose.h"
#include "model/motion_library.h"
#include "model/movie.h"
#include "model/timeline.h"
#include "platform/cp932.h"
#include "platform/image_file.h"
#include "platform/process.h"
#include "support/main_frame_fixture.h"
#include "support/ui_test_main.h"
#include "swfplay/swf_player.h"
#include "ui/controls/preview_canvas.h"
#include "ui/frame/command_ids.h"
#include "ui/frame/main_frame.h"
#include "ui/output/flash_movie_output_dlg.h"
#include "ui/output/output_dialog_common.h"
#include "ui/panels/character_library_bar.h"
#include "ui/panels/motion_library_bar.h"
#include "ui/stage/mascot_jorin_view.h"
#include "ui/stage/playback_progress_dlg.h"
#include "ui/timeline/movie_timeline_wnd.h"

using namespace morva;
namespace fs = std::filesystem;

namespace {

// ---- The photo: a figure seen from the side on a white ground. Every piece
// is a polygon, so the crop page's lasso can trace it exactly.
constexpr COLORREF kSkin = RGB(150, 90, 40);
constexpr COLORREF kGround = RGB(255, 255, 255);

struct FigurePiece {
  const char* name;
  std::vector<POINT> outline;
};

const std::vector<FigurePiece>& FigurePieces() {
  static const std::vector<FigurePiece> pieces = {
      {"body", {{90, 130}, {190, 130}, {220, 150}, {220, 180}, {190, 200}, {90, 200}, {60, 180}, {60, 150}}},
      {"neck", {{190, 100}, {214, 100}, {214, 150}, {190, 150}}},
      {"head", {{190, 40}, {230, 40}, {245, 55}, {245, 90}, {230, 105}, {190, 105}, {175, 90}, {175, 55}}},
      {"arm", {{180, 185}, {200, 185}, {200, 280}, {180, 280}}},
      {"leg", {{80, 185}, {100, 185}, {100, 280}, {80, 280}}},
  };
  return pieces;
}

Region FigureRegion() {
  Region figure;
  for (const FigurePiece& piece : FigurePieces()) figure.Union(Region::Polygon(piece.outline));
  return figure;
}

// The photo has the wizard canvas's size, so at 100 % and no tilt the
// corrected picture is the photo itself and canvas points are photo points.
Dib FigurePhoto() {
  Dib dib(CWizardPage::kCanvasWidth, CWizardPage::kCanvasHeight);
  dib.Fill(kGround);
  const Region figure = FigureRegion();
  for (const Region::Run& run : figure.runs()) {
    for (int x = run.left; x < run.right; ++x) dib.SetPixel(x, run.y, kSkin);
  }
  return dib;
}

// The picture file of the road: green with a dark square, small enough to
// go on the stage as it is.
Dib Picture() {
  Dib dib(60, 40);
  dib.Fill(RGB(40, 160, 60));
  for (int y = 10; y < 30; ++y) {
    for (int x = 20; x < 40; ++x) dib.SetPixel(x, y, RGB(20, 40, 120));
  }
  return dib;
}

bool WritePng(const Dib& dib, const std::string& path) {
  const auto png = EncodePng(dib);
  if (!png) return false;
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(png->data()), static_cast<std::streamsize>(png->size()));
  return static_cast<bool>(out);
}

QImage ToImage(const Dib& dib) {
  QImage image(dib.width(), dib.height(), QImage::Format_RGB32);
  for (int y = 0; y < dib.height(); ++y) {
    const uint8_t* row = dib.RowTopDown(y);
    for (int x = 0; x < dib.width(); ++x) image.setPixel(x, y, qRgb(row[3 * x + 2], row[3 * x + 1], row[3 * x]));
  }
  return image;
}

QString Describe(QWidget* w) {
  QString text = QString::fromUtf8(w->metaObject()->className()) + " \"" + w->windowTitle() + "\"";
  if (auto* box = qobject_cast<QMessageBox*>(w)) text += ": " + box->text();
  return text;
}

void CloseWindow(QWidget* w) {
  if (auto* dialog = qobject_cast<QDialog*>(w)) {
    dialog->reject();
  } else {
    w->close();
  }
}

// Acts on the modal windows a command opens, in the order they open, as a
// person answers them. Each answer must close its window. A window nobody
// expected is noted and closed, and so is a window whose answer failed or
// left it open, so a broken step ends with a message instead of hanging.
class ModalScript : public QObject {
 public:
  using Act = std::function<void(QWidget*)>;

  ModalScript() {
    timer_.setInterval(10);
    connect(&timer_, &QTimer::timeout, this, [this] { Poll(); });
    timer_.start();
  }

  void Then(const QString& what, Act act) { queue_.push_back({what, std::move(act)}); }
  // The windows still expected and the surprises, for the step's message;
  // empty when everything came as planned.
  QString Problems() const {
    QStringList out = surprises_;
    // The first window that never came says where the step broke off.
    if (!queue_.empty()) {
      QString missing = "never opened: " + queue_.front().what;
      if (queue_.size() > 1) missing += QString(" (nor the %1 windows after it)").arg(queue_.size() - 1);
      out << missing;
    }
    return out.join("; ");
  }
  void Reset() {
    queue_.clear();
    surprises_.clear();
  }

 private:
  struct Entry {
    QString what;
    Act act;
  };

  void Poll() {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal == nullptr || !modal->isVisible()) return;
    for (const QPointer<QWidget>& seen : handled_) {
      if (seen == modal) return;
    }
    handled_.push_back(modal);
    if (queue_.empty()) {
      surprises_ << "unexpected window " + Describe(modal);
      CloseWindow(modal);
      return;
    }
    Entry entry = std::move(queue_.front());
    queue_.pop_front();
    // Answered from a posted call, not from the timer, so that a nested
    // window the answer opens is polled too.
    QTimer::singleShot(0, this, [this, entry, target = QPointer<QWidget>(modal)] {
      if (target == nullptr) return;
      entry.act(target);
      if (target != nullptr && target->isVisible()) {
        if (!QTest::currentTestFailed()) surprises_ << entry.what + " stayed open after its answer";
        CloseWindow(target);
      }
    });
  }

  QTimer timer_;
  std::deque<Entry> queue_;
  std::vector<QPointer<QWidget>> handled_;
  QStringList surprises_;
};

// A control by the name a person reads on it: its accessible name, or a
// button's text.
template <typename W>
W* Named(QWidget* root, const QString& name) {
  for (W* w : root->findChildren<W*>()) {
    if (w->accessibleName() == name) return w;
    if (auto* button = qobject_cast<QAbstractButton*>(w); button != nullptr && button->text() == name) return w;
  }
  return nullptr;
}

// Mouse events straight to the widget: the offscreen platform moves its
// cursor over whichever top-level window it finds first, which need not be
// the dialog in front.
void Mouse(QWidget* w, QEvent::Type type, QPoint p, Qt::MouseButton button, Qt::MouseButtons held) {
  QMouseEvent e(type, QPointF(p), QPointF(w->mapToGlobal(p)), button, held, Qt::NoModifier);
  QApplication::sendEvent(w, &e);
}

// Presses at the first point, moves through the others and releases at
// the last.
void Stroke(QWidget* w, const std::vector<QPoint>& points) {
  Mouse(w, QEvent::MouseButtonPress, points.front(), Qt::LeftButton, Qt::LeftButton);
  for (size_t i = 1; i < points.size(); ++i) Mouse(w, QEvent::MouseMove, points[i], Qt::NoButton, Qt::LeftButton);
  Mouse(w, QEvent::MouseButtonRelease, points.back(), Qt::LeftButton, Qt::NoButton);
}

void Drag(QWidget* w, QPoint from, QPoint to, int steps = 4) {
  std::vector<QPoint> points{from};
  for (int i = 1; i <= steps; ++i) points.push_back(from + (to - from) * i / steps);
  Stroke(w, points);
}

void Click(QWidget* w, QPoint p) { Stroke(w, {p}); }

// A radio button or check box clicked on its mark and label, where a person
// clicks. Such a button takes no click on the rest of its width, so its
// middle misses once a layout has made the button wider than its text.
void ClickChoice(QAbstractButton* button) {
  QStyleOptionButton option;
  option.initFrom(button);
  option.text = button->text();
  option.icon = button->icon();
  option.iconSize = button->iconSize();
  const bool radio = qobject_cast<QRadioButton*>(button) != nullptr;
  const QRect mark = button->style()->subElementRect(
      radio ? QStyle::SE_RadioButtonClickRect : QStyle::SE_CheckBoxClickRect, &option, button);
  QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, mark.center());
}

// A lasso stroke through the points, closed by the release.
void Lasso(QWidget* w, const std::vector<POINT>& points) {
  std::vector<QPoint> q;
  for (const POINT& p : points) q.emplace_back(p.x, p.y);
  Stroke(w, q);
}

// A file dialog answered with a path typed into its name box.
void AnswerFileDialog(QWidget* w, const std::string& path) {
  auto* dialog = qobject_cast<QFileDialog*>(w);
  QVERIFY2(dialog != nullptr, qPrintable("not a file dialog: " + Describe(w)));
  auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
  QVERIFY(edit != nullptr);
  edit->setText(QString::fromStdString(path));
  QTest::keyClick(edit, Qt::Key_Return);
}

// Types over a box's text: ASCII through the keys, Japanese as the input
// method commits it.
void TypeInto(QWidget* edit, const QString& text) {
  edit->setFocus();
  if (auto* line = qobject_cast<QLineEdit*>(edit)) line->selectAll();
  if (auto* plain = qobject_cast<QPlainTextEdit*>(edit)) plain->selectAll();
  bool ascii = true;
  for (QChar c : text) ascii = ascii && c.unicode() < 0x80;
  if (ascii) {
    QTest::keyClicks(edit, text);
  } else {
    QInputMethodEvent commit;
    commit.setCommitString(text);
    QApplication::sendEvent(edit, &commit);
  }
}

// The drag of a library item onto a window: what the desktop's drag brings
// the target (the offscreen platform runs no drag loop of its own).
bool DropOn(QWidget* target, QPoint at, const QMimeData& mime, Qt::DropActions actions) {
  QDragEnterEvent enter(at, actions, &mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target, &enter);
  if (!enter.isAccepted()) return false;
  QDragMoveEvent move(at, actions, &mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target, &move);
  QDropEvent drop(QPointF(at), actions, &mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target, &drop);
  return drop.isAccepted();
}

// Seams where the mascot's pieces meet. Inside the mascot, where the stage
// shows its skin with skin all round, the pieces' joints must not show: a
// faint arc along a joint is too thin and too pale for the whole-picture
// comparison above, which forgives the smoothing of outer edges. JPEG at the
// publisher's quality leaves a little noise, so a pixel counts when a
// channel is more than kChannel away, and at most kShare of the inner
// pixels may.
struct JointSeams {
  static constexpr int kChannel = 16;
  static constexpr double kShare = 0.003;
  int inner = 0;
  int differ = 0;
  double share() const { return inner == 0 ? 1.0 : static_cast<double>(differ) / inner; }
};

JointSeams MeasureJointSeams(const QImage& stage, const QImage& engine) {
  constexpr int kRing = 2;  // the skin must reach this far round a pixel
  const QRgb skin = qRgb(GetRValue(kSkin), GetGValue(kSkin), GetBValue(kSkin));
  JointSeams seams;
  for (int y = kRing; y < stage.height() - kRing; ++y) {
    for (int x = kRing; x < stage.width() - kRing; ++x) {
      bool inside = true;
      for (int dy = -kRing; dy <= kRing && inside; ++dy) {
        for (int dx = -kRing; dx <= kRing && inside; ++dx)
          inside = (stage.pixel(x + dx, y + dy) & 0xFFFFFF) == (skin & 0xFFFFFF);
      }
      if (!inside) continue;
      ++seams.inner;
      const QRgb b = engine.pixel(x, y);
      if (std::abs(qRed(skin) - qRed(b)) > JointSeams::kChannel ||
          std::abs(qGreen(skin) - qGreen(b)) > JointSeams::kChannel ||
          std::abs(qBlue(skin) - qBlue(b)) > JointSeams::kChannel) {
        ++seams.differ;
      }
    }
  }
  return seams;
}

class NoLaunch : public IProcessLauncher {
 public:
  std::vector<std::vector<std::string>> started;
  bool StartDetached(const std::vector<std::string>& argv, std::string*) override {
    started.push_back(argv);
    return true;
  }
};

}  // namespace

class MainRoadTest : public QObject, protected testing::MainFrameFixture {
  Q_OBJECT

 private:
  QString step_;
  ModalScript script_;
  fs::path dir_;
  int32_t mascot_id_ = 0;
  int32_t text_id_ = 0;
  int32_t picture_id_ = 0;
  std::string swf_;

  QString Where(const QString& detail) const { return "[" + step_ + "] " + detail; }

  // The step's windows all came and went as planned.
  void CheckWindows() {
    const QString problems = script_.Problems();
    script_.Reset();
    QVERIFY2(problems.isEmpty(), qPrintable(Where(problems)));
  }

  CCharacterLibrary& characters() { return movie().character_library(); }
  CMotionLibrary& motions() { return movie().motion_library(); }
  CMotionLibraryBar& motionBar() { return *frame().motion_library_bar(); }
  CCharacterLibraryBar* characterBar() {
    return qobject_cast<CCharacterLibraryBar*>(frame().PanelDock(PanelId::CharacterLibrary)->widget());
  }
  CMovieTimelineWnd* timeline() { return frame().PanelDock(PanelId::MovieTimeline)->findChild<CMovieTimelineWnd*>(); }

  // The motion library's add button pressed and an item of its menu chosen.
  void ChooseToAdd(const QString& item) {
    QToolButton* add = motionBar().button(ID_ACTION_ADD);
    QVERIFY2(add != nullptr && add->isEnabled(), qPrintable(Where("the add button is missing or greyed")));
    QTest::mouseClick(add, Qt::LeftButton);
    QMenu* menu = motionBar().add_menu();
    QVERIFY2(menu != nullptr && menu->isVisible(), qPrintable(Where("the add button shows no menu")));
    QAction* chosen = nullptr;
    for (QAction* a : menu->actions()) {
      if (a->text() == item) chosen = a;
    }
    QVERIFY2(chosen != nullptr && chosen->isEnabled(), qPrintable(Where("no enabled menu item " + item)));
    QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, menu->actionGeometry(chosen).center());
  }

  // ---- The steps, in the order a user walks them.

  void MakePhoto() {
    QVERIFY2(WritePng(FigurePhoto(), (dir_ / "figure.png").string()), qPrintable(Where("photo not written")));
    QVERIFY2(WritePng(Picture(), (dir_ / "picture.png").string()), qPrintable(Where("picture not written")));
  }

  void MascotWizard() {
    const int before = characters().GetCount();
    const std::string photo = (dir_ / "figure.png").string();
    script_.Then("page 1, the photo", [this](QWidget* w) {
      auto* page = qobject_cast<CSourceImageDlg*>(w);
      QVERIFY2(page != nullptr, qPrintable(Where("page 1 is " + Describe(w))));
      auto* browse = Named<QPushButton>(page, QStringLiteral("参照"));
      QVERIFY2(browse != nullptr, qPrintable(Where("no browse button")));
      QTest::mouseClick(browse, Qt::LeftButton);
      QVERIFY2(!page->m_picture.IsNull(), qPrintable(Where("the photo did not load")));
      QTest::mouseClick(page->nextButton(), Qt::LeftButton);
    });
    script_.Then("the photo's file dialog", [photo](QWidget* w) { AnswerFileDialog(w, photo); });
    script_.Then("page 2, scale and tilt", [this](QWidget* w) {
      auto* page = qobject_cast<CScaleTiltDlg*>(w);
      QVERIFY2(page != nullptr, qPrintable(Where("page 2 is " + Describe(w))));
      QTest::mouseClick(page->nextButton(), Qt::LeftButton);
    });
    script_.Then("page 3, erase the background", [this](QWidget* w) {
      auto* page = qobject_cast<CImageCropDlg*>(w);
      QVERIFY2(page != nullptr, qPrintable(Where("page 3 is " + Describe(w))));
      // Everything away with one lasso round the canvas, then the figure
      // painted back piece by piece.
      ClickChoice(page->toolGroup()->button(CImageCropDlg::kLasso));
      QVERIFY2(page->toolGroup()->checkedId() == CImageCropDlg::kLasso, qPrintable(Where("the lasso is not chosen")));
      const int cw = CWizardPage::kCanvasWidth, ch = CWizardPage::kCanvasHeight;
      Lasso(page->canvas(), {{0, 0}, {cw, 0}, {cw, ch}, {0, ch}});
      ClickChoice(page->modeGroup()->button(CImageCropDlg::kRestore));
      QVERIFY2(page->modeGroup()->checkedId() == CImageCropDlg::kRestore, qPrintable(Where("restoring is not chosen")));
      for (const FigurePiece& piece : FigurePieces()) Lasso(page->canvas(), piece.outline);
      const Region expected = Region::Subtract(Region(RECT{0, 0, cw, ch}), FigureRegion());
      QVERIFY2(page->m_erased == expected, qPrintable(Where("the erased area is not the background")));
      QTest::mouseClick(page->nextButton(), Qt::LeftButton);
    });
    script_.Then("page 4, head, arm and leg", [this](QWidget* w) {
      auto* page = qobject_cast<CMovableRegion1Dlg*>(w);
      QVERIFY2(page != nullptr, qPrintable(Where("page 4 is " + Describe(w))));
      // Each part by one drag from its joint outwards; the arm takes the
      // front leg's place, the leg the rear leg's.
      const struct {
        const char* radio;
        int part;
        QPoint from, to;
      } drags[] = {
          {"頭", CMovableRegion1Dlg::kHead, {202, 118}, {210, 65}},
          {"前足", CMovableRegion1Dlg::kFrontLeg, {190, 196}, {190, 262}},
          {"後足", CMovableRegion1Dlg::kRearLeg, {90, 196}, {90, 262}},
      };
      for (const auto& d : drags) {
        auto* radio = Named<QRadioButton>(page, QString::fromUtf8(d.radio));
        QVERIFY2(radio != nullptr, qPrintable(Where(QString("no radio button ") + d.radio)));
        ClickChoice(radio);
        QVERIFY2(radio->isChecked(), qPrintable(Where(QString("not chosen: ") + d.radio)));
        Drag(page->canvas(), d.from, d.to);
        QVERIFY2(page->IsMarked(d.part), qPrintable(Where(QString("not marked: ") + d.radio)));
      }
      QTest::mouseClick(page->nextButton(), Qt::LeftButton);
    });
    script_.Then("page 5, the name and finish", [this](QWidget* w) {
      auto* page = qobject_cast<CMovableRegion2Dlg*>(w);
      QVERIFY2(page != nullptr, qPrintable(Where("page 5 is " + Describe(w))));
      TypeInto(page->nameEdit(), QStringLiteral("ひと"));
      QTest::mouseClick(page->nextButton(), Qt::LeftButton);
    });
    frame().ActionFor(ID_LOAD_MASCOT)->trigger();
    CheckWindows();
    if (QTest::currentTestFailed()) return;
    QVERIFY2(characters().GetCount() == before + 1, qPrintable(Where("no mascot was added")));
    auto* mascot = dynamic_cast<CMascotCharacter*>(characters().GetAt(characters().GetCount() - 1));
    QVERIFY2(mascot != nullptr, qPrintable(Where("the new character is no mascot")));
    using S = CMascotCharacter::Slot;
    for (int slot : {S::kBody, S::kHead, S::kFrontLegFront, S::kRearLegFront}) {
      QVERIFY2(mascot->GetPart(slot)->HasBitmap(), qPrintable(Where(QString("part %1 is empty").arg(slot))));
    }
    QVERIFY2(Cp932ToUtf8(mascot->GetName()) == "ひと", qPrintable(Where("the mascot lost its name")));
    mascot_id_ = characters().GetIdOf(mascot);
  }

  void PoseBuilder() {
    const int before = motions().GetCount();
    QVERIFY2(motionBar().selected_mascot() != nullptr,
             qPrintable(Where("the motion library offers no mascot to build with")));
    script_.Then("the pose builder", [this](QWidget* w) {
      auto* dlg = qobject_cast<CPoseBuilderDlg*>(w);
      QVERIFY2(dlg != nullptr, qPrintable(Where("the window is " + Describe(w))));
      // The head picked with a click on it, then turned by its handle.
      const RECT head = dlg->m_pCharacter->GetPart(CMascotCharacter::kHead)->GetRegion().BoundingBox();
      Click(dlg->canvas(), QPoint((head.left + head.right) / 2, (head.top + head.bottom) / 2));
      QVERIFY2(dlg->selected_part() == 1, qPrintable(Where("a click on the head did not pick it")));
      const POINT j = dlg->PivotOf(1);
      const POINT h = dlg->HandlePoint(1);
      const QPoint arm(h.x - j.x, h.y - j.y);
      // A quarter turn clockwise on the screen, in two moves.
      const QPoint mid = QPoint(j.x, j.y) + (arm + QPoint(-arm.y(), arm.x())) / 2;
      Stroke(dlg->canvas(), {QPoint(h.x, h.y), mid, QPoint(j.x - arm.y(), j.y + arm.x())});
      TypeInto(dlg->name_edit(), QStringLiteral("ふりむき"));
      QTest::mouseClick(dlg->ok_button(), Qt::LeftButton);
    });
    ChooseToAdd(QStringLiteral("ポーズの作成(&P)"));
    CheckWindows();
    if (QTest::currentTestFailed()) return;
    QVERIFY2(motions().GetCount() == before + 1, qPrintable(Where("no pose was stored")));
    const auto* pose = dynamic_cast<const CMascotPose*>(motions().GetAt(motions().GetCount() - 1));
    QVERIFY2(pose != nullptr, qPrintable(Where("the stored item is no pose")));
    const float turned = pose->angle[CMascotCharacter::kHead];
    QVERIFY2(std::abs(std::abs(turned) - 90.0f) < 2.0f, qPrintable(Where(QString("head turned %1").arg(turned))));
  }

  void MotionBuilder() {
    const int before = motions().GetCount();
    script_.Then("the motion builder", [this](QWidget* w) {
      auto* dlg = qobject_cast<CMotionBuilderDlg*>(w);
      QVERIFY2(dlg != nullptr, qPrintable(Where("the window is " + Describe(w))));
      CMotionFrameStrip* strip = dlg->strip();
      auto keyBand = [strip](int frame) {
        return QPoint(strip->ColumnX(frame) + CMotionFrameStrip::kColumn / 2,
                      CMotionFrameStrip::kBandHeight + CMotionFrameStrip::kBandHeight / 2);
      };
      // Two keys past the end, then the last one posed in the pose builder
      // that a double click on it opens.
      for (int frame : {6, 12}) QTest::mouseDClick(strip, Qt::LeftButton, Qt::NoModifier, keyBand(frame));
      QTest::mouseDClick(strip, Qt::LeftButton, Qt::NoModifier, keyBand(12));
      QVERIFY2(dlg->m_Motion.GetKeyCount() == 3,
               qPrintable(Where(QString("%1 keys").arg(dlg->m_Motion.GetKeyCount()))));
      TypeInto(dlg->name_edit(), QStringLiteral("うなずき"));
      QTest::mouseClick(dlg->ok_button(), Qt::LeftButton);
    });
    script_.Then("the pose builder of the last key", [this](QWidget* w) {
      auto* dlg = qobject_cast<CPoseBuilderDlg*>(w);
      QVERIFY2(dlg != nullptr, qPrintable(Where("the key's window is " + Describe(w))));
      TypeInto(dlg->angle_edit(1), QStringLiteral("45"));
      QTest::mouseClick(dlg->ok_button(), Qt::LeftButton);
    });
    ChooseToAdd(QStringLiteral("モーションの作成(&M)"));
    CheckWindows();
    if (QTest::currentTestFailed()) return;
    QVERIFY2(motions().GetCount() == before + 1, qPrintable(Where("no motion was stored")));
    const auto* motion = dynamic_cast<const CMascotMotion*>(motions().GetAt(motions().GetCount() - 1));
    QVERIFY2(motion != nullptr, qPrintable(Where("the stored item is no motion")));
    QVERIFY2(motion->GetKeyCount() == 3, qPrintable(Where(QString("%1 keys stored").arg(motion->GetKeyCount()))));
    CMascotPose last;
    QVERIFY2(motion->GetKeyPose(2, last) && last.angle[CMascotCharacter::kHead] == 45.0f,
             qPrintable(Where("the last key lost its head turn")));
  }

  void MascotOntoStage() {
    CCharacterLibraryBar* bar = characterBar();
    QVERIFY2(bar != nullptr, qPrintable(Where("no character library panel")));
    const int layers = scene().GetLayerCount();
    // The mascot's row picked, then dragged onto the stage.
    int row = -1;
    for (int r = 0; r < characters().GetCount() && row < 0; ++r) {
      bar->SelectRow(r);
      if (bar->SelectedId() == mascot_id_) row = r;
    }
    QVERIFY2(row >= 0, qPrintable(Where("the mascot is not in the library panel")));
    const std::unique_ptr<QMimeData> mime = bar->CreateDragMimeData(row);
    QVERIFY2(mime != nullptr, qPrintable(Where("the mascot cannot be dragged")));
    const QPoint at = view().stage().mapTo(&view(), QPoint(200, 200));
    QVERIFY2(DropOn(&view(), at, *mime, Qt::LinkAction | Qt::CopyAction),
             qPrintable(Where("the stage refused the mascot")));
    QVERIFY2(scene().GetLayerCount() == layers + 1, qPrintable(Where("no layer for the mascot")));
    const CLayer* layer = scene().GetCurrentLayer();
    QVERIFY2(layer != nullptr && layer->GetCharacterId() == mascot_id_,
             qPrintable(Where("the current layer is not the mascot's")));
  }

  void MotionOntoTimeline() {
    CMovieTimelineWnd* wnd = timeline();
    QVERIFY2(wnd != nullptr, qPrintable(Where("no timeline window")));
    const int index = motions().GetCount() - 1;
    const std::unique_ptr<QMimeData> mime = motionBar().CreateDragMimeData(index);
    QVERIFY2(mime != nullptr, qPrintable(Where("the motion cannot be dragged")));
    CLayer* layer = scene().GetCurrentLayer();
    const int rows = layer->GetMotionRows().GetLayerCount();
    // Over the mascot layer's row at frame 0.
    const QPoint at = CellPoint(*wnd, scene().GetCurrentLayerIndex(), 0);
    QVERIFY2(at.x() >= 0, qPrintable(Where("the mascot layer is not shown in the timeline")));
    QVERIFY2(DropOn(wnd, at, *mime, Qt::CopyAction | Qt::MoveAction),
             qPrintable(Where("the timeline refused the motion")));
    QVERIFY2(layer->GetMotionRows().GetLayerCount() == rows + 1, qPrintable(Where("no motion row was added")));
  }

  void TextTool() {
    const int layers = scene().GetLayerCount();
    script_.Then("the text's dialog", [this](QWidget* w) {
      auto* dlg = qobject_cast<CTextEditDlg*>(w);
      QVERIFY2(dlg != nullptr, qPrintable(Where("the window is " + Describe(w))));
      TypeInto(dlg->text_box(), QStringLiteral("Road"));
      auto* ok = Named<QPushButton>(dlg, QStringLiteral("OK"));
      QVERIFY2(ok != nullptr, qPrintable(Where("no OK button")));
      QTest::mouseClick(ok, Qt::LeftButton);
    });
    // The tool from the toolbar, then a box dragged on the stage.
    QToolBar* bar = frame().findChild<QToolBar*>();
    QWidget* button = bar != nullptr ? bar->widgetForAction(frame().ActionFor(ID_TOOL_TEXT)) : nullptr;
    QVERIFY2(button != nullptr, qPrintable(Where("no text tool on the toolbar")));
    QTest::mouseClick(button, Qt::LeftButton);
    QVERIFY2(view().tool() == 2, qPrintable(Where("the text tool is not chosen")));
    Drag(&view().stage(), QPoint(300, 40), QPoint(420, 80), 2);
    CheckWindows();
    if (QTest::currentTestFailed()) return;
    QVERIFY2(scene().GetLayerCount() == layers + 1, qPrintable(Where("no layer for the text")));
    const CLayer* layer = scene().GetCurrentLayer();
    QVERIFY2(layer != nullptr && characters().GetTypeById(layer->GetCharacterId()) == kCharacterText,
             qPrintable(Where("the new layer holds no text")));
    text_id_ = layer->GetCharacterId();
  }

  void PictureFile() {
    const int count = characters().GetCount();
    const int layers = scene().GetLayerCount();
    const std::string file = (dir_ / "picture.png").string();
    script_.Then("the picture's file dialog", [file](QWidget* w) { AnswerFileDialog(w, file); });
    frame().ActionFor(ID_LOAD_IMAGE)->trigger();
    CheckWindows();
    if (QTest::currentTestFailed()) return;
    QVERIFY2(characters().GetCount() == count + 1, qPrintable(Where("the picture did not join the library")));
    int row = -1;
    for (int i = 0; i < characters().GetCount(); ++i) {
      if (characters().GetTypeAt(i) == kCharacterImage) row = i;
    }
    QVERIFY2(row >= 0, qPrintable(Where("the new character is no picture")));
    const int32_t id = characters().GetIdAt(row);
    picture_id_ = id;
    CCharacterLibraryBar* bar = characterBar();
    bar->SelectRow(row);
    QVERIFY2(bar->SelectedId() == id, qPrintable(Where("the panel's rows are not the library's")));
    const std::unique_ptr<QMimeData> mime = bar->CreateDragMimeData(row);
    QVERIFY2(mime != nullptr, qPrintable(Where("the picture cannot be dragged")));
    const QPoint at = view().stage().mapTo(&view(), QPoint(80, 320));
    QVERIFY2(DropOn(&view(), at, *mime, Qt::LinkAction | Qt::CopyAction),
             qPrintable(Where("the stage refused the picture")));
    QVERIFY2(scene().GetLayerCount() == layers + 1, qPrintable(Where("no layer for the picture")));
  }

  // A layer's row clicked at frame 12 in the timeline and a keyframe made
  // there with F6; the layer's index, -1 when it failed.
  int KeyAt12(int32_t character_id, const char* what) {
    CMovieTimelineWnd* wnd = timeline();
    int index = -1;
    for (int i = 0; i < scene().GetLayerCount(); ++i) {
      if (scene().GetLayer(i)->GetCharacterId() == character_id) index = i;
    }
    if (index < 0) {
      QTest::qFail(qPrintable(Where(QString("the %1 has no layer").arg(what))), __FILE__, __LINE__);
      return -1;
    }
    const QPoint cell = CellPoint(*wnd, index, 12);
    if (cell.x() < 0) {
      QTest::qFail(qPrintable(Where(QString("frame 12 of the %1 is not shown in the timeline").arg(what))), __FILE__,
                   __LINE__);
      return -1;
    }
    QTest::mouseClick(wnd, Qt::LeftButton, Qt::NoModifier, cell);
    if (scene().GetCurrentLayerIndex() != index || scene().GetSelectedFrame() != 12) {
      QTest::qFail(qPrintable(Where(QString("the click on the %1 at frame 12 chose layer %2 frame %3")
                                        .arg(what)
                                        .arg(scene().GetCurrentLayerIndex())
                                        .arg(scene().GetSelectedFrame()))),
                   __FILE__, __LINE__);
      return -1;
    }
    QTest::keyClick(wnd, Qt::Key_F6);
    if (!scene().GetLayer(index)->IsKeyFrame(12)) {
      QTest::qFail(qPrintable(Where(QString("F6 made no keyframe at frame 12 of the %1").arg(what))), __FILE__,
                   __LINE__);
      return -1;
    }
    return index;
  }

  void KeyframeAt12() {
    // The text and the picture stay where they are until frame 12.
    if (KeyAt12(text_id_, "text") < 0 || KeyAt12(picture_id_, "picture") < 0) return;
    // The mascot gets its own key there and is moved and turned on it.
    const int index = KeyAt12(mascot_id_, "mascot");
    if (index < 0) return;
    CLayer& layer = *scene().GetLayer(index);
    QVERIFY2(scene().GetCurrentFrame() == 12,
             qPrintable(Where(QString("the stage shows frame %1, not 12").arg(scene().GetCurrentFrame()))));
    const CFrameXForm before = *layer.GetKeyXForm(12);
    // Moved by its registration point, then turned by its handle.
    CLayer::SelectionShape s;
    QVERIFY2(scene().GetSelectionShape(s) && s.handles, qPrintable(Where("the mascot shows no handles")));
    const QPoint reg(s.reg.x, s.reg.y);
    view().forced_modifiers = Qt::NoModifier;
    Drag(&view().stage(), reg, reg + QPoint(60, -20), 2);
    QVERIFY2(
        layer.GetKeyXForm(12)->x == before.x + 60 && layer.GetKeyXForm(12)->y == before.y - 20,
        qPrintable(Where(
            QString("the drag moved the key to %1,%2").arg(layer.GetKeyXForm(12)->x).arg(layer.GetKeyXForm(12)->y))));
    QVERIFY2(scene().GetSelectionShape(s), qPrintable(Where("the mascot lost its selection")));
    // A quarter turn clockwise about the registration point.
    const QPoint centre(s.reg.x, s.reg.y), handle(s.rotation.x, s.rotation.y);
    const QPoint v = handle - centre;
    Drag(&view().stage(), handle, centre + QPoint(-v.y(), v.x()), 4);
    view().forced_modifiers.reset();
    const float turned = layer.GetKeyXForm(12)->rotation;
    QVERIFY2(std::abs(turned - 90.0f) < 1.0f, qPrintable(Where(QString("the key turned %1 degrees").arg(turned))));
    QVERIFY2(layer.GetKeyXForm(0)->x == before.x, qPrintable(Where("the first key moved too")));
  }

  // Every frame of the scene as the stage plays it (so without the
  // selection's handles), by frame number; the test gives the ticks itself.
  std::map<int, QImage> PlayedFrames() {
    std::map<int, QImage> shown;
    QAction* play = frame().ActionFor(ID_PLAY_IN_STAGE);
    if (play == nullptr) {
      QTest::qFail(qPrintable(Where("no command to play in the stage")), __FILE__, __LINE__);
      return shown;
    }
    frame().UpdateCommandStates();
    play->trigger();
    if (!view().IsPlaying()) {
      QTest::qFail(qPrintable(Where("the stage does not play")), __FILE__, __LINE__);
      return shown;
    }
    view().playback_timer().stop();
    const int frames = scene().GetFrameCount();
    for (int tick = 0; tick < 3 * frames + 3 && static_cast<int>(shown.size()) < frames; ++tick) {
      view().OnPlaybackTimer();
      shown.try_emplace(scene().GetCurrentFrame(), ToImage(view().stage().dib()));
    }
    view().playback_dialog()->Abort();
    view().OnPlaybackTimer();
    if (static_cast<int>(shown.size()) != frames) {
      QTest::qFail(qPrintable(Where(QString("the stage played %1 of %2 frames").arg(shown.size()).arg(frames))),
                   __FILE__, __LINE__);
    }
    return shown;
  }

  void SaveCloseOpen() {
    // What the stage shows before the save, frame by frame: the document
    // opened again must show the same, or the save lost something.
    QVERIFY2(view().zoom() == 1000, qPrintable(Where("the stage is not at 100 %")));
    const std::map<int, QImage> saved = PlayedFrames();
    if (QTest::currentTestFailed()) return;
    const int layers = scene().GetLayerCount();
    const int characterCount = characters().GetCount();
    const int motionCount = motions().GetCount();
    dialogs_->save_answers.push_back(path_);
    Command(ID_FILE_SAVE);
    QVERIFY2(fs::exists(path_), qPrintable(Where("nothing was saved")));
    QVERIFY2(!app_->document()->IsModified(), qPrintable(Where("still modified after the save")));
    Command(ID_FILE_NEW);
    QVERIFY2(scene().GetLayerCount() == 0 && characters().GetCount() == 0,
             qPrintable(Where("the document did not close")));
    QVERIFY2(OpenFixture(), qPrintable(Where("the saved document did not open")));
    QVERIFY2(scene().GetLayerCount() == layers && characters().GetCount() == characterCount &&
                 motions().GetCount() == motionCount,
             qPrintable(Where(QString("opened with %1 layers, %2 characters, %3 motions")
                                  .arg(scene().GetLayerCount())
                                  .arg(characters().GetCount())
                                  .arg(motions().GetCount()))));
    const CLayer* mascot = nullptr;
    for (int i = 0; i < scene().GetLayerCount(); ++i) {
      if (scene().GetLayer(i)->GetCharacterId() == mascot_id_) mascot = scene().GetLayer(i);
    }
    QVERIFY2(mascot != nullptr && mascot->IsKeyFrame(12) && mascot->GetMotionRows().GetLayerCount() == 1,
             qPrintable(Where("the mascot's layer came back without its key or motion")));

    QVERIFY2(view().zoom() == 1000, qPrintable(Where("the stage is not at 100 % after opening")));
    const std::map<int, QImage> opened = PlayedFrames();
    if (QTest::currentTestFailed()) return;
    for (const auto& [number, before] : saved) {
      const auto after = opened.find(number);
      if (after != opened.end() && after->second == before) continue;
      if (const char* out = std::getenv("MORVA_TEST_OUTPUT"); out != nullptr && after != opened.end()) {
        fs::create_directories(out);
        before.save(QString("%1/main_road_saved%2.png").arg(QString::fromUtf8(out)).arg(number));
        after->second.save(QString("%1/main_road_opened%2.png").arg(QString::fromUtf8(out)).arg(number));
      }
      QFAIL(qPrintable(Where(QString("frame %1 looks different after saving and opening the document").arg(number))));
    }
  }

  void Publish() {
    swf_ = (dir_ / "road.swf").string();
    fs::remove(swf_);
    fs::remove(dir_ / "road.html");
    const std::string swf = swf_;
    script_.Then("the publish dialog", [this](QWidget* w) {
      auto* dlg = qobject_cast<CFlashMovieOutputDlg*>(w);
      QVERIFY2(dlg != nullptr, qPrintable(Where("the window is " + Describe(w))));
      QTest::mouseClick(dlg->upper()->browseButton(), Qt::LeftButton);
      QVERIFY2(dlg->upper()->pathEdit()->text() == QString::fromStdString(swf_),
               qPrintable(Where("the path chosen is not in the dialog: " + dlg->upper()->pathEdit()->text())));
      if (!dlg->createHtmlCheck()->isChecked()) ClickChoice(dlg->createHtmlCheck());
      QVERIFY2(dlg->createHtmlCheck()->isChecked(), qPrintable(Where("the page is not asked for")));
      auto* ok = Named<QPushButton>(dlg, QStringLiteral("OK"));
      QVERIFY2(ok != nullptr, qPrintable(Where("no OK button")));
      QTest::mouseClick(ok, Qt::LeftButton);
    });
    script_.Then("the publish file dialog", [swf](QWidget* w) { AnswerFileDialog(w, swf); });
    script_.Then("the offer to play", [this](QWidget* w) {
      auto* box = qobject_cast<QMessageBox*>(w);
      QVERIFY2(box != nullptr, qPrintable(Where("the window is " + Describe(w))));
      QVERIFY2(box->text() == QString::fromUtf8(kMsgPublishDoneWithHtml), qPrintable(Where("it says " + box->text())));
      QTest::mouseClick(box->button(QMessageBox::No), Qt::LeftButton);
    });
    NoLaunch launcher;
    IProcessLauncher* previous = SetProcessLauncher(&launcher);
    frame().ActionFor(ID_PUBLISH_FLASH)->trigger();
    SetProcessLauncher(previous);
    CheckWindows();
    if (QTest::currentTestFailed()) return;
    QVERIFY2(fs::exists(swf_) && fs::file_size(swf_) > 100, qPrintable(Where("no movie was written")));
    QVERIFY2(fs::exists(dir_ / "road.html"), qPrintable(Where("no page was written")));
    std::ifstream page(dir_ / "road.html");
    const std::string html((std::istreambuf_iterator<char>(page)), {});
    QVERIFY2(html.find("road.swf") != std::string::npos, qPrintable(Where("the page does not name the movie")));
    QVERIFY2(launcher.started.empty(), qPrintable(Where("a program was started after No")));
  }

  void EngineFrames() {
    // The stage's frames as they play in the stage (so without the
    // selection's handles); the test gives the ticks itself. Frame 6 lies
    // inside the mascot's tween, frame 12 on its last key.
    QVERIFY2(view().zoom() == 1000, qPrintable(Where("the stage is not at 100 %")));
    std::map<int, QImage> stage = PlayedFrames();
    if (QTest::currentTestFailed()) return;
    std::erase_if(stage, [](const auto& shown) { return shown.first != 6 && shown.first != 12; });
    QVERIFY2(stage.size() == 2, qPrintable(Where("the stage never played frames 6 and 12")));

    // Every piece of the road shows at frame 12: the mascot's skin, the
    // picture's green and the text's dark ink.
    const QImage& last = stage[12];
    auto count = [&last](auto near) {
      int n = 0;
      for (int y = 0; y < last.height(); ++y) {
        for (int x = 0; x < last.width(); ++x) n += near(last.pixel(x, y)) ? 1 : 0;
      }
      return n;
    };
    auto close = [](QRgb p, int r, int g, int b) {
      return std::abs(qRed(p) - r) < 24 && std::abs(qGreen(p) - g) < 24 && std::abs(qBlue(p) - b) < 24;
    };
    const int skin = count([&](QRgb p) { return close(p, 150, 90, 40); });
    const int green = count([&](QRgb p) { return close(p, 40, 160, 60); });
    const int ink = count([](QRgb p) { return qRed(p) + qGreen(p) + qBlue(p) < 150; });
    QVERIFY2(skin > 5000 && green > 1500 && ink > 30,
             qPrintable(Where(QString("the stage at frame 12 lacks a piece: %1 skin, %2 picture, %3 text pixels")
                                  .arg(skin)
                                  .arg(green)
                                  .arg(ink))));
    // The mascot moves and turns between its keys.
    QVERIFY2(stage[6] != stage[12], qPrintable(Where("frames 6 and 12 look the same: no tween")));

    swfplay::SwfPlayer player;
    QVERIFY2(player.LoadMovieFile(swf_),
             qPrintable(Where("the engine refused the movie: " + QString::fromStdString(player.error()))));
    QVERIFY2(player.TotalFrames() > 12,
             qPrintable(Where(QString("the movie has %1 frames").arg(player.TotalFrames()))));
    for (const auto& [number, shown] : stage) {
      player.GotoFrame(number);
      const QImage engine = player.RenderImage(shown.width(), shown.height()).convertToFormat(QImage::Format_RGB32);
      QVERIFY2(engine.size() == shown.size(), qPrintable(Where("the engine's picture has another size")));
      // Edges are smoothed differently by the two renderers and pictures
      // pass through JPEG: a pixel counts as different when a channel is
      // more than kChannel away, and at most kShare of the pixels may differ.
      constexpr int kChannel = 48;
      constexpr double kShare = 0.01;
      int differ = 0;
      for (int y = 0; y < shown.height(); ++y) {
        for (int x = 0; x < shown.width(); ++x) {
          const QRgb a = shown.pixel(x, y), b = engine.pixel(x, y);
          if (std::abs(qRed(a) - qRed(b)) > kChannel || std::abs(qGreen(a) - qGreen(b)) > kChannel ||
              std::abs(qBlue(a) - qBlue(b)) > kChannel) {
            ++differ;
          }
        }
      }
      const double share = static_cast<double>(differ) / (shown.width() * shown.height());
      const JointSeams seams = MeasureJointSeams(shown, engine);
      if (const char* out = std::getenv("MORVA_TEST_OUTPUT");
          out != nullptr && (share > kShare || seams.share() > JointSeams::kShare)) {
        fs::create_directories(out);
        shown.save(QString("%1/main_road_stage%2.png").arg(QString::fromUtf8(out)).arg(number));
        engine.save(QString("%1/main_road_engine%2.png").arg(QString::fromUtf8(out)).arg(number));
      }
      qInfo("frame %d: %d of %d pixels differ", number, differ, shown.width() * shown.height());
      QVERIFY2(share <= kShare,
               qPrintable(Where(QString("at frame %1 the engine and the stage differ in %2 % of the pixels")
                                    .arg(number)
                                    .arg(100.0 * share, 0, 'f', 2))));
      qInfo("frame %d: %d of the mascot's %d inner pixels differ", number, seams.differ, seams.inner);
      QVERIFY2(seams.share() <= JointSeams::kShare,
               qPrintable(Where(QString("at frame %1 the engine shows seams inside the mascot: %2 of its %3 inner "
                                        "pixels differ from the stage")
                                    .arg(number)
                                    .arg(seams.differ)
                                    .arg(seams.inner))));
    }
  }

  // The point of a layer's main row at a frame in the timeline window, found
  // through the window's own hit test; (-1, -1) when it is not shown.
  static QPoint CellPoint(CMovieTimelineWnd& wnd, int layer_index, int frame) {
    for (int y = 0; y < wnd.height(); y += 2) {
      for (int x = 0; x < wnd.width(); ++x) {
        const QPoint p(x, y);
        if (wnd.FrameFromPoint(p) != frame) continue;
        int layer = -1;
        wnd.HitTest(p, &layer, false);
        if (layer == layer_index) return p + QPoint(2, 0);
        break;
      }
    }
    return QPoint(-1, -1);
  }

 private slots:
  void init() {
    SetUpProfile("main_road", "road.mrv");
    dir_ = fs::path(path_).parent_path();
    QVERIFY(StartApp({"/nologo"}));
    frame().resize(1280, 960);
    frame().show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame()));
  }

  void cleanup() {
    script_.Reset();
    TearDown();
  }

  void walksTheMainRoad() {
    QElapsedTimer clock;
    clock.start();
    const struct {
      const char* name;
      void (MainRoadTest::*run)();
    } steps[] = {
        {"a photo of a figure", &MainRoadTest::MakePhoto},
        {"the mascot image wizard", &MainRoadTest::MascotWizard},
        {"the pose builder", &MainRoadTest::PoseBuilder},
        {"the motion builder", &MainRoadTest::MotionBuilder},
        {"the mascot onto the stage", &MainRoadTest::MascotOntoStage},
        {"the motion onto the timeline", &MainRoadTest::MotionOntoTimeline},
        {"the text tool", &MainRoadTest::TextTool},
        {"a picture file", &MainRoadTest::PictureFile},
        {"a keyframe at frame 12", &MainRoadTest::KeyframeAt12},
        {"save, close and open", &MainRoadTest::SaveCloseOpen},
        {"publish to SWF and HTML", &MainRoadTest::Publish},
        {"the engine against the stage", &MainRoadTest::EngineFrames},
    };
    for (const auto& s : steps) {
      step_ = QString::fromUtf8(s.name);
      (this->*s.run)();
      if (QTest::currentTestFailed()) return;
    }
    qInfo("the road took %lld ms", static_cast<long long>(clock.elapsed()));
  }
};

MORVA_UI_TEST_MAIN(MainRoadTest)
#include "main_road_test.moc"
