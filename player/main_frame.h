#pragma once
// The player's main window: menus, the toolbar with its frame slider and
// counter, the status bar, the recent-file list, and full screen with the
// rules that end a show started full screen from the command line.

#include <QLabel>
#include <QMainWindow>
#include <QPoint>
#include <QSlider>
#include <QString>
#include <QTimer>
#include <QToolBar>

#include <functional>
#include <map>

#include "platform/messages.h"
#include "platform/recent_file_list.h"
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

class CFrameSliderBar : public QToolBar {
 public:
  explicit CFrameSliderBar(QWidget* parent);
  QSlider* slider() const { return slider_; }
  QLabel* counter() const { return counter_; }

 private:
  QSlider* slider_;
  QLabel* counter_;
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

  // Replaces the message box of failures (tests).
  void SetErrorReporter(std::function<void(const QString&)> reporter) { report_error_ = std::move(reporter); }

 signals:
  void FullScreenChanged(bool full_screen);

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void CreateActions();
  void CreateMenus();
  void RebuildRecentMenu();
  void EnterFullScreen();
  void LeaveFullScreen();
  void ShowAbout();
  void ShowProperties();
  void OpenWithDialog();
  void ShowHelp();
  void ReportError(const QString& text);

  uint32_t options_;
  CMorvaSAPlayerDoc doc_;
  CMorvaSAPlayerView* view_;
  CFrameSliderBar* toolbar_;
  std::map<int, QAction*> actions_;
  QMenu* recent_menu_ = nullptr;
  CRecentFileList recent_{4};
  bool command_line_show_ = false;
  bool screen_saver_ = false;
  bool full_screen_ = false;
  bool status_bar_shown_ = true;
  bool tool_bar_shown_ = true;
  QTimer cursor_timer_;
  CursorWatch cursor_watch_;
  std::function<void(const QString&)> report_error_;
};

}  // namespace morva::player
