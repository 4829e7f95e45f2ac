#include "editors/dialogs/color_transform_dlg.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

#include <cmath>

#include "editors/dialogs/character_preview.h"
#include "editors/dialogs/contrast_scale.h"
#include "editors/dialogs/dialog_fields.h"
#include "editors/dialogs/marked_slider.h"
#include "model/frame_xform.h"
#include "platform/messages.h"
#include "ui/controls/help_context.h"
#include "ui/controls/preview_canvas.h"

namespace morva {

namespace {

constexpr int kPreviewWidth = 160;
constexpr int kPreviewHeight = 120;
const char* const kChannelNames[3] = {"赤", "緑", "青"};

// t / 100 with a remainder of 50 or more rounding away from zero.
int HundredthsRounded(int t) {
  const int q = t / 100;
  const int r = t % 100;
  if (r >= 50) return q + 1;
  if (r <= -50) return q - 1;
  return q;
}

QString ContrastText(float m) { return QStringLiteral("contrast ") + FormatFixed(m, 2); }
QString BrightnessText(int level) { return QStringLiteral("brightness %1").arg(level); }

}  // namespace

float ContrastToMultiplier(int position) {
  const int t = position == CColorTransformDlg::kContrastOne
                    ? 10000
                    : static_cast<int>(std::tan(position * 0.01) * 10000.0);
  // Only positive remainders round up, so negative positions keep the
  // values a stored multiplier was made from.
  int q = t / 100;
  if (t % 100 >= 50) q += 1;
  return static_cast<float>(q * 0.01);
}

int MultiplierToContrast(float multiplier) {
  const int t = static_cast<int>(std::atan(static_cast<double>(multiplier)) * 10000.0);
  // Rounded the same way on both sides of zero, so an inverted channel
  // (-1.00) opens at -79 like its plain counterpart opens at 79.
  return HundredthsRounded(t);
}

CColorTransformDlg::CColorTransformDlg(QWidget* parent) : QDialog(parent) {
  SetHelpContext(this, 80);
  setWindowTitle(QStringLiteral("色変形"));
  auto* root = new QVBoxLayout(this);

  auto* previews = new QHBoxLayout;
  auto makeCanvas = [&](const char* caption) {
    auto* box = new QVBoxLayout;
    auto* label = new QLabel(QString::fromUtf8(caption));
    auto* canvas = new CPreviewCanvas(this);
    canvas->setFixedSize(kPreviewWidth, kPreviewHeight);
    canvas->setAccessibleName(QString::fromUtf8(caption));
    box->addWidget(label);
    box->addWidget(canvas);
    previews->addLayout(box);
    return canvas;
  };
  before = makeCanvas("適用前");
  previews->addWidget(new QLabel(QStringLiteral("→")));
  after = makeCanvas("適用後");
  root->addLayout(previews);

  auto makeRows = [&](QGroupBox* group, const std::array<QSlider*, 3>& sliders, std::array<QLabel*, 3>& values,
                      const char* low, const char* high, QCheckBox*& link, QPushButton*& reset,
                      const QString& widest_value, QWidget* scale) {
    auto* grid = new QGridLayout(group);
    // The scale runs the whole row, so its texts may reach beyond the
    // sliders' ends.
    if (scale != nullptr) grid->addWidget(scale, 1, 0, 1, 5);
    link = new QCheckBox(QStringLiteral("RGBに同じ値を適用"));
    grid->addWidget(link, 0, 0, 1, 3);
    reset = new QPushButton(QStringLiteral("リセット"));
    grid->addWidget(reset, 0, 3, 1, 2);
    for (int c = 0; c < 3; ++c) {
      auto* name = new QLabel(QString::fromUtf8(kChannelNames[c]));
      sliders[c]->setAccessibleName(QString::fromUtf8(kChannelNames[c]));
      sliders[c]->setMinimumWidth(220);
      values[c] = new QLabel(QStringLiteral("0"));
      values[c]->setMinimumWidth(values[c]->fontMetrics().horizontalAdvance(widest_value) + 4);
      grid->addWidget(name, c + 2, 0);
      grid->addWidget(new QLabel(QString::fromUtf8(low)), c + 2, 1);
      grid->addWidget(sliders[c], c + 2, 2);
      grid->addWidget(new QLabel(QString::fromUtf8(high)), c + 2, 3);
      grid->addWidget(values[c], c + 2, 4);
    }
  };
  auto* contrastGroup = new QGroupBox;
  for (int c = 0; c < 3; ++c) {
    contrast[c] = new MarkedSlider;
    brightness[c] = new QSlider(Qt::Horizontal);
  }
  contrast_scale = new ContrastScale(contrast[0]);
  makeRows(contrastGroup, {contrast[0], contrast[1], contrast[2]}, contrast_value, "MIN", "MAX", contrast_link,
           contrast_reset, ContrastText(-ContrastToMultiplier(kContrastRange)), contrast_scale);
  root->addWidget(contrastGroup);
  auto* brightGroup = new QGroupBox(QStringLiteral("－　　明るさ　　＋"));
  makeRows(brightGroup, brightness, brightness_value, "-256", "+256", brightness_link, brightness_reset,
           BrightnessText(-kLevelRange), nullptr);
  root->addWidget(brightGroup);

  auto* buttons = new QDialogButtonBox;
  ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
  buttons->addButton(QStringLiteral("ｷｬﾝｾﾙ"), QDialogButtonBox::RejectRole);
  connect(buttons, &QDialogButtonBox::accepted, this, &CColorTransformDlg::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &CColorTransformDlg::reject);
  root->addWidget(buttons);

  for (int c = 0; c < 3; ++c) {
    brightness[c]->setRange(-kLevelRange, kLevelRange);
    brightness[c]->setTickInterval(64);
    brightness[c]->setPageStep(64);
    brightness[c]->setTickPosition(QSlider::TicksBothSides);
    contrast[c]->setRange(-kContrastRange, kContrastRange);
    // Marks at full inversion, nothing and unchanged.
    contrast[c]->SetMarks({-kContrastOne, 0, kContrastOne});
    contrast[c]->setPageStep(16);
    connect(contrast[c], &QSlider::valueChanged, this, [this, c] { OnContrastMoved(c); });
    connect(brightness[c], &QSlider::valueChanged, this, [this, c] { OnBrightnessMoved(c); });
  }
  connect(contrast_link, &QCheckBox::clicked, this, &CColorTransformDlg::OnContrastLink);
  connect(brightness_link, &QCheckBox::clicked, this, &CColorTransformDlg::OnBrightnessLink);
  connect(contrast_reset, &QPushButton::clicked, this, [this] {
    if (m_fMul[0] == 1.0f && m_fMul[1] == 1.0f && m_fMul[2] == 1.0f) return;
    if (SetAllContrasts(kContrastOne)) ApplyChange();
  });
  connect(brightness_reset, &QPushButton::clicked, this, [this] {
    if (m_nAdd[0] == 0 && m_nAdd[1] == 0 && m_nAdd[2] == 0) return;
    if (SetAllBrightnesses(0)) ApplyChange();
  });
}

CColorTransformDlg::~CColorTransformDlg() = default;

void CColorTransformDlg::OnInitDialog() {
  syncing_ = true;
  const COLORREF stage = static_cast<COLORREF>(MessageCore::Instance().SendToMainFrame(UWM_GET_STAGE_COLOR, 0, 0));
  for (CPreviewCanvas* canvas : {before, after}) {
    canvas->SetBackgroundColor(stage, true);
    canvas->CreateBitmap(canvas->width(), canvas->height());
  }
  DrawCharacterPreview(*before, m_pLibrary, m_nCharacterId, CFrameXForm());
  DrawAfter();
  for (int c = 0; c < 3; ++c) {
    contrast[c]->setValue(MultiplierToContrast(m_fMul[c]));
    brightness[c]->setValue(ColorAddToLevel(m_fMul[c], m_nAdd[c]));
    contrast_value[c]->setText(ContrastText(m_fMul[c]));
    brightness_value[c]->setText(BrightnessText(ColorAddToLevel(m_fMul[c], m_nAdd[c])));
  }
  contrast_linked_ = m_fMul[0] == m_fMul[1] && m_fMul[1] == m_fMul[2];
  contrast_link->setChecked(contrast_linked_);
  brightness_linked_ = brightness[0]->value() == brightness[1]->value() &&
                       brightness[1]->value() == brightness[2]->value();
  brightness_link->setChecked(brightness_linked_);
  changed_ = false;
  syncing_ = false;
  initialised_ = true;
}

int CColorTransformDlg::DoModal() {
  if (!initialised_) OnInitDialog();
  return exec();
}

void CColorTransformDlg::accept() {
  if (changed_) {
    QDialog::accept();
  } else {
    reject();
  }
}

void CColorTransformDlg::DrawAfter() {
  CFrameXForm colour;
  colour.addRed = m_nAdd[0];
  colour.addGreen = m_nAdd[1];
  colour.addBlue = m_nAdd[2];
  colour.mulRed = m_fMul[0];
  colour.mulGreen = m_fMul[1];
  colour.mulBlue = m_fMul[2];
  table_.Build(m_fMul[0], m_fMul[1], m_fMul[2], m_nAdd[0], m_nAdd[1], m_nAdd[2]);
  DrawCharacterPreview(*after, m_pLibrary, m_nCharacterId, colour);
}

bool CColorTransformDlg::SetContrast(int channel, int position) {
  const float m = ContrastToMultiplier(position);
  if (m == m_fMul[channel]) return false;
  contrast_value[channel]->setText(ContrastText(m));
  m_fMul[channel] = m;
  // The brightness level shown stays; its add term follows the multiplier.
  m_nAdd[channel] = ColorLevelToAdd(m, brightness[channel]->value());
  return true;
}

bool CColorTransformDlg::SetBrightness(int channel, int level) {
  const int add = ColorLevelToAdd(m_fMul[channel], level);
  if (add == m_nAdd[channel]) return false;
  brightness_value[channel]->setText(BrightnessText(level));
  m_nAdd[channel] = add;
  return true;
}

bool CColorTransformDlg::SetAllContrasts(int position) {
  bool any = false;
  const float m = ContrastToMultiplier(position);
  syncing_ = true;
  for (int c = 0; c < 3; ++c) {
    if (m_fMul[c] == m) continue;
    contrast[c]->setValue(position);
    any = SetContrast(c, position) || any;
  }
  syncing_ = false;
  return any;
}

bool CColorTransformDlg::SetAllBrightnesses(int level) {
  bool any = false;
  syncing_ = true;
  for (int c = 0; c < 3; ++c) {
    if (m_nAdd[c] == ColorLevelToAdd(m_fMul[c], level)) continue;
    brightness[c]->setValue(level);
    any = SetBrightness(c, level) || any;
  }
  syncing_ = false;
  return any;
}

void CColorTransformDlg::ApplyChange() {
  changed_ = true;
  DrawAfter();
  after->repaint();
}

void CColorTransformDlg::OnContrastMoved(int channel) {
  if (syncing_) return;
  const int p = contrast[channel]->value();
  const bool any = contrast_linked_ ? SetAllContrasts(p) : SetContrast(channel, p);
  if (any) ApplyChange();
}

void CColorTransformDlg::OnBrightnessMoved(int channel) {
  if (syncing_) return;
  const int level = brightness[channel]->value();
  const bool any = brightness_linked_ ? SetAllBrightnesses(level) : SetBrightness(channel, level);
  if (any) ApplyChange();
}

void CColorTransformDlg::OnContrastLink() {
  const bool now = contrast_link->isChecked();
  if (now && !contrast_linked_ && !(m_fMul[0] == m_fMul[1] && m_fMul[1] == m_fMul[2])) {
    const int avg = (contrast[1]->value() + contrast[2]->value() + contrast[0]->value()) / 3;
    if (SetAllContrasts(avg)) ApplyChange();
  }
  contrast_linked_ = now;
}

void CColorTransformDlg::OnBrightnessLink() {
  const bool now = brightness_link->isChecked();
  if (now && !brightness_linked_ &&
      !(brightness[0]->value() == brightness[1]->value() && brightness[1]->value() == brightness[2]->value())) {
    const int avg = (brightness[1]->value() + brightness[2]->value() + brightness[0]->value()) / 3;
    if (SetAllBrightnesses(avg)) ApplyChange();
  }
  brightness_linked_ = now;
}

}  // namespace morva
