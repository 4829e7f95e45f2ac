#pragma once
// The player's main window: menus, the toolbar with its frame slider and
// counter, the status bar, the recent-file list, and full screen with the
// rules that end a show started full screen from the command line.

#include <QByteArray>
#include <QLabel>
#include <QMainWindow>
#include <QPoint>
#include <QRect>
#include <QSlider>
#include <QString>
#include <QTimer>
#include <QToolBar>

#include <array>
#include <functional>
#include <map>
#include <memory>

#include "platform/messages.h"
#include "platform/recent_file_list.h"
#include "player/lock_key_state.h"
#include "player/player_doc.h"
#include "player/player_view.h"

class QAction;

namespace morva::player {

// The rate text of the properties dialog: "%.2f" of rate/256 without
// trailing zeros (and point), "---" for a rate of 0.
QString FormatFrameRate(uint16_t rate);

// The full-screen cursor watch, ticked every 200 ms: the first tick only
// arms; then a movement ends a screen-saver show, and otherwise the cursor
// hides after more than 20 still ticks.
class CursorWatch {
 public:
  enum class Action { kNone, kHideCursor, kShowCursor, kLeave };
  Action Tick(QPoint cursor, bool screen_saver);
  void Reset() { still_ = 0; armed_ = false; }

 private:
  QPoint last_{0, 0};
  int still_ = 0;
  bool armed_ = false;
};

// Where the pinned floating toolbar goes next, ticked every 100 ms: while
// the cursor is in the band as high as the bar at the top of the screen it
// slides down 10 pixels a tick until it is fully shown; otherwise it creeps
// up one pixel a tick until only the part below its first button's height
// stays on the screen.
int NextPinnedY(int y, QPoint cursor, int bar_height, int first_button_height);

// Where a window whose frame is `frame` goes so that it lies on `area` (the
// screen's free area): moved back as far as it passes the right or bottom
// edge; a window larger than the area keeps its top-left corner, and with it
// the caption, on the area. The size stays.
QPoint PlaceOnScreen(const QRect& frame, const QRect& area);

class CFrameSliderBar : public QToolBar {
 public:
  static constexpr int kPinTimerMs = 100;

  explicit CFrameSliderBar(QWidget* parent);
  QSlider* slider() const { return slider_; }
  QLabel* counter() const { return counter_; }

  // Pinning: while the bar floats over the full-screen frame it hides at the
  // top edge and comes back when the cursor reaches it.
  void SetPinning(bool on) { pinning_ = on; }
  bool pinning() const { return pinning_; }
  // Floats the bar over `frame` at the pinned position, or ends floating.
  void SetFloatingOver(QWidget* frame);
  bool is_floating() const { return floating_; }
  QPoint pinned_pos() const { return pinned_; }
  // One tick of the pin timer with the cursor at `cursor` (frame coordinates).
  void OnPinTimer(QPoint cursor);
  const QTimer& pin_timer() const { return pin_timer_; }

 private:
  QSlider* slider_;
  QLabel* counter_;
  bool pinning_ = false;
  bool floating_ = false;
  QPoint pinned_{0, 0};
  QTimer pin_timer_;
};

class CMainFrame : public QMainWindow {
  Q_OBJECT

 public:
  explicit CMainFrame(uint32_t options, QWidget* parent = nullptr);
  ~CMainFrame() override;

  CMorvaSAPlayerDoc& document() { return doc_; }
  CMorvaSAPlayerView* view() { return view_; }
  CFrameSliderBar* tool_bar() { return toolbar_; }
  QAction* action(int id) const;

  // Document flow.
  void OnNewDocument();
  bool OpenDocumentFile(const QString& path);
  const CRecentFileList& recent_files() const { return recent_; }

  // Carries out a command now: the view first, then the frame.
  void OnCommand(int id);
  // Carries it out from the event loop.
  void PostCommand(int id);
  // The player's private messages.
  LRESULT SendPlayerMessage(uint32_t message, WPARAM wparam);
  // Enables and shows the commands' actions for the current state.
  void UpdateCommandUI();

  bool is_full_screen() const { return full_screen_; }
  bool is_command_line_show() const { return command_line_show_; }
  bool is_screen_saver() const { return screen_saver_; }
  // The application lost activation.
  void OnApplicationDeactivated();
  // One tick of the full-screen cursor watch, with the cursor at `cursor`.
  void OnCursorTimer(QPoint cursor);

  // Moves the window onto the free area of its screen (PlaceOnScreen). It
  // runs by itself once, when the window first shows in its normal state,
  // so wherever its place came from (the window manager, the place it was
  // given before) the window opens whole on the screen.
  void MoveOntoScreen();

  // The lock-key indicators of the status bar: KANA, CAP, NUM, SCRL.
  void SetLockKeySource(std::unique_ptr<ILockKeySource> source);
  void UpdateLockIndicators();
  QLabel* lock_indicator(int index) const { return lock_panes_[static_cast<size_t>(index)]; }

  // Opens the help at `topic` (0: its contents). F1 in any of the player's
  // windows opens kPlayerHelpTopic.
  void ShowHelp(int topic);
  // Where the help is looked for (tests); the program's own folder unless set.
  void SetHelpFolder(const QString& folder) { help_folder_ = folder; }

  // Replaces the message box of failures (tests).
  void SetErrorReporter(std::function<void(const QString&)> reporter) { report_error_ = std::move(reporter); }

 signals:
  void FullScreenChanged(bool full_screen);

 protected:
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void CreateActions();
  void CreateMenus();
  void RebuildRecentMenu();
  // Opens entry `index` of the recent-file list; an entry that fails to
  // open leaves the list.
  void OpenRecentFile(size_t index);
  void CreatePaneKeys();
  // Moves the keyboard focus `step` panes on (1) or back (-1).
  void FocusPane(int step);
  void EnterFullScreen();
  void LeaveFullScreen();
  void ShowAbout();
  void ShowProperties();
  void OpenWithDialog();
  void ReportError(const QString& text);

  uint32_t options_;
  CMorvaSAPlayerDoc doc_;
  CMorvaSAPlayerView* view_;
  CFrameSliderBar* toolbar_;
  std::map<int, QAction*> actions_;
  QAction* leave_key_ = nullptr;
  std::array<QAction*, 4> recent_actions_{};
  QAction* recent_placeholder_ = nullptr;
  CRecentFileList recent_{4};
  bool command_line_show_ = false;
  bool screen_saver_ = false;
  bool full_screen_ = false;
  bool status_bar_shown_ = true;
  bool tool_bar_shown_ = true;
  QByteArray normal_geometry_;
  bool placed_on_screen_ = false;
  QTimer cursor_timer_;
  CursorWatch cursor_watch_;
  std::unique_ptr<ILockKeySource> lock_keys_;
  std::array<QLabel*, 4> lock_panes_{};
  QTimer lock_timer_;
  std::function<void(const QString&)> report_error_;
  QString help_folder_;
};

}  // namespace morva::player
