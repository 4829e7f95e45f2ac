#pragma once
// The full-screen saver: a frameless window over the whole desktop that plays
// the movie with the trailer's options and ends on input as they allow.

#include <QColor>
#include <QDialog>
#include <QPoint>
#include <QTimer>

#include <functional>

#include "saver/saver_file.h"
#include "saver/saver_logic.h"
#include "saver/saver_movie_control.h"

class QMenu;

namespace morva {

class CSaverDlg : public QDialog {
  Q_OBJECT
 public:
  CSaverDlg(const QString& movie_path, const ScreenSaverTrailer& trailer, const SaverSwfHeader& header,
            SaverControlFactory factory = DefaultSaverControlFactory(), QWidget* parent = nullptr);
  ~CSaverDlg() override;

  // Seams for tests; the defaults use the real cursor, message box and dialog.
  void SetCursorSource(std::function<QPoint()> source) { cursor_source_ = std::move(source); }
  void SetErrorReporter(std::function<void(const QString&)> report) { report_error_ = std::move(report); }
  void SetAboutRunner(std::function<void()> run) { run_about_ = std::move(run); }
  // Whether losing activation to another program ends the saver.
  void SetQuitOnDeactivate(bool on) { quit_on_deactivate_ = on; }

  // Places the window, creates the player and loads the movie. False (after
  // telling the user) when the player cannot be made.
  bool Initialize();
  // Initialize, then run modally; 0 when the player could not be made.
  int Run();

  // One tick of the 200 ms cursor watch.
  void CursorTick();
  SaverMovieControl* control() const { return control_; }
  const SaverLayout& layout() const { return layout_; }
  bool quit_requested() const { return quit_requested_; }
  bool ended() const { return ended_; }
  bool cursor_hidden() const { return cursor_hidden_; }
  // The pop-up menu: "終了", a separator, the about command.
  QMenu* CreatePopupMenu();

 public slots:
  // The dialog's own OK and Cancel do nothing: Enter and the dialog's Escape
  // handling never end the saver.
  void accept() override {}
  void reject() override {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void Layout();
  void End();
  void Quit();
  void OnFSCommand(const QString& command, const QString& args);
  void ShowAbout();
  void ShowPopupMenu(QPoint global);
  void HideCursor();
  void ShowCursor();

  QString movie_path_;
  ScreenSaverTrailer trailer_;
  SaverSwfHeader header_;
  SaverControlFactory factory_;
  QColor background_;
  SaverMovieControl* control_ = nullptr;
  SaverLayout layout_;
  QTimer cursor_timer_;
  SaverCursorWatch cursor_watch_;
  bool cursor_hidden_ = false;
  bool quit_requested_ = false;
  bool quit_on_deactivate_ = true;
  bool was_active_ = false;
  bool in_menu_ = false;
  bool ended_ = false;
  std::function<QPoint()> cursor_source_;
  std::function<void(const QString&)> report_error_;
  std::function<void()> run_about_;
};

}  // namespace morva
