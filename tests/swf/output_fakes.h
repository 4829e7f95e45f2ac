#pragma once
// Recording stand-ins for the windows and the process launcher of the
// publish and preview commands.
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "swf/publish_options.h"

namespace morva::testing {

class RecordingLauncher : public IProcessLauncher {
 public:
  std::vector<std::vector<std::string>> started;
  bool succeed = true;
  bool StartDetached(const std::vector<std::string>& argv, std::string* error) override {
    started.push_back(argv);
    if (!succeed && error) *error = "not found";
    return succeed;
  }
};

class CancellingProgress : public SwfProgress {
 public:
  void SetMessage(const std::string&) override {}
  void SetPosition(int) override {}
  bool IsCancelled() override { return true; }
};

// Every report in order: "message:…", "detail:…", "position:N".
class RecordingProgress : public SwfProgress {
 public:
  std::vector<std::string> log;
  void SetMessage(const std::string& m) override { log.push_back("message:" + m); }
  void SetDetail(const std::string& d) override { log.push_back("detail:" + d); }
  void SetPosition(int p) override { log.push_back("position:" + std::to_string(p)); }
  bool IsCancelled() override { return false; }
};

class FakePublishUi : public IPublishUi {
 public:
  bool cancel_progress = false;
  int progress_count = 0;
  std::vector<std::string> messages;
  std::vector<std::string> questions;
  std::deque<bool> answers;
  std::vector<std::string> opened;
  // The dialog: OK with these options, or Cancel when not set.
  std::unique_ptr<SwfPublishOptions> dialog_result;

  std::unique_ptr<SwfProgress> BeginProgress() override {
    ++progress_count;
    if (cancel_progress) return std::make_unique<CancellingProgress>();
    return std::make_unique<SwfNullProgress>();
  }
  void ShowMessage(const std::string& text) override { messages.push_back(text); }
  bool RunOptionsDialog(SwfPublishOptions& options) override {
    if (!dialog_result) return false;
    options = *dialog_result;
    return true;
  }
  bool AskYesNo(const std::string& text) override {
    questions.push_back(text);
    if (answers.empty()) return false;
    const bool a = answers.front();
    answers.pop_front();
    return a;
  }
  void OpenWithDefaultApp(const std::string& path) override { opened.push_back(path); }
};

}  // namespace morva::testing
