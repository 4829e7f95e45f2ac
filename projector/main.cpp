// MorvaProjector: plays the movie joined to the end of its own file. The
// projector output writes this program, then the movie, the texts and the
// trailer with the window options into one executable.
#include <QApplication>
#include <QGuiApplication>
#include <QKeySequence>
#include <QMessageBox>
#include <QPalette>
#include <QResizeEvent>
#include <QScreen>
#include <QShortcut>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/cp932.h"
#include "platform/damaged_error.h"
#include "platform/file_util.h"
#include "platform/geometry.h"
#include "swf/projector_trailer.h"
#include "swfplay/shockwave_flash.h"
#include "swfplay/swf_movie.h"
#include "widgets/frame_on_screen.h"

namespace morva {
namespace {

// The stub, the movie and its sounds together stay well below this.
constexpr uint64_t kMaxProjectorBytes = 1ull << 30;
constexpr int kMaxWindowSide = 16384;

QColor FromColorRef(int32_t bgr) {
  const auto v = static_cast<uint32_t>(bgr);
  return QColor(static_cast<int>(v & 0xFF), static_cast<int>((v >> 8) & 0xFF), static_cast<int>((v >> 16) & 0xFF));
}

// Options out of their ranges fall back to the defaults, so a hand-edited
// trailer still gives a usable window.
ProjectorTrailer Sanitised(ProjectorTrailer t) {
  const ProjectorTrailer d;
  auto in = [](int32_t v, int32_t lo, int32_t hi) { return v >= lo && v <= hi; };
  if (!in(t.WndState, 0, 2)) t.WndState = d.WndState;
  if (!in(t.MovieAlign, 0, 8)) t.MovieAlign = d.MovieAlign;
  if (!in(t.WindowAlign, 0, 8)) t.WindowAlign = d.WindowAlign;
  if (!in(t.MiniMovieMargin, 0, 100)) t.MiniMovieMargin = d.MiniMovieMargin;
  if (!in(t.WindowSizeUnitX, 0, 1)) t.WindowSizeUnitX = d.WindowSizeUnitX;
  if (!in(t.WindowSizeUnitY, 0, 1)) t.WindowSizeUnitY = d.WindowSizeUnitY;
  return t;
}

// Places a box of `size` inside `area` by an alignment code
// (horizontal + 3 * vertical; 0 left/top, 1 centre, 2 right/bottom).
QRect Align(const QRect& area, QSize size, int32_t align) {
  const int h = align % 3;
  const int v = align / 3;
  const int x = area.x() + (area.width() - size.width()) * h / 2;
  const int y = area.y() + (area.height() - size.height()) * v / 2;
  return QRect(QPoint(x, y), size);
}

class ProjectorWindow : public QWidget {
 public:
  ProjectorWindow(const ProjectorTrailer& options, std::span<const uint8_t> movie)
      : options_(Sanitised(options)) {
    control_ = new CShockwaveFlash(this);
    // The movie loads movies and variables from beside the projector's
    // file, as the player loads them from beside a movie's, and from
    // nowhere outside that folder.
    std::error_code ec;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec) control_->engine().SetMovieFolder(self.parent_path().string());
    control_->engine().LoadMovie(movie);
    control_->SetScaleMode(options_.FitToWindowSize != 0 ? 0 : 3);
    if (const swfplay::SwfMovie* m = control_->engine().movie()) {
      movie_size_ = QSize(std::max(1, m->header().frame_rect.Width() / 20),
                          std::max(1, m->header().frame_rect.Height() / 20));
    }
    QPalette pal = palette();
    pal.setColor(QPalette::Window, FromColorRef(options_.BkgColor));
    setPalette(pal);
    setAutoFillBackground(true);
    setWindowTitle(QString::fromStdString(Cp932ToUtf8(options_.title)));
    ApplyWindowFlags();

    connect(control_, &CShockwaveFlash::FSCommand, this, [this](const QString& command, const QString& args) {
      const QString c = command.toLower();
      if (c == QLatin1String("quit")) {
        close();
      } else if (c == QLatin1String("fullscreen")) {
        const bool on = args.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
        on ? EnterFullScreen() : LeaveFullScreen();
      }
    });
    auto* esc = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    esc->setContext(Qt::WindowShortcut);
    connect(esc, &QShortcut::activated, this, [this] {
      if (options_.ExitFullscrWithEscKey != 0 && isFullScreen()) LeaveFullScreen();
    });
    control_->Play();
  }

  // Shows the window with its options' size, place and state.
  void ShowAsConfigured() {
    const QRect desk = QGuiApplication::primaryScreen() != nullptr
                           ? QGuiApplication::primaryScreen()->availableGeometry()
                           : QRect(0, 0, 1024, 768);
    auto side = [](int32_t value, int32_t unit, int movie_side, int desk_side) {
      if (value < 0) return movie_side;
      const int64_t px = unit == 1 ? int64_t{desk_side} * value / 100 : value;
      return static_cast<int>(std::clamp<int64_t>(px, 1, kMaxWindowSide));
    };
    const QSize size(side(options_.WindowSizeX, options_.WindowSizeUnitX, movie_size_.width(), desk.width()),
                     side(options_.WindowSizeY, options_.WindowSizeUnitY, movie_size_.height(), desk.height()));
    resize(size);
    if (options_.ResizableWindow == 0) setFixedSize(size);
    // A window larger than the screen keeps its top-left corner, and with
    // it the caption, on the screen.
    const QRect place = Align(desk, size, options_.WindowAlign);
    move(KeepOnArea(place.left(), size.width(), desk.left(), desk.width()),
         KeepOnArea(place.top(), size.height(), desk.top(), desk.height()));
    switch (options_.WndState) {
      case 1:
        showMaximized();
        break;
      case 2:
        EnterFullScreen();
        break;
      default:
        show();
        // The window manager frames the window around the place given: only
        // then can the caption and the borders be kept on the screen too.
        WhenFirstExposed(this, [this] {
          if (windowState() == Qt::WindowNoState) KeepFrameOnFreeArea(this, false);
        });
        break;
    }
  }

  CShockwaveFlash* control() const { return control_; }

 protected:
  void resizeEvent(QResizeEvent* event) override {
    QWidget::resizeEvent(event);
    LayoutMovie();
  }

  void changeEvent(QEvent* event) override {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange && options_.FullscreenOnMaximixed != 0 && isMaximized()) {
      QTimer::singleShot(0, this, [this] { EnterFullScreen(); });
    }
  }

 private:
  void ApplyWindowFlags() {
    Qt::WindowFlags flags = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowCloseButtonHint;
    if (options_.ShowTitleBar == 0) {
      flags |= Qt::FramelessWindowHint;
    } else {
      flags |= Qt::WindowTitleHint;
      if (options_.ShowSystemMenu != 0) flags |= Qt::WindowSystemMenuHint;
      if (options_.ShowMinimizeBox != 0) flags |= Qt::WindowMinimizeButtonHint;
      if (options_.ShowMaximizeBox != 0 && options_.ResizableWindow != 0) flags |= Qt::WindowMaximizeButtonHint;
    }
    setWindowFlags(flags);
  }

  void EnterFullScreen() {
    if (options_.HideMouse != 0) setCursor(Qt::BlankCursor);
    showFullScreen();
  }

  void LeaveFullScreen() {
    unsetCursor();
    showNormal();
  }

  // The movie keeps its own size, or fills the window less the margin; with
  // HideOutside off it takes the whole window.
  void LayoutMovie() {
    const QRect area = rect();
    if (options_.HideOutside == 0) {
      control_->setGeometry(area);
      return;
    }
    QSize size = movie_size_;
    if (options_.FitToWindowSize != 0) {
      const int m = options_.MiniMovieMargin;
      const QSize room(std::max(1, area.width() - 2 * m), std::max(1, area.height() - 2 * m));
      size.scale(room, Qt::KeepAspectRatio);
    }
    control_->setGeometry(Align(area, size, options_.MovieAlign));
  }

  ProjectorTrailer options_;
  CShockwaveFlash* control_ = nullptr;
  QSize movie_size_{550, 400};
};

// Checks run it with no display to answer: one frame, then quit.
bool SmokeRun() {
  const char* v = std::getenv("MORVA_PROJECTOR_SMOKE");
  return v != nullptr && *v != '\0' && *v != '0';
}

void ShowError(const char* message) {
  std::fprintf(stderr, "MorvaProjector: %s\n", message);
  if (!SmokeRun()) QMessageBox::critical(nullptr, QStringLiteral("MorvaProjector"), QString::fromUtf8(message));
}

}  // namespace
}  // namespace morva

int main(int argc, char** argv) {
  using namespace morva;
  // Full-screen windows place themselves only on X11; XWayland serves there.
  if (std::getenv("QT_QPA_PLATFORM") == nullptr && std::getenv("WAYLAND_DISPLAY") != nullptr) {
    setenv("QT_QPA_PLATFORM", "xcb", 1);
  }
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("MorvaProjector"));
  QApplication::setOrganizationName(QStringLiteral("Tolve Software Development"));

  std::vector<uint8_t> self;
  ProjectorContents contents;
  try {
    self = ReadWholeFile("/proc/self/exe", kMaxProjectorBytes);
    contents = ReadProjectorFile(self);
  } catch (const std::exception&) {
    ShowError(kMsgProjectorDamaged);
    return 1;
  }

  ProjectorWindow window(contents.trailer, contents.movie);
  if (window.control()->GetTotalFrames() <= 0) {
    ShowError(kMsgProjectorDamaged);
    return 1;
  }
  window.ShowAsConfigured();
  if (SmokeRun()) {
    QTimer::singleShot(0, &window, [&window] {
      window.control()->TickNow();
      const QImage frame = window.control()->RenderFrame();
      QApplication::exit(frame.isNull() ? 2 : 0);
    });
  }
  return app.exec();
}
