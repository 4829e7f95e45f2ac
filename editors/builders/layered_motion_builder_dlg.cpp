#include "editors/builders/layered_motion_builder_dlg.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QSplitter>
#include <QVBoxLayout>

#include <algorithm>

#include "editors/builders/builder_support.h"
#include "editors/builders/motion_layer_timeline.h"
#include "model/editor_services.h"
#include "model/mascot_character.h"
#include "ui/cp932_input_guard.h"
#include "ui/playback_progress_dlg.h"
#include "ui/preview_canvas.h"

namespace morva {

namespace {

// The timeline's height follows the separator within these bounds.
constexpr int kTimelineMinHeight = 80;
constexpr int kTimelineMaxHeight = 300;

}  // namespace

CLayeredMotionBuilderDlg::CLayeredMotionBuilderDlg(MsgHandle owner, int mode, QWidget* parent)
    : QDialog(parent), owner_(owner), mode_(mode) {
  handle_ = MessageCore::Instance().Register(this);
  m_Pose.Reset();
  setWindowTitle(QStringLiteral("レイヤードモーションビルダー"));
  setSizeGripEnabled(true);
  setMinimumSize(617, 454);

  canvas_ = new CPreviewCanvas(nullptr, handle_);
  canvas_->setAccessibleName(QStringLiteral("レイヤードモーション"));
  scroll_ = MakeCanvasArea(nullptr, canvas_);
  timeline_ = new CMotionLayerTimeline(nullptr, handle_);
  timeline_->setMinimumHeight(kTimelineMinHeight);
  timeline_->setMaximumHeight(kTimelineMaxHeight);
  splitter_ = new QSplitter(Qt::Vertical, this);
  splitter_->addWidget(scroll_);
  splitter_->addWidget(timeline_);
  splitter_->setStretchFactor(0, 1);
  splitter_->setStretchFactor(1, 0);
  splitter_->setChildrenCollapsible(false);
  splitter_->setHandleWidth(4);

  name_edit_ = MakeBuilderNameEdit(this);
  ok_ = MakeBuilderButton(this, QStringLiteral("OK"));
  cancel_ = MakeBuilderButton(this, QStringLiteral("ｷｬﾝｾﾙ"));
  play_ = MakeBuilderButton(this, QStringLiteral("再生"));
  connect(ok_, &QPushButton::clicked, this, &CLayeredMotionBuilderDlg::OnOK);
  connect(cancel_, &QPushButton::clicked, this, &CLayeredMotionBuilderDlg::reject);
  connect(play_, &QPushButton::clicked, this, &CLayeredMotionBuilderDlg::OnPlay);
  auto* bottom = new QHBoxLayout;
  bottom->addWidget(new QLabel(QStringLiteral("名前"), this));
  bottom->addWidget(name_edit_);
  bottom->addStretch(1);
  bottom->addWidget(ok_);
  bottom->addWidget(cancel_);
  bottom->addWidget(play_);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(splitter_, 1);
  layout->addLayout(bottom);
  resize(760, 640);
  splitter_->setSizes({440, 140});
}

CLayeredMotionBuilderDlg::~CLayeredMotionBuilderDlg() { MessageCore::Instance().Unregister(handle_); }

void CLayeredMotionBuilderDlg::InitDialog() {
  PrepareMascotCanvas(*canvas_, m_pCharacter, handle_);
  timeline_->m_pMotion = &m_Motion;
  timeline_->m_pCharacter = m_pCharacter;
  timeline_->RecalcScrollBars(true);
  name_edit_->setText(FromCp932(m_Motion.GetName()));
  ShowFrame(0);
}

int CLayeredMotionBuilderDlg::DoModal() {
  InitDialog();
  return exec();
}

void CLayeredMotionBuilderDlg::reject() { done(2); }

void CLayeredMotionBuilderDlg::keyPressEvent(QKeyEvent* event) {
  if (!SwallowEnter(event)) QDialog::keyPressEvent(event);
}

void CLayeredMotionBuilderDlg::Render() {
  RenderMascotPose(*canvas_, m_pCharacter, m_Pose, drawn_);
  canvas_->repaint();
}

void CLayeredMotionBuilderDlg::ShowFrame(int frame) {
  m_Motion.GetPoseAt(m_Pose, frame);
  Render();
}

void CLayeredMotionBuilderDlg::OnPlay() {
  if (m_Motion.GetLength() < 2) return;
  PlayBuilderFrames(
      this, timeline_->GetCurrentFrame(), [this] { return m_Motion.GetLength(); },
      [this](int frame) {
        ShowFrame(frame);
        timeline_->SetCurrentFrame(frame, true);
        if (!timeline_->EnsureCurrentFrameVisible(true)) timeline_->repaint();
      },
      hook_);
}

void CLayeredMotionBuilderDlg::OnOK() {
  if (m_Motion.GetLength() == 0) {
    EditorServices().ShowMessage(kMsgLayeredEmpty);
    return;
  }
  // The name is kept as typed, blanks included; the owner is always asked.
  const std::string name = Cp932TextOf(*name_edit_).value_or(std::string());
  if (!AcceptBuilderName(name, kMsgMotionNameEmpty, false, owner_, mode_)) return;
  m_Motion.SetName(name);
  done(kBuilderConfirmed);
}

LRESULT CLayeredMotionBuilderDlg::OnMessage(uint32_t msg, WPARAM w, LPARAM l) {
  switch (msg) {
    case UWM_CANVAS_PAINT:
      if (auto* painter = reinterpret_cast<QPainter*>(w)) PaintFigureClip(*painter, *canvas_, drawn_, l != 0);
      return 1;
    case UWM_CANVAS_MOUSE:
    case UWM_CANVAS_SETCURSOR:
      return 0;
    case UWM_CURRENT_FRAME_CHANGED:
      ShowFrame(static_cast<int>(w));
      return 1;
    case UWM_CHECK_ACTION_NAME:
    case UWM_STORE_ACTION:
      return SendToOwner(owner_, msg, w, l);
    case UWM_GET_MOTION_LIBRARY:
      return SendToOwner(owner_, msg, 0, 0);
    default:
      return 0;
  }
}

}  // namespace morva
