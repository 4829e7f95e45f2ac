#include "editors/builders/pose_builder_dlg.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QThread>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "editors/builders/builder_support.h"
#include "model/editor_services.h"
#include "model/mascot_character.h"
#include "model/mascot_motion.h"
#include "platform/cp932.h"
#include "platform/number_text.h"
#include "ui/controls/cp932_input_guard.h"
#include "ui/controls/help_context.h"
#include "ui/controls/preview_canvas.h"

namespace morva {

namespace {

constexpr double kDegToRad = 0.017453292519943295;
constexpr double kRadToDeg = 57.29577951308232;
// Length of the turn handle's arm, pixels.
constexpr int kArm = 50;

struct PartRow {
  const char* caption;
  int depth;  // how far down its chain the part hangs; indents its row
};

constexpr std::array<PartRow, CPoseBuilderDlg::kPartCount> kParts = {{
    {"からだ・・・・・・・・・・・・・・・・・", 0},
    {"頭・・・・・・・・・・・・・・・・・", 1},
    {"耳・・・・・・・・・・・・・・・・・", 2},
    {"鼻・・・・・・・・・・・・・・・・・", 2},
    {"前足（前面）・・・・・・・・・・・・・・・・・", 1},
    {"前足首（前面）・・・・・・・・・・・・・・・・・", 2},
    {"前足（背面）・・・・・・・・・・・・・・・・・", 1},
    {"前足首（背面）・・・・・・・・・・・・・・・・・", 2},
    {"後足（前面）・・・・・・・・・・・・・・・・・", 1},
    {"後足首（前面）・・・・・・・・・・・・・・・・・", 2},
    {"後足（背面）・・・・・・・・・・・・・・・・・", 1},
    {"後足首（背面）・・・・・・・・・・・・・・・・・", 2},
    {"尻尾（元）・・・・・・・・・・・・・・・・・", 1},
    {"尻尾（中）・・・・・・・・・・・・・・・・・", 2},
    {"尻尾（先）・・・・・・・・・・・・・・・・・", 3},
}};

// Pressing tests the parts in this order: the tail from its tip, the legs
// with their ankles first, the head's parts, the body last, so a back leg
// under the body is still found.
constexpr std::array<int, CPoseBuilderDlg::kPartCount> kHitOrder = {14, 13, 12, 9, 8, 11, 10, 5, 4, 7, 6, 2, 3, 1, 0};

// "%f" and "%d" reading: the leading number, or the fallback when none,
// with "." as the decimal point whatever the user's locale is. "nan" and
// "inf" read too, but no angle or scale can be one: they count as no number.
double ReadDouble(const QString& text, double fallback) {
  const std::optional<double> v = ReadLeadingDouble(text.toStdString());
  return !v || !std::isfinite(*v) ? fallback : *v;
}

int ReadInt(const QString& text) {
  const std::string s = text.toStdString();
  char* end = nullptr;
  const long v = std::strtol(s.c_str(), &end, 10);
  if (end == s.c_str()) return 0;
  return static_cast<int>(std::clamp<long>(v, INT32_MIN / 2, INT32_MAX / 2));
}

// Direction of a vector with y downward, reversed for a mirrored figure.
double Direction(QPoint d, bool mirrored) {
  double a;
  if (d.x() > 0) {
    a = std::atan(static_cast<double>(d.y()) / d.x());
  } else if (d.x() < 0) {
    a = std::atan(static_cast<double>(d.y()) / d.x()) + M_PI;
  } else {
    a = d.y() > 0 ? M_PI / 2 : -M_PI / 2;
  }
  return mirrored ? -a : a;
}

bool InSquare(POINT c, POINT p) { return p.x >= c.x - 6 && p.x < c.x + 6 && p.y >= c.y - 6 && p.y < c.y + 6; }

}  // namespace

const std::array<int, CPoseBuilderDlg::kPartCount> CPoseBuilderDlg::kPartSlot = {0, 1, 2,  3,  4,  6,  5, 7,
                                                                                8, 10, 9, 11, 12, 13, 14};

bool EditPoseFromBuilder(QWidget* from, MsgHandle owner, CMascotCharacter* mascot, CMascotPose& pose) {
  QWidget* builder_window = from->window();
  const bool inside = builder_window != from;
  CPoseBuilderDlg dlg(owner, kBuilderEdit, inside ? builder_window->parentWidget() : nullptr);
  dlg.m_pCharacter = mascot;
  dlg.SkipLibraryNameCheck();
  dlg.m_Pose.CopyFrom(pose);
  if (inside) dlg.SetWindowToHide(builder_window);
  // Shown again after hiding, a window can come back shifted by its title
  // bar's height (the window manager puts the frame where the window was),
  // so it is put back where its frame stood.
  const QPoint frame_at = builder_window->pos();
  const bool kept = dlg.DoModal() == kBuilderConfirmed;
  if (kept) pose.CopyFrom(dlg.m_Pose);
  if (inside) {
    builder_window->show();
    builder_window->move(frame_at);
  }
  return kept;
}

std::string TrimmedBuilderName(const QLineEdit& edit) { return TrimCp932(Cp932TextOf(edit).value_or(std::string())); }

CPoseBuilderDlg::CPoseBuilderDlg(MsgHandle owner, int mode, QWidget* parent)
    : QDialog(parent), owner_(owner), mode_(mode) {
  SetHelpContext(this, mode == 2 ? kPoseAdjustmentHelpContext : kPoseBuilderHelpContext);
  handle_ = MessageCore::Instance().Register(this);
  m_Pose.Reset();
  m_Pose.SetName(kUntitledName);
  setWindowTitle(QStringLiteral("ポーズビルダー"));
  setSizeGripEnabled(true);
  setMinimumSize(600, 470);

  canvas_ = new CPreviewCanvas(nullptr, handle_);
  canvas_->setAccessibleName(QStringLiteral("ポーズ"));
  scroll_ = MakeCanvasArea(this, canvas_);

  auto* parts = new QGridLayout;
  parts->setVerticalSpacing(2);
  auto* group = new QButtonGroup(this);
  for (int part = 0; part < kPartCount; ++part) {
    auto* radio = new QRadioButton(QString::fromUtf8(kParts[part].caption), this);
    radio->setAccessibleName(radio->text());
    radio->setFocusPolicy(Qt::StrongFocus);
    group->addButton(radio, part);
    auto* edit = new QLineEdit(this);
    edit->setAlignment(Qt::AlignCenter);
    edit->setFixedWidth(60);
    edit->setAccessibleName(radio->text());
    edit->installEventFilter(this);
    auto* row = new QHBoxLayout;
    row->addSpacing(15 * kParts[part].depth);
    row->addWidget(radio, 1);
    parts->addLayout(row, part, 0);
    parts->addWidget(edit, part, 1);
    part_buttons_[part] = radio;
    angle_edits_[part] = edit;
    connect(edit, &QLineEdit::textEdited, this, [this, part] { OnAngleEdited(part); });
  }
  connect(group, &QButtonGroup::idClicked, this, [this](int part) {
    selected_ = part;
    canvas_->update();
  });
  group->setExclusive(true);

  auto make_edit = [this](const QString& caption, int row, QGridLayout* grid) {
    auto* label = new QLabel(caption, this);
    auto* edit = new QLineEdit(this);
    edit->setAlignment(Qt::AlignCenter);
    edit->setFixedWidth(60);
    edit->setAccessibleName(caption);
    edit->installEventFilter(this);
    grid->addWidget(label, row, 0);
    grid->addWidget(edit, row, 1);
    return edit;
  };
  auto* values = new QGridLayout;
  x_edit_ = make_edit(QStringLiteral("位置　X　・・・・・・・・・・・・・"), 0, values);
  y_edit_ = make_edit(QStringLiteral("位置　Y　・・・・・・・・・・・・・"), 1, values);
  scale_edit_ = make_edit(QStringLiteral("拡大縮小率　％・・・・・・・・"), 2, values);
  mirror_ = new QCheckBox(QStringLiteral("反転"), this);
  mirror_->setAccessibleName(mirror_->text());
  values->addWidget(mirror_, 3, 0, 1, 2, Qt::AlignHCenter);
  connect(x_edit_, &QLineEdit::textEdited, this, [this] { OnPositionEdited(); });
  connect(y_edit_, &QLineEdit::textEdited, this, [this] { OnPositionEdited(); });
  connect(scale_edit_, &QLineEdit::textEdited, this, [this] { OnScaleEdited(); });
  connect(mirror_, &QCheckBox::toggled, this, [this](bool on) {
    m_Pose.flip = on ? 1 : 0;
    Render();
  });

  auto* right = new QVBoxLayout;
  right->addLayout(parts);
  right->addSpacing(12);
  right->addLayout(values);
  right->addStretch(1);

  auto* top = new QHBoxLayout;
  top->addWidget(scroll_, 1);
  top->addLayout(right);

  name_edit_ = MakeBuilderNameEdit(this);
  ok_ = MakeBuilderButton(this, QStringLiteral("OK"));
  cancel_ = MakeBuilderButton(this, QStringLiteral("ｷｬﾝｾﾙ"));
  test_ = MakeBuilderButton(this, QStringLiteral("テスト"));
  connect(ok_, &QPushButton::clicked, this, &CPoseBuilderDlg::OnOK);
  connect(cancel_, &QPushButton::clicked, this, &CPoseBuilderDlg::reject);
  connect(test_, &QPushButton::clicked, this, &CPoseBuilderDlg::OnTest);
  auto* bottom = new QHBoxLayout;
  bottom->addWidget(new QLabel(QStringLiteral("名前"), this));
  bottom->addWidget(name_edit_);
  bottom->addWidget(ok_);
  bottom->addWidget(cancel_);
  bottom->addWidget(test_);
  bottom->addStretch(1);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top, 1);
  layout->addLayout(bottom);
  resize(800, 640);
}

CPoseBuilderDlg::~CPoseBuilderDlg() { MessageCore::Instance().Unregister(handle_); }

void CPoseBuilderDlg::InitDialog() {
  r_ = PrepareMascotCanvas(*canvas_, m_pCharacter, handle_);
  FillEdits();
  name_edit_->setText(FromCp932(m_Pose.GetName()));
  SelectPart(selected_);
  if (mode_ == kPoseBuilderAdjustment) {
    setWindowTitle(QStringLiteral("初期ポーズアジャストメント"));
    for (QWidget* w : std::initializer_list<QWidget*>{name_edit_, mirror_, scale_edit_, x_edit_, y_edit_}) {
      w->setEnabled(false);
    }
  }
  Render();
  // The figure starts in the middle of the view.
  scroll_->ensureVisible(r_, r_, scroll_->viewport()->width() / 2, scroll_->viewport()->height() / 2);
  initialised_ = true;
}

int CPoseBuilderDlg::DoModal() {
  InitDialog();
  return exec();
}

void CPoseBuilderDlg::reject() { done(2); }

void CPoseBuilderDlg::keyPressEvent(QKeyEvent* event) {
  if (!SwallowEnter(event)) QDialog::keyPressEvent(event);
}

void CPoseBuilderDlg::HideOpener() {
  if (window_to_hide_ != nullptr) {
    window_to_hide_->hide();
    window_to_hide_ = nullptr;
  }
}

void CPoseBuilderDlg::focusInEvent(QFocusEvent* event) {
  QDialog::focusInEvent(event);
  HideOpener();
}

void CPoseBuilderDlg::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  HideOpener();
}

void CPoseBuilderDlg::FillEdits() {
  for (int part = 0; part < kPartCount; ++part) RewriteAngle(part);
  RewritePosition();
  RewriteScale();
  const QSignalBlocker block(mirror_);
  mirror_->setChecked(m_Pose.flip != 0);
}

void CPoseBuilderDlg::RewriteAngle(int part) {
  angle_edits_[part]->setText(QString::asprintf("%.2f", static_cast<double>(m_Pose.angle[kPartSlot[part]])));
}

void CPoseBuilderDlg::RewritePosition() {
  x_edit_->setText(QString::number(m_Pose.x));
  y_edit_->setText(QString::number(-m_Pose.y));
}

void CPoseBuilderDlg::RewriteScale() { scale_edit_->setText(QString::asprintf("%.1f", m_Pose.scale * 0.1)); }

void CPoseBuilderDlg::SelectPart(int part) {
  selected_ = part;
  for (int i = 0; i < kPartCount; ++i) {
    QRadioButton* radio = part_buttons_[i];
    if (radio->group() != nullptr) radio->group()->setExclusive(false);
    radio->setChecked(i == part);
    if (radio->group() != nullptr) radio->group()->setExclusive(true);
  }
  canvas_->update();
}

void CPoseBuilderDlg::Render() {
  RenderMascotPose(*canvas_, m_pCharacter, m_Pose, drawn_);
  canvas_->repaint();
}

POINT CPoseBuilderDlg::PivotOf(int part) const {
  const POINT origin = canvas_->GetOrigin();
  if (part < 0 || part >= kPartCount) return POINT{0, 0};
  const int slot = kPartSlot[part];
  POINT p{r_ + m_Pose.x, r_ + m_Pose.y};
  if (slot != CMascotCharacter::kBody && m_pCharacter != nullptr) {
    const CImageCharacter* parent = m_pCharacter->GetPart(CMascotCharacter::GetParentSlot(slot));
    if (parent != nullptr) p = parent->GetTransformedPoint(CMascotCharacter::GetParentJoint(slot));
  }
  return POINT{p.x - origin.x, p.y - origin.y};
}

POINT CPoseBuilderDlg::HandlePoint(int part) const {
  const POINT j = PivotOf(part);
  double a = m_Pose.angle[kPartSlot[part]] * kDegToRad;
  if (m_Pose.flip != 0) a = -a;
  return POINT{j.x + static_cast<int>(std::trunc(kArm * std::sin(a))),
               j.y - static_cast<int>(std::trunc(kArm * std::cos(a)))};
}

int CPoseBuilderDlg::HandleAt(POINT p) const {
  if (selected_ < 0 || m_pCharacter == nullptr) return 0;
  const CImageCharacter* part = m_pCharacter->GetPart(kPartSlot[selected_]);
  if (part == nullptr || part->GetRegion().IsEmpty()) return 0;
  if (InSquare(HandlePoint(selected_), p)) return kHandleTurn;
  if (selected_ == 0 && mode_ != kPoseBuilderAdjustment && InSquare(PivotOf(0), p)) return kHandleMove;
  return 0;
}

int CPoseBuilderDlg::PartAt(POINT p) const {
  if (m_pCharacter == nullptr) return -1;
  const POINT origin = canvas_->GetOrigin();
  for (int part : kHitOrder) {
    const CImageCharacter* image = m_pCharacter->GetPart(kPartSlot[part]);
    if (image != nullptr && image->GetRegion().Contains(p.x + origin.x, p.y + origin.y)) return part;
  }
  return -1;
}

void CPoseBuilderDlg::OnCanvasMouse(int kind, QPoint screen) {
  const QPoint qp = canvas_->mapFromGlobal(screen);
  const POINT p{qp.x(), qp.y()};
  if (kind == 1) {
    const int handle = HandleAt(p);
    if (handle == kHandleTurn) {
      drag_ = kHandleTurn;
      press_ = qp;
      press_angle_ = m_Pose.angle[kPartSlot[selected_]];
    } else if (handle == kHandleMove) {
      drag_ = kHandleMove;
      press_ = qp;
      press_x_ = m_Pose.x;
      press_y_ = m_Pose.y;
    } else {
      const int part = PartAt(p);
      if (part != selected_) {
        SelectPart(part);
        if (part < 0) canvas_->setFocus();
      }
      canvas_->repaint();
      drag_ = 0;
    }
    return;
  }
  if (kind == 2) {
    drag_ = 0;
    return;
  }
  if (drag_ == kHandleTurn) {
    if (selected_ < 0) {
      drag_ = 0;
      return;
    }
    const POINT j = PivotOf(selected_);
    const QPoint jq(j.x, j.y);
    const bool mirrored = m_Pose.flip != 0;
    const double a0 = Direction(press_ - jq, mirrored);
    const double a1 = Direction(qp - jq, mirrored);
    const int slot = kPartSlot[selected_];
    const double current = m_Pose.angle[slot];
    double v = std::fmod((a1 - a0) * kRadToDeg, 360.0);
    // The angle follows the pointer continuously: a turn that would jump
    // past half a circle from the last angle goes the other way round.
    if (v > 180 && std::abs(std::trunc(current) - std::trunc(press_angle_ + v)) > 180) v -= 360;
    if (v < -180 && std::abs(std::trunc(current) - std::trunc(press_angle_ + v)) > 180) v += 360;
    m_Pose.angle[slot] = static_cast<float>(std::fmod(press_angle_ + v, 360.0));
    RewriteAngle(selected_);
    Render();
  } else if (drag_ == kHandleMove) {
    if (selected_ != 0) {
      drag_ = 0;
      return;
    }
    const int extent = 2 * r_;
    const int x = std::clamp(qp.x() - press_.x() + press_x_ + r_, 0, extent);
    const int y = std::clamp(qp.y() - press_.y() + press_y_ + r_, 0, extent);
    m_Pose.x = x - r_;
    m_Pose.y = y - r_;
    RewritePosition();
    Render();
  }
}

void CPoseBuilderDlg::OnCanvasPaint(QPainter& painter, bool before_copy) {
  PaintFigureClip(painter, *canvas_, drawn_, before_copy);
  if (before_copy || selected_ < 0 || m_pCharacter == nullptr) return;
  const CImageCharacter* part = m_pCharacter->GetPart(kPartSlot[selected_]);
  if (part == nullptr || part->GetRegion().IsEmpty()) return;
  const POINT j = PivotOf(selected_);
  const POINT h = HandlePoint(selected_);
  QPen pen(QColor(255, 0, 0), 1, Qt::DotLine);
  painter.setPen(pen);
  painter.setBrush(Qt::NoBrush);
  // The upright line marks angle 0; the other runs to the turn handle.
  painter.drawLine(j.x, j.y - kArm, j.x, j.y);
  painter.drawLine(j.x, j.y, h.x, h.y);
  auto dot = [&painter](POINT c, QColor fill) {
    painter.setBrush(fill);
    painter.drawEllipse(QRect(c.x - 6, c.y - 6, 12, 12));
  };
  dot(j, QColor(255, 0, 0));
  dot(POINT{j.x, j.y - kArm}, QColor(0, 0, 255));
  dot(h, QColor(0, 255, 0));
}

LRESULT CPoseBuilderDlg::OnCanvasSetCursor() {
  const QPoint qp = canvas_->mapFromGlobal(QCursor::pos());
  const int handle = HandleAt(POINT{qp.x(), qp.y()});
  if (handle == kHandleTurn) {
    canvas_->setCursor(Qt::CrossCursor);
    return 1;
  }
  if (handle == kHandleMove) {
    canvas_->setCursor(Qt::SizeAllCursor);
    return 1;
  }
  return 0;
}

bool CPoseBuilderDlg::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) {
    const bool in = event->type() == QEvent::FocusIn;
    for (int part = 0; part < kPartCount; ++part) {
      if (watched != angle_edits_[part]) continue;
      if (in) {
        SelectPart(part);
      } else if (selected_ >= 0) {
        RewriteAngle(selected_);
      }
    }
    if (watched == x_edit_ || watched == y_edit_) {
      if (in) {
        SelectPart(0);
      } else {
        RewritePosition();
      }
    }
    if (watched == scale_edit_) {
      if (in) {
        SelectPart(-1);
      } else {
        RewriteScale();
      }
    }
  }
  return QDialog::eventFilter(watched, event);
}

void CPoseBuilderDlg::OnAngleEdited(int part) {
  const double value = ReadDouble(angle_edits_[part]->text(), 0.0);
  float& angle = m_Pose.angle[kPartSlot[part]];
  if (value == angle) return;
  // Two decimals, cut toward zero, within one turn. A number so large that
  // its hundredths pass the double range has no turn left: it counts as 0.
  const double turned = std::fmod(std::trunc(value * 100) * 0.01, 360.0);
  angle = std::isfinite(turned) ? static_cast<float>(turned) : 0.0f;
  Render();
}

void CPoseBuilderDlg::OnPositionEdited() {
  const int extent = 2 * r_;
  const int x = std::clamp(r_ + ReadInt(x_edit_->text()), 0, extent);
  const int y = std::clamp(r_ - ReadInt(y_edit_->text()), 0, extent);
  if (x - r_ == m_Pose.x && y - r_ == m_Pose.y) return;
  m_Pose.x = x - r_;
  m_Pose.y = y - r_;
  Render();
}

void CPoseBuilderDlg::OnScaleEdited() {
  const double value = ReadDouble(scale_edit_->text(), 100.0);
  if (value == m_Pose.scale * 0.1) return;
  // Tenths of a percent, cut toward zero, never above 100 %.
  m_Pose.scale = static_cast<int32_t>(std::clamp(std::trunc(value * 10), 0.0, 1000.0));
  Render();
}

void CPoseBuilderDlg::OnTest() {
  const int period = FramePeriodMs(BuilderFrameRate());
  CMascotPose saved(m_Pose);
  CMascotPose neutral;
  neutral.flip = m_Pose.flip;
  CMascotMotion motion(saved, neutral, 4);
  motion.InsertKey(saved, 8);
  for (int i = 0; i < motion.GetLength(); ++i) {
    const int64_t t0 = SteadyMs();
    motion.GetPoseAt(m_Pose, i);
    Render();
    const int64_t wait = t0 + period - SteadyMs();
    if (wait > 0 && wait < period) QThread::msleep(static_cast<unsigned long>(wait));
  }
  m_Pose.CopyFrom(saved);
  Render();
}

void CPoseBuilderDlg::OnOK() {
  const std::string name = TrimmedBuilderName(*name_edit_);
  if (!AcceptBuilderName(name, kMsgPoseNameEmpty, skip_name_check_, owner_, mode_)) return;
  m_Pose.SetName(name);
  done(kBuilderConfirmed);
}

LRESULT CPoseBuilderDlg::OnMessage(uint32_t msg, WPARAM w, LPARAM l) {
  switch (msg) {
    case UWM_CANVAS_MOUSE:
      OnCanvasMouse(static_cast<int>(w), QPoint(PointParamX(l), PointParamY(l)));
      return 1;
    case UWM_CANVAS_PAINT:
      if (auto* painter = reinterpret_cast<QPainter*>(w)) OnCanvasPaint(*painter, l != 0);
      return 1;
    case UWM_CANVAS_SETCURSOR:
      return OnCanvasSetCursor();
    case UWM_GET_MOTION_LIBRARY:
      return SendToOwner(owner_, msg, w, l);
    default:
      return 0;
  }
}

}  // namespace morva
