#pragma once
// The player's main window as its window tests open it: on settings of its
// own in memory, without sound, its error boxes collected instead of shown.
#include <QObject>
#include <QStringList>
#include <QTest>

#include <functional>
#include <memory>

#include "platform/profile.h"
#include "player/main_frame.h"
#include "player/player_view.h"
#include "swfplay/shockwave_flash.h"

namespace morva::testing {

class PlayerWindowFixture : public QObject {
 protected:
  // `before_show` sets up what the window must have before it shows.
  bool OpenWindow(const std::function<void(player::CMainFrame&)>& before_show = {}) {
    profile_ = std::make_unique<MemoryProfile>();
    scoped_ = std::make_unique<ScopedProfile>(profile_.get());
    frame_ = std::make_unique<player::CMainFrame>(0);
    frame_->view()->control()->SetAudioOutput(nullptr);
    frame_->SetErrorReporter([this](const QString& text) { errors_ << text; });
    if (before_show) before_show(*frame_);
    frame_->resize(800, 600);
    frame_->show();
    const bool exposed = QTest::qWaitForWindowExposed(frame_.get());
    errors_.clear();
    return exposed;
  }
  void CloseWindow() {
    frame_.reset();
    scoped_.reset();
    profile_.reset();
  }

  std::unique_ptr<MemoryProfile> profile_;
  std::unique_ptr<ScopedProfile> scoped_;
  std::unique_ptr<player::CMainFrame> frame_;
  QStringList errors_;
};

}  // namespace morva::testing
