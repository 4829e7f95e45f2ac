#include "saver/saver_preview_wnd.h"

#include <QEvent>
#include <QEventLoop>
#include <QGuiApplication>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QWindow>

#ifdef MORVA_SAVER_HAVE_XCB
#include <xcb/xcb.h>
#endif

#include <cstdlib>
#include <memory>

namespace morva {
namespace {

bool IsInputEvent(QEvent::Type type) {
  switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
      return true;
    default:
      return false;
  }
}

}  // namespace

CSaverPreviewWnd::CSaverPreviewWnd(const QString& movie_path, SaverControlFactory factory, QWidget* parent)
    : QWidget(parent) {
  setFocusPolicy(Qt::NoFocus);
  installEventFilter(this);
  control_ = factory ? factory(this) : nullptr;
  if (control_ == nullptr) {
    error_text_ = QString::fromUtf8(kMsgFlashControlFailed);
    return;
  }
  control_->setObjectName(QStringLiteral("control%1").arg(kSaverControlId));
  control_->setFocusPolicy(Qt::NoFocus);
  control_->installEventFilter(this);
  control_->setGeometry(rect());
  control_->SetMovie(movie_path);
}

bool CSaverPreviewWnd::eventFilter(QObject* watched, QEvent* event) {
  // Input never reaches the movie in the preview.
  return IsInputEvent(event->type());
}

void CSaverPreviewWnd::resizeEvent(QResizeEvent*) {
  if (control_ != nullptr) control_->setGeometry(rect());
}

void CSaverPreviewWnd::paintEvent(QPaintEvent*) {
  if (error_text_.isEmpty()) return;
  // Too small for a message box; the reason is drawn in the preview itself.
  QPainter p(this);
  p.fillRect(rect(), Qt::black);
  p.setPen(Qt::white);
  p.drawText(rect().adjusted(4, 4, -4, -4), Qt::AlignCenter | Qt::TextWordWrap, error_text_);
}

bool X11WindowExists(uint64_t window) {
#ifdef MORVA_SAVER_HAVE_XCB
  if (window == 0 || window > UINT32_MAX) return false;
  auto* x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  if (x11 == nullptr || x11->connection() == nullptr) return false;
  xcb_connection_t* c = x11->connection();
  auto cookie = xcb_get_window_attributes(c, static_cast<xcb_window_t>(window));
  xcb_generic_error_t* error = nullptr;
  xcb_get_window_attributes_reply_t* reply = xcb_get_window_attributes_reply(c, cookie, &error);
  std::free(error);
  const bool exists = reply != nullptr;
  std::free(reply);
  return exists;
#else
  return false;
#endif
}

QSize X11WindowSize(uint64_t window) {
#ifdef MORVA_SAVER_HAVE_XCB
  if (window == 0 || window > UINT32_MAX) return {};
  auto* x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  if (x11 == nullptr || x11->connection() == nullptr) return {};
  xcb_connection_t* c = x11->connection();
  auto cookie = xcb_get_geometry(c, static_cast<xcb_drawable_t>(window));
  xcb_generic_error_t* error = nullptr;
  xcb_get_geometry_reply_t* reply = xcb_get_geometry_reply(c, cookie, &error);
  std::free(error);
  QSize size;
  if (reply != nullptr) size = QSize(reply->width, reply->height);
  std::free(reply);
  return size;
#else
  (void)window;
  return {};
#endif
}

void RunSaverPreview(uint64_t parent, const QString& movie_path, SaverControlFactory factory) {
  if (!X11WindowExists(parent)) return;
  std::unique_ptr<QWindow> foreign(QWindow::fromWinId(static_cast<WId>(parent)));
  if (!foreign) return;
  auto* preview = new CSaverPreviewWnd(movie_path, std::move(factory));
  QPointer<CSaverPreviewWnd> guard(preview);
  preview->setAttribute(Qt::WA_NativeWindow);
  preview->setAttribute(Qt::WA_DeleteOnClose);
  preview->winId();
  preview->windowHandle()->setParent(foreign.get());
  // The preview covers the parent's client area. A window of another
  // program tells Qt nothing of its size, so the size is asked of X itself:
  // taken from the foreign QWindow it would be empty, and an empty window is
  // never mapped.
  preview->setGeometry(QRect(QPoint(0, 0), X11WindowSize(parent)));
  preview->show();

  QEventLoop loop;
  QObject::connect(preview, &QObject::destroyed, &loop, &QEventLoop::quit);
  // The chooser closes its preview area by destroying the window; X11 tells
  // only the window's owner, so the preview looks for it once a second and
  // follows its size.
  QTimer watch;
  QObject::connect(&watch, &QTimer::timeout, &loop, [&] {
    if (!X11WindowExists(parent)) {
      loop.quit();
      return;
    }
    const QSize size = X11WindowSize(parent);
    if (guard && size.isValid() && guard->size() != size) guard->resize(size);
  });
  watch.start(1000);
  loop.exec();
  if (guard) {
    // The foreign window may be gone: detach before anything touches it.
    guard->hide();
    delete guard.data();
  }
}

}  // namespace morva
