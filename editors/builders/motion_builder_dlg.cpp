#include "editors/builders/motion_builder_dlg.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

#include "editors/builders/builder_support.h"
#include "editors/builders/motion_frame_strip.h"
#include "model/editor_services.h"
#include "model/mascot_character.h"
#include "ui/cp932_input_guard.h"
#include "ui/playback_progress_dlg.h"
#include "ui/preview_canvas.h"

namespace morva {

CMotionBuilderDlg::CMotionBuilderDlg(MsgHandle owner, int mode, QWidget* parent)
    : QDialog(parent), owner_(owner), mode_(mode) {
  handle_ = MessageCore::Instance().Register(this);
  m_Pose.Reset();
  setWindowTitle(QStringLiteral("モーションビルダー"));
  setSizeGripEnabled(true);
  setMinimumSize(617, 454);

  canvas_ = new CPreviewCanvas(nullptr, handle_);
  canvas_->setAccessibleName(QStringLiteral("モーション"));
  scroll_ = MakeCanvasArea(this, canvas_);
  strip_ = new CMotionFrameStrip(this, handle_);

  name_edit_ = MakeBuilderNameEdit(this);
  ok_ = MakeBuilderButton(this, QStringLiteral("OK"));
  cancel_ = MakeBuilderButton(this, QStringLiteral("ｷｬﾝｾﾙ"));
  play_ = MakeBuilderButton(this, QStringLiteral("再生"));
  connect(ok_, &QPushButton::clicked, this, &CMotionBuilderDlg::OnOK);
  connect(cancel_, &QPushButton::clicked, this, &CMotionBuilderDlg::reject);
  connect(play_, &QPushButton::clicked, this, &CMotionBuilderDlg::OnPlay);

  auto* bottom = new QHBoxLayout;
  bottom->addWidget(new QLabel(QStringLiteral("名前"), this));
  bottom->addWidget(name_edit_);
  bottom->addWidget(ok_);
  bottom->addWidget(cancel_);
  bottom->addWidget(play_);
  bottom->addStretch(1);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(scroll_, 1);
  layout->addWidget(strip_);
  layout->addLayout(bottom);
  resize(720, 620);
}

CMotionBuilderDlg::~CMotionBuilderDlg() { MessageCore::Instance().Unregister(handle_); }

void CMotionBuilderDlg::InitDialog() {
  PrepareMascotCanvas(*canvas_, m_pCharacter, handle_);
  strip_->m_pMotion = &m_Motion;
  strip_->m_pCharacter = m_pCharacter;
  strip_->UpdateScrollRange(true);
  name_edit_->setText(FromCp932(m_Motion.GetName()));
  ShowFrame(0);
}

int CMotionBuilderDlg::DoModal() {
  InitDialog();
  return exec();
}

void CMotionBuilderDlg::reject() { done(2); }

void CMotionBuilderDlg::keyPressEvent(QKeyEvent* event) {
  if (!SwallowEnter(event)) QDialog::keyPressEvent(event);
}

void CMotionBuilderDlg::Render() {
  RenderMascotPose(*canvas_, m_pCharacter, m_Pose, drawn_);
  canvas_->repaint();
}

void CMotionBuilderDlg::ShowFrame(int frame) {
  m_Motion.GetPoseAt(m_Pose, frame);
  Render();
}

void CMotionBuilderDlg::OnPlay() {
  const int length = m_Motion.GetLength();
  if (length < 2) return;
  PlayBuilderFrames(
      this, std::clamp(strip_->GetCurrentFrame(), 0, length - 1), [this] { return m_Motion.GetLength(); },
      [this](int frame) {
        ShowFrame(frame);
        strip_->SetCurrentFrame(frame, false);
        if (!strip_->ScrollToCurrentFrame(true)) strip_->repaint();
      },
      hook_);
}

void CMotionBuilderDlg::OnOK() {
  // The name is kept as typed, blanks included.
  const std::string name = Cp932TextOf(*name_edit_).value_or(std::string());
  if (!AcceptBuilderName(name, kMsgMotionNameEmpty, skip_name_check_, owner_, mode_)) return;
  m_Motion.SetName(name);
  done(kBuilderConfirmed);
}

LRESULT CMotionBuilderDlg::OnMessage(uint32_t msg, WPARAM w, LPARAM l) {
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
    case UWM_GET_MOTION_LIBRARY:
      return SendToOwner(owner_, msg, w, l);
    default:
      return 0;
  }
}

}  // namespace morva
