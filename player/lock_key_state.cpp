#include "player/lock_key_state.h"

#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>

#include <optional>

#include <X11/XKBlib.h>

namespace morva::player {

namespace {

class X11LockKeySource : public ILockKeySource {
 public:
  explicit X11LockKeySource(Display* display) : display_(display) {}

  LockKeyState Read() override {
    LockKeyState state;
    state.caps = Named("Caps Lock").value_or(false);
    state.num = Named("Num Lock").value_or(false);
    state.scroll = Named("Scroll Lock").value_or(false);
    const std::optional<bool> kana = Named("Kana");
    state.has_kana = kana.has_value();
    state.kana = kana.value_or(false);
    return state;
  }

 private:
  // The indicator's state; nothing when the keyboard has no such indicator.
  std::optional<bool> Named(const char* name) {
    const Atom atom = XInternAtom(display_, name, True);
    if (atom == None) return std::nullopt;
    Bool on = False;
    Bool real = False;
    if (!XkbGetNamedIndicator(display_, atom, nullptr, &on, nullptr, &real) || !real) return std::nullopt;
    return on != False;
  }

  Display* display_;
};

}  // namespace

std::unique_ptr<ILockKeySource> CreateX11LockKeySource() {
  auto* x11 = qGuiApp != nullptr ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  if (x11 == nullptr || x11->display() == nullptr) return nullptr;
  return std::make_unique<X11LockKeySource>(x11->display());
}

}  // namespace morva::player
