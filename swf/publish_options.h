#pragma once
// The publish command's options, where they are kept between runs, the rule
// that checks an output path, and the command's flow. The dialog that edits
// the options is the window side's (IPublishUi::RunOptionsDialog).

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/process.h"
#include "swf/preview.h"

namespace morva {

class CMovie;
class IProfile;

// Settings section and value names (as earlier versions stored them).
inline constexpr char kSectionPublishSwf[] = "Settings\\PublishSWF";
inline constexpr char kValueSwfProtect[] = "SWFProtect";
inline constexpr char kValueSwfJpegQuality[] = "SWFJpegQuality";
inline constexpr char kValueSaveHtml[] = "SaveHTML";
inline constexpr char kValueHtmlPlayParam[] = "HTMLPlayParam";
inline constexpr char kValueHtmlMenuParam[] = "HTMLMenuParam";
inline constexpr char kValueHtmlLoopParam[] = "HTMLLoopParam";
inline constexpr char kValueHtmlQuality[] = "HTMLQuality";
inline constexpr char kValueHtmlWMode[] = "HTMLWMode";
// In "Settings": the folder last chosen in the publish file dialog.
inline constexpr char kValueSwfOutputDir[] = "SwfOutputDir";

// Program texts (UTF-8).
inline constexpr const char* kMsgPublishDoneWithHtml =
    "Flashムービー および HTMLファイルを出力しました。再生しますか？";
inline constexpr const char* kMsgPublishDone = "Flashムービーを出力しました。再生しますか？";
inline constexpr const char* kMsgHtmlWriteFailed = "HTMLファイルの書き込みに失敗しました。";
inline constexpr const char* kOutputWhatSwf = "SWFファイル";
inline constexpr const char* kOverwriteWhatSwf = "出力先";
inline constexpr const char* kOverwriteWhatHtml = "HTMLファイル";

struct SwfPublishOptions {
  int32_t sceneChoice = 0;   // 0 all scenes, 1 the scene being edited
  int32_t protect = 1;       // write the Protect tag
  int32_t jpegQuality = 60;  // 1..100
  int32_t versionIndex = 1;  // "4.0".."7.0"; shown only, movies are always version 5
  int32_t createHtml = 1;
  int32_t play = 1;
  int32_t menu = 1;
  int32_t loop = 1;
  int32_t htmlQuality = 4;   // 0 low .. 5 best
  int32_t windowMode = 0;    // 0 window, 1 opaque, 2 transparent
  std::string outputPath;    // UTF-8, any length
};

// At each New or Open: the stored values (defaults as at construction); the
// scene choice goes back to 0, the path to empty, the version index stays.
void LoadSwfPublishOptions(IProfile& profile, SwfPublishOptions& options);
// The eight stored values, after each confirmed dialog.
void SaveSwfPublishOptions(IProfile& profile, const SwfPublishOptions& options);

// The page beside the movie: the SWF path without its last three characters,
// then "html" ("a/movie.swf" gives "a/movie.html").
std::string HtmlPathOf(const std::string& swfPath);

// The output path rule of the output dialogs: blanks trimmed; a path needs a
// folder part (before the last '/') that exists; `extension` (".swf") is
// appended unless the path already ends in it, in any case.
enum class OutputPathProblem { kNone, kEmpty, kNoFolder, kMissingFolder };
struct OutputPathCheck {
  OutputPathProblem problem = OutputPathProblem::kNone;
  std::string path;  // the final path when there is no problem
};
OutputPathCheck CheckOutputPath(std::string_view text, std::string_view extension);
// "<what>の保存先を指定ください。" and its siblings; "" for kNone.
std::string OutputPathMessage(OutputPathProblem problem, std::string_view what);
// "<what> <path> は既に存在します。\n上書きしますか?"
std::string OverwriteQuestion(std::string_view what, std::string_view path);

// What the publish command needs from the windows besides progress and messages.
class IPublishUi : public IOutputUi {
 public:
  // The options dialog, modal; true (options updated) on OK only.
  virtual bool RunOptionsDialog(SwfPublishOptions& options) = 0;
  // A Yes/No message box with the application's title; true for Yes.
  virtual bool AskYesNo(const std::string& utf8) = 0;
  // Opens a file with the desktop's default application.
  virtual void OpenWithDefaultApp(const std::string& path) = 0;
};

enum class PublishResult { kDialogCancelled, kWriteCancelled, kWriteFailed, kHtmlFailed, kPublished };

// The publish command: dialog, stored options, the movie (with the options'
// JPEG quality and protect flag; previews keep their own quality), the page,
// then the offer to play it.
PublishResult OnFlashMovieOutput(SwfPublishOptions& options, const CMovie& movie, IPublishUi& ui, IProfile& profile,
                                 IProcessLauncher& launcher, const std::string& playerFolder);

}  // namespace morva
