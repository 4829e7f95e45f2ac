#pragma once
// The state of the keyboard's lock keys for the status bar's indicators,
// read from the X server's keyboard indicators. Tests give the frame a fake.

#include <memory>

namespace morva::player {

struct LockKeyState {
  bool caps = false;
  bool num = false;
  bool scroll = false;
  bool kana = false;
  bool has_kana = false;  // the keyboard has a kana lock at all
};

class ILockKeySource {
 public:
  virtual ~ILockKeySource() = default;
  virtual LockKeyState Read() = 0;
};

// The X server's indicators when the program runs on X11; null otherwise.
std::unique_ptr<ILockKeySource> CreateX11LockKeySource();

}  // namespace morva::player
