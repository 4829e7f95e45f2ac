#include "ui/output/projector_dlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <cstdlib>
#include <initializer_list>

#include "platform/cp932.h"
#include "ui/controls/color_button.h"
#include "ui/controls/cp932_input_guard.h"
#include "ui/controls/help_context.h"
#include "ui/output/output_dialog_common.h"

namespace morva {
namespace {

// A projector is a Linux program: its name takes no extension, and the
// browse dialog lists every file.
OutputPathRule ProjectorPathRule() {
  return {"プロジェクター",
          "",
          "Flashプロジェクター",
          QStringLiteral("Flashプロジェクターの保存先"),
          QStringLiteral("Flashプロジェクター(*)"),
          QString()};
}

QCheckBox* AddCheck(QVBoxLayout* layout, QWidget* parent, const char* text) {
  auto* check = new QCheckBox(QString::fromUtf8(text), parent);
  layout->addWidget(check);
  return check;
}

QComboBox* MakeCombo(QWidget* parent, std::initializer_list<const char*> items) {
  auto* combo = new QComboBox(parent);
  for (const char* item : items) combo->addItem(QString::fromUtf8(item));
  return combo;
}

void SelectIndex(QComboBox* combo, int32_t index, int fallback) {
  combo->setCurrentIndex(index >= 0 && index < combo->count() ? index : fallback);
}

int32_t Checked(const QCheckBox* check) { return check->isChecked() ? 1 : 0; }

}  // namespace

int32_t WindowSizeFromText(const QString& text) {
  // A decimal scan: leading digits count, anything else gives 0.
  const std::string s = text.trimmed().toStdString();
  const long value = std::strtol(s.c_str(), nullptr, 10);
  if (value <= 0) return 1;
  return value > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int32_t>(value);
}

// ----- 全般 -----

CProjectorGeneralPage::CProjectorGeneralPage(QWidget* parent) : QWidget(parent) {
  auto* layout = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  wndState = MakeCombo(this, {"通常表示", "最大表示", "フルスクリーン"});
  contextMenu = MakeCombo(this, {"フラッシュ", "フラッシュ (MINI)", "プロジェクター", "なし"});
  form->addRow(QStringLiteral("ウィンドウ"), wndState);
  form->addRow(QStringLiteral("ポップアップメニュー"), contextMenu);
  layout->addLayout(form);
  titleBar = AddCheck(layout, this, "タイトルバー");
  systemMenu = AddCheck(layout, this, "システムメニュー");
  maximizeBox = AddCheck(layout, this, "最大化ボタン");
  minimizeBox = AddCheck(layout, this, "最小化ボタン");
  resizable = AddCheck(layout, this, "サイズ変更枠");
  taskbarIcon = AddCheck(layout, this, "タスクバーに表示");
  helpFile = AddCheck(layout, this, "ヘルプファイルを利用");
}

void CProjectorGeneralPage::Load(const ProjectorTrailer& t) {
  SelectIndex(wndState, t.WndState, 0);
  SelectIndex(contextMenu, t.ContextMenu, 2);
  titleBar->setChecked(t.ShowTitleBar != 0);
  systemMenu->setChecked(t.ShowSystemMenu != 0);
  maximizeBox->setChecked(t.ShowMaximizeBox != 0);
  minimizeBox->setChecked(t.ShowMinimizeBox != 0);
  resizable->setChecked(t.ResizableWindow != 0);
  taskbarIcon->setChecked(t.ShowTaskbarIcon != 0);
  helpFile->setChecked(t.UseHelpFile != 0);
}

void CProjectorGeneralPage::Store(ProjectorTrailer& t) const {
  t.WndState = wndState->currentIndex();
  t.ContextMenu = contextMenu->currentIndex();
  t.ShowTitleBar = Checked(titleBar);
  t.ShowSystemMenu = Checked(systemMenu);
  t.ShowMaximizeBox = Checked(maximizeBox);
  t.ShowMinimizeBox = Checked(minimizeBox);
  t.ResizableWindow = Checked(resizable);
  t.ShowTaskbarIcon = Checked(taskbarIcon);
  t.UseHelpFile = Checked(helpFile);
}

// ----- ウィンドウサイズ -----

CProjectorWindowSizePage::CProjectorWindowSizePage(QWidget* parent) : QWidget(parent) {
  auto* grid = new QGridLayout(this);
  horizontal = MakeCombo(this, {"左揃え", "中央揃え", "右揃え"});
  vertical = MakeCombo(this, {"上揃え", "中央揃え", "下揃え"});
  grid->addWidget(new QLabel(QStringLiteral("水平方向"), this), 0, 0);
  grid->addWidget(horizontal, 0, 1);
  grid->addWidget(new QLabel(QStringLiteral("垂直方向"), this), 1, 0);
  grid->addWidget(vertical, 1, 1);
  unitLabel = new QLabel(QStringLiteral("単位"), this);
  grid->addWidget(unitLabel, 2, 2);
  width = new QLineEdit(this);
  widthUnit = MakeCombo(this, {"Pixel", "% in Desktop Width"});
  sameWidth = new QCheckBox(QStringLiteral("ﾑｰﾋﾞｰの幅に同じ"), this);
  height = new QLineEdit(this);
  heightUnit = MakeCombo(this, {"Pixel", "% in Desktop Height"});
  sameHeight = new QCheckBox(QStringLiteral("ﾑｰﾋﾞｰの高さに同じ"), this);
  grid->addWidget(width, 3, 1);
  grid->addWidget(widthUnit, 3, 2);
  grid->addWidget(sameWidth, 3, 3);
  grid->addWidget(height, 4, 1);
  grid->addWidget(heightUnit, 4, 2);
  grid->addWidget(sameHeight, 4, 3);
  // The controls keep their places at the top left, and the size controls
  // keep their room while hidden: the page is as wide in both states of the
  // "same as the movie" boxes, so showing them cuts no text at the page's
  // edge and "単位" stays above the units.
  grid->setColumnStretch(4, 1);
  grid->setRowStretch(5, 1);
  for (QWidget* w : std::initializer_list<QWidget*>{width, widthUnit, height, heightUnit, unitLabel}) {
    QSizePolicy policy = w->sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    w->setSizePolicy(policy);
  }
  connect(sameWidth, &QCheckBox::clicked, this, &CProjectorWindowSizePage::OnSameWidth);
  connect(sameHeight, &QCheckBox::clicked, this, &CProjectorWindowSizePage::OnSameHeight);
  // Leaving an edit (focus or Enter) turns its text into a size of at least 1.
  for (QLineEdit* edit : {width, height}) {
    connect(edit, &QLineEdit::editingFinished, this,
            [edit] { edit->setText(QString::number(WindowSizeFromText(edit->text()))); });
  }
}

void CProjectorWindowSizePage::UpdateSizeControls() {
  width->setVisible(!sameWidth->isChecked());
  widthUnit->setVisible(!sameWidth->isChecked());
  height->setVisible(!sameHeight->isChecked());
  heightUnit->setVisible(!sameHeight->isChecked());
  unitLabel->setVisible(!(sameWidth->isChecked() && sameHeight->isChecked()));
}

void CProjectorWindowSizePage::Load(const ProjectorTrailer& t) {
  const bool inRange = t.WindowAlign >= 0 && t.WindowAlign <= 8;
  horizontal->setCurrentIndex(inRange ? t.WindowAlign % 3 : 1);
  vertical->setCurrentIndex(inRange ? t.WindowAlign / 3 : 1);
  width->setText(QString::number(t.WindowSizeX));
  height->setText(QString::number(t.WindowSizeY));
  SelectIndex(widthUnit, t.WindowSizeUnitX, 0);
  SelectIndex(heightUnit, t.WindowSizeUnitY, 0);
  sameWidth->setChecked(t.WindowSizeX == -1);
  sameHeight->setChecked(t.WindowSizeY == -1);
  if (sameWidth->isChecked()) {
    width->setText(QStringLiteral("-1"));
    widthUnit->setCurrentIndex(1);
  }
  if (sameHeight->isChecked()) {
    height->setText(QStringLiteral("-1"));
    heightUnit->setCurrentIndex(1);
  }
  UpdateSizeControls();
}

void CProjectorWindowSizePage::OnSameWidth() {
  width->setText(sameWidth->isChecked() ? QStringLiteral("-1") : QStringLiteral("100"));
  widthUnit->setCurrentIndex(1);
  UpdateSizeControls();
}

void CProjectorWindowSizePage::OnSameHeight() {
  height->setText(sameHeight->isChecked() ? QStringLiteral("-1") : QStringLiteral("100"));
  heightUnit->setCurrentIndex(1);
  UpdateSizeControls();
}

void CProjectorWindowSizePage::Store(ProjectorTrailer& t) const {
  if (horizontal->currentIndex() >= 0 && vertical->currentIndex() >= 0) {
    t.WindowAlign = horizontal->currentIndex() + 3 * vertical->currentIndex();
  }
  // A size confirmed with Enter never left its edit, so the at-least-1 rule
  // is applied here as well; -1 only ever comes from the "same as" boxes.
  t.WindowSizeX = sameWidth->isChecked() ? -1 : WindowSizeFromText(width->text());
  t.WindowSizeY = sameHeight->isChecked() ? -1 : WindowSizeFromText(height->text());
  t.WindowSizeUnitX = widthUnit->currentIndex();
  t.WindowSizeUnitY = heightUnit->currentIndex();
}

// ----- 拡張 -----

CProjectorExtendedPage::CProjectorExtendedPage(QWidget* parent) : QWidget(parent) {
  auto* layout = new QVBoxLayout(this);
  hideOutside = AddCheck(layout, this, "ステージ外を隠す");
  background = new CColorButton(QStringLiteral("ステージ外の色"), this);
  layout->addWidget(background);
  marginLabel = new QLabel(QStringLiteral("最小余白サイズ（ピクセル)"), this);
  layout->addWidget(marginLabel);
  margin = new QComboBox(this);
  for (int i = 0; i <= 10; ++i) margin->addItem(QString::number(i * 10));
  layout->addWidget(margin);
  fullscreenOnMaximized = AddCheck(layout, this, "最大化ボタンでフルスクリーン表示");
  dragOnClient = AddCheck(layout, this, "ウィンドウ内部でドラッグ可能にする");
  hideMouse = AddCheck(layout, this, "フルスクリーン時にマウスを隠す");
  escExits = AddCheck(layout, this, "Escでフルスクリーンから抜ける");
  fitToWindow = AddCheck(layout, this, "ウィンドウサイズにあわして拡大");
  layout->addWidget(new QLabel(QStringLiteral("ムービーの配置"), this));
  movieAlign = MakeCombo(this, {"左揃え(上)", "中央揃え(上)", "右揃え(上)", "左揃え(中央)", "中央揃え", "右揃え(中央)",
                                "左揃え(下)", "中央揃え(下)", "右揃え(下)"});
  layout->addWidget(movieAlign);
  connect(hideOutside, &QCheckBox::clicked, this, &CProjectorExtendedPage::OnHideOutside);
  connect(background, &QPushButton::clicked, this, &CProjectorExtendedPage::OnBackgroundColor);
}

void CProjectorExtendedPage::Load(const ProjectorTrailer& t) {
  hideOutside->setChecked(t.HideOutside != 0);
  SelectIndex(margin, t.MiniMovieMargin / 10, 2);
  fullscreenOnMaximized->setChecked(t.FullscreenOnMaximixed != 0);
  dragOnClient->setChecked(t.DragWndOnClient != 0);
  hideMouse->setChecked(t.HideMouse != 0);
  escExits->setChecked(t.ExitFullscrWithEscKey != 0);
  fitToWindow->setChecked(t.FitToWindowSize != 0);
  SelectIndex(movieAlign, t.MovieAlign, 4);
  background->SetColor(static_cast<COLORREF>(t.BkgColor));
  background->UpdateTextColor();
  OnHideOutside();
}

void CProjectorExtendedPage::OnHideOutside() {
  const bool on = hideOutside->isChecked();
  background->setVisible(on);
  marginLabel->setVisible(on);
  margin->setVisible(on);
}

void CProjectorExtendedPage::OnBackgroundColor() {
  background->m_strTitle = QStringLiteral("プロジェクターの背景色");
  background->PickColor();
  background->UpdateTextColor();
  hideOutside->setFocus();
}

void CProjectorExtendedPage::Store(ProjectorTrailer& t) const {
  t.HideOutside = Checked(hideOutside);
  t.MiniMovieMargin = margin->currentIndex() * 10;
  t.BkgColor = static_cast<int32_t>(background->GetColor());
  t.FullscreenOnMaximixed = Checked(fullscreenOnMaximized);
  t.DragWndOnClient = Checked(dragOnClient);
  t.HideMouse = Checked(hideMouse);
  t.ExitFullscrWithEscKey = Checked(escExits);
  t.FitToWindowSize = Checked(fitToWindow);
  t.MovieAlign = movieAlign->currentIndex();
}

// ----- 作者情報 -----

CProjectorAuthorPage::CProjectorAuthorPage(QWidget* parent) : QWidget(parent) {
  auto* form = new QFormLayout(this);
  title = new QLineEdit(this);
  author = new QLineEdit(this);
  comment = new QLineEdit(this);
  form->addRow(QStringLiteral("タイトル"), title);
  form->addRow(QStringLiteral("作者名"), author);
  form->addRow(QStringLiteral("コメント"), comment);
  for (QLineEdit* edit : {title, author, comment}) Cp932InputGuard::Install(edit);
}

void CProjectorAuthorPage::Load(const ProjectorTrailer& t) {
  title->setText(QString::fromStdString(Cp932ToUtf8(t.title)));
  author->setText(QString::fromStdString(Cp932ToUtf8(t.author)));
  comment->setText(QString::fromStdString(Cp932ToUtf8(t.comment)));
}

// ----- the dialog -----

CProjectorDlg::CProjectorDlg(ProjectorTrailer& trailer, SwfPublishOptions& options, QWidget* parent)
    : QDialog(parent), trailer_(trailer), options_(options) {
  setWindowTitle(QStringLiteral("フラッシュプロジェクターの作成"));
  SetHelpContext(this, kHelpContextProjectorOutput);
  auto* layout = new QVBoxLayout(this);
  upper_ = new COutputUpperControls(this);
  layout->addWidget(upper_);
  tabs_ = new QTabWidget(this);
  general_ = new CProjectorGeneralPage(tabs_);
  windowSize_ = new CProjectorWindowSizePage(tabs_);
  extended_ = new CProjectorExtendedPage(tabs_);
  author_ = new CProjectorAuthorPage(tabs_);
  tabs_->addTab(general_, QStringLiteral("全般"));
  tabs_->addTab(windowSize_, QStringLiteral("ウィンドウサイズ"));
  tabs_->addTab(extended_, QStringLiteral("拡張"));
  tabs_->addTab(author_, QStringLiteral("作者情報"));
  tabs_->setCurrentIndex(0);
  layout->addWidget(tabs_);

  auto* buttons = new QDialogButtonBox(this);
  buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
  buttons->addButton(QStringLiteral("ｷｬﾝｾﾙ"), QDialogButtonBox::RejectRole);
  layout->addWidget(buttons);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(upper_->browseButton(), &QPushButton::clicked, this, &CProjectorDlg::OnBrowse);

  upper_->LoadOptions(options_);
  general_->Load(trailer_);
  windowSize_->Load(trailer_);
  extended_->Load(trailer_);
  author_->Load(trailer_);
}

void CProjectorDlg::SetPath(const std::string& path) {
  m_strPath = path;
  upper_->SetPathText(QString::fromStdString(path));
}

void CProjectorDlg::OnBrowse() {
  const OutputPathRule rule = ProjectorPathRule();
  BrowseOutputPath(this, *upper_->pathEdit(), rule.browseTitle, rule.browseFilter, rule.browseSuffix);
}

void CProjectorDlg::reject() {
  // The path typed so far is kept for the next opening, even on Cancel.
  m_strPath = upper_->PathText().trimmed().toStdString();
  QDialog::reject();
}

void CProjectorDlg::accept() {
  const std::optional<std::string> path = AcceptOutputPath(this, *upper_->pathEdit(), ProjectorPathRule());
  if (!path) return;
  std::optional<std::string> texts[3];
  QLineEdit* edits[3] = {author_->title, author_->author, author_->comment};
  for (int i = 0; i < 3; ++i) {
    texts[i] = Cp932FieldText(this, *edits[i]);
    if (!texts[i]) return;
  }
  // The three texts and their NULs must fit the trailer's 16-bit length.
  if (texts[0]->size() + texts[1]->size() + texts[2]->size() + 3 > kProjectorMaxTextLength) {
    CurrentOutputDialogPrompts().message(this, QString::fromUtf8(kMsgProjectorTextsTooLong));
    return;
  }

  upper_->StoreOptions(options_);
  general_->Store(trailer_);
  windowSize_->Store(trailer_);
  extended_->Store(trailer_);
  trailer_.title = *texts[0];
  trailer_.author = *texts[1];
  trailer_.comment = *texts[2];
  m_strPath = *path;
  upper_->SetPathText(QString::fromStdString(*path));
  QDialog::accept();
}

}  // namespace morva
