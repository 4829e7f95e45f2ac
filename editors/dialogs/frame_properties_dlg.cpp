#include "editors/dialogs/frame_properties_dlg.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "editors/dialogs/color_transform_dlg.h"
#include "editors/dialogs/dialog_fields.h"
#include "editors/dialogs/text_color_transform_dlg.h"
#include "model/character.h"
#include "model/character_library.h"
#include "model/frame_xform.h"
#include "model/layer.h"
#include "model/text_character.h"
#include "platform/cp932.h"
#include "ui/controls/help_context.h"
#include "ui/controls/window_caption.h"

namespace morva {

namespace {

// Percent shown per opacity step: 100 / 256.
constexpr double kOpacityPercent = 0.390625;
constexpr double kPercentToOpacity = 2.56;
constexpr int kKindMascot = 2;
constexpr int kKindText = 3;

const char* MulMark(float m) {
  if (m < -1.0f) return "n+";
  if (m == -1.0f) return "n";
  if (m < 0.0f) return "n-";
  if (m < 1.0f) return "-";
  if (m == 1.0f) return "0";
  return "+";
}

char LevelMark(int level) { return level < 0 ? '-' : level == 0 ? '0' : '+'; }

QLineEdit* NumberEdit() {
  auto* e = new QLineEdit;
  e->setAlignment(Qt::AlignHCenter);
  e->setMaximumWidth(80);
  return e;
}

// A rotation or skew in degrees, 0 when unreadable; a number beyond the
// float range (which would be an endless turn) counts as unreadable too.
float ReadTurn(const QLineEdit* e) {
  const float v = static_cast<float>(ParseLeadingFloat(e->text()).value_or(0.0));
  return std::isfinite(v) ? v : 0.0f;
}

}  // namespace

QString ColorEffectSummary(const float mul[3], const int add[3]) {
  const QString br = QString::asprintf("BR(%c,%c,%c)", LevelMark(ColorAddToLevel(mul[0], add[0])),
                                       LevelMark(ColorAddToLevel(mul[1], add[1])),
                                       LevelMark(ColorAddToLevel(mul[2], add[2])));
  return QString::asprintf("CX(%s,%s,%s) ", MulMark(mul[0]), MulMark(mul[1]), MulMark(mul[2])) + br;
}

CFramePropertiesDlg::CFramePropertiesDlg(QWidget* parent) : QDialog(parent) {
  SetHelpContext(this, 76);
  setWindowTitle(QStringLiteral("フレームプロパティー"));
  auto* root = new QVBoxLayout(this);
  root->addLayout(MakeLayerHeader(*this));

  auto* shape = new QGroupBox(QStringLiteral("変形"));
  auto* g = new QGridLayout(shape);
  pos_x = NumberEdit();
  pos_y = NumberEdit();
  scale_x = NumberEdit();
  scale_y = NumberEdit();
  rotation = NumberEdit();
  skew = NumberEdit();
  pos_x->setAccessibleName(QStringLiteral("X"));
  pos_y->setAccessibleName(QStringLiteral("Y"));
  scale_x->setAccessibleName(QStringLiteral("拡大縮小率 X"));
  scale_y->setAccessibleName(QStringLiteral("拡大縮小率 Y"));
  rotation->setAccessibleName(QStringLiteral("回転角度"));
  skew->setAccessibleName(QStringLiteral("傾き"));
  flip = new QCheckBox(QStringLiteral("反転"));
  g->addWidget(new QLabel(QStringLiteral("座標位置")), 0, 0);
  g->addWidget(new QLabel(QStringLiteral("X")), 0, 1);
  g->addWidget(pos_x, 0, 2);
  g->addWidget(new QLabel(QStringLiteral("Y")), 0, 3);
  g->addWidget(pos_y, 0, 4);
  g->addWidget(new QLabel(QStringLiteral("拡大縮小率")), 1, 0);
  g->addWidget(new QLabel(QStringLiteral("X")), 1, 1);
  g->addWidget(scale_x, 1, 2);
  g->addWidget(new QLabel(QStringLiteral("Y")), 1, 3);
  g->addWidget(scale_y, 1, 4);
  g->addWidget(new QLabel(QStringLiteral("％")), 1, 5);
  g->addWidget(new QLabel(QStringLiteral("回転角度")), 2, 0);
  g->addWidget(rotation, 2, 2);
  g->addWidget(new QLabel(QStringLiteral("度")), 2, 3);
  g->addWidget(new QLabel(QStringLiteral("傾き")), 3, 0);
  g->addWidget(skew, 3, 2);
  g->addWidget(new QLabel(QStringLiteral("度")), 3, 3);
  g->addWidget(flip, 3, 4, 1, 2);
  root->addWidget(shape);

  auto* colour = new QGroupBox(QStringLiteral("色"));
  auto* c = new QGridLayout(colour);
  opacity = new QSlider(Qt::Horizontal);
  opacity->setAccessibleName(QStringLiteral("不透明度"));
  opacity->setRange(0, CFrameXForm::kOpaque);
  opacity->setTickInterval(64);
  opacity->setSingleStep(16);
  opacity->setTickPosition(QSlider::TicksBelow);
  opacity_value = new QLabel;
  opacity_value->setAlignment(Qt::AlignHCenter);
  opacity_value->setMinimumWidth(40);
  c->addWidget(new QLabel(QStringLiteral("不透明度")), 0, 0);
  c->addWidget(new QLabel(QStringLiteral("透明")), 0, 1);
  c->addWidget(opacity, 0, 2);
  c->addWidget(new QLabel(QStringLiteral("不透明")), 0, 3);
  c->addWidget(opacity_value, 0, 4);
  c->addWidget(new QLabel(QStringLiteral("％")), 0, 5);
  color_button = new QPushButton(QStringLiteral("設定"));
  color_button->setAccessibleName(QStringLiteral("カラー 設定"));
  color_summary = new QLabel;
  c->addWidget(new QLabel(QStringLiteral("カラー")), 1, 0);
  c->addWidget(color_button, 1, 1, 1, 2, Qt::AlignLeft);
  c->addWidget(color_summary, 1, 2, 1, 4, Qt::AlignRight);
  root->addWidget(colour);

  auto* other = new QGroupBox(QStringLiteral("その他"));
  auto* o = new QHBoxLayout(other);
  o->addWidget(new QLabel(QStringLiteral("表示・非表示")));
  shown = new QRadioButton(QStringLiteral("表示"));
  hidden = new QRadioButton(QStringLiteral("非表示"));
  auto* group = new QButtonGroup(this);
  group->addButton(shown, 0);
  group->addButton(hidden, 1);
  o->addWidget(shown);
  o->addWidget(hidden);
  o->addStretch();
  root->addWidget(other);

  root->addLayout(MakeOkCancelRow(ok, cancel));

  for (QLineEdit* e : {pos_x, pos_y, scale_x, scale_y, rotation, skew}) e->installEventFilter(this);
  connect(ok, &QPushButton::clicked, this, &CFramePropertiesDlg::OnOK);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(color_button, &QPushButton::clicked, this, &CFramePropertiesDlg::OnColor);
  connect(flip, &QCheckBox::clicked, this, [this] { changed_ = true; });
  connect(shown, &QRadioButton::clicked, this, [this] { changed_ = true; });
  connect(hidden, &QRadioButton::clicked, this, [this] { changed_ = true; });
  connect(opacity, &QSlider::valueChanged, this, [this](int p) {
    if (p == alpha_) return;
    changed_ = true;
    alpha_ = p;
    opacity_value->setText(QString::asprintf("%0.1f", p * kOpacityPercent));
  });

  ask = [this](const QString& text) {
    return QMessageBox::question(this, MessageBoxTitle(), text, QMessageBox::Ok | QMessageBox::Cancel) ==
           QMessageBox::Ok;
  };
  run_color_dialog = [](CColorTransformDlg& d) { return d.DoModal(); };
  run_text_color_dialog = [](CTextColorTransformDlg& d) { return d.DoModal(); };
}

void CFramePropertiesDlg::OnInitDialog() {
  initialised_ = true;
  if (m_pLayer == nullptr) return;
  FillLayerHeader(*this, *m_pLayer, m_nFrame, m_bKeyFrame);
  const bool mascot = m_pLayer->GetKind() == kKindMascot;
  scale_y->setEnabled(!mascot);
  skew->setEnabled(!mascot);
  flip->setEnabled(mascot);

  CFrameXForm xf;
  m_pLayer->GetXFormAtFrame(m_nFrame, xf);
  pos_x->setText(QString::asprintf("%d", xf.x));
  pos_y->setText(QString::asprintf("%d", xf.y));
  rotation->setText(QString::asprintf("%0.2f", xf.rotation));
  scale_x->setText(QString::asprintf("%0.1f", xf.scaleX * 0.1));
  scale_y->setText(QString::asprintf("%0.1f", xf.scaleY * 0.1));
  skew->setText(QString::asprintf("%0.2f", xf.skew));
  for (QLineEdit* e : {pos_x, pos_y, scale_x, scale_y, rotation, skew}) e->setModified(false);
  flip->setChecked(xf.flip != 0);
  (xf.hidden != 0 ? hidden : shown)->setChecked(true);
  add_[0] = xf.addRed;
  add_[1] = xf.addGreen;
  add_[2] = xf.addBlue;
  mul_[0] = xf.mulRed;
  mul_[1] = xf.mulGreen;
  mul_[2] = xf.mulBlue;
  alpha_ = std::clamp(xf.alpha, 0, CFrameXForm::kOpaque);
  opacity->blockSignals(true);
  opacity->setValue(alpha_);
  opacity->blockSignals(false);
  opacity_value->setText(QString::asprintf("%0.1f", xf.alpha * kOpacityPercent));
  ShowColorSummary();
  changed_ = false;
}

int CFramePropertiesDlg::DoModal() {
  if (!initialised_) OnInitDialog();
  return exec();
}

void CFramePropertiesDlg::ShowColorSummary() { color_summary->setText(ColorEffectSummary(mul_, add_)); }

bool CFramePropertiesDlg::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::FocusOut) {
    if (auto* e = qobject_cast<QLineEdit*>(watched)) LeaveEdit(e);
  }
  return QDialog::eventFilter(watched, event);
}

void CFramePropertiesDlg::LeaveEdit(QLineEdit* e) {
  if (!e->isModified()) return;
  changed_ = true;
  if (e == pos_x || e == pos_y) {
    const long v = std::clamp<long>(ParseLeadingInt(e->text()).value_or(0), -kMaxPosition, kMaxPosition);
    e->setText(QString::asprintf("%ld", v));
  } else if (e == rotation || e == skew) {
    const float v = ReadTurn(e);
    e->setText(QString::asprintf("%0.2f", std::fmod(v, 360.0f)));
  } else {
    const double v = std::clamp(ParseLeadingFloat(e->text()).value_or(100.0), -kMaxScale, kMaxScale);
    e->setText(QString::asprintf("%0.1f", v));
    // A mascot has one scale for both axes.
    if (e == scale_x && m_pLayer != nullptr && m_pLayer->GetKind() == kKindMascot) scale_y->setText(e->text());
  }
  e->setModified(false);
}

void CFramePropertiesDlg::keyPressEvent(QKeyEvent* event) {
  // The dialog has no default OK: Enter in an edit only leaves it as it is.
  if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
      qobject_cast<QLineEdit*>(focusWidget()) != nullptr) {
    event->accept();
    return;
  }
  QDialog::keyPressEvent(event);
}

void CFramePropertiesDlg::OnColor() {
  if (m_pLayer == nullptr) return;
  bool accepted = false;
  if (m_pLayer->GetKind() == kKindText) {
    CTextColorTransformDlg dlg(this);
    if (auto* text = dynamic_cast<CTextCharacter*>(m_pLayer->GetCharacter())) dlg.m_crBase = text->GetColor();
    for (int i = 0; i < 3; ++i) dlg.m_nAdd[i] = add_[i];
    dlg.OnInitDialog();
    if (run_text_color_dialog(dlg) == QDialog::Accepted) {
      accepted = true;
      if (dlg.m_nAdd[0] != add_[0] || dlg.m_nAdd[1] != add_[1] || dlg.m_nAdd[2] != add_[2]) {
        for (int i = 0; i < 3; ++i) {
          add_[i] = dlg.m_nAdd[i];
          // A text's colour change is an offset only.
          mul_[i] = 1.0f;
        }
        changed_ = true;
      }
    }
  } else {
    CColorTransformDlg dlg(this);
    dlg.m_pLibrary = m_pLayer->GetLibrary();
    dlg.m_nCharacterId = m_pLayer->GetCharacterId();
    for (int i = 0; i < 3; ++i) {
      dlg.m_nAdd[i] = add_[i];
      dlg.m_fMul[i] = mul_[i];
    }
    dlg.OnInitDialog();
    if (run_color_dialog(dlg) == QDialog::Accepted) {
      accepted = true;
      bool differs = false;
      for (int i = 0; i < 3; ++i) differs = differs || dlg.m_nAdd[i] != add_[i] || dlg.m_fMul[i] != mul_[i];
      if (differs) {
        for (int i = 0; i < 3; ++i) {
          add_[i] = dlg.m_nAdd[i];
          mul_[i] = dlg.m_fMul[i];
        }
        changed_ = true;
      }
    }
  }
  if (accepted) ShowColorSummary();
}

void CFramePropertiesDlg::OnOK() {
  // An edit still being typed in counts as left.
  for (QLineEdit* e : {pos_x, pos_y, scale_x, scale_y, rotation, skew}) LeaveEdit(e);
  bool renamed = false;
  if (!AcceptLayerName(layer_name, m_pLayer, renamed)) return;
  bool wrote = false;
  if (changed_ && m_pLayer != nullptr) {
    if (!m_pLayer->IsKeyFrame(m_nFrame)) {
      if (!ask(QString::fromUtf8(kMsgAskAddKeyframe))) {
        // A rename stays; the dialog stays open.
        return;
      }
      m_pLayer->InsertKeyFrame(m_nFrame);
    }
    const int x = static_cast<int>(ParseLeadingInt(pos_x->text()).value_or(0));
    const int y = static_cast<int>(ParseLeadingInt(pos_y->text()).value_or(0));
    const float rot = ReadTurn(rotation);
    const float sk = ReadTurn(skew);
    // Per mille through a single-precision product, cut toward zero.
    auto perMille = [](const QLineEdit* e) {
      const float v = static_cast<float>(ParseLeadingFloat(e->text()).value_or(100.0)) * 10.0f;
      return static_cast<int32_t>(v);
    };
    const double percent = ParseLeadingFloat(opacity_value->text()).value_or(100.0);
    const int32_t a = static_cast<int32_t>(std::clamp(percent * kPercentToOpacity, 0.0, 256.0));
    m_pLayer->SetKeyRotation(m_nFrame, rot);
    m_pLayer->SetKeyPosition(m_nFrame, x, y);
    m_pLayer->SetKeyScaleX(m_nFrame, perMille(scale_x));
    m_pLayer->SetKeyAlpha(m_nFrame, a);
    m_pLayer->SetKeyFlip(m_nFrame, flip->isChecked() ? 1 : 0);
    m_pLayer->SetKeySkew(m_nFrame, sk);
    m_pLayer->SetKeyScaleY(m_nFrame, perMille(scale_y));
    m_pLayer->SetKeyColorTransform(m_nFrame, add_[0], add_[1], add_[2], mul_[0], mul_[1], mul_[2]);
    m_pLayer->SetKeyHidden(m_nFrame, hidden->isChecked() ? 1 : 0);
    wrote = true;
  }
  done(renamed || wrote ? kFramePropertiesChanged : QDialog::Rejected);
}

}  // namespace morva
