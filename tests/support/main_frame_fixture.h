#pragma once
// The start-up the main-window tests share: an in-memory profile, the
// scripted file dialogs, the application with its main frame, and a
// document saved into a temporary folder and opened through File > Open.
// A test class derives from it next to QObject.
#include <QAction>
#include <QTest>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "model/document_file.h"
#include "model/movie.h"
#include "model/timeline.h"
#include "platform/dib.h"
#include "platform/muldiv.h"
#include "platform/profile.h"
#include "support/fake_dialogs.h"
#include "ui/frame/command_ids.h"
#include "ui/frame/main_frame.h"
#include "ui/frame/mascot_jorin_app.h"
#include "ui/frame/mascot_jorin_doc.h"
#include "ui/stage/mascot_jorin_view.h"

namespace morva::testing {

// Frame `frame` of the first scene of the document at `path` as the stage
// shows it at `zoom` (per mille): the stage colour, then the scene drawn
// the way the document tool renders it.
inline Dib StageReference(const std::string& path, int frame, int zoom) {
  auto movie = LoadDocumentFile(path);
  Dib dib(MulDiv(movie->settings().width, zoom, 1000), MulDiv(movie->settings().height, zoom, 1000));
  dib.Fill(movie->settings().background);
  CTimeline& scene = *movie->GetScene(0);
  scene.SetCurrentFrame(frame);
  scene.DrawFrame(dib, zoom, false, false);
  return dib;
}

class MainFrameFixture {
 protected:
  std::unique_ptr<MemoryProfile> profile_;
  std::unique_ptr<ScopedProfile> profile_scope_;
  std::unique_ptr<FakeDialogs> dialogs_;
  std::unique_ptr<CMascotJorinApp> app_;
  std::string path_;

  CMainFrame& frame() { return *app_->m_pMainFrame; }
  CMascotJorinView& view() { return *frame().view(); }
  CMovie& movie() { return frame().movie(); }
  CTimeline& scene() { return *movie().GetScene(0); }
  void Command(uint32_t id) { frame().ActionFor(id)->trigger(); }

  // A fresh profile and dialogs; path_ names `file` in the temporary
  // folder `folder`, which is made.
  void SetUpProfile(const char* folder, const char* file) {
    profile_ = std::make_unique<MemoryProfile>();
    profile_scope_ = std::make_unique<ScopedProfile>(profile_.get());
    dialogs_ = std::make_unique<FakeDialogs>();
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / folder;
    std::filesystem::create_directories(dir);
    path_ = (dir / file).string();
  }

  // The application started with the scripted dialogs; false when it
  // refuses to start.
  bool StartApp(const std::vector<std::string>& args = {}) {
    app_ = std::make_unique<CMascotJorinApp>();
    app_->SetDialogs(dialogs_.get());
    return app_->InitInstance(args);
  }

  // The frame shown at a size that holds every panel; false when it never
  // appeared.
  bool ShowFrame() {
    frame().resize(1000, 700);
    frame().show();
    return QTest::qWaitForWindowExposed(&frame());
  }

  // path_ opened through File > Open; true when it became the document.
  bool OpenFixture() {
    dialogs_->open_answers.push_back(path_);
    QAction* open = frame().ActionFor(ID_FILE_OPEN);
    if (open == nullptr) return false;
    open->trigger();
    return app_->document()->GetPathName() == path_;
  }

  void TearDown() {
    app_.reset();
    profile_scope_.reset();
  }
};

}  // namespace morva::testing
