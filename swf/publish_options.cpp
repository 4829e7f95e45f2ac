#include "swf/publish_options.h"

#include <cstdio>

#include "model/movie.h"
#include "platform/file_util.h"
#include "platform/profile.h"
#include "swf/html_page.h"

namespace morva {

void LoadSwfPublishOptions(IProfile& profile, SwfPublishOptions& options) {
  const SwfPublishOptions defaults;
  options.sceneChoice = 0;
  options.protect = profile.GetInt(kSectionPublishSwf, kValueSwfProtect, defaults.protect);
  options.jpegQuality = profile.GetInt(kSectionPublishSwf, kValueSwfJpegQuality, defaults.jpegQuality);
  options.createHtml = profile.GetInt(kSectionPublishSwf, kValueSaveHtml, defaults.createHtml);
  options.play = profile.GetInt(kSectionPublishSwf, kValueHtmlPlayParam, defaults.play);
  options.menu = profile.GetInt(kSectionPublishSwf, kValueHtmlMenuParam, defaults.menu);
  options.loop = profile.GetInt(kSectionPublishSwf, kValueHtmlLoopParam, defaults.loop);
  options.htmlQuality = profile.GetInt(kSectionPublishSwf, kValueHtmlQuality, defaults.htmlQuality);
  options.windowMode = profile.GetInt(kSectionPublishSwf, kValueHtmlWMode, defaults.windowMode);
  options.outputPath.clear();
}

void SaveSwfPublishOptions(IProfile& profile, const SwfPublishOptions& options) {
  profile.WriteInt(kSectionPublishSwf, kValueSwfProtect, options.protect);
  profile.WriteInt(kSectionPublishSwf, kValueSwfJpegQuality, options.jpegQuality);
  profile.WriteInt(kSectionPublishSwf, kValueSaveHtml, options.createHtml);
  profile.WriteInt(kSectionPublishSwf, kValueHtmlPlayParam, options.play);
  profile.WriteInt(kSectionPublishSwf, kValueHtmlMenuParam, options.menu);
  profile.WriteInt(kSectionPublishSwf, kValueHtmlLoopParam, options.loop);
  profile.WriteInt(kSectionPublishSwf, kValueHtmlQuality, options.htmlQuality);
  profile.WriteInt(kSectionPublishSwf, kValueHtmlWMode, options.windowMode);
}

std::string HtmlPathOf(const std::string& swfPath) {
  const size_t keep = swfPath.size() >= 3 ? swfPath.size() - 3 : 0;
  return swfPath.substr(0, keep) + "html";
}

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool EndsWithNoCase(std::string_view text, std::string_view tail) {
  if (text.size() < tail.size()) return false;
  const std::string_view end = text.substr(text.size() - tail.size());
  for (size_t i = 0; i < tail.size(); ++i) {
    if (AsciiLower(end[i]) != AsciiLower(tail[i])) return false;
  }
  return true;
}

}  // namespace

OutputPathCheck CheckOutputPath(std::string_view text, std::string_view extension) {
  size_t begin = 0, end = text.size();
  while (begin < end && IsBlank(text[begin])) ++begin;
  while (end > begin && IsBlank(text[end - 1])) --end;
  std::string path(text.substr(begin, end - begin));
  if (path.empty()) return {OutputPathProblem::kEmpty, {}};
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return {OutputPathProblem::kNoFolder, {}};
  const std::string folder = slash == 0 ? "/" : path.substr(0, slash);
  if (!IsExistingDirectory(folder)) return {OutputPathProblem::kMissingFolder, {}};
  if (!EndsWithNoCase(path, extension)) path += extension;
  return {OutputPathProblem::kNone, path};
}

std::string OutputPathMessage(OutputPathProblem problem, std::string_view what) {
  const std::string w(what);
  switch (problem) {
    case OutputPathProblem::kEmpty:
      return w + "の保存先を指定ください。";
    case OutputPathProblem::kNoFolder:
      return w + "の保存先が正しくありません。";
    case OutputPathProblem::kMissingFolder:
      return w + "の保存先が正しくありません。または、保存先のフォルダが存在しません。";
    case OutputPathProblem::kNone:
      break;
  }
  return {};
}

std::string OverwriteQuestion(std::string_view what, std::string_view path) {
  return std::string(what) + " " + std::string(path) + " は既に存在します。\n上書きしますか?";
}

PublishResult OnFlashMovieOutput(SwfPublishOptions& options, const CMovie& movie, IPublishUi& ui, IProfile& profile,
                                 IProcessLauncher& launcher, const std::string& playerFolder) {
  if (!ui.RunOptionsDialog(options)) return PublishResult::kDialogCancelled;
  SaveSwfPublishOptions(profile, options);

  const std::string swfPath = options.outputPath;
  const std::string htmlPath = HtmlPathOf(swfPath);
  std::vector<CTimeline*> scenes;
  if (options.sceneChoice == 0) {
    for (int i = 0; i < movie.GetSceneCount(); ++i) scenes.push_back(movie.GetScene(i));
  } else {
    // Throws std::out_of_range for a current index outside the list.
    scenes.push_back(movie.GetScene(movie.GetCurrentScene()));
  }

  // The options' quality applies to this movie only; previews go on using
  // their own. The version index is not passed on: movies are version 5.
  SwfMovieOptions movieOptions;
  movieOptions.protect = options.protect != 0;
  movieOptions.jpegQuality = options.jpegQuality;
  std::string error;
  SwfWriteResult written;
  {
    std::unique_ptr<SwfProgress> progress = ui.BeginProgress();
    SwfNullProgress none;
    written = WriteSwfMovie(swfPath, movie, scenes, movieOptions, progress ? *progress : none, &error);
  }
  if (written == SwfWriteResult::kCancelled) return PublishResult::kWriteCancelled;
  if (written == SwfWriteResult::kFailed) {
    ui.ShowMessage(error.empty() ? kMsgSwfWriteFailed : error);
    return PublishResult::kWriteFailed;
  }

  if (options.createHtml) {
    HtmlPageOptions page;
    page.play = options.play != 0;
    page.loop = options.loop != 0;
    page.menu = options.menu != 0;
    page.quality = options.htmlQuality;
    page.windowMode = options.windowMode;
    page.width = movie.settings().width;
    page.height = movie.settings().height;
    page.background = movie.settings().background;
    if (!WriteHtmlPage(swfPath, htmlPath, page)) {
      // The movie is there but the page the user asked for is not: say so.
      ui.ShowMessage(kMsgHtmlWriteFailed);
      return PublishResult::kHtmlFailed;
    }
    if (ui.AskYesNo(kMsgPublishDoneWithHtml)) ui.OpenWithDefaultApp(htmlPath);
  } else if (ui.AskYesNo(kMsgPublishDone)) {
    StartPlayer(swfPath, ui, launcher, playerFolder);
  }
  return PublishResult::kPublished;
}

}  // namespace morva
