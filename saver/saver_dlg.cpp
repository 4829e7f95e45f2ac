/*
 * Runs the movie in a full-screen window and turns input, cursor movement, movie commands and
 * deactivation into the end of the saver. Initialize creates and loads the player, then an
 * application-wide event filter and a timer feed the decision functions of saver_logic, whose
 * answers are carried out here. Every ending goes through End, which sets ended_; code that
 * returns from a nested event loop or from loading tests that flag before it goes on. Quit also
 * sets quit_requested_, so a caller can tell a movie command or deactivation from user input.
 */
#include "saver/saver_dlg.h"

#include <QCloseEvent>
#include <QCursor>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>

#include "saver/saver_about_dlg.h"

namespace morva {
namespace {

// SaverCursorWatch counts in these ticks: its 22nd tick at rest after a move asks to hide the
// cursor, about 4.4 seconds at 200 ms.
constexpr int kCursorTimerMs = 200;

SaverKey KeyOf(int qt_key) {
  switch (qt_key) {
    case Qt::Key_Escape: return SaverKey::kEscape;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return SaverKey::kTab;
    case Qt::Key_Menu: return SaverKey::kMenu;
    default: return SaverKey::kOther;
  }
}

}  // namespace

CSaverDlg::CSaverDlg(const QString& movie_path, const ScreenSaverTrailer& trailer, const SaverSwfHeader& header,
                     SaverControlFactory factory, QWidget* parent)
    : QDialog(parent, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      movie_path_(movie_path),
      trailer_(trailer),
      header_(header),
      factory_(std::move(factory)) {
  // COLORREF is 0x00BBGGRR.
  background_ = QColor(trailer.Background & 0xFF, (trailer.Background >> 8) & 0xFF, (trailer.Background >> 16) & 0xFF);
  setWindowTitle(QStringLiteral("Morva Flash Screen Saver"));
  cursor_source_ = [] { return QCursor::pos(); };
  report_error_ = [this](const QString& text) { QMessageBox::critical(this, windowTitle(), text); };
  run_about_ = [this] {
    CSaverAboutDlg about(trailer_, QString::fromStdString(ProgramTitleFromPath(GetOwnPath())), this);
    about.exec();
  };
  connect(&cursor_timer_, &QTimer::timeout, this, &CSaverDlg::CursorTick);
  // This follows the whole application, not this window, so activating the saver's own about box
  // does not end it. was_active_ ignores inactive states reported before the first activation.
  connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
    if (state == Qt::ApplicationActive) {
      was_active_ = true;
    } else if (was_active_ && quit_on_deactivate_ && isVisible()) {
      Quit();
    }
  });
}

CSaverDlg::~CSaverDlg() {
  qApp->removeEventFilter(this);
  // The override cursor belongs to the application, so a blank one left set would outlive this
  // window.
  ShowCursor();
}

bool CSaverDlg::Initialize() {
  // Cleared before loading, because a command from the movie can set it again inside SetMovie.
  ended_ = false;
  cursor_timer_.start(kCursorTimerMs);
  HideCursor();
  // Over the whole desktop: every screen together.
  if (QScreen* screen = QGuiApplication::primaryScreen()) setGeometry(screen->virtualGeometry());
  // An empty factory and one that returns null fail alike; the timer and cursor are put back
  // before the error is shown, so the user can see the pointer.
  control_ = factory_ ? factory_(this) : nullptr;
  if (control_ == nullptr) {
    cursor_timer_.stop();
    ShowCursor();
    report_error_(QString::fromUtf8(kMsgFlashControlFailed));
    return false;
  }
  control_->setObjectName(QStringLiteral("control%1").arg(kSaverControlId));
  Layout();
  control_->show();
  control_->setFocus();
  // Connected before SetMovie, or a command sent while the movie loads would be lost.
  connect(control_, &SaverMovieControl::FSCommand, this, &CSaverDlg::OnFSCommand);
  control_->SetScaleMode(layout_.scale_mode);
  control_->SetMovie(movie_path_);
  qApp->installEventFilter(this);
  return true;
}

int CSaverDlg::Run() {
  if (!Initialize()) return 0;
  // The movie's first frame plays while it loads; when it already ended the
  // saver there (a quit command), a loop started now would never end.
  if (ended_) return result();
  return exec();
}

void CSaverDlg::Layout() {
  layout_ = ComputeSaverLayout(width(), height(), header_, trailer_);
  if (control_ == nullptr) return;
  // The right and bottom edges are exclusive, so plain differences give the size.
  const RECT& r = layout_.rect;
  control_->setGeometry(r.left, r.top, r.right - r.left, r.bottom - r.top);
}

void CSaverDlg::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  // The window manager may give the full-screen size only after showing.
  if (control_ != nullptr) {
    // Layout overwrites layout_, so the old mode is kept for comparison. The mode can change with
    // size: with HideOutside and Zoom off, an uncompressed 16000 x 12000 twip movie (800 x 600
    // pixels) is scaled to fit at 640 x 480 but left unscaled at 1920 x 1080.
    const int mode = layout_.scale_mode;
    Layout();
    if (layout_.scale_mode != mode) control_->SetScaleMode(layout_.scale_mode);
  }
}

void CSaverDlg::paintEvent(QPaintEvent*) {
  // The player covers its own rectangle; the rest of the screen gets the
  // background colour.
  QPainter p(this);
  p.fillRect(rect(), background_);
}

void CSaverDlg::closeEvent(QCloseEvent* event) {
  // QDialog's own handler would call reject(), which does nothing here, and then refuse the close.
  event->accept();
  End();
}

void CSaverDlg::End() {
  // Set before done() so that callers still inside a menu or about box loop see it when they
  // resume. done(0) is called directly because accept() and reject() are empty.
  ended_ = true;
  cursor_timer_.stop();
  done(0);
}

void CSaverDlg::Quit() {
  quit_requested_ = true;
  End();
}

bool CSaverDlg::eventFilter(QObject* watched, QEvent* event) {
  auto* widget = qobject_cast<QWidget*>(watched);
  // The filter sees events for the whole application. isAncestorOf is false across window borders,
  // so the pop-up menu and the about box keep their own input although this dialog is their
  // parent.
  if (widget == nullptr || (widget != this && !isAncestorOf(widget))) return false;
  switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
      auto* key = static_cast<QKeyEvent*>(event);
      const SaverInput action = SaverKeyInput(trailer_.EnableKeyborad != 0, KeyOf(key->key()),
                                              event->type() == QEvent::KeyPress);
      if (action == SaverInput::kEnd) {
        End();
        return true;
      }
      // True stops the event here; false lets it travel on to the widget, and so to the movie.
      return action == SaverInput::kSwallow;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel: {
      // Wheel events keep this default, since they are not QMouseEvents and must not be cast to
      // one. A right double-click counts as a right press.
      SaverMouseEvent kind = SaverMouseEvent::kOtherButtonOrWheel;
      QPoint global;
      if (event->type() != QEvent::Wheel) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        global = mouse->globalPosition().toPoint();
        if (mouse->button() == Qt::RightButton) {
          kind = event->type() == QEvent::MouseButtonRelease ? SaverMouseEvent::kRightRelease
                                                             : SaverMouseEvent::kRightPress;
        }
      }
      switch (SaverMouseInput(trailer_.EnableMouse != 0, kind)) {
        case SaverInput::kEnd:
          End();
          return true;
        case SaverInput::kSwallow:
          return true;
        case SaverInput::kOpenMenu:
          // Opened once this release is finished, as a context-menu request.
          QMetaObject::invokeMethod(this, [this, global] { ShowPopupMenu(global); }, Qt::QueuedConnection);
          return true;
        case SaverInput::kToMovie:
          return false;
      }
      return false;
    }
    case QEvent::ContextMenu:
      return true;  // the menu opens on the right release only
    default:
      return false;
  }
}

void CSaverDlg::CursorTick() {
  const QPoint pos = cursor_source_();
  // Tick only decides; hide and show are never both set in one result, so their order does not
  // matter.
  const auto r = cursor_watch_.Tick(POINT{pos.x(), pos.y()}, trailer_.EnableMouse != 0);
  if (r.hide) HideCursor();
  if (r.show) ShowCursor();
  if (r.end) End();
}

void CSaverDlg::HideCursor() {
  // Qt stacks override cursors. Without this guard each hiding tick would push another blank one,
  // and a single restore would not bring the pointer back.
  if (cursor_hidden_) return;
  QGuiApplication::setOverrideCursor(Qt::BlankCursor);
  cursor_hidden_ = true;
}

void CSaverDlg::ShowCursor() {
  if (!cursor_hidden_) return;
  QGuiApplication::restoreOverrideCursor();
  cursor_hidden_ = false;
}

QMenu* CSaverDlg::CreatePopupMenu() {
  // The caller deletes the menu; the parent link only covers the case where it does not.
  auto* menu = new QMenu(this);
  menu->addAction(QStringLiteral("終了"), this, &CSaverDlg::End);
  menu->addSeparator();
  menu->addAction(QStringLiteral("Morva Flash Screen Saverについて"), this, &CSaverDlg::ShowAbout);
  return menu;
}

void CSaverDlg::ShowPopupMenu(QPoint global) {
  // The request was queued, so by now the saver may have ended or another menu may be open.
  if (in_menu_ || !isVisible()) return;
  in_menu_ = true;
  // The watch would end or hide things while the menu tracks the mouse.
  cursor_timer_.stop();
  ShowCursor();
  QMenu* menu = CreatePopupMenu();
  menu->exec(global);
  delete menu;
  in_menu_ = false;
  // The chosen command ran inside exec(), so the saver may have ended there.
  if (!ended_ && isVisible()) cursor_timer_.start(kCursorTimerMs);
}

void CSaverDlg::ShowAbout() {
  if (QWidget* grabber = QWidget::mouseGrabber()) grabber->releaseMouse();
  // When called from the menu the timer is already stopped, and the restart is left to
  // ShowPopupMenu.
  const bool timer_was_running = cursor_timer_.isActive();
  cursor_timer_.stop();
  run_about_();
  if (timer_was_running && !ended_ && isVisible()) cursor_timer_.start(kCursorTimerMs);
}

void CSaverDlg::OnFSCommand(const QString& command, const QString& args) {
  // Only the command name decides; args plays no part.
  switch (ClassifySaverFsCommand(command.toStdString())) {
    case SaverFsCommand::kQuit:
      Quit();
      break;
    case SaverFsCommand::kAbout:
      ShowAbout();
      break;
    case SaverFsCommand::kIgnore:
      break;
  }
}

}  // namespace morva
