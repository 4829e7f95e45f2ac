#pragma once
// The shape library panel: the glyphs of the symbol fonts as ready-made
// shapes. The data are the two files Glyfset writes into the per-user
// "Shpstore" folder; the panel has Glyfset write them when they are missing
// or damaged. The user narrows the list by keyword or a search text, picks
// the drawing settings, sees each glyph drawn with them and drags a glyph out
// as a ShapeDragData record.

#include <QItemSelection>
#include <QListWidget>
#include <QRegion>
#include <QStyledItemDelegate>
#include <QWidget>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "glyfset/shape_bank_file.h"
#include "model/shape_drag_record.h"
#include "platform/dib.h"
#include "platform/font_service.h"
#include "platform/geometry.h"
#include "platform/messages.h"

class QCheckBox;
class QLineEdit;
class QMimeData;
class QSlider;

namespace morva {

class CColorButton;
class CShapeLibraryBar;

inline constexpr int kShapeLibraryHelpContext = 172;
inline constexpr int kShapeItemHeight = 110;
inline constexpr int kShapePreviewSide = 102;

inline constexpr const char* kShowAllKeywords = "**** すべて表示 ****";
inline constexpr const char* kShapeStoreFolderName = "Shpstore";
inline constexpr const char* kGlyfsetProgramName = "Glyfset";

inline constexpr const char* kMsgGlyfsetStartFailed =
    "Glyfsetの起動に失敗し、シェープライブラリーの初期化を完了できません。\n"
    "アプリケーションが正しくセットアップされていません。";
inline constexpr const char* kMsgGlyfsetTimedOut =
    "Glyfsetの起動にタイムアウトが発生しました。シェープライブラリーの初期化を完了できません。";
inline constexpr const char* kMsgGlyfsetTerminated =
    "Glyfsetの起動時に強制終了され、シェープライブラリーの初期化に失敗しました。";

// The name a dropped shape gets before the library makes it unique.
inline constexpr const char* kDroppedShapeName = "シェープ";

// Runs Glyfset in a folder and waits for it.
class IGlyfsetRunner {
 public:
  enum class Result {
    kDone,         // the program ended by itself (its exit code is not judged)
    kStartFailed,  // it could not be started
    kTimedOut,     // it did not come up in time (kept for runners that can tell)
    kTerminated,   // it was still running at the end of the wait and was killed
  };
  virtual ~IGlyfsetRunner() = default;
  virtual Result Run(const std::string& folder) = 0;
};

// fork and exec of "Glyfset" beside the running program, with the folder as
// its current directory and an argument vector of its name alone. There is
// no input-idle state to wait for on Linux, so the whole allowance (10 s of
// start-up plus 21 one-second polls) goes to waiting for its exit, checked
// by polling; a program still running after that is killed.
class PosixGlyfsetRunner : public IGlyfsetRunner {
 public:
  static constexpr int kTotalWaitMs = 10000 + 21 * 1000;
  explicit PosixGlyfsetRunner(std::string program = {}, int total_wait_ms = kTotalWaitMs)
      : program_(std::move(program)), total_wait_ms_(total_wait_ms) {}
  Result Run(const std::string& folder) override;

 private:
  std::string program_;  // absolute path; "" = Glyfset beside the executable
  int total_wait_ms_;
};

// A tile's frame runs along its edges with a 3-pixel pen, so it reaches
// this far outside the tile's rectangle (its top edge lies in the rows of
// the tile above).
inline constexpr int kShapeFrameReach = 3;

class CShapeListBox : public QListWidget {
  Q_OBJECT
 public:
  CShapeListBox(CShapeLibraryBar* bar, QWidget* parent);

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  // A tile whose selection changes is repainted with its frame's reach, and
  // a repaint draws every tile whose frame reaches into it, so the frame of
  // a tile no longer chosen leaves no line behind in its neighbour's rows.
  QRegion visualRegionForSelection(const QItemSelection& selection) const override;
  void paintEvent(QPaintEvent* event) override;

 private:
  CShapeLibraryBar* bar_;
};

class CShapeLibraryBar : public QWidget, public IMessageTarget {
  Q_OBJECT
 public:
  explicit CShapeLibraryBar(QWidget* parent = nullptr);
  ~CShapeLibraryBar() override;

  // Defaults: the per-user "Shpstore" folder, the real Glyfset runner, the
  // font service's installed-font check. Set before InitBar.
  void SetStoreFolder(const std::string& folder) { store_folder_ = folder; }
  void SetGlyfsetRunner(IGlyfsetRunner* runner) { runner_ = runner; }
  void SetFontPredicate(std::function<bool(const LogFont&)> predicate) { font_available_ = std::move(predicate); }

  // Takes the stage colour from the main frame, reads the library and fills the lists.
  void InitBar();
  void OnInitDialogBar();
  void LoadShapeLibrary();
  // Has Glyfset write the files into `folder`; false (after the message) on failure.
  bool RunGlyfset(const std::string& folder);
  void FillKeywordList(const std::string& filter_cp932);
  void FilterShapesByKeyword();
  // The search box's text changed (UTF-8 from the edit).
  void OnSearchTextChanged(const QString& text);
  void SetLineOff(bool off);
  void SetFillOff(bool off);
  void SetLineWidth(int width);
  void SetFillColor(COLORREF c);
  void SetLineColor(COLORREF c);

  // The drag record of the selected glyph; nullopt when none is selected.
  std::optional<ShapeDragData> MakeShapeDragData() const;
  // The record under the program's drag format; null when nothing is selected.
  std::unique_ptr<QMimeData> CreateShapeDragMimeData() const;
  // Runs the drag of the selected glyph (copy only); 1, or 0 without a selection.
  int BeginShapeDrag();

  // Draws one glyph preview as the list shows it.
  void DrawShapeItem(QPainter* painter, const QRect& rect, int record_index, bool selected);
  // Renders a record's glyph into the preview bitmap; false when the glyph has no ink box.
  bool RenderPreview(const ShapeBankRecord& record);
  // Scale and move for a box: per-mille scale and the frame offset.
  struct PreviewPlacement {
    int32_t scale = 0;
    POINT offset{};
  };
  static std::optional<PreviewPlacement> PlacePreview(const RECT& bounds);

  LRESULT OnMessage(uint32_t msg, WPARAM w, LPARAM l) override;
  MsgHandle handle() const { return handle_; }

  const ShapeLibrary& library() const { return library_; }
  const Dib& preview() const { return preview_; }
  QListWidget* keyword_list() const { return keywords_; }
  CShapeListBox* shape_list() const { return shapes_; }
  QLineEdit* search_edit() const { return search_; }
  QCheckBox* fill_off_check() const { return no_fill_; }
  QCheckBox* line_off_check() const { return no_line_; }
  CColorButton* fill_button() const { return fill_button_; }
  CColorButton* line_button() const { return line_button_; }
  QSlider* width_slider() const { return width_; }
  COLORREF list_background() const { return background_; }
  bool fill_on() const { return fillOn_; }
  bool line_on() const { return lineOn_; }
  int line_width() const { return lineWidth_; }
  // The record index of a shape list row.
  int RecordOfRow(int row) const;

 private:
  void RedrawShapes();
  void SyncSwitches();
  void AddKeyword(const std::string& keyword_cp932);

  MsgHandle handle_ = 0;
  std::string store_folder_;
  IGlyfsetRunner* runner_ = nullptr;
  std::unique_ptr<PosixGlyfsetRunner> default_runner_;
  std::function<bool(const LogFont&)> font_available_;

  COLORREF fillColor_ = 0x808080;
  COLORREF lineColor_ = 0x000000;
  bool fillOn_ = true;
  bool lineOn_ = true;
  int lineWidth_ = 1;
  COLORREF background_ = 0xFFFFFF;
  Dib preview_;
  ShapeLibrary library_;
  // Keywords as CP932, parallel to the keyword list's rows.
  std::vector<std::string> keyword_texts_;

  CShapeListBox* shapes_ = nullptr;
  QListWidget* keywords_ = nullptr;
  QLineEdit* search_ = nullptr;
  CColorButton* line_button_ = nullptr;
  CColorButton* fill_button_ = nullptr;
  QCheckBox* no_fill_ = nullptr;
  QCheckBox* no_line_ = nullptr;
  QSlider* width_ = nullptr;
};

}  // namespace morva
