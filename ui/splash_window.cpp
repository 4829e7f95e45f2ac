/*
 * Shows one frameless window for a second at start-up, or until a key or mouse button is pressed.
 * g_splash points to the window while it is up; ShowSplash sets it, and HideSplash clears it for
 * the timer and the event filter alike. Events have to be passed to FilterAppMessage for the early
 * close to work.
 */
#include "ui/splash_window.h"

#include <QApplication>
#include <QEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QScreen>
#include <QTimer>

namespace morva {
namespace {

bool g_enabled = true;
CSplashWindow* g_splash = nullptr;
constexpr int kWidth = 400;
constexpr int kHeight = 240;
constexpr int kShowMilliseconds = 1000;

}  // namespace

void CSplashWindow::EnableSplash(bool enable) { g_enabled = enable; }
bool CSplashWindow::IsSplashEnabled() { return g_enabled; }
bool CSplashWindow::IsShown() { return g_splash != nullptr; }

CSplashWindow::CSplashWindow(QWidget* parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
  setAttribute(Qt::WA_DeleteOnClose);
  setFixedSize(kWidth, kHeight);
}

CSplashWindow::~CSplashWindow() {
  // Covers a window destroyed by some way other than HideSplash, which would leave the pointer
  // dangling.
  if (g_splash == this) g_splash = nullptr;
}

void CSplashWindow::ShowSplash(QWidget* parent) {
  if (!g_enabled || g_splash != nullptr) return;
  g_splash = new CSplashWindow(nullptr);
  QRect area;
  if (parent != nullptr && parent->isVisible()) {
    area = parent->frameGeometry();
  } else if (QScreen* screen = QGuiApplication::primaryScreen()) {
    area = screen->availableGeometry();
  }
  // Half the fixed size, 200 by 120, is taken from the centre to get the top left corner.
  if (!area.isEmpty()) g_splash->move(area.center() - QPoint(kWidth / 2, kHeight / 2));
  g_splash->show();
  // The window is the timer's context, so the call is dropped if the window is destroyed first.
  QTimer::singleShot(kShowMilliseconds, g_splash, &CSplashWindow::HideSplash);
}

void CSplashWindow::HideSplash() {
  if (g_splash == nullptr) return;
  CSplashWindow* splash = g_splash;
  // Cleared before closing, since close also deletes the window and a nested call must find
  // nothing to hide.
  g_splash = nullptr;
  splash->close();
  // The window underneath is shown at once rather than after the next paint cycle.
  if (QWidget* main = QApplication::activeWindow()) main->update();
}

bool CSplashWindow::FilterAppMessage(const QEvent* event) {
  if (g_splash == nullptr || event == nullptr) return false;
  switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::ShortcutOverride:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::NonClientAreaMouseButtonPress:
      HideSplash();
      // True tells the caller that this event closed the splash.
      return true;
    default:
      return false;
  }
}

void CSplashWindow::paintEvent(QPaintEvent*) {
  QPainter p(this);
  QLinearGradient sky(0, 0, 0, height());
  sky.setColorAt(0, QColor(0x3A, 0x7B, 0xD5));
  sky.setColorAt(1, QColor(0xB8, 0xE0, 0xFF));
  p.fillRect(rect(), sky);
  p.setPen(Qt::white);
  QFont title = font();
  title.setPointSize(22);
  title.setBold(true);
  p.setFont(title);
  p.drawText(rect().adjusted(0, 0, 0, -40), Qt::AlignCenter, QStringLiteral("Morva Flash Builder"));
  QFont sub = font();
  sub.setPointSize(10);
  p.setFont(sub);
  p.drawText(rect().adjusted(0, 60, 0, 0), Qt::AlignCenter, QStringLiteral("Tolve Software Development"));
}

}  // namespace morva
