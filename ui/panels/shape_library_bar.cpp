/*
 * Presents font glyphs as ready-made shapes, narrows them by keyword and hands the selected one
 * out as a drag record with the current drawing settings. Start-up reads the two store files,
 * running Glyfset first when either is absent, then fills the keyword list, whose current row
 * decides which records the shape list holds. A shape item carries just a record index; the
 * delegate passes it back to the bar, which renders the glyph into one shared preview bitmap at
 * paint time. A changed setting therefore needs a repaint, not new items. The keyword list and
 * keyword_texts_ must change together, row for row.
 */
#include "ui/panels/shape_library_bar.h"

#include <QCheckBox>
#include <QDrag>
#include <QGridLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QSlider>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <system_error>
#include <thread>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "model/editor_services.h"
#include "model/frame_xform.h"
#include "model/shape_character.h"
#include "platform/byte_io.h"
#include "platform/clipboard_formats.h"
#include "platform/cp932.h"
#include "platform/damaged_error.h"
#include "platform/muldiv.h"
#include "platform/paths.h"
#include "ui/controls/color_button.h"
#include "ui/controls/command_status_texts.h"

namespace morva {

namespace {

QString FromCp932(const std::string& cp932) { return QString::fromStdString(Cp932ToUtf8(cp932)); }

// Exact comparison that ignores the case of single-byte letters only; the
// trail byte of a double-byte character is compared as it stands.
bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) {
  // Folding replaces one byte by one byte, so texts of different length can never match.
  if (a.size() != b.size()) return false;
  size_t i = 0;
  while (i < a.size()) {
    // Character boundaries are taken from a alone. Everything before i has already matched, so b
    // has its boundaries at the same places.
    const size_t len = Cp932CharLength(a, i);
    if (len == 1) {
      const auto fold = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
      if (fold(a[i]) != fold(b[i])) return false;
    } else if (a.substr(i, len) != b.substr(i, len)) {
      return false;
    }
    i += len;
  }
  return true;
}

// Splits at every "," that is a character of its own (a trail byte may be 0x2C).
std::vector<std::string> SplitKeywords(std::string_view text) {
  std::vector<std::string> pieces;
  size_t start = 0;
  size_t i = 0;
  while (i < text.size()) {
    const size_t len = Cp932CharLength(text, i);
    if (len == 1 && text[i] == ',') {
      pieces.emplace_back(text.substr(start, i - start));
      start = i + 1;
    }
    i += len;
  }
  // The rest after the last comma is a piece too, so n commas give n + 1 pieces: "a,b," yields
  // "a", "b" and an empty one, and an empty text yields one empty piece.
  pieces.emplace_back(text.substr(start));
  return pieces;
}

// Paints the tiles of the shape list by calling back into the bar, so a tile always shows the
// settings of the moment. The item's user data is the index into the library's records, not the
// row. The bar is borrowed and must outlive the delegate.
class ShapeItemDelegate : public QStyledItemDelegate {
 public:
  ShapeItemDelegate(CShapeLibraryBar* bar, QObject* parent) : QStyledItemDelegate(parent), bar_(bar) {}
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    bar_->DrawShapeItem(painter, option.rect, index.data(Qt::UserRole).toInt(),
                        (option.state & QStyle::State_Selected) != 0);
  }
  QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override {
    return QSize(200, kShapeItemHeight);
  }

 private:
  CShapeLibraryBar* bar_;
};

}  // namespace

// ---------------------------------------------------------------------------

IGlyfsetRunner::Result PosixGlyfsetRunner::Run(const std::string& folder) {
  const std::string program = program_.empty() ? JoinPath(ExecutableFolder(), kGlyfsetProgramName) : program_;
  // Everything the child needs is prepared before fork: after it only
  // async-signal-safe calls may run.
  std::string arg0 = kGlyfsetProgramName;
  // The vector points into arg0's own buffer, so arg0 has to stay alive and unchanged until execv.
  char* argv[] = {arg0.data(), nullptr};
  int report[2];
  // The pipe tells a failed start from a successful one. Its ends close on exec, so a program that
  // starts leaves the parent reading end of file, while a child that fails writes its errno first.
  if (pipe2(report, O_CLOEXEC) != 0) return Result::kStartFailed;
  const pid_t pid = fork();
  if (pid < 0) {
    close(report[0]);
    close(report[1]);
    return Result::kStartFailed;
  }
  if (pid == 0) {
    // Keeps the program from inheriting descriptors the panel's process has open. Standard input,
    // output and error stay, and so does the report end, which exec closes by itself.
    for (int fd = 3; fd < 1024; ++fd) {
      if (fd != report[1]) close(fd);
    }
    int err = 0;
    // The working directory is how Glyfset learns the folder, so this has to come before execv. A
    // folder that can't be entered is reported the same way as a program that can't be run.
    if (chdir(folder.c_str()) != 0) {
      err = errno;
    } else {
      execv(program.c_str(), argv);
      err = errno;
    }
    ssize_t unused = write(report[1], &err, sizeof err);
    (void)unused;
    // Leaves without running exit handlers or flushing stdio buffers, which are copies of the
    // parent's.
    _exit(127);
  }
  // The parent must drop its own write end first, or the read below would never see end of file
  // once the program has started.
  close(report[1]);
  int child_error = 0;
  ssize_t got;
  do {
    got = read(report[0], &child_error, sizeof child_error);
  } while (got < 0 && errno == EINTR);
  close(report[0]);
  if (got > 0) {
    // The child is already on its way out; waiting for it here keeps it from staying behind as a
    // zombie.
    while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
    return Result::kStartFailed;
  }
  // The steady clock keeps the limit independent of changes to the system time. The calling thread
  // is blocked for the whole wait, looking every 20 ms, and the child is checked at least once
  // even with an allowance of zero.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(total_wait_ms_);
  for (;;) {
    const pid_t done = waitpid(pid, nullptr, WNOHANG);
    // An error other than an interrupted call means there is no child left to wait for, which
    // counts as ended.
    if (done == pid || (done < 0 && errno != EINTR)) return Result::kDone;
    if (std::chrono::steady_clock::now() >= deadline) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  kill(pid, SIGKILL);
  while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
  }
  return Result::kTerminated;
}

// ---------------------------------------------------------------------------

CShapeListBox::CShapeListBox(CShapeLibraryBar* bar, QWidget* parent) : QListWidget(parent), bar_(bar) {
  // Dragging works on one tile at a time. Sorting stays off so that the tiles keep the order in
  // which the bar adds them, which is record order.
  setSelectionMode(QAbstractItemView::SingleSelection);
  setUniformItemSizes(true);
  setSortingEnabled(false);
}

void CShapeListBox::mousePressEvent(QMouseEvent* event) {
  // The base class goes first so that the pressed tile is already current and selected when the
  // drag is considered.
  QListWidget::mousePressEvent(event);
  if (event->button() != Qt::LeftButton) return;
  QListWidgetItem* item = currentItem();
  if (item == nullptr || !item->isSelected()) return;
  // The current tile may lie elsewhere when the press hits empty space, so the drag starts just
  // when the press is inside that tile. The bar answers the message with BeginShapeDrag.
  if (visualItemRect(item).contains(event->position().toPoint())) {
    MessageCore::Instance().Send(bar_->handle(), UWM_BEGIN_SHAPE_DRAG);
  }
}

QRegion CShapeListBox::visualRegionForSelection(const QItemSelection& selection) const {
  QRegion region;
  for (const QRect& tile : QListWidget::visualRegionForSelection(selection)) {
    region += tile.adjusted(-kShapeFrameReach, -kShapeFrameReach, kShapeFrameReach, kShapeFrameReach);
  }
  return region;
}

void CShapeListBox::paintEvent(QPaintEvent* event) {
  // The view draws the tiles that meet the event's rectangle; the painter
  // stays clipped to the region that needs it, so the tiles around it only
  // draw their frames' part inside.
  QPaintEvent wider(event->rect().adjusted(-kShapeFrameReach, -kShapeFrameReach, kShapeFrameReach, kShapeFrameReach));
  QListWidget::paintEvent(&wider);
}

// ---------------------------------------------------------------------------

CShapeLibraryBar::CShapeLibraryBar(QWidget* parent) : QWidget(parent) {
  // The handle is what the shape list sends its drag request to. It is given back in the
  // destructor, so no message reaches a destroyed bar.
  handle_ = MessageCore::Instance().Register(this);
  setWindowTitle(QStringLiteral("シェープライブラリー"));

  shapes_ = new CShapeListBox(this, this);
  shapes_->setItemDelegate(new ShapeItemDelegate(this, shapes_));
  shapes_->setToolTip(QStringLiteral("シェープライブラリー"));
  keywords_ = new QListWidget(this);
  keywords_->setToolTip(QStringLiteral("キーワード一覧"));
  search_ = new QLineEdit(this);
  search_->setToolTip(QStringLiteral("シェープの検索"));
  line_button_ = new CColorButton(QStringLiteral("線の色"), this);
  line_button_->setToolTip(QStringLiteral("シェープの線の色を変更します。"));
  fill_button_ = new CColorButton(QStringLiteral("塗りつぶし"), this);
  fill_button_->setToolTip(QStringLiteral("シェープの塗りつぶしの色を変更します。"));
  no_fill_ = new QCheckBox(QStringLiteral("塗りつぶしなし"), this);
  no_line_ = new QCheckBox(QStringLiteral("線なし"), this);
  width_ = new QSlider(Qt::Horizontal, this);
  width_->setToolTip(QStringLiteral("線の太さ"));
  const std::pair<QWidget*, uint32_t> status_texts[] = {{shapes_, 1201},      {keywords_, 1202},    {search_, 1203},
                                                        {line_button_, 1204}, {fill_button_, 1205}, {no_fill_, 1206},
                                                        {no_line_, 1207},     {width_, 1208}};
  for (const auto& [control, id] : status_texts) control->setStatusTip(CommandStatusText(id));

  auto* grid = new QGridLayout(this);
  grid->addWidget(new QLabel(QStringLiteral("キーワード"), this), 0, 0);
  grid->addWidget(keywords_, 1, 0, 1, 2);
  grid->addWidget(new QLabel(QStringLiteral("シェープの検索"), this), 2, 0);
  grid->addWidget(search_, 2, 1);
  grid->addWidget(fill_button_, 3, 0);
  grid->addWidget(no_fill_, 3, 1);
  grid->addWidget(line_button_, 4, 0);
  grid->addWidget(no_line_, 4, 1);
  grid->addWidget(new QLabel(QStringLiteral("線の太さ"), this), 5, 0);
  grid->addWidget(width_, 5, 1);
  grid->addWidget(shapes_, 0, 2, 7, 1);
  grid->setColumnStretch(2, 1);
  grid->setRowStretch(6, 1);

  // Any change of the current row refilters the shapes. Code that rebuilds the list or moves the
  // row itself blocks this signal and calls the filter once when it is done.
  connect(keywords_, &QListWidget::currentRowChanged, this, [this](int) { FilterShapesByKeyword(); });
  connect(search_, &QLineEdit::textChanged, this, &CShapeLibraryBar::OnSearchTextChanged);
  connect(fill_button_, &QPushButton::clicked, this, [this] {
    if (fill_button_->PickColor()) {
      fill_button_->UpdateTextColor();
      SetFillColor(fill_button_->GetColor());
    }
  });
  connect(line_button_, &QPushButton::clicked, this, [this] {
    if (line_button_->PickColor()) {
      line_button_->UpdateTextColor();
      SetLineColor(line_button_->GetColor());
    }
  });
  // The clicked signal comes from the user's action and not from setChecked, so SyncSwitches can
  // set both boxes without coming back here.
  connect(no_fill_, &QCheckBox::clicked, this, [this](bool checked) { SetFillOff(checked); });
  connect(no_line_, &QCheckBox::clicked, this, [this](bool checked) { SetLineOff(checked); });
  connect(width_, &QSlider::valueChanged, this, [this](int value) { SetLineWidth(value); });
}

CShapeLibraryBar::~CShapeLibraryBar() { MessageCore::Instance().Unregister(handle_); }

void CShapeLibraryBar::InitBar() {
  // Without a main frame the background keeps its initial white.
  if (MessageCore::Instance().main_frame() != 0) {
    background_ = static_cast<COLORREF>(MessageCore::Instance().SendToMainFrame(UWM_GET_STAGE_COLOR));
  }
  OnInitDialogBar();
}

void CShapeLibraryBar::OnInitDialogBar() {
  preview_ = Dib(kShapePreviewSide, kShapePreviewSide);
  preview_.Fill(background_);
  fill_button_->SetColor(fillColor_);
  fill_button_->UpdateTextColor();
  line_button_->SetColor(lineColor_);
  line_button_->UpdateTextColor();
  {
    // Without the block, setRange would lift the slider from 0 to 1 and SetLineWidth would store
    // that 1, so a width of 4 set earlier would be lost before setValue reads it.
    const QSignalBlocker block(width_);
    width_->setRange(1, 10);
    width_->setValue(lineWidth_);
  }
  SyncSwitches();
  LoadShapeLibrary();
  FillKeywordList("");
  // Row 0 is the show-all entry, so a count above 1 means that at least one keyword was found.
  // With an empty library no row is chosen and the shape list stays empty.
  if (keywords_->count() > 1) {
    const QSignalBlocker block(keywords_);
    keywords_->setCurrentRow(0);
  }
  if (keywords_->count() > 1) FilterShapesByKeyword();
}

void CShapeLibraryBar::LoadShapeLibrary() {
  std::string folder = store_folder_;
  if (folder.empty()) {
    const std::string app = GetAppDataFolder();
    if (app.empty()) return;
    folder = JoinPath(app, kShapeStoreFolderName);
  }
  std::error_code ec;
  std::filesystem::create_directory(folder, ec);
  // An existing folder is fine. Just one level is created, so the folder above it must already be
  // there.
  if (ec && !std::filesystem::is_directory(folder)) return;

  // The two files belong together, so one missing file is enough to have both written. When the
  // run fails the user has been told by RunGlyfset and nothing is read.
  if (!std::filesystem::exists(JoinPath(folder, kShapeBankFileName)) ||
      !std::filesystem::exists(JoinPath(folder, kShapeFontsFileName))) {
    if (!RunGlyfset(folder)) return;
  }
  auto installed = font_available_;
  if (!installed) installed = [](const LogFont& lf) { return GetFontService().IsFontAvailable(lf); };
  try {
    library_ = ReadShapeLibrary(folder, installed);
  } catch (const DamagedError&) {
    library_ = {};
    RunGlyfset(folder);
  } catch (const std::system_error&) {
    library_ = {};
    RunGlyfset(folder);
  }
}

bool CShapeLibraryBar::RunGlyfset(const std::string& folder) {
  // A runner that was set from outside is used as it is and stays its owner's. Otherwise the
  // default one is made at the first need and kept for later runs.
  IGlyfsetRunner* runner = runner_;
  if (runner == nullptr) {
    if (!default_runner_) default_runner_ = std::make_unique<PosixGlyfsetRunner>();
    runner = default_runner_.get();
  }
  switch (runner->Run(folder)) {
    case IGlyfsetRunner::Result::kDone: return true;
    case IGlyfsetRunner::Result::kStartFailed: EditorServices().ShowMessage(kMsgGlyfsetStartFailed); return false;
    case IGlyfsetRunner::Result::kTimedOut: EditorServices().ShowMessage(kMsgGlyfsetTimedOut); return false;
    case IGlyfsetRunner::Result::kTerminated: EditorServices().ShowMessage(kMsgGlyfsetTerminated); return false;
  }
  return false;
}

// Inserts at the sorted place in both the text vector and the list widget. Entry 0 must exist
// already, because the search starts one past the beginning. With the show-all entry, "A" and "C"
// present, "B" goes to row 2.
void CShapeLibraryBar::AddKeyword(const std::string& keyword) {
  // The first entry stays first; the rest are kept sorted as the user reads them.
  auto it = std::lower_bound(keyword_texts_.begin() + 1, keyword_texts_.end(), keyword,
                             [](const std::string& a, const std::string& b) { return CompareCp932(a, b) < 0; });
  // The row is worked out before the insert, which invalidates the iterator.
  const int row = static_cast<int>(it - keyword_texts_.begin());
  keyword_texts_.insert(it, keyword);
  keywords_->insertItem(row, FromCp932(keyword));
}

void CShapeLibraryBar::FillKeywordList(const std::string& filter) {
  // Clearing and inserting move the current row; unblocked, that would refilter the shapes against
  // a half-built list.
  const QSignalBlocker block(keywords_);
  keywords_->clear();
  keyword_texts_.clear();
  const std::string show_all = Utf8ToCp932(kShowAllKeywords).value_or("");
  keyword_texts_.push_back(show_all);
  keywords_->addItem(QString::fromUtf8(kShowAllKeywords));
  for (const ShapeBankRecord& record : library_.shapes) {
    for (const std::string& piece : SplitKeywords(record.Keywords())) {
      // The first spelling met is the one kept: after "Arrow", a later "arrow" adds nothing. The
      // scan covers every text in the list, the show-all entry included.
      const bool present = std::any_of(keyword_texts_.begin(), keyword_texts_.end(),
                                       [&](const std::string& k) { return EqualsIgnoringAsciiCase(k, piece); });
      if (present) continue;
      if (filter.empty() || FindCp932(piece, filter) != std::string_view::npos) AddKeyword(piece);
    }
  }
}

void CShapeLibraryBar::FilterShapesByKeyword() {
  const int row = keywords_->currentRow();
  // With no current row the shape list is left as it was.
  if (row < 0 || row >= static_cast<int>(keyword_texts_.size())) return;
  shapes_->clear();
  const std::string& keyword = keyword_texts_[static_cast<size_t>(row)];
  // Show-all is recognised by its position, not by its text.
  const bool all = row == 0;
  for (size_t i = 0; i < library_.shapes.size(); ++i) {
    // Whole characters only: a byte search could match the trail byte of
    // one character and the lead byte of the next.
    if (all || FindCp932(library_.shapes[i].Keywords(), keyword) != std::string_view::npos) {
      auto* item = new QListWidgetItem;
      // Filtering makes rows and record indices differ: if records 2 and 5 match, rows 0 and 1
      // carry 2 and 5. Painting and dragging go by this stored index.
      item->setData(Qt::UserRole, static_cast<int>(i));
      item->setSizeHint(QSize(200, kShapeItemHeight));
      shapes_->addItem(item);
    }
  }
}

void CShapeLibraryBar::OnSearchTextChanged(const QString& text) {
  const std::optional<std::string> cp932 = Utf8ToCp932(text.toStdString());
  if (!cp932) {
    // A text with no Shift-JIS form is in no keyword.
    FillKeywordList("");
    const QSignalBlocker block(keywords_);
    // Removes all but the show-all entry, one from each side per turn. The widget loses row 1 and
    // the vector its last text, so the two agree again just when the loop ends. takeItem hands the
    // item over, hence the delete.
    while (keywords_->count() > 1) {
      delete keywords_->takeItem(1);
      keyword_texts_.pop_back();
    }
  } else {
    FillKeywordList(TrimCp932(*cp932));
  }
  // No keyword matches the search, so there are no shapes to offer.
  if (keywords_->count() < 2) {
    shapes_->clear();
    return;
  }
  {
    const QSignalBlocker block(keywords_);
    // Row 1 is the first keyword below show-all, so typing shows the shapes of the first match at
    // once.
    keywords_->setCurrentRow(1);
  }
  FilterShapesByKeyword();
}

int CShapeLibraryBar::RecordOfRow(int row) const {
  QListWidgetItem* item = shapes_->item(row);
  // A row outside the list has no item and gives -1.
  return item == nullptr ? -1 : item->data(Qt::UserRole).toInt();
}

// The tiles are painted on the viewport, so it is the viewport that is updated. The repaint is
// queued, and several changes in a row can share one.
void CShapeLibraryBar::RedrawShapes() { shapes_->viewport()->update(); }

// Brings the controls in line with fillOn_ and lineOn_. The boxes mean the opposite of the flags,
// and a colour can be picked just while its part is on.
void CShapeLibraryBar::SyncSwitches() {
  const QSignalBlocker b1(no_fill_);
  const QSignalBlocker b2(no_line_);
  no_fill_->setChecked(!fillOn_);
  no_line_->setChecked(!lineOn_);
  fill_button_->setEnabled(fillOn_);
  line_button_->setEnabled(lineOn_);
}

void CShapeLibraryBar::SetLineOff(bool off) {
  lineOn_ = !off;
  // Turning the line off while the fill is off turns the fill back on, and SyncSwitches then
  // clears the other box.
  if (off && !fillOn_) fillOn_ = true;  // never both off
  SyncSwitches();
  RedrawShapes();
}

void CShapeLibraryBar::SetFillOff(bool off) {
  fillOn_ = !off;
  if (off && !lineOn_) lineOn_ = true;
  SyncSwitches();
  RedrawShapes();
}

void CShapeLibraryBar::SetLineWidth(int width) {
  // Values from outside the slider are held to its range, so 14 becomes 10. An unchanged width
  // ends here without a repaint.
  width = std::clamp(width, 1, 10);
  if (width == lineWidth_) return;
  lineWidth_ = width;
  if (width_->value() != width) {
    const QSignalBlocker block(width_);
    width_->setValue(width);
  }
  // With the line off the new width is stored without a repaint.
  if (lineOn_) RedrawShapes();
}

void CShapeLibraryBar::SetFillColor(COLORREF c) {
  fillColor_ = c;
  fill_button_->SetColor(c);
  RedrawShapes();
}

void CShapeLibraryBar::SetLineColor(COLORREF c) {
  lineColor_ = c;
  line_button_->SetColor(c);
  RedrawShapes();
}

// Fits a glyph's box into a 100-pixel square centred on (50, 50), with the larger side filling it.
// For left 100, top -700, right 600, bottom 300 the larger side is 1000: the scale is 100 per
// mille, the scaled box runs from (10, -70) to (60, 30), and the offset (15, 70) moves it to (25,
// 0) to (75, 100).
std::optional<CShapeLibraryBar::PreviewPlacement> CShapeLibraryBar::PlacePreview(const RECT& b) {
  const int32_t width = b.right - b.left;
  const int32_t height = b.bottom - b.top;
  // A glyph without an ink box would make the scale a division by zero.
  if (width <= 0 || height <= 0) return std::nullopt;
  const bool wide = static_cast<double>(width) / static_cast<double>(height) > 1.0;
  const int32_t larger = wide ? width : height;
  PreviewPlacement p;
  p.scale = MulDiv(100, 1000, larger);
  const int32_t left = MulDiv(b.left, 100, larger);
  const int32_t top = MulDiv(b.top, 100, larger);
  const int32_t right = MulDiv(b.right, 100, larger);
  const int32_t bottom = MulDiv(b.bottom, 100, larger);
  p.offset.x = 50 - (left + right) / 2;
  p.offset.y = 50 - (top + bottom) / 2;
  return p;
}

bool CShapeLibraryBar::RenderPreview(const ShapeBankRecord& record) {
  if (preview_.IsNull()) preview_ = Dib(kShapePreviewSide, kShapePreviewSide);
  // Filling comes before any check, so a record that can't be drawn leaves plain background
  // instead of the glyph rendered before it.
  preview_.Fill(background_);
  if (record.font_index >= library_.fonts.size()) return false;
  CShapeCharacter shape;
  shape.SetFillColor(fillColor_);
  shape.SetLineColor(lineColor_);
  shape.SetFillOn(fillOn_);
  shape.SetLineOn(lineOn_);
  shape.SetLineWidth(lineWidth_);
  shape.SetFont(library_.fonts[record.font_index]);
  shape.SetName(Utf8ToCp932("シェープ").value_or(""));
  shape.SetGlyph(record.code);
  // The bounds are asked for after the font and the glyph code are set, since the placement
  // depends on both.
  const std::optional<PreviewPlacement> place = PlacePreview(shape.GetBounds());
  if (!place) return false;
  CFrameXForm xf;
  xf.x = place->offset.x;
  xf.y = place->offset.y;
  xf.scaleX = place->scale;
  xf.scaleY = place->scale;
  shape.Draw(preview_, xf);
  return true;
}

void CShapeLibraryBar::DrawShapeItem(QPainter* painter, const QRect& rect, int record_index, bool selected) {
  if (record_index >= 0 && static_cast<size_t>(record_index) < library_.shapes.size()) {
    const ShapeBankRecord& record = library_.shapes[static_cast<size_t>(record_index)];
    // The result is not needed: on failure the bitmap holds the plain background, and the tile
    // still gets its text and frame. The bitmap is shared, so it is copied out before the next
    // tile renders.
    RenderPreview(record);
    QImage image(kShapePreviewSide, kShapePreviewSide, QImage::Format_RGB888);
    for (int y = 0; y < kShapePreviewSide; ++y) {
      const uint8_t* src = preview_.RowTopDown(y);
      uchar* dst = image.scanLine(y);
      for (int x = 0; x < kShapePreviewSide; ++x) {
        // The bitmap stores blue, green, red and the image wants red, green, blue, so the outer
        // two bytes change places.
        dst[3 * x] = src[3 * x + 2];
        dst[3 * x + 1] = src[3 * x + 1];
        dst[3 * x + 2] = src[3 * x];
      }
    }
    painter->drawImage(QRect(rect.left() + 5, rect.top() + 3, 103, 103), image);
    painter->setPen(Qt::black);
    // QRect's right() is the last column inside, so 1 is added to get the edge. A tile 200 wide at
    // x = 0 leaves 200 - 110 = 90 pixels for the text.
    const QRect text_rect(rect.left() + 110, rect.top() + 5, rect.right() + 1 - (rect.left() + 110),
                          rect.height() - 10);
    // Left-aligned: a text longer than the band loses its end, not both ends.
    painter->drawText(text_rect, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, FromCp932(record.Keywords()));
  }
  QPen pen(selected ? QColor(0, 0, 255) : QColor(255, 255, 255));
  pen.setWidth(3);
  painter->setPen(pen);
  painter->setBrush(Qt::NoBrush);
  const int right = rect.right() + 1;
  const int bottom = rect.bottom() + 1;
  // For a 200 by 110 tile at the origin the corners are (0, -1) and (198, 106); the top edge thus
  // lies above the tile, which is why the list widens its repaints.
  const QPoint frame[] = {
      {rect.left(), rect.top() - 1}, {right - 2, rect.top() - 1}, {right - 2, bottom - 4}, {rect.left(), bottom - 4}};
  painter->drawPolygon(frame, 4);
}

// Copies the font and the settings of this moment into the record, so the receiver needs neither
// the library nor the panel. Both indices are checked before use.
std::optional<ShapeDragData> CShapeLibraryBar::MakeShapeDragData() const {
  QListWidgetItem* item = shapes_->currentItem();
  if (item == nullptr || !item->isSelected()) return std::nullopt;
  const int index = item->data(Qt::UserRole).toInt();
  if (index < 0 || static_cast<size_t>(index) >= library_.shapes.size()) return std::nullopt;
  const ShapeBankRecord& record = library_.shapes[static_cast<size_t>(index)];
  if (record.font_index >= library_.fonts.size()) return std::nullopt;
  ShapeDragData data;
  data.code = record.code;
  data.font = library_.fonts[record.font_index];
  data.fillOn = fillOn_ ? 1 : 0;
  data.fillColor = fillColor_;
  data.lineOn = lineOn_ ? 1 : 0;
  data.lineColor = lineColor_;
  data.lineWidth = lineWidth_;
  return data;
}

std::unique_ptr<QMimeData> CShapeLibraryBar::CreateShapeDragMimeData() const {
  const std::optional<ShapeDragData> data = MakeShapeDragData();
  if (!data) return nullptr;
  const auto bytes = data->ToBytes();
  auto mime = std::make_unique<QMimeData>();
  // The format name is made anew for each drag because loading a document renames the formats.
  mime->setData(QString::fromStdString(MakeClipboardMimeType(kCfFontShapeLibrary)),
                QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size())));
  return mime;
}

int CShapeLibraryBar::BeginShapeDrag() {
  std::unique_ptr<QMimeData> mime = CreateShapeDragMimeData();
  if (!mime) return 0;
  auto* drag = new QDrag(shapes_);
  // The drag object takes over the data. exec then returns when the drag has ended, and the result
  // is 1 whether or not anything accepted the drop.
  drag->setMimeData(mime.release());
  drag->exec(Qt::CopyAction);
  return 1;
}

LRESULT CShapeLibraryBar::OnMessage(uint32_t msg, WPARAM, LPARAM l) {
  switch (msg) {
    case UWM_SET_STAGE_PROPERTIES:
      // The colour comes in the last parameter; the size that the stage view reads from the same
      // message is of no use here.
      background_ = static_cast<COLORREF>(l);
      RedrawShapes();
      return 1;
    case UWM_BEGIN_SHAPE_DRAG: return BeginShapeDrag();
    default: return 0;
  }
}

}  // namespace morva
