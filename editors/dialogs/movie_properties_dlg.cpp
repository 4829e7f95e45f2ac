/*
 * Edits a movie's stage size, resize anchor, background colour and frame rate in public members,
 * which the caller fills before exec and reads after Accepted. OnInitDialog turns the members into
 * control text; from then on each edit passes through a handler that updates the member and its
 * text together. The size, colour and rate handlers also compare the new value with the old one
 * and raise changed_, which accept reads to choose between Accepted and Rejected. The colour and
 * size dialogs are reached through pick_color_ and ask_size_, callbacks that the constructor fills
 * with the real dialogs and that return false on cancel.
 */
#include "editors/dialogs/movie_properties_dlg.h"

#include <QButtonGroup>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>
#include <cstdlib>

#include "editors/dialogs/movie_size_dlg.h"
#include "platform/cp932.h"
#include "platform/number_text.h"
#include "ui/controls/color_button.h"
#include "ui/controls/help_context.h"

namespace morva {

namespace {

constexpr float kDefaultRate = 12.0f;
constexpr float kMinRate = 0.1f;
constexpr float kMaxRate = 120.0f;

// One entry of the preset menu. The id is stored as the action's data, while the size itself is
// captured by the action's handler.
struct PresetSize {
  uint32_t id;
  int width;
  int height;
  const char* name;
  // A non-null group opens a new submenu, and the entries after it with null join that submenu.
  const char* group;  // the heading it starts, or null
};

// The order matters: BuildPresetMenu walks the table once and adds each entry to the submenu
// opened last, so the first entry must name a group, or there would be no submenu to add it to.
constexpr PresetSize kPresets[] = {
    {32895, 300, 250, "(Medium Rectangle)", "Rectangles and Pop-Ups"},
    {32896, 250, 250, "(Square Pop-Up)", nullptr},
    {32897, 240, 400, "(Vertical Rectangle)", nullptr},
    {32898, 336, 280, "(Large Rectangle)", nullptr},
    {32899, 180, 150, "(Rectangle)", nullptr},
    {32900, 468, 60, "(Full Banner)", "Banners and Buttons"},
    {32901, 234, 60, "(Half Banner)", nullptr},
    {32902, 88, 31, "(Micro Bar)", nullptr},
    {32903, 120, 90, "(Button 1)", nullptr},
    {32904, 120, 60, "(Button 2)", nullptr},
    {32905, 120, 240, "(Vertical Banner)", nullptr},
    {32907, 125, 125, "(Square Button)", nullptr},
    {32908, 728, 90, "(Leaderboard)", nullptr},
    {32909, 160, 600, "(Wide Skyscraper)", "Skyscrapers "},
    {32910, 120, 600, "(Skyscraper)", nullptr},
    {32911, 300, 600, "(Half Page Ad)", nullptr},
};

// Row by row from the top left, so that the index is both the button's id in the group and the
// value of m_nAnchor: 0 is top left, 4 the centre, 8 bottom right.
constexpr const char* kAnchorTips[9] = {
    "左上を固定してサイズ変更",   "上側中央を固定してサイズ変更",       "右上を固定してサイズ変更",
    "左側中央を固定してサイズ変更", "ステージの中点を固定してサイズ変更", "右側中央を固定してサイズ変更",
    "左下を固定してサイズ変更",   "下側中央を固定してサイズ変更",       "右下を固定してサイズ変更",
};

}  // namespace

// Two decimals are printed first and then trimmed from the right: 12 goes "12.00", "12.", "12",
// and 12.5 goes "12.50", "12.5". The point stops the zero trimming, so 100 goes "100.00", "100.",
// "100" and keeps its own zeros.
QString FrameRateText(float rate) {
  QString text = QString::asprintf("%.2f", static_cast<double>(rate));
  while (text.endsWith(QLatin1Char('0'))) text.chop(1);
  if (text.endsWith(QLatin1Char('.'))) text.chop(1);
  return text;
}

float ParseFrameRate(const QString& text) {
  // Like "%f": the number at the start of the text, with "." as the decimal
  // point whatever the user's locale is.
  const QByteArray bytes = text.trimmed().toLatin1();
  // The bytes are held in a named variable because constData points into them and must stay valid
  // during the call.
  const std::optional<float> read = ReadLeadingFloat(bytes.constData());
  const float value = read.value_or(0.0f);
  // Written as a negated >= so that a NaN, for which every comparison is false, also gets the
  // default. "0.05" and "abc" both give 12, while "200" passes this test and is cut to 120 below.
  if (!read || !(value >= kMinRate)) return kDefaultRate;
  if (value > kMaxRate) return kMaxRate;
  return value;
}

CMoviePropertiesDlg::CMoviePropertiesDlg(QWidget* parent) : QDialog(parent) {
  SetHelpContext(this, kMoviePropertiesHelpContext);
  setWindowTitle(QStringLiteral("ムービープロパティー"));
  color_button_ = new CColorButton(QStringLiteral("R:255, G:255, B:255"), this);
  color_button_->setToolTip(QStringLiteral("背景色を変更"));
  size_button_ = new QPushButton(this);
  size_button_->setToolTip(QStringLiteral("ムービーサイズをピクセル単位で指定"));
  preset_button_ = new QPushButton(QStringLiteral("▼"), this);
  preset_button_->setToolTip(QStringLiteral("定義サイズの選択"));
  preset_button_->setAccessibleName(QStringLiteral("定義サイズの選択"));
  preset_button_->setFixedWidth(28);
  rate_edit_ = new QLineEdit(this);
  rate_edit_->setAlignment(Qt::AlignCenter);
  rate_edit_->setToolTip(QStringLiteral("フレームレート（推奨値 12 fps"));
  rate_edit_->setAccessibleName(QStringLiteral("フレームレート"));
  // The filter is how the dialog learns that the edit has lost the focus, which is when the typed
  // rate is taken over.
  rate_edit_->installEventFilter(this);
  ok_ = new QPushButton(QStringLiteral("OK"), this);
  ok_->setDefault(true);
  auto* cancel = new QPushButton(QStringLiteral("キャンセル"), this);

  auto* anchor_grid = new QGridLayout;
  anchor_grid->setSpacing(1);
  auto* group = new QButtonGroup(this);
  for (int i = 0; i < 9; ++i) {
    auto* b = new QPushButton(this);
    b->setCheckable(true);
    b->setFixedSize(26, 26);
    b->setToolTip(QString::fromUtf8(kAnchorTips[i]));
    b->setAccessibleName(QString::fromUtf8(kAnchorTips[i]));
    // The group is exclusive by default, so one anchor is checked at a time, and the id given here
    // is what idClicked passes to SetAnchor.
    group->addButton(b, i);
    anchor_grid->addWidget(b, i / 3, i % 3);
    anchors_[static_cast<size_t>(i)] = b;
  }
  connect(group, &QButtonGroup::idClicked, this, [this](int id) { SetAnchor(id); });

  auto* form = new QGridLayout;
  form->addWidget(new QLabel(QStringLiteral("背景色"), this), 0, 0);
  form->addWidget(color_button_, 0, 1, 1, 2);
  form->addWidget(new QLabel(QStringLiteral("サイズ"), this), 1, 0);
  form->addWidget(size_button_, 1, 1);
  form->addWidget(preset_button_, 1, 2);
  form->addWidget(new QLabel(QStringLiteral("サイズ変更の方向"), this), 2, 0, Qt::AlignTop);
  form->addLayout(anchor_grid, 2, 1, Qt::AlignLeft);
  form->addWidget(new QLabel(QStringLiteral("フレームレート"), this), 3, 0);
  auto* rate = new QHBoxLayout;
  rate->addWidget(rate_edit_);
  rate->addWidget(new QLabel(QStringLiteral("fps"), this));
  form->addLayout(rate, 3, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(ok_);
  buttons->addWidget(cancel);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addLayout(buttons);

  connect(color_button_, &QPushButton::clicked, this, &CMoviePropertiesDlg::OnColorButton);
  connect(size_button_, &QPushButton::clicked, this, &CMoviePropertiesDlg::OnSizeButton);
  // The menu drops from the size button's lower left corner, not from the narrow arrow button.
  // popup returns at once, so the menu has to outlive this handler; preset_menu_ keeps it until
  // the next build.
  connect(preset_button_, &QPushButton::clicked, this, [this] {
    QMenu* menu = BuildPresetMenu();
    menu->popup(size_button_->mapToGlobal(QPoint(0, size_button_->height())));
  });
  connect(ok_, &QPushButton::clicked, this, &CMoviePropertiesDlg::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

  // The button serves as the picker, so it is first given the colour to start from. The reference
  // is written only when a colour was picked.
  pick_color_ = [this](COLORREF& color) {
    color_button_->m_strTitle = QStringLiteral("ムービーステージの背景色");
    color_button_->SetColor(color);
    if (!color_button_->PickColor()) return false;
    color = color_button_->GetColor();
    return true;
  };
  // The caller's width and height are the starting values and stay untouched when the dialog is
  // cancelled.
  ask_size_ = [](int& width, int& height) {
    CMovieSizeDlg dialog(nullptr);
    dialog.SetSize(width, height);
    if (dialog.exec() != QDialog::Accepted) return false;
    width = dialog.width();
    height = dialog.height();
    return true;
  };
}

// Needs the public members to be set already. Once it has run, exec does not repeat it, so members
// changed directly after that reach the controls only through another call.
void CMoviePropertiesDlg::OnInitDialog() {
  initialised_ = true;
  rate_edit_->setText(FrameRateText(m_fFrameRate));
  UpdateColorText();
  UpdateSizeText();
  SetAnchor(m_nAnchor);
}

// A caller that has called OnInitDialog itself, to reach filled controls before showing the
// dialog, does not get them filled a second time.
int CMoviePropertiesDlg::exec() {
  if (!initialised_) OnInitDialog();
  return QDialog::exec();
}

void CMoviePropertiesDlg::UpdateSizeText() {
  size_button_->setText(QStringLiteral("%1 x %2 ピクセル").arg(m_nWidth).arg(m_nHeight));
  size_button_->setAccessibleName(size_button_->text());
}

// SetColor comes before UpdateTextColor, so that the text colour is worked out with the new
// background in place.
void CMoviePropertiesDlg::UpdateColorText() {
  color_button_->SetColor(m_crBackground);
  color_button_->UpdateTextColor();
  color_button_->setText(QStringLiteral("R:%1, G:%2, B:%3")
                             .arg(GetRValue(m_crBackground))
                             .arg(GetGValue(m_crBackground))
                             .arg(GetBValue(m_crBackground)));
  color_button_->setAccessibleName(color_button_->text());
}

// Works on the distance in rows and columns between the button and the anchor. With anchor 0,
// button 4 is at (1, 1) and shows "↘", while button 2 is two columns away and stays blank. With
// anchor 4 all eight others are neighbours and show arrows.
QString CMoviePropertiesDlg::AnchorPicture(int button) const {
  const int ar = m_nAnchor / 3, ac = m_nAnchor % 3;
  const int r = button / 3, c = button % 3;
  const int dr = r - ar, dc = c - ac;
  if (dr == 0 && dc == 0) return QStringLiteral("●");
  if (std::abs(dr) > 1 || std::abs(dc) > 1) return QString();
  // Neighbours show the arrow pointing away from the anchor.
  static const char* arrows[3][3] = {{"↖", "↑", "↗"}, {"←", "", "→"}, {"↙", "↓", "↘"}};
  // Adding 1 maps the distances -1..1 to the indices 0..2. The empty middle entry is not reached,
  // since distance (0, 0) has returned above.
  return QString::fromUtf8(arrows[dr + 1][dc + 1]);
}

// A value outside 0..8 is ignored and the previous anchor stays. All nine buttons are redrawn
// because each picture depends on where the anchor is. setChecked does not emit idClicked, so this
// does not call itself again. The anchor alone does not raise changed_.
void CMoviePropertiesDlg::SetAnchor(int anchor) {
  if (anchor < 0 || anchor > 8) return;
  m_nAnchor = anchor;
  for (int i = 0; i < 9; ++i) {
    QPushButton* b = anchors_[static_cast<size_t>(i)];
    b->setText(AnchorPicture(i));
    b->setChecked(i == anchor);
  }
}

// Setting the size it already has leaves changed_ alone. The flag is not lowered again either:
// going from 550 x 400 to 728 x 90 and back still ends as Accepted.
void CMoviePropertiesDlg::SetSize(int width, int height) {
  if (width != m_nWidth || height != m_nHeight) changed_ = true;
  m_nWidth = width;
  m_nHeight = height;
  UpdateSizeText();
}

// The text is rewritten before the rate is stored, so the member matches what the user sees:
// "23.976" becomes "23.98" and 23.98 is stored; "abc" becomes "12" and 12 is stored.
void CMoviePropertiesDlg::OnFrameRateEdited() {
  const float rate = ParseFrameRate(rate_edit_->text());
  rate_edit_->setText(FrameRateText(rate));
  // Read back from the text, as the edit shows it.
  const float shown = ParseFrameRate(rate_edit_->text());
  if (shown != m_fFrameRate) changed_ = true;
  m_fFrameRate = shown;
}

// The picker works on a copy, so the member changes only after a confirmed choice. The text is
// refreshed on cancel too, because the picker may have altered the button's colour or caption.
void CMoviePropertiesDlg::OnColorButton() {
  COLORREF color = m_crBackground;
  if (!pick_color_ || !pick_color_(color)) {
    UpdateColorText();
    return;
  }
  if (color != m_crBackground) {
    changed_ = true;
    m_crBackground = color;
  }
  UpdateColorText();
}

void CMoviePropertiesDlg::OnSizeButton() {
  int width = m_nWidth, height = m_nHeight;
  if (!ask_size_ || !ask_size_(width, height)) return;
  SetSize(width, height);
}

// Building afresh picks up user sizes registered since the last time. The earlier menu is deleted
// first, so a pointer returned by a previous call is no longer valid.
QMenu* CMoviePropertiesDlg::BuildPresetMenu() {
  delete preset_menu_;
  preset_menu_ = new QMenu(this);
  QMenu* menu = preset_menu_;
  menu->addAction(QStringLiteral("550  x 400          (default)"), this, [this] { SetSize(550, 400); });
  menu->addSeparator();
  QMenu* sub = nullptr;
  for (const PresetSize& p : kPresets) {
    if (p.group != nullptr) sub = menu->addMenu(QString::fromUtf8(p.group));
    // The tab sets the name apart in the menu's right-hand column, where shortcuts normally stand.
    QAction* a = sub->addAction(QStringLiteral("%1 x %2 \t%3").arg(p.width).arg(p.height).arg(QString::fromUtf8(p.name)));
    a->setData(static_cast<uint>(p.id));
    connect(a, &QAction::triggered, this, [this, w = p.width, h = p.height] { SetSize(w, h); });
  }
  menu->addSeparator();
  QMenu* user = menu->addMenu(QStringLiteral("ユーザ定義"));
  bool any = false;
  // Empty slots are skipped, but the command number keeps the slot's index: slot 0 is 32925 and
  // slot 3 is 32928 even if slots 1 and 2 are empty.
  for (int i = 0; i < kUserDefinedSizeCount; ++i) {
    const std::optional<UserDefinedSize> size = LoadUserDefinedSize(i);
    if (!size) continue;
    any = true;
    QString name = QString::fromStdString(Cp932ToUtf8(size->name));
    // A single "&" in a menu text marks a shortcut letter and is not shown, so "A&B" must be
    // passed as "A&&B".
    name.replace(QLatin1Char('&'), QStringLiteral("&&"));
    QAction* a = user->addAction(name);
    a->setData(static_cast<uint>(kFirstUserSizeCommand + static_cast<uint32_t>(i)));
    connect(a, &QAction::triggered, this, [this, i] {
      // The value may have gone since the menu was built.
      if (const std::optional<UserDefinedSize> now = LoadUserDefinedSize(i)) SetSize(now->width, now->height);
    });
  }
  // With no user size stored, the one entry opens the size dialog, where sizes are registered.
  if (!any) user->addAction(QStringLiteral("登録ありません"), this, &CMoviePropertiesDlg::OnSizeButton);
  return menu;
}

// The event is passed on after the rate is taken over, so the edit still does its own focus
// handling.
bool CMoviePropertiesDlg::eventFilter(QObject* watched, QEvent* event) {
  if (watched == rate_edit_ && event->type() == QEvent::FocusOut) OnFrameRateEdited();
  return QDialog::eventFilter(watched, event);
}

// OK ends in QDialog::reject when changed_ is false, so exec then returns Rejected just as after
// Cancel.
void CMoviePropertiesDlg::accept() {
  // Nothing changed: the caller has nothing to do.
  if (changed_) {
    QDialog::accept();
  } else {
    QDialog::reject();
  }
}

}  // namespace morva
